// What is due and a member's history, through the real server on each
// engine: every due kind lists exactly the members and branches past its
// mark (a fixture at each boundary), only for the login's organization and
// rights; a member's history comes field by field, newest first, only for
// the organization's own members and never with a password.
#include "common/blockingclient.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "serverprocess.h"
#include "sql/translator.h"

#include <QCborArray>
#include <QtTest>

using namespace corvexa;

namespace {

// Builds a scratch database with demo data plus boundary fixtures for students, staff and
// graduates, starts the real server on it, and checks DSP_DueItems and DSP_MemberHistory through a
// blocking client. direct writes through the translator straight into the database, so those
// writes leave no audit trail, while statements sent as DSP_Temp go through the server and are
// recorded. The slots depend on running in declaration order: historyFieldByField creates member
// X01-990200, whose history later slots and refusal rows query. day gives the ISO date a number of
// days before today, and dates rewrites the fixtures' {D:n} and {Y:..} markers with it.
QString day(int daysAgo) {
    return QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate);
}

// A fixture row: a member (or a branch) and the kind it is due under, if any.
struct Fixture {
    const char* suffix; // of the identifier after "<X|Z>01-99"
    const char* table;  // XianYou, YuSen, JianSao, BiYe, Branch
    const char* values; // member record columns = values, with {D:n} for n days ago
    const char* due;    // the kind without the population, "" when not due
};

// Pairs of rows straddle each boundary: 335 against 336 days, 122 against 123, 89 against 90, with
// 365 and 366 also due; a branch row's value after "=" becomes ZB_HuanJieRQ.
const Fixture kFixture[] = {
    {"0001", "XianYou", "DangYuanLX='预备', RuDangRQ={D:335}", ""},
    {"0002", "XianYou", "DangYuanLX='预备', RuDangRQ={D:336}", "Probation"},
    {"0003", "XianYou", "DangYuanLX='预备', RuDangRQ={D:365}", "Probation"},
    {"0004", "XianYou", "DangYuanLX='预备', RuDangRQ={D:366}", "Probation"},
    {"0005", "XianYou", "DangYuanLX='正式', RuDangRQ={D:400}", ""},
    {"0006", "YuSen", "DangYuanLX='预审', YuSenRQ={D:122}", ""},
    {"0007", "YuSen", "DangYuanLX='预审', YuSenRQ={D:123}", "PreReview"},
    {"0008", "JianSao", "DangYuanLX='正式', JianSaoRQ={D:89}", ""},
    {"0009", "JianSao", "DangYuanLX='正式', JianSaoRQ={D:90}", "NoReceipt"},
    {"0010", "JianSao", "DangYuanLX='正式', JianSaoRQ={D:120}, HuiZhi=1", ""},
    {"0011", "XianYou", "DangYuanLX='正式', isLiuDong=1", "MobileNoContact"},
    {"0012", "XianYou", "DangYuanLX='正式', isLiuDong=1, LX_Mail='a@b.cn'", ""},
    {"0013", "XianYou", "DangYuanLX='正式', isLiuDong=0", ""},
    // Branches: elected exactly three years ago, a day more, never.
    {"01", "Branch", "ZB_HuanJieRQ={Y:3}", ""},
    {"02", "Branch", "ZB_HuanJieRQ={Y:3+1}", "Election"},
    {"03", "Branch", "ZB_HuanJieRQ=null", "Election"},
};

// Graduates of the year (students only): letter number, unit, receipt.
const Fixture kGraduates[] = {
    {"0101", "BiYe", "BiYeRQ={D:89}, QianYueDW='某单位', HuiZhi=0|'X0101'", ""},
    {"0102", "BiYe", "BiYeRQ={D:90}, QianYueDW='某单位', HuiZhi=0|'X0102'", "BYS_NoReceipt"},
    {"0103", "BiYe", "BiYeRQ={D:10}, HuiZhi=0|'X0103'", "BYS_NoUnit"},
    {"0104", "BiYe", "BiYeRQ={D:200}, QianYueDW='某单位', HuiZhi=0|null", "BYS_NoLetterNo"},
    {"0105", "BiYe", "BiYeRQ={D:200}, QianYueDW='某单位', HuiZhi=1|'X0105'", ""},
};

