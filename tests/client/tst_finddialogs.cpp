// The find windows against a real server with the demo records and a few
// members of our own: full and partial matches by name and by application-form
// number, the journals of earlier years, quotes in the typed text, the rights
// of the account, the refusals, and a double click that opens the member in a
// real main window. Also the graduation-year dialog.
#include "app/formmain.h"
#include "clientfixture.h"
#include "data/services.h"
#include "frames/dlgyear.h"
#include "frames/groupbar.h"
#include "members/finddialog.h"
#include "members/memberframe.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Collects the first column of every row and sorts it, so a comparison does not depend on the
// order in which the rows arrive.
QStringList ids(const ListView* list) {
    QStringList out;
    for (int i = 0; i < list->rowCount(); ++i)
        out << list->text(i, 0);
    out.sort();
    return out;
}
// Reads one row's text in column order, one entry per column the model reports, for comparison
// with an expected row.
QStringList rowTexts(const ListView* list, int row) {
    QStringList out;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        out << list->text(row, c);
    return out;
}
// Reads the horizontal header captions in column order, the same way rowTexts reads a row.
QStringList headerTexts(const ListView* list) {
    QStringList out;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        out << list->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}
// Checks the models of a dialog's lists while it lives; the testers go before
// the lists, whose models announce a reset while they are destroyed.
class ModelWatch {
public:
    // Puts a tester on the check list and the four result lists of each population: ten models in
    // all, each watched until this object is destroyed.
    explicit ModelWatch(FindMemberDialog& dialog) {
        for (bool staff : {false, true}) {
            watch(dialog.checkList(staff)->model());
            for (int category = 0; category < 4; ++category)
                watch(dialog.resultList(staff, category)->model());
        }
    }

private:
    // QtTest reporting makes any inconsistency a model shows, such as a bad row count or a reset
    // signal out of order, fail the test that is running.
    void watch(QAbstractItemModel* model) {
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    // Owned here, so the testers are destroyed together with the ModelWatch and never outlive it.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};
// Sets the text, picks the exact or the partial radio button, then clicks find; whatever the
// dialog reports is recorded by m_messages.
void search(FindMemberDialog& dialog, const QString& text, bool exact) {
    dialog.edtText->setText(text);
    (exact ? dialog.rbExact : dialog.rbPart)->setChecked(true);
    dialog.btnFind->click();
}
} // namespace

// Each test uses the fixture's server with demo records; the members added in initTestCase are
// shared by every test.
class TestFindDialogs : public QObject, testing::ClientFixture {
    Q_OBJECT
    int m_settingsFiles = 0;
    // Two branches of organization 01 and one of 02, per population.
    QString m_branch[2][2], m_otherBranch[2], m_orgName;

