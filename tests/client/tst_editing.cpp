// Every screen that edits a member's transfer data, driven through the one
// editing mechanism against a real server: the same cases for each screen
// (type, then another row, a sort, a reload, leaving, printing; too-long
// texts typed and pasted; an unreadable date over a stored one; a list with
// no rows), each checking what the server holds and what the screen shows.
#include "clientfixture.h"
#include "data/dateedit.h"
#include "data/editcontroller.h"
#include "data/listview.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "org/frameorg.h"
#include "org/orgmemberpage.h"
#include "org/orgpopulation.h"
#include "org/orgtransfer.h"
#include "transfer/dlgjiansaody.h"
#include "transfer/framegraduates.h"
#include "transfer/framemobile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
const int kYear = 2030;
// The fixture's members: graduates of the branch in kYear and decreased
// from the organization in the work year, each with a receiving unit and a
// receipt date stored.
const char* const kMembers[] = {"X01-970001", "X01-970002", "X01-970003"};
const QString kUnit = QStringLiteral("某研究所");
const QString kReceipt = QStringLiteral("2030-06-01");

// What a case needs of one screen.
struct Screen {
    std::shared_ptr<QWidget> frame;
    EditController* edit = nullptr;
    QLineEdit* unit = nullptr; // the receiving unit (100 bytes)
    QString unitCaption;
    DateEdit* receipt = nullptr;
    ListView* list = nullptr;
    QList<QAction*> rowActions; // off without a current row
    std::function<void()> reload;
    std::function<bool()> leave;
    std::function<void()> print;
    std::function<int()> letters; // letters made by the last print
    std::function<QString()> letterUnit;

    QString shownId() const { return list->key(list->currentRow()); }
    void select(const QString& id) const { list->setCurrentRow(list->rowOfKey(id)); }
};
enum class ScreenKind { BranchGraduates, AllGraduates, OrgDecreased };
} // namespace

Q_DECLARE_METATYPE(ScreenKind)

class TestEditing : public QObject, testing::ClientFixture {
    Q_OBJECT
    std::unique_ptr<LetterService> m_letters;
    QString m_branch;

    QString stored(const char* id, const char* field) {
        return m_server.scalar(QStringLiteral("Select %1 from Stud_DYInfo where DY_ID='%2'")
                                   .arg(QLatin1String(field), QLatin1String(id)));
    }
    QString storedDate(const char* id) { return stored(id, "HuiZhiRQ").left(10); }
    void resetMembers() {
        for (const char* id : kMembers)
            exec(QStringLiteral(
                     "Update Stud_DYInfo Set QianYueDW='%1',HuiZhi=1,HuiZhiRQ='%2' where DY_ID='%3'")
                     .arg(kUnit, kReceipt, QLatin1String(id)));
    }
    QStringList texts(MessageKind kind) const {
        QStringList out;
        for (const auto& shown : m_messages.shown())
            if (shown.kind == kind) out << shown.text;
        return out;
    }

