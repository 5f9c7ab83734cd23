// The real server on a free port with a temporary database, spoken to through
// the wire as the desktop program does.
#include "common/blockingclient.h"
#include "common/wire.h"
#include "core/providers.h"
#include "db/database.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "serverprocess.h"
#include "sql/schema.h"
#include "wirechanges.h"

#include <QCborArray>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>
#include <thread>

using namespace corvexa;
using test::change;
using test::fields;

namespace {

// Connects only to the loopback address and bundles the greeting with the login, so each test
// needs a single check to reach a logged-in session.
class Client : public wire::BlockingClient {
public:
    Client() : BlockingClient(5000) {}
    bool connectTo(quint16 port) { return BlockingClient::connectTo(QStringLiteral("127.0.0.1"), port); }
    // The login is sent only if the greeting succeeds. The result is true only for the exact
    // answer "ok", so "wrong-password", "disabled" or "throttled" all give false here; tests that
    // need those answers call hello() and login() themselves.
    bool greetAndLogin(const QString& user, const QString& password) {
        return hello() && login(user, password) == u"ok";
    }
};

// Builds a CBOR parameter map from literal pairs. Keys are turned from Latin-1 into strings.
// Inserting an existing key again replaces its value, so the last pair wins. Example:
// params({{"ADZZ_ID", "05"}}) gives a map with one entry ADZZ_ID → "05", and {"AYear", 2026}
// stores an integer rather than text.
QCborMap params(std::initializer_list<std::pair<const char*, QCborValue>> list) {
    QCborMap m;
    for (const auto& [k, v] : list)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// Returns the named column of an answer as one string per row. If the rows are missing or the
// column is absent, it returns a single marker string instead. A comparison against the expected
// list then fails and prints the reason rather than indexing out of range.
QStringList column(const wire::Message& rows, const QString& name) {
    auto set = wire::decodeRowSet(rows.body.value(QStringLiteral("rows")));
    QStringList out;
    // When the answer has no decodable rows, for example an error answer, the server's "message"
    // goes into the marker so a failed QCOMPARE shows why.
    if (!set)
        return {QStringLiteral("<no rows: %1>").arg(rows.body.value(QStringLiteral("message")).toString())};
    int index = -1;
    // There is no break, so if two columns share the name, the last one is used.
    for (int i = 0; i < set->columns.size(); ++i) {
        if (set->columns[i].name == name) index = i;
    }
    // The marker starts with "<no column". providersServeOwnOrganization checks for that prefix to
    // prove a column was left out of an answer.
    if (index < 0) return {QStringLiteral("<no column %1>").arg(name)};
    // Each cell is turned into text through its variant. Integers become "1", "2";
    // applyThroughCommandText expects a UTC datetime to come out as "2004-05-06T00:00:00.000Z".
    for (const auto& row : set->rows)
        out << row[index].toVariant().toString();
    return out;
}

} // namespace

using test::startServer;
using test::startServerWith;

// One server process and one scratch database, both set up in initTestCase, are shared by most
// test functions in declaration order. Writes that one function makes are seen by the later ones.
// That is why functions that add rows delete them again or use keys no other function counts.
// Functions that need other data or other options start their own server or database.
class TestServer : public QObject {
    Q_OBJECT
    test::ScratchDatabase m_scratch;
    // The shared server. It is started once and stopped in cleanupTestCase.
    QProcess m_server;
    // Filled in by startServer with the port the shared server listens on.
    quint16 m_port = 0;

