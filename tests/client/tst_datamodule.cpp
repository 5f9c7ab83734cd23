// The data module against a real server over a temporary database: the
// start-up sequence, the generators, the version check, the settings, the
// edit cycle through the server, failed applies and the transaction bracket.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"

#include <QComboBox>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

// Shell step that records every call in order, so a test can compare what the start-up handed to
// the window and status bar against one expected list.
class RecordingShell : public ShellStep {
public:
    // Each createMainWindow adds its own name, and each setStatus adds its three texts in the
    // order user, organization, work year. One successful start-up therefore leaves four entries.
    QStringList calls;
    void createMainWindow(TDM&) override { calls << QStringLiteral("createMainWindow"); }
    void setStatus(const QString& user, const QString& organization, const QString& workYear) override {
        calls << user << organization << workYear;
    }
};

// The exact text the version check must show when the stored version is newer than the client's.
// It is compared whole, so any change to the module's wording or to the two embedded version
// values breaks the "newer" row of versionCheck.
const QString kVersionMessage = QStringLiteral(
    "有新版本软件可以下载，请到网站上下载新版软件并重新安装！\n\n您当前使用的软件版本是：2008-06-22\n\n"
    "可下载的新版本软件版本是：2009-01-01\n可下载的新版本软件简单描述：修正了打印");

} // namespace

// The tests share one server and database, started in initTestCase. Tests that add rows delete
// them again, so that generator seeds and counts in later tests stay as the seed rows make them.
// Qt runs the slots in declaration order.
class TestDataModule : public QObject, testing::ClientFixture {
    Q_OBJECT
    QString settingsPath() const { return settingsFile(QStringLiteral("velmor.ini")); }

