/*
 * Carries out the administrator's account commands on the DZZ_Users table of one database. Each
 * statement is translated with options that allow parameters and the password column. Statements
 * that change rows go through run(), which turns a translation failure, a database failure or a
 * changed-row count other than the expected one into the text error() returns. Right names are
 * mapped to their columns by rightColumns() before any statement is built, so an unknown right
 * stops a command before the database is touched.
 */
#include "useraccounts.h"

#include "passwords.h"

#include "db/database.h"
#include "sql/schema.h"

namespace corvexa::server {
namespace {

// The rights' columns, in the order of rightNames().
const QStringList kRightColumns = {QStringLiteral("GL_XueSheng"), QStringLiteral("GL_ZhiGong"),
                                   QStringLiteral("GL_BiYeSh"), QStringLiteral("GL_JieShaoXin")};

// Each backend gets one translator of the standard schema, built on first use and then shared by
// every UserAccounts.
sql::Translator& translatorFor(db::Database& db) {
    static sql::Translator sqlite(sql::Schema::standard(), sql::Backend::SQLite);
    static sql::Translator postgres(sql::Schema::standard(), sql::Backend::PostgreSQL);
    return db.backend() == sql::Backend::SQLite ? sqlite : postgres;
}

// The administrator's statements: parameters, the password column, no session limit.
sql::TranslateOptions own() {
    sql::TranslateOptions options;
    options.allowParameters = true;
    options.allowSecret = true;
    return options;
}

} // namespace

UserAccounts::UserAccounts(db::Database& db) : m_db(db) {}

const QStringList& UserAccounts::rightNames() {
    static const QStringList names = {QStringLiteral("students"), QStringLiteral("staff"),
                                      QStringLiteral("graduates"), QStringLiteral("letters")};
    return names;
}

// An expectChanged below 0 skips the count check. setUsable, setRights and resetPassword pass 1,
// so a name that matches no row fails, and the message takes the name from the last parameter,
// which is the login name in each of them.
bool UserAccounts::run(const QString& statement, const std::vector<QVariant>& params, qint64 expectChanged) {
    const auto t = translatorFor(m_db).translate(statement, own());
    if (!t->ok) {
        m_error = t->error.describe(statement);
        return false;
    }
    const db::QueryResult r = m_db.run(*t, params);
    if (!r.ok) {
        m_error = r.error;
        return false;
    }
    if (expectChanged >= 0 && r.changes != expectChanged) {
        m_error = QStringLiteral("no user named %1").arg(params.back().toString());
        return false;
    }
    return true;
}

// Right names are matched trimmed and in any letter case, e.g. " Staff" gives GL_ZhiGong. Columns
// are appended in the order given, and an empty list gives no columns and still succeeds.
bool UserAccounts::rightColumns(const QStringList& rights, QStringList& columns) {
    for (const QString& right : rights) {
        const int i = int(rightNames().indexOf(right.trimmed().toLower()));
        if (i < 0) {
            m_error = QStringLiteral("unknown right %1 (%2)").arg(right, rightNames().join(u", "));
            return false;
        }
        columns << kRightColumns[i];
    }
    return true;
}

void UserAccounts::list(QTextStream& out) {
    const auto t = translatorFor(m_db).translate(
        QStringLiteral("Select UserID, LoginName, DZZ_ID, Usable, %1 from DZZ_Users order by DZZ_ID, UserID")
            .arg(kRightColumns.join(u", ")),
        own());
    const db::QueryResult r = m_db.run(*t);
    out << "UserID\tLoginName\tDZZ_ID\tUsable\trights\n";
    for (const auto& row : r.rows) {
        QStringList rights;
        // Columns 4 to 7 of the row are the right columns in rightNames() order, so each true one
        // adds that right's name.
        for (int i = 0; i < kRightColumns.size(); ++i) {
            if (row[size_t(4 + i)].toBool()) rights << rightNames()[i];
        }
        out << row[0].toLongLong() << '\t' << row[1].toString().trimmed() << '\t' << row[2].toString() << '\t'
            << (row[3].toBool() ? "yes" : "no") << '\t' << rights.join(u',') << '\n';
    }
}

bool UserAccounts::add(const QString& name, const QString& dzzId, const QStringList& rights,
                       const QString& password) {
    QStringList columns;
    if (!rightColumns(rights, columns)) return false;
    const auto t =
        translatorFor(m_db).translate(QStringLiteral("Select Max(UserID) AS M from DZZ_Users"), own());
    const db::QueryResult highest = m_db.run(*t);
    if (!highest.ok) {
        m_error = highest.error;
        return false;
    }
    // Max over an empty table yields one null row, which toLongLong reads as 0, so the first
    // account gets number 1.
    std::vector<QVariant> params = {highest.rows.front().front().toLongLong() + 1, name.trimmed(),
                                    hashPassword(password), dzzId.trimmed()};
    // One flag per right column, in column order, for :A1 to :A4: true only if that right was
    // named.
    for (const QString& column : kRightColumns)
        params.push_back(columns.contains(column));
    return run(
        QStringLiteral("Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,%1,Usable,UserOnline) "
                       "VALUES (:AID,:AName,:APassword,:ADZZ,:A1,:A2,:A3,:A4,1,0)")
            .arg(kRightColumns.join(u',')),
        params);
}

bool UserAccounts::setUsable(const QString& name, bool usable) {
    return run(QStringLiteral("Update DZZ_Users Set Usable=:AUsable where LoginName=:AName"),
               {usable, name.trimmed()}, 1);
}

bool UserAccounts::setRights(const QString& name, const QStringList& rights, bool granted) {
    QStringList columns;
    if (!rightColumns(rights, columns)) return false;
    // With no columns the Update would have nothing to set.
    if (columns.isEmpty()) {
        m_error = QStringLiteral("name the rights: %1").arg(rightNames().join(u", "));
        return false;
    }
    QStringList sets;
    // Each placeholder is numbered before its append, e.g. rights staff,letters give
    // GL_ZhiGong=:A0,GL_JieShaoXin=:A1 with params {granted, granted, name}.
    for (const QString& c : columns)
        sets << c + QStringLiteral("=:A") + QString::number(sets.size());
    std::vector<QVariant> params(size_t(columns.size()), granted);
    params.push_back(name.trimmed());
    return run(QStringLiteral("Update DZZ_Users Set %1 where LoginName=:AName").arg(sets.join(u',')), params,
               1);
}

bool UserAccounts::resetPassword(const QString& name, const QString& password) {
    // A blank password is refused here; only its hash is written.
    if (password.trimmed().isEmpty()) {
        m_error = QStringLiteral("the password is empty");
        return false;
    }
    return run(QStringLiteral("Update DZZ_Users Set LoginPSWD=:APassword where LoginName=:AName"),
               {hashPassword(password), name.trimmed()}, 1);
}

} // namespace corvexa::server
