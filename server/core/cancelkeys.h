#pragma once
// The running statements a client may stop. A session is told a random key
// at login; the client sends it on a second connection ("cancel"), since its
// own connection waits for the statement's answer.
#include <QByteArray>
#include <QHash>
#include <mutex>

namespace corvexa::db {
class Database;
}

namespace corvexa::server {

class CancelKeys {
public:
    // A new key for the session that runs its statements on db.
    QByteArray add(db::Database* db);
    // Before the session's connection is closed.
    void remove(const QByteArray& key);
    // True when the key is known and its session was running a statement,
    // which is now stopped.
    bool cancel(const QByteArray& key);

private:
    std::mutex m_lock; // also keeps a connection from closing while it is cancelled
    QHash<QByteArray, db::Database*> m_sessions;
};

} // namespace corvexa::server
