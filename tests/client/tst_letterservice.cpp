// The introduction letters against a real server: who gets which letter,
// what a letter holds, the letters a preview shows, and the print settings.
#include "clientfixture.h"
#include "data/dateedit.h"
#include "data/services.h"
#include "office/letterpreview.h"
#include "transfer/dlgprintinfo.h"
#include "transfer/letters.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Every member gets the fixed school number "2601001", provincial number "GZW-7" and unit party
// "某某研究所党委", and only the name and region vary, so the expected VarNo and VarDZZ values in the
// tests below come from here.
LetterMember member(const QString& name, const QString& region) {
    LetterMember m;
    m.schoolNo = QStringLiteral("2601001");
    m.provincialNo = QStringLiteral("GZW-7");
    m.name = name;
    m.memberType = QStringLiteral("正式");
    m.sex = QStringLiteral("女");
    m.age = QStringLiteral("22");
    m.receivingUnit = QStringLiteral("某某研究所");
    m.region = region;
    m.unitParty = QStringLiteral("某某研究所党委");
    return m;
}
} // namespace

// The fixture's start logs in against the server, and m_messages collects the messages the service
// shows; init clears it so each test counts only its own messages.
class TestLetterService : public QObject, testing::ClientFixture {
    Q_OBJECT

private slots:
    // When start fails, m_error holds the reason, and QVERIFY2 prints it.
    void initTestCase() { QVERIFY2(start(QStringLiteral("admin"), {}, kDemo), qPrintable(m_error)); }
    void init() { m_messages.clear(); }

