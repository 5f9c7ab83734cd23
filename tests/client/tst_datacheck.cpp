// The data-check windows against a real server: a clean organization of our
// own (every heading and "     OK！", then the final box), and faults added
// one case at a time, whose report must differ from the clean one exactly in
// the lines of the checks that find them. Also stopping a run, a statement
// that fails in the middle of a run, and the main window's kept windows.
#include "app/formmain.h"
#include "clientfixture.h"
#include "data/services.h"
#include "db/database.h"
#include "import/dlgdatacheck.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

// Registers CheckCategory with Qt's meta-type system so the data-driven tests can hold it in a
// QTest column and read it back with QFETCH.
Q_DECLARE_METATYPE(corvexa::client::CheckCategory)

namespace {
// The line a check writes right under its heading when it finds nothing; withFindings depends on
// it following the heading directly, and the leading blanks and the full-width mark must match the
// report character for character.
const QString kOk = QStringLiteral("     OK！");
// Text of the single information box that ends a finished run; the tests compare against it to
// tell a finished run from a stopped or failed one.
const QString kFinal = QStringLiteral("数据检查完毕。如果数据有问题，请修改。");
// Name of organization 09, inserted in initTestCase; every report title ends with it.
const QString kOrgName = QStringLiteral("数据检查测试党委");

// The lines a check writes when it finds something, keyed by its heading.
struct Finding {
    // Exact heading line of the check in the report, used to find the "OK" that the lines below
    // replace.
    QString heading;
    // Lines written in place of the "OK", in report order; a finding with three lines grows the
    // report by two.
    QStringList lines;
};
using Findings = QList<Finding>;

// Splitting at each newline keeps the empty separator lines as empty strings, so every comparison
// counts them too.
QStringList reportLines(const DataCheckDialog& dialog) {
    return dialog.memoResult->toPlainText().split(u'\n');
}

// The title comes in as UTF-8 so that Chinese literals passed as const char* keep their
// characters.
QString codeHeading(const char* title) {
    return QStringLiteral("===检查 '%1' 字段是否符合代码表规范，且不为空.").arg(QString::fromUtf8(title));
}

// Every check of a category, in the order the report gives them.
QStringList headings(bool staff, CheckCategory category) {
    // These six headings are shared by both populations and all four categories; they open every
    // list built below.
    const QString nameBlank = QStringLiteral("===检查 '姓名' 字段是否含有空格.");
    const QString nameRepeat = QStringLiteral("===检查 '姓名' 字段是否有重复记录.");
    const QString age = QStringLiteral("===检查 '出生日期' 字段是否为空时间，年龄是否满18周岁.");
    const QString jiGuan = QStringLiteral("===检查 '籍贯' 字段是否为空.");
    // Heading of an empty-date check for a field title, e.g. emptyDate("入党时间") for the current
    // members' date check.
    auto emptyDate = [](const QString& title) {
        return QStringLiteral("===检查 '%1' 字段是否为空的日期时间.").arg(title);
    };
    // Staff journal titles end in 时间 and student ones in 日期, so the staff added check reads '新增时间'
    // and the student one '新增日期'.
    const QString dateWord = staff ? QStringLiteral("时间") : QStringLiteral("日期");
    // Order matters: a heading's index in this list is the step number that statements() passes to
    // DataCheckRun::statement, e.g. index 4 is the age check.
    QStringList h = {nameBlank, nameRepeat, codeHeading("性别"), codeHeading("民族"), age, jiGuan};
    // Current and pre-review add only their date check; added and left also add a check of their
    // type code, which shifts every later index by one.
    switch (category) {
    case CheckCurrent:
        h << emptyDate(QStringLiteral("入党时间"));
        break;
    case CheckPreReview:
        h << emptyDate(QStringLiteral("预审") + dateWord);
        break;
    case CheckAdded:
        h << emptyDate(QStringLiteral("新增") + dateWord) << codeHeading("新增类型");
        break;
    case CheckLeft:
        h << emptyDate(QStringLiteral("减少") + dateWord) << codeHeading("减少类型");
        break;
    }
    // The population's own fields follow; with them the student current list has 14 headings and
    // the staff added list 16.
    if (staff)
        h << emptyDate(QStringLiteral("工作时间")) << codeHeading("技术级别") << codeHeading("党政级别");
    else
        h << emptyDate(QStringLiteral("毕业时间")) << codeHeading("班级") << codeHeading("年级");
    h << codeHeading("党员类型") << codeHeading("学历");
    if (staff)
        h << codeHeading("职业状况") << codeHeading("在职类型");
    else
        h << codeHeading("专业");
    // The branch-existence check always closes the list, whatever the population or category.
    h << QStringLiteral("===检查 '党支部编号' 字段的党支部是否存在.");
    return h;
}

// The clean report with the findings in place of their checks' "OK".
QStringList withFindings(QStringList report, const Findings& findings) {
    // Findings may come in any order: each one looks up its heading afresh, so earlier insertions
    // cannot misplace later ones.
    for (const Finding& f : findings) {
        const qsizetype at = report.indexOf(f.heading);
        // A heading that is missing, or not followed by "OK" (say a second finding for the same
        // check), yields a one-line list naming it, so the comparison fails on that name.
        if (at < 0 || report.value(at + 1) != kOk) return {QStringLiteral("no clean check: ") + f.heading};
        // The "OK" is removed and the finding's lines go in at its place, in their own order.
        report.removeAt(at + 1);
        for (qsizetype i = 0; i < f.lines.size(); ++i)
            report.insert(at + 1 + i, f.lines[i]);
    }
    return report;
}
} // namespace

