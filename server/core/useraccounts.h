#pragma once
// The administrator's management of login accounts (corvexa-server users):
// the program has no administrator screen, and no session may change a
// user's rights, state, organization or number, nor add or remove users.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <vector>

namespace corvexa::db {
class Database;
}

namespace corvexa::server {

class UserAccounts {
public:
    explicit UserAccounts(db::Database& db);

    // The rights by the names the command takes: students, staff,
    // graduates, letters.
    static const QStringList& rightNames();

    void list(QTextStream& out);
    // A new usable account with the given rights; its number follows the highest.
    bool add(const QString& name, const QString& dzzId, const QStringList& rights, const QString& password);
    bool setUsable(const QString& name, bool usable);
    bool setRights(const QString& name, const QStringList& rights, bool granted);
    bool resetPassword(const QString& name, const QString& password);

    QString error() const { return m_error; }

private:
    bool run(const QString& statement, const std::vector<QVariant>& params, qint64 expectChanged = -1);
    bool rightColumns(const QStringList& rights, QStringList& columns);

    db::Database& m_db;
    QString m_error;
};

} // namespace corvexa::server
