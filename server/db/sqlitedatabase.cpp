#include "sqlitedatabase.h"

#include "common/dates.h"
#include "common/gbk.h"
#include "db/audit.h"
#include "sql/generator.h"
#include "sql/schema.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace corvexa::db {
namespace {

int collateGbk(void*, int lenA, const void* a, int lenB, const void* b) {
    return gbk::compareUtf8(static_cast<const char*>(a), lenA, static_cast<const char*>(b), lenB);
}

void fnGbkLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_int(ctx, gbk::byteWidthUtf8(text, sqlite3_value_bytes(argv[0])));
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* self = static_cast<Database*>(sqlite3_user_data(ctx));
    QByteArray text = dates::toStorageText(self->now()).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Text read as a number (sql::readNumberText), else NULL; numbers stay.
void fnNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    case SQLITE_TEXT: {
        double v = 0;
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                               sqlite3_value_bytes(argv[0]));
        if (sql::readNumberText(text, &v)) return sqlite3_result_double(ctx, v);
        break;
    }
    default:
        break;
    }
    sqlite3_result_null(ctx);
}

// Text that stands for a date: any of the accepted date forms, else NULL.
void fnDateText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                     sqlite3_value_bytes(argv[0]));
    auto parsed = dates::parseDateText(text);
    if (!parsed) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray out = dates::toStorageText(*parsed).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Connections waiting for another's lock are woken when a connection of
// this server ends a write. SQLite's own busy handler sleeps up to 100 ms at
// a time, long after a writer (which holds the lock for about a millisecond)
// is done; sleeping a millisecond at a time instead cost, under 200 sessions
// writing at once, more than half the server's processor in the waiters'
// wake-ups, taken from the writer they waited for, and some waits ran out.
struct LockWaits {
    std::mutex mutex;
    std::condition_variable ended;
    quint64 writesEnded = 0;
};

LockWaits& lockWaits() {
    static LockWaits waits;
    return waits;
}

void writeEnded() {
    LockWaits& waits = lockWaits();
    {
        const std::lock_guard<std::mutex> lock(waits.mutex);
        ++waits.writesEnded;
    }
    waits.ended.notify_all();
}

// How long a statement waits for the lock in all before it fails as locked;
// and how long one wait lasts at most, for a lock held by another program
// (the command-line tools), whose end wakes nobody.
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr auto kOneWait = std::chrono::milliseconds(5);

int waitForLock(void*, int attempt) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) since = now;
    if (now - since > kLockPatience) return 0;
    LockWaits& waits = lockWaits();
    std::unique_lock<std::mutex> lock(waits.mutex);
    const quint64 seen = waits.writesEnded;
    waits.ended.wait_for(lock, kOneWait, [&] { return waits.writesEnded != seen; });
    return 1;
}

// Wakes the waiters when the connection, which may have held the write lock,
// holds none any more.
class WriteEnd {
public:
    WriteEnd(sqlite3* db, bool mayWrite) : m_db(db), m_mayWrite(mayWrite || !sqlite3_get_autocommit(db)) {}
    ~WriteEnd() {
        if (m_mayWrite && sqlite3_get_autocommit(m_db)) writeEnded();
    }
    WriteEnd(const WriteEnd&) = delete;
    WriteEnd& operator=(const WriteEnd&) = delete;

private:
    sqlite3* m_db;
    bool m_mayWrite;
};

// Statements exec() runs that start no write: reads never wait for a
// writer, ending a transaction must not queue behind other writers, and a
// new connection's settings (PRAGMA) must not wait for a transaction of
// another connection to end.
bool startsNoWrite(const QString& sql) {
    static const QStringList words = {QStringLiteral("SELECT"),  QStringLiteral("WITH"),
                                      QStringLiteral("EXPLAIN"), QStringLiteral("COMMIT"),
                                      QStringLiteral("END"),     QStringLiteral("ROLLBACK"),
                                      QStringLiteral("RELEASE"), QStringLiteral("PRAGMA")};
    return words.contains(sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper());
}

} // namespace

// A queue of this process's writers to one file: a turn is given to the
// longest waiting, and a waiter gives up at its deadline (the file may be
// held by a transaction that does not end).
class WriteTurns {
public:
    using Clock = std::chrono::steady_clock;

