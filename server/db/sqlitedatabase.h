#pragma once
// One SQLite connection with the server's collation and functions installed.
#include "db/database.h"

#include <QHash>
#include <chrono>

struct sqlite3;
struct sqlite3_stmt;

namespace corvexa::db {

class WriteTurns;

class SqliteDatabase : public Database {
public:
    SqliteDatabase();
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating when missing) the file; ":memory:" for a throwaway one.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    sql::Backend backend() const override { return sql::Backend::SQLite; }
    bool createSchema(const sql::Schema& schema, QString* error = nullptr) override;
    QueryResult run(const sql::Translation& t, const std::vector<QVariant>& parameters = {}) override;
    QueryResult stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                       RowStream& out) override;
    bool exec(const QString& sql, QString* error = nullptr) override;
    bool beginTransaction(QString* error = nullptr) override;

    bool inTransaction() const override;
    bool setAuditLogin(const AuditLogin& login, QString* error = nullptr) override;
    const AuditLogin& auditLogin() const { return m_audit; }
    qint64 lastInsertId() const override;
    sqlite3* handle() const { return m_db; }
    // The running statement was cancelled or has passed its deadline.
    bool shouldStop() const;

private:
    // Writers of one file in this server take their turns first come, first
    // served before they ask for SQLite's lock, which goes to whoever asks
    // when it is free: under many writing sessions some waited seconds.
    void awaitWriteTurn();
    void endWriteTurnIfDone();
    WriteTurns* m_turns = nullptr; // shared by this process's connections to the file
    bool m_hasTurn = false;

    sqlite3_stmt* prepared(const QString& sql, QString& error);
    sqlite3_stmt* bound(const sql::Translation& t, const std::vector<QVariant>& parameters, QString& error);
    template <typename ReadRow>
    QueryResult step(sqlite3_stmt* stmt, const sql::Translation& t, ReadRow readRow);

    // SQLite may roll back a whole transaction on its own when a statement
    // fails (a full disk, no memory). The statements after that would each
    // commit on their own, so they are refused until the owner ends the
    // transaction (ROLLBACK, COMMIT, or undoing the savepoint that opened it).
    bool transactionLost(bool wasInTransaction, const QString& reason);
    bool refusedAfterLoss(const QString& sql, QString* error, bool* result);
    QString m_lostReason;     // empty while no transaction was lost
    QString m_outerSavepoint; // the savepoint that opened the transaction, if one did

    sqlite3* m_db = nullptr;
    AuditLogin m_audit; // read by the triggers through cx_audit_login() and its kin
    // Only the connection's own thread reads it (the progress handler); a
    // cancel from another thread goes through cancelRequested().
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    // Statements prepared once per connection and reused: providers and
    // inserts run the same text again and again.
    QHash<QString, sqlite3_stmt*> m_statements;
    static constexpr int kStatementCacheLimit = 256;
};

} // namespace corvexa::db
