/*
 * Serves one client's requests over the wire protocol, turning each request into a reply message,
 * and for queries into row frames, after a version handshake and a login. handle decides whether a
 * request needs a database connection and takes one from the pool. It sets the audit login on that
 * connection and publishes it in m_db under m_running so cancelRunning can reach it from
 * elsewhere, then dispatch routes the request by kind. A started transaction keeps its lease in
 * m_held across requests. An idle rollback or a stopped statement ends that transaction and sets
 * flags that answer the client's next request or next commit. Query rows are streamed in parts
 * through sendPart, and a successful login registers a cancel key that end() removes.
 */
#include "session.h"

#include "appliedrequests.h"
#include "cancelkeys.h"
#include "duerules.h"
#include "loginthrottle.h"
#include "memberhistory.h"
#include "passwords.h"

#include "common/value.h"
#include "core/providers.h"
#include "sql/schema.h"

#include <QCborArray>
#include <QScopeGuard>

namespace corvexa::server {
namespace {

// Every reply echoes the request's requestId, so the client can pair an answer with its request
// even when parts arrive in between.
wire::Message reply(const wire::Message& request, const QString& kind, QCborMap body = {}) {
    return {kind, request.requestId, std::move(body)};
}

// Rows are sent in parts of about this many bytes, so the client decodes
// while the server still steps the statement.
constexpr qsizetype kPartBytes = 64 * 1024;

// Decoding stops at the first value wire::decodeValue rejects: error names that key and the result
// is empty. A body that is not a map decodes to an empty hash with no error.
QHash<QString, QVariant> decodeFields(const QCborValue& cbor, QString& error) {
    QHash<QString, QVariant> out;
    const QCborMap map = cbor.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        auto v = wire::decodeValue(it.value());
        if (!v) {
            error = QStringLiteral("字段 %1 的值无法识别").arg(it.key().toString());
            return {};
        }
        out.insert(it.key().toString(), v->toVariant());
    }
    return out;
}

// Values outside the listed enumerators fall through the switch to an empty name, which
// describeFields still sends as the type.
const char* columnTypeName(sql::ColumnType type) {
    switch (type) {
    case sql::ColumnType::Text:
        return "text";
    case sql::ColumnType::Memo:
        return "memo";
    case sql::ColumnType::SmallInt:
        return "smallint";
    case sql::ColumnType::Integer:
        return "integer";
    case sql::ColumnType::Serial:
        return "serial";
    case sql::ColumnType::Decimal:
        return "decimal";
    case sql::ColumnType::Float:
        return "float";
    case sql::ColumnType::Boolean:
        return "boolean";
    case sql::ColumnType::DateTime:
        return "datetime";
    }
    return "";
}

// What the client needs to check edits before sending them: for each result
// column that is a column of the table the changes go to, its schema type, its
// width and whether it is required. Other columns get an empty map.
QCborArray describeFields(const std::vector<sql::ResultColumn>& columns, const sql::Schema& schema,
                          const QString& table) {
    // def stays null when the statement has no target table or the schema does not know it; then
    // every column gets an empty map.
    const sql::TableDef* def = table.isEmpty() ? nullptr : schema.table(table);
    QCborArray out;
    for (const auto& c : columns) {
        QCborMap field;
        if (const sql::ColumnDef* col = def ? def->column(c.name) : nullptr) {
            field.insert(QStringLiteral("type"), QString::fromLatin1(columnTypeName(col->type)));
            // A width of zero or less is left out rather than sent, so the client sees no length
            // limit for that column.
            if (col->width > 0) field.insert(QStringLiteral("width"), col->width);
            field.insert(QStringLiteral("required"), col->required);
        }
        out.append(field);
    }
    return out;
}

} // namespace

// An answer without rows is encoded as a message-only frame; otherwise the row set travels in the
// same frame as the message.
QByteArray Answer::frame() const {
    return rowSet.isEmpty() ? wire::encodeFrame(message) : wire::encodeFrame(message, rowSet);
}

// The stopped flag is written only when true, so its absence means the statement ran to its end or
// failed on its own.
wire::Message errorReply(const wire::Message& request, const QString& message, bool stopped) {
    QCborMap body;
    body.insert(QStringLiteral("message"), message);
    if (stopped) body.insert(QStringLiteral("stopped"), true);
    return reply(request, QStringLiteral("error"), body);
}

