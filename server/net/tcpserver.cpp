#include "tcpserver.h"

#include "common/wire.h"
#include "core/loginthrottle.h"
#include "core/session.h"
#include "db/database.h"
#include "db/testfaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace corvexa::server {
namespace {

// A TLS connection starts with a handshake record (type 22); a frame of ours
// with its length, whose first byte is at most 1 (frames stay under 16 MiB).
constexpr char kTlsHandshakeByte = 0x16;

// What a connection's jobs share on the workers.
struct SessionSlot {
    std::unique_ptr<Session> session;
    std::atomic<bool> closing{false};
    std::atomic<bool> loggedIn{false};
    std::atomic<int> queued{0};    // requests read and not yet answered
    std::atomic<qint64> unsent{0}; // answer bytes handed to the network thread and not yet written
};

// A client that sends requests without reading the answers is read no further
// once this many wait (TCP then holds it back), so it cannot fill the
// server's memory; the program sends one request at a time.
constexpr int kMaxQueued = 8;
constexpr qint64 kReadBufferBytes = 1 << 20;
// Before its login a client sends a greeting and a login, a few hundred bytes.
constexpr qint64 kPreLoginBytes = 64 * 1024;
// How long an answer may wait for a client that takes none of it, when
// statements have no time limit.
constexpr int kUnreadAnswerMs = 60000;

// Everything the connections share, owned by the server.
struct Shared {
    const ServerConfig& config;
    sql::Translator& translator;
    LoginThrottle& logins;
    CancelKeys& cancelKeys;
    db::ConnectionPool& connections;
    MemoryBudget& budget;
    QHash<QString, int>& unauthenticated;
    WorkerPool& workers;
};

// Lives in the network thread: reads frames and hands each request, in order,
// to the workers; writes what they answer. It is deleted by its last job, so
// a job never writes to a connection that is gone.
class Connection : public QObject {
public:
    Connection(qintptr descriptor, quint64 id, Shared shared)
        : m_descriptor(descriptor), m_id(id), m_shared(shared),
          m_line(std::make_shared<JobLine>(shared.workers)), m_slot(std::make_shared<SessionSlot>()) {}

    void start() {
        m_socket = new QSslSocket(this);
        if (!m_socket->setSocketDescriptor(m_descriptor)) {
            qWarning("connection %llu: %s", m_id, qPrintable(m_socket->errorString()));
            deleteLater();
            return;
        }
        m_peer = m_socket->peerAddress().toString();
        const ServerConfig& config = m_shared.config;
        // Connections that have not logged in cost little each, but without
        // a cap one address could open them by the thousand.
        int& waiting = m_shared.unauthenticated[m_peer];
        if (config.unauthenticatedPerAddress > 0 && waiting >= config.unauthenticatedPerAddress) {
            qWarning("connection %llu from %s refused: %d connections of that address have not logged in",
                     m_id, qPrintable(m_peer), waiting);
            if (waiting == 0) m_shared.unauthenticated.remove(m_peer);
            m_socket->abort();
            deleteLater();
            return;
        }
        ++waiting;
        m_countedUnauthenticated = true;
        // An answer's last part must not wait for the client to acknowledge
        // the parts before it (Nagle's rule against the client's delayed
        // acknowledgement costs tens of milliseconds).
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setReadBufferSize(kPreLoginBytes);
        if (config.servesTls()) {
            m_socket->setSslConfiguration(config.tls);
            connect(m_socket, &QSslSocket::encrypted, this,
                    [this] { qInfo("connection %llu: encrypted", m_id); });
            connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError &&
                    m_socket->mode() != QSslSocket::UnencryptedMode)
                    qWarning("connection %llu from %s: TLS: %s", m_id, qPrintable(m_peer),
                             qPrintable(m_socket->errorString()));
            });
        }
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readable(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { written(bytes); });
        if (config.loginTimeoutMs > 0)
            QTimer::singleShot(config.loginTimeoutMs, this, [this] {
                if (m_finished || m_slot->loggedIn) return;
                qInfo("connection %llu from %s closed: no login within %d s", m_id, qPrintable(m_peer),
                      m_shared.config.loginTimeoutMs / 1000);
                m_socket->abort();
                finish();
            });
        m_idleTimer.setSingleShot(true);
        m_idleTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_idleTimer, &QTimer::timeout, this, [this] { idleTransaction(); });
        // No database connection yet: the session takes one of the pool for
        // its login and each request after it.
        m_slot->session = std::make_unique<Session>(m_shared.connections, m_shared.translator);
        if (config.loginFailures > 0) m_slot->session->setLoginThrottle(&m_shared.logins, m_peer);
        m_slot->session->setStatementTimeout(config.statementTimeoutMs);
        m_slot->session->setCancelKeys(&m_shared.cancelKeys);
        qInfo("connection %llu from %s opened", m_id, qPrintable(m_peer));
    }

