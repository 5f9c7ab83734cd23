#pragma once
// The one socket connection to the application server: blocking requests
// with a time-out, the login, the record providers and the remote methods.
#include "common/blockingclient.h"
#include "recordsource.h"

namespace corvexa::client {

struct ServerAddress {
    QString host;
    quint16 port = 211;
};
// The host typed at login: "host" or "host:port"; the port defaults to 211.
// Nothing when the port part is not a port number.
std::optional<ServerAddress> parseServerAddress(const QString& text);

// Throttled: too many failed logins for the name or from this computer; the
// server checks nothing for a minute.
enum class LoginResult { Ok, UnknownUser, WrongPassword, Disabled, Throttled };

// A connection that was lost is made again by the next request after it:
// connect, log in with the same name and password, set the same current
// user; so changes kept in the record sets can be sent once the server is
// back, without restarting the program. Never inside a transaction: the
// server rolled it back with the old connection, and the rest of its
// statements must not run without it.
class ServerConnection : public RecordSource {
public:
    static constexpr int kDefaultTimeoutMs = 60000;
    explicit ServerConnection(int timeoutMs = kDefaultTimeoutMs) : m_client(timeoutMs) {}

    // How later connections are encrypted (the settings' TLS values).
    void setTls(const wire::TlsOptions& tls) { m_tls = tls; }
    // Connects and agrees on the protocol; throws ConnectionError, and
    // CertificateError when the server's certificate does not pass.
    void connectTo(const QString& hostText);
    void disconnect();
    bool isConnected() const { return m_client.isConnected(); }

    // Throws ConnectionError when no answer comes.
    LoginResult login(const QString& user, const QString& password, qint64* userId = nullptr,
                      QString* dzzId = nullptr);

    OpenResult open(const QString& provider, const QCborMap& params, const QString& command) override;
    ApplyOutcome apply(const QString& provider, const QCborMap& params, const QString& command,
                       const QCborArray& changes, const QString& applyId) override;

    // From another thread while a request waits: stops the statement the
    // server runs for this login, which then answers with its refusal.
    bool cancelRunningStatement() const { return m_client.cancelRunningStatement(); }
    // Who is told while a request waits (the program's wait window).
    void setWaiter(wire::RequestWaiter* waiter) { m_client.setWaiter(waiter); }

    // Whether a user of any organization has the name (the server answers
    // this alone; its users' table shows only the own row).
    bool loginNameTaken(const QString& name);
    void SetCurUser(qint32 userId);
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The raw answer of the last request (benchmarks time the steps apart).
    wire::BlockingClient& client() { return m_client; }
    // The rows of an "open" answer: those read while the frame was read, or
    // else those in its body.
    static OpenResult decodeRows(const wire::Message& answer, std::optional<wire::RowSet>&& streamed = {});

private:
    // The answer, or a DataError/ConnectionError with the server's text.
    wire::Message request(const QString& kind, const QCborMap& body,
                          std::optional<wire::RowSet>* rows = nullptr);
    wire::Message call(const QString& method, const QCborValue& arg = {});
    void reconnect();

    wire::BlockingClient m_client;
    wire::TlsOptions m_tls;
    QString m_host;                  // as typed at login
    QString m_user, m_password;      // of the last good login; empty before one
    std::optional<qint32> m_curUser; // as last set
    bool m_inTransaction = false;
    bool m_reconnecting = false;
    bool m_lossReported = false; // the user was told; later failures say only that it is still lost
};

} // namespace corvexa::client
