// The graduates' frames against a real server with a small fixture of
// graduates: the branch's list, saving (quoted texts, no date for an empty
// receipt date, both records or neither, one graduation's record only),
// rights, receipts, letters, and the organization's year, letter numbering
// and registration form.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/errors.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/dlgyear.h"
#include "office/fileservice.h"
#include "office/letterrenderer.h"
#include "office/lettertemplate.h"
#include "office/worddocument.h"
#include "transfer/dlgbh.h"
#include "transfer/dlghuizhi.h"
#include "transfer/framegraduates.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// The branch fixture's graduates of 2030, in number order.
struct Graduate {
    // Identifier inserted verbatim as DY_ID.
    const char* id;
    const char* name;
    // A null region is inserted as SQL NULL, not as an empty text.
    const char* region; // null: none
};
// The fourth region has a leading space: the provincial letter skips it, while the registration
// form counts it after trimming.
const Graduate kBranch[] = {
    {"X01-900001", "林一", "省外"},  {"X01-900002", "林二", "暂留学校"}, {"X01-900003", "林三", nullptr},
    {"X01-900004", "林四", " 省外"}, {"X01-900005", "林五", "校内"},
};
// The graduation year of the branch fixture, used as the logged-in year throughout.
const int kYear = 2030;
} // namespace

class TestGraduates : public QObject, testing::ClientFixture {
    Q_OBJECT

public:
    // The fixture runs against the date 2030-07-10, the year in which the branch fixture
    // graduates.
    TestGraduates() : ClientFixture(QDate(2030, 7, 10)) {}

private:
    // Letter service shared by both frames, built once the module has started.
    std::unique_ptr<LetterService> m_letters;
    // Branch read by the branch frame each time it asks which branch to show, so changing it and
    // showing the frame again switches branches.
    QString m_branch;
    // Filled by watch and cleared by init, so a slot sees only its own statements.
    QStringList m_statements; // sent by the frame under test

    // Single value returned by the server for the query, as text.
    QString stored(const QString& query) { return m_server.scalar(query); }
    // One field of a member record by identifier, for example info("X01-900001", "HuiZhi").
    QString info(const char* id, const char* field) {
        return stored(QStringLiteral("Select %1 from Stud_DYInfo where DY_ID='%2'")
                          .arg(QLatin1String(field), QLatin1String(id)));
    }
    // A frame whose statements are recorded and sent.
    template <class Frame> void watch(Frame& frame) {
        // The frame's statements are recorded and also run through the module, so they take effect
        // and can be compared verbatim afterwards.
        frame.execStatement = [this](const QString& statement) {
            m_statements << statement;
            m_dm->ExecSQL(m_dm->CDS_Temp(), statement);
        };
    }
    std::unique_ptr<TFrameBYS> branchFrame() {
        // The branch callback reads m_branch each time it is called, not once at construction.
        auto frame = std::make_unique<TFrameBYS>(*m_dm, *m_letters, [this] {
            return GraduateBranch{QStringLiteral("测试支部"), m_branch};
        });
        // Watching starts before FrameInit, so statements sent while the frame initialises are
        // recorded too.
        watch(*frame);
        frame->FrameInit();
        return frame;
    }
    // Graduates of a year in the branch: count of them, the n-th leaving the
    // province every third, inside the school every fifth.
    QStringList graduatesOf(int year, int count) {
        QStringList statements;
        for (int i = 0; i < count; ++i) {
            // Identifiers depend on year and index, for example 2041 and index 3 give X01-914103,
            // so the generated years never share an identifier.
            const QString id = QStringLiteral("X01-%1").arg(910000 + year % 100 * 100 + i);
            // Every third index from 0 leaves the province; of the rest, every fifth stays inside
            // the school, so index 15 counts as leaving, not inside.
            const QString region = i % 3 == 0   ? QStringLiteral("省外")
                                   : i % 5 == 0 ? QStringLiteral("校内")
                                                : QStringLiteral("外省市");
            // Only type, region and an identity number are filled; each member gets a graduation
            // record for the year in the tested branch.
            statements << QStringLiteral(
                              "Insert into Stud_DYInfo (DY_ID,Name,DangYuanLX,DWQuYu,SFZ_ID) VALUES "
                              "('%1','生%2','正式','%3','1101')")
                              .arg(id)
                              .arg(i)
                              .arg(region)
                       << QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu) VALUES "
                                         "('%1','01','%2',%3)")
                              .arg(id, m_branch)
                              .arg(year);
        }
        return statements;
    }

