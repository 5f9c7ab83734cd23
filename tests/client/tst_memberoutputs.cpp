// What the member frames hand out, read back from the files they write: the
// pages' and the branch's workbooks, the candidate sheets (five to a sheet)
// and the introduction letters of the decreased page. Each case runs on a
// branch of its own in the demo organization.
#include "clientfixture.h"
#include "data/errors.h"
#include "data/services.h"
#include "memberframefixture.h"
#include "members/branchpage.h"
#include "members/memberoutputs.h"
#include "office/fileservice.h"
#include "office/workbookreader.h"
#include "transfer/letters.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Branch name that addBranch writes into the branch record; the exports of the test branch must
// show it in their header cells.
const QString kBranchName = QStringLiteral("输出测试支部");

// Clears the selection, then selects each listed row in turn. Each row is also made current, so
// the last row given ends up current. An empty list leaves nothing selected.
void select(ListView* list, const QList<int>& rows) {
    list->clearSelection();
    for (int r : rows) {
        // NoUpdate moves the current row without touching the selection, so the rows selected
        // before it stay selected.
        list->setCurrentRow(r, QItemSelectionModel::NoUpdate);
        list->setRowSelected(r, true);
    }
}
// Index of the first column whose horizontal header equals the caption, read as UTF-8. Returns -1
// when no header matches, and callers must check for that before using it as a column.
int columnOf(const ListView& list, const char* caption) {
    for (int c = 0; c < list.model()->columnCount(); ++c)
        if (list.model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(caption)) return c;
    return -1;
}
} // namespace

// Cases use the fixture's data module, its direct server connection, its record of opened files
// and its record of shown messages. Each case that builds a branch adds rows under fixed ids, and
// cleanup deletes them again.
class TestMemberOutputs : public QObject, testing::ClientFixture {
    Q_OBJECT

    static QString prefix(bool staff) { return staff ? QStringLiteral("Staff_") : QStringLiteral("Stud_"); }
    // Fixed ids for the test branch of each population; dropOwnBranch deletes the branch by these.
    static QString branchId(bool staff) {
        return staff ? QStringLiteral("ZG0099") : QStringLiteral("XS0099");
    }
    // Record set that lists the branches of a population. It is reopened after inserts and deletes
    // so its rows match the server.
    static QString branchSet(bool staff) {
        return staff ? QStringLiteral("CDS_ZG_DZB") : QStringLiteral("CDS_XS_DZB");
    }
    // In the organization's own numbering, as the server expects its members.
    static QString memberId(bool staff, int n) {
        // Zero-padded to five digits, e.g. staff n = 3 gives "Z01-T00003". Both patterns match the
        // LIKE '_01-T%' used by dropOwnBranch, where '_' stands for the one leading letter.
        return QString::fromLatin1(staff ? "Z01-T%1" : "X01-T%1").arg(n, 5, 10, QLatin1Char('0'));
    }

