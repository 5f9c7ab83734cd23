#pragma once
// A blocking conversation with the server, one request and one answer at a
// time: for the desktop program, the command-line client, the tests and the
// benchmarks.
#include "common/wire.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QSslError>
#include <QSslSocket>

namespace corvexa::wire {

// How a client encrypts its connection. Without a CA or a pinned certificate
// the system's trusted authorities vouch for the server.
struct TlsOptions {
    bool enabled = false;
    QString caFile;  // PEM: authorities one of which must have signed the server's certificate
    QString pinFile; // PEM: the one certificate the server must show
};

// Told while a request waits for its answer: a window that offers to cancel
// the statement. Called in the thread that asked.
class RequestWaiter {
public:
    virtual ~RequestWaiter() = default;
    // Again and again (about every kWaitSliceMs) while no answer has come.
    virtual void stillWaiting(qint64 waitedMs) = 0;
    // Once after stillWaiting, when the answer is there or will not come.
    virtual void waitOver() = 0;
};

class BlockingClient {
public:
    static constexpr int kWaitSliceMs = 50;

    explicit BlockingClient(int timeoutMs = 30000);

    // With TLS the connection is encrypted before anything is sent, and a
    // server whose certificate does not pass is refused (errorString says why).
    bool connectTo(const QString& host, quint16 port, const TlsOptions& tls = {});
    void disconnect();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState && !m_broken; }
    bool isEncrypted() const { return m_socket.isEncrypted(); }
    QString errorString() const { return m_error.isEmpty() ? m_socket.errorString() : m_error; }
    // The last connectTo failed because the server's certificate did not
    // pass (another authority, not the pinned one), not for want of a server.
    bool certificateRefused() const { return m_certificateRefused; }
    // How long a request waits for its answer: the time given at
    // construction, or longer than the server lets a statement run (hello
    // tells it), so a slow statement ends with the server's own message.
    int timeoutMs() const { return m_timeoutMs; }

    // From any thread, while this client waits for an answer: asks the
    // server on a connection of its own to stop the statement it runs for
    // this session (logged in). True when a statement was stopped.
    bool cancelRunningStatement(QString* error = nullptr) const;
    // Who is told while requests wait (not owned; none: the wait is one
    // blocking call). A request made while another waits (from the waiter's
    // events) is refused, never sent into the middle of the conversation.
    void setWaiter(RequestWaiter* waiter) { m_waiter = waiter; }

    // The answer, or an "error" message when none comes or the stream breaks.
    // After a time-out or a broken stream the conversation is out of step, so
    // the connection is closed and every later request fails at once.
    Message request(const QString& kind, const QCborMap& body = {});
    // The same, with a row set in the answer's body read straight into rows
    // (and left out of the body): for large answers.
    Message request(const QString& kind, const QCborMap& body, std::optional<RowSet>& rows);
    // True when the last request failed because the connection is gone (or
    // the answer did not come in time), not because the server refused it.
    bool lostConnection() const { return m_broken; }

    bool hello();
    // The server's answer: "ok", "unknown-user", "wrong-password", "disabled",
    // or the error text.
    QString login(const QString& user, const QString& password);
    Message open(const QString& provider, const QCborMap& params = {}, const QString& command = {});
    // With an identifier the server stores the apply at most once (see
    // the wire format's "applyId").
    Message apply(const QString& provider, const QCborArray& changes, const QCborMap& params = {},
                  const QString& command = {}, const QString& applyId = {});
    Message call(const QString& method, const QCborValue& arg = {});

    QTcpSocket& socket() { return m_socket; }

private:
    Message brokenAnswer(const QString& reason);
    Message exchange(const QString& kind, const QCborMap& body, std::optional<RowSet>* rows);
    // More bytes of the answer within the time-out, telling the waiter.
    bool waitForBytes(const QElapsedTimer& sent, bool& told);
    bool encrypt(const QString& host, quint16 port, const TlsOptions& tls);
    // What the server tells in its hello and login answers.
    void note(const Message& answer);

    QSslSocket m_socket;
    FrameDecoder m_decoder;
    qint64 m_id = 0;
    const int m_ownTimeoutMs;
    int m_timeoutMs;
    bool m_broken = false;
    bool m_certificateRefused = false;
    QString m_error;
    QList<QSslError> m_sslErrors;
    QList<QSslCertificate> m_pinned;
    // Where a cancel goes; written by connectTo and the login only.
    QString m_host;
    quint16 m_port = 0;
    TlsOptions m_tls;
    QByteArray m_cancelKey;
    RequestWaiter* m_waiter = nullptr;
    bool m_waiting = false; // a request waits for its answer
};

} // namespace corvexa::wire