private:
    // The first byte tells a TLS client from a plain one; the handshake then
    // reads the bytes that were only looked at.
    void readable() {
        if (m_finished) return;
        if (!m_sniffed) {
            char first = 0;
            if (m_socket->peek(&first, 1) < 1) return;
            m_sniffed = true;
            if (first == kTlsHandshakeByte && m_shared.config.servesTls()) {
                m_socket->startServerEncryption();
                return;
            }
        }
        if (m_socket->mode() != QSslSocket::UnencryptedMode && !m_socket->isEncrypted()) return;
        readFrames();
    }

    // Frames are taken from the socket only while few requests wait; the
    // last answer of a full queue calls this again.
    void readFrames() {
        wire::Message request;
        for (;;) {
            if (m_slot->queued.load() >= kMaxQueued) break;
            if (!m_decoder.next(request)) {
                if (m_decoder.hasError() || m_socket->bytesAvailable() == 0) break;
                m_decoder.feed(m_socket->readAll());
                if (!countBuffered()) return;
                continue;
            }
            if (!Session::knows(request.kind)) {
                qWarning("connection %llu from %s closed: unknown request kind '%s'", m_id,
                         qPrintable(m_peer), qPrintable(request.kind.left(40)));
                m_socket->abort();
                finish();
                return;
            }
            if (m_shared.config.requireTls && !m_socket->isEncrypted()) {
                qInfo("connection %llu from %s: plain connection refused", m_id, qPrintable(m_peer));
                refuse(request, QStringLiteral("服务器只接受加密连接，请在设置中打开加密连接"));
                finish();
                return;
            }
            m_idleTimer.stop();
            ++m_slot->queued;
            m_line->post([this, slot = m_slot, request] { run(slot, request); });
        }
        if (m_decoder.hasError()) {
            qWarning("connection %llu from %s closed: %s", m_id, qPrintable(m_peer),
                     qPrintable(m_decoder.errorText()));
            m_socket->abort();
            finish();
            return;
        }
        countBuffered();
    }

    // A frame read in part counts against the budget; one that does not fit
    // closes its connection, as does more than a login's worth before the login.
    bool countBuffered() {
        const qint64 now = m_decoder.bufferedBytes();
        const qint64 more = now - m_buffered;
        QString why;
        if (!m_slot->loggedIn && now > kPreLoginBytes)
            why = QStringLiteral("%1 bytes sent before a login").arg(now);
        else if (more > 0 && !m_shared.budget.tryAdd(more))
            why = QStringLiteral("a frame of %1 bytes does not fit in the server's memory budget").arg(now);
        if (!why.isEmpty()) {
            qWarning("connection %llu from %s closed: %s", m_id, qPrintable(m_peer), qPrintable(why));
            m_socket->abort();
            finish();
            return false;
        }
        if (more < 0) m_shared.budget.remove(-more);
        m_buffered = now;
        return true;
    }

    // On a worker, in the connection's line. A request that needs a database
    // connection while none is free waits for one without holding the worker.
    void run(const std::shared_ptr<SessionSlot>& slot, const wire::Message& request) {
        if (slot->closing || !slot->session->needsConnection(request)) {
            if (!slot->closing) answer(*slot, request, {});
            answered(slot);
            return;
        }
        m_line->hold();
        db::ConnectionPool::Lease lease = m_shared.connections.tryTake(
            [this, slot, request, line = m_line](db::ConnectionPool::Lease given) {
                auto held = std::make_shared<db::ConnectionPool::Lease>(std::move(given));
                m_shared.workers.post([this, slot, request, line, held] {
                    if (!slot->closing) answer(*slot, request, std::move(*held));
                    held->release();
                    answered(slot);
                    line->resume();
                });
            });
        if (!lease) return; // resumed when a connection is free
        answer(*slot, request, std::move(lease));
        answered(slot);
        m_line->resume();
    }

    // After each request: the next frames may be read, and a transaction
    // left open is watched for idleness.
    void answered(const std::shared_ptr<SessionSlot>& slot) {
        const bool full = slot->queued.fetch_sub(1) == kMaxQueued;
        const bool inTransaction = !slot->closing && slot->session->inTransaction();
        if (!full && !inTransaction) return;
        QMetaObject::invokeMethod(
            this,
            [this, full, inTransaction] {
                if (inTransaction && m_shared.config.idleTransactionTimeoutMs > 0 && m_slot->queued == 0)
                    m_idleTimer.start(m_shared.config.idleTransactionTimeoutMs);
                if (full) readable();
            },
            Qt::QueuedConnection);
    }

    // The session's own clock decides: a request that came meanwhile ran first.
    void idleTransaction() {
        if (m_finished) return;
        m_line->post([this, slot = m_slot, ms = m_shared.config.idleTransactionTimeoutMs] {
            if (slot->closing) return;
            if (slot->session->rollBackIdleTransaction(ms)) {
                qInfo("connection %llu: transaction idle for %g s rolled back", m_id, ms / 1000.0);
            } else if (slot->session->inTransaction()) {
                // Woken a little early: look again soon.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (!m_finished && m_slot->queued == 0) m_idleTimer.start(50);
                    },
                    Qt::QueuedConnection);
            }
        });
    }

    // On a worker.
    void answer(SessionSlot& slot, const wire::Message& request, db::ConnectionPool::Lease lease) {
        QElapsedTimer timer;
        timer.start();
        // Leading parts of a large answer leave at once; the client decodes
        // them while the statement is still read.
        const Answer reply = slot.session->handle(request, std::move(lease),
                                                  [this](const QByteArray& part) { return send(part); });
        const wire::Message& answer = reply.message;
        if (request.kind == u"login") {
            qInfo("connection %llu: login %s: %s", m_id,
                  qPrintable(request.body.value(QStringLiteral("user")).toString().trimmed()),
                  qPrintable(answer.body.value(QStringLiteral("result")).toString()));
            if (slot.session->login().authenticated && !slot.loggedIn.exchange(true))
                QMetaObject::invokeMethod(
                    this, [this] { loggedIn(); }, Qt::QueuedConnection);
        }
        if (answer.kind == u"error")
            qInfo("connection %llu: %s failed: %s", m_id, qPrintable(request.kind),
                  qPrintable(answer.body.value(QStringLiteral("message")).toString()));
        if (timer.elapsed() > 500)
            qInfo("connection %llu: slow %s (%lld ms): %s", m_id, qPrintable(request.kind), timer.elapsed(),
                  qPrintable(request.body.value(QStringLiteral("provider")).toString()));
        QByteArray frame = reply.frame();
        if (frame.isEmpty())
            frame = wire::encodeFrame(errorReply(request, QStringLiteral("结果太大，无法发送")));
        send(frame);
    }

    // From a worker: the bytes go out in the network thread, in order. While
    // the client leaves too much unread the worker waits (a statement being
    // streamed is stepped no further); a client that takes nothing within
    // the statement time limit is disconnected.
    bool send(const QByteArray& bytes) {
        const int waitMs =
            m_shared.config.statementTimeoutMs > 0 ? m_shared.config.statementTimeoutMs : kUnreadAnswerMs;
        if (!m_shared.budget.addWhenRoom(m_slot->unsent, bytes.size(),
                                         MemoryBudget::Clock::now() + std::chrono::milliseconds(waitMs),
                                         m_slot->closing)) {
            if (!m_slot->closing) {
                qWarning("connection %llu from %s closed: its answer was not read within %d s", m_id,
                         qPrintable(m_peer), waitMs / 1000);
                m_slot->closing = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_socket->abort();
                        finish();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        QMetaObject::invokeMethod(
            this,
            [this, bytes] {
                if (m_finished) {
                    release(bytes.size());
                    return;
                }
                m_socket->write(bytes);
                m_socket->flush();
            },
            Qt::QueuedConnection);
        return true;
    }

    void written(qint64 bytes) { release(std::min(bytes, m_slot->unsent.load())); }

    void release(qint64 bytes) {
        m_slot->unsent -= bytes;
        m_shared.budget.remove(bytes);
    }

    void loggedIn() {
        uncountUnauthenticated();
        m_socket->setReadBufferSize(kReadBufferBytes);
        readable(); // more than a login's worth may wait in the socket
    }

    void uncountUnauthenticated() {
        if (!std::exchange(m_countedUnauthenticated, false)) return;
        auto it = m_shared.unauthenticated.find(m_peer);
        if (it != m_shared.unauthenticated.end() && --*it <= 0) m_shared.unauthenticated.erase(it);
    }

    // Tells the client why it is not served, then closes once that is sent.
    void refuse(const wire::Message& request, const QString& why) {
        m_socket->write(wire::encodeFrame(errorReply(request, why)));
        m_socket->flush(); // before the connection may be deleted
        m_socket->disconnectFromHost();
    }

    // The session ends on a worker after the jobs already given (those still
    // waiting are skipped): an open transaction is rolled back there and its
    // database connection given back.
    void finish() {
        if (m_finished) return;
        m_finished = true;
        m_idleTimer.stop();
        uncountUnauthenticated();
        m_shared.budget.remove(m_buffered);
        m_buffered = 0;
        m_slot->closing = true;
        m_shared.budget.wake(); // an answer waiting for room sees the client gone
        m_line->post([this, slot = m_slot] {
            if (slot->session->inTransaction()) qInfo("connection %llu: open transaction rolled back", m_id);
            slot->session.reset();
            qInfo("connection %llu closed", m_id);
            // Answers queued for the socket after the end are let go there.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    release(m_slot->unsent.load());
                    deleteLater();
                },
                Qt::QueuedConnection);
        });
    }

    qintptr m_descriptor;
    quint64 m_id;
    Shared m_shared;
    std::shared_ptr<JobLine> m_line;
    std::shared_ptr<SessionSlot> m_slot;
    QSslSocket* m_socket = nullptr;
    bool m_sniffed = false;
    QString m_peer;
    wire::FrameDecoder m_decoder;
    qint64 m_buffered = 0; // of the decoder's bytes, counted against the budget
    bool m_countedUnauthenticated = false;
    QTimer m_idleTimer{this};
    bool m_finished = false;
};

} // namespace