    // Reads the "message" entry of an answer, which the error answers checked below carry. It
    // gives an empty string when the entry is absent.
    static QString text(const wire::Message& m) { return m.body.value(QStringLiteral("message")).toString(); }

private slots:
    // Seeds the scratch database directly, before any server runs. There are three users: admin,
    // enabled, in organization 05; tingyong, disabled, in 05; and other, enabled, in 06. There are
    // also one organization and three branches, two of them belonging to 05.
    void initTestCase() {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.error()));
        {
            // The direct handle exists only inside this block, so it is released before the server
            // is started on the same database.
            auto d = m_scratch.open();
            QVERIFY(d);
            // The seed statements are written in the program's own SQL and translated for
            // whichever backend the scratch database uses.
            sql::Translator tr(sql::Schema::standard(), test::backend());
            // The two branches of 05 are inserted in descending ZB_ID order. The ascending list
            // expected in providersServeOwnOrganization therefore comes from the server's
            // ordering, not from insertion order. S06-0001 belongs to organization 06 and must
            // never show up for admin.
            const char* rows[] = {
                "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
                "VALUES "
                "(1,'admin','secret','05',1,1,1)",
                "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
                "VALUES "
                "(2,'tingyong','demo','05',1,1,0)",
                "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
                "VALUES "
                "(3,'other','demo','06',1,1,1)",
                "Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('05','经济学院党委')",
                "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-0002','05',3,'第二支部')",
                "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-0001','05',2,'第一支部')",
                "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S06-0001','06',2,'别人的支部')",
            };
            for (const char* r : rows) {
                auto res = d->run(*tr.translate(QString::fromUtf8(r)));
                // A failed seed statement stops the whole test case and shows the database's
                // error.
                QVERIFY2(res.ok, qPrintable(res.error));
            }
        }
        // The login tests fail on purpose more often than the throttle lets them.
        QVERIFY2(startServer(m_server, m_scratch.url(), m_port,
                             {QStringLiteral("--login-failures"), QStringLiteral("0")}),
                 "server did not start listening");
    }

    // Stops the shared server and waits up to 5000 ms for it to exit.
    void cleanupTestCase() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Each row is one login on a fresh connection, with the answer the server must give.
    void loginAnswers_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        QTest::newRow("unknown user") << "nobody"
                                      << "secret"
                                      << "unknown-user";
        QTest::newRow("wrong password") << "admin"
                                        << "wrong"
                                        << "wrong-password";
        // Blanks around the name and password, and letter case, are ignored: " ADMIN " / "SECRET "
        // matches admin / secret.
        QTest::newRow("upper case with a trailing blank") << " ADMIN "
                                                          << "SECRET "
                                                          << "ok";
        // "DEMO" matches the stored "demo" with case ignored. With the password right, the
        // account's disabled flag is what is reported.
        QTest::newRow("disabled") << "tingyong"
                                  << "DEMO"
                                  << "disabled";
        // With a wrong password the answer is wrong-password even for a disabled account, so
        // "disabled" is only ever told to someone who knows the password.
        QTest::newRow("disabled but wrong password") << "tingyong"
                                                     << "x"
                                                     << "wrong-password";
    }
    // After any answer other than ok, the same connection must still be refused service: an open
    // on it has to come back as an error.
    void loginAnswers() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, result);
        Client c;
        QVERIFY(c.connectTo(m_port));
        QVERIFY(c.hello());
        // login() returns the server's result word, which is compared with the row's expected
        // text.
        QCOMPARE(c.login(user, password), result);
        // Nothing else is served until a login succeeds.
        if (result != u"ok")
            QCOMPARE(c.open(QStringLiteral("DSP_XS_DZB"), params({{"ADZZ_ID", "05"}})).kind,
                     QStringLiteral("error"));
    }

    // Checks that admin, of organization 05, reads only that organization's data, both through
    // named providers and through ad-hoc statements.
    void providersServeOwnOrganization() {
        Client c;
        QVERIFY(c.connectTo(m_port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        // The provider is named in lower case here and in upper case below. Both are served, so
        // provider names are matched without regard to case.
        auto branches = c.open(QStringLiteral("dsp_xs_dzb"), params({{"ADZZ_ID", "05"}}));
        // Only the two branches of 05 appear, sorted by ZB_ID even though they were inserted the
        // other way round.
        QCOMPARE(column(branches, QStringLiteral("ZB_ID")), QStringList({"S05-0001", "S05-0002"}));
        // The answer names DZB_XS as the table that changes to these rows are written to.
        QCOMPARE(branches.body.value(QStringLiteral("table")).toString(), QStringLiteral("DZB_XS"));
        // Asking for organization 06's branches is refused outright rather than answered with no
        // rows.
        auto other = c.open(QStringLiteral("DSP_XS_DZB"), params({{"ADZZ_ID", "06"}}));
        QCOMPARE(other.kind, QStringLiteral("error"));
        // A user may read their own account record.
        auto me = c.open(QStringLiteral("DSP_DZZUser"), params({{"AName", "admin"}}));
        QCOMPARE(column(me, QStringLiteral("UserID")), QStringList({"1"}));
        // The password column is left out of the account answer altogether, so column() returns
        // its "<no column" marker.
        QVERIFY(column(me, QStringLiteral("LoginPSWD")).value(0).startsWith(QStringLiteral("<no column")));
        // Another user's account record is refused.
        QCOMPARE(c.open(QStringLiteral("DSP_DZZUser"), params({{"AName", "other"}})).kind,
                 QStringLiteral("error"));
        // An ad-hoc statement that reads the password column is refused as well.
        auto peek = c.open(QStringLiteral("DSP_Temp"), {}, QStringLiteral("Select LoginPSWD from DZZ_Users"));
        QCOMPARE(peek.kind, QStringLiteral("error"));
        // A misspelled column is an error whose message names the column, so the user can see what
        // to correct.
        auto bad = c.open(QStringLiteral("DSP_Temp"), {}, QStringLiteral("Select Nam from Stud_DYInfo"));
        QCOMPARE(bad.kind, QStringLiteral("error"));
        QVERIFY2(text(bad).contains(QStringLiteral("Nam")), qPrintable(text(bad)));
        // Ad-hoc statements count only the own organization's branches.
        auto year =
            c.open(QStringLiteral("DSP_Temp"), {}, QStringLiteral("Select Count(*) AS 数量 from DZB_XS"));
        // DZB_XS holds three branches, but the count is 2 because the S06 row of the other
        // organization is left out of the statement.
        QCOMPARE(column(year, QStringLiteral("数量")), QStringList({"2"}));
    }

    // Columns of the table the changes go to carry their type, width and
    // required flag, so the client can check edits before sending them.
    void rowsDescribeTableFields() {
        // Checks the "fields" description that comes with rows: type, width and required flag for
        // each column.
        Client c;
        QVERIFY(c.connectTo(m_port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        // Formats field number index of the answer as "type width required". An entry with none of
        // the three keys formats as " 0 0": empty type, zero width, false. Example: ZB_ID gives
        // "text 8 1".
        auto describe = [](const wire::Message& answer, int index) {
            const QCborMap f = answer.body.value(QStringLiteral("fields")).toArray().at(index).toMap();
            return QStringLiteral("%1 %2 %3")
                .arg(f.value(QStringLiteral("type")).toString())
                .arg(f.value(QStringLiteral("width")).toInteger())
                .arg(f.value(QStringLiteral("required")).toBool());
        };
        // DSP_XS_DZB's columns start with the serial SN, so ZB_ID is field 1 and SN field 0.
        auto branches = c.open(QStringLiteral("DSP_XS_DZB"), params({{"ADZZ_ID", "05"}}));
        QCOMPARE(describe(branches, 1), QStringLiteral("text 8 1"));   // ZB_ID
        QCOMPARE(describe(branches, 0), QStringLiteral("serial 0 0")); // SN
        // The condition DY_ID='-1' matches no row. The answer still describes the table's columns,
        // which is what lets the client check a first insert.
        auto empty =
            c.open(QStringLiteral("DSP_Temp"), {},
                   QStringLiteral("Select DY_ID, Name, ChuShengRQ from Stud_DYInfo where DY_ID='-1'"));
        // Field 1 is Name: text, width 10, required.
        QCOMPARE(describe(empty, 1), QStringLiteral("text 10 1"));
        // Field 2 is ChuShengRQ: a datetime, not required, with no width.
        QCOMPARE(describe(empty, 2), QStringLiteral("datetime 0 0"));
        // A computed column is no column of the table.
        auto count =
            c.open(QStringLiteral("DSP_Temp"), {}, QStringLiteral("Select Count(*) AS N from DZB_XS"));
        // Count(*) belongs to no table, so its description is empty.
        QCOMPARE(describe(count, 0), QStringLiteral(" 0 0"));
    }

    // Two sessions read the same branch; the second one's stale change fails.
    void conflictingUpdateFails() {
        // Both sessions use the same original values for S05-0002. The first update changes the
        // stored name, so the second update's original name no longer matches.
        Client a, b;
        QVERIFY(a.connectTo(m_port) && b.connectTo(m_port));
        QVERIFY(a.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        QVERIFY(b.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        // These are the old values the server compares with the stored row before it writes an
        // update.
        auto original = fields({{"ZB_ID", Value::fromText(QStringLiteral("S05-0002"))},
                                {"ZB_Name", Value::fromText(QStringLiteral("第二支部"))}});
        auto first = a.apply(
            QStringLiteral("DSP_XS_DZB"),
            {change("update", fields({{"ZB_Name", Value::fromText(QStringLiteral("甲支部"))}}), original)},
            params({{"ADZZ_ID", "05"}}));
        // "failed" counts the changes that did not apply; 0 means a's rename was stored.
        QCOMPARE(first.body.value(QStringLiteral("failed")).toInteger(), 0);
        auto second = b.apply(
            QStringLiteral("DSP_XS_DZB"),
            {change("update", fields({{"ZB_Name", Value::fromText(QStringLiteral("乙支部"))}}), original)},
            params({{"ADZZ_ID", "05"}}));
        // b's update is counted as failed rather than the whole request being an error.
        QCOMPARE(second.body.value(QStringLiteral("failed")).toInteger(), 1);
        // The stored name is still a's. S05-0002 keeps this name for the rest of the run.
        QCOMPARE(column(b.open(QStringLiteral("DSP_Temp"), {},
                               QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='S05-0002'")),
                        QStringLiteral("ZB_Name")),
                 QStringList({"甲支部"}));
        // Another organization's rows are never written.
        auto foreign = a.apply(QStringLiteral("DSP_XS_DZB"),
                               {change("insert",
                                       fields({{"ZB_ID", Value::fromText(QStringLiteral("S06-0009"))},
                                               {"DZZ_ID", Value::fromText(QStringLiteral("06"))},
                                               {"ZB_Name", Value::fromText(QStringLiteral("x"))}}),
                                       {})},
                               params({{"ADZZ_ID", "05"}}));
        // An insert whose DZZ_ID is 06, sent under parameters of 05, makes the whole apply an
        // error, not one failed row.
        QCOMPARE(foreign.kind, QStringLiteral("error"));
    }

    // An empty single-table query serves to insert rows into its table; a
    // query over two tables has no table to store changes in.
    void applyThroughCommandText() {
        // Sends apply requests that carry an ad-hoc statement instead of provider parameters. The
        // server has to find the target table from the statement itself.
        Client c;
        QVERIFY(c.connectTo(m_port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        // Builds the apply body by hand because the request carries a "command" entry that the
        // helper calls elsewhere do not set.
        auto apply = [&](const QString& command, QCborArray changes) {
            QCborMap body;
            body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
            body.insert(QStringLiteral("command"), command);
            body.insert(QStringLiteral("changes"), changes);
            return c.request(QStringLiteral("apply"), body);
        };
        // A member with a birth date given as midnight UTC, so the value read back below is the
        // same instant in ISO form.
        auto member =
            fields({{"DY_ID", Value::fromText(QStringLiteral("X05-000001"))},
                    {"Name", Value::fromText(QStringLiteral("张三"))},
                    {"ChuShengRQ", Value::fromDateTime(QDateTime(QDate(2004, 5, 6), QTime(0, 0), Qt::UTC))}});
        // The condition matches nothing. The statement serves only to name Stud_DYInfo as the
        // table the insert goes to.
        auto stored = apply(QStringLiteral("Select * from Stud_DYInfo where DY_ID='-1'"),
                            {change("insert", member, {})});
        QCOMPARE(stored.body.value(QStringLiteral("failed")).toInteger(), 0);
        auto back =
            c.open(QStringLiteral("DSP_Temp"), {},
                   QStringLiteral("Select Name, ChuShengRQ from Stud_DYInfo where DY_ID='X05-000001'"));
        // The date is read back as the same UTC instant it was stored as.
        QCOMPARE(column(back, QStringLiteral("ChuShengRQ")), QStringList({"2004-05-06T00:00:00.000Z"}));
        // A statement over two tables gives no single table to write to, so the apply is refused
        // as a whole.
        auto joined =
            apply(QStringLiteral("Select A.DY_ID from Stud_DYInfo A, Stud_XianYou B where A.DY_ID=B.DY_ID"),
                  {change("insert", member, {})});
        QCOMPARE(joined.kind, QStringLiteral("error"));
        // A delete carries only old values, here just the key. It removes the member again so the
        // shared database is left as it was.
        auto removed =
            apply(QStringLiteral("Select * from Stud_DYInfo where DY_ID='-1'"),
                  {change("delete", {}, fields({{"DY_ID", Value::fromText(QStringLiteral("X05-000001"))}}))});
        QCOMPARE(removed.body.value(QStringLiteral("failed")).toInteger(), 0);
    }

    // An apply sent again with the identifier it had is answered with the
    // serials of the first time and stores nothing more; the same identifier
    // from another login is not taken for it. An apply that stored nothing
    // (a failed row, a transaction rolled back) is on no record: sent again
    // with its identifier it stores.
    void resentApplyStoresOnce() {
        // Two logins: c in organization 05 and other in 06. They send applies carrying an
        // identifier as the last argument.
        Client c, other;
        QVERIFY(c.connectTo(m_port) && other.connectTo(m_port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        QVERIFY(other.greetAndLogin(QStringLiteral("other"), QStringLiteral("demo")));
        // Makes a one-change insert into the classes table with the given name and organization,
        // 05 unless told otherwise.
        auto classes = [&](const QString& name, const char* org = "05") {
            return QCborArray{change("insert",
                                     fields({{"BanJi", Value::fromText(name)},
                                             {"DZZ_ID", Value::fromText(QString::fromLatin1(org))}}),
                                     {})};
        };
        // Returns the serials of an answer, or {-2} when any change failed. Comparing with {-2}
        // therefore checks for a failure. -2 can never equal the positive serials checked below.
        auto serials = [](const wire::Message& answer) {
            QList<qint64> out;
            for (const QCborValue& s : answer.body.value(QStringLiteral("serials")).toArray())
                out << s.toInteger();
            return answer.body.value(QStringLiteral("failed")).toInteger() == 0 ? out : QList<qint64>{-2};
        };
        // Counts the classes of a name, as a one-element list such as {"1"}.
        auto count = [&](const QString& name) {
            return column(
                c.open(QStringLiteral("DSP_Temp"), {},
                       QStringLiteral("Select Count(*) AS N from Code_BanJi where BanJi='%1'").arg(name)),
                QStringLiteral("N"));
        };
        const QCborMap org = params({{"ADZZ_ID", "05"}});
        const QString once = QStringLiteral("0b7e3c1a-resent-once");
        // Two inserts in one apply, so the resent answer has to repeat both serials, in order.
        QCborArray two = classes(QStringLiteral("重发一班"));
        two.append(classes(QStringLiteral("重发二班")).first());
        // The first sending stores both rows and gets one serial for each change.
        const QList<qint64> first = serials(c.apply(QStringLiteral("DSP_CodeBanJi"), two, org, {}, once));
        QCOMPARE(first.size(), 2);
        // Serials are positive and follow the order of the changes.
        QVERIFY(first[0] > 0 && first[1] > first[0]);
        // The same changes sent again with the same identifier get the same serials back.
        QCOMPARE(serials(c.apply(QStringLiteral("DSP_CodeBanJi"), two, org, {}, once)), first);
        // Each name is stored exactly once, so the resend wrote nothing.
        QCOMPARE(count(QStringLiteral("重发一班")), QStringList({"1"}));
        QCOMPARE(count(QStringLiteral("重发二班")), QStringList({"1"}));
        // The same identifier from another login is a new apply: it stores its row and gets a
        // serial of its own.
        const QList<qint64> others =
            serials(other.apply(QStringLiteral("DSP_CodeBanJi"), classes(QStringLiteral("别人的班"), "06"),
                                params({{"ADZZ_ID", "06"}}), {}, once));
        QCOMPARE(others.size(), 1);
        QVERIFY(!first.contains(others[0]));

        const QString failing = QStringLiteral("0b7e3c1a-failed-first");
        // The long class name makes this row fail, so the answer gives {-2}. Nothing is stored and
        // nothing is recorded under the identifier.
        QCOMPARE(
            serials(c.apply(QStringLiteral("DSP_CodeBanJi"),
                            classes(QStringLiteral("一个超出二十字节宽度的班级名称")), org, {}, failing)),
            QList<qint64>{-2});
        // The identifier of the failed apply is not on record, so a new change sent under it is
        // stored.
        QCOMPARE(serials(c.apply(QStringLiteral("DSP_CodeBanJi"), classes(QStringLiteral("重发三班")), org,
                                 {}, failing))
                     .size(),
                 1);
        QCOMPARE(count(QStringLiteral("重发三班")), QStringList({"1"}));

        const QString rolledBack = QStringLiteral("0b7e3c1a-rolled-back");
        // Opens a transaction on c's session, so the next apply is rolled back below.
        QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        // Inside the transaction the insert succeeds and gets its serial.
        QCOMPARE(serials(c.apply(QStringLiteral("DSP_CodeBanJi"), classes(QStringLiteral("重发四班")), org,
                                 {}, rolledBack))
                     .size(),
                 1);
        QCOMPARE(c.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        // After the rollback the row is gone.
        QCOMPARE(count(QStringLiteral("重发四班")), QStringList({"0"}));
        // The rollback also removed the record of the identifier, so sending it again stores the
        // row for real.
        QCOMPARE(serials(c.apply(QStringLiteral("DSP_CodeBanJi"), classes(QStringLiteral("重发四班")), org,
                                 {}, rolledBack))
                     .size(),
                 1);
        QCOMPARE(count(QStringLiteral("重发四班")), QStringList({"1"}));
    }

    // A transaction rolled back by the client, and one left open by a client
    // that goes away, leave no trace.
    void transactionsLeaveNoTrace() {
        // The same steps run twice with a fresh client each time. The first round ends with a
        // rollback, the second by dropping the connection. Because the row vanishes each time,
        // S05-0009 is free again for the second round.
        for (bool disconnect : {false, true}) {
            Client c;
            QVERIFY(c.connectTo(m_port));
            QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
            // A commit with no open transaction is an error.
            QCOMPARE(c.call(QStringLiteral("CommitTrans")).kind, QStringLiteral("error")); // unbalanced
            QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
            // Transactions do not nest: a second BeginTrans while one is open is an error.
            QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("error"));
            // This insert sits inside the open transaction and is reported as applied.
            auto ins = c.apply(QStringLiteral("DSP_XS_DZB"),
                               {change("insert",
                                       fields({{"ZB_ID", Value::fromText(QStringLiteral("S05-0009"))},
                                               {"DZZ_ID", Value::fromText(QStringLiteral("05"))},
                                               {"ZB_Name", Value::fromText(QStringLiteral("临时支部"))}}),
                                       {})},
                               params({{"ADZZ_ID", "05"}}));
            QCOMPARE(ins.body.value(QStringLiteral("failed")).toInteger(), 0);
            if (disconnect) {
                // The connection closes with the transaction still open.
                c.socket().disconnectFromHost();
                // Gives the server 300 ms to notice the closed connection and end the transaction
                // before the check session reads.
                QTest::qWait(300);
            } else {
                QCOMPARE(c.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
            }
            // A separate session must not see S05-0009, whichever way the transaction ended.
            Client check;
            QVERIFY(check.connectTo(m_port));
            QVERIFY(check.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
            QCOMPARE(
                column(check.open(QStringLiteral("DSP_Temp"), {},
                                  QStringLiteral("Select Count(*) AS N from DZB_XS where ZB_ID='S05-0009'")),
                       QStringLiteral("N")),
                QStringList({"0"}));
        }
    }

    // A server killed in the middle of an open transaction leaves none of its
    // writes behind, and no lock: the same row can be written at once.
    void killedServerLeavesNoWrites() {
        // A second server on the shared database, so it can be killed while the shared server
        // keeps serving the check below.
        QProcess doomed;
        quint16 port = 0;
        QVERIFY(startServer(doomed, m_scratch.url(), port));
        Client c;
        QVERIFY(c.connectTo(port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        const QCborMap branch = fields({{"ZB_ID", Value::fromText(QStringLiteral("S05-0010"))},
                                        {"DZZ_ID", Value::fromText(QStringLiteral("05"))},
                                        {"ZB_Name", Value::fromText(QStringLiteral("将被撤销的支部"))}});
        auto ins = c.apply(QStringLiteral("DSP_XS_DZB"), {change("insert", branch, {})},
                           params({{"ADZZ_ID", "05"}}));
        QCOMPARE(ins.body.value(QStringLiteral("failed")).toInteger(), 0);
        doomed.kill(); // SIGKILL: no rollback from the server itself
        QVERIFY(doomed.waitForFinished(5000));

        // The check runs through the shared server, which must see neither the killed server's row
        // nor a lock on it.
        Client check;
        QVERIFY(check.connectTo(m_port));
        QVERIFY(check.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        const QString count = QStringLiteral("Select Count(*) AS N from DZB_XS where ZB_ID='S05-0010'");
        QCOMPARE(column(check.open(QStringLiteral("DSP_Temp"), {}, count), QStringLiteral("N")),
                 QStringList({"0"}));
        // Inserting the very same key succeeds at once, so nothing of the killed transaction still
        // holds the row.
        auto again = check.apply(QStringLiteral("DSP_XS_DZB"), {change("insert", branch, {})},
                                 params({{"ADZZ_ID", "05"}}));
        QCOMPARE(again.body.value(QStringLiteral("failed")).toInteger(), 0);
        // Removes the branch so the shared database is as before.
        auto removed = check.apply(
            QStringLiteral("DSP_XS_DZB"),
            {change("delete", {}, fields({{"ZB_ID", Value::fromText(QStringLiteral("S05-0010"))}}))},
            params({{"ADZZ_ID", "05"}}));
        QCOMPARE(removed.body.value(QStringLiteral("failed")).toInteger(), 0);
    }

    // A database connection the database refuses is answered with the
    // reason, not just closed. The server asks for one at the login.
    void databaseRefusalIsTold() {
        // Only PostgreSQL lets a database refuse new connections.
        if (!test::onPostgres()) QSKIP("SQLite opens its file for every connection");
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, m_scratch.url(), port));
        // The database's name is the last path segment of the scratch URL.
        const QString name = m_scratch.url().section(u'/', -1);
        db::PgDatabase admin;
        QVERIFY(admin.open(test::clusterUrl()));
        // New connections to the scratch database are now refused. The server started above asks
        // for its connection only at the login.
        QVERIFY(admin.exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false").arg(name)));
        Client c;
        QVERIFY(c.connectTo(port));
        QVERIFY(c.hello());
        QCborMap body;
        body.insert(QStringLiteral("user"), QStringLiteral("admin"));
        body.insert(QStringLiteral("password"), QStringLiteral("secret"));
        // Built by hand instead of calling login() so the whole answer, including its message, can
        // be checked.
        const wire::Message answer = c.request(QStringLiteral("login"), body);
        // Connections are allowed again before the checks. A failing QCOMPARE returns from the
        // function, and without this step it would leave the database closed.
        QVERIFY(admin.exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS true").arg(name)));
        QCOMPARE(answer.kind, QStringLiteral("error"));
        // The message has to begin with the server's own words about the failed database
        // connection.
        QVERIFY2(text(answer).startsWith(QStringLiteral("服务器无法连接数据库")), qPrintable(text(answer)));
        server.terminate();
        server.waitForFinished(5000);
    }

    // Every named provider answers over the wire on the demo records, with
    // values of the types its columns announce.
    void everyProviderOverTheWire() {
        // A database of its own filled with demo records, so every provider has data to work on.
        test::ScratchDatabase scratch;
        {
            auto d = scratch.open();
            QVERIFY2(d, qPrintable(scratch.error()));
            QString error;
            QVERIFY2(demo::populate(*d, {0, QDate(2026, 7, 10)}, &error), qPrintable(error));
        }
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, scratch.url(), port));
        Client c;
        QVERIFY(c.connectTo(port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("demo")));
        // Every provider gets this same map, so each one must accept parameters it does not use.
        // Numbers and text are mixed as a client would send them.
        const auto p = params({{"ADZZ_ID", "01"},
                               {"ADZB_ID", "S01-0001"},
                               {"AYear", 2026},
                               {"AName", "admin"},
                               {"AUserID", 1},
                               {"ATempType", "XS"},
                               {"ATabID", 1}});
        int withRows = 0;
        // Each catalogue provider must answer with rows that decode and have at least one column.
        // withRows counts the providers that returned at least one row.
        for (const auto& provider : server::ProviderCatalogue::standard().all()) {
            auto answer = c.open(provider.name, p);
            QVERIFY2(answer.kind == u"rows", qPrintable(provider.name + QStringLiteral(": ") + text(answer)));
            QString error;
            auto set = wire::decodeRowSet(answer.body.value(QStringLiteral("rows")), &error);
            QVERIFY2(set, qPrintable(provider.name + QStringLiteral(": ") + error));
            QVERIFY2(!set->columns.isEmpty(), qPrintable(provider.name));
            withRows += set->rows.isEmpty() ? 0 : 1;
        }
        // More than 40 providers must return data, so an empty answer cannot hide a broken
        // statement.
        QVERIFY2(withRows > 40, qPrintable(QString::number(withRows)));
        // The year parameter arrives as a number or as its text.
        auto asText = c.open(QStringLiteral("DSP_XSXZ_LIst"),
                             params({{"ADZZ_ID", "01"}, {"ADZB_ID", "S01-0001"}, {"AYear", "2026"}}));
        // The name is spelled differently in case from the call above ("LIst" / "List"), which
        // matching without case accepts.
        auto asNumber = c.open(QStringLiteral("DSP_XSXZ_List"),
                               params({{"ADZZ_ID", "01"}, {"ADZB_ID", "S01-0001"}, {"AYear", 2026}}));
        // The year as text and as a number select the same members.
        QCOMPARE(column(asText, QStringLiteral("DY_ID")), column(asNumber, QStringLiteral("DY_ID")));
        // Keeps the comparison above from passing on two empty lists.
        QVERIFY(!column(asText, QStringLiteral("DY_ID")).isEmpty());
        server.terminate();
        server.waitForFinished(5000);
    }

    // A result larger than one part leaves in several frames while the
    // statement is read; both readers join them into the rows the statement
    // gives when run directly (cells typed the general way).
    void largeAnswerInParts() {
        // A database of its own with more demo data, so the answer is large enough to be split
        // into parts.
        test::ScratchDatabase scratch;
        {
            auto d = scratch.open();
            QVERIFY2(d, qPrintable(scratch.error()));
            QString error;
            QVERIFY2(demo::populate(*d, {2000, QDate(2026, 7, 10)}, &error), qPrintable(error));
        }
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, scratch.url(), port));
        Client c;
        QVERIFY(c.connectTo(port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("demo")));
        const auto p = params({{"ADZZ_ID", "01"}});
        // One open request, sent both on a raw socket and through the client below.
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_XSXY_ALL"));
        body.insert(QStringLiteral("params"), p);
        // Count the frames of the answer on a raw socket.
        int frames = 0;
        {
            // A bare socket speaks the protocol directly so the frames of the answer can be
            // counted one by one.
            QTcpSocket raw;
            raw.connectToHost(QStringLiteral("127.0.0.1"), port);
            QVERIFY(raw.waitForConnected(5000));
            QCborMap hello, login;
            hello.insert(QStringLiteral("version"), wire::kProtocolVersion);
            login.insert(QStringLiteral("user"), QStringLiteral("admin"));
            login.insert(QStringLiteral("password"), QStringLiteral("demo"));
            // Greeting, login and open are written together with request ids 1, 2 and 3, without
            // waiting for answers in between.
            raw.write(wire::encodeFrame({QStringLiteral("hello"), 1, hello}) +
                      wire::encodeFrame({QStringLiteral("login"), 2, login}) +
                      wire::encodeFrame({QStringLiteral("open"), 3, body}));
            wire::FrameDecoder decoder;
            wire::Message m;
            // Reads until a message for request 3 that is not a part frame arrives. The first pass
            // starts from an empty message whose id is not 3. Every frame for request 3 is
            // counted, the last one included.
            while (m.requestId != 3 || m.kind == wire::kPartKind) {
                // Feeds received bytes into the decoder until it yields a whole message. A
                // decoding error fails at once with the decoder's text.
                while (!decoder.next(m)) {
                    QVERIFY2(!decoder.hasError(), qPrintable(decoder.errorText()));
                    QVERIFY(raw.waitForReadyRead(10000));
                    decoder.feed(raw.readAll());
                }
                if (m.requestId == 3) ++frames;
            }
            // The closing frame of the answer is of kind "rows".
            QCOMPARE(m.kind, QStringLiteral("rows"));
        }
        // More than two frames means at least two parts before the closing one.
        QVERIFY2(frames > 2, qPrintable(QString::number(frames)));

        // This request form fills a row set directly from the incoming frames, while c.open()
        // below decodes the rows from the answer's body. These are the two readers being compared.
        std::optional<wire::RowSet> straight;
        const wire::Message answer = c.request(QStringLiteral("open"), body, straight);
        QCOMPARE(answer.kind, QStringLiteral("rows"));
        QVERIFY(answer.body.contains(QStringLiteral("fields")));
        QVERIFY(straight);
        const wire::Message viaTree = c.open(QStringLiteral("DSP_XSXY_ALL"), p);
        const auto tree = wire::decodeRowSet(viaTree.body.value(QStringLiteral("rows")));
        QVERIFY(tree);
        QCOMPARE(tree->rows.size(), straight->rows.size());
        // Both readers must give exactly the same rows.
        QVERIFY(*tree == *straight);

        // The provider's own statement is run directly on the database as the reference.
        auto d = scratch.open();
        sql::Translator translator(sql::Schema::standard(), test::backend());
        const auto t = translator.translate(
            server::ProviderCatalogue::standard().find(QStringLiteral("DSP_XSXY_ALL"))->statement, {true});
        // The single parameter "01" is the organization the request above used.
        const db::QueryResult direct = d->run(*t, {QStringLiteral("01")});
        QVERIFY2(direct.ok, qPrintable(direct.error));
        QCOMPARE(straight->rows.size(), qsizetype(direct.rows.size()));
        for (size_t r = 0; r < direct.rows.size(); ++r) {
            for (size_t col = 0; col < t->columns.size(); ++col) {
                // Each directly read cell is converted the way the server types it for the wire,
                // then compared. On a mismatch the row, the column name and both values are
                // reported.
                const Value expected = db::wireValue(direct.rows[r][col], db::wireType(t->columns[col].type));
                if (!(straight->rows[qsizetype(r)][qsizetype(col)] == expected))
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                         .arg(r)
                                         .arg(t->columns[col].name,
                                              straight->rows[qsizetype(r)][qsizetype(col)].debugText(),
                                              expected.debugText())));
            }
        }
        // Stops this function's own server.
        server.terminate();
        server.waitForFinished(5000);
    }

    // The command-line client: a header line and tab-separated rows, or the
    // error on stderr with a non-zero exit.
    void commandLineClient_data() {
        // Each row gives a statement, the exact standard output expected, and whether the exit
        // code must be zero.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("ok");
        // The header uses the alias. ZB_HuanJieRQ has no value for this branch, so its cell is
        // empty.
        QTest::newRow("rows")
            << "Select ZB_ID, ZB_Name AS 名称, ZB_HuanJieRQ from DZB_XS where ZB_ID='S05-0001'"
            << "ZB_ID\t名称\tZB_HuanJieRQ\nS05-0001\t第一支部\t\n"
            << true;
        // The year difference is 0 on any date. Max(ZB_ID) is S05-0002 because S06-0001 of the
        // other organization is left out.
        QTest::newRow("date") << "Select Max(ZB_ID) AS M, Year(GetDate())-Year(GetDate()) AS Z from DZB_XS"
                              << "M\tZ\nS05-0002\t0\n"
                              << true;
        // An unknown column prints nothing on standard output.
        QTest::newRow("error") << "Select Nothing from DZB_XS"
                               << "" << false;
    }
    // Runs the corvexa-sql program from the test's own folder against the shared server. The
    // password "SECRET" is accepted because case is ignored.
    void commandLineClient() {
        QFETCH(QString, statement);
        QFETCH(QString, out);
        QFETCH(bool, ok);
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-sql"),
                {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                 QString::number(m_port), QStringLiteral("--user"), QStringLiteral("admin"),
                 QStringLiteral("--password"), QStringLiteral("SECRET"), QStringLiteral("-e"), statement});
        QVERIFY(p.waitForFinished(10000));
        // Only whether the exit code is zero is compared, not its value.
        QCOMPARE(p.exitCode() == 0, ok);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
        // The error text on standard error names the unknown column.
        if (!ok) QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Nothing")));
    }

    // Accounts are the administrator's: corvexa-server users adds, disables,
    // grants and resets them, and logins answer accordingly.
    void usersCommand() {
        // A database of its own: the others count the users of theirs.
        test::ScratchDatabase scratch;
        // The server runs on this function's own database, and the accounts are managed by running
        // corvexa-server users beside it.
        QVERIFY2(scratch.isValid(), qPrintable(scratch.error()));
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, scratch.url(), port,
                            {QStringLiteral("--login-failures"), QStringLiteral("0")}));
        // Runs corvexa-server users on this database with the given arguments. input is written to
        // standard input, which is then closed so a command that reads input reaches its end.
        // Output is returned on success, "<failed>" on a timeout or a non-zero exit.
        const auto users = [&](const QStringList& args, const QByteArray& input = {}) {
            QProcess p;
            p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                    QStringList{QStringLiteral("users"), QStringLiteral("--db"), scratch.url()} + args);
            p.write(input);
            p.closeWriteChannel();
            if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<failed>");
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // Logs in as newuser on a fresh connection and returns the answer word, or a marker when
        // the connection or greeting fails.
        const auto login = [&](const char* password) {
            Client c;
            return c.connectTo(port) && c.hello()
                       ? c.login(QStringLiteral("newuser"), QString::fromLatin1(password))
                       : QStringLiteral("<no connection>");
        };
        const QString failed = QStringLiteral("<failed>");
        // Adds newuser to organization 05 with the grants students and letters.
        QVERIFY(users({"add", "newuser", "05", "students", "letters", "--password", "pw1"}) != failed);
        // The new account logs in at once; blanks and case are ignored as elsewhere.
        QCOMPARE(login("PW1 "), QStringLiteral("ok"));
        // The name differs only in case, so it counts as taken and the command fails.
        QVERIFY(users({"add", "NEWUSER", "06", "--password", "x"}) == failed); // names are unique
        QVERIFY(users({"grant", "newuser", "staff"}) != failed);
        QVERIFY(users({"revoke", "newuser", "letters"}) != failed);
        // The list shows name, organization, enabled and grants, tab-separated. Letters was
        // revoked and staff added after students.
        QVERIFY2(users({"list"}).contains(QStringLiteral("newuser\t05\tyes\tstudents,staff\n")),
                 qPrintable(users({"list"})));
        // reset-password takes the new password from standard input.
        QVERIFY(users({"reset-password", "newuser"}, "pw2\n") != failed);
        QCOMPARE(login("pw1"), QStringLiteral("wrong-password"));
        QCOMPARE(login("pw2"), QStringLiteral("ok"));
        QVERIFY(users({"disable", "newuser"}) != failed);
        QCOMPARE(login("pw2"), QStringLiteral("disabled"));
        QVERIFY(users({"enable", "newuser"}) != failed);
        QCOMPARE(login("pw2"), QStringLiteral("ok"));
        // Commands on an unknown user fail, and so do grants the program does not know.
        QCOMPARE(users({"disable", "nobody"}), failed);
        QCOMPARE(users({"grant", "newuser", "everything"}), failed);
        server.terminate();
        server.waitForFinished();
    }

    // Passwords in clear, in a database made when the column was limited to
    // its width, are hashes once the server has started; a session's new
    // password is stored as a hash too, and both log in as typed.
    void passwordsStoredAsHashes() {
        // Seeds an account with its password in clear and puts a check on LoginPSWD that limits it
        // to 10 by cx_gbklen, as an older database has. The check is added on each backend in that
        // backend's own way.
        test::ScratchDatabase scratch;
        {
            auto d = scratch.open();
            QVERIFY2(d, qPrintable(scratch.error()));
            sql::Translator tr(sql::Schema::standard(), test::backend());
            QVERIFY(
                d->run(*tr.translate(QStringLiteral(
                           "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,"
                           "Usable) VALUES (1,'admin','Secret','05',1,1,1)")))
                    .ok);
            // The width check of such a database.
            const QString check = QStringLiteral("CHECK (cx_gbklen(\"LoginPSWD\") <= 10)");
            if (test::onPostgres()) {
                QVERIFY(
                    d->exec(QStringLiteral("ALTER TABLE \"DZZ_Users\" ADD CONSTRAINT \"cxw_LoginPSWD_10\" ") +
                            check));
            } else {
                // SQLite cannot add a constraint to an existing table, so the table's stored
                // definition is edited with the check appended after the column's collation.
                QVERIFY(d->exec(QStringLiteral("PRAGMA writable_schema=ON")));
                QVERIFY(
                    d->exec(QStringLiteral("UPDATE sqlite_master SET sql=replace(sql, '\"LoginPSWD\" TEXT "
                                           "COLLATE \"GBK\"', '\"LoginPSWD\" TEXT COLLATE \"GBK\" %1') "
                                           "WHERE name='DZZ_Users'")
                                .arg(check)));
                QVERIFY(d->exec(QStringLiteral("PRAGMA writable_schema=OFF")));
            }
        }
        // Reads the stored password directly. allowSecret is set so the translator lets the
        // password column through. Each call opens a new handle and so sees what the server has
        // written.
        const auto stored = [&] {
            auto d = scratch.open();
            sql::Translator tr(sql::Schema::standard(), test::backend());
            sql::TranslateOptions own;
            own.allowSecret = true;
            return d->run(*tr.translate(QStringLiteral("Select LoginPSWD from DZZ_Users"), own))
                .rows.at(0)
                .at(0)
                .toString();
        };
        // Before any server has run, the password is stored as typed.
        QCOMPARE(stored(), QStringLiteral("Secret"));
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, scratch.url(), port));
        // Starting the server alone has replaced the clear password with a hash.
        QVERIFY2(stored().startsWith(QStringLiteral("$argon2id$")), qPrintable(stored()));
        Client c;
        // The converted account logs in with the old password typed with a leading blank and in
        // capitals.
        QVERIFY(c.connectTo(port) && c.greetAndLogin(QStringLiteral("admin"), QStringLiteral(" SECRET")));
        // A password set through an ad-hoc update is also stored as a hash, never as the typed
        // text.
        QCOMPARE(c.open(QStringLiteral("DSP_Temp"), {},
                        QStringLiteral("Update DZZ_Users Set LoginPSWD='Neu7' where UserID=1"))
                     .kind,
                 QStringLiteral("done"));
        const QString hash = stored();
        QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")) && !hash.contains(QStringLiteral("Neu7")),
                 qPrintable(hash));
        // Two logins on one connection: the old password is refused, then the new one typed in
        // lower case is accepted.
        Client again;
        QVERIFY(again.connectTo(port) && again.hello());
        QCOMPARE(again.login(QStringLiteral("admin"), QStringLiteral("secret")),
                 QStringLiteral("wrong-password"));
        QCOMPARE(again.login(QStringLiteral("admin"), QStringLiteral("neu7")), QStringLiteral("ok"));
        server.terminate();
        server.waitForFinished();
    }

    // A malformed frame closes its own connection; everyone else is served.
    void malformedFrameClosesOnlyItsConnection_data() {
        // Each row is raw bytes that the server cannot take as a request.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not cbor") << QByteArray::fromHex("00000003ffffff");
        QTest::newRow("too large") << QByteArray::fromHex("7fffffff00");
        QTest::newRow("not a map") << QByteArray::fromHex("0000000101");
        // A well-formed frame whose kind the server does not know.
        QTest::newRow("unknown kind") << wire::encodeFrame({QStringLiteral("bogus"), 1, {}});
    }
    void malformedFrameClosesOnlyItsConnection() {
        QFETCH(QByteArray, bytes);
        // good logs in before bad sends anything, so it is an established session that has to go
        // on being served.
        Client good, bad;
        QVERIFY(good.connectTo(m_port) && bad.connectTo(m_port));
        QVERIFY(good.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        bad.socket().write(bytes);
        bad.socket().flush();
        // bad's connection has to be closed already or close within 5 seconds.
        QVERIFY(bad.socket().state() == QAbstractSocket::UnconnectedState ||
                bad.socket().waitForDisconnected(5000));
        // The logged-in connection still gets both branches of 05.
        QCOMPARE(column(good.open(QStringLiteral("DSP_XS_DZB"), params({{"ADZZ_ID", "05"}})),
                        QStringLiteral("ZB_ID"))
                     .size(),
                 2);
    }

    // Requests sent one after the other without waiting are all answered, in
    // order, also beyond the few the server reads ahead of its answers.
    void pipelinedRequestsAnsweredInOrder() {
        Client c;
        QVERIFY(c.connectTo(m_port));
        QVERIFY(c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        // 40 requests, more than the server reads ahead of its answers.
        constexpr int kRequests = 40;
        QByteArray frames;
        for (int i = 1; i <= kRequests; ++i) {
            QCborMap body;
            body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
            // Each statement returns its own number, and request ids run from 1001 to 1040.
            body.insert(QStringLiteral("command"), QStringLiteral("Select %1 AS N from DZZ_List").arg(i));
            frames += wire::encodeFrame({QStringLiteral("open"), 1000 + i, body});
        }
        // All 40 frames are written at once, with no waiting between them.
        c.socket().write(frames);
        c.socket().flush();
        wire::FrameDecoder decoder;
        QList<qint64> order;
        wire::Message answer;
        // Stops once 40 answers have arrived or after 5 seconds without data; the count check then
        // tells which happened.
        while (order.size() < kRequests && c.socket().waitForReadyRead(5000)) {
            decoder.feed(c.socket().readAll());
            while (decoder.next(answer)) {
                QCOMPARE(answer.kind, QStringLiteral("rows"));
                order << answer.requestId;
            }
        }
        QCOMPARE(order.size(), kRequests);
        // Answers come back in the order the requests were sent.
        for (int i = 0; i < kRequests; ++i)
            QCOMPARE(order[i], qint64(1001 + i));
    }

    // An update that sets what is stored already (as the keep-alive does) is
    // answered while another session's open transaction holds that very row,
    // without waiting for it past the client's time-out; one that changes the
    // row, if only by a trailing blank, writes.
    void unchangingUpdateWaitsForNoTransaction() {
        Client holder, session;
        QVERIFY(holder.connectTo(m_port) && session.connectTo(m_port));
        QVERIFY(holder.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        QVERIFY(session.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        // Sets branch S05-0001's name through an ad-hoc update on the given session.
        const auto setName = [](Client& c, const QString& name) {
            return c.open(QStringLiteral("DSP_Temp"), {},
                          QStringLiteral("Update DZB_XS Set ZB_Name='%1' where ZB_ID='S05-0001'").arg(name));
        };
        // Reads the branch's name through session, as a one-element list.
        const auto storedName = [&] {
            return column(session.open(QStringLiteral("DSP_Temp"), {},
                                       QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='S05-0001'")),
                          QStringLiteral("ZB_Name"));
        };
        const QString name = QStringLiteral("第一支部");
        QCOMPARE(storedName(), QStringList({name}));
        // holder opens a transaction and renames the branch inside it, so the row is held until
        // the rollback.
        QCOMPARE(holder.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        QCOMPARE(setName(holder, QStringLiteral("改名中")).kind, QStringLiteral("done"));
        // session sets the name that is already committed. It is answered while holder's
        // transaction is still open.
        QCOMPARE(setName(session, name).kind, QStringLiteral("done"));
        QCOMPARE(holder.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));

        // A trailing blank counts as a change: the update writes, and the name is read back with
        // the blank.
        QCOMPARE(setName(session, name + u' ').kind, QStringLiteral("done"));
        QCOMPARE(storedName(), QStringList({name + u' '}));
        // Restores the original name for the functions that follow.
        QCOMPARE(setName(session, name).kind, QStringLiteral("done"));
        QCOMPARE(storedName(), QStringList({name}));
    }

    // With one worker, a session whose write waits for another session's open
    // transaction does not keep that transaction from ending: the rollback is
    // answered at once, and then the waiting write goes through.
    void waitingWriteLeavesRoomForTheLockHolder() {
        // A server with a single worker, so a write blocked on a lock competes with the lock
        // holder for that worker.
        QProcess server;
        quint16 port = 0;
        QVERIFY(
            startServer(server, m_scratch.url(), port, {QStringLiteral("--workers"), QStringLiteral("1")}));
        const QCborMap branch = fields({{"ZB_ID", Value::fromText(QStringLiteral("S05-0011"))},
                                        {"DZZ_ID", Value::fromText(QStringLiteral("05"))},
                                        {"ZB_Name", Value::fromText(QStringLiteral("等待中的支部"))}});
        const auto insert = [&](Client& c) {
            return c.apply(QStringLiteral("DSP_XS_DZB"), {change("insert", branch, {})},
                           params({{"ADZZ_ID", "05"}}));
        };
        Client holder;
        QVERIFY(holder.connectTo(port));
        QVERIFY(holder.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(holder.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        // holder's insert sits in an open transaction and holds the new key.
        QCOMPARE(insert(holder).body.value(QStringLiteral("failed")).toInteger(), 0);

        wire::Message waited;
        // The second session runs on its own thread and creates its client there, because its
        // insert blocks until the holder ends. If its connect or login fails, waited keeps no kind
        // and the check below fails.
        std::thread waiter([&] {
            Client c;
            if (c.connectTo(port) && c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")))
                waited = insert(c);
        });
        QTest::qWait(500); // the waiter's insert now waits for the holder's row
        // The rollback is answered even though the waiting insert is already in progress.
        QCOMPARE(holder.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        waiter.join();
        // Once the holder's row is gone, the waiting insert is stored.
        QCOMPARE(waited.kind, QStringLiteral("applied"));
        QCOMPARE(waited.body.value(QStringLiteral("failed")).toInteger(), 0);

        // Removes the branch again so the shared database is as before.
        auto removed = holder.apply(
            QStringLiteral("DSP_XS_DZB"),
            {change("delete", {}, fields({{"ZB_ID", Value::fromText(QStringLiteral("S05-0011"))}}))},
            params({{"ADZZ_ID", "05"}}));
        QCOMPARE(removed.body.value(QStringLiteral("failed")).toInteger(), 0);
        server.terminate();
        server.waitForFinished();
    }

    // Statements that would make the server recurse without end are refused
    // with a message, and the connection goes on.
    void overDeepStatementsRefused_data() {
        QTest::addColumn<QString>("statement");
        // A flat sum of 12000 ones.
        QTest::newRow("12000 terms of a sum") << QStringLiteral("Select ") +
                                                     QStringList(12000, QStringLiteral("1")).join(u'+') +
                                                     QStringLiteral(" as A");
        // 14000 comparisons joined by Or.
        QTest::newRow("14000 conditions joined by Or")
            << QStringLiteral("Select ZB_ID from DZB_XS where ") +
                   QStringList(14000, QStringLiteral("ZB_ID='x'")).join(QStringLiteral(" Or "));
        // 6000 opening brackets around 1, then 6000 closing ones.
        QTest::newRow("6000 nested parentheses")
            << QStringLiteral("Select ") + QString(6000, u'(') + u'1' + QString(6000, u')');
    }
    void overDeepStatementsRefused() {
        QFETCH(QString, statement);
        Client c;
        QVERIFY(c.connectTo(m_port) && c.greetAndLogin(QStringLiteral("admin"), QStringLiteral("secret")));
        const wire::Message refused = c.open(QStringLiteral("DSP_Temp"), {}, statement);
        // Each statement is refused with an error rather than ending the connection or the server.
        QCOMPARE(refused.kind, QStringLiteral("error"));
        QVERIFY2(text(refused).contains(QStringLiteral("太深")), qPrintable(text(refused)));
        // The same connection still answers an ordinary statement afterwards.
        QCOMPARE(column(c.open(QStringLiteral("DSP_Temp"), {},
                               QStringLiteral("Select Count(*) AS N from DZZ_List")),
                        QStringLiteral("N")),
                 QStringList{QStringLiteral("1")});
    }

    // Five wrong passwords within the minute: the next attempt for that name
    // from this address is refused unchecked, also with the right password
    // and from another connection; a colleague behind the same address still
    // logs in.
    void failedLoginsPause() {
        // A server of its own without "--login-failures 0", so the server's default throttling
        // applies here, unlike on the shared server.
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, m_scratch.url(), port));
        // Each wrong password comes on a fresh connection, so the failures are counted for the
        // name and address, not for the connection.
        for (int i = 0; i < 5; ++i) {
            Client c;
            QVERIFY(c.connectTo(port) && c.hello());
            QCOMPARE(c.login(QStringLiteral("other"), QStringLiteral("guess%1").arg(i)),
                     QStringLiteral("wrong-password"));
        }
        Client again;
        QVERIFY(again.connectTo(port) && again.hello());
        // The right password is refused unchecked once the limit has been reached.
        QCOMPARE(again.login(QStringLiteral("other"), QStringLiteral("demo")), QStringLiteral("throttled"));
        // The throttled connection is not logged in, so it is refused service.
        QCOMPARE(again.open(QStringLiteral("DSP_XS_DZB"), params({{"ADZZ_ID", "05"}})).kind,
                 QStringLiteral("error"));
        // Another name on the same connection still logs in.
        QCOMPARE(again.login(QStringLiteral("admin"), QStringLiteral("secret")), QStringLiteral("ok"));
        server.terminate();
        server.waitForFinished();
    }

    // Options come from the file --config names and the command line wins
    // (port 9 is not used); a file that is not all options stops the server
    // before it serves.
    void configFile_data() {
        // %1 in the text is replaced by the scratch database's URL.
        QTest::addColumn<QString>("lines"); // %1: the database; null: no file
        QTest::addColumn<QString>("error"); // empty: the server serves
        // A comment line, a blank line and blanks around "=" are all accepted. port=9 is
        // overridden by the command line, and statement-timeout is given in seconds.
        QTest::newRow("options")
            << "# 服务器\n\n  db = %1\nport=9\nstatement-timeout = 0.25\nrequire-tls = no\n"
            << "";
        // An error is reported as the file's name ending ".conf", the line number and the reason.
        QTest::newRow("unknown name") << "db = %1\nprot = 5\n"
                                      << ".conf:2: unknown option prot";
        QTest::newRow("no value") << "db = %1\nworkers\n"
                                  << ".conf:2: not \"name = value\"";
        QTest::newRow("bad switch") << "require-tls = maybe\n"
                                    << ".conf:1: require-tls takes true or false";
        // A null text means no file is written, so --config names a file that does not exist.
        QTest::newRow("no file") << QString() << "configuration file";
    }
    void configFile() {
        QFETCH(QString, lines);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("corvexa-server.conf"));
        if (!lines.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The database URL is filled in only where the text asks for it.
            file.write((lines.contains(u"%1") ? lines.arg(m_scratch.url()) : lines).toUtf8());
        }
        QProcess server;
        quint16 port = 0;
        const QStringList arguments{QStringLiteral("--config"), path};
        // For error rows the server is run directly; it has to stop with exit code 2 and say why
        // on standard error.
        if (!error.isEmpty()) {
            server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                         arguments + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                                 QStringLiteral("--port"), QStringLiteral("0")});
            QVERIFY(server.waitForFinished(10000));
            QCOMPARE(server.exitCode(), 2);
            const QString said = QString::fromUtf8(server.readAllStandardError());
            QVERIFY2(said.contains(error), qPrintable(said));
            return;
        }
        // Started through the helper with only --config added, so the database comes from the
        // file.
        QVERIFY(startServerWith(server, port, arguments));
        Client c;
        QVERIFY(c.connectTo(port));
        QCborMap hello;
        hello.insert(QStringLiteral("version"), wire::kProtocolVersion);
        // The greeting answer reports the statement timeout in milliseconds: 0.25 in the file
        // gives 250.
        QCOMPARE(c.request(QStringLiteral("hello"), hello)
                     .body.value(QStringLiteral("statementTimeoutMs"))
                     .toInteger(),
                 250);
        // A login works, so the database named in the file is the one being served.
        QCOMPARE(c.login(QStringLiteral("admin"), QStringLiteral("secret")), QStringLiteral("ok"));
        server.terminate();
        server.waitForFinished();
    }

    // Every option the server lists in its help is accepted by name in the
    // configuration file (the help stops the server before it serves).
    void configFileKnowsEveryOption() {
        // Reads the option names from the server's help, writes each into a configuration file,
        // and starts the server again with that file and --help.
        const QString server = QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server");
        QProcess help;
        help.start(server, {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        // Matches a help line that starts with blanks, has an optional short form, then "--name",
        // and " <" if the option takes a value.
        static const QRegularExpression option(QStringLiteral(R"(^\s+(?:-\w, )?--([a-z-]+)( <)?)"));
        QStringList lines;
        for (const QString& line : QString::fromUtf8(help.readAllStandardOutput()).split(u'\n')) {
            const auto m = option.match(line);
            // The help options and --config itself are left out of the generated file.
            if (!m.hasMatch() || m.captured(1).startsWith(u"help") || m.captured(1) == u"config") continue;
            // A switch is written as "name = false" and an option with a value as "name = 1". A
            // help line such as "  --xyz <v>" becomes "xyz = 1".
            lines << m.captured(1) +
                         (m.captured(2).isEmpty() ? QStringLiteral(" = false") : QStringLiteral(" = 1"));
        }
        // At least 17 options must be found, so a changed help layout that matches nothing cannot
        // make the function pass without checking anything.
        QVERIFY2(lines.size() >= 17, qPrintable(lines.join(u'\n')));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("all.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.join(u'\n').toUtf8());
        file.close();
        QProcess p;
        p.start(server, {QStringLiteral("--config"), file.fileName(), QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        // Exit code 0 means every name in the file was accepted before the help stopped the
        // server.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // A backup into a folder leaves exactly the newest N copies, each a whole
    // database, and no other file of the folder is touched.
    void backupKeepsNewest_data() {
        QTest::addColumn<int>("keep");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    // Backs up the shared database into a temporary folder again and again, checking after each
    // run which copies are left.
    void backupKeepsNewest() {
        QFETCH(int, keep);
        QTemporaryDir dir;
        // Two files that are not copies, one with a similar name. Both must survive every backup.
        const QStringList others{QStringLiteral("notes.txt"), QStringLiteral("corvexa-before.sqlite")};
        for (const QString& name : others) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Runs the backup subcommand and returns its exit code, or -1 if it does not finish within
        // 60 seconds.
        auto backup = [&](const QString& to) {
            QProcess p;
            p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                    {QStringLiteral("backup"), QStringLiteral("--db"), m_scratch.url(),
                     QStringLiteral("--to"), to, QStringLiteral("--keep"), QString::number(keep)});
            return p.waitForFinished(60000) ? p.exitCode() : -1;
        };
        // Backup copies are named corvexa-…Z.sqlite. The "Z" leaves out corvexa-before.sqlite.
        const QStringList copyName{QStringLiteral("corvexa-*Z.sqlite")};
        QStringList made;
        // keep + 2 runs, so the oldest copies are pruned at least twice.
        for (int run = 1; run <= keep + 2; ++run) {
            QCOMPARE(backup(dir.path()), 0);
            const QStringList copies = QDir(dir.path()).entryList(copyName, QDir::Files, QDir::Name);
            // The folder holds as many copies as runs so far, but never more than keep.
            QCOMPARE(copies.size(), qMin(run, keep));
            // Copies are listed sorted by name, and the newest one is expected to sort last.
            made << copies.last();
            // What is left is exactly the newest keep copies. With keep 3 after 5 runs, that means
            // the 3rd, 4th and 5th copy made.
            QCOMPARE(copies, made.mid(qMax(0, made.size() - keep)));
        }
        for (const QString& name : others)
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        // The newest copy is opened as an SQLite database on its own, whatever backend it was made
        // from.
        auto copy = db::openDatabase(QStringLiteral("sqlite:") + dir.filePath(made.last()));
        QVERIFY(copy);
        sql::Translator tr(sql::Schema::standard(), sql::Backend::SQLite);
        const auto users = copy->run(*tr.translate(QStringLiteral("Select Count(*) from DZZ_Users")));
        QVERIFY2(users.ok && users.rows.size() == 1, qPrintable(users.error));
        // The copy holds all three users seeded in initTestCase, so it is a whole database.
        QCOMPARE(users.rows[0][0].toInt(), 3);
        // Only a folder has copies to keep.
        QCOMPARE(backup(dir.filePath(QStringLiteral("one.sqlite"))), 2);
    }
};

// Runs the tests under a QCoreApplication, whose applicationDirPath is where corvexa-sql and
// corvexa-server are looked for.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
