/*
 * Implements Database for PostgreSQL over libpq. Translated statements are prepared once per
 * connection and found again by their SQL text. Parameters travel as text, and result cells come
 * back as text, converted by the column's type identifier and the translation's type hint. Inside
 * a transaction each statement runs under its own savepoint, so a failure undoes only itself. Bulk
 * loads use COPY, and since only one COPY can be open on a connection, every other command first
 * ends it through settleCopy. The audit login is set on the session lazily, and write batches
 * travel as pipelines.
 */
#include "db/pgdatabase.h"

#include "common/dates.h"
#include "db/audit.h"
#include "sql/generator.h"
#include "sql/schema.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <poll.h>

namespace corvexa::db {
namespace {

// Type identifiers of the built-in types the generated SQL produces.
enum Oid_ : unsigned {
    // PostgreSQL's built-in type OIDs as PQftype reports them; cellValue and writeCell read any
    // other type as text.
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kFloat4 = 700,
    kFloat8 = 701,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kDate = 1082,
    kNumeric = 1700,
};

// Clears the result when the scope ends, so each early return below frees it too.
struct ResultGuard {
    PGresult* res;
    ~ResultGuard() { PQclear(res); }
};

// open() installs this as the notice processor, so server notices are dropped instead of being
// printed by libpq.
void ignoreNotice(void*, const char*) {}

// The server's message, with a width check said the way users read it.
QString errorOf(const PGresult* res, PGconn* conn) {
    // Checks go from the most specific case. A constraint named cxw_ZB_NAME_40 gives column
    // ZB_NAME and width 40, since the greedy first group stops at the last underscore before the
    // digits. Then come unique and not-null violations, then class 53, then the server's primary
    // message. Without a result, or without these fields, the connection's own message is used.
    if (res) {
        const char* constraint = PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME);
        static const QRegularExpression width(QStringLiteral("^cxw_([A-Za-z0-9_]+)_(\\d+)$"));
        if (constraint) {
            auto m = width.match(QString::fromUtf8(constraint));
            if (m.hasMatch())
                return QStringLiteral("字段 %1 的值超出宽度 %2 字节（一个汉字占两个字节）")
                    .arg(m.captured(1), m.captured(2));
        }
        const QByteArray state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        const QString table = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_TABLE_NAME));
        if (state == "23505") {
            // "Key (cx_eqkey("ZB_ID"))=(...) already exists."
            static const QRegularExpression key(QStringLiteral("^Key \\((.*)\\)=\\("));
            // For the detail shown, the capture is cx_eqkey("ZB_ID"). Removing the key function,
            // the quotes and the closing parentheses leaves ZB_ID.
            QString columns =
                key.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))).captured(1);
            static const QRegularExpression keyFunction(QStringLiteral("cx_\\w+\\("));
            columns.remove(keyFunction).remove(u'"').remove(u')');
            return QStringLiteral("表 %1 中已有 %2 相同的记录").arg(table, columns);
        }
        // Class 53: disk full, out of memory, too many connections.
        if (state.startsWith("53"))
            return databaseFullText(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)));
        if (state == "23502")
            return QStringLiteral("字段 %1.%2 不能为空")
                .arg(table, QString::fromUtf8(PQresultErrorField(res, PG_DIAG_COLUMN_NAME)));
        if (const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY))
            return QString::fromUtf8(primary);
    }
    // A broken connection gets its own prefix, so a lost connection reads differently from a
    // refused statement.
    QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (PQstatus(conn) == CONNECTION_BAD) return QStringLiteral("与数据库的连接已断开：%1").arg(message);
    return message;
}

// Text form of a parameter for libpq and COPY. Booleans go as 1 or 0, which PostgreSQL accepts as
// boolean input. Doubles go with 17 significant digits, enough for every double to read back
// unchanged.
QByteArray parameterText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return dates::toStorageText(v.toDateTime()).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