Session::Session(db::ConnectionPool& pool, sql::Translator& translator)
    : m_pool(&pool), m_translator(translator) {}

// The pool has room for one connection and its factory hands over the given database on the first
// call. Any later call finds the holder empty, returns null and, when asked, sets a
// connection-closed error.
Session::Session(std::unique_ptr<db::Database> db, sql::Translator& translator)
    : m_ownPool(std::make_unique<db::ConnectionPool>(
          1,
          [held = std::make_shared<std::unique_ptr<db::Database>>(std::move(db))](QString* error) {
              // The pool opens its one connection once and keeps it.
              if (!*held && error) *error = QStringLiteral("连接已经关闭");
              return std::move(*held);
          })),
      m_pool(m_ownPool.get()), m_translator(translator) {}

Session::~Session() {
    // Runs end() so the cancel key, whose callback captures this, is out of the registry before
    // the session is gone.
    end();
}

void Session::end() {
    // Removing the key first means a later cancel by that key no longer reaches this session's
    // cancelRunning.
    if (m_cancelKeys && !m_cancelKey.isEmpty()) {
        m_cancelKeys->remove(m_cancelKey);
        m_cancelKey.clear();
    }
    // An open transaction on the held connection is rolled back before the lease is let go.
    if (m_inTransaction && m_held && m_held.get()) m_held->exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    m_held.release();
}

bool Session::knows(const QString& kind) {
    // Matching is exact and case-sensitive; only these seven kinds are accepted.
    static const QStringList kinds = {
        QStringLiteral("hello"), QStringLiteral("login"), QStringLiteral("open"),  QStringLiteral("execute"),
        QStringLiteral("apply"), QStringLiteral("call"),  QStringLiteral("cancel")};
    return kinds.contains(kind);
}

bool Session::needsConnection(const wire::Message& request) const {
    // A held connection is reused rather than taken again. Before the handshake, or while a lost
    // transaction is still untold, dispatch answers without touching the database.
    if (m_held || !m_greeted || !m_lostUntold.isEmpty()) return false;
    if (request.kind == u"login") return true;
    // Unauthenticated requests other than login get an error from dispatch, so no connection is
    // spent on them.
    if (!m_login.authenticated) return false;
    // SetCurUser only stores a number on the session; every other method queries or changes the
    // database.
    if (request.kind == u"call")
        return request.body.value(QStringLiteral("method"))
                   .toString()
                   .compare(QStringLiteral("SetCurUser"), Qt::CaseInsensitive) != 0;
    return request.kind == u"open" || request.kind == u"execute" || request.kind == u"apply";
}

Answer Session::handle(const wire::Message& request, db::ConnectionPool::Lease lease,
                       const PartSender& sendPart) {
    // The time is recorded on every return path, failed requests included, and
    // rollBackIdleTransaction measures idleness from it.
    const auto done = qScopeGuard([this] { m_lastRequest = std::chrono::steady_clock::now(); });
    if (!needsConnection(request)) {
        // With no held connection and none needed, dispatch runs with m_db null; only kinds that
        // never touch the database reach this point.
        if (!m_held) return dispatch(request, sendPart);
    } else {
        // A lease passed in by the caller is used as is; otherwise one is taken from the pool
        // here.
        if (!lease) lease = m_pool->take();
        QString error;
        if (!m_pool->ready(lease, &error)) {
            qWarning("database: %s", qPrintable(error));
            // The client is told why (a database server that is down or has
            // no connection left).
            return {errorReply(request, QStringLiteral("服务器无法连接数据库：%1").arg(error))};
        }
    }
    // When a transaction holds a connection it is used, and any lease passed in goes unused.
    db::Database& db = m_held ? *m_held : *lease;
    QString error;
    // The audit login is set on every request because the connection can come from the pool;
    // before login an empty AuditLogin is set.
    if (!db.setAuditLogin(m_login.authenticated
                              ? db::AuditLogin{m_login.loginName, m_login.userId, m_login.dzzId}
                              : db::AuditLogin{},
                          &error))
        return {errorReply(request, error)};
    {
        // m_db is written under the same mutex that cancelRunning locks, so a cancel never uses a
        // pointer that is being cleared.
        const std::lock_guard<std::mutex> lock(m_running);
        m_db = &db;
    }
    Answer answer = dispatch(request, sendPart);
    {
        const std::lock_guard<std::mutex> lock(m_running);
        m_db = nullptr;
    }
    // A transaction keeps its connection until it ends.
    if (m_inTransaction && !m_held)
        m_held = std::move(lease);
    else if (!m_inTransaction && m_held)
        m_held.release();
    return answer;
}