    // Each call numbers a new settings file (s1.ini, s2.ini, ...), so modules started by different
    // tests never share stored settings.
    std::unique_ptr<TDM> startedModule(const QString& user) {
        return ClientFixture::startedModule(user, QStringLiteral("demo"),
                                            QStringLiteral("s%1.ini").arg(++m_settingsFiles));
    }
    // A find window with its models checked.
    struct Watched {
        // Declared before watch: watch is built from *dialog, so the dialog must exist first, and
        // members are destroyed in reverse order, so the testers go before the lists.
        std::unique_ptr<FindMemberDialog> dialog;
        ModelWatch watch{*dialog};
        // The arrow and star operators let a test use a Watched just like a pointer to the dialog.
        FindMemberDialog* operator->() const { return dialog.get(); }
        FindMemberDialog& operator*() const { return *dialog; }
    };
    // A form-number search uses TDlgFindZYS and a name search uses TDlgFindDY; the Watched built
    // from the moved pointer starts watching the dialog's models at once.
    static Watched dialog(bool byFormNumber, TDM& dm) {
        std::unique_ptr<FindMemberDialog> d;
        if (byFormNumber)
            d = std::make_unique<TDlgFindZYS>(dm);
        else
            d = std::make_unique<TDlgFindDY>(dm);
        return Watched{std::move(d)};
    }
    // The population's table prefix, joined to names such as DYInfo, XianYou and JianSao.
    static QString prefix(bool staff) { return QString::fromLatin1(staff ? "Staff_" : "Stud_"); }
    // Builds a member id from the population letter, the organization and a number; for example
    // id(true, "01", 1) gives "Z01-990001".
    static QString id(bool staff, const char* org, int n) {
        return QString::fromLatin1(staff ? "Z" : "X") + QLatin1String(org) + QStringLiteral("-99000") +
               QString::number(n);
    }
    // Adds a member's personal row, then either a current-member row when journal is empty or a
    // decrease row dated journal with the type 毕业转出; any failed statement fails the test with the
    // server's error.
    void addMember(bool staff, const QString& id, const QString& name, const QString& formNumber,
                   const QString& org, const QString& branch, const QString& journal) {
        QString error;
        QVERIFY2(m_server.exec(
                     QStringLiteral("Insert into %1DYInfo (DY_ID,Name,Sex,JiGuan,ZYS_No) VALUES "
                                    "(%2,%3,'男','江苏南京',%4)")
                         .arg(prefix(staff), TDM::quoted(id), TDM::quoted(name), TDM::quoted(formNumber)),
                     &error),
                 qPrintable(error));
        // Left without its closing parenthesis so that each of the two rows below can finish it
        // with its own remaining values.
        const QString values = QStringLiteral("(%1,'%2','%3'").arg(TDM::quoted(id), org, branch);
        const QString row =
            journal.isEmpty()
                ? QStringLiteral("XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES %1,0)").arg(values)
                : QStringLiteral("JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoRQ,JianSaoLX) VALUES "
                                 "%1,'%2','毕业转出')")
                      .arg(values, journal);
        // The prefix picks the population's table, for example Stud_XianYou or Zhigong-side
        // Staff_JianSao.
        QVERIFY2(m_server.exec(QStringLiteral("Insert into ") + prefix(staff) + row, &error),
                 qPrintable(error));
    }

private slots:
    // Starts the server with the demo records, keeps the name of organization 01, and for each
    // population picks two branches of 01 and the highest-numbered branch of 02 before adding six
    // members per population.
    void initTestCase() {
        QVERIFY2(startServer({}, kDemo), qPrintable(m_error));
        m_orgName = m_server.scalar(QStringLiteral("Select DZZ_Name from DZZ_List where DZZ_ID='01'"));
        for (bool staff : {false, true}) {
            const QString table = QString::fromLatin1(staff ? "DZB_ZG" : "DZB_XS");
            const QStringList own = m_server.column(
                QStringLiteral("Select ZB_ID from %1 where DZZ_ID='01' order by ZB_ID").arg(table));
            // Two branches of organization 01 are needed, because members 5 and 6 are put in the
            // second one.
            QVERIFY(own.size() >= 2);
            m_branch[staff][0] = own[0];
            m_branch[staff][1] = own[1];
            m_otherBranch[staff] =
                m_server.scalar(QStringLiteral("Select Max(ZB_ID) from %1 where DZZ_ID='02'").arg(table));
            // The same name and number in another organization is never found.
            addMember(staff, id(staff, "01", 1), QStringLiteral("隗冬"), QStringLiteral("QZX-7701"),
                      QStringLiteral("01"), m_branch[staff][0], {});
            // Member 2's name and form number contain member 1's, so a partial search finds both
            // while an exact search finds only member 1.
            addMember(staff, id(staff, "01", 2), QStringLiteral("小隗冬梅"), QStringLiteral("QZX-77012"),
                      QStringLiteral("01"), m_branch[staff][0], {});
            // Member 3 copies member 1 exactly but belongs to organization 02, so every search
            // that lists it would show an extra id.
            addMember(staff, id(staff, "02", 3), QStringLiteral("隗冬"), QStringLiteral("QZX-7701"),
                      QStringLiteral("02"), m_otherBranch[staff], {});
            // Member 4 has quotes in both the name and the form number, which the searches must
            // treat as ordinary characters.
            addMember(staff, id(staff, "01", 4), QStringLiteral("奥'尼尔"), QStringLiteral("QZX'88"),
                      QStringLiteral("01"), m_branch[staff][0], {});
            // Left long before the work year.
            addMember(staff, id(staff, "01", 5), QStringLiteral("隗冬青"), QStringLiteral("QZX-5501"),
                      QStringLiteral("01"), m_branch[staff][1], QStringLiteral("2019-06-30"));
            // Left in the work year.
            addMember(staff, id(staff, "01", 6), QStringLiteral("隗春"), QStringLiteral("QZX-6601"),
                      QStringLiteral("01"), m_branch[staff][1], QStringLiteral("2026-03-01"));
        }
        // One admin module shared by the tests that do not need an account of their own.
        m_dm = startedModule(QStringLiteral("admin"));
        QVERIFY(m_dm);
    }
    // Clearing before each test means a test counts only the messages it caused.
    void init() { m_messages.clear(); }

