#pragma once
// A connection to one backend, as the server's sessions and applies use it.
// SQLite is the embedded default; a PostgreSQL connection implements the same.
#include "common/rowsetwriter.h"
#include "sql/translator.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvexa::db {

using Clock = std::function<QDateTime()>; // "now" of GetDate(), wall clock in Qt::UTC

struct QueryResult {
    bool ok = false;
    QString error;
    std::vector<sql::ResultColumn> columns;
    std::vector<std::vector<QVariant>> rows; // null, bool, qint64, double, QString, QDateTime
    qint64 changes = 0;
    bool stopped = false; // cancelled, or stopped at the statement time limit
    qint64 insertId = -1; // runBatch: the serial an insert was given
};

// One statement of a batch (Database::runBatch).
struct BatchStatement {
    std::shared_ptr<const sql::Translation> translation;
    std::vector<QVariant> parameters;
};

// How a result column travels on the wire, and a value as read from the
// database (the types of QueryResult::rows) in that type.
Value::Type wireType(sql::SqlType type);
Value wireValue(const QVariant& stored, Value::Type type);

// Receives a query's rows while its statement is stepped: the backend writes
// each row's cells into writer (in the columns' wire types), then calls
// rowWritten, which may send what has gathered. When rowWritten answers
// false the statement is left and the result is not ok.
struct RowStream {
    wire::RowSetWriter& writer;
    std::function<bool()> rowWritten;
};

// Writes many rows into one table at once (demo records, a migration), in
// the columns' order. A backend may send them in batches: a row's failure may
// then be reported by a later add() or by finish(), never not at all.
class BulkInsert {
public:
    virtual ~BulkInsert() = default;
    virtual bool add(const std::vector<QVariant>& row, QString* error) = 0;
    // Sends what is still held; the first failure of the load, if any.
    virtual bool finish(QString* error) = 0;
};

// Who the changes of a connection are made for (see db/audit.h).
struct AuditLogin {
    QString loginName;
    qint64 userId = -1;
    QString dzzId;
    friend bool operator==(const AuditLogin&, const AuditLogin&) = default;
};

class Database {
public:
    virtual ~Database() = default;

    virtual sql::Backend backend() const = 0;
    // Creates every table and index of the schema that is missing.
    virtual bool createSchema(const sql::Schema& schema, QString* error = nullptr) = 0;
    // Runs backend SQL produced by the translator, binding parameters in order.
    virtual QueryResult run(const sql::Translation& t, const std::vector<QVariant>& parameters = {}) = 0;
    // The same for a query, its rows written straight to out instead of
    // being kept (the result holds none). The default goes through run().
    virtual QueryResult stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                               RowStream& out);
    // Runs backend SQL as it stands (savepoints, commits).
    virtual bool exec(const QString& sql, QString* error = nullptr) = 0;
    virtual bool beginTransaction(QString* error = nullptr) = 0;
    // A transaction is open on this connection (the backend's own view: a
    // stopped statement may have ended it).
    virtual bool inTransaction() const = 0;
    // Changes between a savepoint and its release are kept or dropped
    // together: inside an open transaction they nest in it, outside it they
    // make a transaction of their own.
    virtual bool savepoint(const QString& name, QString* error = nullptr);
    virtual bool releaseSavepoint(const QString& name, QString* error = nullptr);
    virtual bool rollbackToSavepoint(const QString& name, QString* error = nullptr);
    // Inside a transaction a failed statement undoes only itself (the default).
    // Bulk writers that abandon the whole transaction on a failure turn that
    // off where it costs time.
    virtual void setStatementRollback(bool) {}
    // A bulk load of the columns of a table; insert is the parameterised
    // Insert of those columns, translated for this backend. The default runs
    // it once per row.
    virtual std::unique_ptr<BulkInsert> bulkInsert(const QString& table, const QStringList& columns,
                                                   std::shared_ptr<const sql::Translation> insert);
    // Runs statements that write, in order, inside the open transaction and
    // stops at the first that fails: one result per statement run, the last
    // one failed when any did. A failure is not confined to its statement:
    // the caller rolls back to a savepoint of its own. A backend may send
    // the statements together (PostgreSQL: one pipeline per batch), so a
    // batch costs about one round trip instead of one per statement.
    virtual std::vector<QueryResult> runBatch(const std::vector<BatchStatement>& batch);
    // From now on every change of this connection is recorded in the audit
    // trail under this login.
    virtual bool setAuditLogin(const AuditLogin& login, QString* error = nullptr) = 0;
    // The serial the last insert of this connection was given.
    virtual qint64 lastInsertId() const = 0;
    // The database has ended this connection (PostgreSQL: its server was
    // restarted or ended the session); seen without a round trip.
    virtual bool connectionLost() { return false; }

    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const;

    // A statement of this connection that runs longer than ms is stopped
    // and fails with timeoutMessage(); 0 lets statements run as long as
    // they take.
    virtual void setStatementTimeout(int ms) { m_timeoutMs = ms; }
    int statementTimeout() const { return m_timeoutMs; }
    // Called from any thread: stops the statement this connection runs at
    // this moment, which fails with kCancelledMessage. False when none runs;
    // a statement that starts later is not affected.
    bool cancelRunning();
    QString timeoutMessage() const;
    static const char* const kCancelledMessage;

protected:
    // Backends hold one while a statement runs, so a cancel reaches only the
    // statement that was running when it came.
    class RunningStatement {
    public:
        explicit RunningStatement(Database& db);
        ~RunningStatement();
        RunningStatement(const RunningStatement&) = delete;
        RunningStatement& operator=(const RunningStatement&) = delete;

    private:
        Database& m_db;
    };
    bool cancelRequested() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Stops the running statement; called with the statement state locked.
    virtual void interrupt() {}
    // The backend may drop a stop that comes before the statement reached it
    // (PostgreSQL ignores a cancel while it waits for the statement), so
    // cancelRunning repeats it while the same statement still runs.
    virtual bool interruptMayBeLost() const { return false; }
    // The message of a statement the backend stopped: cancelled or too slow.
    QString stoppedMessage() const;
    // An update on its own that would change no row is done by reading
    // (Translation::changeProbe): it then takes no lock, waits for no writer
    // and fires no trigger; the program's keep-alive, sent by every client
    // every minute, sets what is set already. The answer counts the rows
    // matched, as an update does; nothing when the update has to run: it
    // changes a row, is inside a transaction, or the probe failed.
    std::optional<QueryResult> unchangedUpdate(const sql::Translation& t,
                                               const std::vector<QVariant>& parameters);

    Clock m_clock;
    int m_timeoutMs = 0;

private:
    std::mutex m_runState;
    bool m_running = false;
    quint64 m_statements = 0; // tells one running statement from the next
    std::atomic<bool> m_cancelled{false};
};

// What a write refused for want of space (a full disk, a database at its
// size limit) tells the user; reason is the database's own words.
QString databaseFullText(const QString& reason);

// "sqlite:PATH" or "postgresql://user@host:port/database" (any libpq URI).
std::unique_ptr<Database> openDatabase(const QString& url, QString* error = nullptr);
bool isPostgresUrl(const QString& url);

} // namespace corvexa::db
