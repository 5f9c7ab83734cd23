#pragma once
// Slows down guessing of passwords: after five failed logins for one name, or
// from one address, within a minute, every further attempt for that name or
// from that address is refused unchecked for the next minute. Shared by all
// sessions of a server; safe to use from their threads.
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>

namespace corvexa::server {

class LoginThrottle {
public:
    using Clock = std::function<qint64()>; // milliseconds, steady
    explicit LoginThrottle(Clock now = {}, int failures = 5, qint64 windowMs = 60000, qint64 pauseMs = 60000);

    // False while the name or the address is paused.
    bool allows(const QString& name, const QString& address);
    // A wrong name or password; true when this failure started a pause.
    bool failed(const QString& name, const QString& address);
    // A good login clears the name's count (not the address's).
    void succeeded(const QString& name);

private:
    struct Record {
        QList<qint64> failures; // times within the window
        qint64 pausedUntil = 0;
    };
    bool paused(const QString& key, qint64 now) const;
    bool count(const QString& key, qint64 now);

    Clock m_now;
    int m_limit;
    qint64 m_window, m_pause;
    QMutex m_mutex;
    QHash<QString, Record> m_records; // "n:" + name, "a:" + address
};

} // namespace corvexa::server