    static WriteTurns& forFile(const QString& path) {
        static std::mutex mutex;
        static std::map<QString, std::unique_ptr<WriteTurns>> files;
        const std::lock_guard<std::mutex> lock(mutex);
        auto& turns = files[path];
        if (!turns) turns = std::make_unique<WriteTurns>();
        return *turns;
    }

    bool await(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_given && m_waiting.empty()) return m_given = true;
        Waiter me;
        m_waiting.push_back(&me);
        while (!me.given) {
            if (me.wake.wait_until(lock, deadline) == std::cv_status::timeout && !me.given) {
                m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &me));
                return false;
            }
        }
        return true;
    }

    void end() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.empty()) {
            m_given = false;
            return;
        }
        Waiter* next = m_waiting.front();
        m_waiting.pop_front();
        next->given = true;
        next->wake.notify_one();
    }

private:
    struct Waiter {
        std::condition_variable wake;
        bool given = false;
    };
    std::mutex m_mutex;
    bool m_given = false;
    std::deque<Waiter*> m_waiting;
};

void SqliteDatabase::awaitWriteTurn() {
    // Past the deadline the statement goes on and SQLite's own wait decides.
    if (m_turns && !m_hasTurn) m_hasTurn = m_turns->await(WriteTurns::Clock::now() + kLockPatience);
}

// The turn lasts as long as the connection is in a transaction.
void SqliteDatabase::endWriteTurnIfDone() {
    if (m_hasTurn && (!m_db || sqlite3_get_autocommit(m_db))) {
        m_hasTurn = false;
        m_turns->end();
    }
}

namespace {

// The login the audit triggers record; NULL while none is set, so the
// server's own writes are not recorded.
void fnAuditLogin(sqlite3_context* ctx, int, sqlite3_value**) {
    const AuditLogin& login = static_cast<SqliteDatabase*>(sqlite3_user_data(ctx))->auditLogin();
    if (login.loginName.isEmpty()) return sqlite3_result_null(ctx);
    const QByteArray text = login.loginName.toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}
void fnAuditUser(sqlite3_context* ctx, int, sqlite3_value**) {
    const AuditLogin& login = static_cast<SqliteDatabase*>(sqlite3_user_data(ctx))->auditLogin();
    if (login.loginName.isEmpty()) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, login.userId);
}
void fnAuditOrg(sqlite3_context* ctx, int, sqlite3_value**) {
    const AuditLogin& login = static_cast<SqliteDatabase*>(sqlite3_user_data(ctx))->auditLogin();
    if (login.loginName.isEmpty()) return sqlite3_result_null(ctx);
    const QByteArray text = login.dzzId.toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Stops a statement that was cancelled or has run past its deadline;
// SQLite calls it every kProgressSteps steps of its virtual machine.
constexpr int kProgressSteps = 1000;
int checkProgress(void* self) {
    return static_cast<SqliteDatabase*>(self)->shouldStop() ? 1 : 0;
}

// The database's message, with a width check said the way users read it.
QString lastError(sqlite3* db) {
    QString message = QString::fromUtf8(sqlite3_errmsg(db));
    if (sqlite3_errcode(db) == SQLITE_FULL) return databaseFullText(message);
    static const QRegularExpression width(QStringLiteral(R"re(cx_gbklen\("?([A-Za-z0-9_]+)"?\) <= (\d+))re"));
    auto m = width.match(message);
    if (m.hasMatch())
        return QStringLiteral("字段 %1 的值超出宽度 %2 字节（一个汉字占两个字节）")
            .arg(m.captured(1), m.captured(2));
    static const QRegularExpression unique(QStringLiteral(R"re(^UNIQUE constraint failed: (\w+)\.(.*)$)re"));
    m = unique.match(message);
    if (m.hasMatch()) {
        QString columns = m.captured(2);
        columns.replace(QStringLiteral(", ") + m.captured(1) + u'.', QStringLiteral(", "));
        return QStringLiteral("表 %1 中已有 %2 相同的记录").arg(m.captured(1), columns);
    }
    static const QRegularExpression notNull(
        QStringLiteral(R"re(^NOT NULL constraint failed: (\w+)\.(\w+)$)re"));
    m = notNull.match(message);
    if (m.hasMatch()) return QStringLiteral("字段 %1.%2 不能为空").arg(m.captured(1), m.captured(2));
    return message;
}

// A result cell in the types of QueryResult::rows.
QVariant cellValue(sqlite3_stmt* stmt, int c, sql::SqlType type) {
    const int stored = sqlite3_column_type(stmt, c);
    if (stored == SQLITE_NULL) return {};
    switch (type) {
    case sql::SqlType::Boolean:
        return sqlite3_column_int64(stmt, c) != 0;
    case sql::SqlType::Integer:
        return stored == SQLITE_FLOAT ? QVariant(sqlite3_column_double(stmt, c))
                                      : QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case sql::SqlType::Float:
    case sql::SqlType::Decimal:
        return sqlite3_column_double(stmt, c);
    case sql::SqlType::DateTime: {
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        auto d = dates::fromStorageText(s);
        return d ? QVariant(*d) : QVariant();
    }
    default:
        if (stored == SQLITE_INTEGER) return qint64(sqlite3_column_int64(stmt, c));
        if (stored == SQLITE_FLOAT) return sqlite3_column_double(stmt, c);
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    }
}

QByteArrayView cellText(sqlite3_stmt* stmt, int c) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    return QByteArrayView(text, sqlite3_column_bytes(stmt, c));
}

