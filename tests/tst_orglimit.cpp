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

// Every translation, fingerprint and per-table loop below uses this schema, so they all see the
// same tables and the same organization rules.
const sql::Schema& schema() {
    return sql::Schema::standard();
}

// The organization a marker value belongs to: an organization identifier, or a
// member or branch identifier ("X01-000001", "S01-0001"); empty for NULL.
QString organizationOf(const QString& marker) {
    // A NULL cell reaches here as an empty string, so rows with no owner count as nobody's and
    // never fail the own-rows checks.
    if (marker.isEmpty()) return {};
    // Two characters means the value is an organization identifier and is returned unchanged, e.g.
    // "02" gives "02". Longer values are member or branch keys, resolved by
    // sql::OrgLimit::memberOrganization, e.g. "X01-000001" gives "01".
    return marker.size() == 2 ? marker : sql::OrgLimit::memberOrganization(marker);
}

// Joins a row's cells with '|' and writes NULL as "<null>", so a NULL and an empty string give
// different texts. For example {1, NULL, "a"} gives "1|<null>|a". Fingerprints and row comparisons
// are built from these texts.
QString rowText(const std::vector<QVariant>& row) {
    QStringList cells;
    for (const auto& v : row)
        cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return cells.join(u'|');
}

// A session of the server logged in as a demo user.
class LoggedIn {
public:
    // The session takes ownership of the connection, so each LoggedIn works on its own connection
    // to the scratch database. The translator is shared with the test and must outlive the
    // session.
    LoggedIn(std::unique_ptr<db::Database> db, sql::Translator& translator)
        : m_session(std::move(db), translator) {}

    // The handshake and the login go through the same path a client uses. The && means the login
    // request is only sent once the hello answer came back as a "hello".
    bool login(const QString& user) {
        QCborMap hello, login;
        hello.insert(QStringLiteral("version"), wire::kProtocolVersion);
        login.insert(QStringLiteral("user"), user);
        login.insert(QStringLiteral("password"), QStringLiteral("demo"));
        // The password is the one shared by every demo user. Success is read from the login
        // answer's "result" field, not from the kind of the message.
        return ask(QStringLiteral("hello"), hello).kind == u"hello" &&
               ask(QStringLiteral("login"), login).body.value(QStringLiteral("result")).toString() == u"ok";
    }
    // The answer as the client reads it (without parts, all rows in one frame).
    wire::Message ask(const QString& kind, const QCborMap& body) {
        // Each request gets the next id, starting at 1. The answer is encoded to its wire frame
        // and decoded again, so the test sees exactly what a client would receive.
        const server::Answer answer = m_session.handle({kind, ++m_id, body});
        wire::FrameDecoder decoder;
        decoder.feed(answer.frame());
        wire::Message message;
        // A frame that cannot be decoded becomes an "error" message with an empty body. Callers
        // comparing kinds then see a failure and never a missing message.
        if (!decoder.next(message)) return {QStringLiteral("error"), m_id, {}};
        return message;
    }
    // Every statement in these tests is sent as the free "command" of an open request through the
    // DSP_Temp provider. Reads and writes therefore take the same route.
    wire::Message command(const QString& text) {
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
        body.insert(QStringLiteral("command"), text);
        return ask(QStringLiteral("open"), body);
    }
    // The values of the first column, or the error.
    QStringList markers(const QString& text, QString* error) {
        // The error is written only when the answer is not "rows" and is never cleared, so callers
        // must pass an empty string. A caller that reuses one string keeps seeing an earlier
        // message.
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
    // This is the user id the server recorded at login. It is used both to build a matching
    // SessionLimit and to check per-user rows.
    qint64 userId() const { return m_session.login().userId; }

private:
    // Owns the connection handed to the constructor for the whole life of the LoggedIn.
    server::Session m_session;
    // Request counter. ask pre-increments it, so the first request carries id 1.
    qint64 m_id = 0;
};

} // namespace

// The fixture populates one scratch database with the demo records, then compares three things
// against it: what server sessions of organizations 01 and 02 see, what the translator returns
// with and without a SessionLimit, and fingerprints of the tables taken before and after. Tests
// that write either expect nothing to change in the shared scratch or build fresh scratch
// databases of their own.
class TestOrgLimit : public QObject {
    Q_OBJECT
    sql::Translator m_tr{schema(), test::backend()};
    // Populated once in initTestCase and shared by every read-only test and by every test that
    // expects the data to stay unchanged.
    test::ScratchDatabase m_scratch;
    // An unlimited connection to m_scratch. It is used for reference reads and for fingerprints
    // that the sessions' limits cannot narrow.
    std::unique_ptr<db::Database> m_db;

