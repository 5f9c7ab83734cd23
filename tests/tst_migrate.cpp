// Moving an office's records from its SQLite file into another database, and
// back again, keeps every row and every value.
#include "db/backup.h"
#include "db/migrate.h"
#include "db/sqlitedatabase.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "sql/schema.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace corvexa;

namespace {

// Turns one cell into text so that rows read from two different backends compare equal. Null gets
// its own marker, apart from empty text. Date-times keep only the seconds-level fixed format.
// Doubles print with 15 significant digits, so 0.1 reads "0.1" on both sides. Booleans become
// "1"/"0", so they read the same as the integers 1 and 0.
QString cellText(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// Every row of every table, in key order, as text.
QHash<QString, QStringList> contents(db::Database& database) {
    // The translator is built for this database's own backend, so the same Select text works on
    // the SQLite file and on the scratch database alike.
    sql::Translator translator(sql::Schema::standard(), database.backend());
    QHash<QString, QStringList> out;
    for (const auto& table : sql::Schema::standard().tables()) {
        QStringList columns;
        for (const auto& c : table.columns)
            columns << c.name;
        // Rows are sorted by the serial column if the table has one, else by its key, else by all
        // columns. For example, a table with no serial and key {A,B} sorts by A,B. This makes row
        // i of the source and row i of the target the same record.
        const QStringList order =
            table.serial.isEmpty() ? (table.key.isEmpty() ? columns : table.key) : QStringList{table.serial};
        auto t = translator.translate(QStringLiteral("Select %1 from %2 order by %3")
                                          .arg(columns.join(u','), table.name, order.join(u',')),
                                      {true, true});
        const db::QueryResult r = database.run(*t);
        // A failing query becomes a single marker row instead of stopping. The comparison then
        // reports that table by name, with the backend's error text.
        if (!r.ok) {
            out[table.name] << QStringLiteral("<error %1>").arg(r.error);
            continue;
        }
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const auto& v : row)
                cells << cellText(v);
            // Each row becomes one '|'-joined line, so a whole row is compared as a single string.
            out[table.name] << cells.join(u'|');
        }
    }
    return out;
}

// Only tables named in want are checked, and extra tables in got are ignored. A table missing from
// got reads as an empty list, so it fails the row-count check.
void compareContents(const QHash<QString, QStringList>& got, const QHash<QString, QStringList>& want) {
    for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
        const QStringList rows = got.value(it.key());
        QVERIFY2(rows.size() == it->size(),
                 qPrintable(
                     QStringLiteral("%1: %2 rows, want %3").arg(it.key()).arg(rows.size()).arg(it->size())));
        // The size check returns first on a mismatch, so this loop runs only when both lists are
        // the same length. It reports the first differing row with a 1-based number.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY2(rows[i] == it->at(i), qPrintable(QStringLiteral("%1 row %2:\n got  %3\n want %4")
                                                          .arg(it.key())
                                                          .arg(i + 1)
                                                          .arg(rows[i], it->at(i))));
    }
}

} // namespace

// The slots share one temporary directory for their SQLite files. Each slot opens its own scratch
// database.
class TestMigrate : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Creates the file in the temporary directory and puts the standard schema in it. Returns null
    // if either step fails, so each caller can QVERIFY the result.
    std::unique_ptr<db::SqliteDatabase> sqliteFile(const QString& name) {
        auto d = std::make_unique<db::SqliteDatabase>();
        if (!d->open(m_dir.filePath(name)) || !d->createSchema(sql::Schema::standard())) return nullptr;
        return d;
    }