// Turns one text cell into a QVariant of the types QueryResult rows hold. An integer becomes a
// bool where the translation expects Boolean. A numeric becomes qint64 only where Integer is
// expected and the text has no point, so 42 gives 42, while 42.5 or 42.0 gives a double.
QVariant cellValue(const PGresult* res, int row, int col, sql::SqlType hint) {
    if (PQgetisnull(res, row, col)) return {};
    const char* text = PQgetvalue(res, row, col);
    const int length = PQgetlength(res, row, col);
    const unsigned type = PQftype(res, col);
    switch (type) {
    case kBool:
        return text[0] == 't';
    case kInt2:
    case kInt4:
    case kInt8: {
        const qint64 n = QByteArray::fromRawData(text, length).toLongLong();
        if (hint == sql::SqlType::Boolean) return n != 0;
        return n;
    }
    case kNumeric:
        // A whole number where a whole number is expected, as SQLite gives it.
        if (hint == sql::SqlType::Integer && !memchr(text, '.', size_t(length)))
            return QByteArray::fromRawData(text, length).toLongLong();
        return QByteArray::fromRawData(text, length).toDouble();
    case kFloat4:
    case kFloat8:
        return QByteArray::fromRawData(text, length).toDouble();
    case kTimestamp:
    case kTimestampTz:
    case kDate: {
        // With datestyle ISO set in open(), the first 19 characters hold date and time to the
        // second, so fractions and zone offsets are dropped. Text that fromStorageText refuses
        // gives null.
        auto d = dates::fromStorageText(QString::fromLatin1(text, length).left(19));
        return d ? QVariant(*d) : QVariant();
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

// A result cell written as wireValue(cellValue(...)) would give it: the
// frequent cases straight from libpq's text, the rest the general way.
void writeCell(const PGresult* res, int row, int col, sql::SqlType hint, Value::Type wire,
               wire::RowSetWriter& out) {
    // Only the type pairs that need no conversion are written from libpq's text directly.
    // Booleans, numerics and every other pair fall through to cellValue and wireValue at the end,
    // so both ways give the same wire value.
    if (PQgetisnull(res, row, col)) return out.null();
    const QByteArrayView text(PQgetvalue(res, row, col), PQgetlength(res, row, col));
    switch (PQftype(res, col)) {
    case kBool:
    case kNumeric:
        break;
    case kInt2:
    case kInt4:
    case kInt8:
        if (wire == Value::Type::Int || wire == Value::Type::Null) return out.integer(text.toLongLong());
        break;
    case kFloat4:
    case kFloat8:
        if (wire == Value::Type::Double || wire == Value::Type::Null) return out.real(text.toDouble());
        break;
    case kTimestamp:
    case kTimestampTz:
    case kDate:
        // cellValue reads the first 19 characters.
        if (wire == Value::Type::DateTime && text.size() >= 19 && out.storageDateTime(text.first(19))) return;
        break;
    default:
        if (wire == Value::Type::Text || wire == Value::Type::Null) return out.utf8Text(text);
        break;
    }
    out.value(wireValue(cellValue(res, row, col, hint), wire));
}

} // namespace

PgDatabase::PgDatabase() = default;
PgDatabase::~PgDatabase() {
    close();
}

// Any earlier connection is closed first. PQconnectdb returns a connection object even on failure,
// so the failure path also calls close() to free it. The cancel handle is taken once here for
// interrupt().
bool PgDatabase::open(const QString& url, QString* error) {
    close();
    m_conn = PQconnectdb(url.toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        if (error)
            *error =
                QStringLiteral("无法连接数据库：%1").arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        close();
        return false;
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    m_cancel = PQgetCancel(m_conn);
    m_auditSet = AuditLogin{}; // a new connection records no login
    // A statement runs in its session's own process: one that takes several
    // cores takes them from the other users' requests, and its time would
    // depend on the cores free at that moment.
    return exec(
        QStringLiteral("SET client_encoding = 'UTF8'; SET datestyle = 'ISO, YMD'; "
                       "SET standard_conforming_strings = on; SET max_parallel_workers_per_gather = 0"),
        error);
}

// Prepared statements, audit settings and the own transaction belong to the server session, so
// they are forgotten with it. The audit record becomes unknown, so the next applyAuditLogin sends
// the login again.
void PgDatabase::close() {
    m_statements.clear();
    m_auditSet.reset();
    m_ownTransaction.clear();
    if (m_cancel) {
        PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

// No command can run while a COPY is open, so settleCopy ends it first. After a failed load every
// statement but ROLLBACK is refused with the load's message, including COMMIT. That ROLLBACK then
// clears the stored failure, since the failure's transaction ends.
bool PgDatabase::exec(const QString& sql, QString* error) {
    const bool ending = sql.startsWith(QLatin1String("COMMIT")) || sql.startsWith(QLatin1String("ROLLBACK"));
    if (!settleCopy(error) && !sql.startsWith(QLatin1String("ROLLBACK"))) return false;
    if (ending) m_copyError.clear();
    ResultGuard r{PQexec(m_conn, sql.toUtf8().constData())};
    const ExecStatusType status = PQresultStatus(r.res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        // A COMMIT of a transaction that had failed rolls it back without an error.
        if (sql == u"COMMIT" && qstrcmp(PQcmdStatus(r.res), "ROLLBACK") == 0) {
            if (error) *error = QStringLiteral("事务中有语句失败，全部修改已撤销");
            return false;
        }
        return true;
    }
    if (error) *error = errorOf(r.res, m_conn);
    return false;
}

// ---- bulk loads ----

class PgCopyInsert : public BulkInsert {
public:
    PgCopyInsert(PgDatabase& db, const QString& table, const QStringList& columns) : m_db(db) {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << u'"' + c + u'"';
        m_command = QStringLiteral("COPY \"%1\" (%2) FROM STDIN").arg(table, quoted.join(u',')).toUtf8();
        m_width = columns.size();
        m_table = table;
    }
    // A load dropped without finish() still ends its COPY here, so the connection can take
    // commands again; any failure stays in m_copyError.
    ~PgCopyInsert() override {
        if (m_db.m_activeCopy == this) end();
    }

    bool add(const std::vector<QVariant>& row, QString* error) override {
        if (qsizetype(row.size()) != m_width) return fail(QStringLiteral("值的个数与字段个数不同"), error);
        // The COPY starts at the first row, and starts again after another command ended it
        // through settleCopy; the remaining rows then go in a new COPY. Outside a transaction the
        // audit login is set first, since the audit trigger reads it for the rows written.
        if (m_db.m_activeCopy != this) {
            if (!m_db.settleCopy(error)) return false;
            if (!m_db.inTransaction() && !m_db.applyAuditLogin(error)) return false;
            ResultGuard r{PQexec(m_db.m_conn, m_command.constData())};
            if (PQresultStatus(r.res) != PGRES_COPY_IN) return fail(errorOf(r.res, m_db.m_conn), error);
            m_db.m_activeCopy = this;
        }
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) m_buffer += '\t';
            appendField(row[i]);
        }
        m_buffer += '\n';
        // Rows gather in the buffer and go out once it reaches kBatch. A server-side failure shows
        // only when the COPY ends, at finish() or at the next command.
        if (m_buffer.size() >= kBatch && !send()) return fail(m_error, error);
        return true;
    }

    bool finish(QString* error) override {
        if (m_db.m_activeCopy == this) end();
        return m_error.isEmpty() || fail(m_error, error);
    }

    // Sends the rest and ends the COPY; a failure stays with the load and
    // with the connection's transaction.
    void end() {
        // Cleared first, so neither settleCopy nor the destructor ends this COPY again. A final
        // send that fails, or an earlier failure, ends the COPY with an error text, which makes
        // the server drop the load; otherwise it ends normally. Results are then read until libpq
        // gives null, which the connection needs before its next command.
        m_db.m_activeCopy = nullptr;
        if (m_error.isEmpty() && !send()) {
            PQputCopyEnd(m_db.m_conn, "cancelled");
        } else if (m_error.isEmpty()) {
            if (PQputCopyEnd(m_db.m_conn, nullptr) != 1)
                m_error = QString::fromUtf8(PQerrorMessage(m_db.m_conn));
        } else {
            PQputCopyEnd(m_db.m_conn, "cancelled");
        }
        while (PGresult* res = PQgetResult(m_db.m_conn)) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK && m_error.isEmpty())
                m_error = errorOf(res, m_db.m_conn);
            PQclear(res);
        }
        // The connection keeps the first failed load's message, with the table's name, so later
        // commands in the transaction report it.
        if (!m_error.isEmpty() && m_db.m_copyError.isEmpty())
            m_db.m_copyError = QStringLiteral("写入 %1 时出错：%2").arg(m_table, m_error);
    }

private:
    // A buffer is sent once it holds this many bytes, so one batch may pass it by up to one row.
    static constexpr qsizetype kBatch = 256 * 1024;

    // PQputCopyData answers 1 when the data was queued. The buffer is cleared even when the send
    // fails.
    bool send() {
        if (!m_buffer.isEmpty() &&
            PQputCopyData(m_db.m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            m_error = QString::fromUtf8(PQerrorMessage(m_db.m_conn));
        m_buffer.clear();
        return m_error.isEmpty();
    }
    // COPY's text format: \N for no value, backslash, tab and line ends escaped.
    void appendField(const QVariant& v) {
        if (v.isNull()) {
            m_buffer += "\\N";
            return;
        }
        const QByteArray text = parameterText(v);
        for (char c : text) {
            switch (c) {
            case '\\':
                m_buffer += "\\\\";
                break;
            case '\t':
                m_buffer += "\\t";
                break;
            case '\n':
                m_buffer += "\\n";
                break;
            case '\r':
                m_buffer += "\\r";
                break;
            default:
                m_buffer += c;
            }
        }
    }
    static bool fail(const QString& message, QString* error) {
        if (error) *error = message;
        return false;
    }

    PgDatabase& m_db;
    QByteArray m_command;
    QString m_table;
    qsizetype m_width = 0;
    QByteArray m_buffer;
    QString m_error;
};

// COPY writes the named columns directly, so the translated insert is not used.
std::unique_ptr<BulkInsert> PgDatabase::bulkInsert(const QString& table, const QStringList& columns,
                                                   std::shared_ptr<const sql::Translation>) {
    return std::make_unique<PgCopyInsert>(*this, table, columns);
}

bool PgDatabase::settleCopy(QString* error) {
    if (m_activeCopy) m_activeCopy->end();
    if (m_copyError.isEmpty()) return true;
    if (error) *error = m_copyError;
    return false;
}

bool PgDatabase::beginTransaction(QString* error) {
    return applyAuditLogin(error) && exec(QStringLiteral("BEGIN"), error);
}

// Settings of the session, read by the trigger function cx_audit().
bool PgDatabase::setAuditLogin(const AuditLogin& login, QString* error) {
    // Outside a transaction the login is only noted. applyAuditLogin sends it before the next
    // write, COPY, BEGIN or opening savepoint.
    m_auditWanted = login;
    if (!inTransaction()) return true;
    // A login changed inside a transaction: set now, and known no longer,
    // since the transaction's end may undo it.
    m_auditSet.reset();
    const bool ok = applyAuditLogin(error);
    m_auditSet.reset();
    return ok;
}

bool PgDatabase::applyAuditLogin(QString* error) {
    // m_auditSet is what the session is known to hold. It is unknown after close(), and it records
    // a value only when the login was set outside a transaction, where no roll-back can undo it.
    // The user id travels as decimal text, -1 when there is none.
    if (m_auditSet == m_auditWanted) return true;
    QueryResult r =
        query(QStringLiteral("SELECT set_config('cx.audit_login', $1, false), "
                             "set_config('cx.audit_user', $2, false), set_config('cx.audit_org', $3, false)"),
              {m_auditWanted.loginName, QString::number(m_auditWanted.userId), m_auditWanted.dzzId});
    if (!r.ok) {
        if (error) *error = r.error;
        return false;
    }
    if (!inTransaction()) m_auditSet = m_auditWanted;
    return true;
}

// A server that ended the connection has said so and closed the socket,
// which is then readable while no statement runs.
bool PgDatabase::connectionLost() {
    // Never waits. While a COPY or a statement is under way the socket carries their data, so
    // nothing is read. Otherwise up to four non-waiting reads let libpq take in the server's
    // closing message and mark the connection bad; the reads stop once nothing is readable.
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) return true;
    if (m_activeCopy || PQisBusy(m_conn)) return false;
    for (int reads = 0; reads < 4 && PQstatus(m_conn) != CONNECTION_BAD; ++reads) {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (poll(&socket, 1, 0) <= 0 || !PQconsumeInput(m_conn)) break;
    }
    return PQstatus(m_conn) == CONNECTION_BAD;
}

void PgDatabase::setStatementTimeout(int ms) {
    Database::setStatementTimeout(ms);
    // statement_timeout is read in milliseconds. A negative value goes as 0, which, as in the base
    // class, sets no limit.
    if (m_conn) exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, ms)));
}