// A result cell written as wireValue(cellValue(...)) would give it: the
// frequent cases straight from SQLite's bytes, the rest the general way.
void writeCell(sqlite3_stmt* stmt, int c, sql::SqlType type, Value::Type wire, wire::RowSetWriter& out) {
    const int stored = sqlite3_column_type(stmt, c);
    if (stored == SQLITE_NULL) return out.null();
    const bool untyped = wire == Value::Type::Null;
    switch (wire) {
    case Value::Type::Bool:
        return out.boolean(sqlite3_column_int64(stmt, c) != 0);
    case Value::Type::Double:
        return out.real(sqlite3_column_double(stmt, c));
    case Value::Type::DateTime:
        if (out.storageDateTime(cellText(stmt, c))) return;
        break;
    default:
        if (stored == SQLITE_TEXT && (untyped || wire == Value::Type::Text))
            return out.utf8Text(cellText(stmt, c));
        if (stored == SQLITE_INTEGER && (untyped || wire == Value::Type::Int))
            return out.integer(sqlite3_column_int64(stmt, c));
        if (stored == SQLITE_FLOAT && untyped) return out.real(sqlite3_column_double(stmt, c));
        break;
    }
    out.value(wireValue(cellValue(stmt, c, type), wire));
}

} // namespace

SqliteDatabase::SqliteDatabase() = default;
SqliteDatabase::~SqliteDatabase() {
    close();
}

bool SqliteDatabase::open(const QString& path, QString* error) {
    // SQLite counts every allocation under one process-wide mutex unless told
    // not to; with a connection per session, every session's statements (and
    // a closing session's freed page cache) queued on it.
    static const int unCounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); // refused once SQLite is in use
    Q_UNUSED(unCounted);
    close();
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = m_db ? lastError(m_db) : QStringLiteral("无法打开数据库 %1").arg(path);
        close();
        return false;
    }
    if (path != u":memory:" && !path.isEmpty())
        m_turns = &WriteTurns::forFile(QFileInfo(path).absoluteFilePath());
    sqlite3_create_collation_v2(m_db, "GBK", SQLITE_UTF8, nullptr, collateGbk, nullptr);
    sqlite3_create_function_v2(m_db, "cx_gbklen", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnGbkLen,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "cx_datetext", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               fnDateText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "cx_number", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnNumber,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "cx_getdate", 0, SQLITE_UTF8, static_cast<Database*>(this), fnGetDate,
                               nullptr, nullptr, nullptr);
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    const std::pair<const char*, Function> audit[] = {
        {"cx_audit_login", fnAuditLogin}, {"cx_audit_user", fnAuditUser}, {"cx_audit_org", fnAuditOrg}};
    for (const auto& [name, fn] : audit)
        sqlite3_create_function_v2(m_db, name, 0, SQLITE_UTF8, this, fn, nullptr, nullptr, nullptr);
    sqlite3_busy_handler(m_db, waitForLock, nullptr);
    sqlite3_progress_handler(m_db, kProgressSteps, checkProgress, this);
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    return true;
}

