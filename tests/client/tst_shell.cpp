// The program's shell with real widgets against a real server: the login
// dialog's answers and settings, the main window's rights, group toggles and
// frame switching. CORVEXA_SCREENSHOTS=DIR saves the main window as a picture.
#include "app/dlglogin.h"
#include "app/dlgmodify.h"
#include "app/formmain.h"
#include "app/splash.h"
#include "clientfixture.h"
#include "data/services.h"
#include "frames/dlgyear.h"
#include "frames/formcode.h"
#include "frames/groupbar.h"
#include "frames/placeholderframe.h"
#include "members/memberframe.h"
#include "org/branchtree.h"
#include "org/frameorg.h"
#include "query/templateframe.h"
#include "transfer/framegraduates.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

using testing::NoShell;

// Runs against the server started once in initTestCase. Each test builds its own data module with
// a settings file name of its own, so login values remembered in one test never reach the next.
// m_messages holds the messages shown so far and can be given scripted answers.
class TestShell : public QObject, testing::ClientFixture {
    Q_OBJECT
    int m_settingsFiles = 0;

    // The counter is raised before use, so the first call gives velmor1.ini, the second
    // velmor2.ini, and so on; no name repeats within a run.
    QString nextSettingsName() { return QStringLiteral("velmor%1.ini").arg(++m_settingsFiles); }
    // A module that is not logged in, for tests that drive the login dialog or DirectLogin
    // themselves.
    std::unique_ptr<TDM> module() { return offlineModule(nextSettingsName()); }
    // Hides the fixture's version of the same name: the password is always "demo" and the settings
    // file always a fresh one, so only the user varies.
    std::unique_ptr<TDM> startedModule(const QString& user) {
        return ClientFixture::startedModule(user, QStringLiteral("demo"), nextSettingsName());
    }
    // Sets the texts exactly as given, blanks included, and presses nothing, so the trimming a
    // test checks is the dialog's own.
    static void type(TDlgLogin& dialog, const QString& user, const QString& password, const QString& host) {
        dialog.edtUser->setText(user);
        dialog.edtPSWD->setText(password);
        dialog.EditIP->setText(host);
    }

private slots:
    // A single server with the demo data serves every test in this class.
    void initTestCase() { QVERIFY2(startServer({}, kDemo), qPrintable(m_error)); }
    // Clears the recorded messages before each test, so counts such as shown().size() and
    // positions such as at(1) cover only the current test's messages.
    void init() { m_messages.clear(); }