    // Runs the whole start-up with a blank-padded login name over the shared settings file. It
    // returns null, after logging the login's error, when startUp returns false, so callers must
    // QVERIFY the pointer. A DataError thrown by startUp is not caught here.
    std::unique_ptr<TDM> startedModule(RecordingShell* shell = nullptr) {
        auto dm = std::make_unique<TDM>(std::make_unique<SettingsStore>(settingsPath()));
        DirectLogin login(m_server.address(), QStringLiteral(" Admin "), QStringLiteral("demo"), 2026);
        RecordingShell own;
        // Without a caller's shell the local RecordingShell is used. It only needs to live for
        // this call.
        if (!dm->startUp(login, shell ? *shell : own)) {
            qWarning() << "start-up failed:" << login.error();
            return nullptr;
        }
        return dm;
    }

private slots:
    void initTestCase() {
        // User 7 of organization '01' is the one who logs in. The '02' branch and the student ids
        // X02-000999 and Z01-000500 check that the generators skip other organizations and other
        // prefixes. 'Staff_DYInfo ' with a trailing blank (TabID 4) must lose to the exact name
        // (TabID 5). The nationality code '02' is inserted before '01', so the combo's order
        // cannot come from insertion order.
        const QStringList rows = {
            "Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('01','计算机学院党委')",
            "Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('02','图书馆党总支')",
            "Insert into DZZ_Users "
            "(UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,GL_BiYeSh,Usable,"
            "UserOnline,GL_JieShaoXin) VALUES (7,'admin','DEMO','01',1,0,1,1,0,0)",
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) VALUES "
            "(8,'other','demo','02',1,1,1)",
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S02-0005','02',1,'别家的支部')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X01-000123','张三')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X01-000045','李四')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X02-000999','王五')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('Z01-000500','职工号')",
            "Insert into Staff_DYInfo (DY_ID,Name) VALUES ('Z01-000007','赵六')",
            "Insert into Sys_Tables (TabID,TabName) VALUES (3,'Stud_DYInfo')",
            "Insert into Sys_Tables (TabID,TabName) VALUES (4,'Staff_DYInfo ')",
            "Insert into Sys_Tables (TabID,TabName) VALUES (5,'Staff_DYInfo')",
            "Insert into Code_MinZhu (MinZhu_ID,MinZhu) VALUES ('02','蒙古族')",
            "Insert into Code_MinZhu (MinZhu_ID,MinZhu) VALUES ('01','汉族')",
        };
        // startServer reports its reason in m_error, which QVERIFY2 prints.
        QVERIFY2(startServer(rows, kNoDemo), qPrintable(m_error));
    }

    void cleanupTestCase() { m_server.stop(); }
    // Clears the recorded messages so that each test counts only what it showed itself.
    void init() { m_messages.clear(); }

    // The start-up runs its steps in order, sets every parameter it owns and
    // opens only the organization, branch and figure sets.
    void startUpSequence() {
        RecordingShell shell;
        auto dm = std::make_unique<TDM>(std::make_unique<SettingsStore>(settingsPath()));
        QStringList steps;
        // Collects the step names in the order startUp emits them.
        connect(dm.get(), &TDM::startUpStep, this, [&](const QString& s) { steps << s; });
        QStringList opened;
        // Every catalogue set reports its opening, so the test can prove which sets the start-up
        // opens and which it only parameterizes.
        for (RecordSet* set : dm->catalogue().all()) {
            if (set->name() != u"CDS_Temp") // the ad-hoc statements of the start-up
                connect(set, &RecordSet::opened, this, [&opened, set] { opened << set->name(); });
        }
        // The name and the lower-case password both carry blanks, yet the login succeeds against
        // the stored upper-case 'DEMO'. The login values then hold the trimmed name and the stored
        // password.
        DirectLogin login(m_server.address(), QStringLiteral(" Admin "), QStringLiteral(" demo "), 2026);
        QVERIFY2(dm->startUp(login, shell), qPrintable(login.error()));
        // The generators are seeded right after the login, and the settings are loaded last, after
        // the window exists and the user is marked on line.
        QCOMPARE(steps, QStringList({"DoLogin", "seedGenerators", "LoadTableIDs", "CheckVersion",
                                     "createMainWindow", "SetCurUser", "MarkOnline", "LoadSettings"}));
        // Only these five sets are opened; every other set waits for a screen to open it.
        QCOMPARE(opened,
                 QStringList({"CDS_DZZUser", "CDS_DZZ", "CDS_XS_DZB", "CDS_ZG_DZB", "CDS_XSTJ_NianJi"}));
        const LoginValues& v = dm->login;
        QCOMPARE(v.UserID, 7);
        QCOMPARE(v.LoginName, QStringLiteral("Admin"));
        QCOMPARE(v.LoginPSWD, QStringLiteral("DEMO"));
        QCOMPARE(v.DZZ_ID, QStringLiteral("01"));
        QCOMPARE(v.DZZ_Name, QStringLiteral("计算机学院党委"));
        // Derived from DZZ_Name: here the seven-character organization name without its last two
        // characters.
        QCOMPARE(v.XueYuan, QStringLiteral("计算机学院"));
        QCOMPARE(v.WorkYear, 2026);
        QVERIFY(v.GL_XueSheng && !v.GL_ZhiGong && v.GL_BiYeSh && !v.GL_JieShaoXin);
        QCOMPARE(v.StudTabID, 3);
        QCOMPARE(v.StaffTabID, 5); // exactly "Staff_DYInfo"
        // The report directory is built as a path ending in the FixedReport folder with a trailing
        // slash.
        QVERIFY(v.ReportDir.endsWith(QStringLiteral("/FixedReport/")));
        QCOMPARE(shell.calls, QStringList({"createMainWindow", "登录用户：Admin",
                                           "二级党组织：计算机学院党委", "工作年度：2026"}));
        // Parameters of the sets that are opened later.
        auto param = [&](const char* set, const char* name) {
            // Reads a set's parameter as a QVariant. Integers come back as qint64, which is why
            // the comparisons below use qint64.
            return dm->set(QString::fromLatin1(set)).param(QString::fromLatin1(name)).toVariant();
        };
        // Organization-bound sets get the login's DZZ_ID during start-up.
        for (const char* set : {"CDS_ZuanYe", "CDS_BanJi", "CDS_XSLD_Info", "CDS_ZGLD_Info"})
            QCOMPARE(param(set, "ADZZ_ID"), QVariant(QStringLiteral("01")));
        QCOMPARE(param("CDS_SQL", "AUserID"), QVariant(qint64(7)));
        for (const char* set :
             {"CDS_XSXZ_Info", "CDS_XSXZ_List", "CDS_XSJS_Info", "CDS_XSJS_BiYe", "CDS_XSJS_List",
              "CDS_ZGXZ_Info", "CDS_ZGXZ_List", "CDS_ZGJS_Info", "CDS_ZGJS_List", "CDS_ZGXZ_ALL",
              "CDS_ZGJS_ALL", "CDS_XSXZ_ALL", "CDS_XSJS_ALL"}) {
            QCOMPARE(param(set, "AYear"), QVariant(qint64(2026)));
            QCOMPARE(param(set, "ADZZ_ID"), QVariant(QStringLiteral("01")));
            // The start-up only sets the parameters of the year-bound sets; it does not open them.
            QVERIFY(!dm->set(QString::fromLatin1(set)).isOpen());
        }
        // The year-bound sets open with what the start-up gave them.
        RecordSet& added = dm->set(u"CDS_XSXZ_List");
        added.setParam(QStringLiteral("ADZB_ID"), QStringLiteral("S01-0001"));
        // Opens with the branch given here plus the year and organization from start-up. There is
        // no such branch yet, so there are no rows.
        added.open();
        QCOMPARE(added.rowCount(), 0);
        // The user is on line with this client's version; no version message.
        QCOMPARE(m_server.scalar(QStringLiteral("Select UserOnline from DZZ_Users where UserID=7")),
                 QStringLiteral("true"));
        // The start-up stores the client's own version for the user. The version check found
        // nothing newer, so no message was shown.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Cur_Version from DZZ_Users where UserID=7")),
                 QStringLiteral("2008-06-22"));
        QVERIFY(m_messages.shown().isEmpty());
        // Settings defaults, then written back at the end with the user off line.
        QCOMPARE(dm->letters.DangFei, 6);
        QCOMPARE(dm->letters.YouXiaoQi, 90);
        QCOMPARE(dm->letters.UseCurDate, true);
        QCOMPARE(dm->letters.DWFrom, QStringLiteral("计算机学院"));
        QCOMPARE(dm->letters.DZZFrom, QStringLiteral("计算机学院党委"));
        dm->letters.DangFei = 9;
        // Destroying the module marks the user off line and writes the letter settings back to the
        // file.
        dm.reset();
        QCOMPARE(m_server.scalar(QStringLiteral("Select UserOnline from DZZ_Users where UserID=7")),
                 QStringLiteral("false"));
        SettingsStore store(settingsPath());
        // Reads back the 9 assigned before the reset.
        QCOMPARE(store.value(QStringLiteral("dangfei")).toInt(), 9);
        // Removes the file so that later tests start from defaults.
        QFile::remove(settingsPath());
    }

    void failedLoginPreparesNothing() {
        RecordingShell shell;
        TDM dm(std::make_unique<SettingsStore>(settingsPath()));
        DirectLogin login(m_server.address(), QStringLiteral("admin"), QStringLiteral("wrong"), 2026);
        // A wrong password makes startUp return false: no set is opened and the shell is never
        // called.
        QVERIFY(!dm.startUp(login, shell));
        for (RecordSet* set : dm.catalogue().all())
            QVERIFY2(!set->isOpen(), qPrintable(set->name()));
        QVERIFY(shell.calls.isEmpty());
        // Nothing listens on port 1, so the connection fails and the login must carry an error
        // text.
        DirectLogin nowhere(QStringLiteral("127.0.0.1:1"), QStringLiteral("admin"), QStringLiteral("demo"),
                            2026);
        TDM other(std::make_unique<SettingsStore>(settingsPath()));
        QVERIFY(!other.startUp(nowhere, shell));
        QVERIFY(!nowhere.error().isEmpty());
    }

    // Branch generators count from every branch of the organization, member
    // generators only from identifiers with their prefix.
    void generatorsSeedFromTheDatabase() {
        auto dm = startedModule();
        QVERIFY(dm);
        // No student branch exists for '01'; the '02' branch S02-0005 is ignored, so the count
        // starts at 0001.
        QCOMPARE(dm->XSZBPrefix + dm->XSZBNo.NextNo(4), QStringLiteral("S01-0001"));
        QCOMPARE(dm->ZGZBPrefix + dm->ZGZBNo.NextNo(4), QStringLiteral("G01-0001"));
        // The highest X01- id is 000123, so the next is 000124. X02-000999 and Z01-000500 do not
        // count.
        QCOMPARE(dm->XSDYPrefix + dm->XSDYNo.NextNo(6), QStringLiteral("X01-000124"));
        // UndoNo gives the number back, so the next NextNo hands out the same 000124 again.
        dm->XSDYNo.UndoNo();
        QCOMPARE(dm->XSDYPrefix + dm->XSDYNo.NextNo(6), QStringLiteral("X01-000124"));
        // Only staff ids with the Z01- prefix count: the highest is 000007, so the next is 000008.
        QCOMPARE(dm->ZGDYPrefix + dm->ZGDYNo.NextNo(6), QStringLiteral("Z01-000008"));
        exec(QStringLiteral(
            "Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('G01-0041','01',1,'甲')"));
        // Reseeding reads the database again: with G01-0041 present, the staff branch count goes
        // on at 0042.
        dm->seedGenerators();
        QCOMPARE(dm->ZGZBNo.NextNo(4), QStringLiteral("0042"));
        // Removes the row so that later start-ups seed as before.
        exec(QStringLiteral("Delete from DZB_ZG where ZB_ID='G01-0041'"));
    }

    // A highest number that does not end in digits stops the start-up with
    // its reason, instead of counting on from 0 into numbers that exist.
    void oddHighestNumberStopsTheStartUp() {
        // This id's tail is not all digits, so the seed cannot read a number from it.
        exec(QStringLiteral(
            "Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('G01-00x1','01',1,'乙')"));
        auto dm = std::make_unique<TDM>(std::make_unique<SettingsStore>(settingsPath()));
        DirectLogin login(m_server.address(), QStringLiteral("admin"), QStringLiteral("demo"), 2026);
        RecordingShell shell;
        try {
            dm->startUp(login, shell);
            QFAIL("the start-up went on");
        } catch (const DataError& e) {
            // The error names the offending id.
            QVERIFY2(e.message().contains(QStringLiteral("G01-00x1")), qPrintable(e.message()));
        }
        // The shell was never reached, because seeding comes before createMainWindow.
        QVERIFY(shell.calls.isEmpty());
        // Without this delete, every later start-up would throw as well.
        exec(QStringLiteral("Delete from DZB_ZG where ZB_ID='G01-00x1'"));
    }

    // A start-up that fails after the login leaves the saved letter settings
    // as they were: they were never read, so they are not written.
    void failedStartUpKeepsTheSettings() {
        QFile::remove(settingsPath());
        {
            // Writing and syncing in its own scope leaves the file complete before the module
            // opens it.
            SettingsStore store(settingsPath());
            store.setValue(QStringLiteral("DangFei"), 12);
            store.setValue(QStringLiteral("DWFrom"), QStringLiteral("自定义单位"));
            store.sync();
        }
        struct FailingShell : RecordingShell {
            // Throws from createMainWindow, a step that comes after the login but before
            // LoadSettings.
            void createMainWindow(TDM&) override { throw DataError(QStringLiteral("窗口不能建立")); }
        } shell;
        {
            auto dm = std::make_unique<TDM>(std::make_unique<SettingsStore>(settingsPath()));
            DirectLogin login(m_server.address(), QStringLiteral("admin"), QStringLiteral("demo"), 2026);
            // The module is destroyed inside this block, which is when a successful start-up would
            // write its settings.
            QVERIFY_THROWS_EXCEPTION(DataError, dm->startUp(login, shell));
        }
        SettingsStore store(settingsPath());
        QCOMPARE(store.value(QStringLiteral("DangFei")).toInt(), 12);
        QCOMPARE(store.value(QStringLiteral("DWFrom")).toString(), QStringLiteral("自定义单位"));
        // No PrintDate key was written, so the module wrote nothing to the file.
        QVERIFY(!store.contains(QStringLiteral("PrintDate")));
        QFile::remove(settingsPath());
    }

    void versionCheck_data() {
        QTest::addColumn<QString>("stored"); // empty: no row at all
        QTest::addColumn<bool>("current");
        QTest::newRow("no version row") << QString() << true;
        // A trailing blank in the stored version is ignored in the comparison.
        QTest::newRow("same apart from a trailing blank") << "2008-06-22 " << true;
        // A stored version older than the client's also counts as current.
        QTest::newRow("older") << "2008-01-01" << true;
        QTest::newRow("newer") << "2009-01-01" << false;
    }
    void versionCheck() {
        QFETCH(QString, stored);
        QFETCH(bool, current);
        auto dm = startedModule();
        QVERIFY(dm);
        // The start-up ran the version check itself, so its messages are cleared before this
        // direct call.
        m_messages.clear();
        // Leaves at most one version row, the one this row of data inserts.
        exec(QStringLiteral("Delete from DZZ_Ver"));
        if (!stored.isEmpty())
            exec(QStringLiteral("Insert into DZZ_Ver (DZZ_Version,memo) VALUES ('%1','修正了打印')")
                     .arg(stored));
        // CheckVersion returns true when no newer version is stored, and only then shows nothing.
        QCOMPARE(dm->CheckVersion(), current);
        if (current) {
            QVERIFY(m_messages.shown().isEmpty());
        } else {
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(m_messages.shown().first().title, QStringLiteral("系统提示"));
            QCOMPARE(m_messages.shown().first().text, kVersionMessage);
        }
        exec(QStringLiteral("Delete from DZZ_Ver"));
    }

    // Append, post, apply; edit and apply; delete and apply: the database
    // follows, and a speciality gets the login's organization by itself.
    void editCycleThroughTheServer() {
        auto dm = startedModule();
        QVERIFY(dm);
        RecordSet& branches = dm->set(u"CDS_XS_DZB");
        branches.append();
        // No student branch was stored before, so the generator gives S01-0001.
        branches.setValue(u"ZB_ID", Value::fromText(dm->XSZBPrefix + dm->XSZBNo.NextNo(4)));
        branches.setValue(u"DZZ_ID", Value::fromText(dm->login.DZZ_ID));
        branches.setText(u"ZB_Name", QStringLiteral("第一支部"));
        branches.setText(u"ZB_HuanJieRQ", QStringLiteral("2025-09-01"));
        branches.post();
        // Each apply that succeeds in this test returns 0.
        QCOMPARE(branches.applyUpdates(), 0);
        QVERIFY(!branches.value(u"SN").isNull()); // the server's serial came back
        QCOMPARE(m_server.scalar(QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='S01-0001'")),
                 QStringLiteral("第一支部"));
        QVERIFY(branches.locate(u"ZB_ID", Value::fromText(QStringLiteral("S01-0001"))));
        branches.edit();
        branches.setText(u"ZB_Name", QStringLiteral("软件支部"));
        branches.post();
        QCOMPARE(branches.applyUpdates(), 0);
        QCOMPARE(m_server.scalar(QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='S01-0001'")),
                 QStringLiteral("软件支部"));
        // A change cancelled before applying never reaches the server.
        branches.edit();
        branches.setText(u"ZB_Name", QStringLiteral("不要的名字"));
        branches.post();
        // cancelUpdates drops the posted but unapplied edit, so the following apply sends nothing
        // and the row shows the applied name again.
        branches.cancelUpdates();
        QCOMPARE(branches.applyUpdates(), 0);
        QCOMPARE(branches.value(u"ZB_Name").text(), QStringLiteral("软件支部"));
        // Removing the row and applying deletes it on the server, leaving '01' with no student
        // branches.
        branches.remove();
        QCOMPARE(branches.applyUpdates(), 0);
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from DZB_XS where DZZ_ID='01'")),
                 QStringLiteral("0"));

        RecordSet& specialities = dm->set(u"CDS_ZuanYe");
        specialities.open();
        // The new row takes DZZ_ID from the login's organization without being set here.
        specialities.append();
        QCOMPARE(specialities.value(u"DZZ_ID").text(), QStringLiteral("01"));
        specialities.setText(u"ZuanYe", QStringLiteral("软件工程"));
        // There is no explicit post; the appended row reaches the server through applyOrRaise
        // alone.
        TDM::applyOrRaise(specialities);
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZZ_ID from Code_ZuanYe where ZuanYe='软件工程'")),
                 QStringLiteral("01"));
    }

    void adHocStatements() {
        auto dm = startedModule();
        QVERIFY(dm);
        // quoted turns the text into an SQL literal, so it can be concatenated into the statement.
        dm->ExecSQL(dm->CDS_Temp(), QStringLiteral("Update DZZ_List set DZZ_Type=") +
                                        TDM::quoted(QStringLiteral("党委")) +
                                        QStringLiteral(" where DZZ_ID='01'"));
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZZ_Type from DZZ_List where DZZ_ID='01'")),
                 QStringLiteral("党委"));
        // A quote typed by the user stays inside the literal.
        dm->OpenSQL(dm->CDS_Temp2(), QStringLiteral("Select Count(*) AS N from Stud_DYInfo where Name=") +
                                         TDM::quoted(QStringLiteral("O'Brien' or '1'='1")));
        QCOMPARE(dm->CDS_Temp2().value(u"N"), Value::fromInt(0));
        // Rows are inserted through an empty single-table query.
        RecordSet& temp = dm->CDS_Temp();
        // An id of '-1' matches no row, giving an empty set with the table's columns to append
        // into.
        dm->OpenSQL(temp, QStringLiteral("Select * from Stud_DYInfo where DY_ID='-1'"));
        temp.append();
        temp.setText(u"DY_ID", QStringLiteral("X01-000200"));
        temp.setText(u"Name", QStringLiteral("新生"));
        temp.setText(u"ChuShengRQ", QStringLiteral("2005-03-04"));
        // The rejected value leaves the row with its other fields, and that row is still applied
        // below.
        QVERIFY_THROWS_EXCEPTION(DataError, temp.setText(u"Sex", QStringLiteral("男女"))); // 4 bytes in 2
        TDM::applyOrRaise(temp);
        QCOMPARE(m_server.scalar(QStringLiteral("Select Name from Stud_DYInfo where DY_ID='X01-000200'")),
                 QStringLiteral("新生"));
        // The code-table fillers walk the set in the server's order.
        QComboBox combo;
        // Fills from CDS_MinZhu, leaving the set at its end. The '01' row comes first although it
        // was inserted second.
        dm->fillCodeCombo(&combo, QStringLiteral("MinZhu"));
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), QStringLiteral("汉族"));
        QVERIFY(dm->set(u"CDS_MinZhu").eof());
        // With true as the third argument, the combo is rebuilt from the DangYuanLX codes and ends
        // with a single item.
        dm->fillCodeCombo(&combo, QStringLiteral("DangYuanLX"), true);
        QCOMPARE(combo.itemText(0), QStringLiteral("预审"));
        QCOMPARE(combo.count(), 1);
    }

    // A row changed by someone else since it was read: the apply fails, the
    // apply error's text is raised, the bracket shows it and rolls back what was
    // already stored.
    void failedApplyRollsTheBracketBack() {
        auto dm = startedModule();
        QVERIFY(dm);
        exec(QStringLiteral(
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S01-0007','01',1,'旧名')"));
        RecordSet& branches = dm->set(u"CDS_XS_DZB");
        // Closing and reopening reads the row inserted just before.
        branches.close();
        branches.open();
        QVERIFY(branches.locate(u"ZB_ID", Value::fromText(QStringLiteral("S01-0007"))));
        // The server row changes after it was read, so the apply of the edit below meets a stale
        // row.
        exec(QStringLiteral("Update DZB_XS set ZB_Name='别人改的' where ZB_ID='S01-0007'"));
        branches.edit();
        branches.setText(u"ZB_Name", QStringLiteral("我改的"));
        try {
            // applyOrRaise raises EApplyError with this fixed text, and the edit stays pending.
            TDM::applyOrRaise(branches);
            QFAIL("a stale row was stored");
        } catch (const EApplyError& e) {
            QCOMPARE(e.message(), QStringLiteral("数据保存时出现错误,数据未能正确保存\n\n请重复操作一次。"));
        }
        QCOMPARE(branches.changeCount(), 1); // still pending

        RecordSet& temp = dm->CDS_Temp();
        // inTransaction runs the lambda inside one transaction. When the lambda throws, it shows
        // the error titled with the transaction error text and returns false.
        const bool ok = dm->inTransaction([&] {
            dm->OpenSQL(temp, QStringLiteral("Select * from Stud_DYInfo where DY_ID='-1'"));
            temp.append();
            temp.setText(u"DY_ID", QStringLiteral("X01-000300"));
            temp.setText(u"Name", QStringLiteral("事务里的人"));
            TDM::applyOrRaise(temp);
            TDM::applyOrRaise(branches); // fails: the bracket ends here
        });
        QVERIFY(!ok);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().title, QStringLiteral("事务处理错误"));
        QCOMPARE(m_messages.shown().first().text, applyErrorText());
        // The student row applied inside the failed bracket was rolled back with it.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Stud_DYInfo where DY_ID='X01-000300'")),
                 QStringLiteral("0"));
        // The connection is usable again, outside any transaction.
        QVERIFY(dm->inTransaction(
            [&] { dm->ExecSQL(temp, QStringLiteral("Delete from DZB_XS where ZB_ID='S01-0007'")); }));
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from DZB_XS where ZB_ID='S01-0007'")),
                 QStringLiteral("0"));
    }

    // Every set of the catalogue opens on the demo records with the
    // parameters the screens give it; the organization-wide sets show the
    // branch's name and the age.
    void everySetOpensOnTheDemoRecords() {
        // A separate server with demo records, so that the shared database stays as the seed rows
        // made it.
        testing::ServerFixture demo;
        QString error;
        QVERIFY2(demo.start({}, &error, 0), qPrintable(error));
        TDM dm(std::make_unique<SettingsStore>(settingsFile(QStringLiteral("demo.ini"))));
        DirectLogin login(demo.address(), QStringLiteral("admin"), QStringLiteral("demo"), 2026);
        RecordingShell shell;
        QVERIFY2(dm.startUp(login, shell), qPrintable(login.error()));
        // Sets used for ad-hoc statements, which have no query of their own to open.
        const QStringList commandSets = {"CDS_Temp", "CDS_Temp2", "CDS_SQLResult", "CDS_KeepConnection"};
        const std::pair<const char*, QCborValue> given[] = {{"ADZZ_ID", QStringLiteral("01")},
                                                            {"ADZB_ID", QStringLiteral("S01-0001")},
                                                            {"AYear", 2026},
                                                            {"AName", QStringLiteral("admin")},
                                                            {"AUserID", dm.login.UserID},
                                                            {"ATempType", QStringLiteral("XS")},
                                                            {"ATabID", dm.login.StudTabID},
                                                            {"ADY_ID", QStringLiteral("X01-000001")}};
        int withRows = 0;
        for (RecordSet* set : dm.catalogue().all()) {
            if (commandSets.contains(set->name())) continue;
            for (const auto& [name, value] : given) {
                // Only parameters the set has and that are still undefined get a value, so values
                // from the start-up stay as they are.
                if (set->param(QString::fromLatin1(name)).isUndefined())
                    set->setParam(QString::fromLatin1(name), value);
            }
            try {
                set->close();
                set->open();
            } catch (const DataError& e) {
                QFAIL(qPrintable(set->name() + QStringLiteral(": ") + e.message()));
            }
            // Counts the sets that found at least one demo record.
            withRows += set->isEmpty() ? 0 : 1;
        }
        QVERIFY2(withRows > 30, qPrintable(QString::number(withRows)));
        for (const char* name : {"CDS_XSXY_ALL", "CDS_ZGXY_ALL"}) {
            RecordSet& all = dm.set(QString::fromLatin1(name));
            QVERIFY(!all.isEmpty());
            // requireField yields the column index used by displayText and value below.
            const int zb = all.requireField(u"ZB_Name");
            const int age = all.requireField(u"Age");
            for (int r = 0; r < all.rowCount(); ++r) {
                QVERIFY2(!all.displayText(r, zb).isEmpty(), name);
                // An age, where present, must be above 10.
                QVERIFY2(all.value(r, age).isNull() || all.value(r, age).toInt() > 10, name);
            }
        }
        // Shuts the module down while its server still runs, before that server stops.
        dm.shutDown();
        demo.stop();
    }

    // Last: the server goes away under a logged-in module.
    void lostConnectionIsReported() {
        auto dm = startedModule();
        QVERIFY(dm);
        // Stops the shared server, which leaves no server for any test after this one.
        m_server.stop();
        try {
            dm->OpenSQL(dm->CDS_Temp(), QStringLiteral("Select Count(*) AS N from DZB_XS"));
            QFAIL("no error without a server");
        } catch (const ConnectionError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("连接已断开")), qPrintable(e.message()));
        }
        // Later requests fail at once with the same kind of error.
        QVERIFY_THROWS_EXCEPTION(ConnectionError, dm->CDS_Temp2().open());
        QVERIFY(!dm->connection().isConnected());
    }
};

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
