/*
 * Wraps the wire client as the program's server connection. connectTo parses the address and sends
 * hello, login records the credentials, and open, apply and call all go through request. request
 * turns error answers into ConnectionError, StatementStopped or DataError. When the link has
 * dropped after a login, request reconnects and logs in again, replaying the current user, except
 * inside a transaction, which is reported as rolled back instead. m_lossReported makes the first
 * loss message longer than later ones.
 */
#include "connection.h"

#include "errors.h"

#include <utility>

namespace corvexa::client {

// "db:5000" gives host db and port 5000. "::1" has several colons, so the whole text is the host
// and the port keeps its default. ":5000" gives host 127.0.0.1. "db:abc", "db:0" and "db:70000"
// give nullopt.
std::optional<ServerAddress> parseServerAddress(const QString& text) {
    ServerAddress address;
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    // More than one colon is an IPv6 address without a port.
    if (colon < 0 || trimmed.indexOf(u':') != colon) {
        address.host = trimmed;
    } else {
        bool ok = false;
        const uint port = trimmed.mid(colon + 1).trimmed().toUInt(&ok);
        if (!ok || port == 0 || port > 65535) return std::nullopt;
        address.host = trimmed.left(colon).trimmed();
        address.port = quint16(port);
    }
    if (address.host.isEmpty()) address.host = QStringLiteral("127.0.0.1");
    return address;
}

// The original text is kept in m_host so that reconnect can parse it again. A refused certificate
// throws CertificateError rather than ConnectionError.
void ServerConnection::connectTo(const QString& hostText) {
    const auto address = parseServerAddress(hostText);
    if (!address) throw ConnectionError(QStringLiteral("服务器地址“%1”的端口号不正确").arg(hostText));
    m_host = hostText;
    if (!m_client.connectTo(address->host, address->port, m_tls)) {
        const QString text = QStringLiteral("不能连接到服务器 %1:%2：%3")
                                 .arg(address->host)
                                 .arg(address->port)
                                 .arg(m_client.errorString());
        if (m_client.certificateRefused()) throw CertificateError(text);
        throw ConnectionError(text);
    }
    QCborMap body;
    body.insert(QStringLiteral("version"), wire::kProtocolVersion);
    request(QStringLiteral("hello"), body);
}

// Clearing the user turns off the automatic reconnect in request.
void ServerConnection::disconnect() {
    m_client.disconnect();
    m_user.clear(); // a closed connection is not made again
}

namespace {
const QString kChangesKept =
    QStringLiteral("\n\n没有保存的修改仍然保留，请检查网络，服务器恢复后再操作一次即可重新连接并保存。");
// After the loss has been reported: the box says it only once.
QString stillLost(const QString& reason) {
    return QStringLiteral("仍然没有与服务器的连接（%1）。").arg(reason) + kChangesKept;
}
} // namespace

// Inside a transaction there is no attempt to connect, because the server has already dropped the
// transaction. m_reconnecting makes request throw the bare text, so that this routine wraps the
// message only once.
void ServerConnection::reconnect() {
    if (m_inTransaction) {
        m_inTransaction = false;
        m_lossReported = true;
        throw ConnectionError(QStringLiteral("与服务器的连接已断开，事务没有完成，已经回滚。") +
                              kChangesKept);
    }
    // Copied first so they can be restored if the attempt fails; keeping them lets a later request
    // try to reconnect again.
    const QString user = m_user, password = m_password;
    m_reconnecting = true;
    try {
        connectTo(m_host);
        if (login(user, password) != LoginResult::Ok) {
            m_client.disconnect();
            throw ConnectionError(QStringLiteral("重新登录服务器没有成功，请重新启动本系统。"));
        }
        if (m_curUser) SetCurUser(*m_curUser);
    } catch (const ConnectionError& e) {
        m_reconnecting = false;
        m_client.disconnect();
        m_user = user;
        m_password = password;
        m_lossReported = true;
        // Only the first line of the failure goes into the "still lost" message.
        throw ConnectionError(stillLost(e.message().section(u'\n', 0, 0)));
    }
    m_reconnecting = false;
    m_lossReported = false;
}

wire::Message ServerConnection::request(const QString& kind, const QCborMap& body,
                                        std::optional<wire::RowSet>* rows) {
    // hello and login are excluded, so the calls that connectTo and reconnect themselves make
    // never reconnect recursively.
    if (!m_client.isConnected() && !m_user.isEmpty() && kind != u"hello" && kind != u"login") reconnect();
    wire::Message answer = rows ? m_client.request(kind, body, *rows) : m_client.request(kind, body);
    if (answer.kind != u"error") return answer;
    const QString text = answer.body.value(QStringLiteral("message")).toString();
    if (m_client.lostConnection()) {
        // The server ends the transaction of a connection that is gone.
        m_inTransaction = false;
        if (m_reconnecting) throw ConnectionError(text); // said by reconnect()
        // The first loss gets the full message; every later one gets stillLost until a login or
        // reconnect succeeds.
        const bool told = std::exchange(m_lossReported, true);
        throw ConnectionError(told ? stillLost(text)
                                   : QStringLiteral("与服务器的连接已断开：%1").arg(text) + kChangesKept);
    }
    if (answer.body.value(QStringLiteral("stopped")).toBool()) throw StatementStopped(text);
    throw DataError(text);
}

// Any result not recognized counts as UnknownUser. userId becomes -1 when the answer has none.
LoginResult ServerConnection::login(const QString& user, const QString& password, qint64* userId,
                                    QString* dzzId) {
    QCborMap body;
    body.insert(QStringLiteral("user"), user);
    body.insert(QStringLiteral("password"), password);
    const wire::Message answer = request(QStringLiteral("login"), body);
    const QString result = answer.body.value(QStringLiteral("result")).toString();
    if (userId) *userId = answer.body.value(QStringLiteral("userId")).toInteger(-1);
    if (dzzId) *dzzId = answer.body.value(QStringLiteral("dzzId")).toString();
    if (result == u"ok") {
        m_user = user;
        m_password = password;
        m_lossReported = false;
        return LoginResult::Ok;
    }
    if (result == u"wrong-password") return LoginResult::WrongPassword;
    if (result == u"disabled") return LoginResult::Disabled;
    if (result == u"throttled") return LoginResult::Throttled;
    return LoginResult::UnknownUser;
}

// An answer that is not "rows" gives an empty result with hasRows false. Columns are sized to the
// row set; any column without a field description keeps a default entry.
OpenResult ServerConnection::decodeRows(const wire::Message& answer, std::optional<wire::RowSet>&& streamed) {
    OpenResult result;
    if (answer.kind != u"rows") return result;
    if (!streamed) {
        QString error;
        streamed = wire::decodeRowSet(answer.body.value(QStringLiteral("rows")), &error);
        if (!streamed) throw DataError(QStringLiteral("服务器返回的数据无法识别：%1").arg(error));
    }
    result.hasRows = true;
    result.rows = std::move(*streamed);
    const QCborArray fields = answer.body.value(QStringLiteral("fields")).toArray();
    result.columns.resize(result.rows.columns.size());
    for (qsizetype i = 0; i < result.columns.size() && i < fields.size(); ++i) {
        const QCborMap f = fields.at(i).toMap();
        result.columns[i] = {f.value(QStringLiteral("type")).toString(),
                             int(f.value(QStringLiteral("width")).toInteger()),
                             f.value(QStringLiteral("required")).toBool()};
    }
    result.table = answer.body.value(QStringLiteral("table")).toString();
    for (const QCborValue& k : answer.body.value(QStringLiteral("key")).toArray())
        result.key << k.toString();
    return result;
}

namespace {
QCborMap requestBody(const QString& provider, const QCborMap& params, const QString& command) {
    QCborMap body;
    body.insert(QStringLiteral("provider"), provider);
    body.insert(QStringLiteral("params"), params);
    if (!command.isEmpty()) body.insert(QStringLiteral("command"), command);
    return body;
}
} // namespace

OpenResult ServerConnection::open(const QString& provider, const QCborMap& params, const QString& command) {
    // Rows are read straight from the answer's bytes.
    std::optional<wire::RowSet> rows;
    wire::Message answer = request(QStringLiteral("open"), requestBody(provider, params, command), &rows);
    return decodeRows(answer, std::move(rows));
}

// A refusal counts every change as failed and carries the server's message, while a lost
// connection is passed on. A serial that is not an integer becomes -1.
ApplyOutcome ServerConnection::apply(const QString& provider, const QCborMap& params, const QString& command,
                                     const QCborArray& changes, const QString& applyId) {
    QCborMap body = requestBody(provider, params, command);
    body.insert(QStringLiteral("changes"), changes);
    if (!applyId.isEmpty()) body.insert(QStringLiteral("applyId"), applyId);
    ApplyOutcome outcome;
    wire::Message answer;
    try {
        answer = request(QStringLiteral("apply"), body);
    } catch (const ConnectionError&) {
        throw;
    } catch (const DataError& refused) {
        outcome.failed = int(changes.size());
        outcome.messages << refused.message();
        return outcome;
    }
    outcome.failed = int(answer.body.value(QStringLiteral("failed")).toInteger());
    for (const QCborValue& m : answer.body.value(QStringLiteral("messages")).toArray())
        outcome.messages << m.toString();
    for (const QCborValue& s : answer.body.value(QStringLiteral("serials")).toArray())
        outcome.serials << s.toInteger(-1);
    return outcome;
}

wire::Message ServerConnection::call(const QString& method, const QCborValue& arg) {
    QCborMap body;
    body.insert(QStringLiteral("method"), method);
    if (!arg.isUndefined()) body.insert(QStringLiteral("arg"), arg);
    return request(QStringLiteral("call"), body);
}

bool ServerConnection::loginNameTaken(const QString& name) {
    return call(QStringLiteral("LoginNameTaken"), name).body.value(QStringLiteral("taken")).toBool();
}

// Remembered only after the call succeeds, so reconnect replays the last user the server accepted.
void ServerConnection::SetCurUser(qint32 userId) {
    call(QStringLiteral("SetCurUser"), QCborValue(qint64(userId)));
    m_curUser = userId;
}
void ServerConnection::BeginTrans() {
    call(QStringLiteral("BeginTrans"));
    m_inTransaction = true;
}
void ServerConnection::CommitTrans() {
    // Cleared before the call, so a commit that throws leaves no transaction recorded.
    m_inTransaction = false;
    call(QStringLiteral("CommitTrans"));
}
void ServerConnection::RollbackTrans() {
    // A lost connection took the transaction with it: nothing to connect again for.
    if (!m_inTransaction && !m_client.isConnected()) return;
    m_inTransaction = false;
    call(QStringLiteral("RollbackTrans"));
}

} // namespace corvexa::client
