// The program as a user of organization 02 against a real server with the
// demo records: the server limits every statement to the login's organization,
// and the operations still work: a new member, the move to the other
// population, the find dialog and the version check.
#include "clientfixture.h"
#include "data/services.h"
#include "memberframefixture.h"
#include "members/dlgchangezb.h"
#include "members/finddialog.h"
#include "members/memberoperations.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <deque>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Turns an ISO date into a Value at the start of that day; "2004-05-06" becomes midnight on 6 May
// 2004.
Value day(const char* text) {
    return Value::fromDateTime(QDate::fromString(QLatin1String(text), Qt::ISODate).startOfDay());
}
// Picks the table of a population by prefix: table(true, "DYInfo") gives "Staff_DYInfo", and
// table(false, "XianYou") gives "Stud_XianYou".
QString table(bool staff, const char* name) {
    return QString::fromLatin1(staff ? "Staff_" : "Stud_") + QLatin1String(name);
}
} // namespace

// Each test logs in through the fixture. m_answers holds scripted replies to modal dialogs, taken
// in the order the dialogs open.
class TestSecondOrganization : public QObject, testing::ClientFixture {
    Q_OBJECT
    std::deque<std::function<int(QDialog&)>> m_answers;

    // Swaps the frame's execDialog so no modal loop runs. Each dialog the operation opens takes
    // the next queued answer. With the queue empty it returns Rejected, so an unplanned dialog
    // cancels instead of blocking the test.
    std::unique_ptr<testing::MemberFrameOnBranch> frameOn(bool staff, int branch) {
        auto f = testing::memberFrameOn(*m_dm, staff, branch);
        f->frame->operations().execDialog = [this](QDialog& dialog) {
            if (m_answers.empty()) return int(QDialog::Rejected);
            auto answer = std::move(m_answers.front());
            m_answers.pop_front();
            return answer(dialog);
        };
        return f;
    }
    // Fills the dialog, then presses 确定: its own checks decide.
    void answerOk(std::function<void(QDialog&)> fill) {
        m_answers.push_back([fill](QDialog& dialog) {
            fill(dialog);
            // The result starts as Rejected, so it only reads Accepted if the dialog's accept
            // actually completes. That way the value returned to the operation follows the
            // dialog's own checks.
            dialog.setResult(QDialog::Rejected);
            dialog.accept();
            return dialog.result();
        });
    }
    QString scalar(const QString& query) { return m_server.scalar(query); }
    // The identifier prefixes 02 gives out: "X02-" for students and "Z02-" for staff.
    QString ownPrefix(bool staff) const { return QString::fromLatin1(staff ? "Z02-" : "X02-"); }

private slots:
    void initTestCase() {
        // Logs in as jingguan against the demo records; m_error tells why a start failed. The next
        // line pins the login to organization 02, which every test below depends on.
        QVERIFY2(start(QStringLiteral("jingguan"), {}, kDemo), qPrintable(m_error));
        QCOMPARE(m_dm->login.DZZ_ID, QStringLiteral("02"));
    }
    // Clears queued answers and shown messages before each test, so neither leaks from an earlier
    // row or test.
    void init() {
        m_answers.clear();
        m_messages.clear();
        m_messages.script({});
    }

