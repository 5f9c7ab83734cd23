// The two windows on what the server knows beyond the records: "待办提醒"
// (each kind with its count and entries; a double click opens the frame and
// page where an entry is handled, with it current; shown after the login
// unless the setting says no) and a member's "变更记录..." (field by field,
// captions and meanings, newest first, exported to a workbook).
#include "app/dlgdue.h"
#include "app/formmain.h"
#include "clientfixture.h"
#include "data/recordset.h"
#include "data/services.h"
#include "members/dlghistory.h"
#include "members/memberframe.h"
#include "office/workbookreader.h"
#include "transfer/framegraduates.h"
#include "transfer/framemobile.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

QString daysAgo(int days) {
    return u'\'' + QDate::currentDate().addDays(-days).toString(Qt::ISODate) + u'\'';
}

// The fixture: a student branch never elected, a probationary member past
// his year and a candidate past four months in it, a graduate of the work year
// without a receiving unit, a member decreased in it without a receipt and a
// mobile member without any contact, each after one with nothing due who would
// otherwise be current; a staff member past his year.
QStringList fixture() {
    return {
        "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) values ('S01-9901','01',99,'提醒支部')",
        "Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name,ZB_HuanJieRQ) values "
        "('G01-9901','01',99,'提醒职工支部'," +
            daysAgo(10) + ")",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,RuDangRQ,HuiZhi) values "
        "('X01-990001','甲预备','男','预备'," +
            daysAgo(400) + ",0)",
        "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) values ('X01-990001','01','S01-9901',1)",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX) values ('X01-990002','乙预审','女','预审')",
        "Insert into Stud_YuSen (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) values ('X01-990002','01','S01-9901'," +
            daysAgo(200) + ")",
        "Insert into Staff_DYInfo (DY_ID,Name,Sex,DangYuanLX,RuDangRQ) values "
        "('Z01-990001','丙预备','男','预备'," +
            daysAgo(370) + ")",
        "Insert into Staff_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) values ('Z01-990001','01','G01-9901',1)",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,QianYueDW,HuiZhi) values "
        "('X01-990000','庚签约','女','正式','某研究所',0)",
        "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID) values "
        "('X01-990000','01','S01-9901',2026,'2026-000')",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,HuiZhi) values "
        "('X01-989999','辛回执','男','正式',1)",
        "Insert into Stud_JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoLX,JianSaoRQ) values "
        "('X01-989999','01','S01-9901','转出','2026-02-01')",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,HuiZhi) values "
        "('X01-990003','丁毕业','女','正式',0)",
        "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID) values "
        "('X01-990003','01','S01-9901',2026,'2026-001')",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,HuiZhi) values "
        "('X01-990004','戊减少','男','正式',0)",
        "Insert into Stud_JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoLX,JianSaoRQ) values "
        "('X01-990004','01','S01-9901','转出','2026-03-01')",
        "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,isLiuDong) values "
        "('X01-990005','己流动','男','正式',1)",
        "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) values ('X01-990005','01','S01-9901',2)",
    };
}

// The key of a list's current row; empty without one.
QString currentKey(ListView* list) {
    return list && list->currentRow() >= 0 ? list->key(list->currentRow()) : QString();
}

QTreeWidgetItem* entry(QTreeWidget* tree, const QString& id) {
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            if (tree->topLevelItem(g)->child(i)->text(1) == id) return tree->topLevelItem(g)->child(i);
    return nullptr;
}

} // namespace

class TestDueWindows : public QObject, testing::ClientFixture {
    Q_OBJECT
    std::unique_ptr<TFormMain> m_window;

private slots:
    void initTestCase() {
        QVERIFY2(start(QStringLiteral("admin"), fixture()), qPrintable(m_error));
        m_window = std::make_unique<TFormMain>(*m_dm);
        m_window->setAskBeforeClose(false);
        m_window->show();
    }
    void cleanupTestCase() { m_window.reset(); }
    void init() { m_messages.clear(); }

