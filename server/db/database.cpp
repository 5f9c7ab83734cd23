/*
 * Holds the backend-independent part of Database: the statement clock, cancelling a statement from
 * another thread, and default streaming, batches, bulk loads and savepoints built only on the
 * backend's run and exec, which a backend may replace. It also converts stored values to wire
 * values, and openDatabase picks the backend by the URL's prefix.
 */
#include "db/database.h"

#include "db/pgdatabase.h"
#include "db/sqlitedatabase.h"

#include <chrono>
#include <thread>

namespace corvexa::db {

// Keeps the local wall-clock date and time but labels them UTC without converting, the same
// convention a Clock given to setClock follows.
QDateTime Database::now() const {
    if (m_clock) return m_clock();
    QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

const char* const Database::kCancelledMessage = "语句已按请求取消";

// Each statement gets its own number, which cancelRunning compares to tell whether the statement
// it stopped is still the one running. The flag starts cleared, so a late cancel of the previous
// statement does not mark this one.
Database::RunningStatement::RunningStatement(Database& db) : m_db(db) {
    std::lock_guard lock(db.m_runState);
    db.m_running = true;
    ++db.m_statements;
    db.m_cancelled = false;
}

// Clearing the flag here makes cancelRequested true only while the cancelled statement is still
// under way.
Database::RunningStatement::~RunningStatement() {
    std::lock_guard lock(m_db.m_runState);
    m_db.m_running = false;
    m_db.m_cancelled = false;
}

// interrupt() runs with the lock held, so the statement cannot end, and another begin, between the
// check and the stop. When the backend may drop the stop, it is sent again after 10, 20, 40, 80,
// 160 and 320 ms, 630 ms in all, until the statement ends or a new one starts.
bool Database::cancelRunning() {
    quint64 statement = 0;
    {
        std::lock_guard lock(m_runState);
        if (!m_running) return false;
        m_cancelled = true;
        statement = m_statements;
        interrupt();
    }
    if (!interruptMayBeLost()) return true;
    // About 0.6 s in all; past that the statement time limit still holds.
    for (int waitMs = 10; waitMs <= 320; waitMs *= 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        std::lock_guard lock(m_runState);
        if (!m_running || m_statements != statement) break;
        interrupt();
    }
    return true;
}

QString Database::timeoutMessage() const {
    return QStringLiteral("语句执行超过 %1 秒，已被服务器取消").arg(m_timeoutMs / 1000.0);
}

QString Database::stoppedMessage() const {
    return cancelRequested() ? QString::fromUtf8(kCancelledMessage) : timeoutMessage();
}

// The probe is run as a query that must give one row of two numbers: the rows matched, then a
// number that must be 0. A row of 3 and 0 answers changes 3 without running the update. A row of 3
// and 1, a failed probe or any other shape gives nothing, and the update runs.
std::optional<QueryResult> Database::unchangedUpdate(const sql::Translation& t,
                                                     const std::vector<QVariant>& parameters) {
    if (t.changeProbe.isEmpty() || inTransaction()) return std::nullopt;
    sql::Translation probe = t;
    probe.sql = t.changeProbe;
    probe.changeProbe.clear();
    probe.isQuery = true;
    probe.columns.clear();
    QueryResult read = run(probe, parameters);
    if (read.stopped) return read; // a cancel or the time limit is not lost on the update
    if (!read.ok || read.rows.size() != 1 || read.rows.front().size() != 2 ||
        read.rows.front()[1].toLongLong() != 0)
        return std::nullopt;
    QueryResult same;
    same.ok = true;
    same.changes = read.rows.front()[0].toLongLong();
    return same;
}

// Float and Decimal both travel as doubles. Any other SQL type travels as Null, and wireValue
// passes those values through fromVariant.
Value::Type wireType(sql::SqlType type) {
    switch (type) {
    case sql::SqlType::Boolean:
        return Value::Type::Bool;
    case sql::SqlType::Integer:
        return Value::Type::Int;
    case sql::SqlType::Float:
    case sql::SqlType::Decimal:
        return Value::Type::Double;
    case sql::SqlType::Text:
        return Value::Type::Text;
    case sql::SqlType::DateTime:
        return Value::Type::DateTime;
    default:
        return Value::Type::Null;
    }
}

Value wireValue(const QVariant& stored, Value::Type type) {
    if (stored.isNull()) return Value();
    switch (type) {
    case Value::Type::Bool:
        return Value::fromBool(stored.toBool());
    case Value::Type::Int:
        return Value::fromInt(stored.toLongLong());
    case Value::Type::Double:
        return Value::fromDouble(stored.toDouble());
    case Value::Type::Text:
        return Value::fromText(stored.toString());
    case Value::Type::DateTime:
        return Value::fromDateTime(stored.toDateTime());
    default:
        return Value::fromVariant(stored);
    }
}

// Runs the query whole and writes its rows afterwards. A row shorter than the wire columns gets
// nulls for the rest. A false rowWritten stops the writing and marks the result not ok. The rows
// are dropped in every case.
QueryResult Database::stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                             RowStream& out) {
    QueryResult result = run(t, parameters);
    const QList<wire::Column>& columns = out.writer.columns();
    for (const auto& row : result.rows) {
        for (qsizetype c = 0; c < columns.size(); ++c)
            out.writer.value(size_t(c) < row.size() ? wireValue(row[size_t(c)], columns[c].type) : Value());
        out.writer.endRow();
        if (!out.rowWritten()) {
            result.ok = false;
            break;
        }
    }
    result.rows.clear();
    return result;
}

// Stops after the first failed statement, so the failed one is the last result. Each write that
// succeeds gets lastInsertId() as its insertId.
std::vector<QueryResult> Database::runBatch(const std::vector<BatchStatement>& batch) {
    std::vector<QueryResult> results;
    results.reserve(batch.size());
    for (const BatchStatement& s : batch) {
        results.push_back(run(*s.translation, s.parameters));
        if (!results.back().ok) break;
        if (!s.translation->isQuery) results.back().insertId = lastInsertId();
    }
    return results;
}

namespace {

// One prepared insert per row; the connection keeps the prepared statement.
class PreparedBulkInsert : public BulkInsert {
public:
    // Maps each parameter of the insert to a row position by name. For columns A, B, C and
    // parameters C, A the order is 2, 0, and the row 1, 2, 3 binds 3, 1. A parameter that names no
    // column gets -1 and is bound as null.
    PreparedBulkInsert(Database& db, const QStringList& columns,
                       std::shared_ptr<const sql::Translation> insert)
        : m_db(db), m_insert(std::move(insert)), m_width(columns.size()) {
        for (const QString& p : m_insert->parameters)
            m_order.push_back(columns.indexOf(p));
        m_parameters.resize(m_order.size());
    }
    bool add(const std::vector<QVariant>& row, QString* error) override {
        // When the translation failed, every row fails with the translation's own message.
        if (!m_insert->ok) return fail(m_insert->error.message, error);
        if (qsizetype(row.size()) != m_width) return fail(QStringLiteral("值的个数与字段个数不同"), error);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_parameters[i] = m_order[i] < 0 ? QVariant() : row[size_t(m_order[i])];
        const QueryResult r = m_db.run(*m_insert, m_parameters);
        return r.ok || fail(r.error, error);
    }
    bool finish(QString*) override { return true; }

private:
    static bool fail(const QString& message, QString* error) {
        if (error) *error = message;
        return false;
    }
    Database& m_db;
    std::shared_ptr<const sql::Translation> m_insert;
    qsizetype m_width;
    std::vector<qsizetype> m_order; // parameter -> column
    std::vector<QVariant> m_parameters;
};

} // namespace

std::unique_ptr<BulkInsert> Database::bulkInsert(const QString&, const QStringList& columns,
                                                 std::shared_ptr<const sql::Translation> insert) {
    return std::make_unique<PreparedBulkInsert>(*this, columns, std::move(insert));
}

bool Database::savepoint(const QString& name, QString* error) {
    return exec(QStringLiteral("SAVEPOINT ") + name, error);
}

bool Database::releaseSavepoint(const QString& name, QString* error) {
    return exec(QStringLiteral("RELEASE ") + name, error);
}

// Rolling back keeps the savepoint, so it is released too, which ends it as releaseSavepoint
// would. A failed roll-back skips the release.
bool Database::rollbackToSavepoint(const QString& name, QString* error) {
    return exec(QStringLiteral("ROLLBACK TO ") + name, error) &&
           exec(QStringLiteral("RELEASE ") + name, error);
}

QString databaseFullText(const QString& reason) {
    return QStringLiteral("数据库的存储空间已满，修改没有保存（%1）。请管理员为数据库腾出空间后再保存。")
        .arg(reason);
}

bool isPostgresUrl(const QString& url) {
    return url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"));
}

// What follows the seven characters of sqlite: is the file path, so sqlite:app.db opens app.db. A
// PostgreSQL URL is handed over whole. A backend that fails to open gives nullptr, with error
// filled by its open().
std::unique_ptr<Database> openDatabase(const QString& url, QString* error) {
    if (url.startsWith(QLatin1String("sqlite:"))) {
        auto db = std::make_unique<SqliteDatabase>();
        if (!db->open(url.mid(7), error)) return nullptr;
        return db;
    }
    if (isPostgresUrl(url)) {
        auto db = std::make_unique<PgDatabase>();
        if (!db->open(url, error)) return nullptr;
        return db;
    }
    if (error)
        *error = QStringLiteral("不支持的数据库 %1（应为 sqlite:文件路径 或 postgresql://用户@主机/数据库）")
                     .arg(url);
    return nullptr;
}

} // namespace corvexa::db