// The fixture base (private, as the class default) gives the server, the module, the recorded
// message boxes and exec; members a case adds are tracked in m_added and deleted in cleanup, so
// the clean members alone remain the baseline for the next case.
class TestDataCheck : public QObject, testing::ClientFixture {
    Q_OBJECT
    QStringList m_added; // members a case added, removed after it

    // Both populations have the same set of tables under these prefixes, e.g. Stud_DYInfo and
    // Staff_DYInfo.
    static QString prefix(bool staff) { return QString::fromLatin1(staff ? "Staff_" : "Stud_"); }
    // Branch a test member's category row points to unless addMember is given another; these ids
    // are the branch rows inserted in initTestCase.
    static QString branch(bool staff) { return QString::fromLatin1(staff ? "G09-0001" : "S09-0001"); }
    // The name the report prints beside members of that branch.
    static QString branchName(bool staff) {
        return staff ? QStringLiteral("第一教工党支部") : QStringLiteral("第一学生党支部");
    }
    // Population letter, organization 09, then n padded with zeros to six digits: memberId(false,
    // 101) gives X09-000101 and memberId(true, 5) gives Z09-000005.
    static QString memberId(bool staff, int n) {
        return QStringLiteral("%1%2").arg(QLatin1String(staff ? "Z09-" : "X09-")).arg(n, 6, 10, QChar(u'0'));
    }
    // The smallest value of a code column, read from the server, so the stored code is one its
    // code table holds without this test naming any code.
    QString validCode(const char* table, const char* column) {
        return m_server.scalar(
            QStringLiteral("Select Min(%1) from %2").arg(QLatin1String(column), QLatin1String(table)));
    }

    // A member whose every checked field is right; `changes` overrides fields
    // (an empty QVariant stores no value). The category row goes to `branchId`.
    void addMember(bool staff, CheckCategory category, int n, const QString& name,
                   const QHash<QString, QVariant>& changes = {}, const QString& branchId = {}) {
        // The id is shared by the info row and the category row, and is what cleanup deletes by.
        const QString id = memberId(staff, n);
        // Baseline values every check accepts; the member type depends on the category, and a 1990
        // birth date keeps the member well over eighteen.
        QHash<QString, QVariant> fields = {
            {QStringLiteral("DY_ID"), id},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Sex"), QStringLiteral("女")},
            {QStringLiteral("MinZhu"), validCode("Code_MinZhu", "MinZhu")},
            {QStringLiteral("JiGuan"), QStringLiteral("江苏南京")},
            {QStringLiteral("ChuShengRQ"), QStringLiteral("1990-05-01")},
            {QStringLiteral("RuDangRQ"), QStringLiteral("2015-06-01")},
            {QStringLiteral("XueLi"), validCode("Code_XueLi", "XueLi")},
            {QStringLiteral("DangYuanLX"),
             category == CheckPreReview ? QStringLiteral("预审") : QStringLiteral("正式")},
        };
        // Staff and student info tables carry different fields, so only the population's own
        // columns are filled.
        if (staff) {
            fields.insert(QStringLiteral("GongZuoRQ"), QStringLiteral("2012-09-01"));
            fields.insert(QStringLiteral("JiShuJB"), validCode("Code_JiShuJB", "JSJB"));
            fields.insert(QStringLiteral("DangZhengJB"), validCode("Code_DangZhengJB", "DZJB"));
            fields.insert(QStringLiteral("ZhiYeZK"), validCode("Code_ZhiYeZK", "ZYZK"));
            fields.insert(QStringLiteral("ZhiYeLX"), validCode("Code_ZhiYeLX", "ZYLX"));
        } else {
            fields.insert(QStringLiteral("BiYeRQ"), QStringLiteral("2028-06-30"));
            // BanJi and ZuanYe take the values inserted for organization 09 in initTestCase,
            // because those code checks read only the organization's own rows.
            fields.insert(QStringLiteral("BanJi"), QStringLiteral("计科2401班"));
            fields.insert(QStringLiteral("NianJi"), validCode("Code_NianJi", "NianJi"));
            fields.insert(QStringLiteral("ZuanYe"), QStringLiteral("计算机科学"));
        }
        // An entry in changes replaces the baseline value of the same key; a key not in the
        // baseline adds a column.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            fields.insert(it.key(), it.value());
        // Names and values are filled in the same loop, so they stay paired whatever order the
        // hash iterates in.
        QStringList names, values;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            names << it.key();
            // An invalid QVariant becomes SQL NULL; every other value, dates included, goes in as
            // quoted text.
            values << (it.value().isValid() ? TDM::quoted(it.value().toString()) : QStringLiteral("NULL"));
        }
        exec(QStringLiteral("Insert into %1DYInfo (%2) VALUES (%3)")
                 .arg(prefix(staff), names.join(u','), values.join(u',')));
        // Leading values of the category row, e.g. 'X09-000101','09','S09-0001'; an empty branchId
        // falls back to the population's own branch.
        const QString head =
            QStringLiteral("'%1','09','%2'").arg(id, branchId.isEmpty() ? branch(staff) : branchId);
        // A row in the category's journal table is what puts the member in that category; the 2026
        // dates match the login's work year, which the added and left checks filter on.
        switch (category) {
        case CheckCurrent:
            // The member number also serves as DY_Index; the second arg fills %3 after the first
            // call has filled %1 and %2.
            exec(QStringLiteral("Insert into %1XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES (%2,%3)")
                     .arg(prefix(staff), head)
                     .arg(n));
            break;
        case CheckPreReview:
            exec(QStringLiteral("Insert into %1YuSen (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) VALUES (%2,'2026-03-01')")
                     .arg(prefix(staff), head));
            break;
        case CheckAdded:
            exec(QStringLiteral("Insert into %1XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
                                "(%2,'2026-03-01',%3)")
                     .arg(prefix(staff), head, TDM::quoted(validCode("Code_XinZenLX", "XZLX"))));
            break;
        case CheckLeft:
            exec(QStringLiteral("Insert into %1JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoRQ,JianSaoLX) VALUES "
                                "(%2,'2026-04-01',%3)")
                     .arg(prefix(staff), head, TDM::quoted(validCode("Code_JianSaoLX", "JSLX"))));
            break;
        }
        // Recorded for cleanup; initTestCase clears the list afterwards so its clean members are
        // never deleted.
        m_added << id;
    }

    // Both windows run on the shared module and derive from DataCheckDialog, so the tests drive
    // them through the base type.
    std::unique_ptr<DataCheckDialog> dialog(bool staff) {
        if (staff) return std::make_unique<TDlgDataCheckZG>(*m_dm);
        return std::make_unique<TDlgDataCheck>(*m_dm);
    }
    // Runs a category through its menu entry, as the user does.
    static void check(DataCheckDialog& d, CheckCategory category) { d.categoryAction(category)->trigger(); }
    // The report of a run over the members present at this moment; faults takes it before adding a
    // case's members.
    QStringList cleanReport(bool staff, CheckCategory category) {
        auto d = dialog(staff);
        check(*d, category);
        return reportLines(*d);
    }