bool loadTlsFiles(const QString& certificateFile, const QString& keyFile, QSslConfiguration& tls,
                  QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!QSslSocket::supportsSsl()) return fail(QStringLiteral("this Qt has no TLS backend"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    if (chain.isEmpty()) return fail(QStringLiteral("no PEM certificate in %1").arg(certificateFile));
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(keyFile, file.errorString()));
    const QByteArray pem = file.readAll();
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) return fail(QStringLiteral("no unencrypted RSA or EC key in %1").arg(keyFile));
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificates
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return true;
}

TcpServer::TcpServer(const ServerConfig& config, sql::Translator& translator, QObject* parent)
    : QTcpServer(parent), m_config(config), m_translator(translator),
      m_logins({}, qMax(1, config.loginFailures)),
      m_connections(config.dbConnections > 0 ? config.dbConnections : db::ConnectionPool::defaultSize(),
                    [this](QString* error) { return openConnection(error); }),
      m_budget(config.memoryBudgetBytes, std::min<qint64>(config.memoryBudgetBytes, 2 << 20)),
      m_pool(config.workers > 0 ? config.workers : defaultWorkers(config.databaseUrl)) {
    m_network.setObjectName(QStringLiteral("network"));
    m_network.start();
    // Several servers may share the database, each behind one balancer.
    if (QString error;
        db::isPostgresUrl(config.databaseUrl) && !m_cancelKeys.shareThrough(config.databaseUrl, &error))
        qWarning("cancels reach this server's own sessions only: %s", qPrintable(error));
}

