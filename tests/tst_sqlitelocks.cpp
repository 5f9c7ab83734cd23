// Sessions of one SQLite file: the log is written ahead (readers never wait
// for a writer) and a writer waits for another's lock instead of failing.
#include "db/sqlitedatabase.h"
#include "sql/schema.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <thread>

using namespace corvexa;

class TestSqliteLocks : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("locks.sqlite")); }

private slots:
    void initTestCase() {
        db::SqliteDatabase d;
        QString error;
        QVERIFY2(d.open(path(), &error) && d.createSchema(sql::Schema::standard(), &error),
                 qPrintable(error));
    }

    void writeAheadLog() {
        db::SqliteDatabase d;
        QVERIFY(d.open(path()));
        QCOMPARE(pragma(d, "journal_mode"), QStringLiteral("wal"));
    }

    // A writer that finds the file locked waits until the holder commits,
    // and a reader is not held up meanwhile.
    void writerWaitsForTheLock() {
        db::SqliteDatabase holder, writer, reader;
        QVERIFY(holder.open(path()) && writer.open(path()) && reader.open(path()));
        QString error;
        QVERIFY2(holder.beginTransaction(&error), qPrintable(error));
        QVERIFY(holder.exec(QStringLiteral("INSERT INTO DZZ_List (DZZ_ID, DZZ_Name) VALUES ('91', 'holder')"),
                            &error));
        std::thread commit([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.exec(QStringLiteral("COMMIT"));
        });
        QVERIFY2(reader.exec(QStringLiteral("SELECT count(*) FROM DZZ_List"), &error), qPrintable(error));
        const bool wrote = writer.exec(
            QStringLiteral("INSERT INTO DZZ_List (DZZ_ID, DZZ_Name) VALUES ('92', 'writer')"), &error);
        commit.join();
        QVERIFY2(wrote, qPrintable(error));
        QCOMPARE(pragma(reader, "count(*) FROM DZZ_List WHERE DZZ_ID IN ('91', '92')", "SELECT "),
                 QStringLiteral("2"));
    }

private:
    // The first value of "PRAGMA what" (or of another statement).
    static QString pragma(db::SqliteDatabase& d, const char* what, const char* verb = "PRAGMA ") {
        QString mode;
        sqlite3_exec(
            d.handle(), (QByteArray(verb) + what).constData(),
            [](void* out, int, char** values, char**) {
                *static_cast<QString*>(out) = QString::fromUtf8(values[0]);
                return 0;
            },
            &mode, nullptr);
        return mode;
    }
};

QTEST_GUILESS_MAIN(TestSqliteLocks)
#include "tst_sqlitelocks.moc"
