#pragma once
// Slows down guessing of passwords without locking colleagues out. Failed
// logins are counted per name and address together, per address and per
// name from everywhere; when a count reaches its limit within a minute,
// further attempts under that key are refused unchecked for the next minute.
// The counts live in the database (Sys_LoginThrottle), so every server on it
// shares them; this object holds only the limits and is safe to share.
#include <QString>
#include <functional>

namespace corvexa::db {
class Database;
}
namespace corvexa::sql {
class Translator;
}

namespace corvexa::server {

class LoginThrottle {
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch
    // failures: the limit for one name from one address; one address may
    // fail six times as often (an office behind one address), one name from
    // everywhere twenty times (so that nobody can lock a chosen user out).
    explicit LoginThrottle(Clock now = {}, int failures = 5, qint64 windowMs = 60000, qint64 pauseMs = 60000);

    // False while a key of the attempt is paused; an error of the database
    // is told through error (and the attempt refused).
    bool allows(db::Database& db, const QString& name, const QString& address, QString* error = nullptr);
    // A wrong name or password; true when this failure started a pause.
    bool failed(db::Database& db, const QString& name, const QString& address);
    // A good login clears the name's counts (not the address's).
    void succeeded(db::Database& db, const QString& name, const QString& address);

    int nameAndAddressLimit() const { return m_limit; }
    int addressLimit() const { return m_limit * 6; }
    int nameLimit() const { return m_limit * 20; }

private:
    struct Key {
        QString text;
        int limit;
    };
    std::vector<Key> keys(const QString& name, const QString& address) const;
    sql::Translator& translator(db::Database& db) const;

    Clock m_now;
    int m_limit;
    qint64 m_window, m_pause;
};

} // namespace corvexa::server