    // Shared data rows: each test that uses this function runs once for students and once for
    // staff.
    void population_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }

    // The record is stored before its category rows, in one transaction: the
    // server knows it as 02's by its identifier.
    void newMember_data() { population_data(); }
    void newMember() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        RecordSet& info = frame.infoSet(Current);
        // Runs only when newMember opens its dialog. It fills the captured info set, plus the
        // staff-only or student-only fields, before the dialog's checks.
        answerOk([&](QDialog&) {
            info.setText(u"Name", QStringLiteral("二组新人"));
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
                info.setText(u"BanJi", QStringLiteral("一班"));
                info.setText(u"NianJi", QStringLiteral("2023"));
                info.setText(u"ZuanYe", QStringLiteral("英语"));
                info.setValue(u"BiYeRQ", day("2027-07-01"));
            }
            frame.journalSet(Added).setText(u"XinZenLX", QStringLiteral("转入"));
        });
        frame.operations().newMember();
        // Any message means the operation failed; the first message's text becomes the failure
        // report.
        QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.shown().value(0).text));
        // The test expects newMember to leave the new member as the current row, with the
        // identifier in column 0.
        const QString id = frame.list(Current)->text(frame.list(Current)->currentRow(), 0);
        QVERIFY2(id.startsWith(ownPrefix(staff)), qPrintable(id));
        QCOMPARE(
            scalar(QStringLiteral("Select Name from %1 where DY_ID='%2'").arg(table(staff, "DYInfo"), id)),
            QStringLiteral("二组新人"));
        // The new identifier must appear with organization 02 in both the XianYou and XinZen
        // tables of its population.
        for (const char* journal : {"XianYou", "XinZen"})
            QCOMPARE(
                scalar(
                    QStringLiteral("Select DZZ_ID from %1 where DY_ID='%2'").arg(table(staff, journal), id)),
                QStringLiteral("02"));
    }

    // The member gets a record of the other population under a new 02 identifier.
    void moveAcrossPopulations_data() { population_data(); }
    void moveAcrossPopulations() {
        QFETCH(bool, staff);
        auto f = frameOn(staff, 0);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() > 0);
        list->setCurrentRow(0);
        const QString id = list->text(0, 0);
        const QString name = list->text(0, 1);
        QVERIFY(id.startsWith(ownPrefix(staff)));
        QString target;
        answerOk([&](QDialog& d) {
            auto& dialog = static_cast<TDlgChangeZB&>(d);
            // The target lies in the other population's tree: a staff member moves into the
            // students' tree, and the reverse. openPage(!staff) shows that page.
            QTreeWidget* tree = staff ? dialog.tvStudents : dialog.tvStaff;
            dialog.openPage(!staff);
            // Takes the first child of the first top-level node; its NodeID is kept for the query
            // that finds the new record.
            QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);
            target = nodeOf(node).NodeID;
            tree->setCurrentItem(node);
        });
        frame.operations().moveToBranch(Current);
        QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.shown().value(0).text));
        QVERIFY(!target.isEmpty());
        // Finds the new record by name, target branch and organization 02 in the other population.
        // Max picks one identifier if several rows match.
        const QString newId = scalar(
            QStringLiteral("Select Max(B.DY_ID) from %1 A, %2 B where A.DY_ID=B.DY_ID and A.Name='%3' and "
                           "B.DZB_ID='%4' and B.DZZ_ID='02'")
                .arg(table(!staff, "DYInfo"), table(!staff, "XianYou"), name, target));
        QVERIFY2(newId.startsWith(ownPrefix(!staff)), qPrintable(newId));
        // After the move, the old identifier has no row left in its own population's XianYou
        // table.
        QCOMPARE(
            scalar(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "XianYou"), id)),
            QStringLiteral("0"));
    }

    // The same name in 01 and 02: the find dialog shows only 02's member.
    void findOnlyOwnMembers() {
        // Max picks one student branch in each organization for the inserted rows.
        const QString branch = scalar(QStringLiteral("Select Max(ZB_ID) from DZB_XS where DZZ_ID='01'"));
        const QString ownBranch = scalar(QStringLiteral("Select Max(ZB_ID) from DZB_XS where DZZ_ID='02'"));
        // Inserts the same name straight on the server, once in 01 and once in 02. An exact search
        // from the 02 login must return only X02-991002.
        for (const auto& [id, org, zb] :
             {std::tuple{"X01-991001", "01", branch}, {"X02-991002", "02", ownBranch}}) {
            QVERIFY(m_server.exec(QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,Sex,JiGuan) VALUES "
                                                 "('%1','两处同名','男','江苏南京')")
                                      .arg(QLatin1String(id))));
            QVERIFY(m_server.exec(
                QStringLiteral(
                    "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES ('%1','%2','%3',0)")
                    .arg(QLatin1String(id), QLatin1String(org), zb)));
        }
        TDlgFindDY dialog(*m_dm);
        dialog.edtText->setText(QStringLiteral("两处同名"));
        dialog.rbExact->setChecked(true);
        dialog.btnFind->click();
        // The first message is expected to be the search's completion notice.
        QCOMPARE(m_messages.shown().value(0).text, QStringLiteral("查找完成！"));
        ListView* list = dialog.resultList(false, Current);
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->text(0, 0), QStringLiteral("X02-991002"));
    }

    // The version table is shared: every organization reads it.
    void versionCheck() {
        // A version row newer than the client's makes CheckVersion return false and show exactly
        // one message naming 99.0.
        QVERIFY(
            m_server.exec(QStringLiteral("Insert into DZZ_Ver (DZZ_Version,memo) VALUES ('99.0','新版')")));
        QVERIFY(!m_dm->CheckVersion());
        QCOMPARE(m_messages.shown().size(), 1);
        QVERIFY(m_messages.shown().first().text.contains(QStringLiteral("99.0")));
        // Removes the added version row so later tests on this server see the version table as
        // before.
        QVERIFY(m_server.exec(QStringLiteral("Delete from DZZ_Ver where DZZ_Version='99.0'")));
    }
};

// Builds main, which runs the private slots, with the _data slots feeding rows. The moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestSecondOrganization)
#include "tst_secondorganization.moc"
