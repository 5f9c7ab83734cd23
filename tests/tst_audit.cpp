// The audit trail: every change a session makes is recorded with it, in the
// same transaction, and no session can read or change the trail. The real
// server over the demo records, on each engine; the printout through
// "corvexa-server audit".
#include "common/blockingclient.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "serverprocess.h"
#include "sql/translator.h"
#include "wirechanges.h"

#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace corvexa;
using test::change;
using test::fields;

namespace {

// One Sys_Audit row, with its Changes JSON parsed into an object.
struct AuditRow {
    QString login, dzzId, table, key, kind;
    QJsonObject changes;
};

// The message text of an answer, used for failure output.
QString text(const wire::Message& m) {
    return m.body.value(QStringLiteral("message")).toString();
}

} // namespace

// One server process serves all tests, over a demo-populated database. Audit rows accumulate
// across tests, so each test counts first and inspects only newer rows.
class TestAudit : public QObject {
    Q_OBJECT
    test::ScratchDatabase m_scratch;
    sql::Translator m_tr{sql::Schema::standard(), test::backend()};
    QProcess m_server;
    quint16 m_port = 0;

    // Opens its own connection outside the server, so it can read Sys_Audit, which sessions
    // cannot.
    db::QueryResult direct(const QString& statement) {
        auto db = m_scratch.open();
        return db->run(*m_tr.translate(statement));
    }
    // Returns −1 when the count query fails.
    qint64 auditCount() {
        const db::QueryResult r = direct(QStringLiteral("Select Count(*) from Sys_Audit"));
        return r.ok ? r.rows.at(0).at(0).toLongLong() : -1;
    }
    // The rows recorded after the first `skip`, oldest first.
    QList<AuditRow> auditRows(qint64 skip) {
        // Rows are ordered by SN and the first skip are dropped by position.
        const db::QueryResult r = direct(QStringLiteral(
            "Select LoginName,DZZ_ID,TableName,KeyText,ChangeKind,Changes from Sys_Audit order by SN"));
        QList<AuditRow> out;
        // If the query failed, the loop ends at once and the list is empty.
        for (size_t i = size_t(skip); r.ok && i < r.rows.size(); ++i) {
            const auto& row = r.rows[i];
            out.push_back({row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(),
                           row[4].toString(), QJsonDocument::fromJson(row[5].toString().toUtf8()).object()});
        }
        return out;
    }
    // Connects to the local server, says hello and logs in with the demo password; the default
    // user is admin.
    bool loggedIn(wire::BlockingClient& c, const QString& user = QStringLiteral("admin")) {
        return c.connectTo(QStringLiteral("127.0.0.1"), m_port) && c.hello() &&
               c.login(user, QStringLiteral("demo")) == u"ok";
    }
    static wire::Message run(wire::BlockingClient& c, const QString& statement) {
        return c.open(QStringLiteral("DSP_Temp"), {}, statement);
    }
    // An apply request carries the provider, the command that selects the rows, and the changes.
    static wire::Message apply(wire::BlockingClient& c, const QString& command, const QCborArray& changes) {
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
        body.insert(QStringLiteral("command"), command);
        body.insert(QStringLiteral("changes"), changes);
        return c.request(QStringLiteral("apply"), body);
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.error()));
        {
            auto db = m_scratch.open();
            QString error;
            QVERIFY2(db && demo::populate(*db, {0, QDate(2026, 7, 10)}, &error), qPrintable(error));
        }
        // The server's own writes are no session's changes.
        QCOMPARE(auditCount(), 0);
        // The server starts only after the zero count is checked, so any later row comes from a
        // session.
        QVERIFY(test::startServer(m_server, m_scratch.url(), m_port,
                                  {QStringLiteral("--login-failures"), QStringLiteral("0")}));
    }
    void cleanupTestCase() {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // Ad-hoc statements and applies: one row per changed record, with the
    // login, its organization, the table and key, and only the fields that
    // changed, old and new.
    void changesAreRecorded() {
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c));
        const qint64 before = auditCount();

        // Insert, rename and delete the same Sys_SQL record: three audit rows under one key.
        QVERIFY(run(c, QStringLiteral("Insert into Sys_SQL (TempType,TempName,SQLText,UserID) values "
                                      "('QUERY','审计测试','Select 1',1)"))
                    .kind == u"done");
        QVERIFY(
            run(c, QStringLiteral("Update Sys_SQL set TempName='改了名' where TempName='审计测试'")).kind ==
            u"done");
        QVERIFY(run(c, QStringLiteral("Delete from Sys_SQL where TempName='改了名'")).kind == u"done");

        // Reads a member's current mobile directly so the apply's original matches. A stored NULL
        // is sent as an empty Value.
        const db::QueryResult member = direct(QStringLiteral(
            "Select DY_ID,LX_Mobile from Stud_DYInfo where DY_ID like 'X01-%' order by DY_ID"));
        QVERIFY(member.ok && !member.rows.empty());
        const QString id = member.rows[0][0].toString();
        const QVariant oldMobile = member.rows[0][1];
        const wire::Message applied =
            apply(c, QStringLiteral("Select * from Stud_DYInfo where DY_ID='%1'").arg(id),
                  {change("update", fields({{"LX_Mobile", Value::fromText(QStringLiteral("13800000001"))}}),
                          fields({{"DY_ID", Value::fromText(id)},
                                  {"LX_Mobile",
                                   oldMobile.isNull() ? Value() : Value::fromText(oldMobile.toString())}}))});
        QVERIFY2(applied.kind == u"applied" && applied.body.value(QStringLiteral("failed")).toInteger() == 0,
                 qPrintable(text(applied)));

        const QList<AuditRow> rows = auditRows(before);
        // Three statements plus one applied row.
        QCOMPARE(rows.size(), 4);
        for (const AuditRow& row : rows) {
            QCOMPARE(row.login, QStringLiteral("admin"));
            QCOMPARE(row.dzzId, QStringLiteral("01"));
        }
        // The inserted record is keyed by the serial the server gave it. That serial is the new
        // side of the SN pair, and all three Sys_SQL rows share the key.
        const QString templateKey = rows[0].key;
        QVERIFY2(templateKey.startsWith(QStringLiteral("SN=")), qPrintable(templateKey));
        const QJsonValue serial = rows[0].changes.value(QStringLiteral("SN")).toArray().at(1);
        QCOMPARE(templateKey, QStringLiteral("SN=%1").arg(serial.toInteger()));
        struct Expected {
            const char* table;
            const char* kind;
            QString key;
            QJsonObject changes;
        };
        // Each changed field is recorded as [old, new].
        auto pair = [](const QJsonValue& before, const QJsonValue& after) {
            return QJsonArray{before, after};
        };
        // An insert has null old values and a delete null new ones. Updates list only changed
        // fields, so the apply row omits the DY_ID it matched on.
        const Expected expected[] = {
            {"Sys_SQL", "insert", templateKey,
             QJsonObject{{"SN", pair(QJsonValue::Null, serial)},
                         {"TempType", pair(QJsonValue::Null, "QUERY")},
                         {"TempName", pair(QJsonValue::Null, "审计测试")},
                         {"SQLText", pair(QJsonValue::Null, "Select 1")},
                         {"UserID", pair(QJsonValue::Null, 1)}}},
            {"Sys_SQL", "update", templateKey, QJsonObject{{"TempName", pair("审计测试", "改了名")}}},
            {"Sys_SQL", "delete", templateKey,
             QJsonObject{{"SN", pair(serial, QJsonValue::Null)},
                         {"TempType", pair("QUERY", QJsonValue::Null)},
                         {"TempName", pair("改了名", QJsonValue::Null)},
                         {"SQLText", pair("Select 1", QJsonValue::Null)},
                         {"UserID", pair(1, QJsonValue::Null)}}},
            {"Stud_DYInfo", "update", QStringLiteral("DY_ID=") + id,
             QJsonObject{{"LX_Mobile", pair(QJsonValue::fromVariant(oldMobile), "13800000001")}}},
        };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[i].table, QString::fromLatin1(expected[i].table));
            QCOMPARE(rows[i].kind, QString::fromLatin1(expected[i].kind));
            QCOMPARE(rows[i].key, expected[i].key);
            QCOMPARE(rows[i].changes, expected[i].changes);
        }
    }

    // A password change is recorded as a change, never with the password.
    void passwordsStayOut() {
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c, QStringLiteral("makesi")));
        const qint64 before = auditCount();
        // Password and telephone change in one statement; the telephone is recorded in clear, the
        // password masked on both sides.
        const wire::Message changed =
            run(c, QStringLiteral(
                       "Update DZZ_Users set LoginPSWD='Zhimima9', TEL='025-1234' where LoginName='makesi'"));
        QVERIFY2(changed.kind == u"done", qPrintable(text(changed)));
        const QList<AuditRow> rows = auditRows(before);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].table, QStringLiteral("DZZ_Users"));
        QCOMPARE(rows[0].changes.value(QStringLiteral("LoginPSWD")).toArray(),
                 (QJsonArray{"******", "******"}));
        QCOMPARE(rows[0].changes.value(QStringLiteral("TEL")).toArray().at(1).toString(),
                 QStringLiteral("025-1234"));
        // Searches the whole trail for the new password and for the old one as a quoted JSON
        // string.
        const db::QueryResult all = direct(QStringLiteral("Select Changes from Sys_Audit"));
        for (const auto& row : all.rows) {
            QVERIFY(!row[0].toString().contains(QStringLiteral("Zhimima9"), Qt::CaseInsensitive));
            QVERIFY(!row[0].toString().contains(QStringLiteral("\"demo\""), Qt::CaseInsensitive));
        }
        // Restores the demo password so later logins as makesi still succeed.
        QVERIFY(
            run(c, QStringLiteral("Update DZZ_Users set LoginPSWD='demo' where LoginName='makesi'")).kind ==
            u"done");
    }

    // What is not stored leaves no audit row: a rolled-back transaction, a
    // refused statement, an apply whose last row fails.
    void undoneChangesLeaveNoRow() {
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c));
        const qint64 before = auditCount();
        const QString insert = QStringLiteral("Insert into Sys_SQL (TempType,TempName,SQLText,UserID) values "
                                              "('QUERY','回滚测试','Select 1',1)");
        QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        QVERIFY(run(c, insert).kind == u"done");
        QCOMPARE(c.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        // A statement the database refuses half-way: the rows it changed
        // before the duplicate key are undone with their audit rows.
        const db::QueryResult branch =
            direct(QStringLiteral("Select ZB_ID from DZB_XS where DZZ_ID='01' order by ZB_ID"));
        QVERIFY(branch.ok && branch.rows.size() >= 2);
        const wire::Message duplicate =
            run(c, QStringLiteral("Update DZB_XS set ZB_ID='%1', ZB_Name='同一个' where DZZ_ID='01'")
                       .arg(branch.rows[0][0].toString()));
        QCOMPARE(duplicate.kind, QStringLiteral("error"));
        // The second insert lacks TempName and must fail, taking the first insert of the same
        // apply with it.
        const wire::Message failed =
            apply(c, QStringLiteral("Select * from Sys_SQL where SN=-1"),
                  {change("insert",
                          fields({{"TempType", Value::fromText(QStringLiteral("QUERY"))},
                                  {"TempName", Value::fromText(QStringLiteral("回滚测试"))},
                                  {"UserID", Value::fromInt(1)}}),
                          {}),
                   change("insert",
                          fields({{"TempType", Value::fromText(QStringLiteral("QUERY"))},
                                  {"UserID", Value::fromInt(1)}}),
                          {})});
        QVERIFY(failed.body.value(QStringLiteral("failed")).toInteger() > 0);
        // Neither the rolled-back insert, the refused update nor the failed apply left a row.
        QCOMPARE(auditCount(), before);
        // And a committed one is there.
        QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        QVERIFY(run(c, insert).kind == u"done");
        QVERIFY(run(c, QStringLiteral("Delete from Sys_SQL where TempName='回滚测试'")).kind == u"done");
        QCOMPARE(c.call(QStringLiteral("CommitTrans")).kind, QStringLiteral("done"));
        QCOMPARE(auditCount(), before + 2);
    }

    // No statement of a session reads or changes the trail, however it is
    // written; the trail stays as it was.
    void sessionsCannotReachTheTrail_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("read") << "Select * from Sys_Audit";
        QTest::newRow("count") << "Select Count(*) AS N from Sys_Audit";
        // Sys_Audit is reached only through a sub-select, so the check must look beyond the main
        // table.
        QTest::newRow("in a sub-select")
            << "Select DY_ID from Stud_DYInfo where DY_ID in (Select KeyText from Sys_Audit)";
        QTest::newRow("joined") << "Select A.KeyText from DZZ_List D, Sys_Audit A where A.DZZ_ID=D.DZZ_ID";
        QTest::newRow("delete") << "Delete from Sys_Audit";
        QTest::newRow("update") << "Update Sys_Audit set LoginName='nobody'";
        QTest::newRow("insert")
            << "Insert into Sys_Audit (ChangeTime,LoginName) values ('2026-01-01','nobody')";
        // Would copy trail contents into a table sessions can read.
        QTest::newRow("insert select")
            << "Insert into Sys_SQL (TempType,TempName,SQLText,UserID) Select 'QUERY', "
               "LoginName, Changes, 1 from Sys_Audit";
        // Nor the record of stored applies kept beside it.
        QTest::newRow("applies read") << "Select ApplyID, Serials from Sys_Applied";
        QTest::newRow("applies deleted") << "Delete from Sys_Applied";
        QTest::newRow("applies written")
            << "Insert into Sys_Applied (ApplyID,UserID,AppliedAt) values ('x',1,'2026-01-01')";
    }
    void sessionsCannotReachTheTrail() {
        QFETCH(QString, statement);
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c));
        // Snapshot of the trail to prove the statement changed nothing.
        const db::QueryResult before =
            direct(QStringLiteral("Select SN,LoginName,Changes from Sys_Audit order by SN"));
        const wire::Message answer = run(c, statement);
        QCOMPARE(answer.kind, QStringLiteral("error"));
        QVERIFY2(text(answer).contains(QStringLiteral("不能读取或修改")), qPrintable(text(answer)));
        QCOMPARE(direct(QStringLiteral("Select SN,LoginName,Changes from Sys_Audit order by SN")).rows,
                 before.rows);
    }

    // The printout: everything, or one organization's, one table's, or the
    // changes since a day.
    void auditCommandFilters_data() {
        // Each row gives the command's filter arguments, the organization and table every line
        // must show, and whether the output must be empty.
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<QString>("onlyOrg");
        QTest::addColumn<QString>("onlyTable");
        QTest::addColumn<bool>("none");
        // No change can be dated tomorrow, so that filter must print nothing.
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        QTest::newRow("all") << QStringList{} << QString() << QString() << false;
        QTest::newRow("organization")
            << QStringList{QStringLiteral("--org"), QStringLiteral("02")} << "02" << QString() << false;
        // The table is given in lower case but must match DZB_XS.
        QTest::newRow("table") << QStringList{QStringLiteral("--table"), QStringLiteral("dzb_xs")}
                               << QString() << "DZB_XS" << false;
        QTest::newRow("since today") << QStringList{QStringLiteral("--since"),
                                                    QDate::currentDate().toString(Qt::ISODate)}
                                     << QString() << QString() << false;
        QTest::newRow("since tomorrow")
            << QStringList{QStringLiteral("--since"), tomorrow} << QString() << QString() << true;
    }
    void auditCommandFilters() {
        QFETCH(QStringList, filter);
        QFETCH(QString, onlyOrg);
        QFETCH(QString, onlyTable);
        QFETCH(bool, none);
        {
            // Changes by two organizations in two tables.
            wire::BlockingClient admin(10000), other(10000);
            QVERIFY(loggedIn(admin) && loggedIn(other, QStringLiteral("jingguan")));
            QVERIFY(
                run(admin, QStringLiteral("Update DZB_XS set ZB_Index=ZB_Index+1 where DZZ_ID='01'")).kind ==
                u"done");
            QVERIFY(
                run(other, QStringLiteral("Update DZB_XS set ZB_Index=ZB_Index+1 where DZZ_ID='02'")).kind ==
                u"done");
            // The data tag differs for each row, so the field really changes every time the test
            // runs.
            QVERIFY(run(other, QStringLiteral("Update DZZ_List set DZZ_TEL='%1' where DZZ_ID='02'")
                                   .arg(QTest::currentDataTag()))
                        .kind == u"done");
        }
        QProcess audit;
        // Runs the server binary that sits beside the test, with the audit subcommand on the same
        // database.
        audit.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                    QStringList{QStringLiteral("audit"), QStringLiteral("--db"), m_scratch.url()} + filter);
        QVERIFY(audit.waitForFinished(60000));
        QCOMPARE(audit.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(audit.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.isEmpty(), none);
        if (none) return;
        // With neither an organization nor a table filter, every trail row is printed (today's
        // filter included, since all rows are from today); either filter prints fewer.
        QCOMPARE(lines.size() == auditCount(), onlyOrg.isEmpty() && onlyTable.isEmpty());
        QSet<QString> organizations;
        for (const QString& line : lines) {
            const QStringList cells = line.split(u'\t');
            // Seven tab-separated cells: the time first, the organization third, the table fourth
            // and the changes JSON last.
            QCOMPARE(cells.size(), 7);
            QVERIFY2(QDateTime::fromString(cells[0], QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(),
                     qPrintable(line));
            organizations << cells[2];
            if (!onlyOrg.isEmpty()) QCOMPARE(cells[2], onlyOrg);
            if (!onlyTable.isEmpty()) QCOMPARE(cells[3], onlyTable);
            QVERIFY2(QJsonDocument::fromJson(cells[6].toUtf8()).isObject(), qPrintable(line));
        }
        // Unfiltered by organization, lines from both logins must appear.
        if (onlyOrg.isEmpty()) QVERIFY(organizations.size() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
