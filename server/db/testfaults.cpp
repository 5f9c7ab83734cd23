/*
 * Wraps a database connection so that test runs can make the server kill itself at a chosen point,
 * and caps the page count of SQLite files. withTestFaults() reads the settings and applies the
 * page cap straight to the connection it is given. It returns a KillPointDatabase around that
 * connection only when a kill point is set. The wrapper forwards every call to the inner
 * connection and bumps two process-wide counters that all wrapped connections share. The process
 * is killed once a counter reaches its setting.
 */
#include "db/testfaults.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace corvexa::db {
namespace {

// Shared by every wrapped connection, so a setting of N counts over all sessions together; atomic
// so that connections on several threads can bump them at once.
std::atomic<qint64> g_counted{0};
std::atomic<qint64> g_commits{0};

// Read once on the first call and kept in a function-local static; an unset or non-numeric
// variable reads as 0, which turns this kill point off.
qint64 killAt() {
    static const qint64 n = qEnvironmentVariableIntValue("CORVEXA_TEST_KILL_AT");
    return n;
}

qint64 killAfterCommit() {
    static const qint64 n = qEnvironmentVariableIntValue("CORVEXA_TEST_KILL_AFTER_COMMIT");
    return n;
}

// The message is written and flushed first, since SIGKILL leaves no chance to flush stderr
// afterwards; abort() only ends the function should kill() return.
[[noreturn]] void killSelf(const char* why, qint64 n) {
    std::fprintf(stderr, "test kill point: killed after %s %lld\n", why, static_cast<long long>(n));
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

// COMMIT or ROLLBACK, not ROLLBACK TO a savepoint.
bool endsTransaction(const QString& sql) {
    // Example: "  rollback   to sp1" simplifies and uppercases to the words ROLLBACK TO SP1, so
    // words[1] is TO and the result is false; a bare "rollback" has one word and gives true.
    const QStringList words = sql.simplified().toUpper().split(u' ');
    if (words[0] == u"COMMIT" || words[0] == u"END") return true;
    return words[0] == u"ROLLBACK" && (words.size() < 2 || words[1] != u"TO");
}

// Forwards everything to the real connection, counts what runs between
// beginTransaction() and the COMMIT or ROLLBACK that ends it, and the
// commits (a COMMIT, or the release of a savepoint that opened the
// transaction).
class KillPointDatabase : public Database {
public:
    explicit KillPointDatabase(std::unique_ptr<Database> inner) : m_inner(std::move(inner)) {}

    sql::Backend backend() const override { return m_inner->backend(); }
    bool createSchema(const sql::Schema& schema, QString* error) override {
        return m_inner->createSchema(schema, error);
    }
    QueryResult run(const sql::Translation& t, const std::vector<QVariant>& parameters) override {
        QueryResult r = m_inner->run(t, parameters);
        counted();
        return r;
    }
    QueryResult stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                       RowStream& out) override {
        QueryResult r = m_inner->stream(t, parameters, out);
        counted();
        return r;
    }
    bool exec(const QString& sql, QString* error) override {
        // Taken before the statement runs, so that a COMMIT which really closes an open
        // transaction can be told from one run with nothing open.
        const bool open = m_inner->inTransaction();
        bool ok = false;
        // The statement that ends a transaction begun through beginTransaction() is not counted;
        // the flag is cleared first, so later statements count as outside until the next begin.
        if (m_inTransaction && endsTransaction(sql)) {
            m_inTransaction = false;
            ok = m_inner->exec(sql, error);
        } else {
            ok = m_inner->exec(sql, error);
            counted();
        }
        const QString first = sql.simplified().section(u' ', 0, 0).toUpper();
        // A commit counts only when the statement succeeded and the inner connection went from
        // inside a transaction to outside one, so a COMMIT with nothing open adds nothing.
        if (ok && open && !m_inner->inTransaction() && (first == u"COMMIT" || first == u"END")) committed();
        return ok;
    }
    bool beginTransaction(QString* error) override {
        // Counting starts only when the inner begin succeeded. A transaction opened by a savepoint
        // never sets this flag, so its statements are not counted, though its release can still
        // count as a commit.
        m_inTransaction = m_inner->beginTransaction(error);
        return m_inTransaction;
    }
    bool savepoint(const QString& name, QString* error) override {
        const bool ok = m_inner->savepoint(name, error);
        counted();
        return ok;
    }
    bool releaseSavepoint(const QString& name, QString* error) override {
        const bool open = m_inner->inTransaction();
        const bool ok = m_inner->releaseSavepoint(name, error);
        counted();
        // Releasing the savepoint that opened the transaction commits it; this shows as the inner
        // connection leaving its transaction.
        if (ok && open && !m_inner->inTransaction()) committed();
        return ok;
    }
    bool rollbackToSavepoint(const QString& name, QString* error) override {
        const bool ok = m_inner->rollbackToSavepoint(name, error);
        counted();
        return ok;
    }
    void setStatementRollback(bool on) override { m_inner->setStatementRollback(on); }
    qint64 lastInsertId() const override { return m_inner->lastInsertId(); }
    bool connectionLost() override { return m_inner->connectionLost(); }
    bool inTransaction() const override { return m_inner->inTransaction(); }
    bool setAuditLogin(const AuditLogin& login, QString* error) override {
        return m_inner->setAuditLogin(login, error);
    }
    void setStatementTimeout(int ms) override {
        Database::setStatementTimeout(ms);
        m_inner->setStatementTimeout(ms);
    }
    std::unique_ptr<BulkInsert> bulkInsert(const QString& table, const QStringList& columns,
                                           std::shared_ptr<const sql::Translation> insert) override {
        return m_inner->bulkInsert(table, columns, std::move(insert));
    }

private:
    void counted() {
        // Example with CORVEXA_TEST_KILL_AT=3: the first two statements inside transactions
        // return, and the third raises g_counted to 3 and kills. Statements outside
        // beginTransaction() return before the counter is touched.
        if (killAt() <= 0 || !m_inTransaction || ++g_counted < killAt()) return;
        killSelf("statement of a transaction", g_counted.load());
    }
    void committed() {
        if (killAfterCommit() <= 0 || ++g_commits < killAfterCommit()) return;
        killSelf("commit", g_commits.load());
    }

    std::unique_ptr<Database> m_inner;
    bool m_inTransaction = false;
};

} // namespace

std::unique_ptr<Database> withTestFaults(std::unique_ptr<Database> db) {
    // A null connection is handed back unchanged.
    if (!db) return db;
    const int maxPages = qEnvironmentVariableIntValue("CORVEXA_TEST_MAX_PAGES");
    if (maxPages > 0 && db->backend() == sql::Backend::SQLite)
        db->exec(QStringLiteral("PRAGMA max_page_count = %1").arg(maxPages));
    // Without a kill point the caller gets its own connection back rather than a wrapper.
    if (killAt() <= 0 && killAfterCommit() <= 0) return db;
    return std::make_unique<KillPointDatabase>(std::move(db));
}

} // namespace corvexa::db
