#pragma once
// One PostgreSQL connection (libpq) behind the same interface as SQLite.
#include "db/database.h"

#include <QHash>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace corvexa::db {

class PgDatabase : public Database {
public:
    PgDatabase();
    ~PgDatabase() override;
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    // url: any libpq connection URI, e.g. postgresql://user@host:5432/corvexa.
    bool open(const QString& url, QString* error = nullptr);
    void close();

    sql::Backend backend() const override { return sql::Backend::PostgreSQL; }
    bool createSchema(const sql::Schema& schema, QString* error = nullptr) override;
    QueryResult run(const sql::Translation& t, const std::vector<QVariant>& parameters = {}) override;
    QueryResult stream(const sql::Translation& t, const std::vector<QVariant>& parameters,
                       RowStream& out) override;
    bool exec(const QString& sql, QString* error = nullptr) override;
    bool beginTransaction(QString* error = nullptr) override;
    bool savepoint(const QString& name, QString* error = nullptr) override;
    bool releaseSavepoint(const QString& name, QString* error = nullptr) override;
    bool rollbackToSavepoint(const QString& name, QString* error = nullptr) override;
    void setStatementRollback(bool on) override { m_statementRollback = on; }
    bool inTransaction() const override;
    // Kept until the connection next starts to write (a statement or a
    // transaction that may write), then set there if the connection does
    // not carry it yet: a connection shared by many sessions' reads is not
    // set for each of them.
    bool setAuditLogin(const AuditLogin& login, QString* error = nullptr) override;
    bool connectionLost() override;
    // PostgreSQL's own statement_timeout, so the server stops the statement.
    void setStatementTimeout(int ms) override;
    qint64 lastInsertId() const override { return m_lastInsertId; }
    // COPY … FROM STDIN: rows are sent in batches while the load is the
    // connection's active one; any other statement, or another load, ends it.
    std::unique_ptr<BulkInsert> bulkInsert(const QString& table, const QStringList& columns,
                                           std::shared_ptr<const sql::Translation> insert) override;
    // In a transaction, each batch goes as pipelines of up to kPipelineDepth
    // statements, each pipeline one round trip.
    std::vector<QueryResult> runBatch(const std::vector<BatchStatement>& batch) override;
    static constexpr size_t kPipelineDepth = 200;

    // Runs plain SQL and hands back its rows as text (administration, tests).
    QueryResult query(const QString& sql, const std::vector<QVariant>& parameters = {});

private:
    friend class PgCopyInsert;
    // Ends the active bulk load, if any; false with the load's failure, which
    // the transaction now carries (a later COMMIT reports it too).
    bool settleCopy(QString* error);
    void interrupt() override;
    bool interruptMayBeLost() const override { return true; }
    QByteArray preparedName(const QString& sql, QString& error);
    QueryResult resultOf(pg_result* res, const sql::Translation* t);
    // Sends statements (already prepared under names) as one pipeline and
    // reads their results up to the first failure.
    void runPipeline(const std::vector<BatchStatement>& batch, size_t from, size_t to,
                     const std::vector<QByteArray>& names, std::vector<QueryResult>& results);
    template <typename Read>
    QueryResult execute(const sql::Translation& t, const std::vector<QVariant>& parameters, Read read);

    pg_conn* m_conn = nullptr;
    pg_cancel* m_cancel = nullptr;           // asks the server to stop this connection's statement
    QHash<QString, QByteArray> m_statements; // SQL -> name of its prepared statement
    int m_nextStatement = 0;
    int m_statementsDropped = 0; // how often the prepared statements were all dropped
    static constexpr int kStatementCacheLimit = 256;
    qint64 m_lastInsertId = -1;
    bool m_statementRollback = true;
    QString m_ownTransaction; // savepoint that opened the transaction it lives in
    class PgCopyInsert* m_activeCopy = nullptr;
    QString m_copyError; // the failure of a bulk load in the open transaction
    // Sets the login wanted for the audit when the connection does not carry
    // it already. Outside a transaction, so no rollback can undo it.
    bool applyAuditLogin(QString* error);
    AuditLogin m_auditWanted;
    std::optional<AuditLogin> m_auditSet; // what the connection carries, when known
};

} // namespace corvexa::db
