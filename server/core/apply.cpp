/*
 * Turns one apply's row changes into parameterized insert, update and delete statements for a
 * schema table, and stores all of them or none. apply looks the table up, opens the savepoint
 * "cx_apply", has statementOf check and build each row's statement (with checkValue and the
 * session limit), runs them in batches through store, then calls the optional recorder and
 * releases or rolls back the savepoint. Updates and deletes match the key and the original values,
 * and any affected-row count other than one fails the whole apply. After a failure, every insert's
 * serial is reported as -1.
 */
#include "apply.h"

#include "passwords.h"

#include "common/gbk.h"
#include "sql/schema.h"

#include <algorithm>

namespace corvexa::server {
namespace {

// The schema's spelling of the column for messages, or the name as given when the table has no
// such column.
QString nameOf(const sql::TableDef& table, const QString& column) {
    const sql::ColumnDef* c = table.column(column);
    return c ? c->name : column;
}

} // namespace

// A null value is refused only for a required column. Text is measured in GBK bytes: with width
// 10, six Han characters need 12 bytes and are refused.
QString ApplyEngine::checkValue(const sql::ColumnDef& column, const QVariant& value) const {
    if (value.isNull()) {
        if (column.required) return QStringLiteral("字段 %1 不能为空").arg(column.name);
        return {};
    }
    switch (column.type) {
    case sql::ColumnType::Text: {
        int width = gbk::byteWidth(value.toString());
        // A width of zero or less places no limit on the text.
        if (column.width > 0 && width > column.width)
            return QStringLiteral("字段 %1 的值 '%2' 有 %3 字节，超出宽度 %4 字节（一个汉字占两个字节）")
                .arg(column.name, value.toString().left(40))
                .arg(width)
                .arg(column.width);
        return {};
    }
    case sql::ColumnType::DateTime:
        // A date must arrive as a valid QDateTime variant; a date written as text is refused.
        if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
            return QStringLiteral("字段 %1 的值不是日期").arg(column.name);
        return {};
    case sql::ColumnType::SmallInt:
    case sql::ColumnType::Integer:
    case sql::ColumnType::Serial:
    case sql::ColumnType::Decimal:
    case sql::ColumnType::Float: {
        bool ok = false;
        // Any value QVariant converts to a double passes: the text "3.5" is accepted, "abc" is
        // refused.
        value.toDouble(&ok);
        if (!ok) return QStringLiteral("字段 %1 的值不是数值").arg(column.name);
        return {};
    }
    default:
        return {};
    }
}

QString ApplyEngine::statementOf(const sql::TableDef& table, const QStringList& key, const RowChange& change,
                                 db::BatchStatement& statement) {
    std::vector<QVariant> params;
    // Placeholders are numbered from 1 in the order the values are pushed, so the first value
    // becomes ":p1" and the text's placeholders line up with params.
    auto param = [&](const QVariant& v) {
        params.push_back(v);
        return QStringLiteral(":p%1").arg(params.size());
    };
    // Conditions that find the row as it was read: key and original values.
    auto matchOriginal = [&](QStringList& where) -> QString {
        QStringList columns = key;
        for (auto it = change.values.constBegin(); it != change.values.constEnd(); ++it) {
            if (!columns.contains(it.key(), Qt::CaseInsensitive)) columns << it.key();
        }
        for (const QString& name : columns) {
            if (!change.original.contains(name)) continue;
            const sql::ColumnDef* col = table.column(name);
            if (!col) return QStringLiteral("表 %1 中没有字段 %2").arg(table.name, name);
            const QVariant& v = change.original.value(name);
            if (v.isNull())
                where << col->name + QStringLiteral(" is NULL");
            else
                where << col->name + u'=' + param(v);
        }
        // Each key column must have a non-null original, or the row is refused even though
        // conditions were already built.
        for (const QString& k : key) {
            if (!change.original.contains(k) || change.original.value(k).isNull())
                return QStringLiteral("缺少关键字段 %1 的原值").arg(nameOf(table, k));
        }
        return {};
    };

    QString text;
    switch (change.kind) {
    case RowChange::Kind::Insert: {
        QStringList columns, values;
        for (const auto& col : table.columns) {
            // A value given for a serial column is dropped; it still passes the unknown-field
            // check below, since the column exists.
            if (col.type == sql::ColumnType::Serial) continue; // the server assigns serials
            QVariant v;
            // When two field names differ only in case, the one iterated last wins.
            for (auto it = change.values.constBegin(); it != change.values.constEnd(); ++it) {
                if (it.key().compare(col.name, Qt::CaseInsensitive) == 0) v = it.value();
            }
            // Every column is checked, even absent ones, so a row lacking a required column is
            // refused.
            if (QString problem = checkValue(col, v); !problem.isEmpty()) return problem;
            if (v.isNull()) continue;
            columns << col.name;
            // The password is hashed after checkValue, so the width check applies to the typed
            // text.
            if (col.secret) v = hashPassword(v.toString());
            values << param(v);
        }
        for (auto it = change.values.constBegin(); it != change.values.constEnd(); ++it) {
            if (!table.column(it.key()))
                return QStringLiteral("表 %1 中没有字段 %2").arg(table.name, it.key());
        }
        // A row whose only values were for serial columns ends up with no columns here and is
        // refused.
        if (columns.isEmpty()) return QStringLiteral("新记录没有任何字段值");
        text = QStringLiteral("Insert into %1 (%2) VALUES (%3)")
                   .arg(table.name, columns.join(u','), values.join(u','));
        break;
    }
    case RowChange::Kind::Update: {
        QStringList sets;
        for (auto it = change.values.constBegin(); it != change.values.constEnd(); ++it) {
            const sql::ColumnDef* col = table.column(it.key());
            if (!col) return QStringLiteral("表 %1 中没有字段 %2").arg(table.name, it.key());
            if (col->type == sql::ColumnType::Serial)
                return QStringLiteral("字段 %1 由服务器分配，不能修改").arg(col->name);
            if (QString problem = checkValue(*col, it.value()); !problem.isEmpty()) return problem;
            // A password is stored as its hash; the width was checked as typed.
            sets << col->name + u'=' +
                        param(col->secret ? QVariant(hashPassword(it.value().toString())) : it.value());
            // An empty result from hashPassword refuses the row.
            if (col->secret && params.back().toString().isEmpty()) return QStringLiteral("口令无法保存");
        }
        // An update that sets nothing returns no problem and leaves statement empty; apply then
        // skips the row without checking its originals.
        if (sets.isEmpty()) return {};
        QStringList where;
        if (QString problem = matchOriginal(where); !problem.isEmpty()) return problem;
        text = QStringLiteral("Update %1 Set %2 where %3")
                   .arg(table.name, sets.join(u','), where.join(QStringLiteral(" and ")));
        break;
    }
    case RowChange::Kind::Delete: {
        QStringList where;
        if (QString problem = matchOriginal(where); !problem.isEmpty()) return problem;
        text = QStringLiteral("Delete from %1 where %2").arg(table.name, where.join(QStringLiteral(" and ")));
        break;
    }
    }
    // Every value in both maps, new and original, must pass the session limit's check for this
    // table.
    for (const auto* fields : {&change.values, &change.original}) {
        for (auto it = fields->constBegin(); it != fields->constEnd(); ++it) {
            if (QString refusal = sql::OrgLimit::valueRefusal(table, it.key(), it.value(), m_limit);
                !refusal.isEmpty())
                return refusal;
        }
    }
    // The translation carries the session limit, and its error message becomes the row's refusal.
    sql::TranslateOptions options;
    options.allowParameters = true;
    options.limit = m_limit;
    auto t = m_translator.translate(text, options);
    if (!t->ok) return t->error.message;
    statement = {std::move(t), std::move(params)};
    return {};
}

bool ApplyEngine::store(const std::vector<RowChange>& changes,
                        const std::vector<db::BatchStatement>& statements, const std::vector<size_t>& rowOf,
                        ApplyResult& result) {
    // The serial of each inserted row, by row.
    std::vector<qint64> serials(changes.size(), -1);
    // Batches are slices of kBatchRows statements: 2500 statements run as 1000, 1000 and 500;
    // rowOf maps each statement back to its row for messages and serials.
    for (size_t from = 0; from < statements.size(); from += kBatchRows) {
        const size_t to = std::min(statements.size(), from + kBatchRows);
        const std::vector<db::BatchStatement> batch(statements.begin() + qsizetype(from),
                                                    statements.begin() + qsizetype(to));
        const std::vector<db::QueryResult> results = m_db.runBatch(batch);
        for (size_t i = 0; i < results.size(); ++i) {
            const db::QueryResult& r = results[i];
            const RowChange& change = changes[rowOf[from + i]];
            QString problem = r.ok ? QString() : r.error;
            // An update or delete must touch exactly one row: none means it changed or vanished
            // since it was read, more than one means the key is not unique.
            if (r.ok && change.kind != RowChange::Kind::Insert && r.changes != 1)
                problem = r.changes == 0 ? QStringLiteral("记录已被其他用户修改或删除，请刷新后重做")
                                         : QStringLiteral("关键字段不能唯一确定一条记录");
            if (!problem.isEmpty()) {
                result.failed = 1;
                // Rows are numbered from 1 in messages, and failed counts only this row.
                result.messages << QStringLiteral("第%1行：%2").arg(rowOf[from + i] + 1).arg(problem);
                return false;
            }
            if (change.kind == RowChange::Kind::Insert) serials[rowOf[from + i]] = r.insertId;
        }
        // When the database answered fewer statements than were sent, the first unanswered
        // statement's row is named.
        if (results.size() < batch.size()) {
            result.failed = 1;
            result.messages << QStringLiteral("第%1行：未能保存").arg(rowOf[from + results.size()] + 1);
            return false;
        }
    }
    // Serials are reported for inserts only, in row order.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].kind == RowChange::Kind::Insert) result.insertedSerials.push_back(serials[i]);
    }
    return true;
}

