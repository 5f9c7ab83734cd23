// The member frames' lists against a real server with the demo records:
// which rows each list shows and in what order, the columns that depend on
// other values, titles, and sorting. The staff frame runs the same cases
// through its own data.
#include "clientfixture.h"
#include "data/dateedit.h"
#include "data/services.h"
#include "frames/appicons.h"
#include "memberframefixture.h"
#include "members/branchpage.h"
#include "members/dlgchangezb.h"
#include "members/memberoperations.h"
#include "org/branchtree.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Maps the test's staff flag to its population description, which supplies the expected column
// count, the age column and the panel groups per page.
const MemberPopulation& population(bool staff) {
    return staff ? staffMembers() : studentMembers();
}
// Reads one column in display order, so after a sort it yields the sorted order; tests compare it
// with server queries or with a re-sorted copy.
QStringList columnTexts(ListView* list, int column) {
    QStringList out;
    for (int i = 0; i < list->rowCount(); ++i)
        out << list->text(i, column);
    return out;
}
// Finds a column by its header caption, so the tests work whatever the column order of each
// population; gives -1 when no header matches.
int columnOf(ListView* list, const QString& caption) {
    for (int c = 0; c < list->model()->columnCount(); ++c)
        if (list->model()->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}
} // namespace

// Each test builds a frame on a demo branch through frameOn; tests that insert people take them
// out again, so later tests still see the demo records.
class TestMemberFrame : public QObject, testing::ClientFixture {
    Q_OBJECT

    std::unique_ptr<testing::MemberFrameOnBranch> frameOn(bool staff, int branch, TDM* dm = nullptr) {
        // Uses the fixture's own data module unless another is passed, as
        // graduateFieldsNeedTheRight does with modules started for other users.
        return testing::memberFrameOn(dm ? *dm : *m_dm, staff, branch);
    }
    // Answers come back as text, so comparisons use strings: a flag reads "true" and counts go
    // through toInt.
    QString scalar(const QString& query) { return m_server.scalar(query); }
    // Both populations use the same table names after this prefix, e.g. Stud_XianYou and
    // Staff_XianYou.
    static QString prefix(bool staff) { return QString::fromLatin1(staff ? "Staff_" : "Stud_"); }

    // A person of the branch in the category, with every date of his sets on
    // 2026-12-01: after today, within the work year.
    void addPerson(bool staff, int category, const QString& id, const QString& branch) {
        // Already quoted, so it goes into the SQL as a literal; one value serves every date of the
        // person.
        const QString later = QStringLiteral("'2026-12-01'");
        // %2 is BiYeRQ for students and GongZuoRQ for staff, and %6 fills all five dates. The name
        // is 后来 plus the id's last character, so X01-RRC001 gets a name ending in 1. A pre-review
        // person is typed 预审, any other category 预备.
        QVERIFY(m_server.exec(
            QStringLiteral("Insert into %1DYInfo (DY_ID,Name,DangYuanLX,ChuShengRQ,RuDangRQ,%2,LiuChuRQ,"
                           "HuiZhiRQ) VALUES ('%3','后来%4','%5',%6,%6,%6,%6,%6)")
                .arg(prefix(staff), QLatin1String(staff ? "GongZuoRQ" : "BiYeRQ"), id, id.right(1),
                     QString::fromUtf8(category == PreReview ? "预审" : "预备"), later)));
        // Indexed by category, so this relies on Current, PreReview, Added and Decreased being 0
        // to 3 in that order. The roster row is the only one without a date.
        const char* rows[] = {
            "Insert into %1XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES ('%2','01','%3',0)",
            "Insert into %1YuSen (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) VALUES ('%2','01','%3',%4)",
            "Insert into %1XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES ('%2','01','%3',%4,'测试')",
            "Insert into %1JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoRQ,JianSaoLX) VALUES "
            "('%2','01','%3',%4,'测试')"};
        // The three-argument arg fills %1 to %3 and leaves %4 for the date.
        QString insert = QString::fromUtf8(rows[category]).arg(prefix(staff), id, branch);
        // The roster insert has no %4, so the date is only substituted for the other categories.
        if (category != Current) insert = insert.arg(later);
        QVERIFY(m_server.exec(insert));
    }
    // Deletes every id matching the LIKE pattern from all five tables of both populations. Tests
    // call it from a scope guard, so the rows go even when a check fails halfway.
    void dropPeople(const QString& likeId) {
        for (bool staff : {false, true})
            for (const char* t : {"DYInfo", "XianYou", "YuSen", "XinZen", "JianSao"})
                QVERIFY(m_server.exec(QStringLiteral("Delete from %1%2 where DY_ID like '%3'")
                                          .arg(prefix(staff), QLatin1String(t), likeId)));
    }
    // A panel without a line edit for DY_ID gives a marker text, so the comparison fails with a
    // readable value instead of dereferencing null.
    static QString shownId(TFrameDY& frame, int category) {
        auto* id = qobject_cast<QLineEdit*>(frame.panel(category)->editor(QStringLiteral("DY_ID")));
        return id ? id->text() : QStringLiteral("<no DY_ID editor>");
    }
    // Ids from column 0 of the selected rows, in the order selectedRows gives them.
    static QStringList selectedIds(ListView* list) {
        QStringList ids;
        for (int row : list->selectedRows())
            ids << list->text(row, 0);
        return ids;
    }

private slots:
    // Logs in once as admin on the demo data; every test shares that server state.
    void initTestCase() { QVERIFY2(start(QStringLiteral("admin"), {}, kDemo), qPrintable(m_error)); }