    // Each answer of the server gives its message; only a good login closes.
    void loginAnswers_data() {
        // message stays empty for the rows where the login is accepted.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        // The typed password "DEMO " must be accepted and kept as "DEMO": the trailing blank is
        // dropped, the case is kept, and the server still matches the password "demo".
        QTest::newRow("ok, password in other case with a blank") << "admin"
                                                                 << "DEMO " << true << "";
        QTest::newRow("unknown user") << "nobody"
                                      << "demo" << false << "该用户名不存在！";
        QTest::newRow("wrong password") << "admin"
                                        << "nope" << false << "用户名密码不正确！";
        // tingyong must exist in the demo data with correct credentials, so that the
        // disabled-account message is the one reached.
        QTest::newRow("disabled") << "tingyong"
                                  << "demo" << false
                                  << "登录信息正确，但目前该帐号被禁用，不能登录到系统。\n\n请与管理员联系";
    }
    // Each row gets a new module and dialog. Both result() and visibility are checked, because a
    // refused login must leave the dialog open for another try.
    void loginAnswers() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        auto dm = module();
        TDlgLogin dialog(*dm);
        dialog.show();
        // Points the dialog at the test server instead of its default host.
        type(dialog, user, password, m_server.address());
        dialog.BitBtn1->click();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog.isVisible(), !accepted);
        if (accepted) {
            // A good login shows no message and copies the name as typed into dm->login.
            QVERIFY(m_messages.shown().isEmpty());
            QCOMPARE(dm->login.LoginName, user);
            QCOMPARE(dm->login.LoginPSWD, QStringLiteral("DEMO"));
        } else {
            // A refused login shows exactly one message, the row's text.
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(m_messages.shown().at(0).text, message);
        }
    }

    // The fourth failed attempt closes the dialog; an unreachable server counts too.
    void fourthFailureEnds() {
        auto dm = module();
        TDlgLogin dialog(*dm);
        dialog.show();
        type(dialog, QStringLiteral("admin"), QStringLiteral("wrong"), m_server.address());
        // Trace: attempt 1 uses a wrong password; attempt 2 uses port 1 on localhost, which cannot
        // be reached; attempt 3 returns to the server, still with the wrong password; attempt 4
        // closes the dialog. It stays visible after attempts 1 to 3.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            if (attempt == 2) dialog.EditIP->setText(QStringLiteral("127.0.0.1:1"));
            if (attempt == 3) dialog.EditIP->setText(m_server.address());
            dialog.BitBtn1->click();
            QCOMPARE(dialog.isVisible(), attempt < 4);
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Message 1 comes from attempt 2, so the unreachable host gets its own connection text and
        // still counts as a failure.
        QVERIFY(m_messages.shown().at(1).text.startsWith(QStringLiteral("连接数据库服务器时出现错误")));
    }

    // The login values are written only with "记住登录信息", in their names.
    void settingsOnlyWhenRemembered() {
        // Each pass gets a new module and so a new settings file. The remembered pass therefore
        // cannot read values from the other pass, and the first pass can show that nothing was
        // written.
        for (bool remember : {false, true}) {
            auto dm = module();
            {
                TDlgLogin dialog(*dm);
                QCOMPARE(dialog.EditIP->text(), QStringLiteral("127.0.0.1"));
                QCOMPARE(dialog.SpinYear->value(), 2026);
                // The user has a leading blank, the password blanks on both sides, and the host a
                // trailing one; the login must still be accepted.
                type(dialog, QStringLiteral(" admin"), QStringLiteral(" demo "), m_server.address() + u' ');
                dialog.SpinYear->setValue(2025);
                dialog.chkSave->setChecked(remember);
                dialog.BitBtn1->click();
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
            }
            SettingsStore& store = dm->settings();
            // SaveInfo is present only when the box was ticked; without it, no other key is
            // checked.
            QCOMPARE(store.contains(QStringLiteral("SaveInfo")), remember);
            if (!remember) continue;
            // The user name is stored with its leading blank, while the password and host are
            // stored trimmed. The year is the 2025 chosen in the spin box, not the default.
            QCOMPARE(store.value(QStringLiteral("UserName")).toString(), QStringLiteral(" admin"));
            QCOMPARE(store.value(QStringLiteral("UserPSWD")).toString(), QStringLiteral("demo"));
            QCOMPARE(store.value(QStringLiteral("workyear")).toInt(), 2025);
            QCOMPARE(store.value(QStringLiteral("SrvIP")).toString(), m_server.address());
            // A second dialog on the same module reads the stored values back: the box ticked, "
            // admin" and 2025.
            TDlgLogin again(*dm);
            QVERIFY(again.chkSave->isChecked());
            QCOMPARE(again.edtUser->text(), QStringLiteral(" admin"));
            QCOMPARE(again.SpinYear->value(), 2025);
        }
    }

    // A user with only the staff right sees no student entries.
    void rightsDecideWhatIsShown_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("students");
        QTest::addColumn<bool>("staff");
        // Per the columns, zhigong holds only the staff right and xuesheng only the student right.
        QTest::newRow("both") << "admin" << true << true;
        QTest::newRow("staff only") << "zhigong" << false << true;
        QTest::newRow("students only") << "xuesheng" << true << false;
    }
    void rightsDecideWhatIsShown() {
        QFETCH(QString, user);
        QFETCH(bool, students);
        QFETCH(bool, staff);
        auto dm = startedModule(user);
        QVERIFY(dm);
        TFormMain window(*dm);
        GroupBar* bar = window.GroupBar1();
        // The Stud and BYS groups follow the student right and the Staff group the staff right.
        // The SQL and TJ groups show for all three users.
        QCOMPARE(bar->isGroupVisible(TFormMain::RzGroupStud), students);
        QCOMPARE(bar->isGroupVisible(TFormMain::RzGroupBYS), students);
        QCOMPARE(bar->isGroupVisible(TFormMain::RzGroupStaff), staff);
        QVERIFY(bar->isGroupVisible(TFormMain::RzGroupSQL));
        QVERIFY(bar->isGroupVisible(TFormMain::RzGroupTJ));
        // The query, statistics and code entries of a population follow that population's right;
        // actSQL_DZB and actView_SQL stay available to each user.
        QCOMPARE(window.action("actSQL_XS")->isVisible(), students);
        QCOMPARE(window.action("actTJ_XS")->isVisible(), students);
        QCOMPARE(window.action("actSQL_ZG")->isVisible(), staff);
        QCOMPARE(window.action("actTool_Code")->isVisible(), students);
        QVERIFY(window.action("actSQL_DZB")->isVisible());
        QVERIFY(window.action("actView_SQL")->isEnabled());
        QCOMPARE(window.action("actTool_CheckXS")->isVisible(), students); // hidden, not greyed
        QCOMPARE(window.action("actTool_CheckZG")->isVisible(), staff);
        // A tree gets one root with the right and none without it. The student root must also hold
        // at least one branch.
        QCOMPARE(window.TreeViewStud()->topLevelItemCount(), students ? 1 : 0);
        QCOMPARE(window.TreeViewStaff()->topLevelItemCount(), staff ? 1 : 0);
        if (students) QVERIFY(window.TreeViewStud()->topLevelItem(0)->childCount() > 0);
        QCOMPARE(window.StatusUser()->text(), QStringLiteral("登录用户：") + user);
    }

    // Twice hides the side panel, a third time shows it with the same group.
    void viewActionsToggleTheSidePanel() {
        // Trace: the panel starts hidden; the first trigger shows it with the student group open,
        // the second hides it, and the third shows it again with the same group.
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.show();
        QAction* stud = window.action("actView_Stud");
        QVERIFY(!window.PanelGroup()->isVisible());
        stud->trigger();
        QVERIFY(window.PanelGroup()->isVisible());
        QVERIFY(window.GroupBar1()->isOpen(TFormMain::RzGroupStud));
        stud->trigger();
        QVERIFY(!window.PanelGroup()->isVisible());
        stud->trigger();
        QVERIFY(window.PanelGroup()->isVisible());
        QVERIFY(window.GroupBar1()->isOpen(TFormMain::RzGroupStud));
        // Another group's view action keeps the panel shown and swaps the open group, closing the
        // student one.
        window.action("actView_SQL")->trigger();
        QVERIFY(window.PanelGroup()->isVisible());
        QVERIFY(window.GroupBar1()->isOpen(TFormMain::RzGroupSQL));
        QVERIFY(!window.GroupBar1()->isOpen(TFormMain::RzGroupStud));
    }

    // One instance per frame class; the operations in their order; closing a
    // group hides the work panel whatever frame is current.
    void frameSwitching() {
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        // A frame that records how it is driven stands in for the query frame.
        window.registerFrame(31, [](QWidget* parent) {
            return new TFramePlaceholder(31, QStringLiteral("数据查询"), parent);
        });
        window.show();
        window.action("actView_SQL")->trigger();
        window.action("actSQL_XS")->trigger();
        auto* query = qobject_cast<TFramePlaceholder*>(window.currentFrame());
        QVERIFY(query);
        QCOMPARE(query->tag(), 31);
        QCOMPARE(query->FrameKind, QStringLiteral("XS"));
        QVERIFY(window.PanelWork()->isVisible());
        // A second query entry reuses the same instance and only changes FrameKind. This gives one
        // FrameInit followed by one FrameShow per entry.
        window.action("actSQL_XSYS")->trigger();
        QCOMPARE(window.currentFrame(), query);
        QCOMPARE(query->FrameKind, QStringLiteral("XSYS"));
        QCOMPARE(query->calls, QStringList({"FrameInit", "FrameShow", "FrameShow"}));

        // Closing the query group hides the work panel even though the query frame is still
        // current.
        window.action("actView_Stud")->trigger();
        QVERIFY(!window.PanelWork()->isVisible()); // the query group closed
        QTreeWidget* tree = window.TreeViewStud();
        // A branch node opens the member frame, tag 11, after the query frame received FrameLeave.
        // The delete-branch action is enabled on a branch and disabled on the root, which opens
        // tag 10.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        TFrameBasic* member = window.currentFrame();
        QCOMPARE(member->tag(), 11);
        QCOMPARE(query->calls.last(), QStringLiteral("FrameLeave"));
        QVERIFY(window.action("actStud_DelZB")->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(window.currentFrame()->tag(), 10);
        QVERIFY(!window.action("actStud_DelZB")->isEnabled());

        // Returning to a query entry shows the same placeholder again, and the member frame stays
        // registered as the instance for tag 11.
        window.action("actView_SQL")->trigger();
        window.action("actSQL_DZB")->trigger();
        QCOMPARE(window.currentFrame(), query);
        QCOMPARE(query->calls.last(), QStringLiteral("FrameShow"));
        QCOMPARE(window.frameInstance(11), member);

        // Runs only when the variable names a directory: the window is set to 1280x800, the second
        // branch is opened, and a 50 ms wait lets it paint before the grab.
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (!shots.isEmpty()) {
            window.resize(1280, 800);
            window.action("actView_Stud")->trigger();
            tree->setCurrentItem(tree->topLevelItem(0)->child(1));
            QTest::qWait(50);
            window.grab().save(shots + QStringLiteral("/mainwindow.png"));
        }
    }

    // The graduates' tree opens the branch's and the organization's views; a
    // new graduates' year renames the root and builds the branches anew.
    void graduatesYearRebuildsTree() {
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.show();
        QTreeWidget* tree = window.TreeViewBYS();
        QVERIFY(tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->childCount() > 0);
        // A branch node of the graduates' tree opens tag 51, whose title begins with the node's
        // text.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QCOMPARE(window.currentFrame()->tag(), 51);
        QVERIFY(window.currentFrame()->title().startsWith(tree->topLevelItem(0)->child(0)->text(0)));
        tree->setCurrentItem(tree->topLevelItem(0));
        auto* all = qobject_cast<TFrameBYS_ALL*>(window.currentFrame());
        QVERIFY(all);
        // Replaces the year dialog's run, so it returns Accepted with 2099 without being shown.
        all->execDialog = [](QDialog& dialog) {
            static_cast<TDlgYear&>(dialog).setYear(2099);
            return int(QDialog::Accepted);
        };
        // After the new year the single root carries the 2099 title, has no branches, stays
        // current, and the same frame instance remains shown.
        all->actBYND->trigger();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("2099 年度毕业生党员"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QCOMPARE(window.currentFrame(), all);
    }

    // "关闭本窗口" leaves the organization's node selected; a click on it opens
    // the frame again, as Enter on it does.
    void closedFrameOpensAgainFromItsNode_data() {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("students, click") << false << false;
        QTest::newRow("staff, click") << true << false;
        QTest::newRow("students, Enter") << false << true;
    }
    void closedFrameOpensAgainFromItsNode() {
        QFETCH(bool, staff);
        QFETCH(bool, byKey);
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        // The window is sized and exposed before any mouse click, so that the root's rectangle
        // lies on screen.
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.action(staff ? "actView_Staff" : "actView_Stud")->trigger();
        QTreeWidget* tree = staff ? window.TreeViewStaff() : window.TreeViewStud();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        tree->setCurrentItem(root);
        auto* organization = qobject_cast<TFrameDZZ*>(window.currentFrame());
        QVERIFY(organization);
        // The work panel hides, but the root stays the current item, so selecting it again gives
        // no change of item. Reopening must therefore come from the click or from Return.
        organization->choose(QStringLiteral("关闭本窗口"));
        QVERIFY(window.PanelWork()->isHidden());
        QCOMPARE(tree->currentItem(), root);
        if (byKey) {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
        } else {
            // Clicks in viewport coordinates, at the centre of the root's rectangle.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
        }
        // The same organization frame instance comes back and is visible.
        QVERIFY(!window.PanelWork()->isHidden());
        QCOMPARE(window.currentFrame(), organization);
        QVERIFY(organization->isVisible());
    }

    // The query and statistics entries show the template frames with their kind.
    void templateFrames() {
        // Each template entry gives a TFrameTemplates with its kind and title: query entries use
        // tag 31 and statistics entries tag 41, in separate instances.
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.show();
        window.action("actView_SQL")->trigger();
        window.action("actSQL_ZGXZ")->trigger();
        auto* query = qobject_cast<TFrameTemplates*>(window.currentFrame());
        QVERIFY(query);
        QCOMPARE(query->tag(), 31);
        QCOMPARE(query->FrameKind, QStringLiteral("ZGXZ"));
        QCOMPARE(query->title(), QStringLiteral("职工新增党员查询"));
        window.action("actView_TongJi")->trigger();
        window.action("actTJ_DZB")->trigger();
        auto* stats = qobject_cast<TFrameTemplates*>(window.currentFrame());
        QVERIFY(stats && stats != query);
        QCOMPARE(stats->tag(), 41);
        QCOMPARE(stats->FrameKind, QStringLiteral("TJDZB"));
        QCOMPARE(stats->title(), QStringLiteral("党支部书记统计"));
        QVERIFY(window.PanelWork()->isVisible());
        // The template frame's own close action hides the work panel.
        stats->actClose->trigger();
        QVERIFY(!window.PanelWork()->isVisible());
    }

    // A frame that cannot be left keeps the tree's selection where it was.
    void frameCanLeaveKeepsTheSelection() {
        // A placeholder whose FrameCanLeave records each call and returns mayLeave, which starts
        // false.
        struct StayingFrame : TFramePlaceholder {
            using TFramePlaceholder::TFramePlaceholder;
            bool FrameCanLeave() override {
                calls << QStringLiteral("FrameCanLeave");
                return mayLeave;
            }
            bool mayLeave = false;
        };
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        StayingFrame* staying = nullptr;
        // Registered under tag 10, the tag the student root opens. The pointer is captured by
        // reference and stays null until the window builds the frame.
        window.registerFrame(10, [&](QWidget* parent) {
            return staying = new StayingFrame(10, QStringLiteral("党委"), parent);
        });
        window.show();
        window.action("actView_Stud")->trigger();
        QTreeWidget* tree = window.TreeViewStud();
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(staying);
        QCOMPARE(window.currentFrame(), staying);
        // Refused: FrameCanLeave is the last call, the tree's selection goes back to the root, and
        // the frame stays. Once mayLeave is set, the same move opens tag 11 and FrameLeave
        // follows.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QCOMPARE(staying->calls.last(), QStringLiteral("FrameCanLeave"));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QCOMPARE(window.currentFrame(), staying);
        staying->mayLeave = true;
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QCOMPARE(window.currentFrame()->tag(), 11);
        QCOMPARE(staying->calls.last(), QStringLiteral("FrameLeave"));
    }

    // Each check of the account dialog keeps it open with its message.
    void accountChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password1");
        QTest::addColumn<QString>("password2");
        QTest::addColumn<QString>("message");
        // The name has a trailing blank, and the account it names already exists in the demo data.
        QTest::newRow("name taken") << "xuesheng "
                                    << "new"
                                    << "new"
                                    << "用户名: xuesheng  已经存在，请更改新的用户名！";
        QTest::newRow("repetition differs") << "admin"
                                            << "new"
                                            << "neu"
                                            << "新口令与重复口令不一致，请重新输入口令！";
        // A second password of only a blank counts as empty.
        QTest::newRow("empty") << "ADMIN"
                               << ""
                               << " "
                               << "口令不能为空，请重新输入口令！";
        // Six Chinese characters at two bytes each make 12 bytes, over the width of 10.
        QTest::newRow("name too wide")
            << "账号名称过长"
            << "new"
            << "new"
            << "“登录名”有12个字节，超出了10个字节的宽度（一个汉字占两个字节），请缩短后再保存。";
        // Eleven ASCII characters make 11 bytes, one over the width.
        QTest::newRow("password too wide")
            << "admin"
            << "12345678901"
            << "12345678901"
            << "“新口令”有11个字节，超出了10个字节的宽度（一个汉字占两个字节），请缩短后再保存。";
        // The user's own name in other case is accepted, and "New " matches "new", so the
        // repetition is compared trimmed and without case.
        QTest::newRow("fine, case of the name only") << "ADMIN"
                                                     << "New "
                                                     << "new"
                                                     << "";
    }
    // The dialog opens with the current name and with the password as the module holds it: "DEMO"
    // after a login with "demo".
    void accountChecks() {
        QFETCH(QString, name);
        QFETCH(QString, password1);
        QFETCH(QString, password2);
        QFETCH(QString, message);
        auto dm = startedModule(QStringLiteral("admin"));
        TDlgModify dialog(*dm);
        QCOMPARE(dialog.edtOldName->text(), QStringLiteral("admin"));
        QCOMPARE(dialog.edtNewPSWD1->text(), QStringLiteral("DEMO"));
        dialog.show();
        dialog.edtNewName->setText(name);
        dialog.edtNewPSWD1->setText(password1);
        dialog.edtNewPSWD2->setText(password2);
        // accept() runs the dialog's checks. It ends Accepted only for the row with no message;
        // otherwise the last message shown is the row's.
        dialog.accept();
        QCOMPARE(dialog.result() == QDialog::Accepted, message.isEmpty());
        if (!message.isEmpty()) QCOMPARE(m_messages.shown().last().text, message);
    }

    // A changed account: both values stored together, the settings and the
    // login values follow, and the next login uses the new password.
    void accountChange() {
        // User 90 is made for this test, so the admin account that the other tests log in with
        // stays unchanged.
        QVERIFY(m_server.exec(QStringLiteral(
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
            "VALUES (90,'zhanghu','old','01',1,0,1)")));
        auto dm = module();
        // Logs in without the dialog or the window.
        DirectLogin login(m_server.address(), QStringLiteral("zhanghu"), QStringLiteral("old"), 2026);
        NoShell shell;
        QVERIFY(dm->startUp(login, shell));
        // The name has blanks around it and the passwords differ in case. The change is accepted;
        // the stored name is trimmed, and the settings keep the first password as typed.
        const bool changed = changeAccount(*dm, nullptr, [](TDlgModify& dialog) {
            dialog.edtNewName->setText(QStringLiteral(" zhanghu2 "));
            dialog.edtNewPSWD1->setText(QStringLiteral("Secret7"));
            dialog.edtNewPSWD2->setText(QStringLiteral("secret7"));
            dialog.accept();
            return dialog.result();
        });
        QVERIFY(changed);
        QCOMPARE(dm->login.LoginName, QStringLiteral("zhanghu2"));
        QCOMPARE(dm->settings().value(QStringLiteral("UserName")).toString(), QStringLiteral("zhanghu2"));
        QCOMPARE(dm->settings().value(QStringLiteral("UserPSWD")).toString(), QStringLiteral("Secret7"));
        QCOMPARE(m_server.scalar(QStringLiteral("Select LoginName from DZZ_Users where UserID=90")),
                 QStringLiteral("zhanghu2"));
        // A second module, with its own settings file, logs in with the new name and the password
        // in capitals, so the new password matches without case.
        auto again = module();
        DirectLogin next(m_server.address(), QStringLiteral("zhanghu2"), QStringLiteral("SECRET7"), 2026);
        QVERIFY(again->startUp(next, shell));
    }

    // Pictures of the smaller windows, to look at (CORVEXA_SCREENSHOTS=DIR).
    void screenshots() {
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        // Without the variable, the test is skipped and nothing is saved.
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        auto dm = startedModule(QStringLiteral("admin"));
        TDlgLogin login(*dm);
        login.show();
        QVERIFY(login.grab().save(shots + QStringLiteral("/login.png")));
        TFormSplash about(true);
        about.show();
        QVERIFY(about.grab().save(shots + QStringLiteral("/about.png")));
        TFormCode codes(*dm);
        codes.show();
        QVERIFY(codes.grab().save(shots + QStringLiteral("/codes.png")));
    }

    // A found member is shown in his branch, page and row; an unknown branch changes nothing.
    void showMember() {
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.show();
        // The first branch of the staff tree, whose id is used for both lookups.
        QTreeWidgetItem* branch = window.TreeViewStaff()->topLevelItem(0)->child(0);
        const QString id = nodeOf(branch).NodeID;
        QVERIFY(
            !window.ShowMemberXS(id, QStringLiteral("张三"), 1)); // a staff branch is not in the student tree
        QVERIFY(window.currentFrame() == nullptr);
        // The staff lookup opens the member frame, tag 21, on that branch. With page argument 2 it
        // is on page 1 + Added, the branch is the current item, and the staff group is open.
        QVERIFY(window.ShowMemberZG(id, QStringLiteral("张三"), 2));
        auto* frame = qobject_cast<TFrameDY*>(window.currentFrame());
        QVERIFY(frame);
        QCOMPARE(frame->tag(), 21);
        QCOMPARE(frame->branchId(), id);
        QCOMPARE(frame->currentPage(), 1 + Added);
        QCOMPARE(window.TreeViewStaff()->currentItem(), branch);
        QVERIFY(window.GroupBar1()->isOpen(TFormMain::RzGroupStaff));
        QVERIFY(window.PanelWork()->isVisible());
    }

    // The close question: anything but Yes keeps the window.
    void closeAsksFirst() {
        auto dm = startedModule(QStringLiteral("admin"));
        TFormMain window(*dm);
        window.show();
        // The scripted answer serves the next question. After No, close() returns false, and the
        // last message has the close title and text.
        m_messages.script({MessageAnswer::No});
        QVERIFY(!window.close());
        QCOMPARE(m_messages.shown().last().title, QStringLiteral("退出系统"));
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("确定要退出本系统吗？"));
        m_messages.script({MessageAnswer::Yes});
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