ApplyResult ApplyEngine::apply(const QString& tableName, const QStringList& key,
                               const std::vector<RowChange>& changes, const ApplyRecorder& record) {
    ApplyResult result;
    const sql::TableDef* table = m_translator.schema().table(tableName);
    // An unknown table counts every row failed, before any savepoint is opened.
    if (!table) {
        result.failed = int(changes.size());
        result.messages << QStringLiteral("未知的表 %1").arg(tableName);
        return result;
    }
    QString error;
    if (!m_db.savepoint(QStringLiteral("cx_apply"), &error)) {
        result.failed = int(changes.size());
        result.messages << error;
        return result;
    }
    // Every row is checked before any is sent: one refused row refuses the
    // whole apply.
    std::vector<db::BatchStatement> statements;
    std::vector<size_t> rowOf; // statement -> row
    // Every row is checked and each refusal gets its own message, so one answer names all refused
    // rows; any refusal keeps store from running.
    for (size_t i = 0; i < changes.size(); ++i) {
        db::BatchStatement statement;
        QString problem = statementOf(*table, key, changes[i], statement);
        if (!problem.isEmpty()) {
            ++result.failed;
            result.messages << QStringLiteral("第%1行：%2").arg(i + 1).arg(problem);
        } else if (statement.translation) {
            statements.push_back(std::move(statement));
            rowOf.push_back(i);
        }
    }
    // When the table has no serial column, the inserts' serials are reported as -1.
    if (!result.failed && store(changes, statements, rowOf, result) && table->serial.isEmpty())
        std::fill(result.insertedSerials.begin(), result.insertedSerials.end(), -1);
    // The recorder runs only after every row is stored and before the savepoint is released; if it
    // fails, every row counts as failed and the rows are rolled back.
    if (!result.failed && record) {
        if (QString problem = record(result); !problem.isEmpty()) {
            result.failed = int(changes.size());
            result.messages << problem;
        }
    }
    // Rolling back to the savepoint undoes every statement of this apply; insertedSerials is reset
    // to one -1 per insert.
    if (result.failed) {
        m_db.rollbackToSavepoint(QStringLiteral("cx_apply"));
        // Serials were given to none of the inserts.
        const auto inserts = std::count_if(changes.begin(), changes.end(), [](const RowChange& c) {
            return c.kind == RowChange::Kind::Insert;
        });
        result.insertedSerials.assign(size_t(inserts), -1);
    } else if (!m_db.releaseSavepoint(QStringLiteral("cx_apply"), &error)) {
        result.failed = int(changes.size());
        result.messages << error;
    }
    return result;
}

} // namespace corvexa::server