    Screen open(ScreenKind kind) {
        Screen s;
        auto letters = [this](Screen& screen) {
            screen.letters = [this] { return int(m_letters->letters().size()); };
            screen.letterUnit = [this] {
                return m_letters->letters().isEmpty()
                           ? QString()
                           : m_letters->letters().first().value("VarTo").toString();
            };
        };
        if (kind == ScreenKind::OrgDecreased) {
            m_dm->set(u"CDS_XSJS_ALL").close(); // read afresh, with the fixture's rows
            auto frame = std::make_shared<TFrameDZZ>(*m_dm, studentOrganization());
            frame->resize(1100, 700);
            frame->FrameInit();
            frame->openPage(TFrameDZZ::Decreased);
            OrgTransferPanel* panel = frame->transferPanel();
            panel->setLetterService(m_letters.get());
            OrgMemberPage* page = frame->memberPage(TFrameDZZ::Decreased);
            s.frame = frame;
            s.edit = &panel->editing();
            s.unit = panel->findChild<QLineEdit*>(QStringLiteral("QianYueDW"));
            s.unitCaption = QStringLiteral("转往单位名称");
            s.receipt = panel->findChild<DateEdit*>(QStringLiteral("HuiZhiRQ"));
            s.list = page->list();
            s.rowActions = {panel->actReceipt};
            s.reload = [page] { page->refresh(); };
            s.leave = [f = frame.get()] { return f->FrameCanLeave(); };
            s.print = [panel] { panel->printLetters(LetterKind::School); };
            letters(s);
            return s;
        }
        std::shared_ptr<TFrameBYS> frame;
        if (kind == ScreenKind::AllGraduates) {
            auto all = std::make_shared<TFrameBYS_ALL>(*m_dm, *m_letters);
            s.reload = [f = all.get()] { f->refresh(); };
            frame = all;
        } else {
            frame = std::make_shared<TFrameBYS>(*m_dm, *m_letters, [this] {
                return GraduateBranch{QStringLiteral("测试支部"), m_branch};
            });
            s.reload = [f = frame.get()] {
                if (f->FrameCanLeave()) f->FrameShow(); // another branch, as the tree asks
            };
        }
        frame->resize(1100, 700);
        frame->FrameInit();
        s.frame = frame;
        s.edit = &frame->editing();
        s.unit = qobject_cast<QLineEdit*>(frame->editor(QStringLiteral("QianYueDW")));
        s.unitCaption = QStringLiteral("接收单位");
        s.receipt = qobject_cast<DateEdit*>(frame->editor(QStringLiteral("HuiZhiRQ")));
        s.list = qobject_cast<ListView*>(frame->listWidget());
        s.rowActions = {frame->actHuiZhi, frame->actExport};
        s.leave = [f = frame.get()] { return f->FrameCanLeave(); };
        s.print = [f = frame.get()] { f->printLetters(LetterKind::School); };
        letters(s);
        return s;
    }

