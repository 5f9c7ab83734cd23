// The member operations against a real server with the demo records: what
// each one stores, what it refuses, and that a failed transaction leaves the
// server and the lists as they were. The staff frame runs the same cases
// through its own data.
#include "clientfixture.h"
#include "data/dateedit.h"
#include "data/services.h"
#include "memberframefixture.h"
#include "members/branchpage.h"
#include "members/dlgchangezb.h"
#include "members/dlggetshuji.h"
#include "members/dlgyubei.h"
#include "members/memberentry.h"
#include "members/memberoperations.h"
#include "transfer/dlghuizhi.h"
#include "transfer/dlgjiansaody.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>
#include <deque>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Collects column 0 of every row in display order; the tests compare these lists to see which ids
// a list holds and in what order.
QStringList captions(ListView* list) {
    QStringList out;
    for (int i = 0; i < list->rowCount(); ++i)
        out << list->text(i, 0);
    return out;
}
// Clears the selection, then for each row makes it current with NoUpdate so the earlier picks are
// not dropped, and adds it to the selection. The last row given ends up current, and an empty list
// leaves nothing selected.
void select(ListView* list, const QList<int>& rows) {
    list->clearSelection();
    for (int r : rows) {
        list->setCurrentRow(r, QItemSelectionModel::NoUpdate);
        list->setRowSelected(r, true);
    }
}
// Turns an ISO date such as "2026-06-01" into a Value at the start of that day. This is the same
// form the tests compare against, such as Value::fromDateTime(today.startOfDay()).
Value day(const char* text) {
    return Value::fromDateTime(QDate::fromString(QLatin1String(text), Qt::ISODate).startOfDay());
}
} // namespace

// m_server, m_dm, m_messages, m_clock, m_error and start() are used without being declared here,
// so they come from ClientFixture. Each private slot runs against one server started once in
// initTestCase, and each test removes the rows it inserted so later tests see the demo records.
class TestMemberOperations : public QObject, testing::ClientFixture {
    Q_OBJECT
    // The dialogs' answers, in turn: each fills its dialog and says OK or not.
    std::deque<std::function<int(QDialog&)>> m_answers;
    // Counted on every call to the execDialog hook, even when no answer is queued. A zero count
    // proves that an operation refused before opening any dialog.
    int m_dialogsShown = 0;

    // Swaps the frame's modal dialog call for a hook that takes the queued answers first-in
    // first-out. When the queue is empty it returns Rejected, so an unexpected dialog is cancelled
    // instead of blocking the test.
    std::unique_ptr<testing::MemberFrameOnBranch> frameOn(bool staff, int branch) {
        // The fixture checks the lists' models through every operation.
        auto f = testing::memberFrameOn(*m_dm, staff, branch);
        // The hook captures this, so the frame must not outlive the test object. Every frame is
        // made and dropped inside a single test function.
        f->frame->operations().execDialog = [this](QDialog& dialog) {
            ++m_dialogsShown;
            if (m_answers.empty()) return int(QDialog::Rejected);
            auto answer = std::move(m_answers.front());
            m_answers.pop_front();
            return answer(dialog);
        };
        return f;
    }
    // Fills the dialog, then presses 确定: its own checks decide.
    void answerOk(std::function<void(QDialog&)> fill = {}) {
        // Presets the result to Rejected before accept(). If the dialog's own accept refuses
        // incomplete input and does not close, result() stays Rejected and the operation treats
        // the attempt as cancelled.
        m_answers.push_back([fill](QDialog& dialog) {
            if (fill) fill(dialog);
            dialog.setResult(QDialog::Rejected);
            dialog.accept();
            return dialog.result();
        });
    }
    // Cancels without touching the dialog. candidateLimit queues it so a dialog that does open
    // stores nothing.
    void answerCancel() {
        m_answers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    }
    // The first value of the query as text. count() reads it with toInt, so an empty or
    // non-numeric answer counts as 0.
    QString scalar(const QString& query) { return m_server.scalar(query); }
    int count(const QString& query) { return scalar(query).toInt(); }
    // Picks the table of a population, for example table(true, "DYInfo") gives "Staff_DYInfo" and
    // table(false, "YuSen") gives "Stud_YuSen".
    static QString table(bool staff, const char* name) {
        return QString::fromLatin1(staff ? "Staff_" : "Stud_") + QLatin1String(name);
    }
    // Text of the newest message the fixture recorded, or an empty string when none was shown.
    QString lastMessage() const {
        return m_messages.shown().isEmpty() ? QString() : m_messages.shown().last().text;
    }
    // A candidate of the branch, straight into the database.
    void addCandidate(bool staff, const QString& id, const QString& branch, const QString& form = {}) {
        QVERIFY(m_server.exec(
            QStringLiteral("Insert into %1 (DY_ID,Name,DangYuanLX,ZYS_No) VALUES "
                           "('%2','候选%3','预审',%4)")
                .arg(table(staff, "DYInfo"), id, id.right(3),
                     form.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(form))));
        QVERIFY(m_server.exec(
            QStringLiteral(
                "Insert into %1 (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) VALUES ('%2','01','%3','2026-06-01')")
                .arg(table(staff, "YuSen"), id, branch)));
    }
    // Removes matching ids from the five person tables of both populations with a LIKE pattern. It
    // ignores the results, so cleaning ids that were never stored does no harm.
    void dropPeople(const QString& likeId) {
        for (const char* t : {"DYInfo", "XianYou", "YuSen", "XinZen", "JianSao"})
            for (bool staff : {false, true})
                m_server.exec(
                    QStringLiteral("Delete from %1 where DY_ID like '%2'").arg(table(staff, t), likeId));
    }

private slots:
    // Logs in once as admin on the demo data; m_error explains a failed start.
    void initTestCase() { QVERIFY2(start(QStringLiteral("admin"), {}, kDemo), qPrintable(m_error)); }
    // Runs before every test function and every data row. It empties the answer queue, the dialog
    // count and the recorded messages, and sets an empty answer script for message boxes.
    void init() {
        m_answers.clear();
        m_dialogsShown = 0;
        m_messages.clear();
        m_messages.script({});
    }