// SQLite works in this process: a worker per core keeps the cores busy.
// With PostgreSQL a worker mostly waits for its database server; with four
// per core there is always a statement for the database server to run.
int TcpServer::defaultWorkers(const QString& databaseUrl) {
    return WorkerPool::defaultWorkers(db::isPostgresUrl(databaseUrl) ? 4 : 1);
}

// A connection of the pool: every session's statements run under the same
// time limit, so it is set once.
std::unique_ptr<db::Database> TcpServer::openConnection(QString* error) {
    std::unique_ptr<db::Database> db = db::withTestFaults(db::openDatabase(m_config.databaseUrl, error));
    if (!db) return db;
    db->setStatementTimeout(m_config.statementTimeoutMs);
    qInfo("database connection opened (%d of %d)", m_connections.openConnections() + 1, m_connections.size());
    return db;
}

TcpServer::~TcpServer() {
    m_network.quit();
    m_network.wait();
}

void TcpServer::incomingConnection(qintptr socketDescriptor) {
    auto* connection = new Connection(
        socketDescriptor, m_nextConnection++,
        {m_config, m_translator, m_logins, m_cancelKeys, m_connections, m_budget, m_unauthenticated, m_pool});
    connection->moveToThread(&m_network);
    QMetaObject::invokeMethod(
        connection, [connection] { connection->start(); }, Qt::QueuedConnection);
}

} // namespace corvexa::server
