#pragma once
// Stores the changed rows of a record set in its table. One apply is atomic:
// when any row fails, none is stored. An update or delete matches the key and
// the original values of the changed fields, so a row that someone else changed
// in between fails instead of being overwritten.
#include "db/database.h"
#include "sql/schema.h"
#include "sql/translator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace corvexa::server {

struct RowChange {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Update;
    QHash<QString, QVariant> values;   // Insert: the row; Update: the changed fields' new values
    QHash<QString, QVariant> original; // Update/Delete: key and changed fields as they were read
};

struct ApplyResult {
    int failed = 0;
    QStringList messages;                // one per failed row: "第N行：…"
    std::vector<qint64> insertedSerials; // per inserted row, the serial the server gave it (or -1)
};

// Runs once every row is stored, before the apply's own savepoint is
// released: what it writes is stored with the rows or not at all. Answers
// why it could not (the apply then stores nothing), or an empty text.
using ApplyRecorder = std::function<QString(const ApplyResult& stored)>;

class ApplyEngine {
public:
    // With an active limit (a session's apply) only the login's own rows are
    // written, and values that say whose row it is must be the login's.
    explicit ApplyEngine(db::Database& db, sql::Translator& translator, sql::SessionLimit limit = {})
        : m_db(db), m_translator(translator), m_limit(std::move(limit)) {}

    ApplyResult apply(const QString& tableName, const QStringList& key, const std::vector<RowChange>& changes,
                      const ApplyRecorder& record = {});

    // Rows go to the database in batches of this many statements.
    static constexpr size_t kBatchRows = 1000;

private:
    // The statement that stores one row (none for an update that sets
    // nothing), or why the row is refused before it reaches the database.
    QString statementOf(const sql::TableDef& table, const QStringList& key, const RowChange& change,
                        db::BatchStatement& statement);
    // Runs the rows' statements in batches; false at the first that fails,
    // with the row named in result.
    bool store(const std::vector<RowChange>& changes, const std::vector<db::BatchStatement>& statements,
               const std::vector<size_t>& rowOf, ApplyResult& result);
    QString checkValue(const sql::ColumnDef& column, const QVariant& value) const;

    db::Database& m_db;
    sql::Translator& m_translator;
    sql::SessionLimit m_limit;
};

} // namespace corvexa::server