Answer Session::dispatch(const wire::Message& request, const PartSender& sendPart) {
    if (request.kind == u"hello") return {hello(request)};
    // Only hello is answered before the handshake; login and cancel come next because they need no
    // authenticated login.
    if (!m_greeted) return {errorReply(request, QStringLiteral("请先交换协议版本"))};
    if (request.kind == u"login") return {doLogin(request)};
    // Needs no login: the key is known only to the session it was given to.
    if (request.kind == u"cancel") return {cancel(request)};
    if (!m_login.authenticated) return {errorReply(request, QStringLiteral("尚未登录"))};
    // Example: after an idle rollback, an open request gets the rollback message as its error
    // while m_transactionLost stays set, so a later CommitTrans is refused in call().
    if (!m_lostUntold.isEmpty()) {
        // The first request after the server ended the transaction tells the
        // client; a commit is refused, a rollback has nothing left to do.
        const QString why = std::exchange(m_lostUntold, QString());
        if (request.kind == u"call" &&
            request.body.value(QStringLiteral("method"))
                    .toString()
                    .compare(QStringLiteral("RollbackTrans"), Qt::CaseInsensitive) == 0) {
            // A RollbackTrans that arrives first clears both flags, because the work it asks for
            // has already been done.
            m_transactionLost = false;
            return {reply(request, QStringLiteral("done"))};
        }
        return {errorReply(request, why)};
    }
    // open and execute share one path; only open may be served by computedRows.
    if (request.kind == u"open" || request.kind == u"execute") return open(request, sendPart);
    if (request.kind == u"apply") return {apply(request)};
    if (request.kind == u"call") return {call(request)};
    return {errorReply(request, QStringLiteral("未知的请求 %1").arg(request.kind))};
}

bool Session::rollBackIdleTransaction(int idleMs) {
    // Nothing happens without an open transaction on a held connection, with a limit of zero or
    // less, or before idleMs has passed since the last request.
    if (!m_inTransaction || !m_held || idleMs <= 0 ||
        std::chrono::steady_clock::now() - m_lastRequest < std::chrono::milliseconds(idleMs))
        return false;
    if (m_held.get()) m_held->exec(QStringLiteral("ROLLBACK"));
    m_held.release();
    m_inTransaction = false;
    // Setting both flags makes the next request report the loss and a later commit fail.
    m_transactionLost = true;
    m_lostUntold =
        QStringLiteral("事务超过 %1 秒没有操作，已被服务器回滚，其中的修改都没有保存").arg(idleMs / 1000.0);
    return true;
}

bool Session::cancelRunning() {
    const std::lock_guard<std::mutex> lock(m_running);
    // Returns false when no request is running a statement at that moment, since m_db is null
    // between requests.
    return m_db && m_db->cancelRunning();
}

wire::Message Session::hello(const wire::Message& request) {
    // A missing version reads as -1, which fails the comparison like any other mismatch.
    qint64 version = request.body.value(QStringLiteral("version")).toInteger(-1);
    if (version != wire::kProtocolVersion)
        return errorReply(request, QStringLiteral("协议版本不一致：服务器为 %1，客户端为 %2")
                                       .arg(wire::kProtocolVersion)
                                       .arg(version));
    // The handshake flag is set only on a matching version, so a client with a mismatched version
    // keeps getting errors.
    m_greeted = true;
    QCborMap body;
    body.insert(QStringLiteral("version"), wire::kProtocolVersion);
    body.insert(QStringLiteral("server"), QStringLiteral("corvexa-server"));
    // The statement timeout is sent to the client in milliseconds.
    body.insert(QStringLiteral("statementTimeoutMs"), m_statementTimeoutMs);
    return reply(request, QStringLiteral("hello"), body);
}