// PQcancel may be called from any thread; the server stops the statement if
// it still runs, and the statement fails with SQLSTATE 57014.
void PgDatabase::interrupt() {
    // PQcancel answers 0 on failure, with the reason written into this buffer; the failure is only
    // logged.
    char error[256];
    if (m_cancel && !PQcancel(m_cancel, error, sizeof error))
        qWarning("cannot cancel a statement: %s", error);
}

bool PgDatabase::inTransaction() const {
    // Every status but idle counts as open. This includes a statement under way, a failed
    // transaction waiting for its roll-back, and the unknown status of a broken connection.
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

// PostgreSQL has savepoints only inside a transaction; outside one, the
// savepoint opens it and its release or roll-back ends it.
bool PgDatabase::savepoint(const QString& name, QString* error) {
    // The name is remembered, so releasing this savepoint commits the transaction it opened and
    // rolling back to it rolls that transaction back. The login is set before BEGIN, as in
    // beginTransaction.
    if (!inTransaction()) {
        if (!applyAuditLogin(error) || !exec(QStringLiteral("BEGIN"), error)) return false;
        m_ownTransaction = name;
    }
    return Database::savepoint(name, error);
}

bool PgDatabase::releaseSavepoint(const QString& name, QString* error) {
    if (m_ownTransaction == name) {
        m_ownTransaction.clear();
        // A failed COMMIT is followed by ROLLBACK, so the connection is not left inside a
        // transaction.
        if (exec(QStringLiteral("COMMIT"), error)) return true;
        exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return Database::releaseSavepoint(name, error);
}

bool PgDatabase::rollbackToSavepoint(const QString& name, QString* error) {
    if (m_ownTransaction == name) {
        m_ownTransaction.clear();
        return exec(QStringLiteral("ROLLBACK"), error);
    }
    return Database::rollbackToSavepoint(name, error);
}

bool PgDatabase::createSchema(const sql::Schema& schema, QString* error) {
    // Everything is created in one transaction, so a failure leaves no part of the schema. The
    // statements go in this order: support functions, tables, the audit function, then each
    // table's audit triggers.
    sql::PgGenerator generator;
    if (!exec(QStringLiteral("BEGIN"), error)) return false;
    QStringList statements = sql::PgGenerator::supportFunctions();
    for (const auto& table : schema.tables())
        statements << generator.createTable(table);
    statements << pgAuditFunction();
    for (const auto& table : schema.tables())
        statements << pgAuditTriggers(table);
    for (const QString& statement : statements) {
        if (!exec(statement, error)) {
            exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return exec(QStringLiteral("COMMIT"), error);
}

QByteArray PgDatabase::preparedName(const QString& sql, QString& error) {
    // Prepared names are cached by SQL text. At kStatementCacheLimit every prepared statement is
    // dropped at once, and m_statementsDropped is counted, so runBatch can tell that names it took
    // earlier are gone. Names come from a counter that only grows (cx1, cx2 and so on). On failure
    // the name is empty and error holds the reason.
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd()) return *it;
    if (m_statements.size() >= kStatementCacheLimit) {
        exec(QStringLiteral("DEALLOCATE ALL"));
        m_statements.clear();
        ++m_statementsDropped;
    }
    const QByteArray name = "cx" + QByteArray::number(++m_nextStatement);
    ResultGuard r{PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), 0, nullptr)};
    if (PQresultStatus(r.res) != PGRES_COMMAND_OK) {
        error = errorOf(r.res, m_conn);
        return {};
    }
    m_statements.insert(sql, name);
    return name;
}

QueryResult PgDatabase::resultOf(PGresult* res, const sql::Translation* t) {
    // With a translation, its column types become the hints for cellValue; without one, the field
    // names are used with unknown types. PQcmdTuples turns UPDATE 3 into 3, and its empty text for
    // other commands reads as 0.
    QueryResult result;
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        result.error = errorOf(res, m_conn);
        return result;
    }
    const int ncols = PQnfields(res);
    const int nrows = PQntuples(res);
    if (t) {
        result.columns = t->columns;
    } else {
        for (int c = 0; c < ncols; ++c)
            result.columns.push_back({QString::fromUtf8(PQfname(res, c)), sql::SqlType::Unknown});
    }
    result.rows.reserve(size_t(nrows));
    for (int r = 0; r < nrows; ++r) {
        std::vector<QVariant> row;
        row.reserve(size_t(ncols));
        for (int c = 0; c < ncols; ++c)
            row.push_back(cellValue(res, r, c,
                                    c < int(result.columns.size()) ? result.columns[size_t(c)].type
                                                                   : sql::SqlType::Unknown));
        result.rows.push_back(std::move(row));
    }
    const char* tuples = PQcmdTuples(res);
    result.changes = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
    result.ok = true;
    return result;
}

