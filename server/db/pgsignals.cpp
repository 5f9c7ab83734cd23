/*
 * Keeps one connection listening on the configured channels on its own thread, and a second,
 * lock-guarded connection for sending. start connects and issues LISTEN before the thread begins,
 * so a first failure reaches the caller; after that the thread reconnects and listens again by
 * itself whenever its connection drops. send goes through pg_notify and retries once on a fresh
 * connection when the old one was lost. The destructor stops and joins the thread before closing
 * the sender.
 */
#include "pgsignals.h"

#include <libpq-fe.h>
#include <poll.h>

namespace corvexa::db {

namespace {
QString lastError(PGconn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// Both command and row results count as success; on failure the connection's message goes to
// error.
bool exec(PGconn* conn, const QByteArray& command, QString* error) {
    PGresult* result = PQexec(conn, command.constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok && error) *error = lastError(conn);
    PQclear(result);
    return ok;
}
} // namespace

PgSignals::~PgSignals() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_sender) PQfinish(m_sender);
}

PGconn* PgSignals::connect(QString* error) const {
    PGconn* conn = PQconnectdb(m_url.toUtf8().constData());
    if (PQstatus(conn) == CONNECTION_OK) return conn;
    if (error) *error = lastError(conn);
    PQfinish(conn);
    return nullptr;
}

bool PgSignals::listenOn(PGconn* conn, QString* error) const {
    for (const QString& channel : m_channels) {
        // Each channel is quoted as an identifier; a null from escaping fails the LISTEN.
        char* name = PQescapeIdentifier(conn, channel.toUtf8().constData(), size_t(channel.toUtf8().size()));
        const bool ok = name && exec(conn, QByteArray("LISTEN ") + name, error);
        PQfreemem(name);
        if (!ok) return false;
    }
    return true;
}

bool PgSignals::start(const QString& url, const QStringList& channels, Handler handler, QString* error) {
    m_url = url;
    m_channels = channels;
    m_handler = std::move(handler);
    PGconn* conn = connect(error);
    if (!conn) return false;
    if (!listenOn(conn, error)) {
        PQfinish(conn);
        return false;
    }
    // The thread owns conn from here and finishes it when it stops.
    m_thread = std::thread([this, conn] { listen(conn); });
    return true;
}

void PgSignals::listen(PGconn* conn) {
    while (!m_stop) {
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            // The database went away: try again every second.
            if (conn) PQfinish(conn);
            conn = connect(nullptr);
            if (conn && !listenOn(conn, nullptr)) {
                PQfinish(conn);
                conn = nullptr;
            }
            if (!conn) {
                // Ten 100 ms sleeps make the one-second retry while still checking m_stop, so
                // stopping waits at most about 100 ms.
                for (int i = 0; i < 10 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
        }
        pollfd wait{PQsocket(conn), POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue; // wakes to see m_stop
        if (!PQconsumeInput(conn)) {
            PQfinish(conn);
            conn = nullptr;
            continue;
        }
        // After one PQconsumeInput, every notice already received is handed to the handler, in
        // arrival order.
        while (PGnotify* note = PQnotifies(conn)) {
            m_handler(QString::fromUtf8(note->relname), QString::fromUtf8(note->extra));
            PQfreemem(note);
        }
    }
    if (conn) PQfinish(conn);
}

bool PgSignals::send(const QString& channel, const QString& payload, QString* error) {
    std::lock_guard lock(m_sendLock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_sender || PQstatus(m_sender) != CONNECTION_OK) {
            if (m_sender) PQfinish(m_sender);
            m_sender = connect(error);
            if (!m_sender) return false;
        }
        const QByteArray c = channel.toUtf8(), p = payload.toUtf8();
        const char* values[] = {c.constData(), p.constData()};
        PGresult* result =
            PQexecParams(m_sender, "SELECT pg_notify($1, $2)", 2, nullptr, values, nullptr, nullptr, 0);
        // pg_notify is run as a SELECT, so success is a row result, not a command result.
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        if (ok) return true;
        if (error) *error = lastError(m_sender);
        // Once more on a new connection when this one was lost.
        if (PQstatus(m_sender) == CONNECTION_OK) return false;
    }
    return false;
}

} // namespace corvexa::db
