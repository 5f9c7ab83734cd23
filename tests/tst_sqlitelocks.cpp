// Sessions of one SQLite file: the log is written ahead (readers never wait
// for a writer) and a writer waits for another's lock instead of failing.
#include "db/sqlitedatabase.h"
#include "sql/schema.h"
#include "sql/translator.h"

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

    // An update outside a transaction that would change nothing (the
    // program's keep-alive) is done by reading: it waits for no writer, not
    // even one whose transaction stays open, and counts the rows it matched as
    // SQLite would. One that changes a row, if only by a trailing blank, or
    // runs in a transaction, writes.
    void unchangingUpdateWaitsForNoWriter() {
        db::SqliteDatabase setup, holder, session;
        QVERIFY(setup.open(path()) && holder.open(path()) && session.open(path()));
        QString error;
        QVERIFY2(setup.exec(QStringLiteral("INSERT INTO DZZ_List (DZZ_ID, DZZ_Name) VALUES "
                                           "('81', '甲'), ('82', '乙'), ('83', '乙')"),
                            &error),
                 qPrintable(error));
        sql::Translator translator(sql::Schema::standard(), sql::Backend::SQLite);
        auto update = [&](const QString& text) {
            auto t = translator.translate(text);
            if (!t->ok) qWarning("%s", qPrintable(t->error.message));
            return session.run(*t, {});
        };
        QVERIFY2(holder.beginTransaction(&error), qPrintable(error));
        QVERIFY(holder.exec(QStringLiteral("INSERT INTO DZZ_List (DZZ_ID, DZZ_Name) VALUES ('84', 'h')"),
                            &error));
        db::QueryResult r =
            update(QStringLiteral("Update DZZ_List Set DZZ_Name='乙' where DZZ_ID in ('82','83')"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.changes, 2);
        r = update(QStringLiteral("Update DZZ_List Set DZZ_Name='丙' where DZZ_ID='99'"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.changes, 0);
        holder.exec(QStringLiteral("ROLLBACK"));

        struct Case {
            const char* statement;
            const char* names; // of 81, 82, 83 afterwards
        };
        const Case writes[] = {
            {"Update DZZ_List Set DZZ_Name='乙 ' where DZZ_ID='82'", "甲|乙 |乙"},
            {"Update DZZ_List Set DZZ_Name='乙' where DZZ_ID in ('82','83')", "甲|乙|乙"},
            {"Update DZZ_List Set DZZ_Name='甲' where DZZ_ID<>'99'", "甲|甲|甲"},
        };
        for (const Case& c : writes) {
            r = update(QString::fromUtf8(c.statement));
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(pragma(setup,
                            "group_concat(DZZ_Name, '|') FROM (SELECT DZZ_Name FROM DZZ_List "
                            "WHERE DZZ_ID IN ('81','82','83') ORDER BY DZZ_ID)",
                            "SELECT "),
                     QString::fromUtf8(c.names));
        }
        // In a transaction the update takes the write lock as any other.
        QVERIFY(session.beginTransaction(&error));
        r = update(QStringLiteral("Update DZZ_List Set DZZ_Name='甲' where DZZ_ID='81'"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.changes, 1);
        QVERIFY(session.exec(QStringLiteral("COMMIT")));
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