    // Every kind of the login's rights is listed with as many entries as it counts.
    void dueWindowCountsEachKind() {
        m_window->action("actSys_Due")->trigger();
        TDlgDue* due = m_window->dueWindow();
        QVERIFY(due->isVisible());
        QCOMPARE(due->windowTitle(), QStringLiteral("待办提醒"));
        QTreeWidget* tree = due->tree();
        QCOMPARE(tree->topLevelItemCount(), 13); // five kinds per population, three of graduates
        int total = 0;
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* kind = tree->topLevelItem(g);
            QVERIFY2(kind->text(0).endsWith(QStringLiteral("（%1）").arg(kind->childCount())),
                     qPrintable(kind->text(0)));
            total += kind->childCount();
        }
        QCOMPARE(due->total(), total);
        QTreeWidgetItem* member = entry(tree, QStringLiteral("X01-990001"));
        QVERIFY(member);
        QCOMPARE(member->text(0), QStringLiteral("甲预备"));
        QCOMPARE(member->text(2), QStringLiteral("提醒支部"));
        QCOMPARE(member->parent()->text(0).section(u'（', 0, 0),
                 QStringLiteral("预备期已满一年或30天内期满的学生预备党员"));
    }

    // A double click opens where the entry is handled, with it current: a
    // member page of the branch (page 0 for the branch itself), or a frame
    // of its own (page -1).
    void doubleClickOpensItsPage_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("branch");
        QTest::newRow("probationary student") << "X01-990001" << 11 << 1 + Current << "S01-9901";
        QTest::newRow("candidate") << "X01-990002" << 11 << 1 + PreReview << "S01-9901";
        QTest::newRow("decreased") << "X01-990004" << 11 << 1 + Decreased << "S01-9901";
        QTest::newRow("branch without election") << "S01-9901" << 11 << 0 << "S01-9901";
        QTest::newRow("probationary staff") << "Z01-990001" << 21 << 1 + Current << "G01-9901";
        QTest::newRow("graduate") << "X01-990003" << 51 << -1 << "";
        QTest::newRow("mobile") << "X01-990005" << 61 << -1 << "";
    }
    void doubleClickOpensItsPage() {
        QFETCH(QString, id);
        QFETCH(int, tag);
        QFETCH(int, page);
        QFETCH(QString, branch);
        TDlgDue* due = m_window->dueWindow();
        due->reload();
        QTreeWidgetItem* item = entry(due->tree(), id);
        QVERIFY(item);
        emit due->tree()->itemDoubleClicked(item, 0);
        TFrameBasic* frame = m_window->currentFrame();
        QVERIFY(frame);
        QCOMPARE(frame->tag(), tag);
        if (auto* members = qobject_cast<TFrameDY*>(frame)) {
            QCOMPARE(members->branchId(), branch);
            QCOMPARE(members->currentPage(), page);
            if (page > 0) QCOMPARE(currentKey(members->list(page - 1)), id);
        } else if (auto* graduates = qobject_cast<TFrameBYS*>(frame)) {
            QCOMPARE(currentKey(qobject_cast<ListView*>(graduates->listWidget())), id);
        } else if (auto* mobiles = qobject_cast<TFrameLD*>(frame)) {
            const QModelIndex current = mobiles->grid()->currentIndex();
            QVERIFY(current.isValid());
            QVERIFY(mobiles->grid()->selectionModel()->isRowSelected(current.row(), {}));
            RecordSet& set = mobiles->members();
            QCOMPARE(set.currentRow(), current.row());
            QCOMPARE(set.value(current.row(), set.requireField(u"DY_ID")).text(), id);
            QVERIFY(mobiles->actDelete->isEnabled());
        } else {
            QFAIL("no frame of its own");
        }
        QVERIFY(m_messages.shown().isEmpty());
    }

    // After the login the window shows itself when anything is due, unless
    // its check box turned that off (kept in the settings).
    void shownAfterLoginUnlessTurnedOff() {
        TFormMain window(*m_dm);
        window.setAskBeforeClose(false);
        window.remindAfterLogin();
        QVERIFY(window.dueWindow()->isVisible());
        window.dueWindow()->showAfterLogin()->setChecked(false);
        window.dueWindow()->hide();
        TFormMain again(*m_dm);
        again.setAskBeforeClose(false);
        again.remindAfterLogin();
        QVERIFY(!again.dueWindow()->isVisible());
        QVERIFY(!again.dueWindow()->showAfterLogin()->isChecked());
        again.dueWindow()->showAfterLogin()->setChecked(true);
        QVERIFY(TDlgDue::showsAfterLogin(*m_dm));
    }

    // The text beside an entry around the year's mark.
    void notes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("note");
        QTest::newRow("probation, day 336") << "XS_Probation" << 336 << "30天后满一年";
        QTest::newRow("probation, day 365") << "XS_Probation" << 365 << "1天后满一年";
        QTest::newRow("probation, day 366") << "ZG_Probation" << 366 << "预备期已满一年（366天）";
        QTest::newRow("pre-review, day 123") << "XS_PreReview" << 123 << "已过123天";
        QTest::newRow("branch never elected") << "XS_Election" << -1 << "没有换届日期";
    }
    void notes() {
        QFETCH(QString, kind);
        QFETCH(int, days);
        QFETCH(QString, note);
        const QDate today(2026, 7, 10);
        QCOMPARE(TDlgDue::note(kind, days < 0 ? QDate() : today.addDays(-days), today), note);
    }

    // The member's history from the frame's list menu: the session's changes,
    // newest first, by caption, with meanings; exported to a workbook.
    void historyFromTheMemberList() {
        for (const char* s : {"Update Stud_DYInfo set Name='甲改名' where DY_ID='X01-990001'",
                              "Update Stud_DYInfo set HuiZhi=1 where DY_ID='X01-990001'",
                              "Update Stud_XianYou set DY_Index=4 where DY_ID='X01-990001'"})
            m_dm->ExecSQL(m_dm->set(u"CDS_Temp"), QString::fromUtf8(s));
        QVERIFY(m_window->ShowMemberXS(QStringLiteral("S01-9901"), QStringLiteral("X01-990001"), Current));
        auto* frame = qobject_cast<TFrameDY*>(m_window->currentFrame());
        QVERIFY(frame);
        QAction* history = frame->action(QStringLiteral("actXY_History"));
        QVERIFY(history);
        QVERIFY(frame->list(Current)->actions().contains(history));
        QStringList lines;
        int files = 0;
        frame->execHistory = [&](QDialog& dialog) {
            auto& window = static_cast<TDlgHistory&>(dialog);
            QAbstractItemModelTester tester(window.list()->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            for (int r = 0; r < window.list()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 1; c < 7; ++c)
                    cells << window.list()->text(r, c);
                lines << cells.join(u'|');
            }
            files = int(m_files.opened.size());
            window.exportList();
        };
        history->trigger();
        QVERIFY(m_messages.shown().size() == 1);
        QCOMPARE(lines.mid(0, 3), (QStringList{"admin|修改|学生现有党员|位置顺序|1|4",
                                               "admin|修改|学生党员基本信息|已收到组织关系转接回执|否|是",
                                               "admin|修改|学生党员基本信息|姓名|甲预备|甲改名"}));
        QCOMPARE(int(m_files.opened.size()), files + 1);
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("数据已经成功导出到Excel！"));
        office::WorkbookReader book;
        QVERIFY(book.open(m_files.opened.last()));
        QCOMPARE(book.cellText(2, 2), QStringLiteral("甲改名（X01-990001）"));
        QCOMPARE(book.cellText(3, 2), QStringLiteral("变更记录"));
        QCOMPARE(book.cellText(6, 1), QStringLiteral("序号"));
        QCOMPARE(book.cellText(7, 5), QStringLiteral("学生现有党员"));
        QCOMPARE(book.cellText(7, 7), QStringLiteral("1"));
        QCOMPARE(book.cellText(7, 8), QStringLiteral("4"));
    }

    // A branch's move shows the branches by name.
    void historyNamesBranches() {
        TDlgHistory dialog(*m_dm, QStringLiteral("X01-990001"), QStringLiteral("甲改名"));
        QCOMPARE(TDlgHistory::fieldCaption(QStringLiteral("DZB_ID")), QStringLiteral("党支部"));
        QCOMPARE(TDlgHistory::tableCaption(QStringLiteral("Staff_JianSao")), QStringLiteral("职工减少党员"));
        QVERIFY(dialog.list()->rowCount() >= 3);
        const RecordSet& branches = m_dm->set(u"CDS_XS_DZB");
        const QString target = branches.value(0, branches.fieldIndex(u"ZB_ID")).text();
        const QString targetName = branches.value(0, branches.fieldIndex(u"ZB_Name")).text();
        QVERIFY(target != u"S01-9901");
        m_dm->ExecSQL(
            m_dm->set(u"CDS_Temp"),
            QStringLiteral("Update Stud_XianYou set DZB_ID='%1' where DY_ID='X01-990001'").arg(target));
        TDlgHistory moved(*m_dm, QStringLiteral("X01-990001"), QStringLiteral("甲改名"));
        QCOMPARE(moved.list()->text(0, 4), QStringLiteral("党支部"));
        QCOMPARE(moved.list()->text(0, 5), QStringLiteral("提醒支部（S01-9901）"));
        QCOMPARE(moved.list()->text(0, 6), QStringLiteral("%1（%2）").arg(targetName, target));
    }
};

QTEST_MAIN(TestDueWindows)
#include "tst_duewindows.moc"