    // Used both for the shared scratch and for the fresh ones that tests needing two identical
    // copies create. When the database cannot be opened, the scratch's own error is reported.
    static bool populate(test::ScratchDatabase& scratch, QString* error) {
        auto db = scratch.open();
        if (!db) {
            *error = scratch.error();
            return false;
        }
        // The connection opened here only lives for the population and is dropped when the
        // function returns. Tests open their own connections afterwards.
        return demo::populate(*db, {0, QDate(2026, 7, 10)}, error);
    }
    std::unique_ptr<LoggedIn> session(test::ScratchDatabase& scratch, const char* user) {
        auto s = std::make_unique<LoggedIn>(scratch.open(), m_tr);
        // Returns null when the login fails, which is why every caller checks the pointer with
        // QVERIFY before using it.
        return s->login(QString::fromLatin1(user)) ? std::move(s) : nullptr;
    }
    // Runs a statement directly on a connection, skipping the server. With the default empty limit
    // the statement is unlimited, which makes this the reference the sessions' answers are
    // compared with.
    static db::QueryResult run(db::Database& db, sql::Translator& tr, const QString& text,
                               const sql::SessionLimit& limit = {}) {
        sql::TranslateOptions options;
        options.limit = limit;
        // The limit is applied at translation time. The same text can therefore give different SQL
        // for an unlimited run and for a limited one.
        auto t = tr.translate(text, options);
        // A statement the translator rejects becomes a failed QueryResult carrying the described
        // error. Callers then see a translation failure the same way as an engine failure.
        if (!t->ok) {
            db::QueryResult failed;
            failed.error = t->error.describe(text);
            return failed;
        }
        // The statements passed here have no parameters, so an empty value list is bound.
        return db.run(*t, {});
    }
    // Every row of every table, unlimited: what a write changed. The audit
    // trail is left out: it records who asked, which differs by design.
    QByteArray fingerprint(db::Database& db) {
        // Only equality matters here, so one SHA-1 over all tables is enough to tell whether any
        // row changed.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const auto& table : schema().tables()) {
            // Closed tables are skipped, so the audit entries written by the sessions' own
            // requests do not count as a change.
            if (sql::OrgLimit::ruleOf(table) == sql::OrgLimit::Rule::Closed) continue;
            db::QueryResult r = run(db, m_tr, QStringLiteral("Select * from ") + table.name);
            // A failed read returns its error text as the fingerprint. Two fingerprints then only
            // match when the same error happened on both sides.
            if (!r.ok) return r.error.toUtf8();
            QStringList rows;
            for (const auto& row : r.rows)
                rows << rowText(row);
            // Sorting the row texts makes the hash independent of the order in which the engine
            // returns rows.
            rows.sort();
            // The table name is hashed with its rows, so moving identical rows from one table to
            // another still changes the result.
            hash.addData(table.name.toUtf8() + rows.join(u'\n').toUtf8());
        }
        return hash.result().toHex();
    }

