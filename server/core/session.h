#pragma once
// One client's conversation with the server: protocol version, login, record
// providers, ad-hoc statements, applies and the transaction bracket. Knows
// nothing about sockets: a message in, a reply out.
#include "common/wire.h"
#include "core/apply.h"
#include "db/database.h"

#include <QString>
#include <functional>
#include <memory>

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
// of a large row set, while the statement is still being read.
using PartSender = std::function<void(const QByteArray& frame)>;

struct Answer {
    Answer(wire::Message m, QByteArray rows = {}) : message(std::move(m)), rowSet(std::move(rows)) {}
    wire::Message message;
    QByteArray rowSet; // CBOR of the row set (its last part) under "rows", if any
    // The whole frame, length included; empty when it would exceed the limit.
    QByteArray frame() const;
};

class Session {
public:
    Session(std::unique_ptr<db::Database> db, sql::Translator& translator);
    ~Session();

    // Without a part sender, a row set is answered in one frame.
    Answer handle(const wire::Message& request, const PartSender& sendPart = {});
    // Request kinds a client may send; any other closes the connection.
    static bool knows(const QString& kind);
    // The connection is gone: a transaction left open is rolled back.
    void end();

    const LoginState& login() const { return m_login; }
    // Failed logins are counted, per name and per the client's address, by a
    // throttle that all sessions of the server share.
    void setLoginThrottle(LoginThrottle* throttle, const QString& peerAddress) {
        m_throttle = throttle;
        m_peer = peerAddress;
    }
    bool inTransaction() const { return m_inTransaction; }
    // Statements running longer are stopped; hello tells the client, whose
    // wait must be longer. 0: no limit.
    void setStatementTimeout(int ms);
    // Keys with which a second connection may stop this session's statement.
    void setCancelKeys(CancelKeys* keys) { m_cancelKeys = keys; }

private:
    wire::Message hello(const wire::Message& request);
    wire::Message doLogin(const wire::Message& request);
    Answer open(const wire::Message& request, const PartSender& sendPart);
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

    std::unique_ptr<db::Database> m_db;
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
