#pragma once
// Accepts connections; each one runs in its own thread with its own session and
// database connection, so a slow or broken client holds up nobody else.
#include "core/cancelkeys.h"
#include "core/loginthrottle.h"
#include "sql/translator.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

namespace corvexa::server {

struct ServerConfig {
    QString databaseUrl; // sqlite:PATH
    QHostAddress address = QHostAddress::Any;
    quint16 port = 211;
    int loginFailures = 5;          // failed logins within a minute that pause a name or address; 0: never
    int statementTimeoutMs = 30000; // a statement running longer is stopped; 0: never
    // With a certificate, a client that starts TLS is served encrypted on the
    // same port as plain clients; requireTls refuses the plain ones.
    QSslConfiguration tls;
    bool requireTls = false;
    bool servesTls() const { return !tls.localCertificate().isNull(); }
};

// The server's side of TLS from a PEM certificate (chain) and its key
// (RSA or EC); false with the reason when they cannot be used.
bool loadTlsFiles(const QString& certificateFile, const QString& keyFile, QSslConfiguration& tls,
                  QString* error);

class TcpServer : public QTcpServer {
    Q_OBJECT
public:
    TcpServer(const ServerConfig& config, sql::Translator& translator, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    ServerConfig m_config;
    sql::Translator& m_translator;
    quint64 m_nextConnection = 1;
    LoginThrottle m_logins; // failed logins, counted over all connections
    CancelKeys m_cancelKeys;
};

} // namespace corvexa::server
