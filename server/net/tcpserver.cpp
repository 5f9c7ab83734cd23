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
#include <atomic>

namespace corvexa::server {
namespace {

// A TLS connection starts with a handshake record (type 22); a frame of ours
// with its length, whose first byte is at most 1 (frames stay under 16 MiB).
constexpr char kTlsHandshakeByte = 0x16;

// What a connection's jobs share on the workers: the session, once a worker
// has opened its database, and whether the client has gone.
struct SessionSlot {
    std::unique_ptr<Session> session;
    QString unavailable; // why there is no session
    std::atomic<bool> closing{false};
    std::atomic<int> queued{0}; // requests read and not yet answered
};

// A client that sends requests without reading the answers is read no further
// once this many wait (TCP then holds it back), so it cannot fill the
// server's memory; the program sends one request at a time.
constexpr int kMaxQueued = 8;
constexpr qint64 kReadBufferBytes = 1 << 20;

// Lives in the network thread: reads frames and hands each request, in order,
// to the workers; writes what they answer. It is deleted by its last job, so
// a job never writes to a connection that is gone.
class Connection : public QObject {
public:
    Connection(qintptr descriptor, quint64 id, const ServerConfig& config, sql::Translator& translator,
               LoginThrottle& logins, CancelKeys& cancelKeys, WorkerPool& pool, IdleQueue& closing)
        : m_descriptor(descriptor), m_id(id), m_config(config), m_translator(translator), m_logins(logins),
          m_cancelKeys(cancelKeys), m_closing(closing), m_line(std::make_shared<JobLine>(pool)),
          m_slot(std::make_shared<SessionSlot>()) {}