QueryResult PgDatabase::query(const QString& sql, const std::vector<QVariant>& parameters) {
    // Runs internal SQL unprepared, with no savepoint, no audit login and no cancel tracking. A
    // null parameter goes as a null pointer, which libpq sends as NULL.
    if (QueryResult failed; !settleCopy(&failed.error)) return failed;
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QVariant& v : parameters) {
        texts.push_back(v.isNull() ? QByteArray() : parameterText(v));
        values.push_back(v.isNull() ? nullptr : texts.back().constData());
    }
    ResultGuard r{PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0)};
    return resultOf(r.res, nullptr);
}

// Runs a translated statement (under a savepoint inside a transaction) and
// hands its result to read, which makes the QueryResult.
template <typename Read>
QueryResult PgDatabase::execute(const sql::Translation& t, const std::vector<QVariant>& parameters,
                                Read read) {
    QueryResult result;
    if (!t.ok) {
        result.error = t.error.message;
        return result;
    }
    if (!settleCopy(&result.error)) return result;
    // A write outside a transaction sets the audit login before it runs. Before each statement
    // that calls cx_getdate(), cx.now is set from now(), which a test clock may fix.
    if (!t.isQuery && !inTransaction() && !applyAuditLogin(&result.error)) return result;
    // GetDate() reads the server's clock, which tests may fix.
    if (t.sql.contains(QLatin1String("cx_getdate()"))) {
        QueryResult set =
            query(QStringLiteral("SELECT set_config('cx.now', $1, false)"), {dates::toStorageText(now())});
        if (!set.ok) return set;
    }
    QString error;
    const QByteArray name = preparedName(t.sql, error);
    if (name.isEmpty()) {
        result.error = error;
        return result;
    }
    std::vector<QByteArray> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].isNull()) continue;
        texts[i] = parameterText(parameters[i]);
        values[i] = texts[i].constData();
    }
    // In a transaction a failure would spoil everything after it; a
    // savepoint confines it to this statement, as SQLite does.
    const bool guard = m_statementRollback && inTransaction();
    if (guard && !exec(QStringLiteral("SAVEPOINT cx_statement"), &result.error)) return result;
    {
        // Only the prepared statement runs under RunningStatement, so a cancel cannot stop the
        // savepoint commands around it. stoppedMessage is read inside this scope because the
        // guard's destructor clears the cancel flag, after which the message would always name the
        // time limit.
        RunningStatement running(*this);
        ResultGuard r{
            PQexecPrepared(m_conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0)};
        result = read(r.res);
        // Cancelled, or past statement_timeout.
        if (const char* state = PQresultErrorField(r.res, PG_DIAG_SQLSTATE);
            state && qstrcmp(state, "57014") == 0) {
            result.stopped = true;
            result.error = stoppedMessage();
        }
    }
    // On success the savepoint is released. On failure the connection rolls back to it, so the
    // transaction stays usable and keeps the earlier statements' changes.
    if (guard) {
        if (result.ok)
            exec(QStringLiteral("RELEASE cx_statement"));
        else
            exec(QStringLiteral("ROLLBACK TO cx_statement; RELEASE cx_statement"));
    }
    return result;
}