private slots:
    // Builds organization 09 with one user, one branch per population and its own class and major
    // codes, then one clean member per population and category.
    void initTestCase() {
        // The demo records give the code tables, the dictionary and other
        // organizations; organization 09 is ours.
        const QStringList ownOrganization = {
            QStringLiteral("Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('09','%1')").arg(kOrgName),
            QStringLiteral(
                "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
                "VALUES (909,'check09','demo','09',1,1,1)"),
            QStringLiteral(
                "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S09-0001','09',1,'%1')")
                .arg(branchName(false)),
            QStringLiteral(
                "Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('G09-0001','09',1,'%1')")
                .arg(branchName(true)),
            QStringLiteral("Insert into Code_BanJi (BanJi,DZZ_ID) VALUES ('计科2401班','09')"),
            QStringLiteral("Insert into Code_ZuanYe (ZuanYe,DZZ_ID) VALUES ('计算机科学','09')"),
        };
        // The whole test stops here, printing the fixture's error text, if the server does not
        // start.
        QVERIFY2(startServer(ownOrganization, kDemo), qPrintable(m_error));
        // n runs from 1 to 8, so students get X09-000001 to 000004 and staff Z09-000005 to 000008,
        // each with a distinct name.
        int n = 0;
        for (bool staff : {false, true}) {
            for (CheckCategory c : {CheckCurrent, CheckPreReview, CheckAdded, CheckLeft}) {
                ++n;
                addMember(staff, c, n, QStringLiteral("清白%1").arg(n));
            }
        }
        m_added.clear(); // the clean members stay
        // Logs in as the check09 user inserted above, which manages both populations.
        m_dm = startedModule(QStringLiteral("check09"));
        QVERIFY2(m_dm, qPrintable(m_error));
        // The titles and the year filters in the expected reports assume the work year 2026.
        QCOMPARE(m_dm->login.WorkYear, 2026);
    }
    // Each case counts only the message boxes it causes.
    void init() { m_messages.clear(); }
    // Each id is deleted from both populations' info and journal tables; where a row does not
    // exist the delete removes nothing, so the id need not be matched to its population or
    // category.
    void cleanup() {
        for (const QString& id : std::as_const(m_added)) {
            for (const char* table : {"DYInfo", "XianYou", "YuSen", "XinZen", "JianSao"}) {
                for (bool staff : {false, true})
                    exec(QStringLiteral("Delete from %1%2 where DY_ID='%3'")
                             .arg(prefix(staff), QLatin1String(table), id));
            }
        }
        m_added.clear();
    }

    void cleanOrganization_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<CheckCategory>("category");
        QTest::addColumn<QString>("title");
        for (bool staff : {false, true}) {
            const QString who = staff ? QStringLiteral("职工") : QStringLiteral("学生");
            // Title line a run writes first; the added and left titles also carry the work year.
            QTest::addRow("%s, current", staff ? "staff" : "students")
                << staff << CheckCurrent
                << QStringLiteral("======%1现有党员数据检查，二级党组织：%2======").arg(who, kOrgName);
            QTest::addRow("%s, pre-review", staff ? "staff" : "students")
                << staff << CheckPreReview
                << QStringLiteral("======%1预审党员数据检查，二级党组织：%2======").arg(who, kOrgName);
            QTest::addRow("%s, added", staff ? "staff" : "students")
                << staff << CheckAdded
                << QStringLiteral("======2026年度%1新增党员数据检查，二级党组织：%2======")
                       .arg(who, kOrgName);
            QTest::addRow("%s, left", staff ? "staff" : "students")
                << staff << CheckLeft
                << QStringLiteral("======2026年度%1减少党员数据检查，二级党组织：%2======")
                       .arg(who, kOrgName);
        }
    }
    // Every check writes its heading and "OK", and the final box closes the run.
    void cleanOrganization() {
        QFETCH(bool, staff);
        QFETCH(CheckCategory, category);
        QFETCH(QString, title);
        auto d = dialog(staff);
        // The expected report starts with the title, so this text must be gone: a run replaces the
        // earlier report instead of appending to it.
        d->memoResult->setPlainText(QStringLiteral("什么都不留"));
        check(*d, category);
        // Title, an empty line, then an empty line, heading and "OK" per check: the 14 student
        // current checks give 2 + 3 × 14 = 44 lines.
        QStringList expected = {title, QString()};
        for (const QString& heading : headings(staff, category))
            expected << QString() << heading << kOk;
        QCOMPARE(reportLines(*d), expected);
        // Exactly one box, of the information kind, with the final text.
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Info);
        QCOMPARE(m_messages.shown().at(0).text, kFinal);
        // After a full run the bar is full, the check button is enabled again and the stop button
        // disabled.
        QCOMPARE(d->progress->value(), d->progress->maximum());
        QVERIFY(d->btnCheck->isEnabled());
        QVERIFY(!d->btnStop->isEnabled());
    }

    void faults_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<CheckCategory>("category");
        QTest::addColumn<QString>("fault");
        for (bool staff : {false, true}) {
            const char* who = staff ? "staff" : "students";
            // The fault string picks the branch taken in faults(); the category is varied where
            // the fault depends on the journal table or its date.
            QTest::addRow("%s, two named alike", who) << staff << CheckCurrent << "alike";
            QTest::addRow("%s, two named alike, added", who) << staff << CheckAdded << "alike";
            QTest::addRow("%s, empty Sex", who) << staff << CheckCurrent << "no sex";
            QTest::addRow("%s, name of blanks", who) << staff << CheckCurrent << "blank name";
            QTest::addRow("%s, branch row missing", who) << staff << CheckCurrent << "no branch";
            QTest::addRow("%s, branch row missing, left", who) << staff << CheckLeft << "no branch";
            QTest::addRow("%s, age boundary", who) << staff << CheckCurrent << "age";
            QTest::addRow("%s, age boundary, added", who) << staff << CheckAdded << "age";
            QTest::addRow("%s, full-width blank", who) << staff << CheckPreReview << "full-width blank";
            QTest::addRow("%s, no-break blank, left", who) << staff << CheckLeft << "no-break blank";
            QTest::addRow("%s, impossible added date", who) << staff << CheckAdded << "journal date";
            QTest::addRow("%s, impossible left date", who) << staff << CheckLeft << "journal date";
            QTest::addRow("%s, impossible dates", who) << staff << CheckCurrent << "impossible date";
        }
    }
    // The report is the clean one but for the checks that find the fault.
    void faults() {
        QFETCH(bool, staff);
        QFETCH(CheckCategory, category);
        QFETCH(QString, fault);
        // Taken before this case adds anyone, so it holds only the clean members.
        const QStringList clean = cleanReport(staff, category);
        // Column header printed above each list, with the field title in place of %1.
        const QString rowHead = QStringLiteral("    ==党支部====党员编号====姓名=====%1=====");
        // One listed row: branch name, id, name and the field's value; a NULL value leaves nothing
        // after the last comma.
        const QString listed = QStringLiteral("    %1    %2,   %3,   %4");
        const QString sexFound = QStringLiteral("    以下记录的 '性别' 字段内容不符合代码表规范，或者为空.");
        const QString id = memberId(staff, 101);
        const QString zb = branchName(staff);
        Findings findings;
        if (fault == u"alike") {
            // Two members of the same category named alike; the repeat check lists the name with
            // its count 2, then each member's id and branch.
            addMember(staff, category, 101, QStringLiteral("同名人"));
            addMember(staff, category, 102, QStringLiteral("同名人"));
            // Each of them, with number and branch, so they can be found.
            findings = {{QStringLiteral("===检查 '姓名' 字段是否有重复记录."),
                         {QStringLiteral("    以下的 '姓名' 字段含有重复记录，正常的重名不是错误."),
                          QStringLiteral("    ==姓名=======重复次数===="),
                          QStringLiteral("    同名人      2"), QStringLiteral("        %1,   %2").arg(id, zb),
                          QStringLiteral("        %1,   %2").arg(memberId(staff, 102), zb)}}};
        } else if (fault == u"no sex") {
            // Stores NULL for Sex, so only the sex code check lists this member, with an empty
            // value.
            addMember(staff, category, 101, QStringLiteral("无性别"), {{QStringLiteral("Sex"), QVariant()}});
            findings = {{codeHeading("性别"),
                         {sexFound, rowHead.arg(QStringLiteral("性别")),
                          listed.arg(zb, id, QStringLiteral("无性别"), QString())}}};
        } else if (fault == u"blank name") {
            // A name of three ASCII blanks; the blank check prints it twice, as the name and as
            // the checked value.
            const QString blanks = QStringLiteral("   ");
            addMember(staff, category, 101, blanks);
            findings = {{QStringLiteral("===检查 '姓名' 字段是否含有空格."),
                         {QStringLiteral("    以下记录的 '姓名' 字段含有空格."),
                          rowHead.arg(QStringLiteral("姓名")), listed.arg(zb, id, blanks, blanks)}}};
        } else if (fault == u"full-width blank" || fault == u"no-break blank") {
            // The blank check's statement matches an ASCII blank, U+3000 and U+00A0; the QVERIFY
            // below makes sure the server kept the character so that the case tests the check and
            // not the insert.
            const QString name =
                fault == u"full-width blank" ? QStringLiteral("张\u3000三") : QStringLiteral("李\u00a0四");
            addMember(staff, category, 101, name);
            QVERIFY(
                m_server
                    .scalar(
                        QStringLiteral("Select Name from %1DYInfo where DY_ID='%2'").arg(prefix(staff), id))
                    .contains(name.at(1)));
            const QString shown = QString(name).replace(QChar(0xA0), u' '); // the list shows it as a blank
            findings = {{QStringLiteral("===检查 '姓名' 字段是否含有空格."),
                         {QStringLiteral("    以下记录的 '姓名' 字段含有空格."),
                          rowHead.arg(QStringLiteral("姓名")), listed.arg(zb, id, shown, shown)}}};
        } else if (fault == u"journal date") {
            // A journal date that does not exist (only a SQLite file, written
            // by hand, can hold one) is found by the journal's own date check,
            // which has no year filter: a date that is no date has no year.
            if (m_server.url().startsWith(QStringLiteral("postgresql")))
                QSKIP("PostgreSQL holds no such date");
            // The member is added with a valid journal date, which is then overwritten through a
            // separate connection.
            addMember(staff, category, 101, QStringLiteral("无日期"));
            const bool added = category == CheckAdded;
            QString error;
            auto db = db::openDatabase(m_server.url(), &error);
            QVERIFY2(db, qPrintable(error));
            // Writes the impossible date into the date column of whichever journal table the
            // category uses.
            QVERIFY2(db->exec(QStringLiteral("UPDATE %1%2 SET %3='2026-02-30 00:00:00' WHERE DY_ID='%4'")
                                  .arg(prefix(staff), QLatin1String(added ? "XinZen" : "JianSao"),
                                       QLatin1String(added ? "XinZenRQ" : "JianSaoRQ"), id),
                              &error),
                     qPrintable(error));
            // Title of the journal's own date field, with the same staff or student ending as in
            // headings().
            const QString title = QString::fromUtf8(added ? "新增" : "减少") +
                                  (staff ? QStringLiteral("时间") : QStringLiteral("日期"));
            // The member is listed under the journal's empty-date check with an empty value, as
            // for a NULL.
            findings = {{QStringLiteral("===检查 '%1' 字段是否为空的日期时间.").arg(title),
                         {QStringLiteral("    以下记录的 '%1' 字段是空的日期时间.").arg(title),
                          rowHead.arg(title), listed.arg(zb, id, QStringLiteral("无日期"), QString())}}};
        } else if (fault == u"impossible date") {
            // Only a SQLite file can hold 2001-02-30 (written there by hand).
            if (m_server.url().startsWith(QStringLiteral("postgresql")))
                QSKIP("PostgreSQL holds no such date");
            // Used only with the current category, whose date check is on the join date.
            addMember(staff, category, 101, QStringLiteral("错日期"));
            QString error;
            auto db = db::openDatabase(m_server.url(), &error);
            QVERIFY2(db, qPrintable(error));
            // Both the birth date and the join date become dates that do not exist.
            QVERIFY2(db->exec(QStringLiteral("UPDATE %1DYInfo SET ChuShengRQ='2001-02-30 00:00:00', "
                                             "RuDangRQ='2019-04-31 00:00:00' WHERE DY_ID='%2'")
                                  .arg(prefix(staff), id),
                              &error),
                     qPrintable(error));
            // The age check and the join-date check each list the member, with an empty value.
            findings = {{QStringLiteral("===检查 '出生日期' 字段是否为空时间，年龄是否满18周岁."),
                         {QStringLiteral("    以下记录的 '出生日期' 字段为空时间，或年龄不满18周岁."),
                          rowHead.arg(QStringLiteral("出生日期")),
                          listed.arg(zb, id, QStringLiteral("错日期"), QString())}},
                        {QStringLiteral("===检查 '入党时间' 字段是否为空的日期时间."),
                         {QStringLiteral("    以下记录的 '入党时间' 字段是空的日期时间."),
                          rowHead.arg(QStringLiteral("入党时间")),
                          listed.arg(zb, id, QStringLiteral("错日期"), QString())}}};
        } else if (fault == u"no branch") {
            // A blank in the name and no birth date: every check keeps him,
            // with no branch name, and the branch check names his branch.
            const QString missing = staff ? QStringLiteral("G09-0099") : QStringLiteral("S09-0099");
            // A blank in the name and NULL sex, birth date, birthplace and member type put him in
            // six checks; the branch name is empty in each row because the statements join the
            // branch table with *=, which keeps members without a match.
            addMember(staff, category, 101, QStringLiteral("无 支部"),
                      {{QStringLiteral("Sex"), QVariant()},
                       {QStringLiteral("ChuShengRQ"), QVariant()},
                       {QStringLiteral("JiGuan"), QVariant()},
                       {QStringLiteral("DangYuanLX"), QVariant()}},
                      missing);
            findings = {
                {QStringLiteral("===检查 '姓名' 字段是否含有空格."),
                 {QStringLiteral("    以下记录的 '姓名' 字段含有空格."), rowHead.arg(QStringLiteral("姓名")),
                  listed.arg(QString(), id, QStringLiteral("无 支部"), QStringLiteral("无 支部"))}},
                {QStringLiteral("===检查 '出生日期' 字段是否为空时间，年龄是否满18周岁."),
                 {QStringLiteral("    以下记录的 '出生日期' 字段为空时间，或年龄不满18周岁."),
                  rowHead.arg(QStringLiteral("出生日期")),
                  listed.arg(QString(), id, QStringLiteral("无 支部"), QString())}},
                {QStringLiteral("===检查 '党支部编号' 字段的党支部是否存在."),
                 {QStringLiteral("    以下记录的 '党支部编号' 字段所指的党支部不存在."),
                  rowHead.arg(QStringLiteral("党支部编号")),
                  listed.arg(QString(), id, QStringLiteral("无 支部"), missing)}},
                {codeHeading("性别"),
                 {sexFound, rowHead.arg(QStringLiteral("性别")),
                  listed.arg(QString(), id, QStringLiteral("无 支部"), QString())}},
                {QStringLiteral("===检查 '籍贯' 字段是否为空."),
                 {QStringLiteral("    以下记录的 '籍贯' 字段是空的."), rowHead.arg(QStringLiteral("籍贯")),
                  listed.arg(QString(), id, QStringLiteral("无 支部"), QString())}},
                {codeHeading("党员类型"),
                 {QStringLiteral("    以下记录的 '党员类型' 字段内容不符合代码表规范，或者为空."),
                  rowHead.arg(QStringLiteral("党员类型")),
                  listed.arg(QString(), id, QStringLiteral("无 支部"), QString())}}};
        } else if (fault == u"age") {
            // The server counts the years of (today - birth) from 1900-01-01:
            // 6574 days reach 1918-01-01, eighteen years.
            const QDate today = QDate::currentDate();
            addMember(staff, category, 101, QStringLiteral("满十八"),
                      {{QStringLiteral("ChuShengRQ"), today.addDays(-6574).toString(Qt::ISODate)}});
            addMember(staff, category, 102, QStringLiteral("差一天"),
                      {{QStringLiteral("ChuShengRQ"), today.addDays(-6573).toString(Qt::ISODate)}});
            findings = {{QStringLiteral("===检查 '出生日期' 字段是否为空时间，年龄是否满18周岁."),
                         {QStringLiteral("    以下记录的 '出生日期' 字段为空时间，或年龄不满18周岁."),
                          rowHead.arg(QStringLiteral("出生日期")),
                          listed.arg(zb, memberId(staff, 102), QStringLiteral("差一天"),
                                     today.addDays(-6573).toString(Qt::ISODate))}}};
        }
        // A fresh window runs after the members are added; the clear drops the box from the
        // baseline run, so only this run's box is counted.
        auto d = dialog(staff);
        m_messages.clear();
        check(*d, category);
        const QStringList report = reportLines(*d);
        const QStringList expected = withFindings(clean, findings);
        // Comparing line by line first makes a failure name the first line that differs; the size
        // check after it catches lines missing or left over at the end.
        for (qsizetype i = 0; i < std::min(report.size(), expected.size()); ++i)
            QCOMPARE(report[i], expected[i]);
        QCOMPARE(report.size(), expected.size());
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).text, kFinal);
    }

    // The statements go to the server word for word as the records' dialect
    // has them (blanks included), with the organization, the year and the
    // population's tables filled in.
    void statements_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<CheckCategory>("category");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("statement");
        // The step is the check's index in headings(): 0 is the blank-name check, and step 10 of
        // the student current run is the member type check.
        QTest::newRow("students, current, blank names")
            << false << CheckCurrent << 0
            << QStringLiteral(
                   "Select A.DY_ID,A.Name, C.ZB_Name from Stud_DYInfo A, Stud_XianYou B,DZB_XS C  "
                   "where A.DY_ID=B.DY_ID and B.DZZ_ID='09'  and B.DZB_ID*=C.ZB_ID and  ( A.Name "
                   "Like '% %' or A.Name Like '%\u3000%' or A.Name Like '%\u00a0%')  order by ZB_Name");
        // Member type is checked against a fixed list of values rather than a code table.
        QTest::newRow("students, current, member type list")
            << false << CheckCurrent << 10
            << QStringLiteral(
                   "Select A.DY_ID, A.Name, A.DangYuanLX, C.ZB_Name from Stud_DYInfo A, Stud_XianYou B, "
                   "DZB_XS C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09' and B.DZB_ID*=C.ZB_ID and   "
                   "((A.DangYuanLX not in ('正式','预备'))  or (A.DangYuanLX is NULL) )order by ZB_Name");
        // A type check for a category reads the journal row (B) and its own code table.
        QTest::newRow("students, added, added type")
            << false << CheckAdded << 7
            << QStringLiteral("Select A.DY_ID, A.Name, B.XinZenLX, C.ZB_Name from Stud_DYInfo A, Stud_XinZen "
                              "B, DZB_XS C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09' and B.DZB_ID*=C.ZB_ID "
                              "and Year(B.XinZenRQ)=2026 and   ((B.XinZenLX not in (Select XZLX from "
                              "Code_XinZenLX))  or (B.XinZenLX is NULL) )order by ZB_Name");
        // The class check reads only the organization's class codes.
        QTest::newRow("students, added, class")
            << false << CheckAdded << 9
            << QStringLiteral("Select A.DY_ID, A.Name, A.BanJi, C.ZB_Name from Stud_DYInfo A, Stud_XinZen B, "
                              "DZB_XS C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09' and B.DZB_ID*=C.ZB_ID and "
                              "Year(XinZenRQ)=2026 and  ((A.BanJi not in (Select BanJi from Code_BanJi where "
                              "DZZ_ID='09'))  or (A.BanJi is NULL) )order by ZB_Name");
        // In the left run the journal date is filtered by the work year, and the age is counted as
        // the year of today minus the birth date, less 1900.
        QTest::newRow("students, left, age")
            << false << CheckLeft << 4
            << QStringLiteral(
                   "Select A.DY_ID,A.Name,A.ChuShengRQ, C.ZB_Name from Stud_DYInfo A, Stud_JianSao B,DZB_XS "
                   "C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09'  and B.DZB_ID*=C.ZB_ID and "
                   "Year(JianSaoRQ)=2026 and  ( (Year(GetDate()-A.ChuShengRQ)-1900)<18  or  A.ChuShengRQ is "
                   "NULL or A.ChuShengRQ <> A.ChuShengRQ + 0)  order by ZB_Name");
        // Unlike the other added checks, this one has no year filter, so an impossible date still
        // reaches it.
        QTest::newRow("students, added, own date without the year")
            << false << CheckAdded << 6
            << QStringLiteral(
                   "Select A.DY_ID, A.Name, B.XinZenRQ, C.ZB_Name from Stud_DYInfo A, Stud_XinZen B, "
                   "DZB_XS C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09' and B.DZB_ID*=C.ZB_ID and    "
                   "(B.XinZenRQ is NULL or B.XinZenRQ <> B.XinZenRQ + 0) order by ZB_Name");
        // The staff statement names the column without the A. prefix; these texts must match
        // exactly, doubled blanks included.
        QTest::newRow("staff, current, blank names")
            << true << CheckCurrent << 0
            << QStringLiteral(
                   "Select A.DY_ID,A.Name, C.ZB_Name from Staff_DYInfo A, Staff_XianYou B,DZB_ZG "
                   "C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09'  and B.DZB_ID*=C.ZB_ID and  ( Name "
                   "Like '% %' or Name Like '%\u3000%' or Name Like '%\u00a0%')  order by ZB_Name");
        QTest::newRow("staff, left, decrease type")
            << true << CheckLeft << 7
            << QStringLiteral("Select A.DY_ID, A.Name, B.JianSaoLX, C.ZB_Name from Staff_DYInfo A, "
                              "Staff_JianSao B, DZB_ZG C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09' and "
                              "B.DZB_ID*=C.ZB_ID and Year(JianSaoRQ)=2026 and  ((B.JianSaoLX not in (Select "
                              "JSLX from Code_JianSaoLX))  or (B.JianSaoLX is NULL) )order by ZB_Name");
        QTest::newRow("staff, added, birthplace")
            << true << CheckAdded << 5
            << QStringLiteral("Select A.DY_ID, A.Name, A.JiGuan, C.ZB_Name from Staff_DYInfo A, Staff_XinZen "
                              "B, DZB_ZG C  where A.DY_ID=B.DY_ID and B.DZZ_ID='09' and B.DZB_ID*=C.ZB_ID "
                              "and Year(XinZenRQ)=2026 and   (A.JiGuan is NULL) order by ZB_Name");
        // The repeated-name check counts names per group, most repeated first, and joins no branch
        // table.
        QTest::newRow("staff, added, repeated names")
            << true << CheckAdded << 1
            << QStringLiteral("Select A.Name,Count(A.Name) as Cnt from Staff_DYInfo A, Staff_XinZen B  where "
                              "A.DY_ID=B.DY_ID and B.DZZ_ID='09' and Year(XinZenRQ)=2026 group by A.Name "
                              "order by Cnt Desc");
    }
    void statements() {
        QFETCH(bool, staff);
        QFETCH(CheckCategory, category);
        QFETCH(int, step);
        QFETCH(QString, statement);
        // Builds the run without a window, reads one step's statement text without sending it, and
        // compares it with the expected text.
        const FieldTitles titles;
        const DataCheckRun run(*m_dm, staff ? staffChecks() : studentChecks(), category, titles);
        QCOMPARE(run.statement(step), statement);
    }

    void stopWhileRunning_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("students, stop button") << false << false;
        QTest::newRow("staff, window closed") << true << true;
    }
    // A stop asked for during a check (or the window closed) ends the run
    // after it: no final box, a line that says the report is incomplete, and
    // the window ready again.
    void stopWhileRunning() {
        QFETCH(bool, staff);
        QFETCH(bool, byClosing);
        // Shown, so that closing the window goes through its close action as a user's would.
        auto d = dialog(staff);
        d->show();
        // checkDone gives the number of checks finished; during the run the window must report
        // running with the check button off, and after the second check the stop is asked for by
        // button or by closing.
        connect(d.get(), &DataCheckDialog::checkDone, d.get(), [&](int done) {
            QVERIFY(d->isRunning());
            QVERIFY(!d->btnCheck->isEnabled());
            if (done != 2) return;
            if (byClosing)
                d->actClose->trigger();
            else
                d->btnStop->click();
        });
        // The run has ended when the trigger returns, since the report is read right after it.
        check(*d, CheckCurrent);
        const QStringList h = headings(staff, CheckCurrent);
        const QStringList report = reportLines(*d);
        // Past the title and its empty line come the two finished checks, an empty line and the
        // stop line; no third heading is written.
        QCOMPARE(report.mid(2), (QStringList{QString(), h[0], kOk, QString(), h[1], kOk, QString(),
                                             QStringLiteral("===检查已停止，以上结果不完整。")}));
        QVERIFY(m_messages.shown().isEmpty());
        // The bar stays at the two checks done instead of reaching its maximum.
        QCOMPARE(d->progress->value(), 2);
        QVERIFY(d->btnCheck->isEnabled());
        QVERIFY(!d->btnStop->isEnabled());
        // The next run starts afresh and runs to the end.
        disconnect(d.get(), &DataCheckDialog::checkDone, nullptr, nullptr);
        check(*d, CheckCurrent);
        // A full run gives 2 + 3 lines per check and replaces the stopped report.
        QCOMPARE(reportLines(*d).size(), 2 + 3 * h.size());
        QCOMPARE(m_messages.shown().size(), 1);
    }

    // The main window makes each window once, shows it without blocking and
    // shows the same one again; the staff window stays on top.
    void keptByTheMainWindow() {
        TFormMain window(*m_dm);
        window.show();
        for (bool staff : {false, true}) {
            // The menu entries are found by object name, one per population.
            window.action(staff ? "actTool_CheckZG" : "actTool_CheckXS")->trigger();
            // The window is created as a child of the main window, which is how findChild finds
            // it.
            auto* d = staff ? static_cast<DataCheckDialog*>(window.findChild<TDlgDataCheckZG*>())
                            : window.findChild<TDlgDataCheck*>();
            QVERIFY(d);
            QVERIFY(d->isVisible());
            QVERIFY(!d->isModal());
            QCOMPARE(d->windowTitle(),
                     staff ? QStringLiteral("职工党员数据检查") : QStringLiteral("学生党员数据检查"));
            QCOMPARE(bool(d->windowFlags() & Qt::WindowStaysOnTopHint), staff);
            // Text written here shows whether reopening gives the same window or a new one.
            d->memoResult->setPlainText(QStringLiteral("上次的报告"));
            // Closing hides the window; it is not deleted.
            d->actClose->trigger();
            QVERIFY(!d->isVisible());
            window.action(staff ? "actTool_CheckZG" : "actTool_CheckXS")->trigger();
            QVERIFY(d->isVisible());
            // Once the staff window has been opened too, there are two windows, one per
            // population, and reopening has made none.
            QCOMPARE(window.findChildren<DataCheckDialog*>().size(), staff ? 2 : 1);
            // The same window is shown again with its earlier report kept.
            QCOMPARE(d->memoResult->toPlainText(), QStringLiteral("上次的报告"));
        }
        QVERIFY(m_messages.shown().isEmpty());
    }

    // A statement that fails ends the run with the failure box: the checks
    // done stay in the report, and no final box says all is well. (Last: the
    // server is stopped.)
    void failureStopsTheRun() {
        auto d = dialog(true);
        // After the third check the server is stopped, so the fourth check's statement fails.
        connect(d.get(), &DataCheckDialog::checkDone, d.get(), [&](int done) {
            if (done == 3) m_server.stop();
        });
        check(*d, CheckAdded);
        const QStringList h = headings(true, CheckAdded);
        const QStringList report = reportLines(*d);
        // Title and empty line, three finished checks of three lines each, then the fourth check's
        // empty line and heading with no result under it: 13 lines.
        QCOMPARE(report.size(), 2 + 3 * 3 + 2);
        QCOMPARE(report.mid(report.size() - 2), (QStringList{QString(), h[3]}));
        // The single box is the failure box; the final box never appears.
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Failure);
        // After a failure the window returns to its idle state, as after a finished or stopped
        // run.
        QVERIFY(d->btnCheck->isEnabled());
        QVERIFY(!d->btnStop->isEnabled());
    }
};

// Creates the application object that the widgets need and runs the private slots in the order
// they are declared.
QTEST_MAIN(TestDataCheck)
#include "tst_datacheck.moc"