    // Full matches find only the exact text, partial ones every text that
    // contains it; a quote in the text is part of it. Only the organization's
    // own members are found.
    void matching_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("byFormNumber");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("found");
        for (bool staff : {false, true}) {
            const char* who = staff ? "staff" : "students";
            QTest::addRow("%s, full name", who) << staff << false << true << "隗冬" << QList<int>{1};
            QTest::addRow("%s, part of names", who) << staff << false << false << "隗冬" << QList<int>{1, 2};
            QTest::addRow("%s, full form number", who)
                << staff << true << true << "QZX-7701" << QList<int>{1};
            // The spaces around the text are expected to make no difference: the hits are the same
            // as for the bare number.
            QTest::addRow("%s, part of form numbers", who)
                << staff << true << false << " QZX-7701 " << QList<int>{1, 2};
            QTest::addRow("%s, name with a quote", who)
                << staff << false << true << "奥'尼尔" << QList<int>{4};
            QTest::addRow("%s, part with a quote", who) << staff << false << false << "奥'" << QList<int>{4};
            // "X'8" is part of member 4's form number QZX'88.
            QTest::addRow("%s, form number with a quote", who)
                << staff << true << false << "X'8" << QList<int>{4};
            // No member is named just 隗, so an exact search for it finds nothing, though it is
            // still a completed search with its notice.
            QTest::addRow("%s, nobody", who) << staff << false << true << "隗" << QList<int>{};
        }
    }
    // Every search here must give exactly one notice, 查找完成！, list only organization 01's expected
    // ids on the current page, and leave the first page in front.
    void matching() {
        QFETCH(bool, staff);
        QFETCH(bool, byFormNumber);
        QFETCH(bool, exact);
        QFETCH(QString, text);
        QFETCH(QList<int>, found);
        auto d = dialog(byFormNumber, *m_dm);
        search(*d, text, exact);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Info);
        QCOMPARE(m_messages.shown().at(0).text, QStringLiteral("查找完成！"));
        QStringList expected;
        for (int n : found)
            expected << id(staff, "01", n);
        ListView* list = d->resultList(staff, Current);
        QCOMPARE(ids(list), expected);
        QCOMPARE(d->pages->currentIndex(), 0);
        if (found.isEmpty()) return;

