#pragma once
// Short messages between the servers that share one PostgreSQL database,
// through its LISTEN/NOTIFY: every server listens on the channels, and a
// message one server sends reaches all of them, itself included. Nothing is
// kept: a server that is not listening at that moment does not get it.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

typedef struct pg_conn PGconn;

namespace corvexa::db {

class PgSignals {
public:
    // Called on the listening thread, one message after the other.
    using Handler = std::function<void(const QString& channel, const QString& payload)>;

    PgSignals() = default;
    ~PgSignals();
    PgSignals(const PgSignals&) = delete;
    PgSignals& operator=(const PgSignals&) = delete;

    // Listens on the channels of the database at url (a postgresql:// URL);
    // a connection the database drops is opened again.
    bool start(const QString& url, const QStringList& channels, Handler handler, QString* error);
    // From any thread.
    bool send(const QString& channel, const QString& payload, QString* error = nullptr);

private:
    PGconn* connect(QString* error) const;
    bool listenOn(PGconn* conn, QString* error) const;
    void listen(PGconn* conn);

    QString m_url;
    QStringList m_channels;
    Handler m_handler;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_sendLock;
    PGconn* m_sender = nullptr;
};

} // namespace corvexa::db
