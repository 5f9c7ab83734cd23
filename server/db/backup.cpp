#include "backup.h"

#include "database.h"
#include "migrate.h"
#include "sql/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvexa::db {

namespace {
bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

bool copyInSnapshot(Database& from, const QString& partFile, QString* error) {
    auto to = openDatabase(QStringLiteral("sqlite:") + partFile, error);
    if (!to || !to->createSchema(sql::Schema::standard(), error)) return false;
    QString message;
    if (!from.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), &message))
        return fail(error, message);
    const bool copied = copyDatabase(from, *to, sql::Schema::standard(), error);
    from.exec(QStringLiteral("COMMIT"));
    return copied;
}
} // namespace

bool backupDatabase(const QString& url, const QString& file, QString* error) {
    const QString target = QFileInfo(file).absoluteFilePath();
    if (QFileInfo::exists(target)) return fail(error, QStringLiteral("备份文件已存在：%1").arg(target));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    auto from = openDatabase(url, error);
    if (!from) return false;
    bool done = false;
    if (from->backend() == sql::Backend::SQLite) {
        QString quoted = QDir::toNativeSeparators(part);
        quoted.replace(u'\'', QStringLiteral("''"));
        done = from->exec(QStringLiteral("VACUUM INTO '%1'").arg(quoted), error);
    } else {
        done = copyInSnapshot(*from, part, error);
    }
    if (done && !QFile::rename(part, target))
        done = fail(error, QStringLiteral("备份文件不能写入：%1").arg(target));
    if (!done) QFile::remove(part);
    return done;
}

} // namespace corvexa::db