bool SqliteDatabase::shouldStop() const {
    return cancelRequested() || std::chrono::steady_clock::now() > m_deadline;
}

bool SqliteDatabase::setAuditLogin(const AuditLogin& login, QString*) {
    m_audit = login;
    return true;
}

bool SqliteDatabase::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

qint64 SqliteDatabase::lastInsertId() const {
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db)) : -1;
}

void SqliteDatabase::close() {
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    endWriteTurnIfDone();
    m_turns = nullptr;
}

// IMMEDIATE takes the write lock at once, so two sessions' brackets queue
// instead of failing half-way.
bool SqliteDatabase::beginTransaction(QString* error) {
    return exec(QStringLiteral("BEGIN IMMEDIATE"), error);
}

bool SqliteDatabase::transactionLost(bool wasInTransaction, const QString& reason) {
    if (!wasInTransaction || !sqlite3_get_autocommit(m_db)) return false;
    m_lostReason = reason;
    return true;
}

// While a lost transaction is not ended: true with *result set when the
// statement is answered here instead of run.
bool SqliteDatabase::refusedAfterLoss(const QString& sql, QString* error, bool* result) {
    if (m_lostReason.isEmpty()) return false;
    const QStringList words = sql.simplified().toUpper().split(u' ');
    const QString lost =
        QStringLiteral("数据库已经撤销了整个事务，其后的修改都没有执行：%1").arg(m_lostReason);
    const bool toSavepoint = words.size() > 2 && words[1] == u"TO";
    if (words[0] == u"BEGIN") {
        m_lostReason.clear();
        return false;
    }
    if (words[0] == u"ROLLBACK" && (!toSavepoint || words.last() == m_outerSavepoint.toUpper())) {
        m_lostReason.clear(); // undone already
        *result = true;
        return true;
    }
    if ((words[0] == u"COMMIT" || words[0] == u"END") ||
        (words[0] == u"RELEASE" && words.last() == m_outerSavepoint.toUpper()))
        m_lostReason.clear();
    if (error) *error = lost;
    *result = false;
    return true;
}

