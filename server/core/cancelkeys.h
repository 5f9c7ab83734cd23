#pragma once
// The running statements a client may stop. A session is told a random key
// at login; the client sends it on a second connection ("cancel"), since its
// own connection waits for the statement's answer.
#include <QByteArray>
#include <QHash>
#include <functional>
#include <mutex>

namespace corvexa::server {

class CancelKeys {
public:
    // A new key for a session; cancel stops its running statement, if any,
    // and tells whether there was one.
    QByteArray add(std::function<bool()> cancel);
    // Before the session's connection is closed.
    void remove(const QByteArray& key);
    // True when the key is known and its session was running a statement,
    // which is now stopped.
    bool cancel(const QByteArray& key);

private:
    std::mutex m_lock; // also keeps a session from ending while it is cancelled
    QHash<QByteArray, std::function<bool()>> m_sessions;
};

} // namespace corvexa::server