// Name and password trimmed and compared without regard to case; the answers
// come in the order the login dialog reports them.
wire::Message Session::doLogin(const wire::Message& request) {
    const QString name = request.body.value(QStringLiteral("user")).toString().trimmed();
    const QString password = request.body.value(QStringLiteral("password")).toString().trimmed();
    // The failures are counted in the database: a transaction's rollback
    // must not take them away.
    if (m_inTransaction) return errorReply(request, QStringLiteral("事务尚未结束，不能重新登录"));
    QCborMap body;
    QString error;
    // A non-empty error means the throttle itself failed and is reported as such. A plain refusal
    // answers throttled before the password is looked at.
    if (m_throttle && !m_throttle->allows(*m_db, name, m_peer, &error)) {
        if (!error.isEmpty()) return errorReply(request, error);
        // Not even checked: a guess during the pause learns nothing.
        body.insert(QStringLiteral("result"), QStringLiteral("throttled"));
        return reply(request, QStringLiteral("login"), body);
    }
    // The password column is readable only by the server's own statements.
    db::QueryResult r = m_db->run(
        *m_translator.translate(
            QStringLiteral(
                "Select UserID,DZZ_ID,Usable,LoginName,LoginPSWD from DZZ_Users where LoginName=:AName"),
            {true, true}),
        {name});
    if (!r.ok) return errorReply(request, r.error);
    // An unknown name and a wrong password get different results, and both are counted as failures
    // by the throttle.
    const bool known = !r.rows.empty();
    // Column 4 is LoginPSWD in the select above; 0 is UserID, 1 DZZ_ID, 2 Usable and 3 LoginName.
    if (!known || !passwordMatches(r.rows.front()[4].toString(), password)) {
        if (m_throttle) m_throttle->failed(*m_db, name, m_peer);
        body.insert(QStringLiteral("result"),
                    known ? QStringLiteral("wrong-password") : QStringLiteral("unknown-user"));
        return reply(request, QStringLiteral("login"), body);
    }
    if (m_throttle) m_throttle->succeeded(*m_db, name, m_peer);
    const auto& row = r.rows.front();
    // A password still in clear (written by a tool after the server started) gets its hash.
    if (!isPasswordHash(row[4].toString())) {
        // When hashing yields an empty string the stored value is left as it is; the update's
        // result is not checked and does not change the reply.
        const QString hash = hashPassword(password);
        if (!hash.isEmpty())
            m_db->run(*m_translator.translate(
                          QStringLiteral("Update DZZ_Users Set LoginPSWD=:AHash where UserID=:AUser"),
                          {true, true}),
                      {hash, row[0]});
    }
    const qint64 userId = row[0].toLongLong();
    const bool usable = row[2].toBool();
    // A disabled user gets its id and dzzId back but m_login is not set, so the session stays
    // unauthenticated.
    body.insert(QStringLiteral("result"), usable ? QStringLiteral("ok") : QStringLiteral("disabled"));
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("dzzId"), row[1].toString());
    if (usable) {
        // Every change from now on is recorded under this login.
        if (!m_db->setAuditLogin({row[3].toString(), userId, row[1].toString()}, &error))
            return errorReply(request, error);
        m_login = {true, userId, row[3].toString(), row[1].toString()};
        // A key is added only once per session; a second login reuses the first key.
        if (m_cancelKeys && m_cancelKey.isEmpty())
            m_cancelKey = m_cancelKeys->add([this] { return cancelRunning(); });
        if (!m_cancelKey.isEmpty()) body.insert(QStringLiteral("cancelKey"), m_cancelKey);
    }
    return reply(request, QStringLiteral("login"), body);
}