    // The branch with the given columns set, last in its tree.
    void addBranch(bool staff, const QString& columns = {}, const QString& values = {}) {
        // Extra columns and values get a leading comma only when given. Values go in unquoted, so
        // callers quote strings themselves. Index 999 puts the branch after the demo branches,
        // which frameOnOwnBranch relies on.
        exec(QStringLiteral("Insert into %1 (ZB_ID,DZZ_ID,ZB_Index,ZB_Name%2) VALUES ('%3','01',999,'%4'%5)")
                 .arg(staff ? QStringLiteral("DZB_ZG") : QStringLiteral("DZB_XS"),
                      columns.isEmpty() ? QString() : u',' + columns, branchId(staff), kBranchName,
                      values.isEmpty() ? QString() : u',' + values));
    }
    // A member record and his row in one of the branch's categories.
    void addPerson(bool staff, int n, const char* table, const QString& columns, const QString& values,
                   const QString& rowColumns = {}, const QString& rowValues = {}) {
        // Placeholders fill in order. The first arg call fills %1 to %3; the padded number then
        // fills %4, so n = 2 gives the name "人员02"; values fill %5.
        exec(QStringLiteral("Insert into %1DYInfo (DY_ID,Name,%2) VALUES ('%3','人员%4',%5)")
                 .arg(prefix(staff), columns, memberId(staff, n))
                 .arg(n, 2, 10, QLatin1Char('0'))
                 .arg(values));
        // Category table is the prefix plus the given name, e.g. "Stud_" + "YuSen". The row ties
        // the member to organization '01' and the test branch.
        exec(QStringLiteral("Insert into %1%2 (DY_ID,DZZ_ID,DZB_ID%3) VALUES ('%4','01','%5'%6)")
                 .arg(prefix(staff), QLatin1String(table),
                      rowColumns.isEmpty() ? QString() : u',' + rowColumns, memberId(staff, n),
                      branchId(staff), rowValues.isEmpty() ? QString() : u',' + rowValues));
    }
    // Candidates 1..count; the first has no birth date.
    void addCandidates(bool staff, int count) {
        // Candidate n gets volunteer number 'Z<n>' and grade '级<n>'; both come from the repeated
        // %1 filled by one arg(n). The grade goes in JiShuJB for staff and in BanJi for students.
        // Only candidate 1 has a NULL birth date.
        for (int n = 1; n <= count; ++n)
            addPerson(staff, n, "YuSen",
                      QStringLiteral("Sex,MinZhu,JiGuan,XueLi,ZYS_No,DangYuanLX,ChuShengRQ,%1")
                          .arg(staff ? QStringLiteral("JiShuJB") : QStringLiteral("BanJi")),
                      QStringLiteral("'男','汉族','某地','本科','Z%1','预审',%2,'级%1'")
                          .arg(n)
                          .arg(n == 1 ? QStringLiteral("NULL") : QStringLiteral("'2004-05-06'")),
                      QStringLiteral("YuSenRQ"), QStringLiteral("'2026-06-01'"));
    }
    // Reopens the branch set so it includes the branch just inserted, then opens the frame on its
    // last row. A wrong branch only prints a warning, so the case's later comparisons are what
    // fail.
    std::unique_ptr<testing::MemberFrameOnBranch> frameOnOwnBranch(bool staff) {
        RecordSet& branches = m_dm->set(branchSet(staff));
        branches.close();
        branches.open();
        auto f = testing::memberFrameOn(*m_dm, staff, branches.rowCount() - 1);
        if (f->frame->branchId() != branchId(staff)) qWarning() << "not on the test branch";
        return f;
    }
    // Runs after every case for both populations, whichever one the case used. It removes the test
    // members from DYInfo and each category table, then the test branch. It reopens the branch
    // sets so the next case does not see a stale branch list.
    void dropOwnBranch() {
        for (bool staff : {false, true}) {
            for (const char* t : {"DYInfo", "XianYou", "YuSen", "XinZen", "JianSao"})
                m_server.exec(QStringLiteral("Delete from %1%2 where DY_ID like '_01-T%'")
                                  .arg(prefix(staff), QLatin1String(t)));
            m_server.exec(
                QStringLiteral("Delete from %1 where ZB_ID='%2'")
                    .arg(staff ? QStringLiteral("DZB_ZG") : QStringLiteral("DZB_XS"), branchId(staff)));
            RecordSet& branches = m_dm->set(branchSet(staff));
            branches.close();
            branches.open();
        }
        // Graduation rows exist only for student members of the letters case.
        m_server.exec(QStringLiteral("Delete from Stud_BiYe where DY_ID like '_01-T%'"));
    }
    // Reads the most recently opened file, so at least one file must have been opened. A failed
    // read only warns; the cell comparisons that follow then fail.
    office::WorkbookReader lastWorkbook() {
        office::WorkbookReader reader;
        const office::OfficeResult read = reader.open(m_files.opened.last());
        if (!read) qWarning() << read.text();
        return reader;
    }
    // Texts of the shown messages of one kind, in the order they were shown.
    QStringList shown(MessageKind kind) const {
        QStringList out;
        for (const auto& m : m_messages.shown())
            if (m.kind == kind) out << m.text;
        return out;
    }
    // Errors and failures shown, whichever way they were raised.
    QStringList problems() const {
        QStringList out = shown(MessageKind::Error);
        out += shown(MessageKind::Failure);
        return out;
    }
    // Counts the plain files in the export folder; a failed output must leave this count
    // unchanged.
    int exportedFiles() { return int(QDir(m_dm->exportFolder()).entryList(QDir::Files).size()); }

private slots:
    // Logs in as admin on the demo data once for the whole run. On failure the fixture's error
    // text is reported.
    void initTestCase() { QVERIFY2(start(QStringLiteral("admin"), {}, kDemo), qPrintable(m_error)); }
    // Each case starts with no shown messages and an empty script of answers.
    void init() {
        m_messages.clear();
        m_messages.script({});
    }
    // QTest calls this after each case even when the case failed, so a failed case cannot leave
    // its branch behind.
    void cleanup() { dropOwnBranch(); }

