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

namespace corvexa::server {
namespace {

// A TLS connection starts with a handshake record (type 22); a frame of ours
// with its length, whose first byte is at most 1 (frames stay under 16 MiB).
constexpr char kTlsHandshakeByte = 0x16;

// Lives in the connection's thread: reads frames, answers them in order.
class Connection : public QObject {
public:
    Connection(qintptr descriptor, quint64 id, const ServerConfig& config, sql::Translator& translator,
               LoginThrottle& logins, CancelKeys& cancelKeys)
        : m_descriptor(descriptor), m_id(id), m_config(config), m_translator(translator), m_logins(logins),
          m_cancelKeys(cancelKeys) {}

    void start() {
        m_socket = new QSslSocket(this);
        if (!m_socket->setSocketDescriptor(m_descriptor)) {
            qWarning("connection %llu: %s", m_id, qPrintable(m_socket->errorString()));
            finish();
            return;
        }
        m_peer = m_socket->peerAddress().toString();
        QString error;
        std::unique_ptr<db::Database> db = db::withTestFaults(db::openDatabase(m_config.databaseUrl, &error));
        if (db) {
            m_session = std::make_unique<Session>(std::move(db), m_translator);
            if (m_config.loginFailures > 0) m_session->setLoginThrottle(&m_logins, m_peer);
            m_session->setStatementTimeout(m_config.statementTimeoutMs);
            m_session->setCancelKeys(&m_cancelKeys);
            qInfo("connection %llu from %s opened", m_id, qPrintable(m_peer));
        } else {
            // The client is told why before the connection closes (a database
            // server that is down or has no connection left).
            m_unavailable = QStringLiteral("服务器无法连接数据库：%1").arg(error);
            qWarning("connection %llu from %s: database: %s", m_id, qPrintable(m_peer), qPrintable(error));
        }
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
    }

private:
    // The first byte tells a TLS client from a plain one; the handshake then
    // reads the bytes that were only looked at.
    void readable() {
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

    // Told to a plain client of a server that takes only encrypted ones.
    QString refusal() const {
        if (!m_session) return m_unavailable;
        if (m_config.requireTls && !m_socket->isEncrypted())
            return QStringLiteral("服务器只接受加密连接，请在设置中打开加密连接");
        return {};
    }

    void readFrames() {
        m_decoder.feed(m_socket->readAll());
        wire::Message request;
        while (m_decoder.next(request)) {
            if (!Session::knows(request.kind)) {
                qWarning("connection %llu from %s closed: unknown request kind '%s'", m_id,
                         qPrintable(m_peer), qPrintable(request.kind.left(40)));
                m_socket->abort();
                finish();
                return;
            }
            if (const QString refused = refusal(); !refused.isEmpty()) {
                if (m_session)
                    qInfo("connection %llu from %s: plain connection refused", m_id, qPrintable(m_peer));
                m_socket->write(wire::encodeFrame(errorReply(request, refused)));
                m_socket->waitForBytesWritten(2000);
                m_socket->disconnectFromHost();
                finish();
                return;
            }
            QElapsedTimer timer;
            timer.start();
            // Leading parts of a large answer leave at once; the client decodes
            // them while the statement is still read.
            const Answer reply = m_session->handle(request, [this](const QByteArray& part) {
                m_socket->write(part);
                m_socket->flush();
            });
            const wire::Message& answer = reply.message;
            if (request.kind == u"login")
                qInfo("connection %llu: login %s: %s", m_id,
                      qPrintable(request.body.value(QStringLiteral("user")).toString().trimmed()),
                      qPrintable(answer.body.value(QStringLiteral("result")).toString()));
            if (answer.kind == u"error")
                qInfo("connection %llu: %s failed: %s", m_id, qPrintable(request.kind),
                      qPrintable(answer.body.value(QStringLiteral("message")).toString()));
            if (timer.elapsed() > 500)
                qInfo("connection %llu: slow %s (%lld ms): %s", m_id, qPrintable(request.kind),
                      timer.elapsed(), qPrintable(request.body.value(QStringLiteral("provider")).toString()));
            QByteArray frame = reply.frame();
            if (frame.isEmpty())
                frame = wire::encodeFrame(errorReply(request, QStringLiteral("结果太大，无法发送")));
            m_socket->write(frame);
        }
        if (m_decoder.hasError()) {
            qWarning("connection %llu from %s closed: %s", m_id, qPrintable(m_peer),
                     qPrintable(m_decoder.errorText()));
            m_socket->abort();
            finish();
        }
    }

    void finish() {
        if (m_finished) return;
        m_finished = true;
        if (m_session) {
            if (m_session->inTransaction()) qInfo("connection %llu: open transaction rolled back", m_id);
            m_session->end();
        }
        qInfo("connection %llu closed", m_id);
        thread()->quit();
    }

    qintptr m_descriptor;
    quint64 m_id;
    ServerConfig m_config;
    sql::Translator& m_translator;
    LoginThrottle& m_logins;
    CancelKeys& m_cancelKeys;
    QSslSocket* m_socket = nullptr;
    bool m_sniffed = false;
    QString m_peer;
    wire::FrameDecoder m_decoder;
    std::unique_ptr<Session> m_session;
    QString m_unavailable;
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
      m_logins({}, qMax(1, config.loginFailures)) {}

void TcpServer::incomingConnection(qintptr socketDescriptor) {
    auto* thread = new QThread;
    auto* connection =
        new Connection(socketDescriptor, m_nextConnection++, m_config, m_translator, m_logins, m_cancelKeys);
    connection->moveToThread(thread);
    connect(thread, &QThread::started, connection, [connection] { connection->start(); });
    connect(thread, &QThread::finished, connection, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace corvexa::server
