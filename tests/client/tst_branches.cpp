// Branch maintenance in the student and staff trees against a real server:
// new branches and their numbers, the delete rules and their questions, and
// moving a branch with the renumbering that survives a restart. The staff
// tree runs the same cases through its own data.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "org/branchtree.h"
#include "org/dlgdzb.h"

#include <QLineEdit>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Picks the staff or the student population for a data row, so each data-driven case runs once
// through each tree and its own table.
const BranchPopulation& population(bool staff) {
    return staff ? kStaffBranches : kStudentBranches;
}
} // namespace

// Gets its slots from QObject and from ClientFixture gets the server (m_server), the message
// recorder (m_messages), m_error, startServer and startedModule.
class TestBranches : public QObject, testing::ClientFixture {
    Q_OBJECT

    std::unique_ptr<TDM> startedModule() { return ClientFixture::startedModule(QStringLiteral("jingguan")); }
    // Lists the names of the root's direct children in tree order; needs build() to have made the
    // root as top-level item 0.
    static QStringList branchNames(QTreeWidget& tree) {
        QStringList out;
        QTreeWidgetItem* root = tree.topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            out << root->child(i)->text(0);
        return out;
    }
    // Finds the root child whose node data carries this NodeID, or nullptr once the branch is
    // gone, which is how deleteRules sees a removal in the widget.
    static QTreeWidgetItem* branchNode(QTreeWidget& tree, const QString& id) {
        QTreeWidgetItem* root = tree.topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (nodeOf(root->child(i)).NodeID == id) return root->child(i);
        return nullptr;
    }
    // A new branch named name through the dialog; its number.
    static QString addBranch(TBranchTree& branches, const QString& name, bool accept = true) {
        // Reads the proposed number before accepting or rejecting, so even a cancelled dialog
        // reports the number it would have used; the id stays empty if newBranch never opens the
        // dialog.
        QString id;
        branches.execDialog = [&](TDlgDZB& dialog) {
            id = dialog.edtID->text();
            // Cancel: the dialog ends without a name and nothing is stored.
            if (!accept) return int(QDialog::Rejected);
            dialog.edtName->setText(name);
            // setText does not emit textEdited, so it is emitted by hand for any handler that only
            // reacts to typing.
            emit dialog.edtName->textEdited(name); // as if typed
            dialog.accept();
            // If the record set refuses the accept, result() is not Accepted and the tree treats
            // it as a cancel, which nameIsRequired relies on.
            return dialog.result();
        };
        // execDialog replaces the modal run, so newBranch drives the dialog through the lambda
        // above without blocking.
        branches.newBranch();
        return id;
    }

private slots:
    // One server for the whole class, with no extra statements and with the demo records; every
    // test opens its own module on it, so data written by one test is still there for the next
    // unless that test removes it.
    void initTestCase() { QVERIFY2(startServer({}, kDemo), qPrintable(m_error)); }
    // Cleared per test so that the counts of shown messages only see this test's messages.
    void init() { m_messages.clear(); }