QueryResult PgDatabase::run(const sql::Translation& t, const std::vector<QVariant>& parameters) {
    // unchangedUpdate answers only for an update outside a transaction whose probe finds nothing
    // to change; every other statement runs. After a write, the returned row is taken as the
    // serial and the rows are dropped, so a write that returns no row leaves m_lastInsertId as it
    // was.
    if (std::optional<QueryResult> same = unchangedUpdate(t, parameters)) return *same;
    QueryResult result = execute(t, parameters, [&](PGresult* res) { return resultOf(res, &t); });
    if (result.ok && !t.isQuery) {
        // An INSERT into a table with a serial returns it.
        if (!result.rows.empty() && !result.rows.front().empty())
            m_lastInsertId = result.rows.front().front().toLongLong();
        result.rows.clear();
        result.columns.clear();
    }
    return result;
}

std::vector<QueryResult> PgDatabase::runBatch(const std::vector<BatchStatement>& batch) {
    std::vector<QueryResult> results;
    // Outside a transaction the base class runs the batch, and it also does so when any statement
    // failed to translate or calls cx_getdate(). Otherwise the batch goes in pipelines of
    // kPipelineDepth statements, and a pipeline whose last result failed ends the batch.
    if (!inTransaction()) return Database::runBatch(batch);
    auto fail = [&](const QString& error) {
        QueryResult failed;
        failed.error = error;
        results.push_back(std::move(failed));
        return results;
    };
    if (QString error; !settleCopy(&error)) return fail(error);
    for (const BatchStatement& s : batch) {
        // GetDate() needs the clock set before its statement: one at a time.
        if (!s.translation->ok || s.translation->sql.contains(QLatin1String("cx_getdate()")))
            return Database::runBatch(batch);
    }
    results.reserve(batch.size());
    for (size_t from = 0; from < batch.size(); from += kPipelineDepth) {
        const size_t to = std::min(batch.size(), from + kPipelineDepth);
        // Prepared first, each text once; when the cache was dropped meanwhile
        // the names taken before are gone, and are prepared again.
        std::vector<QByteArray> names;
        // Two passes at most. If a preparedName call in a pass dropped the cache, the names taken
        // before it in that pass were deallocated, so the pass is repeated in the emptied cache.
        // For example, with the limit reached at the third of five texts, the first two names are
        // gone and the second pass prepares them again. A second drop fails the batch.
        for (int tries = 0; tries < 2 && names.size() < to - from; ++tries) {
            names.clear();
            const int dropped = m_statementsDropped;
            for (size_t i = from; i < to; ++i) {
                QString error;
                names.push_back(preparedName(batch[i].translation->sql, error));
                if (names.back().isEmpty()) return fail(error);
            }
            if (dropped != m_statementsDropped) names.clear();
        }
        if (names.size() < to - from) return fail(QStringLiteral("预备语句过多"));
        runPipeline(batch, from, to, names, results);
        if (!results.back().ok) break;
    }
    return results;
}