bool Session::providerStatement(const QCborMap& body, std::shared_ptr<const sql::Translation>& translation,
                                std::vector<QVariant>& params, QString& table, QStringList& key,
                                QString& error) {
    const QString provider = body.value(QStringLiteral("provider")).toString();
    // Command providers carry client SQL, translated without parameters. Named providers take
    // their statement from the catalogue, with parameters filled from the request.
    if (ProviderCatalogue::isCommandProvider(provider)) {
        const QString command = body.value(QStringLiteral("command")).toString();
        translation = m_translator.translate(command, limitedOptions(false));
        if (!translation->ok) {
            error = translation->error.describe(command);
            return false;
        }
        table = translation->targetTable;
        // key stays empty when the target table is not in the schema.
        if (const sql::TableDef* def = m_translator.schema().table(table)) key = def->key;
        // A password written by the statement is stored as its hash.
        for (const QString& typed : translation->secrets) {
            // Each secret's hash is appended to params in the order of translation->secrets; an
            // empty hash fails the whole statement.
            params.push_back(hashPassword(typed));
            if (params.back().toString().isEmpty()) {
                error = QStringLiteral("口令无法保存");
                return false;
            }
        }
        return true;
    }
    const ProviderDef* def = ProviderCatalogue::standard().find(provider);
    if (!def) {
        error = QStringLiteral("未知的数据提供者 %1").arg(provider);
        return false;
    }
    translation = m_translator.translate(def->statement, limitedOptions(true));
    if (!translation->ok) {
        error = translation->error.message;
        return false;
    }
    const QCborMap given = body.value(QStringLiteral("params")).toMap();
    for (const QString& name : translation->parameters) {
        QCborValue v;
        // The search does not stop at a match, so when two keys differ only in case the later one
        // in map order wins.
        for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
            if (it.key().toString().compare(name, Qt::CaseInsensitive) == 0) v = it.value();
        }
        // QCborValue defaults to undefined, so only an absent key fails here; a key given as null
        // passes.
        if (v.isUndefined()) {
            error = QStringLiteral("数据提供者 %1 缺少参数 %2").arg(def->name, name);
            return false;
        }
        // Parameters travel as text; the numeric ones may also come as numbers.
        QVariant value = v.isInteger() ? QVariant(v.toInteger()) : v.toVariant();
        if (ProviderCatalogue::parameterType(name) == sql::SqlType::Integer) {
            bool ok = v.isInteger();
            // Text is trimmed before parsing: " 42 " becomes 42, while "4x" and "" fail.
            if (!ok) value = value.toString().trimmed().toLongLong(&ok);
            if (!ok) {
                error = QStringLiteral("参数 %1 应为整数").arg(name);
                return false;
            }
        } else {
            // Non-integer parameters always go to the statement as text, so a number sent for one
            // becomes its decimal string.
            value = value.toString();
        }
        // Named providers serve only the login's own organization.
        if (name.compare(QStringLiteral("ADZZ_ID"), Qt::CaseInsensitive) == 0 &&
            value.toString().trimmed().compare(m_login.dzzId, Qt::CaseInsensitive) != 0) {
            error = QStringLiteral("只能读取本二级党组织的数据");
            return false;
        }
        // The user table answers only for the login's own row.
        if (name.compare(QStringLiteral("AName"), Qt::CaseInsensitive) == 0 &&
            value.toString().trimmed().compare(m_login.loginName, Qt::CaseInsensitive) != 0) {
            error = QStringLiteral("只能读取当前用户自己的信息");
            return false;
        }
        // Templates are read only by their own user.
        if (name.compare(QStringLiteral("AUserID"), Qt::CaseInsensitive) == 0 &&
            value.toLongLong() != m_login.userId) {
            error = QStringLiteral("只能读取当前用户自己的信息");
            return false;
        }
        params.push_back(value);
    }
    table = def->table;
    key = def->key;
    return true;
}