QString dates(QString text) {
    static const QRegularExpression days(QStringLiteral("\\{D:(\\d+)\\}"));
    // Matches again from the start after each replacement, since the replacement shifts positions;
    // "RuDangRQ={D:335}" becomes RuDangRQ with the quoted date 335 days ago.
    for (auto m = days.match(text); m.hasMatch(); m = days.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), u'\'' + day(m.captured(1).toInt()) + u'\'');
    const QDate threeYears = QDate::currentDate().addYears(-3);
    text.replace(QStringLiteral("{Y:3+1}"), u'\'' + threeYears.addDays(-1).toString(Qt::ISODate) + u'\'');
    text.replace(QStringLiteral("{Y:3}"), u'\'' + threeYears.toString(Qt::ISODate) + u'\'');
    return text;
}

// The reply's message field; a reply without one gives the empty text.
QString text(const wire::Message& m) {
    return m.body.value(QStringLiteral("message")).toString();
}

} // namespace

class TestDueHistory : public QObject {
    Q_OBJECT
    test::ScratchDatabase m_scratch;
    // Translates direct's statements for the backend the test runs on.
    sql::Translator m_tr{sql::Schema::standard(), test::backend()};
    QProcess m_server;
    quint16 m_port = 0;
    // The year of the day 90 days ago, sent as AYear and stored as the graduates' NianDu, so both
    // name the same year even early in January.
    const int m_year = QDate::currentDate().addDays(-90).year();