    // Shared data table: each test that reads the "staff" column runs once for students and once
    // for staff.
    void population_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }

    // A new member: two cancels give their number back, so the member stored
    // at last has the number the first attempt took; his record, his added
    // row and his roster row are stored together.
    void newMember_data() { population_data(); }
    // Uses one answer queue for four calls to newMember: two cancels, one refused OK and one
    // complete entry. The ids seen in the dialogs show how the number is reused.
    void newMember() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        const int before = list->rowCount();
        select(list, {0});
        RecordSet& info = frame.infoSet(Current);
        const Value shownGraduation = staff ? Value() : info.value(u"BiYeRQ");
        QStringList offered;
        auto seeId = [&](QDialog&) { offered << info.value(u"DY_ID").text(); };
        // Both cancelling answers only record the id the dialog was offered; they leave the form
        // as it is.
        m_answers.push_back([&](QDialog& d) {
            seeId(d);
            return int(QDialog::Rejected);
        });
        m_answers.push_back([&](QDialog& d) {
            seeId(d);
            return int(QDialog::Rejected);
        });
        frame.operations().newMember();
        frame.operations().newMember();
        // Two attempts saw the same id, so the first cancel gave its number back before the second
        // attempt drew one.
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered[0], offered[1]);
        // After a cancel, the info set points back at the selected row (row 0) and no longer at
        // the new draft.
        QCOMPARE(info.value(u"DY_ID").text(), list->text(0, 0)); // the panel shows the row again

        // Incomplete data is refused and the dialog stays.
        m_answers.push_back([&](QDialog& d) {
            d.setResult(QDialog::Rejected);
            d.accept();
            return d.result();
        });
        frame.operations().newMember();
        QCOMPARE(lastMessage(), QStringLiteral("所有资料必须填写完整才可以保存!"));
        // The refused attempt left no person record under the offered id.
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2'")
                           .arg(table(staff, "DYInfo"), offered[0])),
                 0);

        RecordSet& added = frame.journalSet(Added);
        // The complete entry. It first checks that Name is reported missing, then fills every
        // field the population needs plus the added row's type, and checks that nothing is still
        // missing.
        answerOk([&](QDialog& d) {
            auto& dialog = static_cast<MemberEntryDialog&>(d);
            QVERIFY(dialog.missingFields().contains(QStringLiteral("Name")));
            offered << info.value(u"DY_ID").text();
            // For students the draft copies the graduation date from the row that was selected,
            // which is the value saved before the first attempt.
            if (!staff) QCOMPARE(info.value(u"BiYeRQ"), shownGraduation); // a classmate's defaults
            info.setText(u"Name", QStringLiteral("新党员"));
            info.setText(u"Sex", QStringLiteral("女"));
            info.setText(u"JiGuan", QStringLiteral("安徽合肥"));
            info.setValue(u"ChuShengRQ", day("2004-05-06"));
            info.setValue(u"RuDangRQ", day("2026-06-01"));
            info.setText(u"MinZhu", QStringLiteral("汉族"));
            info.setText(u"DangYuanLX", QStringLiteral("预备"));
            info.setText(u"XueLi", QStringLiteral("本科"));
            if (staff) {
                info.setValue(u"GongZuoRQ", day("2020-09-01"));
                for (const char* field : {"JiShuJB", "DangZhengJB"})
                    info.setText(QString::fromLatin1(field), QStringLiteral("无"));
                info.setText(u"ZhiYeZK", QStringLiteral("在职"));
                info.setText(u"ZhiYeLX", QStringLiteral("专任教师"));
            } else {
                info.setText(u"BanJi", QStringLiteral("计科1班"));
                info.setText(u"NianJi", QStringLiteral("2023"));
                info.setText(u"ZuanYe", QStringLiteral("计算机"));
                // Sets a graduation date only when the copied default was empty, so the default is
                // kept whenever there is one.
                if (info.value(u"BiYeRQ").isNull()) info.setValue(u"BiYeRQ", day("2027-07-01"));
            }
            added.setText(u"XinZenLX", QStringLiteral("转入"));
            QVERIFY(dialog.missingFields().isEmpty());
        });
        frame.operations().newMember();
        QCOMPARE(offered.size(), 3);
        // The stored member has the number that the first cancelled attempt took, which shows that
        // no number was used up.
        const QString id = offered[0];
        QCOMPARE(offered[2], id);
        QCOMPARE(
            scalar(QStringLiteral("Select Name from %1 where DY_ID='%2'").arg(table(staff, "DYInfo"), id)),
            QStringLiteral("新党员"));
        QCOMPARE(
            scalar(
                QStringLiteral("Select XinZenLX from %1 where DY_ID='%2'").arg(table(staff, "XinZen"), id)),
            QStringLiteral("转入"));
        // The roster row goes to the end: with 12 members before, the new DY_Index is 13.
        QCOMPARE(scalar(QStringLiteral("Select DY_Index from %1 where DY_ID='%2' and DZB_ID='%3'")
                            .arg(table(staff, "XianYou"), id, frame.branchId())),
                 QString::number(before + 1));
        QCOMPARE(list->rowCount(), before + 1);
        QCOMPARE(list->text(list->currentRow(), 0), id);
        QCOMPARE(list->selectedRows().size(), 1);
        // The added page is only marked for reload; opening it (pages are numbered category plus
        // one) fetches the list that now holds the new id.
        QVERIFY(frame.isStale(Added));
        frame.openPage(1 + Added);
        QVERIFY(captions(frame.list(Added)).contains(id));
        dropPeople(id);
    }

    // A branch without members: empty lists, an empty panel; its first new
    // member graduates today unless told otherwise and heads the roster.
    void emptyBranch() {
        // Inserts a branch with no members. After the branch set is reopened, the last row is
        // taken to be this branch, and the branchId check below confirms that.
        QVERIFY(m_server.exec(QStringLiteral(
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S01-0099','01',999,'空支部')")));
        RecordSet& branches = m_dm->set(u"CDS_XS_DZB");
        // Closing and reopening makes the cached branch set read the new row.
        branches.close();
        branches.open();
        auto f = frameOn(false, branches.rowCount() - 1);
        TFrameDY& frame = *f->frame;
        QCOMPARE(frame.branchId(), QStringLiteral("S01-0099"));
        for (int c : {Current, PreReview, Added, Decreased})
            QCOMPARE(frame.list(c)->rowCount(), 0);
        QCOMPARE(qobject_cast<QLineEdit*>(frame.panel(Current)->editor(QStringLiteral("Name")))->text(),
                 QString());
        RecordSet& info = frame.infoSet(Current);
        QString id;
        answerOk([&](QDialog&) {
            id = info.value(u"DY_ID").text();
            // With no classmate to copy from, graduation defaults to the fixture clock's today and
            // the class is empty.
            QCOMPARE(info.value(u"BiYeRQ"), Value::fromDateTime(m_clock.today().startOfDay()));
            QCOMPARE(info.value(u"BanJi"), Value());
            info.setText(u"Name", QStringLiteral("首位"));
            for (const char* field :
                 {"Sex", "JiGuan", "MinZhu", "DangYuanLX", "BanJi", "NianJi", "XueLi", "ZuanYe"})
                info.setText(QString::fromLatin1(field), QStringLiteral("值"));
            info.setValue(u"ChuShengRQ", day("2004-05-06"));
            info.setValue(u"RuDangRQ", day("2026-06-01"));
            frame.journalSet(Added).setText(u"XinZenLX", QStringLiteral("转入"));
        });
        frame.operations().newMember();
        // The first member of an empty roster gets DY_Index 1.
        QCOMPARE(scalar(QStringLiteral("Select DY_Index from Stud_XianYou where DY_ID='%1'").arg(id)),
                 QStringLiteral("1"));
        QCOMPARE(captions(frame.list(Current)), QStringList{id});
        dropPeople(id);
        // Removes the branch and reloads the set so later tests see the demo branches again.
        QVERIFY(m_server.exec(QStringLiteral("Delete from DZB_XS where ZB_ID='S01-0099'")));
        branches.close();
        branches.open();
    }

    // A failure inside the transaction: the server keeps nothing of it, the
    // list is as it was, and the sets do not pretend otherwise.
    void failedTransactionRollsBack() {
        auto f = frameOn(false, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        const QStringList rows = captions(list);
        RecordSet& info = frame.infoSet(Current);
        const int records = info.rowCount();
        // Someone else's roster row already holds the number the member will get.
        const QString id =
            m_dm->XSDYPrefix + QStringLiteral("%1").arg(m_dm->XSDYNo.counter() + 1, 6, 10, QLatin1Char('0'));
        // A roster row already under that id makes the roster insert inside the transaction
        // collide, after the person record has been written earlier in the same transaction.
        QVERIFY(m_server.exec(QStringLiteral("Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES "
                                             "('%1','01','%2',0)")
                                  .arg(id, frame.branchId())));
        answerOk([&](QDialog&) {
            RecordSet& added = frame.journalSet(Added);
            info.setText(u"Name", QStringLiteral("回滚"));
            for (const char* field :
                 {"Sex", "JiGuan", "MinZhu", "DangYuanLX", "BanJi", "NianJi", "XueLi", "ZuanYe"})
                info.setText(QString::fromLatin1(field), QStringLiteral("男"));
            info.setValue(u"ChuShengRQ", day("2004-05-06"));
            info.setValue(u"RuDangRQ", day("2026-06-01"));
            info.setValue(u"BiYeRQ", day("2027-07-01"));
            added.setText(u"XinZenLX", QStringLiteral("转入"));
        });
        frame.operations().newMember();
        // The failure is reported as a transaction error, and neither the person record nor the
        // added row remains on the server.
        QCOMPARE(m_messages.shown().last().kind, MessageKind::TransError);
        QCOMPARE(count(QStringLiteral("Select Count(*) from Stud_DYInfo where DY_ID='%1'").arg(id)), 0);
        QCOMPARE(count(QStringLiteral("Select Count(*) from Stud_XinZen where DY_ID='%1'").arg(id)), 0);
        // The list and the info set have the same rows as before, and neither set keeps pending
        // edits that would be sent later.
        QCOMPARE(captions(list), rows);
        QCOMPARE(info.rowCount(), records);
        QVERIFY(!info.hasChanges());
        QVERIFY(!frame.journalSet(Added).hasChanges());
        dropPeople(id);
    }

    // A save the server refuses while the selection moves: the failure is
    // shown, the selection stays, and the typed change stays to be sent.
    void failedSaveKeepsTheSelection() {
        auto f = frameOn(false, 2);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() >= 3);
        select(list, {1});
        const QString id = list->text(1, 0);
        auto* phone = qobject_cast<QLineEdit*>(frame.panel(Current)->editor(QStringLiteral("LX_TEL")));
        // setText does not emit textEdited, so the signal is sent by hand to make the panel take
        // the typed value into the set.
        phone->setText(QStringLiteral("0551-1111111"));
        emit phone->textEdited(phone->text());
        // Deletes the record from under the frame so that the save triggered by leaving the row
        // fails on the server.
        QVERIFY(m_server.exec(QStringLiteral("Delete from Stud_DYInfo where DY_ID='%1'").arg(id)));
        // Moving to another row triggers a save of the pending edit. The save fails, so the move
        // is undone and row 1 stays current.
        list->setCurrentRow(2);
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Failure);
        QCOMPARE(list->text(list->currentRow(), 0), id);
        QVERIFY(frame.infoSet(Current).hasChanges());
        QCOMPARE(frame.infoSet(Current).value(u"LX_TEL").text(), QStringLiteral("0551-1111111"));
    }

    // Students: a branch with 20 candidates takes one more, with 21 none;
    // staff have no limit.
    void candidateLimit_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("candidates");
        QTest::addColumn<bool>("refused");
        QTest::newRow("students 20") << false << 20 << false;
        QTest::newRow("students 21") << false << 21 << true;
        QTest::newRow("staff 21") << true << 21 << false;
    }
    void candidateLimit() {
        QFETCH(bool, staff);
        QFETCH(int, candidates);
        QFETCH(bool, refused);
        auto f = frameOn(staff, 1);
        const QString branch = f->frame->branchId();
        // Counts the candidates the demo data already has in branch 1. The loop below only adds
        // the rest, so the branch ends up with exactly the row's number.
        const int present = count(
            QStringLiteral("Select Count(*) from %1 where DZB_ID='%2'").arg(table(staff, "YuSen"), branch));
        QVERIFY(present <= candidates);
        // Ids such as "X01-LIM005": arg pads i to three digits with zeros.
        for (int i = present; i < candidates; ++i)
            addCandidate(staff,
                         QStringLiteral("%1-LIM%2")
                             .arg(QLatin1String(staff ? "Z01" : "X01"))
                             .arg(i, 3, 10, QLatin1Char('0')),
                         branch);
        // Reloads the frame so the lists and the limit check see the rows written straight into
        // the database.
        f->frame->FrameShow();
        answerCancel();
        f->frame->operations().newCandidate();
        // A refusal happens before any dialog, so the count is 0. Otherwise the dialog opens once
        // and the queued cancel stores nothing.
        QCOMPARE(m_dialogsShown, refused ? 0 : 1);
        if (refused)
            QCOMPARE(lastMessage(),
                     f->frame->branchName() + QStringLiteral(" 的预审人数已经超过 20人,不能再继续新增！"));
        // '%' matches any text and '_' one character, so the pattern removes both the X01- and
        // Z01- ids.
        dropPeople(QStringLiteral("%_01-LIM%"));
    }

    // A new candidate is stored with his pre-review row; students' start as "预审".
    void newCandidate_data() { population_data(); }
    void newCandidate() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        RecordSet& info = frame.infoSet(PreReview);
        QString id;
        answerOk([&](QDialog& d) {
            id = info.value(u"DY_ID").text();
            // Only students' drafts start with the type '预审'; staff drafts start with an empty
            // type. Both get today as the pre-review date.
            QCOMPARE(info.value(u"DangYuanLX").text(), staff ? QString() : QStringLiteral("预审"));
            QCOMPARE(frame.journalSet(PreReview).value(u"YuSenRQ"),
                     Value::fromDateTime(m_clock.today().startOfDay()));
            testing::fillMissingFields(static_cast<MemberEntryDialog&>(d));
        });
        frame.operations().newCandidate();
        QVERIFY(!id.isEmpty());
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2' and DZB_ID='%3'")
                           .arg(table(staff, "YuSen"), id, frame.branchId())),
                 1);
        // The stored candidate becomes the current row of the pre-review list.
        QCOMPARE(frame.list(PreReview)->text(frame.list(PreReview)->currentRow(), 0), id);
        dropPeople(id);
    }

    // Candidates with an application form are not deleted; the others go
    // with their records.
    void deleteCandidates() {
        auto f = frameOn(false, 2);
        TFrameDY& frame = *f->frame;
        const QString branch = frame.branchId();
        // Three candidates, with only the middle one holding a form number.
        addCandidate(false, QStringLiteral("X01-DEL001"), branch);
        addCandidate(false, QStringLiteral("X01-DEL002"), branch, QStringLiteral("ZYS-7"));
        addCandidate(false, QStringLiteral("X01-DEL003"), branch);
        frame.FrameShow();
        ListView* list = frame.list(PreReview);
        const QStringList ids = captions(list);
        QList<int> rows;
        // Looks up the rows by caption, because where the new candidates land in the list depends
        // on its order.
        for (const char* id : {"X01-DEL001", "X01-DEL002", "X01-DEL003"})
            rows << int(ids.indexOf(QLatin1String(id)));
        list->clearSelection();
        frame.operations().deleteCandidates();
        QCOMPARE(lastMessage(), QStringLiteral("没有选中任何党员！"));
        // One selected candidate with a form blocks the whole deletion: all three records are
        // still there.
        select(list, rows);
        frame.operations().deleteCandidates();
        QCOMPARE(lastMessage(), QStringLiteral("要删除的预审党员中有已经发给入党志愿书的，不能删除！"));
        QCOMPARE(count(QStringLiteral("Select Count(*) from Stud_DYInfo where DY_ID like 'X01-DEL%'")), 3);
        select(list, {rows[0], rows[2]});
        // The scripted Yes answers the confirmation, so only the two candidates without a form are
        // deleted.
        m_messages.script({MessageAnswer::Yes});
        frame.operations().deleteCandidates();
        QCOMPARE(lastMessage(), QStringLiteral("2 名预审党员的记录已被成功删除！"));
        // Only the candidate with the form keeps its person row and its pre-review row.
        QCOMPARE(scalar(QStringLiteral("Select DY_ID from Stud_DYInfo where DY_ID like 'X01-DEL%'")),
                 QStringLiteral("X01-DEL002"));
        QCOMPARE(scalar(QStringLiteral("Select DY_ID from Stud_YuSen where DY_ID like 'X01-DEL%'")),
                 QStringLiteral("X01-DEL002"));
        QCOMPARE(list->rowCount(), ids.size() - 2);
        // After the delete, the current row falls back to the first row.
        QCOMPARE(list->currentRow(), 0);
        dropPeople(QStringLiteral("X01-DEL%"));
    }

    // 转为预备: refused without an application form before any dialog; with
    // one the candidate becomes a probationary member of the branch.
    void toProbationary_data() { population_data(); }
    void toProbationary() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 2);
        TFrameDY& frame = *f->frame;
        const QString branch = frame.branchId();
        const QString without = staff ? QStringLiteral("Z01-PRB001") : QStringLiteral("X01-PRB001");
        const QString with = staff ? QStringLiteral("Z01-PRB002") : QStringLiteral("X01-PRB002");
        addCandidate(staff, without, branch);
        addCandidate(staff, with, branch, QStringLiteral("ZYS-9"));
        frame.FrameShow();
        ListView* list = frame.list(PreReview);
        // The candidate without a form is refused before any dialog opens.
        select(list, {int(captions(list).indexOf(without))});
        frame.operations().toProbationary();
        QCOMPARE(lastMessage(), QStringLiteral("没有入党志愿书编号，不能转为预备！"));
        QCOMPARE(m_dialogsShown, 0);
        select(list, {int(captions(list).indexOf(with))});
        // The dialog shows the candidate's name that addCandidate built from the id, "候选002".
        answerOk([](QDialog& d) {
            auto& dialog = static_cast<TDlgYuBei&>(d);
            QCOMPARE(dialog.edtName->text(), QStringLiteral("候选002"));
            dialog.edtRuDang->setDate(QDate(2026, 7, 1));
        });
        frame.operations().toProbationary();
        const QString info = table(staff, "DYInfo");
        // Conversion sets the type and the joining date chosen in the dialog. It removes the
        // pre-review row and writes an added row of type '发展新党员' and a roster row in the same
        // branch.
        QCOMPARE(scalar(QStringLiteral("Select DangYuanLX from %1 where DY_ID='%2'").arg(info, with)),
                 QStringLiteral("预备"));
        QVERIFY(scalar(QStringLiteral("Select RuDangRQ from %1 where DY_ID='%2'").arg(info, with))
                    .startsWith(u"2026-07-01"));
        QCOMPARE(
            count(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "YuSen"), with)),
            0);
        QCOMPARE(
            scalar(
                QStringLiteral("Select XinZenLX from %1 where DY_ID='%2'").arg(table(staff, "XinZen"), with)),
            QStringLiteral("发展新党员"));
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2' and DZB_ID='%3'")
                           .arg(table(staff, "XianYou"), with, branch)),
                 1);
        QVERIFY(!captions(list).contains(with));
        // The current and added pages are only marked for reload; the member appears on the
        // current page once it is opened.
        QVERIFY(frame.isStale(Current) && frame.isStale(Added));
        frame.openPage(1 + Current);
        QVERIFY(captions(frame.list(Current)).contains(with));
        dropPeople(QStringLiteral("%_01-PRB%"));
    }

    // A decrease moves the selected members from the roster to the year's
    // decreased journal; an empty type stores nothing.
    void decrease_data() { population_data(); }
    void decrease() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 1);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() >= 3);
        const QStringList before = captions(list);
        const QString roster = table(staff, "XianYou");
        // Confirmed with nothing selected: nothing happens.
        list->clearSelection();
        answerOk();
        frame.operations().decrease();
        QCOMPARE(captions(list), before);
        // An empty type is refused by the dialog, which stays open: nothing is stored.
        select(list, {0});
        // Index -1 empties the type box. The dialog warns and does not close, so the member stays
        // on the roster.
        answerOk([](QDialog& d) { static_cast<TDlgJianSaoDY&>(d).cmbType->setCurrentIndex(-1); });
        frame.operations().decrease();
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Warning);
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("请选择减少类型。"));
        QCOMPARE(captions(list), before);
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(roster, before[0])), 1);

        // Decreases rows 0 and 2 together. The type is read from the dialog after index 1 is
        // chosen, so the test does not depend on the entries' text.
        select(list, {0, 2});
        QString type;
        answerOk([&](QDialog& d) {
            auto& dialog = static_cast<TDlgJianSaoDY&>(d);
            dialog.cmbType->setCurrentIndex(1);
            type = dialog.type();
            dialog.edtDate->setDate(QDate(2026, 7, 8));
        });
        frame.operations().decrease();
        QVERIFY(!type.isEmpty());
        // Each chosen member loses his roster row, gets a decreased row with the chosen type, and
        // leaves the list.
        for (const QString& id : {before[0], before[2]}) {
            QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(roster, id)), 0);
            QCOMPARE(scalar(QStringLiteral("Select JianSaoLX from %1 where DY_ID='%2'")
                                .arg(table(staff, "JianSao"), id)),
                     type);
            QVERIFY(!captions(list).contains(id));
        }
        QCOMPARE(list->rowCount(), before.size() - 2);
        // The order of the student roster is marked as changed after members leave it, but the
        // staff roster is not.
        QCOMPARE(frame.orderChanged(), !staff);
        QVERIFY(frame.isStale(Decreased));
        frame.openPage(1 + Decreased);
        QVERIFY(captions(frame.list(Decreased)).contains(before[0]));
    }

    // Moving to the own branch is refused with a word; to another branch of
    // the population it changes the roster row's branch.
    void moveWithinPopulation() {
        auto f = frameOn(false, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        select(list, {1});
        const QString id = list->text(1, 0);
        // Queues an OK that picks the given child of the first top-level node of the student tree.
        // For this frame, child 0 is the member's own branch.
        auto choose = [this](int branch) {
            answerOk([branch](QDialog& d) {
                auto& dialog = static_cast<TDlgChangeZB&>(d);
                dialog.tvStudents->setCurrentItem(dialog.tvStudents->topLevelItem(0)->child(branch));
            });
        };
        choose(0);
        frame.operations().moveToBranch(Current);
        QCOMPARE(lastMessage(), QStringLiteral("选择的支部就是当前的支部，不必转换。"));
        QVERIFY(captions(list).contains(id));
        // The target branch's id is taken from the frame's own tree, which has the same layout.
        const QString target = nodeOf(f->tree.topLevelItem(0)->child(3)).NodeID;
        select(list, {1});
        choose(3);
        frame.operations().moveToBranch(Current);
        // A move within students changes only the roster row's branch, and the member leaves this
        // list.
        QCOMPARE(scalar(QStringLiteral("Select DZB_ID from Stud_XianYou where DY_ID='%1'").arg(id)), target);
        QVERIFY(!captions(list).contains(id));
        QCOMPARE(list->currentRow(), 0);
    }

    // A member moved to a branch of the other population gets a record
    // there with a new identifier and his personal data; his old record
    // stays without a category row. A candidate keeps his pre-review date.
    void moveAcrossPopulations_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::newRow("student member") << false << int(Current);
        QTest::newRow("staff member") << true << int(Current);
        QTest::newRow("student candidate") << false << int(PreReview);
    }
    void moveAcrossPopulations() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        auto f = frameOn(staff, 1);
        TFrameDY& frame = *f->frame;
        if (category == PreReview) {
            addCandidate(staff, QStringLiteral("X01-CRS001"), frame.branchId(), QStringLiteral("ZYS-5"));
            frame.FrameShow();
        }
        ListView* list = frame.list(category);
        // Members use row 0; the candidate is located by its id.
        const int row = category == PreReview ? int(captions(list).indexOf(QStringLiteral("X01-CRS001"))) : 0;
        select(list, {row});
        const QString id = list->text(row, 0);
        const QString name = list->text(row, 1);
        const QString from = table(staff, "DYInfo"), to = table(!staff, "DYInfo");
        // The birth date is read before the move so the copied record can be compared with it.
        const QString born =
            scalar(QStringLiteral("Select ChuShengRQ from %1 where DY_ID='%2'").arg(from, id));
        QString target;
        answerOk([&](QDialog& d) {
            auto& dialog = static_cast<TDlgChangeZB&>(d);
            // Picks the other population's tree and opens its page before choosing the first
            // branch there.
            QTreeWidget* tree = staff ? dialog.tvStudents : dialog.tvStaff;
            dialog.openPage(!staff); // the other population's page
            QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);
            target = nodeOf(node).NodeID;
            tree->setCurrentItem(node);
        });
        frame.operations().moveToBranch(category);
        QVERIFY(!target.isEmpty());
        const char* journal = category == PreReview ? "YuSen" : "XianYou";
        // Finds the new id by name and target branch. Max picks one id if the name appears more
        // than once.
        const QString newId =
            scalar(QStringLiteral("Select Max(B.DY_ID) from %1 A, %2 B where A.DY_ID=B.DY_ID and "
                                  "A.Name='%3' and B.DZB_ID='%4'")
                       .arg(to, table(!staff, journal), name, target));
        // The new id carries the other population's prefix: a staff member moving to students gets
        // the student prefix.
        QVERIFY2(newId.startsWith(staff ? m_dm->XSDYPrefix : m_dm->ZGDYPrefix), qPrintable(newId));
        QCOMPARE(scalar(QStringLiteral("Select ChuShengRQ from %1 where DY_ID='%2'").arg(to, newId)), born);
        // The new record keeps the birth date but not the form number. The old record stays, while
        // its roster or pre-review row is removed.
        QCOMPARE(scalar(QStringLiteral("Select ZYS_No from %1 where DY_ID='%2'").arg(to, newId)), QString());
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(from, id)), 1);
        QCOMPARE(
            count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, journal), id)),
            0);
        // A moved candidate keeps the pre-review date that addCandidate gave him.
        if (category == PreReview)
            QVERIFY(scalar(QStringLiteral("Select YuSenRQ from %1 where DY_ID='%2'")
                               .arg(table(!staff, "YuSen"), newId))
                        .startsWith(u"2026-06-01"));
        QVERIFY(!captions(list).contains(id));
        // Only the student-candidate row inserted X01-CRS001, so this pattern is enough for it.
        dropPeople(QStringLiteral("X01-CRS%"));
    }

    // Receipts signed and withdrawn for the selected decreased members.
    void receipts() {
        auto f = frameOn(false, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Decreased);
        QVERIFY(list->rowCount() >= 2);
        select(list, {0, 1});
        // Columns 25 and 26 of the decreased list hold the receipt state and date; the header
        // check makes sure the indexes point at the receipt column.
        const int received = 25, date = 26;
        QCOMPARE(list->model()->headerData(received, Qt::Horizontal).toString(), QStringLiteral("收到回执"));
        answerOk([](QDialog& d) {
            auto& dialog = static_cast<TDlgHuiZhi&>(d);
            dialog.rbReceived->setChecked(true);
            dialog.edtDate->setDate(QDate(2026, 7, 3));
        });
        frame.operations().signReceipts();
        for (int r : {0, 1}) {
            // Signing fills both columns in the list and stores true on the server for each
            // selected row.
            QCOMPARE(list->text(r, received), QStringLiteral("已收到"));
            QCOMPARE(list->text(r, date), QStringLiteral("2026-07-03"));
            QCOMPARE(
                scalar(
                    QStringLiteral("Select HuiZhi from Stud_DYInfo where DY_ID='%1'").arg(list->text(r, 0))),
                QStringLiteral("true"));
        }
        // Withdrawing clears both columns in the list, but the server keeps false and the
        // withdrawal date.
        answerOk([](QDialog& d) {
            auto& dialog = static_cast<TDlgHuiZhi&>(d);
            dialog.rbWithdrawn->setChecked(true);
            dialog.edtDate->setDate(QDate(2026, 7, 4));
        });
        frame.operations().signReceipts();
        const QString id = list->text(0, 0);
        QCOMPARE(list->text(0, received), QString());
        QCOMPARE(list->text(0, date), QString());
        QCOMPARE(scalar(QStringLiteral("Select HuiZhi from Stud_DYInfo where DY_ID='%1'").arg(id)),
                 QStringLiteral("false"));
        QVERIFY(scalar(QStringLiteral("Select HuiZhiRQ from Stud_DYInfo where DY_ID='%1'").arg(id))
                    .startsWith(u"2026-07-04"));
    }

    // Deleting journal records: added rows of the work year go, a row of an
    // earlier year stays, and the members stay current; decreased members'
    // records go.
    void deleteJournalRecords_data() { population_data(); }
    void deleteJournalRecords() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        ListView* added = frame.list(Added);
        QVERIFY(added->rowCount() >= 1);
        select(added, {0});
        const QString member = added->text(0, 0);
        // The member was added last year too (he left and came back).
        const QString where = QStringLiteral(" from %1 where DY_ID='%2'").arg(table(staff, "XinZen"), member);
        // Copies the organisation and branch from the member's existing added row so the extra
        // 2025 row belongs to the same branch.
        const QString orgId = scalar(QStringLiteral("Select DZZ_ID") + where);
        const QString branchId = scalar(QStringLiteral("Select DZB_ID") + where);
        QString error;
        QVERIFY2(m_server.exec(QStringLiteral("Insert into %1 (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
                                              "('%2','%3','%4','2025-03-01','转入')")
                                   .arg(table(staff, "XinZen"), member, orgId, branchId),
                               &error),
                 qPrintable(error));
        // Answering No to the confirmation deletes nothing. The last message is the question
        // itself.
        m_messages.script({MessageAnswer::No});
        frame.operations().deleteAdded();
        QCOMPARE(lastMessage(), QStringLiteral("确定要彻底删除这些记录吗？"));
        QVERIFY(captions(added).contains(member));
        m_messages.script({MessageAnswer::Yes});
        frame.operations().deleteAdded();
        // Yes removes only the rows of the work year (2026); the 2025 row survives.
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2' And Year(XinZenRQ)=2026")
                           .arg(table(staff, "XinZen"), member)),
                 0);
        QCOMPARE(scalar(QStringLiteral("Select Year(XinZenRQ) from %1 where DY_ID='%2'")
                            .arg(table(staff, "XinZen"), member)),
                 QStringLiteral("2025"));
        // Removes the remaining 2025 row by hand. The checks then show that the person record is
        // still there and the member is gone from the added list.
        QVERIFY(m_server.exec(
            QStringLiteral("Delete from %1 where DY_ID='%2'").arg(table(staff, "XinZen"), member)));
        QCOMPARE(count(QStringLiteral("Select Count(*) from %1 where DY_ID='%2'")
                           .arg(table(staff, "DYInfo"), member)),
                 1);
        QVERIFY(!captions(added).contains(member));

        ListView* decreased = frame.list(Decreased);
        QVERIFY(decreased->rowCount() >= 1);
        // Deletes the last decreased member; staff and students are asked with different
        // confirmation texts.
        select(decreased, {decreased->rowCount() - 1});
        const QString gone = decreased->text(decreased->rowCount() - 1, 0);
        m_messages.script({MessageAnswer::Yes});
        frame.operations().deleteDecreased();
        QCOMPARE(m_messages.shown().last().text,
                 QString::fromUtf8(staff ? "请认真核对相关信息，确认是否删除？"
                                         : "请认真核对信息，确认是否删除？"));
        // Deleting a decreased member also removes his person record.
        QCOMPARE(
            count(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "DYInfo"), gone)),
            0);
        QVERIFY(!captions(decreased).contains(gone));
    }

    // The secretary is chosen among the current members and stored with the
    // branch page's 保存修改.
    void chooseSecretary() {
        auto f = frameOn(false, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        const QString id = list->text(1, 0), name = list->text(1, 1);
        answerOk([&](QDialog& d) {
            auto& dialog = static_cast<TDlgGetShuJi&>(d);
            // The dialog lists the same number of members as the roster. rowOfKey gives a negative
            // number when the id is missing.
            QCOMPARE(dialog.lvMembers->rowCount(), list->rowCount());
            const int found = dialog.lvMembers->rowOfKey(id);
            QVERIFY(found >= 0);
            dialog.lvMembers->setCurrentRow(found);
        });
        frame.operations().chooseSecretary(true);
        // Choosing only fills the branch page field and enables its save action; nothing is stored
        // until save() runs.
        QVERIFY(frame.branchPage()->actSave->isEnabled());
        QCOMPARE(frame.branchPage()->edit(QStringLiteral("ZB_FuShuJi"))->text(), name);
        QVERIFY(frame.branchPage()->save());
        QCOMPARE(
            scalar(QStringLiteral("Select ZB_FuShuJiID from DZB_XS where ZB_ID='%1'").arg(frame.branchId())),
            id);
    }

    // A dragged row takes the target's place; only one row at a time. The
    // order is stored by 保存位置顺序.
    void rosterOrder() {
        auto f = frameOn(false, 0);
        TFrameDY& frame = *f->frame;
        ListView* roster = frame.list(Current);
        QVERIFY(roster && roster->rowCount() >= 4);
        QAction* reindex = frame.action(QStringLiteral("actXY_ReIndex"));
        // The reindex action stays disabled until the order changes, and becomes disabled again
        // after saving.
        QVERIFY(!reindex->isEnabled());
        const QStringList before = captions(roster);
        select(roster, {0, 1});
        // A drag with two rows selected is refused and changes nothing.
        QVERIFY(!roster->moveRow(0, 3));
        select(roster, {0});
        // The row is taken out and put before the target's old row, so with a, b, c, d moving 0 to
        // 3 gives b, c, a, d, which is what expected.move(0, 2) gives. The moved row stays
        // current.
        QVERIFY(roster->moveRow(0, 3));
        QStringList expected = before;
        expected.move(0, 2);
        QCOMPARE(captions(roster), expected);
        QCOMPARE(roster->text(roster->currentRow(), 0), before[0]);
        QVERIFY(reindex->isEnabled());
        reindex->trigger();
        QCOMPARE(lastMessage(), QStringLiteral("位置顺序已经成功保存！"));
        QVERIFY(!reindex->isEnabled());
        // The stored order, read by DY_Index and then DY_ID, matches the list. A reload shows the
        // same order.
        QCOMPARE(
            m_server.column(
                QStringLiteral("Select DY_ID from Stud_XianYou where DZB_ID='%1' order by DY_Index, DY_ID")
                    .arg(frame.branchId())),
            expected);
        frame.FrameShow();
        QCOMPARE(captions(roster), expected);
    }

    // The entry dialogs, to look at (CORVEXA_SCREENSHOTS=DIR).
    void screenshots() {
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        // Runs only when the variable names a folder; otherwise the test is reported as skipped.
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        for (bool staff : {false, true}) {
            auto f = frameOn(staff, 0);
            select(f->frame->list(Current), {0});
            auto grab = [&](const char* name) {
                // Shows the dialog, waits briefly so it can paint, saves for example
                // "newmember_staff.png", then hides it and cancels so nothing is stored.
                m_answers.push_back([=](QDialog& d) {
                    d.show();
                    QTest::qWait(20);
                    d.grab().save(shots + QStringLiteral("/%1_%2.png")
                                              .arg(QLatin1String(name), staff ? u"staff" : u"students"));
                    d.hide();
                    return int(QDialog::Rejected);
                });
            };
            grab("newmember");
            f->frame->operations().newMember();
            grab("newcandidate");
            f->frame->operations().newCandidate();
        }
    }

    // The button names what its click does: 详细信息 makes the current page's
    // panel tall, 简略信息 short. Students open tall, staff short. The heights
    // are starting sizes that grow to show whole rows; every click changes it.
    void panelSize_data() { population_data(); }
    void panelSize() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        // The population's starting heights (panelOpen, panelTall, panelShort) are lower bounds
        // for the splitter's first pane.
        const MemberPopulation& p = staff ? staffMembers() : studentMembers();
        // A fixed window size gives the splitter the same room on every run.
        f->frame->resize(1100, 800);
        f->frame->show();
        f->frame->openPage(1 + Current);
        QSplitter* split = f->frame->splitter(Current);
        QToolButton* button = f->frame->panelSizeButton();
        QCOMPARE(f->frame->panelTall(), !staff);
        QVERIFY(split->sizes().value(0) >= p.panelOpen);
        // Three clicks switch tall and short in turn. Each click must flip panelTall, change the
        // button text and make the first pane shrink or grow.
        for (int click = 0; click < 3; ++click) {
            const bool tall = f->frame->panelTall();
            QCOMPARE(button->text(), QString::fromUtf8(tall ? "简略信息" : "详细信息"));
            const int before = split->sizes().value(0);
            QVERIFY(before >= (tall ? p.panelTall : p.panelShort));
            button->click();
            QCOMPARE(f->frame->panelTall(), !tall);
            const int after = split->sizes().value(0);
            QVERIFY2(tall ? after < before : after > before,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        }
    }
};

// Creates the application and runs the private slots in order, calling init before each one and
// once for each data row.
QTEST_MAIN(TestMemberOperations)
#include "tst_memberoperations.moc"