private slots:
    void roundTripKeepsEveryValue() {
        auto source = sqliteFile(QStringLiteral("office.sqlite"));
        QVERIFY(source);
        QString error;
        QVERIFY2(demo::populate(*source, {0, QDate(2026, 7, 10)}, &error), qPrintable(error));
        const auto original = contents(*source);
        // More than 100 members makes sure the demo data is large enough that a copy which drops
        // rows would show.
        QVERIFY(original.value(QStringLiteral("Stud_DYInfo")).size() > 100);

        test::ScratchDatabase scratch;
        auto target = scratch.open();
        QVERIFY2(target, qPrintable(scratch.error()));
        qint64 copied = 0;
        // The progress callback is given a table name and a row count; the counts are summed
        // across tables and must exceed 1000.
        QVERIFY2(db::copyDatabase(*source, *target, sql::Schema::standard(), &error,
                                  [&](const QString&, qint64 rows) { copied += rows; }),
                 qPrintable(error));
        QVERIFY(copied > 1000);
        compareContents(contents(*target), original);

        // A second copy into a database that holds records is refused and changes nothing.
        QVERIFY(!db::copyDatabase(*source, *target, sql::Schema::standard(), &error));
        // The refusal must come with its fixed message, and the comparison after it shows the
        // target was left as it was.
        QVERIFY2(error.contains(QStringLiteral("已有记录")), qPrintable(error));
        compareContents(contents(*target), original);

        // And back into a new file: the same rows again.
        auto back = sqliteFile(QStringLiteral("back.sqlite"));
        QVERIFY(back);
        // Copying the target back into a fresh file and comparing with the original shows that
        // values survive both directions.
        QVERIFY2(db::copyDatabase(*target, *back, sql::Schema::standard(), &error), qPrintable(error));
        compareContents(contents(*back), original);
    }

    // A batch stops at its first failing row, says why and how many rows
    // went in; the transaction around it is then given up with none of them.
    void batchStopsAtTheFirstFailure() {
        test::ScratchDatabase scratch;
        auto d = scratch.open();
        QVERIFY2(d, qPrintable(scratch.error()));
        sql::Translator tr(sql::Schema::standard(), d->backend());
        const QStringList columns{QStringLiteral("DZZ_ID"), QStringLiteral("DZZ_Name")};
        auto insert = tr.translate(
            QStringLiteral("Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES (:DZZ_ID,:DZZ_Name)"), {true});
        QVERIFY(insert->ok);
        // Two base-36 characters give distinct codes for every i below 1296, and 1200 fits. For
        // example, i=700 gives digits[19] and digits[16], which is "JG".
        const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        std::vector<std::vector<QVariant>> batch;
        for (int i = 0; i < 1200; ++i) {
            const QStringList row{QString(digits[i / 36]) + digits[i % 36], QStringLiteral("组织%1").arg(i)};
            std::vector<QVariant> values;
            // Values go in the order of the translated statement's parameter list, not the column
            // list. indexOf maps each parameter name to its field in the row.
            for (const QString& p : insert->parameters)
                values.push_back(row[columns.indexOf(p)]);
            batch.push_back(values);
        }
        // Row 700 repeats row 3's code. Rows 0 to 699 go in, and row 700 is the first to fail, so
        // r.changes must be 700.
        batch[700] = batch[3]; // a second organization with the same code
        QString error;
        QVERIFY2(d->beginTransaction(&error), qPrintable(error));
        // Statement rollback is switched off only for this transaction. It is restored after the
        // explicit ROLLBACK, so later runs on d use the default.
        d->setStatementRollback(false);
        const db::QueryResult r = d->runBatch(*insert, batch);
        QVERIFY(d->exec(QStringLiteral("ROLLBACK")));
        d->setStatementRollback(true);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.changes, qint64(700));
        const db::QueryResult count = d->run(*tr.translate(QStringLiteral("Select Count(*) from DZZ_List")));
        QVERIFY2(count.ok, qPrintable(count.error));
        // A count of zero after ROLLBACK shows that all 700 inserted rows were discarded.
        QCOMPARE(count.rows.at(0).at(0).toLongLong(), qint64(0));
    }

    // Serials go on after the highest one copied.
    void serialsContinue() {
        // The three inserts take serials up to 3, and deleting the first leaves two rows. The next
        // serial in the target must then follow the highest copied, giving 4, not the row count
        // plus one, which would give 3.
        auto source = sqliteFile(QStringLiteral("serials.sqlite"));
        QVERIFY(source);
        sql::Translator from(sql::Schema::standard(), source->backend());
        for (int i = 0; i < 3; ++i)
            QVERIFY(source
                        ->run(*from.translate(
                            QStringLiteral("Insert into Sys_SQL (TempType,TempName,SQLText,UserID) "
                                           "VALUES ('XS','模板%1','Select 1',1)")
                                .arg(i)))
                        .ok);
        QVERIFY(
            source->run(*from.translate(QStringLiteral("Delete from Sys_SQL where TempName='模板0'"))).ok);

        test::ScratchDatabase scratch;
        auto target = scratch.open();
        QVERIFY2(target, qPrintable(scratch.error()));
        QString error;
        QVERIFY2(db::copyDatabase(*source, *target, sql::Schema::standard(), &error), qPrintable(error));
        sql::Translator to(sql::Schema::standard(), target->backend());
        auto r = target->run(*to.translate(QStringLiteral(
            "Insert into Sys_SQL (TempType,TempName,SQLText,UserID) VALUES ('XS','新模板','Select 2',1)")));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(target->lastInsertId(), qint64(4));
    }

    // A backup taken while another connection keeps entering members (each
    // record and its current row in one transaction) shows one moment: every
    // member in it has his current row; its serials go on after the highest.
    void backupWhileWriting() {
        test::ScratchDatabase scratch;
        auto source = scratch.open();
        QVERIFY2(source, qPrintable(scratch.error()));
        QString error;
        QVERIFY2(demo::populate(*source, {0, QDate(2026, 7, 10)}, &error), qPrintable(error));

        // stop and written are atomics shared with the writer thread. writerError is read only
        // after join, so the two threads never touch it at the same time.
        std::atomic<bool> stop = false;
        std::atomic<int> written = 0;
        QString writerError;
        std::thread writer([&] {
            // The writer opens its own connection from the scratch URL. If that fails, it returns
            // with writerError set, and the check after join catches it.
            auto db = db::openDatabase(scratch.url(), &writerError);
            if (!db) return;
            sql::Translator t(sql::Schema::standard(), db->backend());
            for (int i = 0; !stop && i < 100000; ++i) {
                // Ids are "X01-8" plus i padded to five digits, so i=42 gives "X01-800042". Every
                // one matches the like 'X01-8%' filter below.
                const QString id = QStringLiteral("X01-8%1").arg(i, 5, 10, QLatin1Char('0'));
                bool ok = db->beginTransaction(&writerError);
                ok = ok && db->run(*t.translate(QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name) "
                                                               "VALUES ('%1','备份%2')")
                                                    .arg(id)
                                                    .arg(i)))
                               .ok;
                // Both inserts share one transaction, so a backup taken at one moment holds both
                // rows of a member or neither.
                ok = ok &&
                     db->run(*t.translate(QStringLiteral("Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) "
                                                         "VALUES ('%1','01','S01-0001')")
                                              .arg(id)))
                         .ok;
                ok = ok && db->exec(QStringLiteral("COMMIT"), &writerError);
                if (!ok) {
                    // If the failing step left no message, the loop index is recorded, so the test
                    // failure still says where the writer stopped.
                    if (writerError.isEmpty()) writerError = QStringLiteral("insert failed at %1").arg(i);
                    return;
                }
                ++written;
            }
        });
        // Waiting for 20 commits ensures the backup has written members to check.
        while (written < 20)
            QThread::msleep(5);
        // The backend's number in the name keeps backups from different backends apart in the
        // shared directory.
        const QString file = m_dir.filePath(QStringLiteral("backup-%1.sqlite").arg(int(test::backend())));
        const bool backedUp = db::backupDatabase(scratch.url(), file, &error);
        // written is sampled after the backup returns. A later rise shows the writer was still
        // committing, so the backup never blocked it.
        const int before = written;
        QThread::msleep(50);
        stop = true;
        writer.join();
        QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
        QVERIFY2(backedUp, qPrintable(error));
        QVERIFY2(written > before, "the writer went on during the backup");
        // After a successful backup, no ".part" file may be left beside the finished one.
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));

        db::SqliteDatabase copy;
        QVERIFY(copy.open(file));
        sql::Translator t(sql::Schema::standard(), copy.backend());
        // Returns -1 when the query fails or yields no rows, so a broken query fails the checks
        // below instead of passing.
        auto scalar = [&](const QString& query) {
            const db::QueryResult r = copy.run(*t.translate(query));
            return r.ok && !r.rows.empty() ? r.rows[0][0].toLongLong() : -1;
        };
        const qint64 members =
            scalar(QStringLiteral("Select Count(*) from Stud_DYInfo where DY_ID like 'X01-8%'"));
        // At least 20 members, because the backup began after 20 commits. Fewer than written,
        // because the writer went on afterwards.
        QVERIFY(members >= 20);
        QVERIFY(members < written);
        // The join must count exactly as many as the members alone. Any member without his current
        // row would make the two counts differ.
        QCOMPARE(scalar(QStringLiteral("Select Count(*) from Stud_DYInfo A, Stud_XianYou B "
                                       "where A.DY_ID=B.DY_ID and A.DY_ID like 'X01-8%'")),
                 members);
        const qint64 highest = scalar(QStringLiteral("Select Max(SN) from Stud_XianYou"));
        QVERIFY(copy.run(*t.translate(QStringLiteral("Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) "
                                                     "VALUES ('X01-799999','01','S01-0001')")))
                    .ok);
        // A row inserted into the copy must get a serial above the highest one it holds, so the
        // copy's serials continue.
        QVERIFY(copy.lastInsertId() > highest);

        // An existing file is never overwritten.
        QVERIFY(!db::backupDatabase(scratch.url(), file, &error));
        // A second backup to the same path must fail, with its fixed message, leaving the existing
        // file in place.
        QVERIFY2(error.contains(QStringLiteral("已存在")), qPrintable(error));
    }
};

// Runs every private slot in order with no GUI. init and cleanup are not defined here, so each
// slot sets up its own databases.
QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