    // Opens a new connection for each statement and returns the empty text on success, so QCOMPARE
    // against QString() prints the error on failure.
    QString direct(const QString& statement) {
        auto db = m_scratch.open();
        const auto t = m_tr.translate(statement);
        if (!t->ok) return t->error.describe(statement);
        const db::QueryResult r = db->run(*t);
        return r.ok ? QString() : r.error;
    }
    // Every login uses the password "demo"; historyNeverShowsPasswords restores admin's password
    // to it.
    bool loggedIn(wire::BlockingClient& c, const QString& user) {
        return c.connectTo(QStringLiteral("127.0.0.1"), m_port) && c.hello() &&
               c.login(user, QStringLiteral("demo")) == u"ok";
    }
    // The rows of a provider, or the server's refusal in error.
    wire::RowSet rows(wire::BlockingClient& c, const QString& provider, const QCborMap& params,
                      QString* error = nullptr) {
        QCborMap body;
        body.insert(QStringLiteral("provider"), provider);
        body.insert(QStringLiteral("params"), params);
        std::optional<wire::RowSet> out;
        const wire::Message answer = c.request(QStringLiteral("open"), body, out);
        // Cleared when the reply is not an error, so callers can check error.isEmpty().
        if (error) *error = answer.kind == u"error" ? text(answer) : QString();
        return out.value_or(wire::RowSet{});
    }
    // Kind → the fixture's identifiers listed under it (and the counts told).
    QHash<QString, QStringList> due(const QString& user, QHash<QString, qint64>* counts = nullptr) {
        wire::BlockingClient c(10000);
        if (!loggedIn(c, user)) return {};
        QCborMap params;
        params.insert(QStringLiteral("AYear"), m_year);
        const wire::RowSet set = rows(c, QStringLiteral("DSP_DueItems"), params);
        QHash<QString, QStringList> out;
        for (const auto& row : set.rows) {
            const QString kind = row[0].text();
            // A row with a null identifier heads a kind and carries its count in column 3; every
            // listed row then takes one off that count, so zero means the count equals the listed
            // rows.
            if (row[4].isNull()) {
                // Creates an empty list, so a kind with nothing listed still shows up as a key.
                out[kind];
                if (counts) (*counts)[kind] = row[3].toInt();
                continue;
            }
            if (counts) --(*counts)[kind];
            const QString id = row[4].text();
            // Keeps only fixture identifiers: "X01-990002".mid(1, 4) is "01-9"; other listed rows
            // still count toward the told number.
            if (id.mid(1, 4) == u"01-9") out[kind] << id;
        }
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.error()));
        {
            auto db = m_scratch.open();
            QString error;
            QVERIFY2(db && demo::populate(*db, {0, QDate::currentDate()}, &error), qPrintable(error));
        }
        // The same fixture rows go into both populations: students use X and S identifiers in the
        // Stud_ and DZB_XS tables, and staff use Z and G in the Staff_ and DZB_ZG tables.
        for (const char* p : {"XS", "ZG"}) {
            const bool students = qstrcmp(p, "XS") == 0;
            const QString person = students ? QStringLiteral("Stud_") : QStringLiteral("Staff_");
            const QString branches = students ? QStringLiteral("DZB_XS") : QStringLiteral("DZB_ZG");
            const QString letter = students ? QStringLiteral("X") : QStringLiteral("Z");
            const QString branch =
                (students ? QStringLiteral("S") : QStringLiteral("G")) + QStringLiteral("01-99");
            for (const Fixture& f : kFixture) {
                const QString values = dates(QString::fromUtf8(f.values));
                // A branch identifier joins the prefix and suffix ("S01-99" + "02" gives
                // "S01-9902"), and section(u'=', 1) takes the literal after the first "=".
                if (qstrcmp(f.table, "Branch") == 0) {
                    QCOMPARE(
                        direct(QStringLiteral("Insert into %1 (ZB_ID,DZZ_ID,ZB_Index,ZB_Name,ZB_HuanJieRQ) "
                                              "values ('%2%3','01',90,'提醒%3',%4)")
                                   .arg(branches, branch, QString::fromLatin1(f.suffix),
                                        values.section(u'=', 1))),
                        QString());
                    continue;
                }
                const QString id = letter + QStringLiteral("01-99") + QString::fromLatin1(f.suffix);
                QStringList columns{QStringLiteral("DY_ID"), QStringLiteral("Name")};
                QStringList literals{u'\'' + id + u'\'', QStringLiteral("'测试%1'").arg(f.suffix)};
                QString categoryDate = QStringLiteral("null");
                for (const QString& pair : values.split(QStringLiteral(", "))) {
                    const QString column = pair.section(u'=', 0, 0), value = pair.section(u'=', 1);
                    // YuSenRQ and JianSaoRQ belong to the category table, so they are held back
                    // from the member record.
                    if (column.endsWith(u"SenRQ") || column == u"JianSaoRQ") {
                        categoryDate = value;
                        continue;
                    }
                    columns << column;
                    literals << value;
                }
                QCOMPARE(direct(QStringLiteral("Insert into %1DYInfo (%2) values (%3)")
                                    .arg(person, columns.join(u','), literals.join(u','))),
                         QString());
                const QString table = QString::fromLatin1(f.table);
                // Each category table gets its own extra columns; every member's DZB_ID is the
                // first fixture branch, such as S01-9901.
                const QString extra = table == u"YuSen"     ? QStringLiteral(",YuSenRQ")
                                      : table == u"JianSao" ? QStringLiteral(",JianSaoRQ,JianSaoLX")
                                      : table == u"XianYou" ? QStringLiteral(",DY_Index")
                                                            : QString();
                const QString extraValues = table == u"YuSen" ? u',' + categoryDate
                                            : table == u"JianSao"
                                                ? u',' + categoryDate + QStringLiteral(",'调出'")
                                                : QStringLiteral(",1");
                QCOMPARE(
                    direct(
                        QStringLiteral("Insert into %1%2 (DY_ID,DZZ_ID,DZB_ID%3) values ('%4','01','%5'%6)")
                            .arg(person, table, extra, id, branch + QStringLiteral("01"), extraValues)),
                    QString());
            }
        }
        // Graduates exist only for students, under branch S01-9901 and the year m_year.
        for (const Fixture& g : kGraduates) {
            const QString id = QStringLiteral("X01-99") + QString::fromLatin1(g.suffix);
            const QString values = dates(QString::fromUtf8(g.values));
            QStringList columns{QStringLiteral("DY_ID"), QStringLiteral("Name")};
            QStringList literals{u'\'' + id + u'\'', QStringLiteral("'毕业%1'").arg(g.suffix)};
            for (const QString& pair : values.section(u'|', 0, 0).split(QStringLiteral(", "))) {
                columns << pair.section(u'=', 0, 0);
                literals << pair.section(u'=', 1);
            }
            QCOMPARE(direct(QStringLiteral("Insert into Stud_DYInfo (%1) values (%2)")
                                .arg(columns.join(u','), literals.join(u','))),
                     QString());
            QCOMPARE(
                direct(QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID) values "
                                      "('%1','01','S01-9901',%2,%3)")
                           .arg(id)
                           .arg(m_year)
                           .arg(values.section(u'|', 1))),
                QString());
        }
        // Started only after every fixture row is stored, so the server sees the complete data.
        QVERIFY(test::startServer(m_server, m_scratch.url(), m_port,
                                  {QStringLiteral("--login-failures"), QStringLiteral("0")}));
    }
    void cleanupTestCase() {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // Each kind lists exactly the fixture's members and branches past its
    // mark, and tells as many as it lists.
    void eachRuleAtItsBoundary() {
        // Expected kinds are the population prefix plus the kind, five per population, plus three
        // graduate kinds; each is created even when empty, so the key sets must match exactly.
        QHash<QString, qint64> counts;
        const QHash<QString, QStringList> listed = due(QStringLiteral("admin"), &counts);
        QHash<QString, QStringList> expected;
        for (const char* p : {"XS", "ZG"}) {
            const QString letter = QLatin1String(p) == u"XS" ? QStringLiteral("X") : QStringLiteral("Z");
            const QString branch = QLatin1String(p) == u"XS" ? QStringLiteral("S") : QStringLiteral("G");
            for (const char* kind : {"Probation", "PreReview", "Election", "NoReceipt", "MobileNoContact"})
                expected[QLatin1String(p) + u'_' + QLatin1String(kind)];
            for (const Fixture& f : kFixture)
                if (*f.due)
                    expected[QLatin1String(p) + u'_' + QLatin1String(f.due)]
                        << (qstrcmp(f.table, "Branch") == 0 ? branch : letter) + QStringLiteral("01-99") +
                               QLatin1String(f.suffix);
        }
        for (const char* kind : {"BYS_NoUnit", "BYS_NoLetterNo", "BYS_NoReceipt"})
            expected[QLatin1String(kind)];
        for (const Fixture& g : kGraduates)
            if (*g.due) expected[QLatin1String(g.due)] << QStringLiteral("X01-99") + QLatin1String(g.suffix);
        // Equal key sets mean the server lists no kind the fixture does not name and leaves none
        // out.
        QCOMPARE(QSet<QString>(listed.keyBegin(), listed.keyEnd()),
                 QSet<QString>(expected.keyBegin(), expected.keyEnd()));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QStringList got = listed.value(it.key()), want = it.value();
            got.sort();
            want.sort();
            QCOMPARE(got, want);
            QVERIFY2(counts.value(it.key()) == 0, qPrintable(it.key())); // told = listed
        }
    }

    // A login sees the kinds of its rights, and only its organization's rows.
    void rightsAndOrganization_data() {
        // ownFixture false means the login belongs to another organization and must list none of
        // the fixture's identifiers.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("prefixes"); // of the kinds it sees
        QTest::addColumn<bool>("ownFixture");
        QTest::newRow("students only") << "xuesheng" << QStringList{"XS_"} << true;
        QTest::newRow("staff only") << "zhigong" << QStringList{"ZG_"} << true;
        QTest::newRow("students and graduates") << "biye" << QStringList{"XS_", "BYS_"} << true;
        QTest::newRow("another organization") << "jingguan" << QStringList{"XS_", "ZG_", "BYS_"} << false;
    }
    void rightsAndOrganization() {
        QFETCH(QString, user);
        QFETCH(QStringList, prefixes);
        QFETCH(bool, ownFixture);
        const QHash<QString, QStringList> listed = due(user);
        // Non-empty shows that the login and the query succeeded, since due returns nothing on a
        // failed login.
        QVERIFY(!listed.isEmpty());
        QSet<QString> seen;
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            // Takes the prefix up to the first underscore: "XS_Probation" gives "XS_" and
            // "BYS_NoUnit" gives "BYS_".
            seen << it.key().section(u'_', 0, 0) + u'_';
            if (!ownFixture) QVERIFY2(it.value().isEmpty(), qPrintable(it.value().join(u' ')));
        }
        QCOMPARE(seen, QSet<QString>(prefixes.begin(), prefixes.end()));
    }

    // A member's life through the program's statements: added, changed
    // twice, his roster place changed, decreased. The history names every
    // changed field with old and new value, newest first; another office's
    // changes of the identifier are not his here.
    void historyFieldByField() {
        // An audit row for the same key under another office (DZZ_ID '03', login waiyu) is stored
        // first; it must be absent from the history, which the check that every row is by admin
        // enforces.
        QCOMPARE(direct(QStringLiteral(
                     "Insert into Sys_Audit "
                     "(ChangeTime,LoginName,UserID,DZZ_ID,TableName,KeyText,ChangeKind,Changes) "
                     "values ('2020-01-01','waiyu',7,'03','Stud_DYInfo','DY_ID=X01-990200','update',"
                     "'{\"Name\": [\"甲\", \"乙\"]}')")),
                 QString());
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c, QStringLiteral("admin")));
        // All sent through the server as admin, so each change is recorded; the update of
        // X01-990001 must not appear in X01-990200's history.
        const QString statements[] = {
            "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,RuDangRQ) values "
            "('X01-990200','历史','男','预备','2025-09-01')",
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) values ('X01-990200','01','S01-9901',3)",
            "Update Stud_DYInfo set LX_Mobile='13900000000' where DY_ID='X01-990200'",
            "Update Stud_DYInfo set Name='历史甲', DangYuanLX='正式' where DY_ID='X01-990200'",
            "Update Stud_XianYou set DY_Index=5 where DY_ID='X01-990200'",
            "Update Stud_DYInfo set LX_Mobile='13700000000' where DY_ID='X01-990001'", // someone else
            "Delete from Stud_XianYou where DY_ID='X01-990200'",
            "Insert into Stud_JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoRQ,JianSaoLX) values "
            "('X01-990200','01','S01-9901','2026-06-30','调出')",
        };
        for (const QString& s : statements) {
            const wire::Message m = c.open(QStringLiteral("DSP_Temp"), {}, s);
            QVERIFY2(m.kind == u"done", qPrintable(text(m)));
        }
        QCborMap params;
        params.insert(QStringLiteral("ADY_ID"), QStringLiteral("X01-990200"));
        QString error;
        const wire::RowSet set = rows(c, QStringLiteral("DSP_MemberHistory"), params, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // table, kind, field, old, new; one line per changed field.
        QStringList got;
        qint64 lastSerial = std::numeric_limits<qint64>::max();
        for (const auto& row : set.rows) {
            // Column 0 must not increase from one row to the next, so rows come newest first, with
            // ties allowed among the fields of one change.
            QVERIFY(row[0].toInt() <= lastSerial);
            lastSerial = row[0].toInt();
            QCOMPARE(row[2].text(), QStringLiteral("admin"));
            // Columns 3 to 7 are table, kind, field, old value and new value; a null old or new
            // value prints as "-".
            got << QStringList{row[3].text(), row[4].text(), row[5].text(),
                               row[6].isNull() ? QStringLiteral("-") : row[6].text(),
                               row[7].isNull() ? QStringLiteral("-") : row[7].text()}
                       .join(u' ');
        }
        const QStringList expected = {
            "Stud_JianSao insert DY_ID - X01-990200",
            "Stud_JianSao insert DZZ_ID - 01",
            "Stud_JianSao insert DZB_ID - S01-9901",
            "Stud_JianSao insert JianSaoRQ - 2026-06-30 00:00:00",
            "Stud_JianSao insert JianSaoLX - 调出",
            "Stud_XianYou delete DY_ID X01-990200 -",
            "Stud_XianYou delete DZZ_ID 01 -",
            "Stud_XianYou delete DZB_ID S01-9901 -",
            "Stud_XianYou delete DY_Index 5 -",
            "Stud_XianYou update DY_Index 3 5",
            "Stud_DYInfo update Name 历史 历史甲",
            "Stud_DYInfo update DangYuanLX 预备 正式",
            "Stud_DYInfo update LX_Mobile - 13900000000",
            "Stud_XianYou insert DY_ID - X01-990200",
            "Stud_XianYou insert DZZ_ID - 01",
            "Stud_XianYou insert DZB_ID - S01-9901",
            "Stud_XianYou insert DY_Index - 3",
        };
        // The member record's insert comes last, with every field given.
        QCOMPARE(got.mid(0, expected.size()), expected);
        // The remaining lines are the member record's insert, whose fields may come in any order,
        // so they are checked by containment.
        const QStringList inserted = got.mid(expected.size());
        for (const char* line : {"Stud_DYInfo insert DY_ID - X01-990200", "Stud_DYInfo insert Name - 历史",
                                 "Stud_DYInfo insert Sex - 男", "Stud_DYInfo insert DangYuanLX - 预备",
                                 "Stud_DYInfo insert RuDangRQ - 2025-09-01 00:00:00"})
            QVERIFY2(inserted.contains(QString::fromUtf8(line)), qPrintable(inserted.join(u'\n')));
        // Nothing else may follow, so the history holds no stray entries for this key.
        for (const QString& line : inserted)
            QVERIFY2(line.startsWith(u"Stud_DYInfo insert "), qPrintable(line));
    }

    // A category row written before the trail began (an import, a
    // migration): its later changes are still the member's.
    void historyOfARowWrittenBeforeTheTrail() {
        // X01-990001's roster row was stored by direct with DY_Index 1 and so has no trail; the
        // server-side update to 9 must still show 1 as its old value.
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c, QStringLiteral("admin")));
        QCOMPARE(c.open(QStringLiteral("DSP_Temp"), {},
                        QStringLiteral("Update Stud_XianYou set DY_Index=9 where DY_ID='X01-990001'"))
                     .kind,
                 QStringLiteral("done"));
        QCborMap params;
        params.insert(QStringLiteral("ADY_ID"), QStringLiteral("X01-990001"));
        const wire::RowSet set = rows(c, QStringLiteral("DSP_MemberHistory"), params);
        QVERIFY(!set.rows.isEmpty()); // newest first
        QCOMPARE(set.rows[0][3].text(), QStringLiteral("Stud_XianYou"));
        QCOMPARE(set.rows[0][5].text(), QStringLiteral("DY_Index"));
        QCOMPARE(set.rows[0][6].text(), QStringLiteral("1"));
        QCOMPARE(set.rows[0][7].text(), QStringLiteral("9"));
    }

    // Refused: another office's member, a population without the right, a
    // pattern for an identifier. A password is never shown.
    void historyRefusals_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("refusal");
        // The refusal text must match exactly; the pattern row shows that "%" is refused with the
        // same message as another office's member.
        QTest::newRow("another office's member") << "admin"
                                                 << "X02-000001"
                                                 << "只能查看本二级党组织党员的变更记录";
        QTest::newRow("own member, other office's login") << "jingguan"
                                                          << "X01-990200"
                                                          << "只能查看本二级党组织党员的变更记录";
        QTest::newRow("staff without the right") << "xuesheng"
                                                 << "Z01-990001"
                                                 << "没有管理职工党员的权限";
        QTest::newRow("a pattern") << "admin"
                                   << "X01-%"
                                   << "只能查看本二级党组织党员的变更记录";
        QTest::newRow("a user, not a member") << "admin"
                                              << "UserID=1"
                                              << "没有这个党员：UserID=1";
    }
    void historyRefusals() {
        QFETCH(QString, user);
        QFETCH(QString, member);
        QFETCH(QString, refusal);
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c, user));
        QCborMap params;
        params.insert(QStringLiteral("ADY_ID"), member);
        QString error;
        const wire::RowSet set = rows(c, QStringLiteral("DSP_MemberHistory"), params, &error);
        QCOMPARE(error, refusal);
        // A refusal also yields no rows.
        QVERIFY(set.rows.isEmpty());
    }
    void historyNeverShowsPasswords() {
        wire::BlockingClient c(10000);
        QVERIFY(loggedIn(c, QStringLiteral("admin")));
        // Changes admin's password and restores "demo", so later logins still succeed and the
        // audit receives a password change that must not surface.
        for (const char* s : {"Update DZZ_Users set LoginPSWD='Geheim77' where LoginName='admin'",
                              "Update DZZ_Users set LoginPSWD='demo' where LoginName='admin'"})
            QCOMPARE(c.open(QStringLiteral("DSP_Temp"), {}, QString::fromLatin1(s)).kind,
                     QStringLiteral("done"));
        QCborMap params;
        params.insert(QStringLiteral("ADY_ID"), QStringLiteral("X01-990200"));
        const wire::RowSet set = rows(c, QStringLiteral("DSP_MemberHistory"), params);
        QVERIFY(!set.rows.isEmpty());
        for (const auto& row : set.rows) {
            // Every history row comes from a member table, and no row names the password field.
            QVERIFY(row[3].text().contains(u"Stud_"));
            QVERIFY(row[5].text() != u"LoginPSWD");
        }
    }
};

QTEST_GUILESS_MAIN(TestDueHistory)
#include "tst_duehistory.moc"