void PgDatabase::runPipeline(const std::vector<BatchStatement>& batch, size_t from, size_t to,
                             const std::vector<QByteArray>& names, std::vector<QueryResult>& results) {
    auto fail = [&](const QString& error) {
        QueryResult failed;
        failed.error = error;
        results.push_back(std::move(failed));
    };
    // The whole pipeline runs under one RunningStatement, so a cancel stops whichever statement is
    // running. Sending stops at the first statement libpq refuses. The sync is sent in every case,
    // since it is what ends the server's reply.
    if (PQenterPipelineMode(m_conn) != 1) return fail(errorOf(nullptr, m_conn));
    RunningStatement running(*this);
    bool sent = true;
    for (size_t i = from; i < to && sent; ++i) {
        std::vector<QByteArray> texts(batch[i].parameters.size());
        std::vector<const char*> values(texts.size(), nullptr);
        for (size_t p = 0; p < texts.size(); ++p) {
            if (batch[i].parameters[p].isNull()) continue;
            texts[p] = parameterText(batch[i].parameters[p]);
            values[p] = texts[p].constData();
        }
        sent = PQsendQueryPrepared(m_conn, names[i - from].constData(), int(values.size()), values.data(),
                                   nullptr, nullptr, 0) == 1;
    }
    QString sendError = sent ? QString() : errorOf(nullptr, m_conn);
    if (PQpipelineSync(m_conn) != 1 && sendError.isEmpty()) sendError = errorOf(nullptr, m_conn);
    // Every statement sent answers with its result(s) and a null, the sync
    // with a result of its own. After a failure the rest are "aborted".
    const size_t before = results.size();
    bool failed = false;
    // i is the statement whose results are being read, and a null from PQgetResult moves it to the
    // next statement. Results after a failure come as aborted and are skipped. For A, B, C with B
    // failing, results gains A's and B's results, C's aborted result is dropped, and the loop ends
    // at the sync.
    for (size_t i = from;;) {
        PGresult* res = PQgetResult(m_conn);
        if (!res) {
            if (PQstatus(m_conn) == CONNECTION_BAD || ++i > to) break;
            continue;
        }
        ResultGuard r{res};
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_PIPELINE_SYNC) break;
        if (status == PGRES_PIPELINE_ABORTED || failed || i >= to) continue;
        const sql::Translation& t = *batch[i].translation;
        QueryResult result = resultOf(res, &t);
        if (const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            state && qstrcmp(state, "57014") == 0) {
            result.stopped = true;
            result.error = stoppedMessage();
        }
        if (result.ok && !t.isQuery) {
            if (!result.rows.empty() && !result.rows.front().empty())
                m_lastInsertId = result.insertId = result.rows.front().front().toLongLong();
            result.rows.clear();
            result.columns.clear();
        }
        failed = !result.ok;
        results.push_back(std::move(result));
    }
    // The sync has been read by now, so the connection can leave pipeline mode for ordinary
    // commands.
    PQexitPipelineMode(m_conn);
    // Statements that never answered (the connection broke) failed too.
    if (!failed && results.size() - before < to - from)
        fail(sendError.isEmpty() ? errorOf(nullptr, m_conn) : sendError);
}

QueryResult PgDatabase::stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                               RowStream& out) {
    // Writes go through the base class and run(). PQexecPrepared still fetches a query's result
    // whole; what is skipped is building QVariant rows, since each cell is written from libpq's
    // text. Wire columns past the result's fields get null, and a false rowWritten leaves the
    // result not ok, with no error text.
    if (!t.isQuery) return Database::stream(t, parameters, out);
    return execute(t, parameters, [&](PGresult* res) {
        QueryResult result;
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            result.error = errorOf(res, m_conn);
            return result;
        }
        result.columns = t.columns;
        const QList<wire::Column>& columns = out.writer.columns();
        const int ncols = PQnfields(res);
        const int nrows = PQntuples(res);
        for (int r = 0; r < nrows; ++r) {
            for (int c = 0; c < int(columns.size()); ++c) {
                if (c < ncols)
                    writeCell(res, r, c, t.columns[size_t(c)].type, columns[c].type, out.writer);
                else
                    out.writer.null();
            }
            out.writer.endRow();
            if (!out.rowWritten()) return result;
        }
        result.ok = true;
        return result;
    });
}

} // namespace corvexa::db