    // The students/staff rows shared by the other data functions.
    void population_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }

    // The current list follows the roster (DY_Index) and leaves out roster
    // rows without a member record; the other lists show every record.
    void listsShowTheBranch_data() { population_data(); }
    void listsShowTheBranch() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        // Same prefix as prefix(staff), used to build the table names below.
        const QString p = QString::fromLatin1(staff ? "Staff_" : "Stud_");
        const QString branch = frame.branchId();
        QVERIFY(!branch.isEmpty());
        // DY_ID breaks ties between equal DY_Index values, so the expected order is fully
        // determined.
        const QStringList roster = m_server.column(
            QStringLiteral("Select DY_ID from %1XianYou where DZB_ID='%2' order by DY_Index, DY_ID")
                .arg(p, branch));
        QCOMPARE(columnTexts(frame.list(Current), 0), roster);
        // A roster row whose member has no record is not listed.
        QVERIFY(m_server.exec(QStringLiteral("Insert into %1XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES "
                                             "('%2','01','%3',0)")
                                  .arg(p, QString::fromLatin1(staff ? "Z01-999999" : "X01-999999"), branch)));
        // FrameShow reloads the lists from the server, so the roster row inserted above is seen.
        frame.FrameShow();
        // The added id has no member record, so the list must still equal the roster read before
        // the insert.
        QCOMPARE(columnTexts(frame.list(Current), 0), roster);
        // In LIKE, % matches any run and _ one character, so this pattern takes the row out
        // whichever prefix letter it has. Only %1 is a placeholder for arg.
        QVERIFY(m_server.exec(QStringLiteral("Delete from %1XianYou where DY_ID like '%_01-999999'").arg(p)));
        // Entry 0 of tables is never used. The date column is the table name plus RQ, e.g. XinZen
        // gives XinZenRQ. The added and decreased counts only take rows dated in 2026, while the
        // pre-review count takes every row of the branch.
        for (int category : {PreReview, Added, Decreased}) {
            const char* tables[] = {"", "YuSen", "XinZen", "JianSao"};
            const QString count =
                scalar(QStringLiteral("Select Count(*) from %1%2 where DZB_ID='%3'%4")
                           .arg(p, QString::fromLatin1(tables[category]), branch,
                                category == PreReview ? QString()
                                                      : QStringLiteral(" and Year(%1RQ)=2026")
                                                            .arg(QString::fromLatin1(tables[category]))));
            QCOMPARE(frame.list(category)->rowCount(), count.toInt());
        }
        // The current list has exactly the columns listed for the population's current page.
        QCOMPARE(frame.list(Current)->model()->columnCount(),
                 int(population(staff).pages[Current].columns.size()));
    }

    // Titles name the population, the branch and the page.
    void titles_data() { population_data(); }
    void titles() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        // Page 0 is the branch page, so list page numbers are the category plus 1.
        f->frame->openPage(1 + PreReview);
        QCOMPARE(f->frame->title(), QString::fromUtf8(staff ? "职工支部【" : "学生支部【") +
                                        f->frame->branchName() + QStringLiteral("】预审党员"));
        // The tool bar's captions go without "...", the list menu's with.
        QStringList bar, menu;
        // Tool bar actions are looked up by object name.
        for (const char* name : {"actXY_New", "actXY_Decrease", "actXY_Move"})
            bar << f->frame->action(QString::fromLatin1(name))->text();
        QCOMPARE(bar, QStringList({"新增党员", "减少党员", "转移支部"}));
        // Separators in the list's menu have empty text, hence the empty strings in the expected
        // list.
        for (QAction* a : f->frame->list(Current)->actions())
            menu << a->text();
        QCOMPARE(menu, QStringList({"减少党员...", "转移支部...", "", "保存位置顺序", "", "变更记录..."}));
    }

    // Mobile members show 是 with their type; a decreased member's receipt
    // columns show only when the receipt came.
    void dependentColumns() {
        // Uses the student frame only.
        auto f = frameOn(false, 0);
        ListView* current = f->frame->list(Current);
        const int mobile = columnOf(current, QStringLiteral("流动党员"));
        const int type = columnOf(current, QStringLiteral("流动类型"));
        for (int i = 0; i < current->rowCount(); ++i) {
            // The flag is compared as the text true. A non-mobile member must have both the mobile
            // column and the type column empty.
            const QString flag = scalar(QStringLiteral("Select isLiuDong from Stud_DYInfo where DY_ID='%1'")
                                            .arg(current->text(i, 0)));
            QCOMPARE(current->text(i, mobile), flag == u"true" ? QStringLiteral("是") : QString());
            if (flag != u"true") QCOMPARE(current->text(i, type), QString());
        }
        ListView* decreased = f->frame->list(Decreased);
        const int receipt = columnOf(decreased, QStringLiteral("收到回执"));
        const int date = columnOf(decreased, QStringLiteral("收到回执日期"));
        // An empty receipt column requires an empty receipt date. A filled one must read 已收到.
        for (int i = 0; i < decreased->rowCount(); ++i) {
            if (decreased->text(i, receipt).isEmpty())
                QCOMPARE(decreased->text(i, date), QString());
            else
                QCOMPARE(decreased->text(i, receipt), QStringLiteral("已收到"));
        }
    }

    // The first click sorts descending; the directions stay when another
    // branch is shown; the age column sorts by number.
    void sorting_data() { population_data(); }
    void sorting() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() > 1);
        // The first sort of a column is descending. The check re-sorts the shown names with the
        // same comparison, so it does not depend on which names the demo data has.
        frame.sortList(Current, 1);
        QStringList names = columnTexts(list, 1);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return CompareListText(a, b) > 0; });
        QCOMPARE(names, sorted);
        // Moving to the tree's second branch and reloading shows another branch in the same frame.
        f->tree.setCurrentItem(f->tree.topLevelItem(0)->child(1));
        frame.FrameShow();
        // The direction of column 1 was kept from the first branch, so this click sorts ascending.
        frame.sortList(Current, 1); // the same column of another branch: the other way
        names = columnTexts(list, 1);
        sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return CompareListText(a, b) < 0; });
        QCOMPARE(names, sorted);
        const int age = population(staff).ageColumn;
        // Checks the header first, so the age index from the population really is the age column.
        QCOMPARE(list->model()->headerData(age, Qt::Horizontal).toString(), QStringLiteral("年龄"));
        frame.sortList(Current, age);
        const QStringList ages = columnTexts(list, age);
        // Adjacent ages are compared with the number comparison and must not increase, so a text
        // ordering that put 9 before 10 would fail.
        for (int i = 1; i < ages.size(); ++i)
            QVERIFY2(CompareNumText(ages[i - 1], ages[i]) >= 0, qPrintable(ages.join(u',')));
    }

    // The branch page's counts, checked in this order.
    void branchCounts_data() {
        // An empty message means the counts are accepted.
        QTest::addColumn<int>("headCount");
        QTest::addColumn<int>("applicants");
        QTest::addColumn<int>("activists");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("message");
        // 10 applicants plus 20 members is exactly 30, the boundary that is still accepted.
        QTest::newRow("fine") << 30 << 10 << 5 << 20 << "";
        QTest::newRow("all empty") << 0 << 0 << 0 << 0 << "";
        // 9 activists also exceed 5 applicants, yet the head-count message is expected, so the
        // head-count check comes before the activist check.
        QTest::newRow("fewer than activists")
            << 8 << 5 << 9 << 0 << "支部人数不能少于积极分子人数或申请入党人数！";
        QTest::newRow("more activists than applicants")
            << 30 << 10 << 12 << 0 << "积极分子人数不能大于申请入党人数！";
        // 10 applicants plus 25 members makes 35, more than the head count of 30.
        QTest::newRow("applicants and members")
            << 30 << 10 << 0 << 25 << "支部人数不能小于现有党员人数与申请人数之和！";
    }
    void branchCounts() {
        QFETCH(int, headCount);
        QFETCH(int, applicants);
        QFETCH(int, activists);
        QFETCH(int, members);
        QFETCH(QString, message);
        QCOMPARE(BranchPage::checkCounts(headCount, applicants, activists, members), message);
    }

    // Saving the branch page: refused counts store nothing; a new name is
    // stored and follows into the title and the tree.
    void branchPageSaves_data() { population_data(); }
    void branchPageSaves() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        BranchPage* page = f->frame->branchPage();
        // The field names use ZG or XS, not the prefix of the branch tables.
        const QString prefix = QString::fromLatin1(staff ? "ZG" : "XS");
        const QString table = QString::fromLatin1(staff ? "DZB_ZG" : "DZB_XS");
        const QString id = f->frame->branchId();
        // setText does not emit textEdited, so the signal is emitted by hand. That is what marks
        // the page as changed and turns on saving.
        auto type = [&](const QString& field, const QString& text) {
            QLineEdit* edit = page->edit(field);
            QVERIFY2(edit, qPrintable(field));
            edit->setText(text);
            emit edit->textEdited(text);
        };
        // Nothing is edited yet, so saving is off.
        QVERIFY(!page->actSave->isEnabled());
        type(prefix + QStringLiteral("RS_JiChu"), QStringLiteral("30"));
        type(prefix + QStringLiteral("RS_SenQing"), QStringLiteral("10"));
        // 12 activists are more than 10 applicants, which save must refuse.
        type(prefix + QStringLiteral("RS_JiJi"), QStringLiteral("12"));
        QVERIFY(page->actSave->isEnabled());
        m_messages.clear();
        QVERIFY(!page->save());
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("积极分子人数不能大于申请入党人数！"));
        // Cancel drops the refused counts and turns saving off, so the rename below is saved
        // alone.
        page->cancel();
        QVERIFY(!page->actSave->isEnabled());
        const QString name = QStringLiteral("改名后的支部");
        type(QStringLiteral("ZB_Name"), name);
        QVERIFY(page->save());
        QCOMPARE(m_server.scalar(QStringLiteral("Select ZB_Name from %1 where ZB_ID='%2'").arg(table, id)),
                 name);
        // The new name must also reach the current tree item and the frame title.
        QCOMPARE(f->tree.currentItem()->text(0), name);
        QVERIFY(f->frame->title().contains(QStringLiteral("【") + name + QStringLiteral("】")));
    }

    // The panel shows the selected member; typed changes are stored by
    // 保存修改 (or when another row is chosen) and shown in the row.
    void currentPanelEdits_data() { population_data(); }
    void currentPanelEdits() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() > 2);
        // Starts on row 1, so moving to row 2 later is a real row change.
        list->setCurrentRow(1);
        auto* name = qobject_cast<QLineEdit*>(frame.currentPanel()->editor(QStringLiteral("Name")));
        QVERIFY(name);
        QCOMPARE(name->text(), list->text(1, 1));
        // A graduation date after today shows as it is.
        const int graduation = columnOf(list, QString::fromUtf8(staff ? "工作时间" : "毕业时间"));
        auto* date = qobject_cast<DateEdit*>(
            frame.currentPanel()->editor(QString::fromLatin1(staff ? "GongZuoRQ" : "BiYeRQ")));
        // The date editor and the list column show the same yyyy-MM-dd text for a date after
        // today.
        QCOMPARE(date->date().toString(QStringLiteral("yyyy-MM-dd")), list->text(1, graduation));
        for (const char* field : {"DY_ID", "Age", "ZYS_No"})
            QVERIFY(qobject_cast<QLineEdit*>(frame.currentPanel()->editor(QString::fromLatin1(field)))
                        ->isReadOnly());
        auto* phone = qobject_cast<QLineEdit*>(frame.currentPanel()->editor(QStringLiteral("LX_TEL")));
        // Saving turns on only after a typed change, and cancelCurrent puts the stored value back.
        QVERIFY(!frame.actXY_Save->isEnabled());
        phone->setText(QStringLiteral("0551-1234567"));
        emit phone->textEdited(phone->text());
        QVERIFY(frame.actXY_Save->isEnabled());
        frame.cancelCurrent();
        QVERIFY(phone->text() != QStringLiteral("0551-1234567"));

        phone->setText(QStringLiteral("0551-7654321"));
        emit phone->textEdited(phone->text());
        const QString id = list->text(1, 0);
        // No explicit save: the row change stores the pending phone number and turns saving off.
        list->setCurrentRow(2); // moving on saves the member
        QVERIFY(!frame.actXY_Save->isEnabled());
        const QString table = QString::fromLatin1(staff ? "Staff_DYInfo" : "Stud_DYInfo");
        QCOMPARE(scalar(QStringLiteral("Select LX_TEL from %1 where DY_ID='%2'").arg(table, id)),
                 QStringLiteral("0551-7654321"));
        const int column = columnOf(list, QStringLiteral("家庭固定电话"));
        // Row 1 is still the edited member, so the row was updated in place, and the panel now
        // shows row 2's name.
        QCOMPARE(list->text(1, column), QStringLiteral("0551-7654321"));
        QCOMPARE(name->text(), list->text(2, 1));
    }

    // Graduates' data is typed only with the graduate right.
    void graduateFieldsNeedTheRight() {
        // The unit field is read-only for the xuesheng login and editable for admin. Each login
        // gets its own module and ini file.
        for (const char* user : {"admin", "xuesheng"}) {
            auto dm = startedModule(QString::fromLatin1(user), QStringLiteral("demo"),
                                    QStringLiteral("%1.ini").arg(QLatin1String(user)));
            QVERIFY(dm);
            auto f = frameOn(false, 0, dm.get());
            auto* unit =
                qobject_cast<QLineEdit*>(f->frame->currentPanel()->editor(QStringLiteral("QianYueDW")));
            QVERIFY(unit);
            QCOMPARE(unit->isReadOnly(), qstrcmp(user, "xuesheng") == 0);
        }
    }

    // The question mark: probation over at 366 days (not for full members),
    // pre-review over at 123 days. Today is 2026-07-10.
    void overdueMarks() {
        // Today is 2026-07-10. 2025-07-09 is 366 days back and is marked, while 2025-07-10 is 365
        // days back and is not. 2026-03-09 is 123 days back and is marked, while 2026-03-10 is 122
        // days back and is not. A 正式 member is never marked.
        auto f = frameOn(false, 0);
        const QString branch = f->frame->branchId();
        const struct {
            const char* id;
            const char* type;
            const char* date;
            bool candidate;
            bool marked;
        } people[] = {
            {"X01-990001", "预备", "2025-07-09", false, true},
            {"X01-990002", "预备", "2025-07-10", false, false},
            {"X01-990003", "正式", "2020-01-01", false, false},
            {"X01-990004", "预审", "2026-03-09", true, true},
            {"X01-990005", "预审", "2026-03-10", true, false},
        };
        // Arguments fill %1 id, %2 type, %3 joining date and %4 name, so X01-990001 is named
        // T990001. Candidates get a NULL joining date because their date goes to YuSenRQ instead.
        for (const auto& p : people) {
            QVERIFY(m_server.exec(
                QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,DangYuanLX,RuDangRQ) VALUES "
                               "('%1','T%4','%2',%3)")
                    .arg(QLatin1String(p.id), QString::fromUtf8(p.type),
                         p.candidate ? QStringLiteral("NULL")
                                     : QStringLiteral("'%1'").arg(QLatin1String(p.date)),
                         QLatin1String(p.id).mid(4))));
            QVERIFY(m_server.exec(
                p.candidate
                    ? QStringLiteral(
                          "Insert into Stud_YuSen (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) VALUES ('%1','01','%2','%3')")
                          .arg(QLatin1String(p.id), branch, QLatin1String(p.date))
                    : QStringLiteral("Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES "
                                     "('%1','01','%2',99)")
                          .arg(QLatin1String(p.id), branch)));
        }
        // Reload, so the inserted people appear in the current and pre-review lists.
        f->frame->FrameShow();
        for (const auto& p : people) {
            ListView* list = f->frame->list(p.candidate ? PreReview : Current);
            // Rows are found by key, so the checks do not depend on where index 99 or sorting
            // places them.
            const int row = list->rowOfKey(QLatin1String(p.id));
            QVERIFY2(row >= 0, p.id);
            QVERIFY2(list->model()->index(row, 0).data(ListModel::MarkRole).toBool() == p.marked, p.id);
            // The mark shows as the question-mark icon.
            const QIcon icon = list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            QVERIFY2((icon.cacheKey() == appIcon("member_overdue").cacheKey()) == p.marked, p.id);
        }
        // Removes the test's people by the shared id prefix.
        for (const char* table : {"Stud_XianYou", "Stud_YuSen", "Stud_DYInfo"})
            QVERIFY(m_server.exec(
                QStringLiteral("Delete from %1 where DY_ID like 'X01-9900%'").arg(QLatin1String(table))));
    }

    // A page shows its first member with his row selected, so the actions on
    // a selection are on; the record count follows the page and the branch.
    void pageShowsItsSelectedMember_data() { population_data(); }
    void pageShowsItsSelectedMember() {
        QFETCH(bool, staff);
        QString pane;
        // Captures the record-count text the frame reports. The guard resets the sink even when a
        // check fails.
        setRecordCountSink([&](const QString& text) { pane = text; });
        auto resetSink = qScopeGuard([] { setRecordCountSink({}); });
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        // The first row is selected whenever the list has rows, so a five-row list must report 1/5
        // and an empty one 0/0.
        auto count = [](ListView* list) {
            return QStringLiteral("选中记录条数：%1/%2")
                .arg(list->rowCount() > 0 ? 1 : 0)
                .arg(list->rowCount());
        };
        for (int branch : {0, 1}) {
            if (branch == 1) {
                f->tree.setCurrentItem(f->tree.topLevelItem(0)->child(1));
                // After the branch changes, the frame stays on the last page the loop opened, the
                // decreased page.
                frame.FrameShow(); // on the page last open
                QCOMPARE(pane, count(frame.list(Decreased)));
            }
            for (int category : {Current, PreReview, Added, Decreased}) {
                frame.openPage(1 + category);
                ListView* list = frame.list(category);
                QCOMPARE(pane, count(list));
                // An empty list has nothing to select or show.
                if (list->rowCount() == 0) continue;
                QCOMPARE(selectedIds(list), QStringList{list->text(0, 0)});
                QCOMPARE(shownId(frame, category), list->text(0, 0));
            }
        }
        // Page 0 is the branch page; it clears the count text.
        frame.openPage(0); // the branch page has no list to count
        QCOMPARE(pane, QString());
        frame.openPage(1 + Current);
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() > 0);
        for (const char* name : {"actXY_Decrease", "actXY_Move"})
            QVERIFY2(frame.action(QString::fromLatin1(name))->isEnabled(), name);
        QCOMPARE(list->toolTip(), list->text(0, 1)); // the hint names the member
        list->clearSelection();
        // Clearing the selection only changes the selected number, e.g. 1/5 becomes 0/5.
        QCOMPARE(pane, count(list).replace(QStringLiteral("：1/"), QStringLiteral("：0/")));
        // Without a selection, the tooltip changes from the member's name to the page's hint about
        // the question-mark records.
        QCOMPARE(list->toolTip(), QStringLiteral("标记为问号的记录表示预备时间已经超过1年"));
        frame.list(PreReview)->clearSelection();
        QCOMPARE(frame.list(PreReview)->toolTip(),
                 QStringLiteral("标记为问号的记录表示预审时间已经超过4个月"));
    }

    // A row change refused because the member shown cannot be saved leaves
    // the selection on him; the operation that follows acts on him.
    void refusedRowChange_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::newRow("students, current") << false << int(Current);
        QTest::newRow("staff, current") << true << int(Current);
        QTest::newRow("students, pre-review") << false << int(PreReview);
        QTest::newRow("staff, pre-review") << true << int(PreReview);
    }
    void refusedRowChange() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        // The pattern serves dropPeople as a LIKE pattern; its first seven characters plus 001 or
        // 002 give the ids.
        const QString people = QString::fromLatin1(staff ? "Z01-RRC%" : "X01-RRC%");
        auto drop = qScopeGuard([&] { dropPeople(people); });
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        for (int i = 1; i <= 2; ++i)
            addPerson(staff, category, people.left(7) + QStringLiteral("00%1").arg(i), frame.branchId());
        frame.FrameShow();
        // The frame is shown and sized, so the mouse click below hits real row geometry.
        frame.resize(1100, 800);
        frame.show();
        frame.openPage(1 + category);
        ListView* list = frame.list(category);
        QVERIFY(list->rowCount() > 1);
        const QString shown = list->text(0, 0);
        const QString clicked = list->text(1, 0);
        // An empty name makes saving the shown member fail, which refuses the row change.
        auto* name = qobject_cast<QLineEdit*>(frame.panel(category)->editor(QStringLiteral("Name")));
        name->clear();
        emit name->textEdited(QString());
        m_messages.clear();
        // Clicking row 1 first tries to save row 0's member; processEvents lets the refusal and
        // its message arrive.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center());
        QCoreApplication::processEvents();
        QCOMPARE(m_messages.shown().size(), 1);
        // The pre-review page saves in a transaction: its box says so.
        QCOMPARE(m_messages.shown().first().kind,
                 category == PreReview ? MessageKind::TransError : MessageKind::Failure);
        QVERIFY2(m_messages.shown().first().text.contains(QStringLiteral("姓名")),
                 qPrintable(m_messages.shown().first().text));
        QCOMPARE(selectedIds(list), QStringList{shown});
        QCOMPARE(list->text(list->currentRow(), 0), shown);
        QCOMPARE(shownId(frame, category), shown);
        // Cancelling drops the empty name but keeps the selection on the same member.
        frame.cancelPage(category);
        QCOMPARE(selectedIds(list), QStringList{shown});

        const QString target = nodeOf(f->tree.topLevelItem(0)->child(1)).NodeID;
        // Replaces the modal exec with a script that picks the second branch of the population's
        // tree and accepts, so the move runs without user input.
        frame.operations().execDialog = [staff](QDialog& d) {
            auto& dialog = static_cast<TDlgChangeZB&>(d);
            QTreeWidget* tree = staff ? dialog.tvStaff : dialog.tvStudents;
            tree->setCurrentItem(tree->topLevelItem(0)->child(1));
            dialog.accept();
            return dialog.result();
        };
        // The current page moves with actXY_Move and the pre-review page with actYS_Move.
        frame.action(QString::fromLatin1(category == Current ? "actXY_Move" : "actYS_Move"))->trigger();
        const QString table = prefix(staff) + QString::fromLatin1(category == Current ? "XianYou" : "YuSen");
        // Only the member the selection stayed on is moved; the clicked one is still in the
        // frame's branch.
        QCOMPARE(scalar(QStringLiteral("Select DZB_ID from %1 where DY_ID='%2'").arg(table, shown)), target);
        QCOMPARE(scalar(QStringLiteral("Select DZB_ID from %1 where DY_ID='%2'").arg(table, clicked)),
                 frame.branchId());
    }

    // Sorting reorders only: the member stays selected and shown, and what
    // is being typed is not stored.
    void sortingKeepsTheSelection_data() { population_data(); }
    void sortingKeepsTheSelection() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        frame.openPage(1 + Current);
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() > 2);
        // Row 2, not row 0, so a change of position would show after each sort.
        list->setCurrentRow(2);
        const QString id = list->text(2, 0);
        const QString query =
            QStringLiteral("Select LX_TEL from %1DYInfo where DY_ID='%2'").arg(prefix(staff), id);
        const QString stored = scalar(query);
        auto* phone = qobject_cast<QLineEdit*>(frame.currentPanel()->editor(QStringLiteral("LX_TEL")));
        phone->setText(QStringLiteral("0551-2223333"));
        emit phone->textEdited(phone->text());
        // Column 1 twice sorts both ways, then the age column; after each sort the same member
        // stays current, selected and shown, with the edit still pending.
        for (int column : {1, 1, population(staff).ageColumn}) {
            frame.sortList(Current, column);
            QCOMPARE(list->text(list->currentRow(), 0), id);
            QCOMPARE(selectedIds(list), QStringList{id});
            QCOMPARE(shownId(frame, Current), id);
            QVERIFY(frame.actXY_Save->isEnabled());
            QVERIFY(frame.action(QStringLiteral("actXY_Move"))->isEnabled());
        }
        // The stored phone is unchanged, so sorting did not save the typed value.
        QCOMPARE(scalar(query), stored);
        // Drops the pending edit so a later row change cannot store it.
        frame.cancelCurrent();
    }

    // Panels show whole rows at the Chinese font's height, the current
    // page's short panel its first group.
    void panelsShowWholeRows_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("tall");
        // Only the current page has a short panel; the other pages are checked tall.
        for (bool staff : {false, true}) {
            const char* who = staff ? "staff" : "students";
            QTest::addRow("%s, current, tall", who) << staff << int(Current) << true;
            QTest::addRow("%s, current, short", who) << staff << int(Current) << false;
            QTest::addRow("%s, pre-review", who) << staff << int(PreReview) << true;
            QTest::addRow("%s, added", who) << staff << int(Added) << true;
            QTest::addRow("%s, decreased", who) << staff << int(Decreased) << true;
        }
    }
    void panelsShowWholeRows() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        QFETCH(bool, tall);
        const QFont font = QApplication::font();
        // Sets a CJK font at 10 points for the application; the guard puts the previous font back
        // even when a check fails.
        QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
        auto restoreFont = qScopeGuard([font] { QApplication::setFont(font); });
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        frame.resize(1100, 900);
        frame.show();
        frame.openPage(1 + category);
        // Toggles only when the panel is not already at the wanted size, and only the current page
        // can toggle.
        if (category == Current && frame.panelTall() != tall) frame.togglePanelSize();
        QCoreApplication::processEvents();
        // The splitter's first widget is the scroll area holding the panel.
        auto* scroll = qobject_cast<QScrollArea*>(frame.splitter(category)->widget(0));
        QVERIFY(scroll);
        const QWidget* viewport = scroll->viewport();
        MemberPanel* panel = frame.panel(category);
        int rows = 0;
        // Walks the groups until group(g) returns null.
        for (int g = 0; QGroupBox* box = panel->group(g); ++g) {
            // Hidden groups are skipped, and the short current panel is only checked on its first
            // group.
            if (box->isHidden() || (category == Current && !tall && g > 0)) continue;
            // Each direct child of a group, mapped to viewport coordinates, must lie fully inside
            // the viewport, so no row is cut off.
            for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
                QVERIFY2(viewport->rect().contains(r),
                         qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a panel of height %6")
                                        .arg(w->objectName())
                                        .arg(r.x())
                                        .arg(r.y())
                                        .arg(r.width())
                                        .arg(r.height())
                                        .arg(viewport->height())));
                ++rows;
            }
        }
        // Fails if no widget was checked, so skipped groups cannot make the test pass vacuously.
        QVERIFY(rows > 0);
    }

    // Dates that cannot lie ahead are limited to today; a later stored date
    // is shown as stored, never as today.
    void panelDates_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("limited");
        for (bool staff : {false, true}) {
            const char* who = staff ? "staff" : "students";
            // Rows marked limited expect today as the maximum; the others expect no maximum, a
            // null date.
            QTest::addRow("%s, birth", who) << staff << int(Current) << "ChuShengRQ" << true;
            QTest::addRow("%s, joining", who) << staff << int(Current) << "RuDangRQ" << true;
            QTest::addRow("%s, leaving as mobile member", who)
                << staff << int(Current) << "LiuChuRQ" << false;
            QTest::addRow("%s, pre-review", who) << staff << int(PreReview) << "List:YuSenRQ" << true;
            QTest::addRow("%s, added", who) << staff << int(Added) << "List:XinZenRQ" << true;
            QTest::addRow("%s, decreased", who) << staff << int(Decreased) << "List:JianSaoRQ" << true;
            QTest::addRow("%s, receipt", who) << staff << int(Decreased) << "HuiZhiRQ" << false;
        }
        QTest::newRow("students, graduation") << false << int(Current) << "BiYeRQ" << false;
        QTest::newRow("staff, starting work") << true << int(Current) << "GongZuoRQ" << false;
    }
    void panelDates() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        QFETCH(QString, entry);
        QFETCH(bool, limited);
        const QString id = QString::fromLatin1(staff ? "Z01-LTR001" : "X01-LTR001");
        auto drop = qScopeGuard([&] { dropPeople(id); });
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        // The person's dates are all 2026-12-01, after today.
        addPerson(staff, category, id, frame.branchId());
        frame.FrameShow();
        frame.openPage(1 + category);
        // Selects the inserted person by id so the panel shows him.
        TFrameBasic::SelectItemByCaption(id, frame.list(category));
        QCOMPARE(shownId(frame, category), id);
        auto* date = qobject_cast<DateEdit*>(frame.panel(category)->editor(entry));
        QVERIFY(date);
        QCOMPARE(date->maximumDate(), limited ? m_clock.today() : QDate());
        // Even where the maximum is today, the later stored date shows unchanged and is not
        // clamped to today.
        QCOMPARE(date->text(), QStringLiteral("2026-12-01"));
    }

    // Identity cards (pre-review, decreased) and mobile numbers (current)
    // are typed as numbers; an identity card may end in X.
    void panelNumbers_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Seventeen digits, so an x or X here is the eighteenth character.
        const QString card = QStringLiteral("34010219900101123");
        for (bool staff : {false, true}) {
            const char* who = staff ? "staff" : "students";
            // Non-digits are dropped: 139a-01 becomes 13901.
            QTest::addRow("%s, mobile", who) << staff << int(Current) << "LX_Mobile"
                                             << "139a-01"
                                             << "13901";
            // A mobile number takes no x at all, so the trailing x is dropped.
            QTest::addRow("%s, mobile ends in x", who)
                << staff << int(Current) << "LX_Mobile" << card + u'x' << card;
            // On a card a trailing eighteenth x is kept and shown as X.
            QTest::addRow("%s, candidate's card", who)
                << staff << int(PreReview) << "SFZ_ID" << card + u'x' << card + u'X';
            // An x before the eighteenth position is dropped: 3401x2 becomes 34012.
            QTest::addRow("%s, card, x too early", who) << staff << int(Decreased) << "SFZ_ID"
                                                        << "3401x2"
                                                        << "34012";
            QTest::addRow("%s, decreased member's card", who)
                << staff << int(Decreased) << "SFZ_ID" << card + u'X' << card + u'X';
        }
    }
    void panelNumbers() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const QString id = QString::fromLatin1(staff ? "Z01-NUM001" : "X01-NUM001");
        auto drop = qScopeGuard([&] { dropPeople(id); });
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        addPerson(staff, category, id, frame.branchId());
        frame.FrameShow();
        frame.openPage(1 + category);
        TFrameBasic::SelectItemByCaption(id, frame.list(category));
        auto* edit = qobject_cast<QLineEdit*>(frame.panel(category)->editor(entry));
        QVERIFY(edit && !edit->isReadOnly());
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        // Text from an input method is held to the same rule.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("张１"));
        QCoreApplication::sendEvent(edit, &commit);
        QCOMPARE(edit->text(), shown);
        // The entry name is used as the column of the member record to check the stored value.
        frame.savePage(category);
        QCOMPARE(
            scalar(QStringLiteral("Select %1 from %2DYInfo where DY_ID='%3'").arg(entry, prefix(staff), id)),
            shown);
    }

    // A panel shows only fields its sets hold: no box stands empty over
    // stored data.
    void panelsShowStoredFields_data() { population_data(); }
    // Every field of every panel group must belong to a record set that has a field named
    // panelFieldName(entry).
    void panelsShowStoredFields() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        for (int category : {Current, PreReview, Added, Decreased}) {
            MemberPanel* panel = f->frame->panel(category);
            for (const PanelGroup& group : population(staff).pages[size_t(category)].panel)
                for (const QString& entry : group.fields) {
                    RecordSet* set = panel->setOf(entry);
                    QVERIFY2(set && set->fieldIndex(panelFieldName(entry)) >= 0,
                             qPrintable(QStringLiteral("%1 on page %2").arg(entry).arg(category)));
                }
        }
    }

    // The member pages, to look at (CORVEXA_SCREENSHOTS=DIR).
    void screenshots() {
        // Runs only when the environment variable names a directory.
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        auto f = frameOn(false, 0);
        f->frame->resize(1100, 600);
        f->frame->show();
        // Pages 0 to 4: the branch page and the four list pages; the short wait lets each page lay
        // out before it is grabbed.
        for (int page = 0; page < 5; ++page) {
            f->frame->openPage(page);
            QTest::qWait(20);
            QVERIFY(f->frame->grab().save(shots + QStringLiteral("/member%1.png").arg(page)));
        }
    }
};

// Generates main, which creates the application and runs every private slot as a test.
QTEST_MAIN(TestMemberFrame)
#include "tst_memberframe.moc"