private slots:
    void initTestCase() {
        // Without a running server none of the slots can work, so failure stops here with the
        // fixture's error.
        QVERIFY2(startServer({}, kDemo), qPrintable(m_error));
        // The branch under test is the lowest branch identifier of organization 01.
        m_branch = stored(QStringLiteral("Select Min(ZB_ID) from DZB_XS where DZZ_ID='01'"));
        QVERIFY(!m_branch.isEmpty());
        QStringList fixture;
        for (const Graduate& g : kBranch) {
            // Every branch graduate is a 正式 member with unit 某研究所, its party committee and no
            // receipt yet.
            fixture << QStringLiteral(
                           "Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,QianYueDW,DWQuYu,DW_DZZ,"
                           "HuiZhi) VALUES ('%1','%2','女','正式','某研究所',%3,'某研究所党委',0)")
                           .arg(QLatin1String(g.id), QString::fromUtf8(g.name),
                                g.region ? QStringLiteral("'%1'").arg(QString::fromUtf8(g.region))
                                         : QStringLiteral("NULL"))
                    << QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu) VALUES "
                                      "('%1','01','%2',%3)")
                           .arg(QLatin1String(g.id), m_branch)
                           .arg(kYear);
        }
        // The first graduate graduated once before; that record stays his.
        fixture << QStringLiteral("Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,Memo) VALUES "
                                  "('X01-900001','01','%1',2029,'本科毕业')")
                       .arg(m_branch);
        // Years with 9, 10 and 25 graduates give the registration form one case filling its nine
        // ready rows and two that need inserted rows.
        fixture << graduatesOf(2041, 9) << graduatesOf(2042, 10) << graduatesOf(2043, 25);
        for (const QString& statement : fixture)
            exec(statement);
        m_dm = startedModule(QStringLiteral("admin"));
        QVERIFY2(m_dm, qPrintable(m_error));
        // The logged-in year decides which graduation records the frames show.
        m_dm->login.BiYeNianDu = kYear;
        m_letters = std::make_unique<LetterService>(*m_dm, m_dm->login.ReportDir);
        m_letters->load();
        // The letter service's dialog stub does nothing, so triggering letters never blocks on a
        // window.
        m_letters->execDialog = [](QDialog&) {};
    }
    void init() {
        m_messages.clear();
        m_statements.clear();
        // Rights and year are reset before each slot because rightsWithoutTransferEditing,
        // yearChoice and the registration slots change them.
        m_dm->login.GL_BiYeSh = true;
        m_dm->login.GL_JieShaoXin = true;
        m_dm->login.BiYeNianDu = kYear;
    }

    // The branch's graduates of the year, the first selected; the receipt
    // columns show only a receipt that came back.
    void branchList() {
        auto frame = branchFrame();
        QCOMPARE(frame->title(), QStringLiteral("测试支部【毕业生党员组织关系转移】"));
        // Only the graduation records of 2030 are shown, one per branch graduate, not the 2029
        // record.
        QCOMPARE(frame->shownRows().size(), int(std::size(kBranch)));
        QCOMPARE(frame->cellText(0, 0), QStringLiteral("X01-900001"));
        QCOMPARE(frame->cellText(0, 9), QStringLiteral("省外"));
        // Columns 15 and 16 stay empty because the fixture inserted every receipt as not received.
        QCOMPARE(frame->cellText(0, 15), QString());
        QCOMPARE(frame->cellText(0, 16), QString());
        QCOMPARE(frame->selectedRows().size(), 1);
        QCOMPARE(frame->graduates().text(u"DY_ID"), QStringLiteral("X01-900001"));
        QVERIFY(frame->actExport->isEnabled() && frame->actHuiZhi->isEnabled());
        // Posting is possible only after an edit.
        QVERIFY(!frame->actPost->isEnabled());
        QVERIFY(frame->printButton()->isVisibleTo(frame.get()));

        // A branch without graduates: nothing selected, nothing to export.
        m_branch = QStringLiteral("none");
        frame->FrameShow();
        m_branch = stored(QStringLiteral("Select Min(ZB_ID) from DZB_XS where DZZ_ID='01'"));
        QCOMPARE(frame->shownRows().size(), 0);
        QVERIFY(!frame->actExport->isEnabled() && !frame->actHuiZhi->isEnabled());
    }

    // What is typed is stored as typed; an empty receipt date is no date; the
    // earlier graduation's record is left alone; moving on saves first.
    void saveStoresTypedTexts() {
        auto frame = branchFrame();
        auto* unit = qobject_cast<QLineEdit*>(frame->editor(QStringLiteral("QianYueDW")));
        auto* memo = qobject_cast<QLineEdit*>(frame->editor(QStringLiteral("Memo")));
        auto* receipt = qobject_cast<QCheckBox*>(frame->editor(QStringLiteral("HuiZhi")));
        QVERIFY(unit && memo && receipt);
        // Keys are typed after the existing text, so the unit becomes 某研究所's and the quote must
        // survive as typed.
        QTest::keyClicks(unit, QStringLiteral("'s"));
        QTest::keyClicks(memo, QStringLiteral("O'Neil"));
        receipt->click();
        // An edit makes posting possible and exporting impossible until it is saved.
        QVERIFY(frame->actPost->isEnabled());
        QVERIFY(!frame->actExport->isEnabled());
        // Moving to the next graduate stores the first.
        frame->selectRows({1});
        QCOMPARE(frame->graduates().text(u"DY_ID"), QStringLiteral("X01-900002"));
        QCOMPARE(info("X01-900001", "QianYueDW"), QStringLiteral("某研究所's"));
        QCOMPARE(info("X01-900001", "HuiZhi"), QStringLiteral("true"));
        // An empty receipt date is stored as NULL, not as the zero date.
        QCOMPARE(info("X01-900001", "HuiZhiRQ"), QString()); // no date, not 1899-12-30
        QCOMPARE(
            stored(QStringLiteral("Select Memo from Stud_BiYe where DY_ID='X01-900001' and NianDu=2030")),
            QStringLiteral("O'Neil"));
        // Only the 2030 graduation record takes the memo; the 2029 record of the same member keeps
        // its own.
        QCOMPARE(
            stored(QStringLiteral("Select Memo from Stud_BiYe where DY_ID='X01-900001' and NianDu=2029")),
            QStringLiteral("本科毕业"));
        QCOMPARE(frame->cellText(0, 15), QStringLiteral("已收到"));
        // Saving on a move shows no message.
        QCOMPARE(m_messages.shown().size(), 0);
        QVERIFY(!frame->actPost->isEnabled());
    }

    // The transfer record refused: the member record's update goes back too;
    // the edits stay pending and shown, the selection stays; 取消修改 shows
    // what the server holds.
    void refusedSaveChangesNothing() {
        auto frame = branchFrame();
        frame->selectRows({2});
        // Every statement on the graduation table fails, while statements on the member table
        // still run.
        frame->execStatement = [this](const QString& statement) {
            if (statement.contains(u"Stud_BiYe")) throw DataError(QStringLiteral("拒绝"));
            m_dm->ExecSQL(m_dm->CDS_Temp(), statement);
        };
        auto* unit = qobject_cast<QLineEdit*>(frame->editor(QStringLiteral("QianYueDW")));
        unit->selectAll();
        QTest::keyClicks(unit, QStringLiteral("New Unit"));
        // The member update goes back together with the refused transfer update, so the server
        // keeps the old unit.
        QVERIFY(!frame->save());
        QCOMPARE(info("X01-900003", "QianYueDW"), QStringLiteral("某研究所"));
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].kind, MessageKind::TransError);
        // The refused edit stays in the record and in the editor, and the frame stays dirty, so
        // nothing typed is lost.
        QCOMPARE(frame->graduates().text(u"QianYueDW"), QStringLiteral("New Unit"));
        QCOMPARE(unit->text(), QStringLiteral("New Unit"));
        QCOMPARE(frame->selectedRows(), QList<int>{2});
        QVERIFY(frame->isDirty());
        // Cancelling reloads what the server holds into the editor and into column 8 of the list.
        frame->cancelEdits();
        QCOMPARE(unit->text(), QStringLiteral("某研究所"));
        QCOMPARE(frame->cellText(2, 8), QStringLiteral("某研究所"));
        QVERIFY(!frame->isDirty());

        // Refused while moving on: the selection stays on the record.
        unit->selectAll();
        QTest::keyClicks(unit, QStringLiteral("New Unit"));
        // The move tries to save, the save is refused, and the selection is put back on row 2;
        // QTRY_COMPARE keeps retrying until it is.
        frame->selectRows({3});
        QTRY_COMPARE(frame->selectedRows(), QList<int>{2});
        QCOMPARE(frame->graduates().text(u"DY_ID"), QStringLiteral("X01-900003"));
    }

    // Without the right to edit transfers only the receipt can be changed.
    void rightsWithoutTransferEditing() {
        m_dm->login.GL_BiYeSh = false;
        m_dm->login.GL_JieShaoXin = false;
        auto frame = branchFrame();
        // The transfer text fields stay visible but read-only.
        for (const char* field : {"QianYueDW", "DW_DZZ", "Memo"})
            QVERIFY(qobject_cast<QLineEdit*>(frame->editor(QLatin1String(field)))->isReadOnly());
        QVERIFY(!frame->editor(QStringLiteral("DWQuYu"))->isEnabled());
        QVERIFY(!frame->printButton()->isVisibleTo(frame.get()));
        // Row 4 is X01-900005.
        frame->selectRows({4});
        auto* receipt = qobject_cast<QCheckBox*>(frame->editor(QStringLiteral("HuiZhi")));
        QVERIFY(receipt->isEnabled());
        receipt->click();
        // The receipt alone can still be saved without transfer rights.
        QVERIFY(frame->save());
        QCOMPARE(info("X01-900005", "HuiZhi"), QStringLiteral("true"));
    }

    // Withdrawing two receipts: one statement with the day number and the
    // quoted identifiers; the receipt columns empty.
    void withdrawReceipts() {
        auto frame = branchFrame();
        frame->selectRows({0, 1});
        // The dialog stub marks the receipts as withdrawn with a date and accepts, without showing
        // a window.
        frame->execDialog = [](QDialog& dialog) {
            auto& d = static_cast<TDlgHuiZhi&>(dialog);
            d.rbWithdrawn->setChecked(true);
            d.edtDate->setDate(QDate(2008, 6, 1));
            return int(QDialog::Accepted);
        };
        frame->actHuiZhi->trigger();
        // Both selected identifiers go into one statement; 39600 days after 1899-12-30 is
        // 2008-06-01, which the server then returns as that date.
        QCOMPARE(m_statements, QStringList{QStringLiteral(
                                   "Update Stud_DYInfo Set HuiZhi=0, HuiZhiRQ=39600.00 where DY_ID in "
                                   "('X01-900001','X01-900002')")});
        QCOMPARE(info("X01-900001", "HuiZhi"), QStringLiteral("false"));
        QVERIFY(info("X01-900002", "HuiZhiRQ").startsWith(QStringLiteral("2008-06-01")));
        QCOMPARE(frame->cellText(0, 15), QString());
        QCOMPARE(frame->cellText(0, 16), QString());
        // The withdrawal leaves no pending edit.
        QVERIFY(!frame->isDirty());
    }

    // Three rows, one staying at the school: two school letters and the count;
    // the provincial letter only for the untrimmed "省外".
    void letters() {
        auto frame = branchFrame();
        // Rows 0, 1 and 3 are X01-900001 in 省外, X01-900002 in 暂留学校 and X01-900004 in " 省外".
        frame->selectRows({0, 1, 3});
        // The school letters come with one message counting the records that met the condition.
        frame->actPreXX->trigger();
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].text,
                 QStringLiteral("共有 2满足打印条件的记录！\n\n打完介绍信请到组织部核实信息并盖章"));
        const QList<QVariantHash> school = m_letters->letters();
        QCOMPARE(school.size(), 2);
        QCOMPARE(school[0].value(QStringLiteral("VarDZZ")).toString(),
                 QStringLiteral("中共vo省委高校工委组织处"));
        QCOMPARE(school[1].value(QStringLiteral("VarDZZ")).toString(), QStringLiteral("某研究所党委"));
        // Only X01-900001 gets the provincial letter, as " 省外" with its space is not matched.
        frame->actPreGGW->trigger();
        QCOMPARE(m_letters->letters().size(), 1);
        QCOMPARE(m_letters->letters()[0].value(QStringLiteral("VarName")).toString(), QStringLiteral("林一"));
    }

    // The organization's view: year choice, numbering and the form.
    void yearChoice() {
        // The organization's view is not tied to one branch, so its title has no branch name.
        TFrameBYS_ALL frame(*m_dm, *m_letters);
        frame.FrameInit();
        QCOMPARE(frame.title(), QStringLiteral("【毕业生党员组织关系转移】"));
        QCOMPARE(frame.shownRows().size(), int(std::size(kBranch)));
        // The panel's graduate is the list's current, selected row.
        QCOMPARE(frame.selectedRows(), QList<int>{0});
        QSignalSpy changed(&frame, &TFrameBYS_ALL::graduationYearChanged);
        int year = kYear;
        // The dialog stub picks the year held in the local variable, which the slot changes
        // between triggers.
        frame.execDialog = [&year](QDialog& dialog) {
            static_cast<TDlgYear&>(dialog).setYear(year);
            return int(QDialog::Accepted);
        };
        // Picking the year already in force emits no signal and writes no setting.
        frame.actBYND->trigger(); // the year in force: nothing happens
        QCOMPARE(changed.size(), 0);
        QVERIFY(!m_dm->settings().contains(QStringLiteral("BiYeNianDu")));
        year = 2042;
        // A new year is stored in the settings and in the login, and the list reloads with the 10
        // graduates of 2042.
        frame.actBYND->trigger();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_dm->settings().value(QStringLiteral("BiYeNianDu")).toInt(), 2042);
        QCOMPARE(m_dm->login.BiYeNianDu, 2042);
        QCOMPARE(frame.shownRows().size(), 10);
    }

    // Numbering proposes the year's first or next number and numbers in the
    // order shown; a failure restores the numbers the server holds.
    void numbering() {
        TFrameBYS_ALL frame(*m_dm, *m_letters);
        watch(frame);
        frame.FrameInit();
        // Before anything is numbered the proposal is the year's first number.
        QCOMPARE(frame.proposedStart(), QStringLiteral("30010001"));
        QString start;
        QString proposed;
        frame.execDialog = [&](QDialog& dialog) {
            auto& d = static_cast<TDlgBH&>(dialog);
            proposed = d.edtStart->text();
            d.edtStart->setText(start);
            return int(QDialog::Accepted);
        };
        // After sorting, rows 0 to 2 are X01-900005, X01-900004 and X01-900003.
        frame.sortByColumn(0); // numbers descending: 900005 900004 900003 …
        frame.selectRows({0, 1, 2});
        start = QStringLiteral("30010007");
        // The dialog shows the proposal first, then the stub overrides it with the chosen start.
        frame.actXiaoNei->trigger();
        QCOMPARE(proposed, QStringLiteral("30010001"));
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("编号成功！"));
        // Numbers follow the order shown, so row 0 gets 30010007 and row 2 gets 30010009.
        QCOMPARE(frame.cellText(0, 14), QStringLiteral("30010007"));
        QCOMPARE(frame.cellText(2, 14), QStringLiteral("30010009"));
        QCOMPARE(stored(QStringLiteral(
                     "Select XiaoNeiID from Stud_BiYe where DY_ID='X01-900005' and NianDu=2030")),
                 QStringLiteral("30010007"));
        // The next proposal is one past the highest number given, 30010009 + 1.
        QCOMPARE(frame.proposedStart(), QStringLiteral("30010010"));

        // A start that outgrows the column fails on the second row: nothing stays.
        m_messages.clear();
        frame.selectRows({0, 1, 2});
        // 99999999 fits, but the next row's 100000000 has nine digits, so the second row fails.
        start = QStringLiteral("99999999");
        frame.actXiaoNei->trigger();
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].text, QStringLiteral("保存数据时出现错误！"));
        // The first row's new number is rolled back with the failure, so the server still holds
        // 30010007.
        QCOMPARE(stored(QStringLiteral(
                     "Select XiaoNeiID from Stud_BiYe where DY_ID='X01-900005' and NianDu=2030")),
                 QStringLiteral("30010007"));
        // The list shows the numbers the server holds again, and nothing is left pending.
        QCOMPARE(frame.cellText(0, 14), QStringLiteral("30010007"));
        QCOMPARE(frame.cellText(1, 14), QStringLiteral("30010008"));
        QVERIFY(!frame.isDirty());

        // The same three rows are still selected; a start that is not a number is refused before
        // anything is written.
        start = QStringLiteral("3001A");
        frame.actXiaoNei->trigger();
        QVERIFY(m_messages.shown().last().text.contains(QStringLiteral("不是有效的整数")));
    }

    // Both views and the numbering dialog, to look at (CORVEXA_SCREENSHOTS=DIR);
    // the last registration form written stays in the export folder there.
    void screenshots() {
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        // The export folder points at the screenshot folder so the last registration form written
        // stays there, and it is restored at the end.
        m_dm->settings().setValue(QStringLiteral("ExportDir"), shots);
        auto branch = branchFrame();
        branch->resize(1100, 650);
        branch->show();
        branch->selectRows({0, 3});
        QTest::qWait(20);
        QVERIFY(branch->grab().save(shots + QStringLiteral("/graduates-branch.png")));
        branch->actPreXX->trigger();
        QString error;
        // The letters collected by the trigger above are rendered with the school template into
        // one PDF.
        const auto school = office::LetterTemplate::load(m_letters->templatePath(LetterKind::School), &error);
        QVERIFY2(school, qPrintable(error));
        QVERIFY2(office::writeLettersPdf(*school, m_letters->letters(),
                                         shots + QStringLiteral("/letters.pdf"), &error),
                 qPrintable(error));
        // 2043 has 25 graduates, so the organization's view shows a long list.
        m_dm->login.BiYeNianDu = 2043;
        TFrameBYS_ALL all(*m_dm, *m_letters);
        all.FrameInit();
        all.resize(1100, 650);
        all.show();
        all.selectRows({2});
        QTest::qWait(20);
        QVERIFY(all.grab().save(shots + QStringLiteral("/graduates-all.png")));
        TDlgBH numbering;
        numbering.show();
        QTest::qWait(20);
        QVERIFY(numbering.grab().save(shots + QStringLiteral("/graduates-numbering.png")));
        // The registration form asks before writing, and the scripted Yes lets it go ahead.
        m_messages.script({MessageAnswer::Yes});
        all.writeRegistrationForm();
        m_dm->settings().setValue(QStringLiteral("ExportDir"), m_dir.filePath(QStringLiteral("out")));
    }

    // The registration form: nine rows stand ready, more are inserted; the
    // regions are counted trimmed.
    void registrationForm_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("graduates");
        // 2040 has no graduates, yet the form still shows its nine ready rows.
        QTest::newRow("none") << 2040 << 0;
        QTest::newRow("nine") << 2041 << 9;
        QTest::newRow("ten") << 2042 << 10;
        QTest::newRow("twenty-five") << 2043 << 25;
        QTest::newRow("the branch fixture") << kYear << 5;
    }
    void registrationForm() {
        QFETCH(int, year);
        QFETCH(int, graduates);
        m_dm->login.BiYeNianDu = year;
        TFrameBYS_ALL frame(*m_dm, *m_letters);
        frame.FrameInit();
        m_messages.script({MessageAnswer::Yes});
        // The action is enabled by hand so the form is written even when the year has no
        // graduates.
        frame.actDengjiBiao->setEnabled(true);
        frame.writeRegistrationForm();
        QCOMPARE(m_messages.shown().last().text,
                 QString::number(graduates) +
                     QStringLiteral("名毕业生党员组织关系介绍信转移登记表 已经成功输出！"));
        office::WordDocument form({m_dir.path(), nullptr});
        // The form just written is the last file handed to the user.
        QVERIFY(form.newDocument(m_files.opened.last()));
        // One header row plus the nine ready rows, or one row per graduate when there are more,
        // for example 1 + 25 = 26 for 2043.
        QCOMPARE(form.tableRowCount(1), 1 + std::max(9, graduates));
        int outside = 0, inside = 0;
        for (int i = 0; i < graduates; ++i) {
            // Graduate i sits on table row i + 2, below the header; column 5 holds the region.
            const QString region = form.cellText(1, i + 2, 5);
            QCOMPARE(region, region.trimmed());
            outside += region == u"省外";
            inside += region == u"校内";
        }
        // For the branch fixture, X01-900001 and the trimmed " 省外" leave the province, and
        // X01-900005 stays inside.
        int expectedOutside = 2, expectedInside = 1; // the branch fixture: " 省外" counts
        if (year != kYear) {
            expectedOutside = expectedInside = 0;
            // Mirrors graduatesOf: for 25 graduates that gives 9 leaving and 3 inside (5, 10 and
            // 20), since 15 already counts as leaving.
            for (int i = 0; i < graduates; ++i) {
                expectedOutside += i % 3 == 0;
                expectedInside += i % 3 != 0 && i % 5 == 0;
            }
        }
        QCOMPARE(outside, expectedOutside);
        QCOMPARE(inside, expectedInside);
        // The summary paragraph repeats the totals counted from the table.
        QCOMPARE(form.bookmarkParagraphText(QStringLiteral("bk_Wai")),
                 QStringLiteral("毕业生党员总数：%1 人；其中组织关系转往省外：%2 人，转往校内：%3 人。")
                     .arg(graduates)
                     .arg(outside)
                     .arg(inside));
        // Row 2 column 2 is the first graduate's member type, written only when there is a
        // graduate.
        if (graduates > 0) QCOMPARE(form.cellText(1, 2, 2), QStringLiteral("正式"));
    }
};

QTEST_MAIN(TestGraduates)
#include "tst_graduates.moc"
