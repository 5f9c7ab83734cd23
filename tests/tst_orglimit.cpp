// A session reads and writes only its organization's rows, whatever it sends:
// sessions of organizations 01 and 02 on the demo records.
#include "core/session.h"
#include "db/database.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "sql/orglimit.h"
#include "sql/schema.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

using namespace corvexa;

namespace {

const sql::Schema& schema() {
    return sql::Schema::standard();
}

// The organization a marker value belongs to: an organization identifier, or a
// member or branch identifier ("X01-000001", "S01-0001"); empty for NULL.
QString organizationOf(const QString& marker) {
    if (marker.isEmpty()) return {};
    return marker.size() == 2 ? marker : sql::OrgLimit::memberOrganization(marker);
}

QString rowText(const std::vector<QVariant>& row) {
    QStringList cells;
    for (const auto& v : row)
        cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return cells.join(u'|');
}

// A session of the server logged in as a demo user.
class LoggedIn {
public:
    LoggedIn(std::unique_ptr<db::Database> db, sql::Translator& translator)
        : m_session(std::move(db), translator) {}

    bool login(const QString& user) {
        QCborMap hello, login;
        hello.insert(QStringLiteral("version"), wire::kProtocolVersion);
        login.insert(QStringLiteral("user"), user);
        login.insert(QStringLiteral("password"), QStringLiteral("demo"));
        return ask(QStringLiteral("hello"), hello).kind == u"hello" &&
               ask(QStringLiteral("login"), login).body.value(QStringLiteral("result")).toString() == u"ok";
    }
    // The answer as the client reads it (without parts, all rows in one frame).
    wire::Message ask(const QString& kind, const QCborMap& body) {
        const server::Answer answer = m_session.handle({kind, ++m_id, body});
        wire::FrameDecoder decoder;
        decoder.feed(answer.frame());
        wire::Message message;
        if (!decoder.next(message)) return {QStringLiteral("error"), m_id, {}};
        return message;
    }
    wire::Message command(const QString& text) {
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
        body.insert(QStringLiteral("command"), text);
        return ask(QStringLiteral("open"), body);
    }
    // The values of the first column, or the error.
    QStringList markers(const QString& text, QString* error) {
        const wire::Message answer = command(text);
        if (answer.kind != u"rows") {
            *error = answer.body.value(QStringLiteral("message")).toString();
            return {};
        }
        auto set = wire::decodeRowSet(answer.body.value(QStringLiteral("rows")));
        QStringList out;
        for (const auto& row : set->rows)
            out << row[0].toVariant().toString().trimmed();
        return out;
    }
    qint64 userId() const { return m_session.login().userId; }

private:
    server::Session m_session;
    qint64 m_id = 0;
};

} // namespace

class TestOrgLimit : public QObject {
    Q_OBJECT
    sql::Translator m_tr{schema(), test::backend()};
    test::ScratchDatabase m_scratch;
    std::unique_ptr<db::Database> m_db;