    void start() {
        m_socket = new QSslSocket(this);
        if (!m_socket->setSocketDescriptor(m_descriptor)) {
            qWarning("connection %llu: %s", m_id, qPrintable(m_socket->errorString()));
            deleteLater();
            return;
        }
        m_peer = m_socket->peerAddress().toString();
        // An answer's last part must not wait for the client to acknowledge
        // the parts before it (Nagle's rule against the client's delayed
        // acknowledgement costs tens of milliseconds).
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setReadBufferSize(kReadBufferBytes);
        if (m_config.servesTls()) {
            m_socket->setSslConfiguration(m_config.tls);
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
        // Opening the database may wait on a database server: a worker does it.
        m_line->post([slot = m_slot, id = m_id, peer = m_peer, &config = m_config, &translator = m_translator,
                      &logins = m_logins, &cancelKeys = m_cancelKeys] {
            QString error;
            std::unique_ptr<db::Database> db =
                db::withTestFaults(db::openDatabase(config.databaseUrl, &error));
            if (!db) {
                // The client is told why before the connection closes (a database
                // server that is down or has no connection left).
                slot->unavailable = QStringLiteral("服务器无法连接数据库：%1").arg(error);
                qWarning("connection %llu from %s: database: %s", id, qPrintable(peer), qPrintable(error));
                return;
            }
            slot->session = std::make_unique<Session>(std::move(db), translator);
            if (config.loginFailures > 0) slot->session->setLoginThrottle(&logins, peer);
            slot->session->setStatementTimeout(config.statementTimeoutMs);
            slot->session->setCancelKeys(&cancelKeys);
            qInfo("connection %llu from %s opened", id, qPrintable(peer));
        });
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
            if (first == kTlsHandshakeByte && m_config.servesTls()) {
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
            if (m_slot->queued.load() >= kMaxQueued) return;
            if (!m_decoder.next(request)) {
                if (m_decoder.hasError() || m_socket->bytesAvailable() == 0) break;
                m_decoder.feed(m_socket->readAll());
                continue;
            }
            if (!Session::knows(request.kind)) {
                qWarning("connection %llu from %s closed: unknown request kind '%s'", m_id,
                         qPrintable(m_peer), qPrintable(request.kind.left(40)));
                m_socket->abort();
                finish();
                return;
            }
            if (m_config.requireTls && !m_socket->isEncrypted()) {
                qInfo("connection %llu from %s: plain connection refused", m_id, qPrintable(m_peer));
                refuse(request, QStringLiteral("服务器只接受加密连接，请在设置中打开加密连接"));
                finish();
                return;
            }
            ++m_slot->queued;
            m_line->post([this, slot = m_slot, request] {
                if (!slot->closing) answer(*slot, request);
                if (slot->queued.fetch_sub(1) == kMaxQueued)
                    QMetaObject::invokeMethod(
                        this, [this] { readable(); }, Qt::QueuedConnection);
            });
        }
        if (m_decoder.hasError()) {
            qWarning("connection %llu from %s closed: %s", m_id, qPrintable(m_peer),
                     qPrintable(m_decoder.errorText()));
            m_socket->abort();
            finish();
        }
    }

    // On a worker.
    void answer(SessionSlot& slot, const wire::Message& request) {
        if (!slot.session) {
            QMetaObject::invokeMethod(
                this, [this, request, why = slot.unavailable] { refuse(request, why); },
                Qt::QueuedConnection);
            return;
        }
        QElapsedTimer timer;
        timer.start();
        // Leading parts of a large answer leave at once; the client decodes
        // them while the statement is still read.
        const Answer reply = slot.session->handle(request, [this](const QByteArray& part) { send(part); });
        const wire::Message& answer = reply.message;
        if (request.kind == u"login")
            qInfo("connection %llu: login %s: %s", m_id,
                  qPrintable(request.body.value(QStringLiteral("user")).toString().trimmed()),
                  qPrintable(answer.body.value(QStringLiteral("result")).toString()));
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

    // From a worker: the bytes go out in the network thread, in order.
    void send(const QByteArray& bytes) {
        QMetaObject::invokeMethod(
            this,
            [this, bytes] {
                m_socket->write(bytes);
                m_socket->flush();
            },
            Qt::QueuedConnection);
    }

    // Tells the client why it is not served, then closes once that is sent.
    void refuse(const wire::Message& request, const QString& why) {
        m_socket->write(wire::encodeFrame(errorReply(request, why)));
        m_socket->flush(); // before the connection may be deleted
        m_socket->disconnectFromHost();
    }

    // The session ends on a worker after the jobs already given (those still
    // waiting are skipped): an open transaction is rolled back there. Closing
    // the database, a millisecond or more of freeing its schema and pages,
    // waits for a quiet moment.
    void finish() {
        if (m_finished) return;
        m_finished = true;
        m_slot->closing = true;
        m_line->post([this, slot = m_slot, &closing = m_closing] {
            if (slot->session) {
                if (slot->session->inTransaction())
                    qInfo("connection %llu: open transaction rolled back", m_id);
                slot->session->end();
                closing.post([session = std::shared_ptr<Session>(std::move(slot->session))]() mutable {
                    session.reset();
                });
            }
            qInfo("connection %llu closed", m_id);
            deleteLater();
        });
    }

    qintptr m_descriptor;
    quint64 m_id;
    const ServerConfig& m_config;
    sql::Translator& m_translator;
    LoginThrottle& m_logins;
    CancelKeys& m_cancelKeys;
    IdleQueue& m_closing;
    std::shared_ptr<JobLine> m_line;
    std::shared_ptr<SessionSlot> m_slot;
    QSslSocket* m_socket = nullptr;
    bool m_sniffed = false;
    QString m_peer;
    wire::FrameDecoder m_decoder;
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

TcpServer::~TcpServer() {
    m_network.quit();
    m_network.wait();
}

void TcpServer::incomingConnection(qintptr socketDescriptor) {
    auto* connection = new Connection(socketDescriptor, m_nextConnection++, m_config, m_translator, m_logins,
                                      m_cancelKeys, m_pool, m_closing);
    connection->moveToThread(&m_network);
    QMetaObject::invokeMethod(
        connection, [connection] { connection->start(); }, Qt::QueuedConnection);
}

} // namespace corvexa::server
