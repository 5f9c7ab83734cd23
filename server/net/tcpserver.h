#pragma once
// Accepts connections. Each has its own session; the sessions share a pool
// of database connections. One network thread reads and writes every
// connection, and a pool of workers answers the requests, so a slow or
// broken client holds up nobody else.
#include "core/cancelkeys.h"
#include "core/loginthrottle.h"
#include "db/connectionpool.h"
#include "net/memorybudget.h"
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
    int workers = 0;       // threads that answer requests; 0: per core, 1 on SQLite and 4 on PostgreSQL
    int dbConnections = 0; // database connections the sessions share; 0: 4 per core
    int idleTransactionTimeoutMs =
        60000;                          // a transaction without a request this long is rolled back; 0: never
    int loginTimeoutMs = 10000;         // a connection not logged in by then is closed; 0: never
    int unauthenticatedPerAddress = 32; // connections not yet logged in from one address; 0: any number
    qint64 memoryBudgetBytes = 256ll << 20; // frames read in part and answers not yet taken, for all clients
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

    // Connections open now, for tests and the benchmarks' notes.
    const db::ConnectionPool& databaseConnections() const { return m_connections; }

private:
    static int defaultWorkers(const QString& databaseUrl);
    std::unique_ptr<db::Database> openConnection(QString* error);

    ServerConfig m_config;
    sql::Translator& m_translator;
    quint64 m_nextConnection = 1;
    LoginThrottle m_logins; // failed logins, counted over all connections
    CancelKeys m_cancelKeys;
    db::ConnectionPool m_connections; // outlives the workers, whose last jobs give theirs back
    MemoryBudget m_budget;
    QHash<QString, int> m_unauthenticated; // per address; the network thread's
    WorkerPool m_pool;
    QThread m_network; // stops before the pool, which then runs out the jobs left
};

} // namespace corvexa::server
