// The organization frames against a real server with a small organization of
// their own (09): the lists' rows, columns and marks, deleting journal rows,
// "统计计算" with its report and its failure, the class statistics, and the
// exports read back. Students and staff run the shared cases through one test.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/appicons.h"
#include "frames/barchartlabels.h"
#include "frames/framebasic.h"
#include "office/fileservice.h"
#include "office/workbookreader.h"
#include "org/frameorg.h"
#include "org/orgcharts.h"
#include "org/orgexports.h"
#include "org/orgmemberpage.h"
#include "org/orgpopulation.h"
#include "org/orgstatistics.h"
#include "org/orgstatpages.h"
#include "org/orgtransfer.h"
#include "transfer/dlghuizhi.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Name of the test organization 09, inserted in initTestCase; the member-list and organization
// exports and the branch-list title read it back, so all three comparisons hang on this one value.
const QString kOrgName = QStringLiteral("组织测试学院党委");
// Table prefix that switches every query between the student tables (Stud_…) and the staff tables
// (Staff_…), so one test body serves both populations.
QString prefix(bool staff) {
    return staff ? QStringLiteral("Staff_") : QStringLiteral("Stud_");
}
// Branch ids carry the population in their letter and a four-digit zero-padded number, e.g.
// branchOf(false, 3) gives "S09-0003" and branchOf(true, 3) gives "G09-0003".
QString branchOf(bool staff, int n) {
    return (staff ? QStringLiteral("G09-") : QStringLiteral("S09-")) +
           QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}
// Member ids are padded to six digits, e.g. memberId(true, 12) gives "Z09-000012"; cleanup deletes
// members by the "X09-%" and "Z09-%" patterns, so every member a test makes must get its id here.
QString memberId(bool staff, int n) {
    return (staff ? QStringLiteral("Z09-") : QStringLiteral("X09-")) +
           QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}
// Chooses the population object handed to the frame; the tests also read its navigation texts for
// the window title and its branch set name.
const OrgPopulation& population(bool staff) {
    return staff ? staffOrganization() : studentOrganization();
}
} // namespace

// The helpers used here but not declared in this class (exec, m_dm, m_server, m_messages, m_clock,
// m_files, start, kDemo, m_error) are inherited from testing::ClientFixture.
class TestOrgFrame : public QObject, testing::ClientFixture {
    Q_OBJECT

    // A member record with the given fields besides number and name.
    void addMember(bool staff, int n, const QString& columns = {}, const QString& values = {}) {
        // The optional columns and values are appended with a leading comma only when given, so
        // the column list and the value list stay the same length. Values are raw SQL, and the
        // caller quotes them. Example: addMember(false, 4, "NianJi", "'2024级'") runs Insert into
        // Stud_DYInfo (DY_ID,Name,NianJi) VALUES ('X09-000004','成员4','2024级'). The name 成员<n> is
        // what the export and secretary tests compare against.
        exec(QStringLiteral("Insert into %1DYInfo (DY_ID,Name%2) VALUES ('%3','成员%4'%5)")
                 .arg(prefix(staff), columns.isEmpty() ? QString() : u',' + columns, memberId(staff, n))
                 .arg(n)
                 .arg(values.isEmpty() ? QString() : u',' + values));
    }
    // A category row (XianYou, YuSen, XinZen, JianSao) in a branch.
    void addRow(bool staff, const char* table, int n, int branch, const QString& columns = {},
                const QString& values = {}) {
        // Every category row belongs to organization '09', so cleanup's DZZ_ID='09' deletes reach
        // it. The branch number goes through branchOf and the table name is prefixed, e.g. table
        // "YuSen" for students writes into Stud_YuSen.
        exec(QStringLiteral("Insert into %1%2 (DY_ID,DZZ_ID,DZB_ID%3) VALUES ('%4','09','%5'%6)")
                 .arg(prefix(staff), QLatin1String(table), columns.isEmpty() ? QString() : u',' + columns,
                      memberId(staff, n), branchOf(staff, branch),
                      values.isEmpty() ? QString() : u',' + values));
    }
    // Counts days back from the fixture clock's today, not the system date, so the 365/366 and
    // 122/123 boundaries in overdueMarks fall exactly where the test puts them.
    QString day(int daysBefore) const { return m_clock.today().addDays(-daysBefore).toString(Qt::ISODate); }
    // Closing and opening again makes the record set re-read the server, which picks up rows
    // written by exec after the set was first loaded.
    void reopen(const char* set) {
        RecordSet& s = m_dm->set(QString::fromLatin1(set));
        s.close();
        s.open();
    }
    std::unique_ptr<TFrameDZZ> frame(bool staff) {
        // These four sets are shared through m_dm across tests, so they are reopened before each
        // frame is built; without this the frame would show the previous test's rows and miss the
        // ones just inserted.
        for (const char* set : {"CDS_DZZ", "CDS_XS_DZB", "CDS_ZG_DZB", "CDS_XSTJ_NianJi"})
            reopen(set);
        // The frame is built over the shared data module and the chosen population, sized like the
        // main window's panel, and initialised before it is handed out; the unique_ptr destroys it
        // when the test returns.
        auto f = std::make_unique<TFrameDZZ>(*m_dm, population(staff));
        f->resize(1100, 700);
        f->FrameInit();
        return f;
    }
    // Row keys in display order; the ordering assertions compare this list against member ids.
    static QStringList ids(const OrgMemberPage* page) { return page->list()->listModel()->keys(); }
    // Reads the mark flag of a row from column 0 through ListModel::MarkRole, independent of how
    // it is drawn.
    static bool marked(const OrgMemberPage* page, int row) {
        return page->list()->model()->index(row, 0).data(ListModel::MarkRole).toBool();
    }
    // The mark shows as the question-mark icon.
    static bool overdueIcon(const OrgMemberPage* page, int row) {
        // Equality is judged by cacheKey, so the decoration must share its data with the icon
        // appIcon returns for "member_overdue"; a separately loaded copy of the same image would
        // not match.
        const QIcon icon = page->list()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        return icon.cacheKey() == appIcon("member_overdue").cacheKey();
    }
    // Keeps only Info messages, so a success report can be compared exactly while confirm and
    // delete questions shown in the same action are ignored.
    QStringList infoTexts() const {
        QStringList out;
        for (const auto& shown : m_messages.shown())
            if (shown.kind == MessageKind::Info) out << shown.text;
        return out;
    }
    // Opens the file most recently recorded as opened by the fixture's file service. A failed read
    // only logs a warning, so the cell comparisons that follow fail instead of the helper.
    office::WorkbookReader lastWorkbook() {
        office::WorkbookReader reader;
        const office::OfficeResult read = reader.open(m_files.opened.last());
        if (!read) qWarning() << read.text();
        return reader;
    }

private slots:
    // Runs once: creates organization 09 with login org09 (user 909), which has every management
    // flag set, and three branches per population on top of the demo records.
    void initTestCase() {
        // The demo records give the code tables and another organization (01).
        QStringList own = {
            QStringLiteral("Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('09','%1')").arg(kOrgName),
            QStringLiteral(
                "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable,"
                "GL_JieShaoXin,GL_BiYeSh) VALUES (909,'org09','demo','09',1,1,1,1,1)"),
        };
        // Branch names are built from population word plus ordinal, e.g. staff branch 2 becomes
        // ZB_ID 'G09-0002', ZB_Index 2, ZB_Name '职工二支部'; the counting and export tests look for
        // these exact names.
        const char* names[] = {"一支部", "二支部", "三支部"};
        for (bool staff : {false, true})
            for (int b = 1; b <= 3; ++b)
                own << QStringLiteral(
                           "Insert into %1 (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('%2','09',%3,'%4%5')")
                           .arg(staff ? u"DZB_ZG" : u"DZB_XS", branchOf(staff, b))
                           .arg(b)
                           .arg(staff ? u"职工" : u"学生", QString::fromUtf8(names[b - 1]));
        // Logs in as org09 after inserting these rows together with the demo data; m_error carries
        // the reason if start fails.
        QVERIFY2(start(QStringLiteral("org09"), own, kDemo), qPrintable(m_error));
        // The journal tests date rows inside and outside this work year and expect only the former
        // in the lists, so the year is pinned here.
        QCOMPARE(m_dm->login.WorkYear, 2026);
    }
    void init() {
        // Each test begins with an empty message log and no scripted answers; a test that triggers
        // a question scripts its answer before the action.
        m_messages.clear();
        m_messages.script({});
    }
    // Every test starts from the organization without members and figures.
    void cleanup() {
        // Resets both populations, because several tests are data-driven over students and staff.
        for (bool staff : {false, true}) {
            // Members are removed by id pattern only, so the demo organization's members stay.
            exec(QStringLiteral("Delete from %1DYInfo where DY_ID like '%2'")
                     .arg(prefix(staff), staff ? u"Z09-%" : u"X09-%"));
            // The four category tables are cleared by organization, which also removes rows
            // pointing at branches that do not exist, such as branch 9 in countOrganization.
            for (const char* table : {"XianYou", "YuSen", "XinZen", "JianSao"})
                exec(QStringLiteral("Delete from %1%2 where DZZ_ID='09'")
                         .arg(prefix(staff), QLatin1String(table)));
            // Builds one assignment per figure column with the population's prefix, e.g. for
            // students "XSRS_JiChu=Null,XSRS_XinZen=Null,…", eleven in all.
            const QString p = staff ? QStringLiteral("ZG") : QStringLiteral("XS");
            QStringList figures;
            for (const char* f :
                 {"RS_JiChu", "RS_XinZen", "RS_JianSao", "RS_YuSen", "Per_YuSen", "RS_XianYou", "Per_XianYou",
                  "RS_SenQing", "Per_SenQing", "RS_JiJi", "Per_JiJi"})
                figures << p + QLatin1String(f) + QStringLiteral("=Null");
            // Branch figures and the organization's figures share the same column names, so the
            // one assignment list serves both updates.
            exec(QStringLiteral("Update %1 Set %2 where DZZ_ID='09'")
                     .arg(staff ? u"DZB_ZG" : u"DZB_XS", figures.join(u',')));
            exec(QStringLiteral("Update DZZ_List Set %1 where DZZ_ID='09'").arg(figures.join(u',')));
        }
        // Grade rows, graduation rows and the election date are per-organization data that some
        // tests write and the next must not see.
        exec(QStringLiteral("Delete from XSTJ_NianJi where DZZ_ID='09'"));
        exec(QStringLiteral("Delete from Stud_BiYe where DZZ_ID='09'"));
        exec(QStringLiteral("Update DZZ_List Set DZZ_HuanJieRQ=Null where DZZ_ID='09'"));
    }