    // Who gets which letter, and to whom the school letter is addressed.
    void lettersByRegion_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("school");
        QTest::addColumn<bool>("provincial");
        QTest::addColumn<QString>("schoolAddressee");
        // A member leaving the province gets both letters, and the school letter then goes to the
        // provincial organisation instead of the unit party. "暂留学校" gets neither letter. An empty
        // region and "校内" get only the school letter, addressed to the member's own unit party.
        QTest::newRow("leaving the province") << "省外" << true << true << "中共vo省委高校工委组织处";
        QTest::newRow("staying at the school") << "暂留学校" << false << false << "";
        QTest::newRow("no region") << "" << true << false << "某某研究所党委";
        QTest::newRow("inside the school") << "校内" << true << false << "某某研究所党委";
    }
    void lettersByRegion() {
        QFETCH(QString, region);
        QFETCH(bool, school);
        QFETCH(bool, provincial);
        QFETCH(QString, schoolAddressee);
        QCOMPARE(qualifiesFor(LetterKind::School, region), school);
        QCOMPARE(qualifiesFor(LetterKind::Provincial, region), provincial);
        const LetterSettings settings;
        const QDate day(2026, 6, 30);
        const LetterMember m = member(QStringLiteral("林芳"), region);
        if (school) {
            // Each letter carries its own number: the school letter the school number, the
            // provincial letter "GZW-7".
            const QVariantHash v = letterValues(LetterKind::School, m, settings, day);
            QCOMPARE(v.value(QStringLiteral("VarDZZ")).toString(), schoolAddressee);
            QCOMPARE(v.value(QStringLiteral("VarNo")).toString(), QStringLiteral("2601001"));
        }
        if (provincial) {
            const QVariantHash v = letterValues(LetterKind::Provincial, m, settings, day);
            QCOMPARE(v.value(QStringLiteral("VarDZZ")).toString(), QStringLiteral("某某研究所党委"));
            QCOMPARE(v.value(QStringLiteral("VarNo")).toString(), QStringLiteral("GZW-7"));
        }
    }

    // The letter date: today, or the settings' date when they say so.
    void letterDates() {
        LetterSettings settings;
        settings.PrintDate = QDate(2026, 5, 1);
        // With default settings, the passed day 2026-07-10 wins over the stored PrintDate; only
        // after UseCurDate is cleared is 2026-05-01 returned.
        QCOMPARE(letterDate(settings, QDate(2026, 7, 10)), QDate(2026, 7, 10));
        settings.UseCurDate = false;
        QCOMPARE(letterDate(settings, QDate(2026, 7, 10)), QDate(2026, 5, 1));
    }

    // Three members, one staying at the school: two letters, the count with
    // the reminder, and a preview of exactly those two although the letter
    // table already held one; a name too long is cut at whole characters.
    void printedLetters() {
        // This row, already in the letter table, lets the test show that the preview holds only
        // the two new letters and that the table still counts 1 afterwards.
        QVERIFY(m_server.exec(
            QStringLiteral("Insert into DZZ_Report (DZZ_ID,VarName) VALUES ('01','早先的信')")));
        LetterService service(*m_dm, m_dm->login.ReportDir);
        service.load();
        int pages = -1;
        // This callback stands in for running the preview dialog and records its page count. It
        // gives -2 if the dialog has no LetterPreview, and pages stays -1 if no dialog is opened.
        service.execDialog = [&](QDialog& dialog) {
            auto* preview = dialog.findChild<office::LetterPreview*>();
            pages = preview ? preview->pageCount() : -2;
        };
        // A fixed print date makes VarYear and VarMonth read "2026" and "6" whatever the day of
        // the run.
        m_dm->letters.UseCurDate = false;
        m_dm->letters.PrintDate = QDate(2026, 6, 1);
        // The first name has six characters and its expected VarName keeps five. "暂留学校" qualifies
        // for no school letter, so two of the three members are printed.
        const QList<LetterMember> members = {member(QStringLiteral("欧阳娜娜娜娜"), QStringLiteral("省外")),
                                             member(QStringLiteral("张三"), QStringLiteral("暂留学校")),
                                             member(QStringLiteral("李四"), QString())};
        // The return value is the number of letters printed. The one message joins that count with
        // the reminder text passed in.
        QCOMPARE(service.printLetters(LetterKind::School, members,
                                      QStringLiteral("打完介绍信请到组织部核实信息并盖章"), nullptr),
                 2);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].text,
                 QStringLiteral("共有 2满足打印条件的记录！\n\n打完介绍信请到组织部核实信息并盖章"));
        QCOMPARE(pages, 2);
        const QList<QVariantHash> letters = service.letters();
        QCOMPARE(letters.size(), 2);
        QCOMPARE(letters[0].value(QStringLiteral("VarName")).toString(), QStringLiteral("欧阳娜娜娜"));
        QCOMPARE(letters[0].value(QStringLiteral("VarYear")).toString(), QStringLiteral("2026"));
        QCOMPARE(letters[0].value(QStringLiteral("VarMonth")).toString(), QStringLiteral("6"));
        QCOMPARE(letters[1].value(QStringLiteral("VarName")).toString(), QStringLiteral("李四"));
        // The letters are never stored.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from DZZ_Report")), QStringLiteral("1"));

        m_messages.clear();
        pages = -1;
        // The member staying at the school gets no provincial letter, so the result is 0 and the
        // "no records" message is shown. Pages stays -1 because no preview opens.
        QCOMPARE(service.printLetters(LetterKind::Provincial, {members[1]}, {}, nullptr), 0);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].text, QStringLiteral("没有可以打印的记录！"));
        QCOMPARE(pages, -1);
        // m_dm lives for the whole run, so the letter settings are reset for the tests that
        // follow.
        m_dm->letters = LetterSettings{};
    }

    // The print settings: shown from the data module, "默  认" from the
    // organization's record, taken back only with "确  定".
    void printSettings() {
        // These values are set first so the callback can check that the dialog shows them.
        m_dm->letters.DWFrom = QStringLiteral("旧单位");
        m_dm->letters.UseCurDate = true;
        m_dm->letters.DangFei = 7;
        // The callback stands in for running the dialog and returns its result. Any early 0 makes
        // QVERIFY(taken) fail, so the callback checks that the date field is disabled while the
        // current date is used and enabled once that is unchecked.
        const bool taken = editPrintSettings(*m_dm, nullptr, [](TDlgPrintInfo& dialog) {
            if (dialog.edtDWFrom->text() != u"旧单位" || dialog.edtPrintDate->isEnabled()) return 0;
            dialog.chkUseCurDate->setChecked(false);
            if (!dialog.edtPrintDate->isEnabled()) return 0;
            // "默  认" replaces DWFrom and DZZFrom with the organisation's values, here "计算机学院" and
            // "计算机学院党委", and leaves UseCurDate unchecked.
            dialog.findChild<QPushButton*>(QStringLiteral("btnDefault"))->click();
            dialog.spinDangFei->setValue(9);
            dialog.accept();
            return dialog.result();
        });
        QVERIFY(taken);
        QCOMPARE(m_dm->letters.DWFrom, QStringLiteral("计算机学院"));
        QCOMPARE(m_dm->letters.DZZFrom, QStringLiteral("计算机学院党委"));
        QCOMPARE(m_dm->letters.DangFei, 9);
        QVERIFY(!m_dm->letters.UseCurDate);

        // On reject, editPrintSettings returns false and DangFei keeps 9, so the spin box value of
        // 3 is not taken back into the data module.
        QVERIFY(!editPrintSettings(*m_dm, nullptr, [](TDlgPrintInfo& dialog) {
            dialog.spinDangFei->setValue(3);
            dialog.reject();
            return dialog.result();
        }));
        QCOMPARE(m_dm->letters.DangFei, 9);
        m_dm->letters = LetterSettings{};
    }
};

QTEST_MAIN(TestLetterService)
#include "tst_letterservice.moc"