        // The columns of a hit.
        QStringList header{"党员ID", "姓名", "性别", "籍贯", "二级党组织", "党支部", "党组织ID", "党支部ID"};
        // expected is sorted, so expected[0] is the lowest id among the hits; its row is found by
        // key because the list may hold it anywhere.
        const int hit = list->rowOfKey(expected[0]);
        QVERIFY(hit >= 0);
        const QString branchName =
            m_server.scalar(QStringLiteral("Select ZB_Name from %1 where ZB_ID='%2'")
                                .arg(QString::fromLatin1(staff ? "DZB_ZG" : "DZB_XS"), m_branch[staff][0]));
        QStringList row{
            expected[0],
            m_server.scalar(
                QStringLiteral("Select Name from %1DYInfo where DY_ID='%2'").arg(prefix(staff), expected[0])),
            "男",
            "江苏南京",
            m_orgName,
            branchName,
            "01",
            m_branch[staff][0]};
        // A form-number search shows one extra column, the form number, at position 4 of both the
        // header and the row.
        if (byFormNumber) {
            header.insert(4, QStringLiteral("入党志愿书编号"));
            row.insert(4, m_server.scalar(QStringLiteral("Select ZYS_No from %1DYInfo where DY_ID='%2'")
                                              .arg(prefix(staff), expected[0])));
        }
        QCOMPARE(headerTexts(list), header);
        QCOMPARE(rowTexts(list, hit), row);
    }

    // The journals are searched in every year: a member who left years ago
    // is on the decreased page.
    void earlierYearsAreSearched_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }
    // Member 5 left years before the work year, yet an exact search still finds him on the
    // decreased page and not on the current one; a partial search finds both leavers.
    void earlierYearsAreSearched() {
        QFETCH(bool, staff);
        auto d = dialog(false, *m_dm);
        search(*d, QStringLiteral("隗冬青"), true);
        QCOMPARE(ids(d->resultList(staff, Decreased)), QStringList{id(staff, "01", 5)});
        QCOMPARE(ids(d->resultList(staff, Current)), QStringList());
        search(*d, QStringLiteral("隗"), false);
        QCOMPARE(ids(d->resultList(staff, Decreased)), QStringList({id(staff, "01", 5), id(staff, "01", 6)}));
    }

    // An account with one population's right searches that population only;
    // unticked categories hide their pages.
    void rights_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("staff");
        QTest::newRow("students only") << "xuesheng" << false;
        QTest::newRow("staff only") << "zhigong" << true;
    }
    // The xuesheng and zhigong accounts each hold one population's right: only their own check
    // list is enabled, fully ticked, with its four pages shown and the first of them in front.
    void rights() {
        QFETCH(QString, user);
        QFETCH(bool, staff);
        auto dm = startedModule(user);
        QVERIFY(dm);
        auto d = dialog(false, *dm);
        CategoryCheckList* own = d->checkList(staff);
        CategoryCheckList* other = d->checkList(!staff);
        QVERIFY(own->isEnabled());
        QVERIFY(!other->isEnabled());
        QCOMPARE(own->tickedCount(), 4);
        QCOMPARE(other->tickedCount(), 0);
        for (int category = 0; category < 4; ++category) {
            QVERIFY(d->pages->isTabVisible(FindMemberDialog::pageOf(staff, category)));
            QVERIFY(!d->pages->isTabVisible(FindMemberDialog::pageOf(!staff, category)));
        }
        QCOMPARE(d->pages->currentIndex(), FindMemberDialog::pageOf(staff, Current));

        // With Current unticked, the search hides that page and brings the PreReview page to the
        // front, while the decreased page still lists both leavers.
        own->setTicked(Current, false);
        search(*d, QStringLiteral("隗"), false);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).text, QStringLiteral("查找完成！"));
        QVERIFY(!d->pages->isTabVisible(FindMemberDialog::pageOf(staff, Current)));
        QVERIFY(d->pages->isTabVisible(FindMemberDialog::pageOf(staff, Decreased)));
        QCOMPARE(d->pages->currentIndex(), FindMemberDialog::pageOf(staff, PreReview));
        QCOMPARE(ids(d->resultList(staff, Decreased)), QStringList({id(staff, "01", 5), id(staff, "01", 6)}));
        QVERIFY(ids(d->resultList(staff, Current)).isEmpty());
        for (int category = 0; category < 4; ++category)
            QVERIFY(ids(d->resultList(!staff, category)).isEmpty());
    }

    // Refusals send nothing: the lists and pages of the last search stay.
    void refusals_data() {
        QTest::addColumn<bool>("byFormNumber");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("untickAll");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << false << "  " << false << "请输入要查找党员的姓名。";
        QTest::newRow("no form number") << true << "" << false << "请输入要查找入党志愿书编号。";
        QTest::newRow("no category") << false << "隗春" << true << "请指定查找范围！";
    }
    // A valid partial search comes first and gives two student hits; the refused search that
    // follows must raise one error and leave those hits and all eight pages as they were.
    void refusals() {
        QFETCH(bool, byFormNumber);
        QFETCH(QString, text);
        QFETCH(bool, untickAll);
        QFETCH(QString, message);
        auto d = dialog(byFormNumber, *m_dm);
        search(*d, byFormNumber ? QStringLiteral("QZX-7701") : QStringLiteral("隗冬"), false);
        m_messages.clear();
        const QStringList before = ids(d->resultList(false, Current));
        QCOMPARE(before.size(), 2);
        // The untickAll term in the inner condition stops the loop at once for the rows that keep
        // every category ticked.
        for (bool staff : {false, true})
            for (int category = 0; untickAll && category < 4; ++category)
                d->checkList(staff)->setTicked(category, false);
        search(*d, text, false);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().at(0).kind, MessageKind::Error);
        QCOMPARE(m_messages.shown().at(0).text, message);
        QCOMPARE(ids(d->resultList(false, Current)), before);
        for (int page = 0; page < 8; ++page)
            QVERIFY(d->pages->isTabVisible(page));
    }

    // The main window keeps each find window with what it shows.
    void windowIsKept() {
        // Closing the find window only hides it: triggering the action again shows the same
        // instance, with its text, its radio choice and its two hits still there.
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.setAskBeforeClose(false);
        window.show();
        window.action("actTool_FindDY")->trigger();
        auto* byName = window.findChild<TDlgFindDY*>();
        QVERIFY(byName);
        ModelWatch watch(*byName);
        QVERIFY(byName->isVisible());
        QVERIFY(!byName->isModal());
        search(*byName, QStringLiteral("隗冬"), false);
        byName->btnClose->click();
        QVERIFY(!byName->isVisible());
        window.action("actTool_FindZYS")->trigger();
        auto* byForm = window.findChild<TDlgFindZYS*>();
        QVERIFY(byForm);
        QCOMPARE(byForm->windowTitle(), QStringLiteral("查找入党志愿书"));
        window.action("actTool_FindDY")->trigger();
        // Exactly one TDlgFindDY exists after a second trigger, so no new window was made.
        QCOMPARE(window.findChildren<TDlgFindDY*>().size(), 1);
        QVERIFY(byName->isVisible());
        QCOMPARE(byName->edtText->text(), QStringLiteral("隗冬"));
        QVERIFY(byName->rbPart->isChecked());
        QCOMPARE(byName->resultList(false, Current)->rowCount(), 2);
    }

    // A double click on a hit shows the member frame of his branch on his
    // category's page with his row selected.
    void doubleClickShowsTheMember_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("branch");
        QTest::addColumn<bool>("byFormNumber");
        QTest::newRow("student, current, by name") << false << int(Current) << 1 << 0 << false;
        QTest::newRow("staff, decreased this year, by form number")
            << true << int(Decreased) << 6 << 1 << true;
    }
    // Finds one member by exact name or form number, then double-clicks his row and expects one
    // showMember signal and the member frame for his branch, with his row current and selected.
    void doubleClickShowsTheMember() {
        QFETCH(bool, staff);
        QFETCH(int, category);
        QFETCH(int, member);
        QFETCH(int, branch);
        QFETCH(bool, byFormNumber);
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.setAskBeforeClose(false);
        window.show();
        window.action(byFormNumber ? "actTool_FindZYS" : "actTool_FindDY")->trigger();
        auto* d = window.findChild<FindMemberDialog*>();
        QVERIFY(d);
        ModelWatch watch(*d);
        // Waiting for the window to be exposed lets the mouse events below reach a laid-out
        // viewport.
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const QString memberId = id(staff, "01", member);
        const QString field = QString::fromLatin1(byFormNumber ? "ZYS_No" : "Name");
        search(*d,
               m_server.scalar(QStringLiteral("Select %1 from %2DYInfo where DY_ID='%3'")
                                   .arg(field, prefix(staff), memberId)),
               true);
        ListView* list = d->resultList(staff, category);
        // The page is brought to the front so the row's rectangle is on screen for the clicks.
        d->pages->setCurrentIndex(FindMemberDialog::pageOf(staff, category));
        QCOMPARE(list->rowCount(), 1);
        const QRect rect = list->rowRect(0);
        QSignalSpy hits(d, &FindMemberDialog::showMember);
        // A real double click: press, release, then the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(hits.size(), 1);

        auto* frame = qobject_cast<TFrameDY*>(window.currentFrame());
        QVERIFY(frame);
        // The test expects tag 21 for staff and 11 for students, and the page number is the
        // category plus one.
        QCOMPARE(frame->tag(), staff ? 21 : 11);
        QCOMPARE(frame->branchId(), m_branch[staff][branch]);
        QCOMPARE(frame->currentPage(), 1 + category);
        const ListView* shown = frame->list(category);
        const int row = shown->currentRow();
        QVERIFY(row >= 0);
        QCOMPARE(shown->text(row, 0), memberId);
        QVERIFY(shown->isRowSelected(row));
        QVERIFY(window.GroupBar1()->isOpen(staff ? TFormMain::RzGroupStaff : TFormMain::RzGroupStud));
        QVERIFY(window.PanelWork()->isVisible());
    }

    // Pictures of the find windows after a search, to look at (CORVEXA_SCREENSHOTS=DIR).
    void screenshots() {
        // Without CORVEXA_SCREENSHOTS the test is skipped; with it, pictures of both find windows
        // after a partial search and one of the year dialog go to that folder.
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        for (bool byFormNumber : {false, true}) {
            auto d = dialog(byFormNumber, *m_dm);
            d->show();
            search(*d, byFormNumber ? QStringLiteral("QZX") : QStringLiteral("隗"), false);
            QVERIFY(d->grab().save(
                shots + (byFormNumber ? QStringLiteral("/findzys.png") : QStringLiteral("/finddy.png"))));
        }
        TDlgYear year;
        year.show();
        QVERIFY(year.grab().save(shots + QStringLiteral("/year.png")));
    }

    // The year starts at this year unless the caller presets another.
    void yearDialog() {
        {
            // The dialog starts at the year of the fixture clock and accepts 2000 to 2100; a
            // preset year survives the click on 确定.
            TDlgYear year;
            QCOMPARE(year.windowTitle(), QStringLiteral("设置毕业生毕业年度"));
            QVERIFY(year.isModal());
            QCOMPARE(year.year(), 2026);
            QCOMPARE(year.edtYear->minimum(), 2000);
            QCOMPARE(year.edtYear->maximum(), 2100);
            year.setYear(2031);
            year.show();
            // The title has room beside the window's icon and buttons.
            QVERIFY(year.width() >= year.fontMetrics().horizontalAdvance(year.windowTitle()) + 100);
            for (QPushButton* button : year.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("确定")) button->click();
            QCOMPARE(year.result(), int(QDialog::Accepted));
            QCOMPARE(year.year(), 2031);
        }
        // Moving the fixture clock moves the default year; the clock is then put back so later
        // tests see the same year as before.
        m_clock.setToday(QDate(2030, 1, 2));
        TDlgYear year;
        QCOMPARE(year.year(), 2030);
        m_clock.setToday(QDate(2026, 7, 10));
    }
};

QTEST_MAIN(TestFindDialogs)
#include "tst_finddialogs.moc"
