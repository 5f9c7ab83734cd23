/*
 * Copies every table of a schema from one database into an empty one, possibly of the other
 * backend. Each table is read with SQL translated for the source and written through the target's
 * bulk load, all inside one target transaction, so a failure leaves the target as it was. On
 * PostgreSQL each table's serial sequence is then moved past the copied values, and after the
 * commit the target's statistics are refreshed.
 */
#include "db/migrate.h"

#include "sql/schema.h"

namespace corvexa::db {
namespace {

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

} // namespace

bool copyDatabase(Database& from, Database& to, const sql::Schema& schema, QString* error,
                  const MigrateProgress& progress) {
    sql::Translator readers(schema, from.backend());
    sql::Translator writers(schema, to.backend());
    const sql::TranslateOptions options{true, true, true}; // parameters, passwords and serials too

    // The emptiness check runs before the transaction. It fails at the first table with a row,
    // before anything is written.
    for (const auto& table : schema.tables()) {
        auto count =
            writers.translate(QStringLiteral("Select Count(*) as N from %1").arg(table.name), options);
        const QueryResult r = to.run(*count);
        if (!r.ok) return fail(error, QStringLiteral("%1：%2").arg(table.name, r.error));
        if (r.rows.at(0).at(0).toLongLong() != 0)
            return fail(error,
                        QStringLiteral("目标数据库的表 %1 已有记录，只能迁移到新的空数据库").arg(table.name));
    }

    QString message;
    if (!to.beginTransaction(&message)) return fail(error, message);
    // Any failure abandons the whole transaction, so a savepoint around each statement would only
    // cost time.
    to.setStatementRollback(false);
    // Rolls back and turns statement rollback on again, leaving the connection as it was found. It
    // also serves a failed COMMIT.
    auto abandon = [&](const QString& why) {
        to.exec(QStringLiteral("ROLLBACK"));
        to.setStatementRollback(true);
        return fail(error, why);
    };
    for (const auto& table : schema.tables()) {
        QStringList columns, parameters;
        for (const auto& c : table.columns) {
            columns << c.name;
            parameters << u':' + c.name;
        }
        auto read = readers.translate(QStringLiteral("Select %1 from %2").arg(columns.join(u','), table.name),
                                      options);
        auto write = writers.translate(QStringLiteral("Insert into %1 (%2) VALUES (%3)")
                                           .arg(table.name, columns.join(u','), parameters.join(u',')),
                                       options);
        if (!read->ok) return abandon(read->error.message);
        if (!write->ok) return abandon(write->error.message);
        // The whole source table is held in memory before its rows are written.
        const QueryResult rows = from.run(*read);
        if (!rows.ok) return abandon(QStringLiteral("读取 %1 时出错：%2").arg(table.name, rows.error));
        // Rows read in the columns' order are written in it.
        const std::unique_ptr<BulkInsert> load = to.bulkInsert(table.name, columns, write);
        for (const auto& row : rows.rows) {
            if (!load->add(row, &message))
                return abandon(QStringLiteral("写入 %1 时出错：%2").arg(table.name, message));
        }
        if (!load->finish(&message))
            return abandon(QStringLiteral("写入 %1 时出错：%2").arg(table.name, message));
        // With false, setval makes the next value max + 1. A serial whose largest copied value is
        // 41 gives 42 next, and an empty table gives 1.
        if (!table.serial.isEmpty() && to.backend() == sql::Backend::PostgreSQL &&
            !to.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('\"%1\"', '%2'), "
                                    "coalesce(max(\"%2\"), 0) + 1, false) FROM \"%1\"")
                         .arg(table.name, table.serial),
                     &message))
            return abandon(message);
        if (progress) progress(table.name, qint64(rows.rows.size()));
    }
    to.setStatementRollback(true);
    if (!to.exec(QStringLiteral("COMMIT"), &message)) return abandon(message);
    // Fresh statistics, so that the planner knows the tables are no longer
    // empty, and the rows marked visible to all, so that statements can read
    // an index alone.
    if (to.backend() == sql::Backend::PostgreSQL) to.exec(QStringLiteral("VACUUM (ANALYZE)"));
    return true;
}

} // namespace corvexa::db
