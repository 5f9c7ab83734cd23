#include "db/database.h"

#include "db/pgdatabase.h"
#include "db/sqlitedatabase.h"

namespace corvexa::db {

QDateTime Database::now() const {
    if (m_clock) return m_clock();
    QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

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

bool Database::savepoint(const QString& name, QString* error) {
    return exec(QStringLiteral("SAVEPOINT ") + name, error);
}

bool Database::releaseSavepoint(const QString& name, QString* error) {
    return exec(QStringLiteral("RELEASE ") + name, error);
}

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
