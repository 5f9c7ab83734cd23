#pragma once
// Accepts connections. Each has its own session and database connection; one
// network thread reads and writes every connection, and a pool of workers
// answers the requests, so a slow or broken client holds up nobody else.
#include "core/cancelkeys.h"
#include "core/loginthrottle.h"
#include "net/workerpool.h"
#include "sql/translator.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QThread>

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
    int workers = 0; // threads that answer requests; 0: per core, 1 on SQLite and 4 on PostgreSQL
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
    ~TcpServer() override;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    static int defaultWorkers(const QString& databaseUrl);

    ServerConfig m_config;
    sql::Translator& m_translator;
    quint64 m_nextConnection = 1;
    LoginThrottle m_logins; // failed logins, counted over all connections
    CancelKeys m_cancelKeys;
    IdleQueue m_closing; // sessions' databases, closed after the pool's last job
    WorkerPool m_pool;
    QThread m_network; // stops before the pool, which then runs out the jobs left
};

} // namespace corvexa::server
