/*
 * Writes a backup under a temporary .part name and renames it into place only when the copy
 * succeeded, so a failed backup leaves no file of the final name and its part is removed. SQLite
 * copies itself with VACUUM INTO; other engines are copied table by table into a new SQLite file
 * created with the standard schema. backupIntoFolder picks a fresh time-based name, backs up, then
 * prunes the older copies.
 */
#include "backup.h"

#include "database.h"
#include "migrate.h"
#include "sql/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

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
    // The read-only repeatable-read transaction makes every table copy see the same snapshot; it
    // is committed whether or not the copy succeeded.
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
    // Any part file left by a failed run is cleared first.
    QFile::remove(part);
    auto from = openDatabase(url, error);
    if (!from) return false;
    bool done = false;
    if (from->backend() == sql::Backend::SQLite) {
        QString quoted = QDir::toNativeSeparators(part);
        // The path goes into an SQL literal, so single quotes are doubled.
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

bool backupIntoFolder(const QString& url, const QString& folder, int keep, QString* written, QString* error) {
    QDir dir(folder);
    if (!dir.exists()) return fail(error, QStringLiteral("备份文件夹不存在：%1").arg(folder));
    QString file;
    // Two copies within one millisecond would share a name: the second waits.
    do {
        if (!file.isEmpty()) QThread::msleep(1);
        file = dir.absoluteFilePath(QDateTime::currentDateTimeUtc().toString(
            QStringLiteral("'corvexa-'yyyyMMdd-HHmmss.zzz'Z.sqlite'")));
    } while (QFileInfo::exists(file));
    if (!backupDatabase(url, file, error)) return false;
    if (written) *written = file;
    if (keep <= 0) return true;
    static const QRegularExpression copyName(QStringLiteral(R"(^corvexa-\d{8}-\d{6}\.\d{3}Z\.sqlite$)"));
    // Names sort by time, so in reverse order the newest come first, the new copy among them, and
    // mid(keep) is the older ones. For example, keep 3 with five copies deletes the two oldest.
    // The pattern leaves every other file alone.
    QStringList copies = dir.entryList(QDir::Files, QDir::Name | QDir::Reversed).filter(copyName);
    for (const QString& old : copies.mid(keep)) {
        if (!dir.remove(old))
            return fail(error, QStringLiteral("旧的备份文件不能删除：%1").arg(dir.absoluteFilePath(old)));
    }
    return true;
}

} // namespace corvexa::db