// A query's rows go from the statement straight into frame bytes; once a
// part has gathered kPartBytes it is sent while the statement is still read.
// The providers whose rows the server computes from several statements
// rather than from one: what is due, and a member's history.
std::optional<Answer> Session::computedRows(const wire::Message& request) {
    // Parameter names are matched case-insensitively and the first matching key is taken; a
    // missing one yields an undefined value.
    const QString provider = request.body.value(QStringLiteral("provider")).toString();
    const QCborMap given = request.body.value(QStringLiteral("params")).toMap();
    auto param = [&given](QStringView name) -> QCborValue {
        for (auto it = given.constBegin(); it != given.constEnd(); ++it)
            if (it.key().toString().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        return QCborValue();
    };
    wire::RowSet rows;
    QString error;
    bool ok = false;
    if (provider.compare(u"DSP_DueItems", Qt::CaseInsensitive) == 0) {
        const QCborValue year = param(u"AYear");
        // The year may come as an integer or as text; text that is not a number gives 0.
        ok = dueItems(*m_db, m_translator,
                      {limitedOptions(true), m_login.dzzId, m_login.userId,
                       int(year.isInteger() ? year.toInteger() : year.toString().toInt()),
                       QDate::currentDate()},
                      rows, &error);
    } else if (provider.compare(u"DSP_MemberHistory", Qt::CaseInsensitive) == 0) {
        ok = memberHistory(*m_db, m_translator,
                           {limitedOptions(true), m_login.dzzId, m_login.userId, param(u"ADY_ID").toString()},
                           rows, &error);
    } else {
        // Any other provider returns nullopt, and open then goes on to the catalogue path.
        return std::nullopt;
    }
    if (!ok) return Answer{errorReply(request, noteLostTransaction(error))};
    // All rows are built before encoding, so this path sends no parts and is not limited by
    // kMaxAnswerBytes.
    wire::RowSetWriter writer(rows.columns);
    for (const auto& row : rows.rows) {
        for (const Value& v : row)
            writer.value(v);
        writer.endRow();
    }
    QCborMap body;
    QCborArray fields;
    // Each column gets an empty field description, and the empty table and key tell the client
    // there is no table to check edits against.
    for (qsizetype i = 0; i < rows.columns.size(); ++i)
        fields.append(QCborMap());
    body.insert(QStringLiteral("fields"), fields);
    body.insert(QStringLiteral("table"), QString());
    body.insert(QStringLiteral("key"), QCborArray());
    return Answer{reply(request, QStringLiteral("rows"), body), writer.takeRowSet()};
}

Answer Session::open(const wire::Message& request, const PartSender& sendPart) {
    if (request.kind == u"open") {
        if (std::optional<Answer> computed = computedRows(request)) return std::move(*computed);
    }
    std::shared_ptr<const sql::Translation> t;
    std::vector<QVariant> params;
    QString table, error;
    QStringList key;
    if (!providerStatement(request.body, t, params, table, key, error)) return {errorReply(request, error)};
    // A statement that returns no rows is run and answered done; a stopped one also passes the
    // stopped flag back to the client.
    if (!t->isQuery) {
        db::QueryResult r = m_db->run(*t, params);
        if (!r.ok) return {errorReply(request, noteLostTransaction(r.error, r.stopped), r.stopped)};
        return {reply(request, QStringLiteral("done"))};
    }
    QList<wire::Column> columns;
    for (const auto& c : t->columns)
        columns.push_back({c.name, db::wireType(c.type)});
    wire::RowSetWriter writer(columns);
    qsizetype sent = 0;
    bool tooLarge = false;
    // The stream calls this after rows are written and goes on only while it returns true. With no
    // sendPart, everything stays in the writer for the final reply.
    db::RowStream stream{writer, [&] {
                             // With kPartBytes at 65536, a part is cut only once at least that
                             // many bytes are pending, so each part is at least that large.
                             if (!sendPart || writer.pendingBytes() < kPartBytes) return true;
                             const QByteArray part = wire::encodeFrame(
                                 {QString(wire::kPartKind), request.requestId, {}}, writer.takeRowSet());
                             sent += part.size();
                             // sent counts every part already sent; once it passes
                             // kMaxAnswerBytes, or encoding fails, the stream is stopped.
                             tooLarge = part.isEmpty() || sent > wire::kMaxAnswerBytes;
                             // A false return from sendPart also stops the stream without marking
                             // it too large.
                             return !tooLarge && sendPart(part);
                         }};
    db::QueryResult r = m_db->stream(*t, params, stream);
    // Checked before r.ok, so a stream that was stopped for its size is reported with that reason.
    if (tooLarge) return {errorReply(request, QStringLiteral("结果太大，无法发送"))};
    if (!r.ok) return {errorReply(request, noteLostTransaction(r.error, r.stopped), r.stopped)};
    QCborMap body;
    body.insert(QStringLiteral("fields"), describeFields(t->columns, m_translator.schema(), table));
    body.insert(QStringLiteral("table"), table);
    body.insert(QStringLiteral("key"), QCborArray::fromStringList(key));
    // Rows still pending after the last part go out in the final rows reply.
    return {reply(request, QStringLiteral("rows"), body), writer.takeRowSet()};
}

namespace {

wire::Message appliedReply(const wire::Message& request, const ApplyResult& result) {
    QCborMap body;
    body.insert(QStringLiteral("failed"), result.failed);
    body.insert(QStringLiteral("messages"), QCborArray::fromStringList(result.messages));
    QCborArray serials;
    for (qint64 s : result.insertedSerials)
        serials.append(s);
    body.insert(QStringLiteral("serials"), serials);
    return reply(request, QStringLiteral("applied"), body);
}

} // namespace

// An apply that carries an identifier is stored at most once: the identifier
// is recorded with the rows, and the same identifier sent again (the client
// did not get the answer) is answered with the serials recorded.
wire::Message Session::apply(const wire::Message& request) {
    const QString applyId = request.body.value(QStringLiteral("applyId")).toString();
    // The length is checked before the database is touched, so an overlong id is refused with
    // nothing recorded.
    if (applyId.size() > AppliedRequests::kMaxIdLength)
        return errorReply(request, QStringLiteral("修改的标识太长"));
    AppliedRequests applied(*m_db, m_translator);
    if (!applyId.isEmpty()) {
        // Old records are pruned only outside a client transaction.
        if (!m_inTransaction) applied.pruneWhenDue();
        QString error;
        // A recorded id answers with its stored serials and applies nothing. A lookup error is
        // reported rather than applying again.
        if (auto serials = applied.find(applyId, m_login.userId, &error)) {
            ApplyResult result;
            result.insertedSerials = std::move(*serials);
            return appliedReply(request, result);
        }
        if (!error.isEmpty()) return errorReply(request, noteLostTransaction(error));
    }
    std::shared_ptr<const sql::Translation> t;
    std::vector<QVariant> params;
    QString table, error;
    QStringList key;
    if (!providerStatement(request.body, t, params, table, key, error)) return errorReply(request, error);
    // Changes need a single target table; a statement whose translation names none is refused
    // before any change is read.
    if (table.isEmpty()) return errorReply(request, QStringLiteral("该数据集不是单表查询，不能保存修改"));
    std::vector<RowChange> changes;
    for (const QCborValue& c : request.body.value(QStringLiteral("changes")).toArray()) {
        const QCborMap m = c.toMap();
        RowChange change;
        const QString kind = m.value(QStringLiteral("kind")).toString();
        // Any kind other than insert or delete, a missing one included, is treated as an update.
        change.kind = kind == u"insert"   ? RowChange::Kind::Insert
                      : kind == u"delete" ? RowChange::Kind::Delete
                                          : RowChange::Kind::Update;
        change.values = decodeFields(m.value(QStringLiteral("values")), error);
        change.original = decodeFields(m.value(QStringLiteral("original")), error);
        // One error string serves both decodes, so a failure in either is caught here after both
        // have run.
        if (!error.isEmpty()) return errorReply(request, error);
        // Rows of another organization are never written.
        for (const auto* fields : {&change.values, &change.original}) {
            for (auto it = fields->constBegin(); it != fields->constEnd(); ++it) {
                if (it.key().compare(QStringLiteral("DZZ_ID"), Qt::CaseInsensitive) == 0 &&
                    !it.value().isNull() &&
                    it.value().toString().trimmed().compare(m_login.dzzId, Qt::CaseInsensitive) != 0)
                    return errorReply(request, QStringLiteral("只能修改本二级党组织的数据"));
            }
        }
        changes.push_back(std::move(change));
    }
    ApplyEngine engine(*m_db, m_translator, limitedOptions(true).limit);
    ApplyRecorder record;
    // Without an id the recorder stays empty and the apply is not recorded.
    if (!applyId.isEmpty())
        record = [&](const ApplyResult& stored) {
            return applied.record(applyId, m_login.userId, stored.insertedSerials);
        };
    ApplyResult result = engine.apply(table, key, changes, record);
    // Only the last message gets the rollback note, since noteLostTransaction adds it at most
    // once.
    if (result.failed && !result.messages.isEmpty())
        result.messages.last() = noteLostTransaction(result.messages.last());
    return appliedReply(request, result);
}

wire::Message Session::call(const wire::Message& request) {
    const QString method = request.body.value(QStringLiteral("method")).toString();
    QString error;
    if (method.compare(QStringLiteral("SetCurUser"), Qt::CaseInsensitive) == 0) {
        // A missing or non-integer argument stores -1.
        m_currentUser = request.body.value(QStringLiteral("arg")).toInteger(-1);
    } else if (method.compare(QStringLiteral("LoginNameTaken"), Qt::CaseInsensitive) == 0) {
        // Whether any user of any organization has the name: the account
        // dialog refuses a taken name, and nothing else of the users is told.
        const db::QueryResult r = m_db->run(
            *m_translator.translate(
                QStringLiteral("Select Count(*) AS N from DZZ_Users where LoginName=:AName"), {true}),
            {request.body.value(QStringLiteral("arg")).toString().trimmed()});
        if (!r.ok) return errorReply(request, noteLostTransaction(r.error));
        QCborMap body;
        // The count row holds one column; any count above zero reports the name as taken.
        body.insert(QStringLiteral("taken"), r.rows.front().front().toLongLong() > 0);
        return reply(request, QStringLiteral("done"), body);
    } else if (method.compare(QStringLiteral("BeginTrans"), Qt::CaseInsensitive) == 0) {
        if (m_inTransaction) return errorReply(request, QStringLiteral("事务已经开始，不能再次开始"));
        // The flag is set only after the database begins its transaction, so a failed begin leaves
        // the session outside one.
        if (!m_db->beginTransaction(&error)) return errorReply(request, error);
        m_inTransaction = true;
        m_transactionLost = false;
    } else if (method.compare(QStringLiteral("CommitTrans"), Qt::CaseInsensitive) == 0 ||
               method.compare(QStringLiteral("RollbackTrans"), Qt::CaseInsensitive) == 0) {
        bool commit = method.compare(QStringLiteral("CommitTrans"), Qt::CaseInsensitive) == 0;
        // A transaction the server already ended is finished here without touching the database.
        if (m_transactionLost) {
            // The client was told when its statement was stopped.
            m_transactionLost = false;
            if (commit) return errorReply(request, QStringLiteral("事务已经回滚，没有保存任何修改"));
            return reply(request, QStringLiteral("done"));
        }
        if (!m_inTransaction) return errorReply(request, QStringLiteral("没有已开始的事务"));
        // The flag is cleared before the statement runs, so a failed commit or rollback still
        // leaves the session outside a transaction.
        m_inTransaction = false;
        if (!m_db->exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), &error)) {
            // After a failed commit a rollback is sent as well, and its own result is ignored.
            m_db->exec(QStringLiteral("ROLLBACK"));
            return errorReply(request, error);
        }
    } else {
        return errorReply(request, QStringLiteral("未知的远程方法 %1").arg(method));
    }
    return reply(request, QStringLiteral("done"));
}

