#pragma once
// The running statements a client may stop. A session is told a random key
// at login; the client sends it on a second connection ("cancel"), since its
// own connection waits for the statement's answer.
// Servers that share one PostgreSQL database pass each other the cancels for
// keys they did not give (db/pgsignals.h): the client's second connection may
// reach another server than its first, through a balancer.
#include <QByteArray>
#include <QHash>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace corvexa::db {
class Database;
class PgSignals;
} // namespace corvexa::db

namespace corvexa::server {

class CancelKeys {
public:
    CancelKeys();
    ~CancelKeys();
    // Passes cancels on through the PostgreSQL database at url, shared with
    // the other servers; false with the reason when it cannot listen there.
    bool shareThrough(const QString& url, QString* error);
    // A new key for the session that runs its statements on db.
    QByteArray add(std::function<bool()> cancel);
    // Before the session's connection is closed.
    void remove(const QByteArray& key);
    // True when the key is known (here or, when shared, by another server)
    // and its session was running a statement, which is now stopped.
    bool cancel(const QByteArray& key);

private:
    // The key's session here: stopped or not; nothing when it is not ours.
    std::optional<bool> cancelHere(const QByteArray& key);
    bool askOthers(const QByteArray& key);
    void heard(const QString& channel, const QString& payload);

    std::unique_ptr<db::PgSignals> m_signals;
    std::mutex m_askLock;
    std::condition_variable m_answered;
    QHash<QString, int> m_asked; // request → -1 waiting, 0 nothing ran, 1 stopped
    std::mutex m_lock;           // also keeps a connection from closing while it is cancelled
    QHash<QByteArray, std::function<bool()>> m_sessions;
};

} // namespace corvexa::server