    // Shared data table: the row false runs the student tree, the row true runs the staff tree.
    void population_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }

    // A cancelled number is not given back; the stored branch is the last node.
    void newBranchNumbers_data() { population_data(); }
    void newBranchNumbers() {
        QFETCH(bool, staff);
        auto dm = startedModule();
        QVERIFY(dm);
        BranchTreeWidget widget(population(staff).dragTag);
        TBranchTree branches(*dm, &widget, population(staff));
        branches.build();
        // Row count before either dialog, so the growth can be checked as exactly one.
        const int before = branches.branches().rowCount();
        const QString cancelled = addBranch(branches, {}, false);
        const QString stored = addBranch(branches, QStringLiteral("新建支部"));
        const QString prefix = QString::fromLatin1(staff ? "G02-" : "S02-");
        QVERIFY2(cancelled.startsWith(prefix), qPrintable(cancelled));
        // The stored number follows the cancelled one, e.g. a cancelled S02-0007 makes the stored
        // one S02-0008, so the cancelled number is skipped rather than reused.
        QCOMPARE(stored.right(4).toInt(), cancelled.right(4).toInt() + 1);
        QCOMPARE(branches.branches().rowCount(), before + 1);
        QCOMPARE(branchNames(widget).last(), QStringLiteral("新建支部"));
        const QString table = QString::fromLatin1(staff ? "DZB_ZG" : "DZB_XS");
        QCOMPARE(
            m_server.scalar(QStringLiteral("Select ZB_Index from %1 where ZB_ID='%2'").arg(table, stored)),
            QString::number(before + 2)); // after the root and every branch
        // The cancelled number never reaches the table.
        QCOMPARE(
            m_server.scalar(QStringLiteral("Select Count(*) from %1 where ZB_ID='%2'").arg(table, cancelled)),
            QStringLiteral("0"));
    }

    // A new branch the server refuses leaves nothing pending: the next new
    // branch and a move are stored.
    void refusedNewBranchLeavesNothingPending() {
        auto dm = startedModule();
        BranchTreeWidget widget(0);
        TBranchTree branches(*dm, &widget, kStudentBranches);
        branches.build();
        const int nodes = widget.topLevelItem(0)->childCount();
        // Another office's program took the next number meanwhile.
        const QString next = dm->XSZBPrefix + ZeroPad(dm->XSZBNo.counter() + 1, 4);
        QVERIFY(m_server.exec(QStringLiteral("Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Name,ZB_Index) "
                                             "VALUES ('%1','02','别处的支部',99)")
                                  .arg(next)));
        // The server's refusal comes back as EApplyError; after it the tree has no extra node and
        // the record set has no pending row and no open edit.
        QVERIFY_THROWS_EXCEPTION(EApplyError, addBranch(branches, QStringLiteral("被拒的支部")));
        QCOMPARE(widget.topLevelItem(0)->childCount(), nodes);
        QVERIFY(!branches.branches().hasChanges());
        QVERIFY(!branches.branches().isEditing());

        // A second new branch gets a fresh number and is stored, so nothing left over from the
        // refused one blocks the next apply.
        const QString stored = addBranch(branches, QStringLiteral("第二次的支部"));
        QCOMPARE(m_server.scalar(QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='%1'").arg(stored)),
                 QStringLiteral("第二次的支部"));
        QTreeWidgetItem* root = widget.topLevelItem(0);
        QTreeWidgetItem* last = root->child(root->childCount() - 1);
        widget.setCurrentItem(last);
        // Moves the new last branch before the first; the stored ZB_Index of 2 and no pending
        // changes show that the move is saved right away.
        branches.moveBranch(last, root->child(0));
        QCOMPARE(m_server.scalar(QStringLiteral("Select ZB_Index from DZB_XS where ZB_ID='%1'").arg(stored)),
                 QStringLiteral("2"));
        QVERIFY(!branches.branches().hasChanges());
    }

    // Moving the shown branch never selects a neighbour on the way.
    void moveSelectsOnlyTheMovedBranch() {
        auto dm = startedModule();
        BranchTreeWidget widget(0);
        TBranchTree branches(*dm, &widget, kStudentBranches);
        branches.build();
        QTreeWidgetItem* root = widget.topLevelItem(0);
        // Needs at least three branches so that both neighbours of the third exist.
        QVERIFY(root->childCount() >= 3);
        QTreeWidgetItem* third = root->child(2);
        widget.setCurrentItem(third);
        QStringList shown;
        // Connected after the selection so that only changes made during the move are recorded.
        connect(&widget, &QTreeWidget::currentItemChanged, this,
                [&](QTreeWidgetItem* item) { shown << (item ? item->text(0) : QString()); });
        branches.moveBranch(third, root->child(0));
        // Either the selection never changed or it changed once to the moved branch; any
        // neighbour's name in the list fails the test.
        QVERIFY2(shown.isEmpty() || shown == QStringList{third->text(0)}, qPrintable(shown.join(u',')));
        QCOMPARE(widget.currentItem(), third);
    }

    // An empty name keeps the dialog open with the record set's reason.
    void nameIsRequired() {
        auto dm = startedModule();
        BranchTreeWidget widget(0);
        TBranchTree branches(*dm, &widget, kStudentBranches);
        branches.build();
        bool stayedOpen = false;
        // Clears the name and tries to accept; if the record set's check refuses, the dialog stays
        // unaccepted, which is recorded before it is rejected to end the run.
        branches.execDialog = [&](TDlgDZB& dialog) {
            dialog.edtName->clear();
            dialog.accept();
            stayedOpen = dialog.result() != QDialog::Accepted;
            return int(QDialog::Rejected);
        };
        // newBranch reports false, exactly one error message is shown, and the record set is not
        // left editing.
        QVERIFY(!branches.newBranch());
        QVERIFY(stayedOpen);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Error);
        QVERIFY(!branches.branches().isEditing());
    }

    // The four counts decide: members or candidates forbid, journal rows ask.
    void deleteRules_data() {
        // category names the table that gets two rows (Stud_ or Staff_ followed by it); question
        // is empty for no message, info for a refusal, or the four counts in the order the
        // question lists them.
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("category"); // "" none, else the table of two rows
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("question");
        // answer 0 appears in rows where no question is asked, so the scripted answer is not used
        // there.
        QTest::newRow("students, empty") << false << "" << 0 << true << "";
        QTest::newRow("students, two added, yes")
            << false << "XinZen" << int(MessageAnswer::Yes) << true << "0/0/2/0";
        QTest::newRow("students, two added, no")
            << false << "XinZen" << int(MessageAnswer::No) << false << "0/0/2/0";
        QTest::newRow("students, members") << false << "XianYou" << 0 << false << "info";
        QTest::newRow("staff, two left, yes")
            << true << "JianSao" << int(MessageAnswer::Yes) << true << "0/0/0/2";
        QTest::newRow("staff, candidates") << true << "YuSen" << 0 << false << "info";
    }
    void deleteRules() {
        QFETCH(bool, staff);
        QFETCH(QString, category);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        QFETCH(QString, question);
        auto dm = startedModule();
        BranchTreeWidget widget(population(staff).dragTag);
        TBranchTree branches(*dm, &widget, population(staff));
        branches.build();
        // A fresh branch, so no delete ever touches a demo branch.
        const QString id = addBranch(branches, QStringLiteral("待删支部"));
        const QString p = QString::fromLatin1(staff ? "Staff_" : "Stud_");
        const QString table = QString::fromLatin1(staff ? "DZB_ZG" : "DZB_XS");
        for (int i = 1; !category.isEmpty() && i <= 2; ++i) {
            // The member ids are padded to five digits, e.g. Z02-900001 and Z02-900002 for staff,
            // X02-9… for students.
            const QString dy = QString::fromLatin1(staff ? "Z02-9%1" : "X02-9%1").arg(i, 5, 10, QChar(u'0'));
            QString columns = QStringLiteral("DY_ID,DZZ_ID,DZB_ID");
            QString values = QStringLiteral("'%1','02','%2'").arg(dy, id);
            // XinZen and JianSao rows need a date and a type column named after the category
            // (XinZenRQ, XinZenLX); YuSen needs only its date; XianYou only the three ids.
            if (category == u"XinZen" || category == u"JianSao") {
                columns += QStringLiteral(",%1RQ,%1LX").arg(category);
                values += QStringLiteral(",'2026-03-01','试验'");
            } else if (category == u"YuSen") {
                columns += QStringLiteral(",YuSenRQ");
                values += QStringLiteral(",'2026-03-01'");
            }
            QString error;
            QVERIFY2(
                m_server.exec(
                    QStringLiteral("Insert into %1%2 (%3) VALUES (%4)").arg(p, category, columns, values),
                    &error),
                qPrintable(error));
        }
        // deleteBranch acts on the current item, so the new branch is selected first.
        widget.setCurrentItem(branchNode(widget, id));
        // One scripted answer for the question, if one is asked.
        m_messages.script({MessageAnswer(answer)});
        // The result, the node in the widget and the row on the server must all agree on whether
        // the branch went.
        QCOMPARE(branches.deleteBranch(), deleted);
        QCOMPARE(branchNode(widget, id) == nullptr, deleted);
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from %1 where ZB_ID='%2'").arg(table, id)),
                 deleted ? QStringLiteral("0") : QStringLiteral("1"));
        if (question.isEmpty()) {
            QVERIFY(m_messages.shown().isEmpty());
        } else if (question == u"info") {
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Info);
            QVERIFY(m_messages.shown().at(0).text.endsWith(QStringLiteral("不能删除该支部！")));
        } else {
            const QStringList n = question.split(u'/');
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Delete);
            // With two XinZen rows the third count is 2 and the others are 0, matching the data
            // row 0/0/2/0.
            QVERIFY(m_messages.shown().at(0).text.startsWith(
                QStringLiteral(
                    "该支部还有如下数据记录：\n\n现有党员人数：%1\n预审党员人数：%2\n新增党员人数：%3\n"
                    "减少党员人数：%4\n\n如果这些新增或减少记录是试验性的")
                    .arg(n[0], n[1], n[2], n[3])));
            QVERIFY(m_messages.shown().at(0).text.endsWith(QStringLiteral("是否删确认除该支部： 待删支部")));
        }
        // Cleanup on the shared server: the inserted rows go, and a branch that was kept is
        // removed too, so the next data row starts from the same data.
        if (!category.isEmpty())
            QVERIFY(m_server.exec(QStringLiteral("Delete from %1%2 where DZB_ID='%3'").arg(p, category, id)));
        if (!deleted)
            QVERIFY(m_server.exec(QStringLiteral("Delete from %1 where ZB_ID='%2'").arg(table, id)));
    }

    // The fourth branch moved before the first: ZB_Index 2, 3, 4, 5 in the new
    // order, and the same order after a restart. Drops on nothing, the root or
    // the branch itself are refused with their messages.
    void moveBranch_data() { population_data(); }
    void moveBranch() {
        QFETCH(bool, staff);
        QStringList moved;
        {
            auto dm = startedModule();
            BranchTreeWidget widget(population(staff).dragTag);
            TBranchTree branches(*dm, &widget, population(staff));
            branches.build();
            // Adds filler branches until there are four, so the fourth exists even on a small
            // tree.
            while (branches.branches().rowCount() < 4)
                addBranch(branches, QStringLiteral("补充支部%1").arg(branches.branches().rowCount()));
            QTreeWidgetItem* root = widget.topLevelItem(0);
            QTreeWidgetItem* fourth = root->child(3);
            widget.setCurrentItem(fourth);
            // Three refused drops: on nothing, on the root and on the branch itself, each with its
            // own message in this order.
            branches.moveBranch(fourth, nullptr);
            branches.moveBranch(fourth, root);
            branches.moveBranch(fourth, fourth);
            QCOMPARE(m_messages.shown().size(), 3);
            QCOMPARE(m_messages.shown().at(0).text, QStringLiteral("未选中任何目标节点，不能移动党支部。"));
            QCOMPARE(m_messages.shown().at(1).text, QStringLiteral("只能在支部节点之间移动。"));
            QCOMPARE(m_messages.shown().at(2).text, QStringLiteral("目标党支部就是当前的党支部，无需移动。"));
            const QString fourthName = fourth->text(0);
            // The real move before the first branch; the moved node stays current and stays under
            // the root.
            branches.moveBranch(fourth, root->child(0));
            moved = branchNames(widget);
            QCOMPARE(moved.first(), fourthName);
            QCOMPARE(widget.currentItem()->text(0), fourthName);
            QCOMPARE(widget.currentItem()->parent(), root);
        }
        // The first module, widget and tree are gone by here, so this build reads back only what
        // the server stored.
        auto dm = startedModule();
        BranchTreeWidget widget(population(staff).dragTag);
        TBranchTree branches(*dm, &widget, population(staff));
        branches.build();
        QCOMPARE(branchNames(widget), moved);
        RecordSet& set = branches.branches();
        // Checks every row, so branches after the fourth must also keep counting up from 2 without
        // gaps.
        for (int row = 0; row < set.rowCount(); ++row)
            QCOMPARE(set.value(row, set.fieldIndex(u"ZB_Index")).toInt(), row + 2);
    }
};

// A widget application, because the tests build tree widgets and dialogs.
QTEST_MAIN(TestBranches)
#include "tst_branches.moc"
