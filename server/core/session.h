#pragma once
// One client's conversation with the server: protocol version, login, record
// providers, ad-hoc statements, applies and the transaction bracket. Knows
// nothing about sockets: a message in, a reply out.
#include "common/wire.h"
#include "core/apply.h"
#include "db/connectionpool.h"
#include "db/database.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace corvexa::server {

class CancelKeys;
class LoginThrottle;
class ProviderCatalogue;

struct LoginState {
    bool authenticated = false;
    qint64 userId = -1;
    QString loginName;
    QString dzzId;
};

// Sends the frames that come before an answer's last one: the leading parts
// of a large row set, while the statement is still being read. False when
// the part cannot go (the client is gone or reads nothing): the statement
// is then left.
using PartSender = std::function<bool(const QByteArray& frame)>;

struct Answer {
    Answer(wire::Message m, QByteArray rows = {}) : message(std::move(m)), rowSet(std::move(rows)) {}
    wire::Message message;
    QByteArray rowSet; // CBOR of the row set (its last part) under "rows", if any
    // The whole frame, length included; empty when it would exceed the limit.
    QByteArray frame() const;
};

// A session holds a database connection of the server's pool only while
// a request of it runs or its transaction is open; what the database needs
// to know of the login (the audit's login) is set on the connection for
// each request.
class Session {
public:
    Session(db::ConnectionPool& pool, sql::Translator& translator);
    // A session on a connection of its own (tests, tools).
    Session(std::unique_ptr<db::Database> db, sql::Translator& translator);
    ~Session();

    // True when the request needs a database connection that the session
    // does not hold: the caller may wait for one without taking a thread and
    // pass it to handle().
    bool needsConnection(const wire::Message& request) const;
    // Without a part sender, a row set is answered in one frame. Without a
    // lease, a connection is waited for here when one is needed.
    Answer handle(const wire::Message& request, db::ConnectionPool::Lease lease,
                  const PartSender& sendPart = {});
    Answer handle(const wire::Message& request, const PartSender& sendPart = {}) {
        return handle(request, {}, sendPart);
    }
    // Request kinds a client may send; any other closes the connection.
    static bool knows(const QString& kind);
    // The connection is gone: a transaction left open is rolled back.
    void end();
    // A transaction left without a request for idleMs or longer is rolled
    // back, its connection given back, and the client told with its next
    // request; true when that happened.
    bool rollBackIdleTransaction(int idleMs);

    const LoginState& login() const { return m_login; }
    // Failed logins are counted, per name and per the client's address, by a
    // throttle that all sessions of the server share.
    void setLoginThrottle(LoginThrottle* throttle, const QString& peerAddress) {
        m_throttle = throttle;
        m_peer = peerAddress;
    }
    bool inTransaction() const { return m_inTransaction; }
    // Statements running longer are stopped (the connections of the pool
    // are set so); hello tells the client, whose wait must be longer. 0: no limit.
    void setStatementTimeout(int ms) { m_statementTimeoutMs = ms; }
    // Keys with which a second connection may stop this session's statement.
    void setCancelKeys(CancelKeys* keys) { m_cancelKeys = keys; }

private:
    Answer dispatch(const wire::Message& request, const PartSender& sendPart);
    // Stops the statement the session runs at this moment, from any thread.
    bool cancelRunning();
    wire::Message hello(const wire::Message& request);
    wire::Message doLogin(const wire::Message& request);
    Answer open(const wire::Message& request, const PartSender& sendPart);
    std::optional<Answer> computedRows(const wire::Message& request);
    wire::Message apply(const wire::Message& request);
    wire::Message call(const wire::Message& request);
    wire::Message cancel(const wire::Message& request);
    // A statement stopped inside a transaction ends it on both engines
    // (SQLite rolls back a stopped write on its own), and a failure that
    // ended it otherwise is noted as well: the client is told, and its
    // bracket's rollback ends without an error.
    QString noteLostTransaction(const QString& error, bool stopped = false);

    // The statement and parameters of a provider, checked against the login.
    bool providerStatement(const QCborMap& body, std::shared_ptr<const sql::Translation>& translation,
                           std::vector<QVariant>& params, QString& table, QStringList& key, QString& error);

    sql::TranslateOptions limitedOptions(bool providerStatement) const;

    std::unique_ptr<db::ConnectionPool> m_ownPool;
    db::ConnectionPool* m_pool;
    db::ConnectionPool::Lease m_held; // while a transaction is open
    db::Database* m_db = nullptr;     // the connection of the request under way
    std::mutex m_running;             // m_db as a cancel from another thread sees it
    std::chrono::steady_clock::time_point m_lastRequest = std::chrono::steady_clock::now();
    int m_statementTimeoutMs = 0;
    QString m_lostUntold; // why the transaction was rolled back, until the client is told
    sql::Translator& m_translator;
    bool m_greeted = false;
    bool m_inTransaction = false;
    bool m_transactionLost = false;
    LoginState m_login;
    qint64 m_currentUser = -1;
    LoginThrottle* m_throttle = nullptr;
    QString m_peer;
    CancelKeys* m_cancelKeys = nullptr;
    QByteArray m_cancelKey;
};

// stopped: the statement was cancelled or ran past the time limit (the
// client then knows the statement itself had no error).
wire::Message errorReply(const wire::Message& request, const QString& message, bool stopped = false);

} // namespace corvexa::server