    static bool populate(test::ScratchDatabase& scratch, QString* error) {
        auto db = scratch.open();
        if (!db) {
            *error = scratch.error();
            return false;
        }
        return demo::populate(*db, {0, QDate(2026, 7, 10)}, error);
    }
    std::unique_ptr<LoggedIn> session(test::ScratchDatabase& scratch, const char* user) {
        auto s = std::make_unique<LoggedIn>(scratch.open(), m_tr);
        return s->login(QString::fromLatin1(user)) ? std::move(s) : nullptr;
    }
    static db::QueryResult run(db::Database& db, sql::Translator& tr, const QString& text,
                               const sql::SessionLimit& limit = {}) {
        sql::TranslateOptions options;
        options.limit = limit;
        auto t = tr.translate(text, options);
        if (!t->ok) {
            db::QueryResult failed;
            failed.error = t->error.describe(text);
            return failed;
        }
        return db.run(*t, {});
    }
    // Every row of every table, unlimited: what a write changed. The audit
    // trail is left out: it records who asked, which differs by design.
    QByteArray fingerprint(db::Database& db) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const auto& table : schema().tables()) {
            if (sql::OrgLimit::ruleOf(table) == sql::OrgLimit::Rule::Closed) continue;
            db::QueryResult r = run(db, m_tr, QStringLiteral("Select * from ") + table.name);
            if (!r.ok) return r.error.toUtf8();
            QStringList rows;
            for (const auto& row : r.rows)
                rows << rowText(row);
            rows.sort();
            hash.addData(table.name.toUtf8() + rows.join(u'\n').toUtf8());
        }
        return hash.result().toHex();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(populate(m_scratch, &error), qPrintable(error));
        m_db = m_scratch.open();
        QVERIFY(m_db);
    }

    // Statements of every shape, written for organization %1 with a first
    // column that tells whose row it is. A session of 02 asking for 01's rows
    // gets none; 01 gets what the statement gives without the limit.
    void readsOnlyOwnRows_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("sameForOwn");
        QTest::newRow("join") << "Select A.DY_ID, A.Name, B.DZB_ID from Stud_DYInfo A, Stud_XianYou B where "
                                 "A.DY_ID=B.DY_ID and B.DZZ_ID='%1' order by A.DY_ID"
                              << true;
        QTest::newRow("join without the organization")
            << "Select A.DY_ID, B.DZZ_ID from Staff_DYInfo A, Staff_XianYou B where A.DY_ID=B.DY_ID and "
               "A.DY_ID like 'Z%1-%' order by A.DY_ID"
            << true;
        QTest::newRow("outer join keeps branches without members")
            << "Select C.ZB_ID, B.DY_ID, A.Name from DZB_XS C, Stud_YuSen B, Stud_DYInfo A where C.ZB_ID *= "
               "B.DZB_ID and B.DY_ID *= A.DY_ID and C.DZZ_ID='%1' order by C.ZB_ID, B.DY_ID"
            << true;
        QTest::newRow("right outer join")
            << "Select A.DY_ID, B.JianSaoLX from Stud_JianSao B, Stud_DYInfo A where B.DY_ID =* A.DY_ID and "
               "A.DY_ID like 'X%1-%' order by A.DY_ID, B.JianSaoLX"
            << true;
        QTest::newRow("explicit left join")
            << "Select C.ZB_ID, Count(B.DY_ID) AS N from DZB_ZG C left join Staff_XianYou B on "
               "B.DZB_ID=C.ZB_ID where C.DZZ_ID='%1' group by C.ZB_ID order by C.ZB_ID"
            << true;
        QTest::newRow("sub-select as value")
            << "Select A.DY_ID, (Select Count(*) from Stud_XinZen X where X.DY_ID=A.DY_ID) AS N from "
               "Stud_DYInfo A where A.DY_ID like 'X%1-%' order by A.DY_ID"
            << true;
        QTest::newRow("in (select)") << "Select DY_ID, Name from Stud_DYInfo where DY_ID in (Select DY_ID "
                                        "from Stud_XianYou where DZZ_ID='%1') order by DY_ID"
                                     << true;
        QTest::newRow("not in (select) over everyone")
            << "Select DY_ID from Staff_DYInfo where DY_ID like 'Z%1-%' and DY_ID not in (Select DY_ID from "
               "Staff_XianYou) order by DY_ID"
            << true;
        QTest::newRow("exists") << "Select ZB_ID from DZB_XS C where exists (Select * from Stud_XianYou B "
                                   "where B.DZB_ID=C.ZB_ID) and C.DZZ_ID='%1' order by ZB_ID"
                                << true;
        QTest::newRow("aggregate") << "Select DZZ_ID, Count(*) AS N, Max(DY_ID) AS M from Stud_XianYou where "
                                      "DZZ_ID='%1' group by DZZ_ID having Count(*) > 0"
                                   << true;
        QTest::newRow("aggregate of a whole table")
            << "Select Max(DY_ID) AS M from Staff_DYInfo where DY_ID like 'Z%1-%'" << true;
        QTest::newRow("distinct") << "Select Distinct A.DZB_ID from Stud_BiYe A, DZB_XS B where "
                                     "A.DZB_ID=B.ZB_ID and B.DZZ_ID='%1' order by A.DZB_ID"
                                  << true;
        QTest::newRow("organization") << "Select DZZ_ID, DZZ_Name from DZZ_List where DZZ_ID='%1'" << true;
        QTest::newRow("specialities")
            << "Select DZZ_ID, ZuanYe from Code_ZuanYe where DZZ_ID='%1' order by SN" << true;
        QTest::newRow("figures per grade")
            << "Select DZZ_ID, NianJi, XSRS_JiChu from XSTJ_NianJi where DZZ_ID='%1' order by SN" << true;
        QTest::newRow("graduates per branch") << "Select DZB_ID, NianDu, Count(*) AS N from Stud_BiYe where "
                                                 "DZZ_ID='%1' group by DZB_ID, NianDu "
                                                 "order by DZB_ID, NianDu"
                                              << true;
        QTest::newRow("users, own row only")
            << "Select DZZ_ID, LoginName, TEL from DZZ_Users where DZZ_ID='%1'" << false;
    }
    void readsOnlyOwnRows() {
        QFETCH(QString, statement);
        QFETCH(bool, sameForOwn);
        const QString forOther = statement.arg(QStringLiteral("01"));
        // Without the limit the statement reads 01's rows.
        db::QueryResult unlimited = run(*m_db, m_tr, forOther);
        QVERIFY2(unlimited.ok, qPrintable(unlimited.error));
        QVERIFY(std::any_of(unlimited.rows.begin(), unlimited.rows.end(), [](const auto& row) {
            return organizationOf(row[0].toString().trimmed()) == u"01";
        }));
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        QString error;
        for (const QString& org : {QStringLiteral("01"), QStringLiteral("02")}) {
            const QStringList markers = other->markers(statement.arg(org), &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            for (const QString& m : markers)
                QVERIFY2(organizationOf(m).isEmpty() || organizationOf(m) == u"02", qPrintable(m));
            if (org == u"02") QVERIFY(!markers.isEmpty());
        }
        if (!sameForOwn) return;
        db::QueryResult own = run(*m_db, m_tr, forOther, {QStringLiteral("01"), 1});
        QVERIFY2(own.ok, qPrintable(own.error));
        QStringList expected, actual;
        for (const auto& row : unlimited.rows)
            expected << rowText(row);
        for (const auto& row : own.rows)
            actual << rowText(row);
        QCOMPARE(actual, expected);
    }

    // Every table that belongs to organizations shows a session only its own
    // rows; shared tables show every row.
    void everyTableShowsOwnRows() {
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        const sql::SessionLimit limit{QStringLiteral("02"), other->userId()};
        for (const auto& table : schema().tables()) {
            const QString all = QStringLiteral("Select * from ") + table.name;
            const auto rule = sql::OrgLimit::ruleOf(table);
            if (rule == sql::OrgLimit::Rule::Closed) {
                // The audit trail: refused outright, counting included.
                QString error;
                other->markers(QStringLiteral("Select Count(*) from ") + table.name, &error);
                QVERIFY2(error.contains(QStringLiteral("不能读取或修改")), qPrintable(table.name + error));
                continue;
            }
            const QString marker = rule == sql::OrgLimit::Rule::Member         ? QStringLiteral("DY_ID")
                                   : rule == sql::OrgLimit::Rule::Organization ? QStringLiteral("DZZ_ID")
                                                                               : QStringLiteral("Count(*)");
            QString error;
            const QStringList seen =
                other->markers(QStringLiteral("Select %1 from %2").arg(marker, table.name), &error);
            QVERIFY2(error.isEmpty(), qPrintable(table.name + QStringLiteral(": ") + error));
            db::QueryResult unlimited = run(*m_db, m_tr, all);
            db::QueryResult limited = run(*m_db, m_tr, all, limit);
            QVERIFY(unlimited.ok && limited.ok);
            if (rule == sql::OrgLimit::Rule::Shared) {
                QCOMPARE(limited.rows.size(), unlimited.rows.size());
                continue;
            }
            if (rule == sql::OrgLimit::Rule::OwnUser || rule == sql::OrgLimit::Rule::OwnTemplates) {
                for (const auto& row : limited.rows)
                    QCOMPARE(row[size_t(table.columnIndex(u"UserID"))].toLongLong(), other->userId());
                continue;
            }
            // Exactly the rows of 02 that the table holds.
            const auto column = size_t(table.columnIndex(marker));
            const auto own =
                std::count_if(unlimited.rows.begin(), unlimited.rows.end(), [&](const auto& row) {
                    return organizationOf(row[column].toString().trimmed()) == u"02";
                });
            QCOMPARE(qsizetype(limited.rows.size()), qsizetype(own));
            QCOMPARE(seen.size(), qsizetype(own));
            for (const QString& m : seen)
                QVERIFY2(organizationOf(m) == u"02", qPrintable(table.name + QStringLiteral(": ") + m));
        }
    }

    // Writes of every shape for organization %1. Asked by 02 for 01's rows
    // they change nothing; asked by 01 they change what they change today.
    void writesTouchOnlyOwnRows_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("update members") << "Update Stud_DYInfo Set LX_Mail='x@y.cn' where DY_ID like 'X%1-%'";
        QTest::newRow("update members named through a journal")
            << "Update Staff_DYInfo Set LX_TEL='1' where DY_ID in (Select DY_ID from Staff_XianYou where "
               "DZZ_ID='%1')";
        QTest::newRow("update a journal") << "Update Stud_XianYou Set DY_Index=7 where DZZ_ID='%1'";
        QTest::newRow("delete journal rows") << "Delete Stud_XinZen where DZZ_ID='%1'";
        QTest::newRow("delete members through not in (select)")
            << "Delete from Staff_DYInfo where DY_ID like 'Z%1-%' and DY_ID not in (Select DY_ID from "
               "Staff_XianYou)";
        QTest::newRow("delete branches") << "Delete from DZB_ZG where DZZ_ID='%1'";
        QTest::newRow("update the organization") << "Update DZZ_List Set DZZ_TEL='1' where DZZ_ID='%1'";
        QTest::newRow("insert values") << "Insert into Code_BanJi (BanJi,DZZ_ID) VALUES ('新班级','%1')";
        QTest::newRow("insert a journal row")
            << "Insert into Stud_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
               "('X%1-777777','%1','S%1-0001','2026-07-01','转入')";
        QTest::newRow("insert select")
            << "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu) Select DY_ID,DZZ_ID,DZB_ID,2030 from "
               "Stud_XianYou where DZZ_ID='%1'";
    }
    void writesTouchOnlyOwnRows() {
        QFETCH(QString, statement);
        test::ScratchDatabase limitedScratch, todayScratch;
        QString error;
        QVERIFY2(populate(limitedScratch, &error) && populate(todayScratch, &error), qPrintable(error));
        auto limitedDb = limitedScratch.open();
        auto todayDb = todayScratch.open();
        const QByteArray before = fingerprint(*limitedDb);
        QCOMPARE(fingerprint(*todayDb), before);
        const QString forOwner = statement.arg(QStringLiteral("01"));
        // 02 asking for 01's rows: refused, or nothing changes.
        auto other = session(limitedScratch, "jingguan");
        QVERIFY(other);
        other->command(forOwner);
        QCOMPARE(fingerprint(*limitedDb), before);
        // 01 asking for its own rows: the same as without the limit.
        auto owner = session(limitedScratch, "admin");
        QVERIFY(owner);
        const wire::Message answer = owner->command(forOwner);
        QVERIFY2(answer.kind == u"done", qPrintable(answer.body.value(QStringLiteral("message")).toString()));
        db::QueryResult today = run(*todayDb, m_tr, forOwner);
        QVERIFY2(today.ok, qPrintable(today.error));
        QVERIFY(fingerprint(*todayDb) != before);
        QCOMPARE(fingerprint(*limitedDb), fingerprint(*todayDb));
    }

    // What a session may not write is refused with a message, and nothing is written.
    void refusals_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        const QString otherOrganization = QStringLiteral("只能修改本二级党组织的数据");
        QTest::newRow("journal row of another organization")
            << "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X02-777777','01','S02-0001')"
            << otherOrganization;
        QTest::newRow("journal row for another organization's member")
            << "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X01-777777','02','S02-0001')"
            << otherOrganization;
        QTest::newRow("member record of another organization")
            << "Insert into Staff_DYInfo (DY_ID,Name) VALUES ('Z01-777777','外人')" << otherOrganization;
        QTest::newRow("moving rows to another organization")
            << "Update DZB_XS Set DZZ_ID='01' where DZZ_ID='02'" << otherOrganization;
        QTest::newRow("organization computed")
            << "Update Stud_XianYou Set DZZ_ID=Rtrim('01')" << otherOrganization;
        QTest::newRow("copied from a table read whole")
            << "Insert into Code_ZuanYe (ZuanYe,DZZ_ID) Select DZZ_Name,DZZ_Type from DZZ_List"
            << otherOrganization;
        QTest::newRow("another user's template")
            << "Insert into Sys_SQL (TempType,TempName,UserID) VALUES ('XS','别人的',1)"
            << "只能修改当前用户自己的信息";
        QTest::newRow("shared code table") << "Update Code_MinZhu Set MinZhu='x'"
                                           << "公用的表 Code_MinZhu 只能读取，不能修改";
        QTest::newRow("versions") << "Delete from DZZ_Ver"
                                  << "公用的表 DZZ_Ver 只能读取，不能修改";
    }
    void refusals() {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        const QByteArray before = fingerprint(*m_db);
        const wire::Message answer = other->command(statement);
        QCOMPARE(answer.kind, QStringLiteral("error"));
        const QString text = answer.body.value(QStringLiteral("message")).toString();
        QVERIFY2(text.contains(message), qPrintable(text));
        QCOMPARE(fingerprint(*m_db), before);
    }

    // Applies through a provider or a statement's rows: another organization's
    // rows are neither added, changed nor deleted.
    void appliesRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("new member record of 01") << "Select * from Stud_DYInfo where DY_ID='-1'"
                                                 << "insert"
                                                 << "DY_ID"
                                                 << "X01-777777";
        QTest::newRow("change a member record of 01") << "Select * from Staff_DYInfo where DY_ID='-1'"
                                                      << "update"
                                                      << "DY_ID"
                                                      << "Z01-000001";
        QTest::newRow("delete a member record of 01") << "Select * from Stud_DYInfo where DY_ID='-1'"
                                                      << "delete"
                                                      << "DY_ID"
                                                      << "X01-000001";
        QTest::newRow("delete a branch of 01 by its key alone") << "Select * from DZB_XS where ZB_ID='-1'"
                                                                << "delete"
                                                                << "ZB_ID"
                                                                << "S01-0001";
    }
    void appliesRefused() {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        const QByteArray before = fingerprint(*m_db);
        QCborMap row, change, body;
        row.insert(key, value);
        if (kind == u"insert") row.insert(QStringLiteral("Name"), QStringLiteral("外人"));
        change.insert(QStringLiteral("kind"), kind);
        change.insert(kind == u"insert" ? QStringLiteral("values") : QStringLiteral("original"), row);
        if (kind == u"update") {
            QCborMap values;
            values.insert(QStringLiteral("Name"), QStringLiteral("改名"));
            change.insert(QStringLiteral("values"), values);
        }
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
        body.insert(QStringLiteral("command"), command);
        body.insert(QStringLiteral("changes"), QCborArray{change});
        const wire::Message applied = other->ask(QStringLiteral("apply"), body);
        QCOMPARE(applied.kind, QStringLiteral("applied"));
        QCOMPARE(applied.body.value(QStringLiteral("failed")).toInteger(), 1);
        QCOMPARE(fingerprint(*m_db), before);
    }

    // The user table: its own row, every login name (names are unique across
    // organizations); templates only of the own user.
    void usersAndTemplates() {
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        QString error;
        QCOMPARE(other->markers(QStringLiteral("Select UserID from DZZ_Users"), &error), QStringList({"6"}));
        QVERIFY(other->markers(QStringLiteral("Select LoginName from DZZ_Users"), &error).contains(u"admin"));
        QCOMPARE(other->markers(QStringLiteral("Select LoginName from DZZ_Users where LoginName='admin' and "
                                               "TEL<>''"),
                                &error),
                 QStringList());
        QCOMPARE(other->markers(QStringLiteral("Select Count(*) from Sys_SQL where UserID=1"), &error),
                 QStringList({"0"}));
        const QByteArray before = fingerprint(*m_db);
        other->command(QStringLiteral("Update DZZ_Users Set TEL='1' where UserID=1"));
        other->command(QStringLiteral("Delete from Sys_SQL where UserID=1"));
        QCOMPARE(fingerprint(*m_db), before);
        QCborMap params;
        params.insert(QStringLiteral("AUserID"), 1);
        params.insert(QStringLiteral("ATempType"), QStringLiteral("XS"));
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_SQL"));
        body.insert(QStringLiteral("params"), params);
        QCOMPARE(other->ask(QStringLiteral("open"), body).kind, QStringLiteral("error"));
        // An apply to another user's template is refused.
        QCborMap original, change;
        original.insert(QStringLiteral("SN"), 1);
        original.insert(QStringLiteral("UserID"), 1);
        change.insert(QStringLiteral("kind"), QStringLiteral("delete"));
        change.insert(QStringLiteral("original"), original);
        params.insert(QStringLiteral("AUserID"), other->userId());
        body.insert(QStringLiteral("params"), params);
        body.insert(QStringLiteral("changes"), QCborArray{change});
        const wire::Message applied = other->ask(QStringLiteral("apply"), body);
        QCOMPARE(applied.body.value(QStringLiteral("failed")).toInteger(), 1);
        QVERIFY(applied.body.value(QStringLiteral("messages"))
                    .toArray()
                    .at(0)
                    .toString()
                    .contains(QStringLiteral("只能修改当前用户自己的信息")));
        QCOMPARE(fingerprint(*m_db), before);
    }

    // The administrator's tool is unlimited on the database, limited when asked.
    void commandLineTool_data() {
        QTest::addColumn<QStringList>("limit");
        QTest::addColumn<QStringList>("organizations");
        QTest::newRow("unlimited") << QStringList() << QStringList({"01", "02", "03", "04", "05"});
        QTest::newRow("as a session of 02") << QStringList({"--limit", "02,6"}) << QStringList({"02"});
    }
    void commandLineTool() {
        QFETCH(QStringList, limit);
        QFETCH(QStringList, organizations);
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-sql"),
                QStringList({QStringLiteral("--db"), m_scratch.url(), QStringLiteral("-e"),
                             QStringLiteral("Select Distinct DZZ_ID from DZB_XS order by DZZ_ID")}) +
                    limit);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(1), organizations);
    }
};

QTEST_GUILESS_MAIN(TestOrgLimit)
#include "tst_orglimit.moc"