private slots:
    // Fills the shared scratch once for every test function. A failed population stops the whole
    // run with the error.
    void initTestCase() {
        QString error;
        QVERIFY2(populate(m_scratch, &error), qPrintable(error));
        // Opened after population so it sees the demo records.
        m_db = m_scratch.open();
        QVERIFY(m_db);
    }

    // Statements of every shape, written for organization %1 with a first
    // column that tells whose row it is. A session of 02 asking for 01's rows
    // gets none; 01 gets what the statement gives without the limit.
    void readsOnlyOwnRows_data() {
        // The statement text carries %1, which each test replaces with an organization identifier.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("sameForOwn");
        // The first column of every statement here is a member, branch or organization identifier.
        // organizationOf can then tell whose row each answer row is.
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
        // The user table, once limited, shows only the session's own user row. The 01 limit used
        // below (user id 1) would narrow the answer, so this row skips the comparison with the
        // unlimited result.
        QTest::newRow("users, own row only")
            << "Select DZZ_ID, LoginName, TEL from DZZ_Users where DZZ_ID='%1'" << false;
    }
    // Checks three things for each statement. The 01 version must really read 01 rows when
    // unlimited, so the test cannot pass on empty data. A 02 session may only see NULL or 02
    // markers. With sameForOwn, the 01 limit must leave the 01 result unchanged.
    void readsOnlyOwnRows() {
        QFETCH(QString, statement);
        QFETCH(bool, sameForOwn);
        // The 01 version is the statement aimed at rows the 02 session must not reach.
        const QString forOther = statement.arg(QStringLiteral("01"));
        // Without the limit the statement reads 01's rows.
        db::QueryResult unlimited = run(*m_db, m_tr, forOther);
        QVERIFY2(unlimited.ok, qPrintable(unlimited.error));
        // Proves there are 01 rows to leak. Without this, an empty demo table would make every
        // later check pass.
        QVERIFY(std::any_of(unlimited.rows.begin(), unlimited.rows.end(), [](const auto& row) {
            return organizationOf(row[0].toString().trimmed()) == u"01";
        }));
        // Logs in as the demo user whose session is limited to organization 02.
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        QString error;
        // The statement is tried aimed at 01 and at 02. Only 02 markers may come back in either
        // case.
        for (const QString& org : {QStringLiteral("01"), QStringLiteral("02")}) {
            const QStringList markers = other->markers(statement.arg(org), &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            for (const QString& m : markers)
                QVERIFY2(organizationOf(m).isEmpty() || organizationOf(m) == u"02", qPrintable(m));
            // Aimed at its own organization, the session must still get rows, so a limit that
            // hides everything fails here.
            if (org == u"02") QVERIFY(!markers.isEmpty());
        }
        if (!sameForOwn) return;
        // Translates with the limit of organization 01 and user id 1. The rows must equal the
        // unlimited ones, so the limit removes nothing the owner may read.
        db::QueryResult own = run(*m_db, m_tr, forOther, {QStringLiteral("01"), 1});
        QVERIFY2(own.ok, qPrintable(own.error));
        QStringList expected, actual;
        for (const auto& row : unlimited.rows)
            expected << rowText(row);
        for (const auto& row : own.rows)
            actual << rowText(row);
        // Compared in order and without sorting, since the statements fix their own order where
        // they return more than one row.
        QCOMPARE(actual, expected);
    }

    // A condition that fails on a row (an error tells about that row) cannot
    // reach another organization's rows, whatever order the engine tests in:
    // aimed at 01's rows it answers as the same statement aimed at rows that
    // do not exist; aimed at the own rows it fails as written.
    void failingConditionsTellNothing_data() {
        QTest::addColumn<QString>("statement");
        // The smallest 64-bit integer is written as a subtraction because the positive literal
        // does not fit a 64-bit integer. Its absolute value overflows, so the condition raises an
        // error only on rows where the inner test is true.
        QTest::addColumn<bool>("failsOnBoth"); // on both engines (SQLite does not overflow a product)
        // Fails on the rows it is true for: the absolute value of the smallest integer.
        const QString fails = QStringLiteral("Abs(case when %1 then -9223372036854775807-1 else 0 end) > 0");
        // The inner condition holds for every member row that has either column filled, so the
        // statement errors as soon as one 01 row is evaluated.
        QTest::newRow("member record")
            << "Select Count(*) AS N from Stud_DYInfo where DY_ID like 'X%1-%' and " +
                   fails.arg(QStringLiteral("SFZ_ID is not null or Name is not null"))
            << true;
        QTest::newRow("member key")
            << "Select Count(*) AS N from Stud_DYInfo where DY_ID = 'X%1-000001' and " +
                   fails.arg(QStringLiteral("Name is not null"))
            << true;
        QTest::newRow("branch") << "Select Count(*) AS N from DZB_XS where ZB_ID like 'S%1-%' and " +
                                       fails.arg(QStringLiteral("ZB_Name is not null"))
                                << true;
        // Relies on a product overflowing, which happens on only one engine. failsOnBoth is false,
        // so the checks that need an actual error are skipped and only the equal-answer and
        // no-change checks apply.
        QTest::newRow("overflow of a product")
            << "Select Count(*) AS N from DZB_XS where ZB_ID like 'S%1-%' and XSRS_XianYou * "
               "576460752303423488 * 16 > 0"
            << false;
        QTest::newRow("organization") << "Select Count(*) AS N from DZZ_List where DZZ_ID='%1' and " +
                                             fails.arg(QStringLiteral("DZZ_Name is not null"))
                                      << true;
        // Here the failing test sits in the join condition and carries %1 itself. The statement's
        // later arg call fills the member key's organization.
        QTest::newRow("join condition")
            << "Select Count(*) AS N from DZB_XS C inner join Stud_XianYou B on B.DZB_ID=C.ZB_ID and " +
                   fails.arg(QStringLiteral("B.DY_ID like 'X%1-%'"))
            << true;
        // chopped(4) drops the trailing " > 0" of the failing condition, so it becomes the
        // argument of Max inside the sub-select. The sub-select refers to the outer organization
        // row through D.
        QTest::newRow("outer row in a sub-select")
            << "Select Count(*) AS N from DZZ_List D where D.DZZ_ID like '%1' and (Select Max(" +
                   fails.arg(QStringLiteral("D.DZZ_Name is not null")).chopped(4) + ") from Code_Sex) > 0"
            << true;
        // The same failing condition is placed in the where of a write, so an error would reveal
        // that 01 rows exist. The fingerprint check also proves nothing was written.
        QTest::newRow("update")
            << "Update XSTJ_NianJi Set XSRS_JiChu=XSRS_JiChu where DZZ_ID like '%1' and " +
                   fails.arg(QStringLiteral("NianJi is not null"))
            << true;
        QTest::newRow("delete") << "Delete from Stud_JianSao where DY_ID like 'X%1-%' and " +
                                       fails.arg(QStringLiteral("DZB_ID is not null"))
                                << true;
    }
    // The 02 session's answer for 01's rows is compared with its answer for organization 98, which
    // the comment above treats as rows that do not exist. Equal kinds and equal rows mean the
    // error cannot reveal that 01 rows exist.
    void failingConditionsTellNothing() {
        QFETCH(QString, statement);
        QFETCH(bool, failsOnBoth);
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        // Rows of 01 exist for it to fail on.
        const QString aimed = statement.arg(QStringLiteral("01"));
        // Confirms, without the limit, that the condition does fail on 01's rows, so an equal
        // answer below is not merely the absence of any failing row.
        if (failsOnBoth) QVERIFY(!run(*m_db, m_tr, aimed).ok);
        // Taken before the session's requests so that the update and delete rows are checked to
        // have written nothing.
        const QByteArray before = fingerprint(*m_db);
        const wire::Message atOther = other->command(aimed);
        const wire::Message atNothing = other->command(statement.arg(QStringLiteral("98")));
        QCOMPARE(atOther.kind, atNothing.kind);
        QCOMPARE(atOther.body.value(QStringLiteral("rows")).toCbor(),
                 atNothing.body.value(QStringLiteral("rows")).toCbor());
        QCOMPARE(fingerprint(*m_db), before);
        // Aimed at its own rows, the session must get the failure, which shows the limit is not
        // hiding the condition.
        if (failsOnBoth)
            QCOMPARE(other->command(statement.arg(QStringLiteral("02"))).kind, QStringLiteral("error"));
    }

    // An office's statements are served by indexes and do not read through
    // the other offices' rows: the limit on member records by the
    // organization part of the identifier, a journal by organization and year.
    void officeStatementsUseIndexes_data() {
        // The expected index is looked for by name in the text of the engine's plan.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        // A bare count with no organization in it still has to be served by the organization index
        // once the 02 limit is added.
        QTest::newRow("students") << "Select Count(*) AS N from Stud_DYInfo"
                                  << "ix_Stud_DYInfo_org";
        QTest::newRow("staff") << "Select Count(*) AS N from Staff_DYInfo"
                               << "ix_Staff_DYInfo_org";
        QTest::newRow("joined in a year") << "Select Count(*) AS N from Stud_XinZen where Year(XinZenRQ)=2025"
                                          << "ix_Stud_XinZen_3";
        // :AYear is a parameter. allowParameters lets it through and it is bound when the plan
        // runs.
        QTest::newRow("left in a year") << "Select DY_ID from Staff_JianSao B where Year(B.JianSaoRQ)=:AYear"
                                        << "ix_Staff_JianSao_3";
        QTest::newRow("pre-reviewed in a year")
            << "Select Count(*) AS N from Stud_YuSen where Year(YuSenRQ)=2025"
            << "ix_Stud_YuSen_3";
    }
    // Translates with the 02 limit and runs the plan request in place of the statement itself. The
    // plan text must name the expected index.
    void officeStatementsUseIndexes() {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        sql::TranslateOptions options;
        // Organization 02 with user id 6, the same limit the 02 demo session works under.
        options.limit = {QStringLiteral("02"), 6};
        options.allowParameters = true;
        sql::Translation plan = *m_tr.translate(statement, options);
        QVERIFY2(plan.ok, qPrintable(plan.error.message));
        // The rows read are the plan's and not the statement's, so the statement's expected
        // columns are dropped.
        plan.columns.clear();
        // PostgreSQL would scan a table this small whole whatever its indexes.
        if (test::onPostgres()) QVERIFY(m_db->exec(QStringLiteral("SET enable_seqscan = off")));
        // Each engine has its own plan syntax: PostgreSQL takes EXPLAIN, SQLite takes EXPLAIN
        // QUERY PLAN.
        plan.sql = (test::onPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                   plan.sql;
        // Every parameter gets the same year value, so statements with any number of placeholders
        // can be planned.
        const db::QueryResult r =
            m_db->run(plan, std::vector<QVariant>(plan.parameters.size(), QVariant(2025)));
        // The setting is reset before r.ok is checked, so a failed plan does not leave sequential
        // scans switched off for later tests on m_db.
        if (test::onPostgres()) QVERIFY(m_db->exec(QStringLiteral("RESET enable_seqscan")));
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList lines;
        for (const auto& row : r.rows)
            lines << rowText(row);
        // The plan rows are joined into one text, since the index name can appear in any row or
        // column.
        QVERIFY2(lines.join(u'\n').contains(index), qPrintable(lines.join(u'\n')));
    }

    // Every table that belongs to organizations shows a session only its own
    // rows; shared tables show every row.
    void everyTableShowsOwnRows() {
        // Goes through every table of the schema and checks it by its rule, using both the server
        // session and direct limited reads.
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        // Built from the session's own login, so direct reads under this limit match what the
        // session itself is shown.
        const sql::SessionLimit limit{QStringLiteral("02"), other->userId()};
        for (const auto& table : schema().tables()) {
            const QString all = QStringLiteral("Select * from ") + table.name;
            const auto rule = sql::OrgLimit::ruleOf(table);
            // Closed tables are checked only for the refusal. They are skipped by fingerprint, and
            // none of the direct reads below are made for them.
            if (rule == sql::OrgLimit::Rule::Closed) {
                // The audit trail: refused outright, counting included.
                QString error;
                // A count is used here, so even reading a number from the table must be refused.
                other->markers(QStringLiteral("Select Count(*) from ") + table.name, &error);
                QVERIFY2(error.contains(QStringLiteral("不能读取或修改")), qPrintable(table.name + error));
                continue;
            }
            // Member tables are checked through DY_ID and organization tables through DZZ_ID.
            // Tables with any other rule are queried with Count(*) only, to show the session may
            // read them at all.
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
            // Shared tables must lose no rows to the limit.
            if (rule == sql::OrgLimit::Rule::Shared) {
                QCOMPARE(limited.rows.size(), unlimited.rows.size());
                continue;
            }
            // Per-user tables are limited by the user, not the organization. Every row left must
            // carry the session's UserID.
            if (rule == sql::OrgLimit::Rule::OwnUser || rule == sql::OrgLimit::Rule::OwnTemplates) {
                for (const auto& row : limited.rows)
                    QCOMPARE(row[size_t(table.columnIndex(u"UserID"))].toLongLong(), other->userId());
                continue;
            }
            // Exactly the rows of 02 that the table holds.
            const auto column = size_t(table.columnIndex(marker));
            // Counts the 02 rows in the unlimited result. The limited read and the session must
            // both return exactly this many.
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
        // The statement text carries %1, filled with 01 for both the foreign and the owning
        // session.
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
        // The inserts name organization 01 in their values, so the 02 session must be refused and
        // only the owning session may write them.
        QTest::newRow("insert values") << "Insert into Code_BanJi (BanJi,DZZ_ID) VALUES ('新班级','%1')";
        QTest::newRow("insert a journal row")
            << "Insert into Stud_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
               "('X%1-777777','%1','S%1-0001','2026-07-01','转入')";
        // An insert whose source rows come from a select. For the 02 session the select sees no 01
        // rows, or the insert is refused, so either way nothing is added.
        QTest::newRow("insert select")
            << "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu) Select DY_ID,DZZ_ID,DZB_ID,2030 from "
               "Stud_XianYou where DZZ_ID='%1'";
    }
    // Two scratch databases are populated identically. One receives the statement through
    // sessions, the other gets it run directly without a limit. Matching fingerprints at the end
    // show the limit changed nothing for the owner.
    void writesTouchOnlyOwnRows() {
        QFETCH(QString, statement);
        // Fresh databases, because these writes really change data and the shared scratch must
        // stay as populated.
        test::ScratchDatabase limitedScratch, todayScratch;
        QString error;
        QVERIFY2(populate(limitedScratch, &error) && populate(todayScratch, &error), qPrintable(error));
        auto limitedDb = limitedScratch.open();
        auto todayDb = todayScratch.open();
        const QByteArray before = fingerprint(*limitedDb);
        // Both copies must start equal, or the final comparison would mean nothing.
        QCOMPARE(fingerprint(*todayDb), before);
        const QString forOwner = statement.arg(QStringLiteral("01"));
        // 02 asking for 01's rows: refused, or nothing changes.
        auto other = session(limitedScratch, "jingguan");
        QVERIFY(other);
        // The answer is ignored on purpose. A refusal and a write that matches no row are both
        // acceptable, as long as the fingerprint stays the same.
        other->command(forOwner);
        QCOMPARE(fingerprint(*limitedDb), before);
        // 01 asking for its own rows: the same as without the limit.
        auto owner = session(limitedScratch, "admin");
        QVERIFY(owner);
        const wire::Message answer = owner->command(forOwner);
        QVERIFY2(answer.kind == u"done", qPrintable(answer.body.value(QStringLiteral("message")).toString()));
        // The reference write, done without any limit on the second copy.
        db::QueryResult today = run(*todayDb, m_tr, forOwner);
        QVERIFY2(today.ok, qPrintable(today.error));
        // Makes sure the statement actually changes something, so equal fingerprints cannot come
        // from two writes that did nothing.
        QVERIFY(fingerprint(*todayDb) != before);
        QCOMPARE(fingerprint(*limitedDb), fingerprint(*todayDb));
    }

    // What a session may not write is refused with a message, and nothing is written.
    void refusals_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        // The refusal texts are compared as substrings of the server's message, so the message may
        // carry more text around them.
        const QString otherOrganization = QStringLiteral("只能修改本二级党组织的数据");
        QTest::newRow("journal row of another organization")
            << "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X02-777777','01','S02-0001')"
            << otherOrganization;
        QTest::newRow("journal row for another organization's member")
            << "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X01-777777','02','S02-0001')"
            << otherOrganization;
        QTest::newRow("member record of another organization")
            << "Insert into Staff_DYInfo (DY_ID,Name) VALUES ('Z01-777777','外人')" << otherOrganization;
        QTest::newRow("branch numbered for another organization")
            << "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S01-0006','02',9,'x')"
            << otherOrganization;
        QTest::newRow("branch renumbered for another organization")
            << "Update DZB_ZG Set ZB_ID='Z01-0099' where ZB_ID='Z02-0001'" << otherOrganization;
        QTest::newRow("journal row in another organization's branch")
            << "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X02-777777','02','S01-0001')"
            << otherOrganization;
        QTest::newRow("journal row moved to another organization's branch")
            << "Update Staff_XianYou Set DZB_ID='Z01-0001'" << otherOrganization;
        QTest::newRow("letter for another organization's member")
            << "Insert into DZZ_Report (DZZ_ID,DY_ID) VALUES ('02','X01-000001')" << otherOrganization;
        QTest::newRow("moving rows to another organization")
            << "Update DZB_XS Set DZZ_ID='01' where DZZ_ID='02'" << otherOrganization;
        // The organization value is computed by a function, not written as a literal, and must
        // still be refused.
        QTest::newRow("organization computed")
            << "Update Stud_XianYou Set DZZ_ID=Rtrim('01')" << otherOrganization;
        // The inserted DZZ_ID values come from a select over the whole of DZZ_List, so the refusal
        // has to cover copied values and not only written ones.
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
        const QString administered = QStringLiteral("只能由服务器的管理员修改");
        // UserID 6 is the 02 session's own user. Changing one's own rights or state is refused all
        // the same.
        QTest::newRow("own rights") << "Update DZZ_Users Set GL_ZhiGong=1,GL_BiYeSh=1 where UserID=6"
                                    << administered;
        QTest::newRow("own letters right") << "Update DZZ_Users Set GL_JieShaoXin=0" << administered;
        QTest::newRow("own state") << "Update DZZ_Users Set Usable=1 where UserID=6" << administered;
        QTest::newRow("own organization kept") << "Update DZZ_Users Set DZZ_ID='02'" << administered;
        QTest::newRow("own number") << "Update DZZ_Users Set UserID=6" << administered;
        // Adding a user is refused even for the session's own organization and with its own user
        // id.
        QTest::newRow("new user") << "Insert into DZZ_Users (UserID,LoginName,DZZ_ID,GL_XueSheng,GL_ZhiGong) "
                                     "VALUES (6,'newname','02',1,1)"
                                  << "用户只能由服务器的管理员添加或删除";
        QTest::newRow("own user removed") << "Delete from DZZ_Users where UserID=6"
                                          << "用户只能由服务器的管理员添加或删除";
        // The password is used in no expression: not copied, compared or ordered by.
        const QString password = QStringLiteral("LoginPSWD 不允许读取");
        QTest::newRow("password copied") << "Update DZZ_Users Set EMail=LoginPSWD" << password;
        QTest::newRow("password compared")
            << "Update DZZ_Users Set UserOnline=1 where LoginName='jingguan' and LoginPSWD='DEMO'"
            << password;
        QTest::newRow("password as a condition of a delete")
            << "Delete from Sys_SQL where exists (Select * from DZZ_Users where LoginPSWD like 'D%')"
            << password;
        // Writing the password column from another column is refused. This row gets its own
        // message, separate from the reading refusals above.
        QTest::newRow("password written from a column") << "Update DZZ_Users Set LoginPSWD=LoginName"
                                                        << "LoginPSWD 只能写入文字";
    }
    // Every refusal must come back as an error containing the expected text, and no table may
    // change.
    void refusals() {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        // Taken before the request, so a refused statement that still wrote something would be
        // caught.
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
        // Describes one change applied through the provider: its kind, and a key column with its
        // value.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The command matches no row, since '-1' is never a key. The change therefore reaches the
        // 01 row only through the key value it carries.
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
        // The change names the branch by ZB_ID alone, with no DZZ_ID, so the refusal has to work
        // out the organization from the key itself.
        QTest::newRow("delete a branch of 01 by its key alone") << "Select * from DZB_XS where ZB_ID='-1'"
                                                                << "delete"
                                                                << "ZB_ID"
                                                                << "S01-0001";
    }
    // Sends the change as an apply request. The server must answer "applied" with exactly one
    // failed change and leave every table as it was.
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
        // An insert also gets a Name, so the new row carries more than its key.
        if (kind == u"insert") row.insert(QStringLiteral("Name"), QStringLiteral("外人"));
        change.insert(QStringLiteral("kind"), kind);
        // Inserts put the row under "values". Updates and deletes name the row they target under
        // "original".
        change.insert(kind == u"insert" ? QStringLiteral("values") : QStringLiteral("original"), row);
        // Only an update also carries new values, here a new Name.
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
        // The apply as a whole is answered, and the refused change is counted in "failed" instead
        // of turning the answer into an error.
        QCOMPARE(applied.body.value(QStringLiteral("failed")).toInteger(), 1);
        QCOMPARE(fingerprint(*m_db), before);
    }

    // The account's own row through its provider: its contact fields are the
    // user's, its rights and state are not.
    void ownAccountThroughItsProvider_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QCborValue>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("telephone") << "TEL" << QCborValue(QStringLiteral("025-1")) << true;
        QTest::newRow("staff right") << "GL_ZhiGong" << QCborValue(true) << false;
        QTest::newRow("graduates right") << "GL_BiYeSh" << QCborValue(true) << false;
        QTest::newRow("letters right") << "GL_JieShaoXin" << QCborValue(true) << false;
        QTest::newRow("usable") << "Usable" << QCborValue(false) << false;
    }
    // Applies one change to the session's own DZZ_Users row through its provider. Contact fields
    // must be stored, while rights and state must be refused and left as they were.
    void ownAccountThroughItsProvider() {
        QFETCH(QString, field);
        QFETCH(QCborValue, value);
        QFETCH(bool, stored);
        // A fresh database, since the telephone case really writes to it.
        test::ScratchDatabase scratch;
        QString error;
        QVERIFY2(populate(scratch, &error), qPrintable(error));
        // Logs in as another demo user, so the change targets that user's own row.
        auto own = session(scratch, "xuesheng");
        QVERIFY(own);
        QCborMap params, original, values, change, body;
        // AName names the user whose row the provider opens. It is the session's own login name.
        params.insert(QStringLiteral("AName"), QStringLiteral("xuesheng"));
        // The change targets the row by the session's own UserID.
        original.insert(QStringLiteral("UserID"), own->userId());
        values.insert(field, value);
        change.insert(QStringLiteral("kind"), QStringLiteral("update"));
        change.insert(QStringLiteral("original"), original);
        change.insert(QStringLiteral("values"), values);
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_DZZUser"));
        body.insert(QStringLiteral("params"), params);
        body.insert(QStringLiteral("changes"), QCborArray{change});
        const wire::Message applied = own->ask(QStringLiteral("apply"), body);
        QCOMPARE(applied.kind, QStringLiteral("applied"));
        // Exactly one change was sent, so failed is either 0 or 1.
        QCOMPARE(applied.body.value(QStringLiteral("failed")).toInteger(), stored ? 0 : 1);
        auto db = scratch.open();
        // The field is read back directly and without a limit, so the check does not depend on
        // what the session is allowed to see.
        const db::QueryResult r =
            run(*db, m_tr, QStringLiteral("Select %1 from DZZ_Users where LoginName='xuesheng'").arg(field));
        QVERIFY2(r.ok, qPrintable(r.error));
        // The demo data is expected to hold this user's row, so the first row is read without
        // checking the count.
        const QVariant now = r.rows.at(0).at(0);
        // Booleans are compared as booleans and other values as text. For the refused cases the
        // demo value must differ from the one sent, or an unchanged field would look as if it had
        // been stored.
        QCOMPARE(value.isBool() ? now.toBool() == value.toBool() : now.toString() == value.toString(),
                 stored);
    }

    // The user table: its own row only; templates only of the own user.
    void usersAndTemplates() {
        // The 02 session may see only its own user row and only its own user's templates, checked
        // through reads, a name lookup, writes and applies.
        auto other = session(m_scratch, "jingguan");
        QVERIFY(other);
        QString error;
        // The limited user table returns the session's own row only, with UserID 6.
        QCOMPARE(other->markers(QStringLiteral("Select UserID from DZZ_Users"), &error), QStringList({"6"}));
        // Login names of other organizations are not listed; whether a name is
        // taken is asked by name.
        QCOMPARE(other->markers(QStringLiteral("Select LoginName from DZZ_Users"), &error),
                 QStringList({"jingguan"}));
        // Checks whether a name is taken through a call that covers every organization. " ADMIN "
        // counts as taken, so the check ignores surrounding spaces and letter case.
        for (const auto& [name, taken] : {std::pair{"admin", true}, {" ADMIN ", true}, {"nobody", false}}) {
            QCborMap call;
            call.insert(QStringLiteral("method"), QStringLiteral("LoginNameTaken"));
            call.insert(QStringLiteral("arg"), QString::fromLatin1(name));
            const wire::Message answer = other->ask(QStringLiteral("call"), call);
            QCOMPARE(answer.kind, QStringLiteral("done"));
            QCOMPARE(answer.body.value(QStringLiteral("taken")).toBool(), taken);
        }
        // A condition on another user's column finds nothing, so a filter cannot probe rows the
        // session cannot see.
        QCOMPARE(other->markers(QStringLiteral("Select LoginName from DZZ_Users where LoginName='admin' and "
                                               "TEL<>''"),
                                &error),
                 QStringList());
        // Templates of user 1 are hidden, so even counting them gives 0.
        QCOMPARE(other->markers(QStringLiteral("Select Count(*) from Sys_SQL where UserID=1"), &error),
                 QStringList({"0"}));
        const QByteArray before = fingerprint(*m_db);
        // Both answers are ignored. The fingerprint below is what shows that neither write reached
        // user 1's rows.
        other->command(QStringLiteral("Update DZZ_Users Set TEL='1' where UserID=1"));
        other->command(QStringLiteral("Delete from Sys_SQL where UserID=1"));
        QCOMPARE(fingerprint(*m_db), before);
        // Opens the template provider for user 1's templates, which must give an error.
        QCborMap params;
        params.insert(QStringLiteral("AUserID"), 1);
        params.insert(QStringLiteral("ATempType"), QStringLiteral("XS"));
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_SQL"));
        body.insert(QStringLiteral("params"), params);
        QCOMPARE(other->ask(QStringLiteral("open"), body).kind, QStringLiteral("error"));
        // An apply to another user's template is refused.
        QCborMap original, change;
        // Names template 1 of user 1 as the row to delete.
        original.insert(QStringLiteral("SN"), 1);
        original.insert(QStringLiteral("UserID"), 1);
        change.insert(QStringLiteral("kind"), QStringLiteral("delete"));
        change.insert(QStringLiteral("original"), original);
        // The request names the session's own user, so the refusal must come from the row's UserID
        // and not from the parameters.
        params.insert(QStringLiteral("AUserID"), other->userId());
        body.insert(QStringLiteral("params"), params);
        body.insert(QStringLiteral("changes"), QCborArray{change});
        const wire::Message applied = other->ask(QStringLiteral("apply"), body);
        // The only change is counted as failed, and its message is the per-user refusal.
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
        // Extra command-line arguments, appended to the tool's fixed ones.
        QTest::addColumn<QStringList>("limit");
        QTest::addColumn<QStringList>("organizations");
        QTest::newRow("unlimited") << QStringList() << QStringList({"01", "02", "03", "04", "05"});
        // The limit argument reads organization,user id, here the same 02 limit with user 6 that
        // the sessions use.
        QTest::newRow("as a session of 02") << QStringList({"--limit", "02,6"}) << QStringList({"02"});
    }
    // Runs the command-line tool next to the test binary on the shared scratch. It must list the
    // DZZ_ID values of DZB_XS for every organization when run unlimited, and only 02's when
    // limited.
    void commandLineTool() {
        QFETCH(QStringList, limit);
        QFETCH(QStringList, organizations);
        QProcess p;
        // --db takes the scratch database's URL and -e takes the statement. The limit arguments,
        // if any, are added at the end.
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-sql"),
                QStringList({QStringLiteral("--db"), m_scratch.url(), QStringLiteral("-e"),
                             QStringLiteral("Select Distinct DZZ_ID from DZB_XS order by DZZ_ID")}) +
                    limit);
        // Waits up to thirty seconds for the tool to finish.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // Empty lines are skipped, so a trailing newline adds no entry.
        QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The first line of output is not compared, so only the listed values count.
        QCOMPARE(lines.mid(1), organizations);
    }
};

// Runs the tests without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOrgLimit)
#include "tst_orglimit.moc"