    // 数据导出 of each member page: the header rows, the list from row 7 under
    // "序号" and the list's captions, and the message once the file exists.
    void pageExport_data() {
        // One row per population and category: two times four cases.
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        for (bool staff : {false, true})
            for (int c : {Current, PreReview, Added, Decreased})
                QTest::addRow("%s %d", staff ? "staff" : "students", c) << staff << c;
    }
    // Runs on the first demo branch, not the test branch. The action name comes from indexing a
    // four-element array with the category, so Current to Decreased must be 0 to 3 in that order.
    void pageExport() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        auto f = testing::memberFrameOn(*m_dm, staff, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(category);
        const int files = int(m_files.opened.size());
        frame
            .action(QStringLiteral("act%1_Export")
                        .arg(QLatin1String(std::array{"XY", "YS", "XZ", "JS"}[size_t(category)])))
            ->trigger();
        // Exactly one new file is opened per export.
        QCOMPARE(int(m_files.opened.size()), files + 1);
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("数据已经成功导出到Excel！")});
        office::WorkbookReader book = lastWorkbook();
        // Header layout checked below: row 1 organization, row 2 branch, row 3 page caption, row 4
        // date, row 5 total count.
        const QString caption = QString::fromUtf8(frame.population().pages[size_t(category)].navCaption);
        QCOMPARE(book.cellText(1, 2), m_dm->login.DZZ_Name);
        QCOMPARE(book.cellText(2, 1), QStringLiteral("党支部："));
        QCOMPARE(book.cellText(2, 2), frame.branchName());
        QCOMPARE(book.cellText(3, 2), caption);
        QCOMPARE(book.cellText(4, 2), QStringLiteral("2026年7月10日"));
        QCOMPARE(book.cellText(5, 1), caption + QStringLiteral("总人数："));
        // The total is the list's whole row count.
        QCOMPARE(book.cellText(5, 2), QString::number(list->rowCount()));
        QCOMPARE(book.cellText(7, 1), QStringLiteral("序号"));
        // Captions start in column 2 because column 1 holds the running number.
        for (int c = 0; c < list->model()->columnCount(); ++c)
            QCOMPARE(book.cellText(7, c + 2), list->model()->headerData(c, Qt::Horizontal).toString());
        // Data starts at row 8 and is numbered from 1; only the first list column is compared.
        for (int r = 0; r < list->rowCount(); ++r) {
            QCOMPARE(book.cellText(8 + r, 1), QString::number(r + 1));
            QCOMPARE(book.cellText(8 + r, 2), list->text(r, 0));
        }
        // The row after the last member must be empty, so the export adds no extra rows.
        QCOMPARE(book.cellText(8 + list->rowCount(), 1), QString());
    }

    // Two selected rows export only those two; an empty birth date is an
    // empty cell.
    void pageExportOfSelectedRows() {
        addBranch(false);
        addCandidates(false, 3);
        auto f = frameOnOwnBranch(false);
        ListView* list = f->frame->list(PreReview);
        QCOMPARE(list->rowCount(), 3);
        // Birth-date column index in the list; the workbook has the same column one place to the
        // right.
        const int birth = columnOf(*list, "出生日期");
        QVERIFY(birth >= 0);
        // Finds where candidate 1, the one without a birth date, sits in the list; "other" is the
        // first of rows 0 and 1 that is not his.
        int dateless = -1;
        for (int r = 0; r < 3; ++r)
            if (list->key(r) == memberId(false, 1)) dateless = r;
        const int other = dateless == 0 ? 1 : 0;
        select(list, {dateless, other});
        f->frame->outputs().exportPage(PreReview);
        office::WorkbookReader book = lastWorkbook();
        // The total still counts all three candidates, although only two rows are written.
        QCOMPARE(book.cellText(5, 2), QStringLiteral("3"));
        // Written rows follow list order, not the order of the selection.
        QCOMPARE(book.cellText(8, 2), list->text(std::min(dateless, other), 0));
        QCOMPARE(book.cellText(9, 2), list->text(std::max(dateless, other), 0));
        QCOMPARE(book.cellText(10, 1), QString());
        // The other row is 17 minus this one: 17 − 8 = 9 and 17 − 9 = 8.
        const int datelessRow = dateless < other ? 8 : 9;
        QCOMPARE(book.cellText(datelessRow, birth + 2), QString());
        QCOMPARE(book.cellText(17 - datelessRow, birth + 2), list->text(other, birth));
        // Makes sure the other candidate really has a date, so that the empty-cell check above
        // means something.
        QVERIFY(!list->text(other, birth).isEmpty());
    }

    // 数据导出 of the branch page: a branch that never held an election has an
    // empty date cell; the shares in two decimals with "%".
    void branchExport_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("election");
        QTest::addColumn<QString>("electionText");
        // Staff are only run without an election date.
        QTest::newRow("students, no election") << false << QString() << QString();
        QTest::newRow("students, elected")
            << false << QStringLiteral("2025-03-04") << QStringLiteral("2025年3月4日");
        QTest::newRow("staff, no election") << true << QString() << QString();
    }
    void branchExport() {
        QFETCH(bool, staff);
        QFETCH(QString, election);
        QFETCH(QString, electionText);
        const QString p = staff ? QStringLiteral("ZG") : QStringLiteral("XS");
        // Column names take the ZG or XS prefix. The branch gets a secretary, an election date or
        // NULL, a base count of 40, a current count of 5, a share of 12.5 and a decreased count of
        // 2. The date is quoted only when there is one.
        addBranch(
            staff,
            QStringLiteral("ZB_ShuJi,ZB_HuanJieRQ,%1RS_JiChu,%1RS_XianYou,%1Per_XianYou,%1RS_JianSao").arg(p),
            QStringLiteral("'书记甲',%1,40,5,12.5,2")
                .arg(election.isEmpty() ? QStringLiteral("NULL") : u'\'' + election + u'\''));
        auto f = frameOnOwnBranch(staff);
        // Shows the branch page so that its export action is the one triggered.
        f->frame->openPage(0);
        const int files = int(m_files.opened.size());
        f->frame->branchPage()->actExport->trigger();
        QCOMPARE(int(m_files.opened.size()), files + 1);
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("数据已经成功导出！")});
        office::WorkbookReader book = lastWorkbook();
        QCOMPARE(book.cellText(2, 2), kBranchName);
        QCOMPARE(book.cellText(3, 2), QStringLiteral("支部基本信息"));
        QCOMPARE(book.cellText(6, 1), QStringLiteral("换届日期："));
        QCOMPARE(book.cellText(6, 2), electionText);
        QCOMPARE(book.cellText(6, 4), QStringLiteral("书记甲"));
        QCOMPARE(book.cellText(6, 6), QString());
        QCOMPARE(book.cellText(7, 1),
                 staff ? QStringLiteral("支部职工人数：") : QStringLiteral("支部学生人数："));
        QCOMPARE(book.cellText(7, 2), QStringLiteral("40"));
        QCOMPARE(book.cellText(8, 2), QStringLiteral("5"));
        // The stored 12.5 comes out with two decimals and a percent sign.
        QCOMPARE(book.cellText(8, 4), QStringLiteral("12.50%"));
        // A count that the branch record leaves unset shows 0, and its share shows 0.00%.
        QCOMPARE(book.cellText(9, 2), QStringLiteral("0"));
        QCOMPARE(book.cellText(9, 4), QStringLiteral("0.00%"));
        QCOMPARE(book.cellText(11, 3), QStringLiteral("申请入党比例："));
        QCOMPARE(book.cellText(13, 1), QStringLiteral("减少党员人数："));
        // Decreased members come from the RS_JianSao column set to 2 above.
        QCOMPARE(book.cellText(13, 2), QStringLiteral("2"));
    }

    // 预审表: five candidates to a sheet, in list order; all candidates unless
    // more than one is selected.
    void candidateSheets_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("candidates");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("perSheet");
        // perSheet gives how many candidates each sheet holds: 11 makes 5, 5, 1. One selected row
        // still prints every candidate; two selected print only those two.
        QTest::newRow("11, none selected") << false << 11 << QList<int>{} << QList<int>{5, 5, 1};
        QTest::newRow("11, one selected") << false << 11 << QList<int>{4} << QList<int>{5, 5, 1};
        QTest::newRow("exactly 5") << false << 5 << QList<int>{} << QList<int>{5};
        QTest::newRow("2 of 11 selected") << false << 11 << QList<int>{8, 3} << QList<int>{2};
        QTest::newRow("staff, 6") << true << 6 << QList<int>{} << QList<int>{5, 1};
    }
    void candidateSheets() {
        QFETCH(bool, staff);
        QFETCH(int, candidates);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, perSheet);
        const QString p = staff ? QStringLiteral("ZG") : QStringLiteral("XS");
        // These counts of 7, 3 and 40 show up in the note on row 9 of every sheet.
        addBranch(staff, QStringLiteral("%1RS_SenQing,%1RS_XianYou,%1RS_JiChu").arg(p),
                  QStringLiteral("7,3,40"));
        addCandidates(staff, candidates);
        auto f = frameOnOwnBranch(staff);
        ListView* list = f->frame->list(PreReview);
        QCOMPARE(list->rowCount(), candidates);
        select(list, selected);
        // Expected list rows: the selection sorted when it has two or more rows, otherwise all
        // rows. For example, {8, 3} becomes {3, 8}, which fits on one sheet of 2.
        QList<int> rows = selected;
        std::sort(rows.begin(), rows.end());
        if (rows.size() <= 1) {
            rows.clear();
            for (int r = 0; r < candidates; ++r)
                rows << r;
        }
        const int files = int(m_files.opened.size());
        f->frame->action(QStringLiteral("actYS_Form"))->trigger();
        QCOMPARE(problems(), QStringList());
        QCOMPARE(int(m_files.opened.size()), files + 1);
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("预审表已经成功输出！")});

        office::WorkbookReader book = lastWorkbook();
        QStringList names;
        // Sheets are named by their number, counted from 1.
        for (int k = 1; k <= perSheet.size(); ++k)
            names << QStringLiteral("第%1页").arg(k);
        QCOMPARE(book.sheetNames(), names);
        const int name = columnOf(*list, "姓名");
        const int grade = columnOf(*list, staff ? "技术级别" : "班级");
        // Staff and student sheets place the branch name and the date in different columns.
        const int branchColumn = staff ? 6 : 7, dateColumn = staff ? 13 : 14;
        // Spacing inside the note must match exactly.
        const QString note = QStringLiteral("注：党支部现有申请入党人员  7 人，党员  3   人, %1  40  人")
                                 .arg(staff ? QStringLiteral("职工") : QStringLiteral("学生"));
        int next = 0;
        for (int k = 0; k < perSheet.size(); ++k) {
            QVERIFY(book.selectSheet(k));
            QCOMPARE(book.cellText(2, 1), m_dm->login.DZZ_Name);
            QCOMPARE(book.cellText(2, branchColumn), kBranchName);
            QCOMPARE(book.cellText(9, 1), note);
            QCOMPARE(book.cellText(11, dateColumn), QStringLiteral("2026年7月10日"));
            // Rows 4 to 8 of a sheet are five candidate slots; slots past the sheet's count must
            // have an empty name cell.
            for (int n = 0; n < 5; ++n) {
                const int row = 4 + n;
                if (n >= perSheet[k]) {
                    QCOMPARE(book.cellText(row, 3), QString());
                    continue;
                }
                // next runs across all sheets, so candidates continue in list order from one sheet
                // to the next.
                const int listRow = rows[next++];
                QCOMPARE(book.cellText(row, 3), list->text(listRow, name));
                QCOMPARE(book.cellText(row, 1), list->text(listRow, columnOf(*list, "入党志愿书编号")));
                // Grade goes in column 11 for staff and column 2 for students; education goes in
                // column 12 and column 8. Staff sheets also repeat the branch name in column 2.
                QCOMPARE(book.cellText(row, staff ? 11 : 2), list->text(listRow, grade));
                QCOMPARE(book.cellText(row, staff ? 12 : 8), QStringLiteral("本科"));
                if (staff) QCOMPARE(book.cellText(row, 2), kBranchName);
            }
        }
        // Every expected candidate was printed, each exactly once.
        QCOMPARE(next, rows.size());
    }

    // A template that cannot be found: the error shows, no file is written or
    // opened, no success is claimed, and the next export works.
    void candidateSheetsWithoutTemplate() {
        addBranch(false);
        addCandidates(false, 2);
        auto f = frameOnOwnBranch(false);
        QTemporaryDir empty;
        // Points the report folder at an empty directory so no template can be found. exchange
        // keeps the old value so it can be restored.
        const QString reportDir = std::exchange(m_dm->login.ReportDir, empty.path() + u'/');
        const int files = int(m_files.opened.size());
        const int written = exportedFiles();
        f->frame->action(QStringLiteral("actYS_Form"))->trigger();
        // Restored right after the trigger, before any comparison that could end the case early
        // and leave the empty folder in place.
        m_dm->login.ReportDir = reportDir;
        QCOMPARE(problems().size(), 1);
        QVERIFY(problems().first().contains(QStringLiteral("打开Excel时出现错误！")));
        QCOMPARE(shown(MessageKind::Info), QStringList());
        QCOMPARE(int(m_files.opened.size()), files);
        QCOMPARE(exportedFiles(), written);
        QVERIFY(!m_dm->excel());
        // With the folder restored, the same action must open one new file.
        f->frame->action(QStringLiteral("actYS_Form"))->trigger();
        QCOMPARE(int(m_files.opened.size()), files + 1);
    }

    // Staff branch with no candidates: only the info message shows, and no file is opened.
    void candidateSheetsWithoutCandidates() {
        addBranch(true);
        auto f = frameOnOwnBranch(true);
        const int files = int(m_files.opened.size());
        f->frame->action(QStringLiteral("actYS_Form"))->trigger();
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("没有任何记录，无需导出数据！")});
        QCOMPARE(int(m_files.opened.size()), files);
    }

    // Letters of the selected decreased members: the school letter not for
    // one staying at the school, the one leaving the province addressed to
    // the provincial office; the provincial letter only for him.
    void letters_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }
    void letters() {
        QFETCH(bool, staff);
        addBranch(staff);
        // Indexed by n − 1: member 1 stays at the school, member 2 leaves the province, member 3
        // stays in the province.
        const char* regions[] = {"暂留学校", "省外", "省内"};
        for (int n = 1; n <= 3; ++n) {
            // Staff members carry their letter numbers L<n> and G<n> in their own record; students
            // get them from the graduation row inserted below.
            addPerson(staff, n, "JianSao",
                      QStringLiteral("DangYuanLX,QianYueDW,DWQuYu,DW_DZZ%1")
                          .arg(staff ? QStringLiteral(",XiaoNeiID,GZW_ID") : QString()),
                      QStringLiteral("'正式','单位%1','%2','上级%1'%3")
                          .arg(n)
                          .arg(QString::fromUtf8(regions[n - 1]),
                               staff ? QStringLiteral(",'L%1','G%1'").arg(n) : QString()),
                      QStringLiteral("JianSaoRQ,JianSaoLX"), QStringLiteral("'2026-02-01','转出'"));
            if (!staff)
                exec(QStringLiteral(
                         "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID,GZW_ID) VALUES "
                         "('%1','01','%2',2026,'L%3','G%3')")
                         .arg(memberId(staff, n), branchId(staff))
                         .arg(n));
        }
        auto f = frameOnOwnBranch(staff);
        // Letter service loaded from the report folder. Its dialog is replaced so each preview is
        // counted, not shown, and the frame's outputs use this service.
        LetterService service(*m_dm, m_dm->login.ReportDir);
        service.load();
        int previews = 0;
        service.execDialog = [&](QDialog&) { ++previews; };
        f->frame->outputs().setLetterService(&service);
        ListView* list = f->frame->list(Decreased);
        QCOMPARE(list->rowCount(), 3);
        QList<int> all = {0, 1, 2};
        select(list, all);
        // Maps a member number to his list row, since the list order is not assumed.
        auto rowOf = [&](int n) {
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->key(r) == memberId(staff, n)) return r;
            return -1;
        };

        // School letters for all three selected: member 1 is left out, so two letters are made.
        // Their numbers are sorted before comparing because the letter order is not assumed.
        f->frame->action(QStringLiteral("actJS_PrintXX"))->trigger();
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("共有 2满足打印条件的记录！")});
        QList<QVariantHash> made = service.letters();
        QCOMPARE(made.size(), 2);
        QStringList numbers;
        for (const auto& letter : made)
            numbers << letter.value(QStringLiteral("VarNo")).toString();
        numbers.sort();
        QCOMPARE(numbers, (QStringList{QStringLiteral("L2"), QStringLiteral("L3")}));
        for (const auto& letter : made) {
            // Member 2's letter goes to the provincial office and his unit 2; member 3's goes to
            // his own superior, 上级3, and unit 3.
            const bool leaving = letter.value(QStringLiteral("VarNo")).toString() == u"L2";
            QCOMPARE(letter.value(QStringLiteral("VarDZZ")).toString(),
                     leaving ? QStringLiteral("中共vo省委高校工委组织处") : QStringLiteral("上级3"));
            QCOMPARE(letter.value(QStringLiteral("VarTo")).toString(),
                     leaving ? QStringLiteral("单位2") : QStringLiteral("单位3"));
        }

        m_messages.clear();
        // The provincial letter is made only for member 2. It carries his G number, his padded
        // name and his own superior.
        f->frame->action(QStringLiteral("actJS_PrintGGW"))->trigger();
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("共有 1满足打印条件的记录！")});
        made = service.letters();
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0].value(QStringLiteral("VarNo")).toString(), QStringLiteral("G2"));
        QCOMPARE(made[0].value(QStringLiteral("VarName")).toString(), QStringLiteral("人员02"));
        QCOMPARE(made[0].value(QStringLiteral("VarDZZ")).toString(), QStringLiteral("上级2"));
        // Two previews have been counted across the two printing actions.
        QCOMPARE(previews, 2);

        m_messages.clear();
        // With only member 1 selected, no letter qualifies and the preview count stays at 2.
        select(list, {rowOf(1)});
        f->frame->action(QStringLiteral("actJS_PrintXX"))->trigger();
        QCOMPARE(shown(MessageKind::Info), QStringList{QStringLiteral("没有可以打印的记录！")});
        QCOMPARE(previews, 2);
    }
};

QTEST_MAIN(TestMemberOutputs)
#include "tst_memberoutputs.moc"