    // Shared data function: each test that reuses it runs once for students and once for staff.
    void population_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }

    // A probationary member past 365 days and a candidate past 122 carry the
    // question mark; a full member never does; no joining date is no time.
    void overdueMarks_data() { population_data(); }
    void overdueMarks() {
        QFETCH(bool, staff);
        // Boundary cases for the current list: 365 days is not yet overdue, 366 is; a full member
        // is never marked even at 800 days; a null joining date gives no mark.
        const struct {
            int n;
            const char* type;
            int days; // -1: no date
            bool marked;
        } current[] = {
            {1, "预备", 365, false}, {2, "预备", 366, true}, {3, "正式", 800, false}, {4, "预备", -1, false}};
        for (const auto& c : current) {
            // The joining date is written unquoted as Null when days is -1, otherwise as a quoted
            // ISO date from day().
            addMember(staff, c.n, QStringLiteral("DangYuanLX,RuDangRQ"),
                      QStringLiteral("'%1',%2").arg(QString::fromUtf8(c.type),
                                                    c.days < 0 ? QStringLiteral("Null")
                                                               : u'\'' + day(c.days) + u'\''));
            // All current members are placed in branch 1; only the member record's type and date
            // vary.
            addRow(staff, "XianYou", c.n, 1);
        }
        // Candidates are overdue from 123 days on: 122 stays unmarked, 123 is marked.
        const struct {
            int n;
            int days;
            bool marked;
        } candidates[] = {{11, 122, false}, {12, 123, true}};
        for (const auto& c : candidates) {
            // A candidate's date is kept in its YuSen row's YuSenRQ, not in the member record, and
            // that is the date the mark is judged by.
            addMember(staff, c.n, QStringLiteral("DangYuanLX"), QStringLiteral("'预审'"));
            addRow(staff, "YuSen", c.n, 1, QStringLiteral("YuSenRQ"), u'\'' + day(c.days) + u'\'');
        }
        auto f = frame(staff);
        const OrgMemberPage* roster = f->memberPage(TFrameDZZ::Current);
        // The tester watches the list model for the rest of the test and reports any inconsistent
        // signal or index as a test failure.
        QAbstractItemModelTester tester(roster->list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const auto& c : current) {
            // rowOfKey gives a negative row when the member is missing, which the QVERIFY turns
            // into a clear failure before the mark is read.
            const int row = roster->list()->rowOfKey(memberId(staff, c.n));
            QVERIFY(row >= 0);
            QCOMPARE(marked(roster, row), c.marked);
            QCOMPARE(overdueIcon(roster, row), c.marked);
        }
        const OrgMemberPage* pre = f->memberPage(TFrameDZZ::PreReview);
        for (const auto& c : candidates) {
            const int row = pre->list()->rowOfKey(memberId(staff, c.n));
            QVERIFY(row >= 0);
            QCOMPARE(marked(pre, row), c.marked);
            QCOMPARE(overdueIcon(pre, row), c.marked);
        }
        // The pre-review list shows the candidate date in ISO form under the caption 预审时间.
        QCOMPARE(pre->text(pre->list()->rowOfKey(memberId(staff, 12)), "预审时间"), day(123));
    }

    // Branch after branch, each by its own order; the journal's columns of the
    // year and the letter numbers come with the rows; the title counts them.
    void listsRowsAndColumns_data() { population_data(); }
    void listsRowsAndColumns() {
        QFETCH(bool, staff);
        // Branch 2 listed before branch 1 in the index, yet after it in the list.
        addMember(staff, 1);
        addRow(staff, "XianYou", 1, 2, QStringLiteral("DY_Index"), QStringLiteral("1"));
        addMember(staff, 2);
        addRow(staff, "XianYou", 2, 1, QStringLiteral("DY_Index"), QStringLiteral("2"));
        addMember(staff, 3);
        addRow(staff, "XianYou", 3, 1, QStringLiteral("DY_Index"), QStringLiteral("1"));
        // Member 4 left in the work year with full transfer data; member 5 left in the previous
        // year and must not appear.
        addMember(staff, 4, QStringLiteral("QianYueDW,DWQuYu,HuiZhi,HuiZhiRQ"),
                  QStringLiteral("'某公司','省外',1,'2026-03-04'"));
        addRow(staff, "JianSao", 4, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
               QStringLiteral("'2026-02-01','转出'"));
        addMember(staff, 5);
        addRow(staff, "JianSao", 5, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
               QStringLiteral("'2025-02-01','转出'"));
        // Letter numbers live in different places: for staff on the member record, for students on
        // a Stud_BiYe row of the work year.
        if (staff)
            exec(QStringLiteral("Update Staff_DYInfo Set XiaoNeiID='L0001',GZW_ID='G0001' where DY_ID='%1'")
                     .arg(memberId(true, 4)));
        else
            exec(QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID,GZW_ID) VALUES "
                                "('%1','09','S09-0001',2026,'L0001','G0001')")
                     .arg(memberId(false, 4)));
        auto f = frame(staff);
        const OrgMemberPage* roster = f->memberPage(TFrameDZZ::Current);
        // Only members 1 to 3 are current; members 4 and 5 exist only in JianSao rows.
        QCOMPARE(ids(roster), (QStringList{memberId(staff, 3), memberId(staff, 2), memberId(staff, 1)}));
        // Row 0 is member 3, so its branch caption is branch 1's name.
        QCOMPARE(roster->text(0, "党支部"),
                 staff ? QStringLiteral("职工一支部") : QStringLiteral("学生一支部"));

        const OrgMemberPage* left = f->memberPage(TFrameDZZ::Decreased);
        QCOMPARE(ids(left), QStringList{memberId(staff, 4)}); // the work year's rows only
        // Staff and student pages name two columns differently, so the expected captions switch
        // with the population. HuiZhi=1 is expected as the text 已收到.
        const QList<std::pair<const char*, QString>> expected = {
            {staff ? "减少时间" : "减少日期", QStringLiteral("2026-02-01")},
            {"减少类型", QStringLiteral("转出")},
            {"介绍信编号", QStringLiteral("L0001")},
            {"省高工委编号", QStringLiteral("G0001")},
            {"收到回执", QStringLiteral("已收到")},
            {"收到回执日期", QStringLiteral("2026-03-04")},
            {staff ? "转往单位所在地区" : "转往单位区域", QStringLiteral("省外")},
        };
        // Every caption is checked on row 0, the only decreased row of the work year.
        for (const auto& [caption, text] : expected)
            QCOMPARE(left->text(0, caption), text);

        // The current page's title appends the row count, here 3, to the population's first list
        // navigation text.
        f->openPage(TFrameDZZ::Current);
        QCOMPARE(f->title(), QStringLiteral("二级党组织管理【%1】－－3人")
                                 .arg(QString::fromUtf8(population(staff).lists[0].nav)));
        // The overview page's title has no count.
        f->openPage(TFrameDZZ::Overview);
        QCOMPARE(
            f->title(),
            QStringLiteral("二级党组织管理【%1】").arg(QString::fromUtf8(population(staff).overviewNav)));
    }

    // "数据刷新" reads the rows again only when the user agrees; the title
    // counts them.
    void refreshAsksFirst() {
        // One candidate exists when the frame loads; the second is inserted afterwards, so only a
        // refresh can bring it in.
        addMember(false, 1);
        addRow(false, "YuSen", 1, 1, QStringLiteral("YuSenRQ"), QStringLiteral("'2026-05-01'"));
        auto f = frame(false);
        f->openPage(TFrameDZZ::PreReview);
        addMember(false, 2);
        addRow(false, "YuSen", 2, 2, QStringLiteral("YuSenRQ"), QStringLiteral("'2026-05-02'"));
        OrgMemberPage* page = f->memberPage(TFrameDZZ::PreReview);
        // Refusing the confirmation must leave the loaded rows as they were: still one row.
        m_messages.script({MessageAnswer::No});
        page->actRefresh->trigger();
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Confirm);
        QCOMPARE(page->list()->rowCount(), 1);
        m_messages.script({MessageAnswer::Yes});
        page->actRefresh->trigger();
        QCOMPARE(page->list()->rowCount(), 2);
        // After the accepted refresh the title count follows the new row count of 2.
        QVERIFY(f->title().endsWith(QStringLiteral("－－2人")));
    }

    // The age column sorts by number, the first click descending, the next
    // ascending; the selected row stays selected.
    void sortingByAge() {
        // Ages 9, 30 and 100: birth dates lie that many years and 10 days back, so each age is
        // whole and unambiguous. As text "100" would sort before "30" and "9", so the expected
        // order proves a numeric sort. DY_Index i keeps the starting order 1, 2, 3.
        const int years[] = {9, 30, 100};
        for (int i = 0; i < 3; ++i) {
            addMember(false, i + 1, QStringLiteral("ChuShengRQ"),
                      QStringLiteral("'%1'").arg(
                          m_clock.today().addYears(-years[i]).addDays(-10).toString(Qt::ISODate)));
            addRow(false, "XianYou", i + 1, 1, QStringLiteral("DY_Index"), QString::number(i));
        }
        auto f = frame(false);
        OrgMemberPage* page = f->memberPage(TFrameDZZ::Current);
        const int age = page->columnOf("年龄");
        // Row 0 is member 1; after the descending sort it moves to row 2, and the selection must
        // move with it.
        page->selectRows({0});
        QHeaderView* header = page->list()->header();
        // Emitting the header's signal stands in for a mouse click on the section.
        emit header->sectionClicked(age); // as a click on the header
        QCOMPARE(ids(page), (QStringList{memberId(false, 3), memberId(false, 2), memberId(false, 1)}));
        QCOMPARE(page->selectedRows(), QList<int>{2});
        emit header->sectionClicked(age);
        QCOMPARE(ids(page), (QStringList{memberId(false, 1), memberId(false, 2), memberId(false, 3)}));
    }

    // Two selected journal rows go in one deletion: rows of other years and
    // of other organizations stay, the list loses both rows.
    void deleteJournalRows_data() {
        // Two cases cover both journals and both populations: the students' added rows and the
        // staff's decreased rows, each with its own date column.
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("dateColumn");
        QTest::newRow("students added") << false << int(TFrameDZZ::Added) << "XinZen"
                                        << "XinZenRQ";
        QTest::newRow("staff decreased") << true << int(TFrameDZZ::Decreased) << "JianSao"
                                         << "JianSaoRQ";
    }
    void deleteJournalRows() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        QFETCH(QString, table);
        QFETCH(QString, dateColumn);
        // Each journal has its own type column, written alongside the date.
        const QString type = table == u"XinZen" ? QStringLiteral("XinZenLX") : QStringLiteral("JianSaoLX");
        // Three rows dated in the work year, one per member, all in branch 1.
        for (int n = 1; n <= 3; ++n) {
            addMember(staff, n);
            addRow(staff, table.toLatin1().constData(), n, 1, dateColumn + u',' + type,
                   QStringLiteral("'2026-03-01','某类'"));
        }
        // Last year's row of the first member.
        addRow(staff, table.toLatin1().constData(), 1, 1, dateColumn + u',' + type,
               QStringLiteral("'2025-03-01','某类'"));
        // Rows of other organizations are counted before the deletion so that the comparison after
        // it shows they were untouched.
        const QString others =
            QStringLiteral("Select Count(*) from %1%2 where DZZ_ID<>'09'").arg(prefix(staff), table);
        const QString othersBefore = m_server.scalar(others);
        auto f = frame(staff);
        OrgMemberPage* page = f->memberPage(category);
        QCOMPARE(page->list()->rowCount(), 3);
        // The decreased page's panel shows its current row, selected.
        QCOMPARE(page->actDelete->isEnabled(), category == TFrameDZZ::Decreased);
        // Rows 0 and 2 are members 1 and 3.
        page->selectRows({0, 2});
        QVERIFY(page->actDelete->isEnabled());
        m_messages.script({MessageAnswer::Yes});
        page->actDelete->trigger();
        // The first message shown is the delete question; the scripted Yes answers it.
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Delete);
        QCOMPARE(infoTexts(), QStringList{QStringLiteral(
                                  "2 条记录已经被成功删除！\n\n为保持统计数据最新，应该重新统计。")});
        // The list drops both deleted rows at once, leaving member 2.
        QCOMPARE(ids(page), QStringList{memberId(staff, 2)});
        // On the server member 1 still has a row: the previous year's one, as the next check
        // confirms.
        QCOMPARE(m_server.column(QStringLiteral("Select DY_ID from %1%2 where DZZ_ID='09' order by DY_ID")
                                     .arg(prefix(staff), table)),
                 (QStringList{memberId(staff, 1), memberId(staff, 2)}));
        QCOMPARE(m_server.scalar(QStringLiteral("Select Year(%1) from %2%3 where DY_ID='%4'")
                                     .arg(dateColumn, prefix(staff), table, memberId(staff, 1))),
                 QStringLiteral("2025"));
        QCOMPARE(m_server.scalar(others), othersBefore);
        // Deleting journal rows leaves all three member records in place.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from %1DYInfo where DY_ID like '%2'")
                                     .arg(prefix(staff), staff ? u"Z09-%" : u"X09-%")),
                 QStringLiteral("3")); // the member records stay
        // Refusing the question deletes nothing.
        page->selectRows({0});
        // With No scripted the remaining row survives.
        m_messages.script({MessageAnswer::No});
        page->actDelete->trigger();
        QCOMPARE(page->list()->rowCount(), 1);
    }

    // Counting: shares where there is a population, a warning where there is
    // none or fewer than members, the organization's sums, the hint about
    // rows of deleted branches.
    void countOrganization_data() { population_data(); }
    void countOrganization() {
        QFETCH(bool, staff);
        const QString p = staff ? QStringLiteral("ZG") : QStringLiteral("XS");
        const QString word = staff ? QStringLiteral("职工") : QStringLiteral("学生");
        const QString branches = staff ? QStringLiteral("DZB_ZG") : QStringLiteral("DZB_XS");
        // Sets a branch's population figure (RS_JiChu) that the shares are divided by.
        auto setPopulation = [&](int branch, int n) {
            exec(QStringLiteral("Update %1 Set %2RS_JiChu=%3 where ZB_ID='%4'")
                     .arg(branches, p)
                     .arg(n)
                     .arg(branchOf(staff, branch)));
        };
        // Branch 1: population 5 with six current members gives 6/5 = 120.00% and a
        // fewer-than-members warning; branch 2: population 0 gives the zero warning; branch 3:
        // population 3 with one member gives 1/3 = 33.33%.
        setPopulation(1, 5); // 6 members: 120.00%
        setPopulation(2, 0);
        setPopulation(3, 3); // 1 member: 33.33%
        for (int n = 1; n <= 6; ++n) {
            addMember(staff, n);
            addRow(staff, "XianYou", n, 1);
        }
        addMember(staff, 7);
        addRow(staff, "XianYou", 7, 3);
        // Member 7 is also added in branch 3 in the work year, which makes branch 3's added count
        // 1.
        addRow(staff, "XinZen", 7, 3, QStringLiteral("XinZenRQ,XinZenLX"),
               QStringLiteral("'2026-02-02','新发展'"));
        // An added row left by a deleted branch.
        addMember(staff, 8);
        // Member 8's added row points at branch 9, which was never created; the organization
        // counts it directly but no branch does.
        addRow(staff, "XinZen", 8, 9, QStringLiteral("XinZenRQ,XinZenLX"),
               QStringLiteral("'2026-02-02','新发展'"));

        auto f = frame(staff);
        // The scripted Yes answers the confirmation counting asks first.
        m_messages.script({MessageAnswer::Yes});
        f->overviewPage()->actCount->trigger(); // as the user does: the branch list follows
        const QStringList info = infoTexts();
        // Two Info messages: the per-branch report and the hint comparing the branches' added sum
        // with the organization's own count.
        QCOMPARE(info.size(), 2);
        const QString branch = word; // the branches are named 学生一支部 …
        // The first report names each branch whose figures are wrong, with its reason.
        QVERIFY2(info[0].contains(
                     branch +
                     QStringLiteral("一支部:支部%1总人数少于现有党员、预审党员、申请入党或积极分子人数 。")
                         .arg(word)),
                 qPrintable(info[0]));
        QVERIFY2(info[0].contains(branch + QStringLiteral("二支部:支部%1总人数为0").arg(word)),
                 qPrintable(info[0]));
        // Branch 3's figures are consistent, so the report does not mention it.
        QVERIFY(!info[0].contains(branch + QStringLiteral("三支部")));
        QVERIFY(info[0].startsWith(QStringLiteral("成功完成的内容：")));
        QVERIFY(info[0].endsWith(QStringLiteral("\n\n各支部和二级的%1党员统计计算完成。").arg(word)));
        // Branches sum to 1 added member, the organization counts 2 because of the branch-9 row;
        // the hint shows both numbers.
        QVERIFY2(info[1].contains(
                     QStringLiteral("各支部汇总新增党员总数：1\n二级党组织直接统计的新增党员总数：2")),
                 qPrintable(info[1]));

        // As stored on the server.
        auto stored = [&](const QString& column, int branch) {
            return m_server.scalar(QStringLiteral("Select %1 from %2 where ZB_ID='%3'")
                                       .arg(p + column, branches, branchOf(staff, branch)));
        };
        // Branch 1 stores six current members and the 120 share as a number, not text.
        QCOMPARE(stored(QStringLiteral("RS_XianYou"), 1), QStringLiteral("6"));
        QCOMPARE(stored(QStringLiteral("Per_XianYou"), 1).toDouble(), 120.0);
        // The stored share is the full quotient, 100/3; rounding to two decimals happens only when
        // shown.
        QCOMPARE(stored(QStringLiteral("Per_XianYou"), 3).toDouble(), 100.0 / 3);
        QCOMPARE(stored(QStringLiteral("RS_XinZen"), 3), QStringLiteral("1"));
        // The organization's population is the branches' sum, 5 + 0 + 3 = 8.
        QCOMPARE(m_server.scalar(QStringLiteral("Select %1RS_JiChu from DZZ_List where DZZ_ID='09'").arg(p)),
                 QStringLiteral("8"));
        // The organization stores its direct count of 2 added members, not the branches' sum of 1.
        QCOMPARE(m_server.scalar(QStringLiteral("Select %1RS_XinZen from DZZ_List where DZZ_ID='09'").arg(p)),
                 QStringLiteral("2"));
        // Seven current members over the organization's 8 gives 87.5.
        QCOMPARE(
            m_server.scalar(QStringLiteral("Select %1Per_XianYou from DZZ_List where DZZ_ID='09'").arg(p))
                .toDouble(),
            700.0 / 8);
        // After storing, the branch set has nothing pending, so a later save writes nothing twice.
        QVERIFY(!m_dm->set(QString::fromLatin1(population(staff).branchSet)).hasChanges());

        // The branch list shows the shares with two decimals.
        f->openPage(TFrameDZZ::Branches);
        ListView* list = f->branchesPage()->list();
        // Checks the branch list model's consistency while the page is open.
        QAbstractItemModelTester tester(list->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list->rowCount(), 3);
        // Row 0 is branch 1 and row 2 branch 3; column 3 shows the stored share with two decimals,
        // 120.00% and 33.33%.
        QCOMPARE(list->text(0, 3), QStringLiteral("120.00%"));
        QCOMPARE(list->text(2, 3), QStringLiteral("33.33%"));
        // Column 10 of branch 3's row reads 1, matching the RS_XinZen value stored for that
        // branch.
        QCOMPARE(list->text(2, 10), QStringLiteral("1"));
    }

    // A failure while storing: no success text, and the sets show what the
    // server holds with nothing left pending for a later save.
    void countingFailureRestores() {
        // Branch 1 and one 2024级 grade row both get population 10, and one member of that grade is
        // current in branch 1.
        exec(QStringLiteral("Update DZB_XS Set XSRS_JiChu=10 where ZB_ID='S09-0001'"));
        exec(QStringLiteral("Insert into XSTJ_NianJi (DZZ_ID,NianJi,XSRS_JiChu) VALUES ('09','2024级',10)"));
        addMember(false, 1, QStringLiteral("NianJi"), QStringLiteral("'2024级'"));
        addRow(false, "XianYou", 1, 1);
        auto f = frame(false);
        // The grade row goes from the server behind the program's back, so
        // storing its count fails after the branches were applied.
        exec(QStringLiteral("Delete from XSTJ_NianJi where DZZ_ID='09'"));
        m_messages.script({MessageAnswer::Yes});
        // countOrganization reports failure with false.
        QVERIFY(!f->statistics().countOrganization());
        QVERIFY(infoTexts().isEmpty());
        // The last message is the transaction error, and no Info text shows success.
        QCOMPARE(m_messages.shown().last().kind, MessageKind::TransError);
        // The branch's count is still null on the server: the branch update was not kept once the
        // grade step failed.
        QCOMPARE(m_server.scalar(QStringLiteral("Select XSRS_XianYou from DZB_XS where ZB_ID='S09-0001'")),
                 QString());
        // Locally the branch set shows the server's values again, with no pending changes and the
        // count back to null.
        RecordSet& branches = m_dm->set(u"CDS_XS_DZB");
        QVERIFY(!branches.hasChanges());
        QVERIFY(branches.locate(u"ZB_ID", Value::fromText(QStringLiteral("S09-0001"))));
        QVERIFY(branches.value(u"XSRS_XianYou").isNull());
        // The organization set is left neither changed nor in edit mode, and the grade set holds
        // nothing pending.
        QVERIFY(!m_dm->set(u"CDS_DZZ").hasChanges());
        QVERIFY(!m_dm->set(u"CDS_DZZ").isEditing());
        QVERIFY(!m_dm->set(u"CDS_XSTJ_NianJi").hasChanges());
    }

    // Grade rows: a row with an education level counts that level only; a
    // row without a grade is skipped.
    void gradeRows() {
        // Three rows of grade 2024级: 本科 with population 4, 硕士 with population 4, and one without a
        // level with population 8.
        exec(QStringLiteral(
            "Insert into XSTJ_NianJi (DZZ_ID,NianJi,XueLi,XSRS_JiChu) VALUES ('09','2024级','本科',4)"));
        exec(QStringLiteral(
            "Insert into XSTJ_NianJi (DZZ_ID,NianJi,XueLi,XSRS_JiChu) VALUES ('09','2024级','硕士',4)"));
        exec(QStringLiteral("Insert into XSTJ_NianJi (DZZ_ID,NianJi,XSRS_JiChu) VALUES ('09','2024级',8)"));
        // Three 本科 members and one 硕士 member, all of grade 2024级 and current in branch 1.
        const char* levels[] = {"本科", "本科", "本科", "硕士"};
        for (int n = 1; n <= 4; ++n) {
            addMember(false, n, QStringLiteral("NianJi,XueLi"),
                      QStringLiteral("'2024级','%1'").arg(QString::fromUtf8(levels[n - 1])));
            addRow(false, "XianYou", n, 1);
        }
        exec(QStringLiteral("Update DZB_XS Set XSRS_JiChu=10 where ZB_ID='S09-0001'"));
        auto f = frame(false);
        m_messages.script({MessageAnswer::Yes});
        QVERIFY(f->statistics().countOrganization());
        // Ordered by SN the counts are 3 (本科 only), 1 (硕士 only) and 4 for the row without a level,
        // which counts the whole grade.
        QCOMPARE(m_server.column(
                     QStringLiteral("Select XSRS_XianYou from XSTJ_NianJi where DZZ_ID='09' order by SN")),
                 (QStringList{"3", "1", "4"}));
        // The 本科 share is 3 of 4, i.e. 75.
        QCOMPARE(m_server.scalar(QStringLiteral("Select XSPer_XianYou from XSTJ_NianJi where XueLi='本科'"))
                     .toDouble(),
                 75.0);

        // The chart shows each row's population (the first chosen column).
        f->gradesPage()->redrawChart();
        // The first series of the redrawn chart must be a bar series with one bar per grade row.
        auto* bars = qobject_cast<QAbstractBarSeries*>(f->gradesPage()->chart()->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->barSets().value(0)->count(), 3);
        // The third bar is 8, the population of the row without a level, since population is the
        // first chosen column.
        QCOMPARE(bars->barSets()[0]->at(2), 8.0);
        // Grid column 2 is the population column, the one gradeGridEditing types into.
        QCOMPARE(f->gradesPage()->grid()->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("年级学生人数"));

        // The grade is chosen from its code table.
        QTableView* grid = f->gradesPage()->grid();
        QStyleOptionViewItem option;
        // The delegate's editor for column 0 is built directly and owned by the unique_ptr, so no
        // view has to open it.
        std::unique_ptr<QWidget> editor(
            grid->itemDelegate()->createEditor(grid->viewport(), option, grid->model()->index(0, 0)));
        auto* grades = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(grades);
        // The combo offers as many grades as the CDS_NianJi code table has rows, and that table is
        // not empty.
        QCOMPARE(grades->count(), m_dm->set(u"CDS_NianJi").rowCount());
        QVERIFY(grades->count() > 0);

        // One row counted by its own action, with the same rule.
        RecordSet& gradeRows = m_dm->set(u"CDS_XSTJ_NianJi");
        gradeRows.close();
        gradeRows.open();
        QVERIFY(gradeRows.locate(u"XueLi", Value::fromText(QStringLiteral("硕士"))));
        gradeRows.edit();
        gradeRows.setValue(u"XSRS_JiChu", Value::fromInt(2));
        // Messages are cleared so infoTexts sees only countGrade's report.
        m_messages.clear();
        m_messages.script({MessageAnswer::Yes});
        // countGrade counts the row with the unposted population of 2: 1 member of 2 gives 50.
        QVERIFY(f->statistics().countGrade());
        QCOMPARE(infoTexts(),
                 QStringList{QStringLiteral("已统计现有党员和预审党员的人数，各种比例也已计算。")});
        QCOMPARE(m_server.scalar(QStringLiteral("Select XSPer_XianYou from XSTJ_NianJi where XueLi='硕士'"))
                     .toDouble(),
                 50.0);
    }

    // The grade grid: a head count still in its cell editor is what
    // "统计计算" counts with and stores; deleting a row leaves it pending
    // (保存修改 and 取消修改 on) and the chart without it.
    void gradeGridEditing() {
        // Two rows of grade 2024级 with population 2 each, and one 硕士 member.
        for (const char* level : {"本科", "硕士"})
            exec(QStringLiteral("Insert into XSTJ_NianJi (DZZ_ID,NianJi,XueLi,XSRS_JiChu) VALUES "
                                "('09','2024级','%1',2)")
                     .arg(QString::fromUtf8(level)));
        addMember(false, 1, QStringLiteral("NianJi,XueLi"), QStringLiteral("'2024级','硕士'"));
        addRow(false, "XianYou", 1, 1);
        auto f = frame(false);
        // The frame is shown so the grid can create a real cell editor.
        f->show();
        OrgGradesPage* page = f->gradesPage();
        QTableView* grid = page->grid();
        RecordSet& set = m_dm->set(u"CDS_XSTJ_NianJi");
        // The grid's current row follows the set's current row after locate.
        QVERIFY(set.locate(u"XueLi", Value::fromText(QStringLiteral("硕士"))));
        const int row = set.currentRow();
        QCOMPARE(grid->currentIndex().row(), row);
        // Column 2 is the population cell of the 硕士 row; Ctrl+A selects its old value so the typed
        // "4" replaces it.
        const QModelIndex cell = grid->model()->index(row, 2);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QWidget* editor = grid->indexWidget(cell);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("4"));
        m_messages.clear();
        m_messages.script({MessageAnswer::Yes});
        // The count runs while the editor is still open; it must take the typed 4 as population
        // and store it, giving 1/4 = 25.
        page->actCount->trigger();
        QCOMPARE(m_server.scalar(QStringLiteral("Select XSRS_JiChu from XSTJ_NianJi where XueLi='硕士'")),
                 QStringLiteral("4"));
        QCOMPARE(m_server.scalar(QStringLiteral("Select XSPer_XianYou from XSTJ_NianJi where XueLi='硕士'"))
                     .toDouble(),
                 25.0);

        page->redrawChart();
        const int rows = set.rowCount();
        // After counting nothing is pending, so save is disabled.
        QVERIFY(!page->actSave->isEnabled());
        m_messages.script({MessageAnswer::Yes});
        // The scripted Yes confirms the delete; the row goes from the set but stays unsaved on the
        // server.
        page->actDelete->trigger();
        QCOMPARE(set.rowCount(), rows - 1);
        // A pending deletion enables both save and cancel.
        QVERIFY(page->actSave->isEnabled() && page->actCancel->isEnabled());
        auto* bars = qobject_cast<QAbstractBarSeries*>(page->chart()->chart()->series().value(0));
        QVERIFY(bars);
        // The chart is redrawn from the set, so it already lacks the deleted row.
        QCOMPARE(bars->barSets().value(0)->count(), rows - 1);
        // Cancelling brings the row back, clears the pending state and keeps a valid current cell.
        page->actCancel->trigger();
        QCOMPARE(set.rowCount(), rows);
        QVERIFY(!page->actSave->isEnabled());
        QVERIFY(grid->currentIndex().isValid());
    }

    // Classes: full and probationary members make the total; a class of
    // candidates only has its own row; names alike but for letter case and
    // trailing blanks are one class.
    void classStatistics() {
        // A1: three full and two probationary members, total 5; B2: one candidate only; "c3" and
        // "C3 " differ only in case and a trailing blank and form one class of 2.
        const struct {
            const char* banJi;
            const char* type;
            const char* table;
        } members[] = {{"A1", "正式", "XianYou"}, {"A1", "正式", "XianYou"}, {"A1", "正式", "XianYou"},
                       {"A1", "预备", "XianYou"}, {"A1", "预备", "XianYou"}, {"B2", "预审", "YuSen"},
                       {"c3", "正式", "XianYou"}, {"C3 ", "预备", "XianYou"}};
        int n = 0;
        for (const auto& m : members) {
            ++n;
            addMember(false, n, QStringLiteral("BanJi,DangYuanLX"),
                      QStringLiteral("'%1','%2'").arg(QLatin1String(m.banJi), QString::fromUtf8(m.type)));
            // Candidates need a YuSen row with a date; all others are current members in XianYou.
            if (QByteArray(m.table) == "YuSen")
                addRow(false, "YuSen", n, 1, QStringLiteral("YuSenRQ"), QStringLiteral("'2026-01-01'"));
            else
                addRow(false, "XianYou", n, 1);
        }
        auto f = frame(false);
        f->openPage(TFrameDZZ::Classes);
        ListView* model = f->classesPage()->list();
        // Checks the class list model's consistency while it is examined.
        QAbstractItemModelTester tester(model->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QHash<QString, QStringList> rows;
        // Keys are trimmed and upper-cased so the check does not depend on which spelling of the
        // merged class the page shows.
        for (int r = 0; r < model->rowCount(); ++r)
            rows.insert(model->text(r, 0).trimmed().toUpper(),
                        {model->text(r, 1), model->text(r, 2), model->text(r, 3), model->text(r, 4)});
        QCOMPARE(model->rowCount(), 3);
        // Columns 1 to 4 read total, full, probationary and candidates, matching A1's 5, 3, 2, 0.
        QCOMPARE(rows.value(QStringLiteral("A1")), (QStringList{"5", "3", "2", "0"}));
        QCOMPARE(rows.value(QStringLiteral("B2")), (QStringList{"0", "0", "0", "1"}));
        QCOMPARE(rows.value(QStringLiteral("C3")), (QStringList{"2", "1", "1", "0"}));
        // The chart: one bar per checked row for each chosen column.
        model->listModel()->setChecked(1, false);
        auto* bars = qobject_cast<QAbstractBarSeries*>(f->classesPage()->chart()->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->barSets().size(), 1);
        QCOMPARE(bars->barSets()[0]->count(), 2);
    }

    // Chart texts stay readable at any number of bars: names whole (level
    // while they fit, else upright), no text over another, and each bar's
    // tool tip names its class whole.
    void chartTextsReadable_data() {
        // Cases from a few to many bars, one or four series, and the three label styles; only with
        // 150 classes may names be left out.
        QTest::addColumn<int>("classes");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("everyName");
        QTest::newRow("3 classes, values") << 3 << 1 << int(TFrameBasic::LabelValue) << true;
        QTest::newRow("30 classes, values") << 30 << 1 << int(TFrameBasic::LabelValue) << true;
        QTest::newRow("30 classes, titles") << 30 << 1 << int(TFrameBasic::LabelTitle) << true;
        QTest::newRow("30 classes, 4 columns, titles")
            << 30 << 4 << int(TFrameBasic::LabelTitleValue) << true;
        QTest::newRow("150 classes") << 150 << 1 << int(TFrameBasic::LabelTitle) << false;
    }
    void chartTextsReadable() {
        QFETCH(int, classes);
        QFETCH(int, series);
        QFETCH(int, style);
        QFETCH(bool, everyName);
        QStringList names;
        QList<BarSeriesData> data;
        for (int c = 0; c < classes; ++c)
            names << QStringLiteral("计算机%1级%2班").arg(2021 + c % 4).arg(c + 1);
        for (int s = 0; s < series; ++s) {
            data << BarSeriesData{QStringLiteral("人数%1").arg(s), {}};
            // Values run from 1 to 40 and never 0, e.g. c = 3, s = 1 gives 1 + 22 % 40 = 23.
            for (int c = 0; c < classes; ++c)
                data.last().values << 1 + (c * 7 + s) % 40;
        }
        QChartView view;
        // 900 by 320 pixels, the size the class page's chart gets in the main window.
        view.resize(900, 320); // the class page's chart in the main window
        view.show();
        // Waiting until the window is exposed gives the chart a real size before it is drawn.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        drawBars(&view, QStringLiteral("各班级统计数据"), names, data);
        TFrameBasic::applyLabelStyle(&view, style);
        QTest::qWait(50);
        // When the environment variable names a folder, each case saves a picture named by its
        // three parameters.
        if (const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS"); !shots.isEmpty())
            view.grab().save(shots +
                             QStringLiteral("/chart_%1_%2_%3.png").arg(classes).arg(series).arg(style));

        // Category texts the labels object actually shows; with every name shown they equal the
        // input in order.
        const QStringList shown = BarChartLabels::of(&view)->categoryTexts();
        if (everyName) QCOMPARE(shown, names);
        // Even when names are skipped, at least min(classes, 20) stay visible, and each shown text
        // is one of the names, whole.
        QVERIFY(shown.size() >= qMin(classes, 20)); // a name at least every few bars
        for (const QString& name : shown)
            QVERIFY2(names.contains(name), qPrintable(name));
        // The bar labels of the chosen style exist.
        QCOMPARE(TFrameBasic::barLabels(&view).size() > 0, true);
        QList<std::pair<QRectF, QString>> boxes;
        for (QGraphicsItem* item : view.scene()->items())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
                // Boxes are shrunk by half a pixel per side so texts that only touch do not count
                // as overlapping; each must also lie inside the scene.
                const QRectF box = text->sceneBoundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
                QVERIFY2(view.sceneRect().contains(box), qPrintable(text->text()));
                for (const auto& [other, otherText] : boxes)
                    QVERIFY2(!box.intersects(other), qPrintable(text->text() + u' ' + otherText));
                boxes.append({box, text->text()});
            }

        auto* bars = qobject_cast<QAbstractBarSeries*>(view.chart()->series().value(0));
        QVERIFY(bars);
        // Hovering the last bar of the last set must give the tool tip built by barToolTip,
        // starting with the full class name on its own line.
        emit bars->hovered(true, classes - 1, bars->barSets().last());
        QCOMPARE(view.toolTip(), barToolTip(names.last(), data.last().title, data.last().values.last()));
        QVERIFY(view.toolTip().startsWith(names.last() + u'\n'));
        // Leaving the bar clears the tool tip.
        emit bars->hovered(false, classes - 1, bars->barSets().last());
        QVERIFY(view.toolTip().isEmpty());
    }

    // The decreased page's long values show whole in a frame of the main
    // window's size: identity number, mobile, e-mail.
    void decreasedPanelShowsWholeValues_data() { population_data(); }
    void decreasedPanelShowsWholeValues() {
        QFETCH(bool, staff);
        // An 18-character identity number, an 11-digit mobile number and a long e-mail address,
        // the values most likely to be cut off.
        const QStringList values = {QStringLiteral("32010219991231123X"), QStringLiteral("13912345678"),
                                    QStringLiteral("zhang.xiaoming2024@njtech.edu.cn")};
        addMember(staff, 1, QStringLiteral("SFZ_ID,LX_Mobile,LX_Mail"),
                  QStringLiteral("'%1','%2','%3'").arg(values[0], values[1], values[2]));
        addRow(staff, "JianSao", 1, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
               QStringLiteral("'2026-06-30','毕业转出'"));
        auto f = frame(staff);
        f->show();
        f->openPage(TFrameDZZ::Decreased);
        // Selecting the row fills the panel's editors, and the short wait lets the layout settle
        // before widths are measured.
        f->memberPage(TFrameDZZ::Decreased)->selectRows({0});
        QTest::qWait(20);
        const char* fields[] = {"SFZ_ID", "LX_Mobile", "LX_Mail"};
        for (int i = 0; i < 3; ++i) {
            // Editors are found by object name, which equals the field name.
            auto* edit = f->findChild<QLineEdit*>(QLatin1String(fields[i]));
            QVERIFY(edit);
            QCOMPARE(edit->text(), values[i]);
            // Four pixels are taken off for the line edit's inner margins, so the text must fit
            // inside the width actually drawn.
            const int room = edit->contentsRect().width() - 4; // the line edit's own margins
            QVERIFY2(room >= edit->fontMetrics().horizontalAdvance(values[i]),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(fields[i])).arg(room)));
        }
    }

    // Layout A: one selected row exports all, two selected rows only those;
    // the count is always the list's.
    void exportMemberList_data() {
        // With one row selected all three are exported; with rows 0 and 2 only members 1 and 3.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("exported");
        QTest::newRow("one selected") << QList<int>{1} << QStringList{"成员1", "成员2", "成员3"};
        QTest::newRow("two selected") << QList<int>{0, 2} << QStringList{"成员1", "成员3"};
    }
    void exportMemberList() {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, exported);
        // DY_Index n keeps members in order 1, 2, 3.
        for (int n = 1; n <= 3; ++n) {
            addMember(false, n);
            addRow(false, "XianYou", n, 1, QStringLiteral("DY_Index"), QString::number(n));
        }
        auto f = frame(false);
        OrgMemberPage* page = f->memberPage(TFrameDZZ::Current);
        page->selectRows(selected);
        page->actExport->trigger();
        // The success report is the only Info message.
        QCOMPARE(infoTexts(), QStringList{QStringLiteral("数据已经成功导出到Excel！")});
        office::WorkbookReader book = lastWorkbook();
        // The header block holds the organization name, the list's title and a date; row 4 gives
        // the count, 3 in both cases.
        QCOMPARE(book.cellText(1, 2), kOrgName);
        QCOMPARE(book.cellText(2, 2), QStringLiteral("学生现有党员"));
        QCOMPARE(book.cellText(3, 2), QStringLiteral("2026年7月10日"));
        QCOMPARE(book.cellText(4, 1), QStringLiteral("现有党员总人数："));
        QCOMPARE(book.cellText(4, 2), QStringLiteral("3"));
        // Row 6 holds the captions; data begins in row 7.
        QCOMPARE(book.cellText(6, 1), QStringLiteral("序号"));
        QCOMPARE(book.cellText(6, 3), QStringLiteral("姓名"));
        QStringList names;
        // Rows are read until column 1, the serial number, is empty; column 3 holds the name.
        for (int r = 7; !book.cellText(r, 1).isEmpty(); ++r)
            names << book.cellText(r, 3);
        QCOMPARE(names, exported);
    }

    // Layouts B and C: shares with two decimals, an empty date an empty cell.
    void exportOrganization_data() { population_data(); }
    void exportOrganization() {
        QFETCH(bool, staff);
        const QString p = staff ? QStringLiteral("ZG") : QStringLiteral("XS");
        // Organization figures: population 8, one member, share 12.5.
        exec(QStringLiteral(
                 "Update DZZ_List Set %1RS_JiChu=8,%1RS_XianYou=1,%1Per_XianYou=12.5 where DZZ_ID='09'")
                 .arg(p));
        auto f = frame(staff);
        f->overviewPage()->actExport->trigger();
        QCOMPARE(infoTexts(), QStringList{QStringLiteral("数据已经成功导出！")});
        office::WorkbookReader book = lastWorkbook();
        // The figure block starts in row 13 for staff and row 5 for students, since the staff
        // layout has more header rows.
        const int figures = staff ? 13 : 5;
        QCOMPARE(book.cellText(figures, 2), QStringLiteral("8"));
        QCOMPARE(book.cellText(figures + 1, 3), QStringLiteral("党员比例："));
        // The stored 12.5 is written with two decimals, and the null share in the next row as
        // 0.00%.
        QCOMPARE(book.cellText(figures + 1, 4), QStringLiteral("12.50%"));
        QCOMPARE(book.cellText(figures + 2, 4), QStringLiteral("0.00%"));
        // The organization name sits in row 2 for staff and row 1 for students.
        QCOMPARE(book.cellText(staff ? 2 : 1, 2), kOrgName);
        if (staff) {
            // The staff layout has an election-date row; the date was nulled by cleanup.
            QCOMPARE(book.cellText(5, 1), QStringLiteral("换届日期："));
            QCOMPARE(book.cellText(5, 2), QString()); // no date, never 1899
        }
    }

    // Layout D with every row unchecked: the title and the captions only.
    void exportUncheckedBranches() {
        // No members or figures: the branch list shows only the three branches.
        auto f = frame(false);
        f->openPage(TFrameDZZ::Branches);
        ListView* list = f->branchesPage()->list();
        QCOMPARE(list->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            list->listModel()->setChecked(r, false);
        f->branchesPage()->actExport->trigger();
        office::WorkbookReader book = lastWorkbook();
        // With nothing checked only the title and captions are written, and row 4 stays empty.
        QCOMPARE(book.cellText(1, 3), kOrgName + QStringLiteral("各学生支部情况"));
        QCOMPARE(book.cellText(3, 1), QStringLiteral("支部名称"));
        QCOMPARE(book.cellText(3, 2), QStringLiteral("学生人数"));
        QCOMPARE(book.cellText(4, 1), QString());
        // 勾选加亮的行: the highlighted row checked, the others not.
        list->setRowSelected(1, true);
        // The frame's check-list menu, opened on the list as a right click does.
        QMenu* menu = f->PopMenuChkList();
        QVERIFY(menu);
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("勾选加亮的行"));
        // The zero timer runs from the event loop after the context-menu request below has opened
        // the menu, triggers the item and closes the menu so the emit returns.
        QTimer::singleShot(0, menu, [menu] {
            menu->actions().last()->trigger();
            menu->close();
        });
        emit list->customContextMenuRequested(QPoint(5, 5));
        // Only the highlighted row 1 is checked afterwards.
        QCOMPARE(list->listModel()->checkedRows(), QList<int>{1});
        f->branchesPage()->actExport->trigger();
        // Row 4 now holds the one checked branch, 学生二支部, and row 5 is empty.
        QCOMPARE(lastWorkbook().cellText(4, 1), QStringLiteral("学生二支部"));
        QCOMPARE(lastWorkbook().cellText(5, 1), QString());
    }

    // Without the graduates' right where a member went is shown, not edited;
    // the receipt stays editable.
    void transferColumnsNeedTheRight_data() { population_data(); }
    void transferColumnsNeedTheRight() {
        QFETCH(bool, staff);
        // One member left in the work year, with a unit filled in.
        addMember(staff, 1, QStringLiteral("QianYueDW"), QStringLiteral("'某公司'"));
        addRow(staff, "JianSao", 1, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
               QStringLiteral("'2026-02-01','转出'"));
        for (bool granted : {true, false}) {
            // The right is set only while the frame is built and restored at once, so later tests
            // keep the right granted in initTestCase.
            m_dm->login.GL_BiYeSh = granted;
            auto f = frame(staff);
            m_dm->login.GL_BiYeSh = true;
            OrgTransferPanel* panel = f->transferPanel();
            // Without the right the destination fields are read-only and the region combo
            // disabled; the receipt check box stays enabled either way.
            for (const char* field : {"QianYueDW", "DW_DZZ"})
                QCOMPARE(panel->findChild<QLineEdit*>(QLatin1String(field))->isReadOnly(), !granted);
            QCOMPARE(panel->findChild<QComboBox*>(QStringLiteral("DWQuYu"))->isEnabled(), granted);
            QVERIFY(panel->findChild<QCheckBox*>(QStringLiteral("HuiZhi"))->isEnabled());
        }
    }

    // The transfer data is stored through the member's record: a typed quote
    // is text, an emptied receipt date is no date; the list row follows.
    void saveTransferData_data() { population_data(); }
    void saveTransferData() {
        QFETCH(bool, staff);
        // The member starts with a received receipt and a receipt date.
        addMember(staff, 1, QStringLiteral("HuiZhi,HuiZhiRQ"), QStringLiteral("1,'2026-03-04'"));
        addRow(staff, "JianSao", 1, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
               QStringLiteral("'2026-02-01','转出'"));
        auto f = frame(staff);
        OrgTransferPanel* panel = f->transferPanel();
        // Save is off until something is edited.
        QVERIFY(!panel->actSave->isEnabled());
        auto* unit = panel->findChild<QLineEdit*>(QStringLiteral("QianYueDW"));
        auto* date = panel->findChild<DateEdit*>(QStringLiteral("HuiZhiRQ"));
        QVERIFY(unit && date);
        // As typed: the editors announce what the user changed.
        unit->setText(QStringLiteral("O'Neil公司"));
        emit unit->textEdited(unit->text());
        QVERIFY(panel->actSave->isEnabled());
        // Emptying the date editor must store a null date.
        date->setText(QString());
        emit date->textEdited(QString());
        panel->actSave->trigger();
        // Saving shows no message at all.
        QCOMPARE(m_messages.shown().size(), 0);
        const QString where =
            QStringLiteral(" from %1DYInfo where DY_ID='%2'").arg(prefix(staff), memberId(staff, 1));
        QCOMPARE(m_server.scalar(QStringLiteral("Select QianYueDW") + where), QStringLiteral("O'Neil公司"));
        // The receipt date is null on the server, not an empty or zero date.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*)") + where +
                                 QStringLiteral(" and HuiZhiRQ is null")),
                 QStringLiteral("1"));
        const OrgMemberPage* list = f->memberPage(TFrameDZZ::Decreased);
        // The decreased list row shows the new unit and an empty receipt date.
        QCOMPARE(list->text(0, staff ? "转往单位名称" : "转往单位"), QStringLiteral("O'Neil公司"));
        QCOMPARE(list->text(0, "收到回执日期"), QString());
        // Save is off again once the change is stored.
        QVERIFY(!panel->actSave->isEnabled());
    }

    // Receipts for the selected rows: one date for all, the list shows them.
    void signReceipts() {
        // Three members left in the work year; rows 0 and 2, members 1 and 3, get the receipt.
        for (int n = 1; n <= 3; ++n) {
            addMember(false, n);
            addRow(false, "JianSao", n, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
                   QStringLiteral("'2026-02-01','转出'"));
        }
        auto f = frame(false);
        OrgTransferPanel* panel = f->transferPanel();
        f->memberPage(TFrameDZZ::Decreased)->selectRows({0, 2});
        QVERIFY(panel->actReceipt->isEnabled());
        // The dialog is never shown: the replacement ticks received, sets the date and returns
        // Accepted.
        panel->execDialog = [](QDialog& dialog) {
            auto& d = static_cast<TDlgHuiZhi&>(dialog);
            d.rbReceived->setChecked(true);
            d.edtDate->setDate(QDate(2026, 5, 6));
            return int(QDialog::Accepted);
        };
        panel->actReceipt->trigger();
        // Only the two selected members carry the receipt and that date on the server.
        QCOMPARE(m_server.column(
                     QStringLiteral("Select DY_ID from Stud_DYInfo where HuiZhi=1 and HuiZhiRQ='2026-05-06' "
                                    "and DY_ID like 'X09-%' order by DY_ID")),
                 (QStringList{memberId(false, 1), memberId(false, 3)}));
        const OrgMemberPage* list = f->memberPage(TFrameDZZ::Decreased);
        // List row 2 (member 3) shows the receipt and its date; row 1 (member 2) stays empty.
        QCOMPARE(list->text(2, "收到回执"), QStringLiteral("已收到"));
        QCOMPARE(list->text(2, "收到回执日期"), QStringLiteral("2026-05-06"));
        QCOMPARE(list->text(1, "收到回执"), QString());
        // The receipts leave nothing pending in CDS_XSJS_ALL.
        QVERIFY(!m_dm->set(u"CDS_XSJS_ALL").hasChanges());
    }

    // Letters of the selected rows from their list texts: the school letter
    // not for a member staying at the school, the one leaving the province
    // addressed to the provincial office, with his letter number.
    void schoolLetters() {
        // Member 1 stays at the school, member 2 leaves the province; their graduation rows give
        // letter numbers L1 and L2.
        const char* regions[] = {"暂留学校", "省外"};
        for (int n = 1; n <= 2; ++n) {
            addMember(false, n, QStringLiteral("DWQuYu,QianYueDW"),
                      QStringLiteral("'%1','某公司'").arg(QString::fromUtf8(regions[n - 1])));
            addRow(false, "JianSao", n, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
                   QStringLiteral("'2026-02-01','转出'"));
            exec(QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID) VALUES "
                                "('%1','09','S09-0001',2026,'L%2')")
                     .arg(memberId(false, n))
                     .arg(n));
        }
        auto f = frame(false);
        // The service reads its templates from the login's report folder; execDialog is replaced
        // to count previews instead of showing them.
        LetterService letters(*m_dm, m_dm->login.ReportDir);
        letters.load();
        int previews = 0;
        letters.execDialog = [&](QDialog&) { ++previews; };
        f->transferPanel()->setLetterService(&letters);
        f->memberPage(TFrameDZZ::Decreased)->selectRows({0, 1});
        f->transferPanel()->actSchoolLetter->trigger();
        // One of the two selected members meets the condition, so one letter and one preview.
        QCOMPARE(infoTexts(), QStringList{QStringLiteral("共有 1满足打印条件的记录！")});
        QCOMPARE(previews, 1);
        const QList<QVariantHash> made = letters.letters();
        QCOMPARE(made.size(), 1);
        // The letter belongs to member 2, with its number L2, and is addressed to the text
        // expected for the provincial office.
        QCOMPARE(made[0].value(QStringLiteral("VarNo")).toString(), QStringLiteral("L2"));
        QCOMPARE(made[0].value(QStringLiteral("VarName")).toString(), QStringLiteral("成员2"));
        QCOMPARE(made[0].value(QStringLiteral("VarDZZ")).toString(),
                 QStringLiteral("中共vo省委高校工委组织处"));
    }

    // The secretary buttons of the staff page offer the current members;
    // the choice is stored with "保存修改".
    void chooseSecretary() {
        // Two current staff members in branch 1 with indices 1 and 2.
        for (int n = 1; n <= 2; ++n) {
            addMember(true, n);
            addRow(true, "XianYou", n, 1, QStringLiteral("DY_Index"), QString::number(n));
        }
        auto f = frame(true);
        QList<std::pair<QString, QString>> offered;
        // The chooser is replaced: it records what it is offered and picks the last member.
        f->chooseMember = [&](QWidget*, const QList<std::pair<QString, QString>>& members, QString* id,
                              QString* name) {
            offered = members;
            *id = members.last().first;
            *name = members.last().second;
            return true;
        };
        f->openPage(TFrameDZZ::Overview);
        auto* button = f->overviewPage()->findChild<QToolButton*>(QStringLiteral("DZZ_FuShuJiChoose"));
        QVERIFY(button);
        button->click();
        const QList<std::pair<QString, QString>> expected = {{memberId(true, 1), QStringLiteral("成员1")},
                                                             {memberId(true, 2), QStringLiteral("成员2")}};
        // The offer lists the current members in list order as id and name pairs.
        QVERIFY(offered == expected);
        // Choosing marks the overview as changed; the choice reaches the server only with save.
        QVERIFY(f->overviewPage()->actSave->isEnabled());
        f->overviewPage()->actSave->trigger();
        // Both the name and the id of the chosen member are stored.
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZZ_FuShuJi from DZZ_List where DZZ_ID='09'")),
                 QStringLiteral("成员2"));
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZZ_FuShuJiID from DZZ_List where DZZ_ID='09'")),
                 memberId(true, 2));
        // cleanup does not clear these two columns, so the test resets them itself.
        exec(QStringLiteral("Update DZZ_List Set DZZ_FuShuJi=Null,DZZ_FuShuJiID=Null where DZZ_ID='09'"));
    }

    // "关闭本窗口" asks the main window to hide the work panel.
    void closeItem() {
        auto f = frame(true);
        // The spy counts closeRequested; choosing the item must emit it exactly once.
        QSignalSpy spy(f.get(), &TFrameDZZ::closeRequested);
        f->choose(QStringLiteral("关闭本窗口"));
        QCOMPARE(spy.count(), 1);
    }

    // Pictures of the pages when CORVEXA_SCREENSHOTS names a folder.
    void screenshots() {
        // Runs only when the environment variable names a folder; otherwise the test is skipped.
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        for (int n = 1; n <= 12; ++n) {
            // Twelve current members spread over the three branches, every third one probationary,
            // with joining dates 100 days apart.
            addMember(false, n, QStringLiteral("DangYuanLX,RuDangRQ,BanJi,NianJi,XueLi,ChuShengRQ"),
                      QStringLiteral("'%1','%2','计科24%3班','2024级','本科','2004-05-01'")
                          .arg(n % 3 ? QStringLiteral("正式") : QStringLiteral("预备"), day(100 * n))
                          .arg(n % 4));
            addRow(false, "XianYou", n, 1 + n % 3, QStringLiteral("DY_Index"), QString::number(n));
        }
        // Two members left in the work year, one with a receipt and one without.
        for (int n = 21; n <= 22; ++n) {
            addMember(false, n, QStringLiteral("QianYueDW,DWQuYu,DW_DZZ,HuiZhi,HuiZhiRQ,ChuShengRQ"),
                      QStringLiteral("'某某科技公司','省外','某市委组织部',%1,'2026-06-01','2003-02-03'")
                          .arg(n % 2));
            addRow(false, "JianSao", n, 1, QStringLiteral("JianSaoRQ,JianSaoLX"),
                   QStringLiteral("'2026-06-30','毕业转出'"));
        }
        // Branch populations and figures so the branch and grade pages show shares.
        exec(QStringLiteral("Update DZB_XS Set XSRS_JiChu=20,XSRS_SenQing=6,XSRS_JiJi=4 where DZZ_ID='09'"));
        exec(QStringLiteral(
            "Insert into XSTJ_NianJi (DZZ_ID,NianJi,XueLi,XSRS_JiChu) VALUES ('09','2024级','本科',30)"));
        auto f = frame(false);
        f->show();
        m_messages.script({MessageAnswer::Yes});
        // Counting first fills the figures the pages show.
        QVERIFY(f->statistics().countOrganization());
        f->FrameShow();
        // Item 1 of the branch page's chooser is checked, so the picture shows one more chart
        // column.
        f->branchesPage()->chooser()->setItemChecked(1, true);
        const QList<std::pair<int, const char*>> pages = {
            {TFrameDZZ::Current, "org_current"},   {TFrameDZZ::Decreased, "org_decreased"},
            {TFrameDZZ::Overview, "org_overview"}, {TFrameDZZ::Branches, "org_branches"},
            {TFrameDZZ::Grades, "org_grades"},     {TFrameDZZ::Classes, "org_classes"}};
        // Each page is opened in turn and briefly waited on so it is painted before the grab.
        for (const auto& [page, name] : pages) {
            f->openPage(page);
            QTest::qWait(50);
            QVERIFY(f->grab().save(shots + QStringLiteral("/%1.png").arg(QLatin1String(name))));
        }
        // The staff frame is built separately for its own overview.
        auto staffFrame = frame(true);
        staffFrame->show();
        staffFrame->openPage(TFrameDZZ::Overview);
        QTest::qWait(50);
        QVERIFY(staffFrame->grab().save(shots + QStringLiteral("/org_staff_overview.png")));
    }
};

// Generates main(), which creates the application the widgets and charts need and runs every
// private slot as a test.
QTEST_MAIN(TestOrgFrame)
#include "tst_orgframe.moc"