bool SqliteDatabase::exec(const QString& sql, QString* error) {
    bool answered = false;
    if (refusedAfterLoss(sql, error, &answered)) return answered;
    const bool wasInTransaction = !sqlite3_get_autocommit(m_db);
    if (!startsNoWrite(sql)) awaitWriteTurn();
    const auto turnDone = qScopeGuard([this] { endWriteTurnIfDone(); });
    const WriteEnd ended(m_db, false);
    if (!wasInTransaction)
        m_outerSavepoint = sql.startsWith(QLatin1String("SAVEPOINT "), Qt::CaseInsensitive)
                               ? sql.mid(10).trimmed()
                               : QString();
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        if ((rc & 0xff) == SQLITE_FULL) text = databaseFullText(text);
        transactionLost(wasInTransaction, text);
        if (error) *error = text;
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteDatabase::createSchema(const sql::Schema& schema, QString* error) {
    sql::SqliteGenerator generator;
    if (!exec(QStringLiteral("BEGIN"), error)) return false;
    // The audit triggers once every table they write to is there.
    QStringList statements;
    for (const auto& table : schema.tables())
        statements << generator.createTable(table);
    for (const auto& table : schema.tables())
        statements << sqliteAuditTriggers(table);
    for (const QString& statement : std::as_const(statements)) {
        if (!exec(statement, error)) {
            exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return exec(QStringLiteral("COMMIT"), error);
}

sqlite3_stmt* SqliteDatabase::prepared(const QString& sql, QString& error) {
    if (sqlite3_stmt* stmt = m_statements.value(sql)) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        error = lastError(m_db);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (m_statements.size() >= kStatementCacheLimit) {
        for (sqlite3_stmt* old : std::as_const(m_statements))
            sqlite3_finalize(old);
        m_statements.clear();
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

// The statement prepared and its parameters bound; null with the error set.
sqlite3_stmt* SqliteDatabase::bound(const sql::Translation& t, const std::vector<QVariant>& parameters,
                                    QString& error) {
    if (!t.ok) {
        error = t.error.message;
        return nullptr;
    }
    sqlite3_stmt* stmt = prepared(t.sql, error);
    if (!stmt) return nullptr;
    for (int i = 0; i < int(parameters.size()); ++i) {
        const QVariant& v = parameters[size_t(i)];
        int index = i + 1;
        if (v.isNull()) {
            sqlite3_bind_null(stmt, index);
        } else if (v.typeId() == QMetaType::Bool) {
            sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::UInt) {
            sqlite3_bind_int64(stmt, index, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(stmt, index, v.toDouble());
        } else if (v.typeId() == QMetaType::QDateTime) {
            QByteArray d = dates::toStorageText(v.toDateTime()).toUtf8();
            sqlite3_bind_text(stmt, index, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        } else {
            QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(stmt, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
    }
    return stmt;
}

// Steps the statement to its end, handing each row to readRow (which may
// stop it), and resets it for the next use.
template <typename ReadRow>
QueryResult SqliteDatabase::step(sqlite3_stmt* stmt, const sql::Translation& t, ReadRow readRow) {
    QueryResult result;
    result.columns = t.columns;
    const bool wasInTransaction = !sqlite3_get_autocommit(m_db);
    if (!sqlite3_stmt_readonly(stmt)) awaitWriteTurn();
    const auto turnDone = qScopeGuard([this] { endWriteTurnIfDone(); });
    const WriteEnd ended(m_db, !sqlite3_stmt_readonly(stmt));
    RunningStatement running(*this);
    // Only this statement is timed: exec()'s commits and schema statements are not.
    m_deadline = m_timeoutMs > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs)
                                 : std::chrono::steady_clock::time_point::max();
    const auto untimed = qScopeGuard([this] { m_deadline = std::chrono::steady_clock::time_point::max(); });
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!readRow()) {
            sqlite3_reset(stmt);
            return result;
        }
    }
    if (rc != SQLITE_DONE) {
        result.stopped = rc == SQLITE_INTERRUPT;
        result.error = result.stopped ? stoppedMessage() : lastError(m_db);
        sqlite3_reset(stmt);
        transactionLost(wasInTransaction, result.error);
        return result;
    }
    result.changes = t.isQuery ? 0 : sqlite3_changes64(m_db);
    sqlite3_reset(stmt);
    result.ok = true;
    return result;
}

QueryResult SqliteDatabase::run(const sql::Translation& t, const std::vector<QVariant>& parameters) {
    QueryResult failed;
    bool answered = false;
    if (refusedAfterLoss(t.sql, &failed.error, &answered)) return failed;
    // Reading first is as if the update ran before any write that comes between.
    if (std::optional<QueryResult> same = unchangedUpdate(t, parameters)) return *same;
    sqlite3_stmt* stmt = bound(t, parameters, failed.error);
    if (!stmt) return failed;
    const int ncols = sqlite3_column_count(stmt);
    std::vector<std::vector<QVariant>> rows;
    QueryResult result = step(stmt, t, [&] {
        std::vector<QVariant> row;
        row.reserve(size_t(ncols));
        for (int c = 0; c < ncols; ++c)
            row.push_back(cellValue(
                stmt, c, c < int(t.columns.size()) ? t.columns[size_t(c)].type : sql::SqlType::Unknown));
        rows.push_back(std::move(row));
        return true;
    });
    result.rows = std::move(rows);
    return result;
}

QueryResult SqliteDatabase::stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                                   RowStream& out) {
    QueryResult failed;
    bool answered = false;
    if (refusedAfterLoss(t.sql, &failed.error, &answered)) return failed;
    sqlite3_stmt* stmt = bound(t, parameters, failed.error);
    if (!stmt) return failed;
    const int ncols = sqlite3_column_count(stmt);
    const QList<wire::Column>& columns = out.writer.columns();
    return step(stmt, t, [&] {
        for (int c = 0; c < int(columns.size()); ++c) {
            if (c < ncols)
                writeCell(stmt, c, t.columns[size_t(c)].type, columns[c].type, out.writer);
            else
                out.writer.null();
        }
        out.writer.endRow();
        return out.rowWritten();
    });
}

} // namespace corvexa::db