    // Keys with their texts, Chinese ones too.
    static void type(QWidget* widget, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Types after what the receiving unit holds.
    static void typeUnit(const Screen& s, const QString& text) {
        s.unit->setFocus();
        s.unit->end(false);
        type(s.unit, text);
    }

public:
    TestEditing() : ClientFixture(QDate(2030, 7, 10)) {}

private slots:
    void initTestCase() {
        QVERIFY2(startServer(), qPrintable(m_error));
        m_branch = m_server.scalar(QStringLiteral("Select Min(ZB_ID) from DZB_XS where DZZ_ID='01'"));
        QVERIFY(!m_branch.isEmpty());
        int n = 0;
        for (const char* id : kMembers) {
            exec(QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,Sex,DangYuanLX,DWQuYu,DW_DZZ) VALUES "
                                "('%1','编辑%2','女','正式','省外','某党委')")
                     .arg(QLatin1String(id))
                     .arg(++n));
            exec(QStringLiteral(
                     "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu) VALUES ('%1','01','%2',%3)")
                     .arg(QLatin1String(id), m_branch)
                     .arg(kYear));
        }
        resetMembers();
        m_dm = startedModule(QStringLiteral("admin"));
        QVERIFY(m_dm);
        // Decreased in the work year.
        n = 0;
        for (const char* id : kMembers)
            exec(QStringLiteral("Insert into Stud_JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoLX,JianSaoRQ) VALUES "
                                "('%1','01','%2','转出','%3-03-0%4')")
                     .arg(QLatin1String(id), m_branch)
                     .arg(m_dm->login.WorkYear)
                     .arg(++n));
        m_letters = std::make_unique<LetterService>(*m_dm, m_dm->login.ReportDir);
        m_letters->load();
        m_letters->execDialog = [](QDialog&) {};
    }
    void init() {
        m_messages.clear();
        m_messages.script({});
        m_dm->login.GL_BiYeSh = true;
        m_dm->login.GL_JieShaoXin = true;
        m_dm->login.BiYeNianDu = kYear;
        resetMembers();
    }

    void screens_data() {
        QTest::addColumn<ScreenKind>("kind");
        QTest::newRow("graduates of a branch") << ScreenKind::BranchGraduates;
        QTest::newRow("graduates of the organization") << ScreenKind::AllGraduates;
    }

    // A list that shows records shows one of them as its current, selected
    // row, the one the panel shows; another row stores the edits first.
    void typeThenOtherRow_data() { screens_data(); }
    void typeThenOtherRow() {
        QFETCH(ScreenKind, kind);
        const Screen s = open(kind);
        QVERIFY(s.unit && s.receipt && s.list);
        QVERIFY(s.list->currentRow() >= 0);
        QVERIFY(s.list->isRowSelected(s.list->currentRow()));
        QVERIFY(s.edit->currentRecord() >= 0);
        for (QAction* action : s.rowActions)
            QVERIFY(action->isEnabled());
        s.select(QString::fromLatin1(kMembers[0]));
        QCOMPARE(s.shownId(), QString::fromLatin1(kMembers[0]));
        typeUnit(s, QStringLiteral("甲"));
        QVERIFY(s.edit->isPending());
        s.select(QString::fromLatin1(kMembers[1]));
        QCOMPARE(s.shownId(), QString::fromLatin1(kMembers[1]));
        QCOMPARE(s.unit->text(), kUnit);
        QCOMPARE(stored(kMembers[0], "QianYueDW"), kUnit + QStringLiteral("甲"));
        QCOMPARE(stored(kMembers[1], "QianYueDW"), kUnit);
        QVERIFY(!s.edit->isPending());
        QVERIFY(m_messages.shown().isEmpty());
    }

    // A sort keeps the record being edited current; its save stores the
    // edits on that member and no other.
    void typeThenSort_data() { screens_data(); }
    void typeThenSort() {
        QFETCH(ScreenKind, kind);
        const Screen s = open(kind);
        s.select(QString::fromLatin1(kMembers[1]));
        typeUnit(s, QStringLiteral("乙"));
        s.list->sortBy(0);
        s.list->sortBy(0);
        QCOMPARE(s.shownId(), QString::fromLatin1(kMembers[1]));
        QCOMPARE(s.unit->text(), kUnit + QStringLiteral("乙"));
        QVERIFY(s.edit->save());
        QCOMPARE(stored(kMembers[1], "QianYueDW"), kUnit + QStringLiteral("乙"));
        QCOMPARE(stored(kMembers[0], "QianYueDW"), kUnit);
        QCOMPARE(stored(kMembers[2], "QianYueDW"), kUnit);
    }

    // Reloading, leaving and printing ask "是否保存修改？": 取消 stays with
    // the edits, 否 drops them, 是 stores them.
    void typeThenLeave_data() {
        QTest::addColumn<ScreenKind>("kind");
        QTest::addColumn<QString>("how");
        for (const char* how : {"reload", "leave", "print"}) {
            QTest::addRow("graduates of a branch, %s", how) << ScreenKind::BranchGraduates << how;
            QTest::addRow("graduates of the organization, %s", how) << ScreenKind::AllGraduates << how;
        }
    }
    void typeThenLeave() {
        QFETCH(ScreenKind, kind);
        QFETCH(QString, how);
        const Screen s = open(kind);
        s.select(QString::fromLatin1(kMembers[2]));
        typeUnit(s, QStringLiteral("丙"));
        auto act = [&] {
            if (how == u"reload")
                s.reload();
            else if (how == u"leave")
                s.leave();
            else
                s.print();
        };
        const QString asked = QStringLiteral("是否保存修改？");

        m_messages.script({MessageAnswer::Cancel});
        act();
        QCOMPARE(texts(MessageKind::Confirm).value(0), asked);
        QVERIFY(s.edit->isPending());
        QCOMPARE(s.shownId(), QString::fromLatin1(kMembers[2]));
        QCOMPARE(s.unit->text(), kUnit + QStringLiteral("丙"));
        QCOMPARE(stored(kMembers[2], "QianYueDW"), kUnit);

        // 否: dropped; a letter shows what the server holds.
        m_messages.clear();
        m_messages.script({MessageAnswer::No, MessageAnswer::Yes});
        if (how == u"print") s.select(QString::fromLatin1(kMembers[2]));
        act();
        QCOMPARE(texts(MessageKind::Confirm).value(0), asked);
        QVERIFY(!s.edit->isPending());
        QCOMPARE(stored(kMembers[2], "QianYueDW"), kUnit);
        s.select(QString::fromLatin1(kMembers[2]));
        QCOMPARE(s.unit->text(), kUnit);
        if (how == u"print") QCOMPARE(s.letterUnit(), kUnit);

        // 是: stored before the reload, the leaving or the letter.
        s.select(QString::fromLatin1(kMembers[2]));
        typeUnit(s, QStringLiteral("丁"));
        m_messages.clear();
        m_messages.script({MessageAnswer::Yes, MessageAnswer::Yes});
        act();
        QCOMPARE(stored(kMembers[2], "QianYueDW"), kUnit + QStringLiteral("丁"));
        QVERIFY(!s.edit->isPending());
        if (how == u"print") QCOMPARE(s.letterUnit(), kUnit + QStringLiteral("丁"));
    }

    // A text reaches the field's width and no further as it is typed (the
    // field shows it is full); what is shown is what is stored. A longer text
    // pasted is refused whole, named by the field's caption and width.
    void tooLongText_data() { screens_data(); }
    void tooLongText() {
        QFETCH(ScreenKind, kind);
        const Screen s = open(kind);
        s.select(QString::fromLatin1(kMembers[0]));
        s.unit->setFocus();
        s.unit->selectAll();
        type(s.unit, QString(51, QChar(u'长')));
        QCOMPARE(s.unit->text(), QString(50, QChar(u'长')));
        QCOMPARE(fieldMark(s.unit), FieldMark::Full);
        QVERIFY(s.edit->save());
        QCOMPARE(stored(kMembers[0], "QianYueDW"), s.unit->text());
        QVERIFY(m_messages.shown().isEmpty());

        s.unit->selectAll();
        QTest::keyClick(s.unit, Qt::Key_Backspace);
        QVERIFY(fieldMark(s.unit) != FieldMark::Full);
        s.unit->insert(QString(51, QChar(u'贴'))); // as a paste puts it in
        QCOMPARE(s.unit->text(), QString());
        QTRY_COMPARE(texts(MessageKind::Warning).size(), 1);
        const QString said = texts(MessageKind::Warning).first();
        QVERIFY2(said.contains(s.unitCaption) && said.contains(u"100"), qPrintable(said));
        QVERIFY(!said.contains(u"QianYueDW"));
        s.edit->cancel();
        QCOMPARE(s.unit->text(), QString(50, QChar(u'长')));
    }

    // A date that cannot be read stays in the field, marked; the record and
    // the server keep the stored date, a save and a row change are refused
    // with the reason, and cancelling shows the stored date again.
    void unreadableDate_data() { screens_data(); }
    void unreadableDate() {
        QFETCH(ScreenKind, kind);
        const Screen s = open(kind);
        s.select(QString::fromLatin1(kMembers[1]));
        QCOMPARE(s.receipt->text(), kReceipt);
        const QString typed = QStringLiteral("2026年11月3日");
        s.receipt->setFocus();
        s.receipt->selectAll();
        QTest::keyClick(s.receipt, Qt::Key_Backspace);
        type(s.receipt, typed);
        QTest::keyClick(s.receipt, Qt::Key_Return);
        QCOMPARE(s.receipt->text(), typed);
        QCOMPARE(fieldMark(s.receipt), FieldMark::Unreadable);
        QCOMPARE(texts(MessageKind::Warning).size(), 1);
        QVERIFY(texts(MessageKind::Warning).first().contains(typed));
        QCOMPARE(s.receipt->date(), QDate::fromString(kReceipt, Qt::ISODate));

        m_messages.clear();
        QVERIFY(!s.edit->save());
        QCOMPARE(texts(MessageKind::Warning).size(), 1);
        QVERIFY(texts(MessageKind::Warning).first().contains(u"收到回执日期"));
        QCOMPARE(storedDate(kMembers[1]), kReceipt);
        s.select(QString::fromLatin1(kMembers[0]));
        QTRY_COMPARE(s.shownId(), QString::fromLatin1(kMembers[1]));
        QCOMPARE(s.receipt->text(), typed);

        s.edit->cancel();
        QCOMPARE(s.receipt->text(), kReceipt);
        QCOMPARE(fieldMark(s.receipt), FieldMark::None);
        QCOMPARE(storedDate(kMembers[1]), kReceipt);
    }

    // A refused save leaves the edits pending and shown.
    void refusedSave_data() { screens_data(); }
    void refusedSave() {
        QFETCH(ScreenKind, kind);
        const Screen s = open(kind);
        s.select(QString::fromLatin1(kMembers[0]));
        typeUnit(s, QStringLiteral("戊"));
        m_server.stop();
        QVERIFY(!s.edit->save());
        QVERIFY(s.edit->isPending());
        QCOMPARE(s.unit->text(), kUnit + QStringLiteral("戊"));
        QString error;
        QVERIFY2(m_server.restart(&error), qPrintable(error));
        m_messages.clear();
        QVERIFY(s.edit->save());
        QCOMPARE(stored(kMembers[0], "QianYueDW"), kUnit + QStringLiteral("戊"));
    }

    // With no rows there is no current record: the panel is empty and every
    // row action is off.
    void noCurrentRow_data() { screens_data(); }
    void noCurrentRow() {
        QFETCH(ScreenKind, kind);
        const int year = m_dm->login.BiYeNianDu;
        m_dm->login.BiYeNianDu = 1990;
        // The organization's decreased members of the year lent to another organization.
        exec(QStringLiteral("Update Stud_JianSao Set DZZ_ID='zz' where DZZ_ID='01'"));
        auto back = qScopeGuard([&] {
            m_dm->login.BiYeNianDu = year;
            exec(QStringLiteral("Update Stud_JianSao Set DZZ_ID='01' where DZZ_ID='zz'"));
        });
        const Screen s = open(kind);
        QCOMPARE(s.list->rowCount(), 0);
        QCOMPARE(s.edit->currentRecord(), -1);
        QCOMPARE(s.unit->text(), QString());
        QVERIFY(s.unit->isReadOnly());
        for (QAction* action : s.rowActions)
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    }

    // The full field, the unreadable date and the save question, to look at
    // (CORVEXA_SCREENSHOTS=DIR).
    void screenshots() {
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        const Screen s = open(ScreenKind::AllGraduates);
        s.frame->resize(1100, 650);
        s.frame->show();
        s.select(QString::fromLatin1(kMembers[0]));
        s.unit->setFocus();
        s.unit->selectAll();
        type(s.unit, QString(51, QChar(u'满')));
        s.receipt->setFocus();
        s.receipt->selectAll();
        type(s.receipt, QStringLiteral("2026年11月3日"));
        QTest::keyClick(s.receipt, Qt::Key_Return);
        QTest::qWait(20);
        QVERIFY(s.frame->grab().save(shots + QStringLiteral("/editing-marks.png")));
        s.receipt->revert();
        // The real boxes, grabbed while they are open and answered 取消.
        DialogMessageService boxes;
        installMessageService(&boxes);
        auto grabBox = [](const QString& file) {
            QTimer::singleShot(200, [file] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                box->grab().save(file);
                QTest::keyClick(box, Qt::Key_Escape);
            });
        };
        grabBox(shots + QStringLiteral("/editing-save-question.png"));
        const bool left = s.leave();
        s.unit->selectAll();
        QTest::keyClick(s.unit, Qt::Key_Backspace);
        grabBox(shots + QStringLiteral("/editing-paste-refused.png"));
        s.unit->insert(QString(51, QChar(u'贴')));
        QTest::qWait(500);
        installMessageService(&m_messages);
        QVERIFY(!left);
        s.edit->cancel();
    }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
