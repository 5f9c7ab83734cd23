#pragma once
// Accepts connections; each one runs in its own thread with its own session and
// database connection, so a slow or broken client holds up nobody else.
#include "core/loginthrottle.h"
#include "sql/translator.h"

#include <QHostAddress>
#include <QTcpServer>

namespace corvexa::server {

struct ServerConfig {
    QString databaseUrl; // sqlite:PATH
    QHostAddress address = QHostAddress::Any;
    quint16 port = 211;
    int loginFailures = 5; // failed logins within a minute that pause a name or address; 0: never
};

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
};

} // namespace corvexa::server