wire::Message Session::cancel(const wire::Message& request) {
    const QByteArray key = request.body.value(QStringLiteral("key")).toByteArray();
    QCborMap body;
    // Reports false when there is no registry, when the key is empty, or when the registry finds
    // nothing to cancel.
    body.insert(QStringLiteral("cancelled"), m_cancelKeys && !key.isEmpty() && m_cancelKeys->cancel(key));
    return reply(request, QStringLiteral("done"), body);
}

QString Session::noteLostTransaction(const QString& error, bool stopped) {
    // A statement that failed without being stopped, while the database still has the transaction
    // open, leaves the transaction in place and the error unchanged.
    if (!m_inTransaction || (!stopped && m_db->inTransaction())) return error;
    // A stopped statement's transaction is rolled back here; one the database already left needs
    // only the flags changed.
    if (m_db->inTransaction()) m_db->exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    m_transactionLost = true;
    // The note is appended to the statement's own error, so the client learns both causes in one
    // message.
    return error + QStringLiteral("；事务已经回滚");
}

// Every statement of a logged-in session reads and writes only the login's own rows.
sql::TranslateOptions Session::limitedOptions(bool providerStatement) const {
    sql::TranslateOptions options;
    // Only catalogue statements may bind parameters; client commands cannot.
    options.allowParameters = providerStatement;
    // Before login the limit carries the empty defaults of m_login.
    options.limit = {m_login.dzzId, m_login.userId};
    return options;
}

} // namespace corvexa::server
