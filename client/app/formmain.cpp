/*
 * The client's main window: it builds its actions from tables, puts them into menus, a tool bar
 * and a left-hand group bar whose groups hold branch trees and action lists, and shows one frame
 * at a time in the work area on the right. Frames come from factories registered by tag in the
 * constructor; createFrame makes each on first use and caches it in m_frames. Tree selections,
 * group openings, find windows and due reminders all end in showFrame or showMember. That is where
 * the shown frame is asked FrameCanLeave before another replaces it. Login rights hide groups and
 * actions, a timer marks the user online every minute, and closing sets m_closing and disconnects
 * the trees so that teardown shows no frame.
 */
#include "formmain.h"

#include "transfer/framegraduates.h"
#include "transfer/framemobile.h"
#include "transfer/letters.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "dlgdue.h"
#include "dlgmodify.h"
#include "frames/appicons.h"
#include "frames/formcode.h"
#include "frames/framebasic.h"
#include "frames/groupbar.h"
#include "frames/placeholderframe.h"
#include "import/dlgdatacheck.h"
#include "members/dlggetshuji.h"
#include "members/finddialog.h"
#include "members/memberframe.h"
#include "members/memberoutputs.h"
#include "org/branchtree.h"
#include "org/frameorg.h"
#include "org/orgpopulation.h"
#include "org/orgtransfer.h"
#include "query/templateframe.h"
#include "splash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>

namespace corvexa::client {

// The area right of the group bar: the background picture while no frame is
// shown, else the work panel that fills it.
class WorkArea : public QWidget {
public:
    // The panel starts hidden, so the background is painted until showFrame shows it. Frames are
    // added to panelLayout, never to this widget's own layout.
    explicit WorkArea(QWidget* parent) : QWidget(parent), m_background(appPicture("background")) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("PanelWork"));
        panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        panel->hide();
    }
    // The main window also holds this as m_panelWork. Frames are made as its children, and hiding
    // it is how the main window goes back to the background without destroying any frame.
    QWidget* panel;
    QVBoxLayout* panelLayout;

protected:
    // Nothing is painted while the panel is visible, because the panel fills the whole area.
    // Without a picture a flat colour fills the rect.
    void paintEvent(QPaintEvent*) override {
        if (panel->isVisible()) return;
        QPainter p(this);
        if (m_background.isNull())
            p.fillRect(rect(), QColor(0xf7, 0xf4, 0xef));
        else
            p.drawPixmap(rect(), m_background);
    }
    // The picture is stretched over the whole rect, so each resize must repaint it.
    void resizeEvent(QResizeEvent*) override { update(); }

private:
    QPixmap m_background;
};

namespace {
// One row of the action table: the object name (the key in m_actions), the menu caption, the hint
// used as status tip and tool tip, and the icon name passed to appIcon.
struct ActionDef {
    const char* name;
    const char* caption;
    const char* hint;
    const char* icon;
};

// The frames the entries of the main window show, by tag.
struct FrameDef {
    int tag;
    const char* title;
};
// Only createFrame reads this table, to title a placeholder when a tag has no factory or its
// factory returns null.
const FrameDef kFrames[] = {
    {10, "学生党员管理：二级党组织"},
    {11, "学生党员管理：党支部"},
    {20, "职工党员管理：二级党组织"},
    {21, "职工党员管理：党支部"},
    {31, "数据查询"},
    {41, "数据统计"},
    {50, "毕业生组织关系转移"},
    {51, "毕业生组织关系转移：党支部"},
    {61, "学生流动党员"},
    {62, "职工流动党员"},
};

// The four arrays below run in parallel: index i of each belongs to the same query or statistics
// entry. applyRights depends on indices 0–3 being the students' entries and 4–7 the staff's.
const char* const kSqlKinds[] = {"XS", "XSYS", "XSXZ", "XSJS", "ZG", "ZGYS", "ZGXZ", "ZGJS", "DZB"};
const char* const kSqlCaptions[] = {"学生党员查询",     "学生预审党员查询", "学生新增党员查询",
                                    "学生减少党员查询", "职工党员查询",     "职工预审党员查询",
                                    "职工新增党员查询", "职工减少党员查询", "党支部书记查询"};
const char* const kTjCaptions[] = {"学生党员统计",     "学生预审党员统计", "学生新增党员统计",
                                   "学生减少党员统计", "职工党员统计",     "职工预审党员统计",
                                   "职工新增党员统计", "职工减少党员统计", "党支部书记统计"};
// The query action at index i shows frame 31 with kind kSqlKinds[i]. The statistics action shows
// frame 41 with "TJ" in front of the kind, so index 1 gives "XSYS" and "TJXSYS".
const char* const kSqlNames[] = {"actSQL_XS",   "actSQL_XSYS", "actSQL_XSXZ", "actSQL_XSJS", "actSQL_ZG",
                                 "actSQL_ZGYS", "actSQL_ZGXZ", "actSQL_ZGJS", "actSQL_DZB"};
const char* const kTjNames[] = {"actTJ_XS",   "actTJ_XSYS", "actTJ_XSXZ", "actTJ_XSJS", "actTJ_ZG",
                                "actTJ_ZGYS", "actTJ_ZGXZ", "actTJ_ZGJS", "actTJ_DZB"};
// createActions casts the index g straight to Group, so this order is tied to the Group values and
// to the order in which the groups are added to the group bar.
const char* const kViewNames[] = {"actView_Stud",   "actView_Staff", "actView_SQL",
                                  "actView_TongJi", "actView_BYS",   "actView_LiuDong"};

// The find and data-check windows are made on first use and kept for the
// run, so each shows again with what it showed.
template <class Dialog>
void showKeptWindow(TFormMain* window, TDM& dm, const std::function<void(Dialog*)>& made = {}) {
    // Only direct children of the window are searched, so each dialog type is kept once. A second
    // trigger finds the existing one rather than making another.
    auto* dialog = window->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new Dialog(dm, window);
        // The callback runs only when the dialog is first made, so connections it adds are never
        // doubled by later shows.
        if (made) made(dialog);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// A find window's hits open in the member frame.
template <class Dialog> void showFindWindow(TFormMain* window, TDM& dm) {
    // The connection uses FindMemberDialog::showMember, so Dialog must derive from that class. The
    // staff flag picks the tree that the hit opens in.
    showKeptWindow<Dialog>(window, dm, [window](Dialog* dialog) {
        QObject::connect(dialog, &FindMemberDialog::showMember, window,
                         [window](bool staff, const QString& branch, const QString& member, int category) {
                             if (staff)
                                 window->ShowMemberZG(branch, member, category);
                             else
                                 window->ShowMemberXS(branch, member, category);
                         });
    });
}
} // namespace

// The order of these calls matters. Menus and panels look actions up by name, so createActions
// must come first. applyRights hides groups that createPanels adds. buildTrees fills trees that
// createPanels made.
TFormMain::TFormMain(TDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("QuarnwellLundrel（二级党组织版）"));
    setWindowIcon(appIcon("app"));
    createActions();
    createMenusAndToolBar();
    createPanels();
    applyRights();
    buildTrees();
    // Frames get raw pointers to this service from m_letters.get(), so it is made before any frame
    // factory can run.
    m_letters = std::make_unique<LetterService>(m_dm, m_dm.login.ReportDir);
    m_letters->load();

    m_statusUser->setText(QStringLiteral("登录用户：") + m_dm.login.LoginName);
    m_statusDZZ->setText(QStringLiteral("二级党组织：") + m_dm.login.DZZ_Name);
    m_statusWorkYear->setText(QStringLiteral("工作年度：") + QString::number(m_dm.login.WorkYear));
    // Frames report their record count through this global sink. The destructor resets it so
    // nothing writes into the label once the window is gone.
    setRecordCountSink([this](const QString& text) { m_statusRecCount->setText(text); });

    // Tags 11 and 21, the branch nodes of the student and staff trees, share one frame class that
    // is given its population and its own tree.
    for (auto [tag, population, tree] :
         {std::tuple{11, &studentMembers(), m_treeStud}, std::tuple{21, &staffMembers(), m_treeStaff}}) {
        registerFrame(tag, [this, population, tree](QWidget* parent) {
            auto* frame = new TFrameDY(m_dm, *population, tree, parent);
            frame->outputs().setLetterService(m_letters.get());
            return frame;
        });
    }
    // When the graduates frame changes its year, the graduates tree is rebuilt and its root
    // renamed to match.
    registerFrame(50, [this](QWidget* parent) {
        auto* frame = new TFrameBYS_ALL(m_dm, *m_letters, parent);
        connect(frame, &TFrameBYS_ALL::graduationYearChanged, this, &TFormMain::rebuildGraduatesTree);
        return frame;
    });
    // The branch is read from the tree each time the frame calls this, not when the frame is made.
    // With no current item it returns an empty GraduateBranch.
    registerFrame(51, [this](QWidget* parent) {
        return new TFrameBYS(
            m_dm, *m_letters,
            [this] {
                const QTreeWidgetItem* item = m_treeBYS->currentItem();
                return item ? GraduateBranch{item->text(0), nodeOf(item).NodeID} : GraduateBranch{};
            },
            parent);
    });
    // Each organization frame registers under the tag its population carries, so the tags are not
    // written here.
    for (const OrgPopulation* organization : {&studentOrganization(), &staffOrganization()}) {
        registerFrame(organization->tag, [this, organization](QWidget* parent) {
            auto* frame = new TFrameDZZ(m_dm, *organization, parent);
            frame->transferPanel()->setLetterService(m_letters.get());
            // A modal dialog lists the members. On cancel it returns false and leaves *id and
            // *name unchanged.
            frame->chooseMember = [](QWidget* owner, const QList<std::pair<QString, QString>>& members,
                                     QString* id, QString* name) {
                TDlgGetShuJi dialog(owner);
                for (const auto& [memberId, memberName] : members)
                    dialog.addMember(memberId, memberName);
                if (dialog.exec() != QDialog::Accepted) return false;
                *id = dialog.chosenId();
                *name = dialog.chosenName();
                return true;
            };
            // Closing the frame hides the panel but keeps m_current. The node stays selected, so
            // the reopen handler in createPanels can show the frame again, and showFrame with the
            // same tag then takes its FrameShow branch.
            connect(frame, &TFrameDZZ::closeRequested, this, [this] {
                m_panelWork->hide();
                m_statusRecCount->clear();
            });
            return frame;
        });
    }
    // Tags 61 and 62 are the two mobile-member frames, the same class with different populations.
    registerFrame(61, [this](QWidget* parent) { return new TFrameLD(m_dm, studentMobiles(), parent); });
    registerFrame(62, [this](QWidget* parent) { return new TFrameLD(m_dm, staffMobiles(), parent); });
    // Query and statistics frames are one class each. The kind comes later, through FrameKind set
    // by showFrame.
    registerFrame(31,
                  [this](QWidget* parent) { return new TFrameTemplates(m_dm, queryFrameKind(), parent); });
    registerFrame(41,
                  [this](QWidget* parent) { return new TFrameTemplates(m_dm, statsFrameKind(), parent); });

    m_keepAlive = new QTimer(this);
    // 60000 ms, so keepAlive runs once a minute.
    m_keepAlive->setInterval(60000);
    connect(m_keepAlive, &QTimer::timeout, this, &TFormMain::keepAlive);
    m_keepAlive->start();
    // The mobile group has no tree, so a groupOpened signal from this shows no frame. The side
    // panel is still hidden from createPanels at this point.
    m_groupBar->setOpen(RzGroupLD, true);
}

// The trees may outlive this body while children are freed. Disconnecting them stops
// currentItemChanged from reaching onTreeSelection on a window being destroyed.
TFormMain::~TFormMain() {
    setRecordCountSink({});
    for (QTreeWidget* tree : {m_treeStud, m_treeStaff, m_treeBYS})
        tree->disconnect(this);
}

// An unknown name yields nullptr, which the callers do not check, so every name passed here must
// be one made in createActions.
QAction* TFormMain::action(const char* name) const {
    return m_actions.value(QString::fromLatin1(name));
}

void TFormMain::createActions() {
    const ActionDef defs[] = {
        {"actSec_Account", "修改帐号信息...", "修改当前用户帐号信息", "account"},
        {"actSys_ExportDir", "导出文件夹...", "选择导出的Excel和Word文件存放的文件夹", "folder"},
        {"actSys_Due", "待办提醒...", "列出到期需要办理的事项", "check_data"},
        {"actQuit", "退出...", "退出本系统", "quit"},
        {"actView_Stud", "学生党员管理", "学生党员管理", "branch_student"},
        {"actView_Staff", "职工党员管理", "职工党员管理", "branch_staff"},
        {"actView_SQL", "数据查询", "数据查询", "query"},
        {"actView_TongJi", "数据统计", "数据统计", "statistics"},
        {"actView_BYS", "毕业生组织关系", "毕业生组织关系转移", "transfer"},
        {"actView_LiuDong", "流动党员管理", "流动党员管理", "mobile_member"},
        {"actStud_NewZB", "新建党支部...", "新建学生党支部", "new"},
        {"actZGZB_New", "新建党支部...", "新建职工党支部", "new"},
        {"actStud_DelZB", "删除党支部...", "删除学生党支部", "delete"},
        {"actZGZB_Del", "删除党支部...", "删除职工党支部", "delete"},
        {"actTool_Code", "代码表管理", "管理班级和专业代码表", "code_table"},
        {"actTool_FindDY", "查找党员...", "按姓名查找党员", "find"},
        {"actTool_FindZYS", "查找志愿书...", "入党志愿书编号查找党员", "template"},
        {"actTool_CheckXS", "学生党员数据检查...", "学生党员数据检查...", "check_data"},
        {"actTool_CheckZG", "职工党员数据检查...", "职工党员数据检查...", "check_data"},
        {"actQT_LDXS", "学生流动党员", "学生流动党员", "mobile_member"},
        {"actQT_LDZG", "职工流动党员", "", "mobile_member"},
        {"actAbout", "关于...", "关于本系统", "about"},
        {"actHelp_Version", "检查新版本", "检查是否有新版本软件", "version"},
    };
    // The tool tip falls back to the caption when the hint is empty. "actQT_LDZG" and every query
    // and statistics action have an empty hint, so they show their caption.
    auto add = [this](const char* name, const QString& caption, const QString& hint, const char* icon) {
        auto* a = new QAction(appIcon(icon), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint.isEmpty() ? caption : hint);
        m_actions.insert(a->objectName(), a);
        return a;
    };
    for (const auto& d : defs)
        add(d.name, QString::fromUtf8(d.caption), QString::fromUtf8(d.hint), d.icon);
    // Nine entries each for query and statistics; i is captured by value so each lambda keeps its
    // own kind.
    for (int i = 0; i < 9; ++i) {
        QAction* q = add(kSqlNames[i], QString::fromUtf8(kSqlCaptions[i]), {}, "query");
        connect(q, &QAction::triggered, this,
                [this, i] { showFrame(31, QString::fromLatin1(kSqlKinds[i])); });
        QAction* t = add(kTjNames[i], QString::fromUtf8(kTjCaptions[i]), {}, "statistics");
        connect(t, &QAction::triggered, this,
                [this, i] { showFrame(41, QStringLiteral("TJ") + QString::fromLatin1(kSqlKinds[i])); });
    }
    action("actQuit")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quitting goes through close(), so closeEvent's confirmation and FrameCanLeave check still
    // apply.
    connect(action("actQuit"), &QAction::triggered, this, &QWidget::close);
    for (int g = 0; g < 6; ++g)
        connect(action(kViewNames[g]), &QAction::triggered, this, [this, g] { toggleGroup(Group(g)); });
    connect(action("actQT_LDXS"), &QAction::triggered, this, [this] { showFrame(61); });
    connect(action("actQT_LDZG"), &QAction::triggered, this, [this] { showFrame(62); });
    connect(action("actHelp_Version"), &QAction::triggered, this, [this] {
        if (m_dm.CheckVersion()) ShowInfo(QStringLiteral("您所使用的软件版本是最新版本，不需要下载更新！"));
    });
    // The delete actions stay disabled until onTreeSelection sees a branch node, which is a child
    // of the root.
    for (const char* name : {"actStud_DelZB", "actZGZB_Del"})
        action(name)->setEnabled(false);
    connect(action("actSec_Account"), &QAction::triggered, this, [this] {
        // changeAccount returns false on cancel. It has already stored the new name in m_dm.login
        // when it returns true, so the status bar reads it from there.
        if (!changeAccount(m_dm, this, [](TDlgModify& dialog) { return dialog.exec(); })) return;
        m_statusUser->setText(QStringLiteral("登录用户：") + m_dm.login.LoginName);
        ShowInfo(QStringLiteral("用户信息已经成功修改！"));
    });
    connect(action("actSys_ExportDir"), &QAction::triggered, this, [this] {
        if (m_dm.chooseExportFolder(this))
            ShowInfo(QStringLiteral("导出的文件将保存在：\n") +
                     QDir::toNativeSeparators(m_dm.exportFolder()));
    });
    connect(action("actSys_Due"), &QAction::triggered, this, [this] {
        // The due window is made once and reloaded on each trigger, so it always lists the current
        // entries.
        runAction([this] {
            TDlgDue* due = dueWindow();
            due->reload();
            due->show();
            due->raise();
        });
    });
    connect(action("actAbout"), &QAction::triggered, this, [this] {
        // A modal splash on the stack; the true flag is passed as the about variant.
        TFormSplash about(true, this);
        about.exec();
    });
    connect(action("actTool_Code"), &QAction::triggered, this, [this] {
        TFormCode codes(m_dm, this);
        codes.exec();
    });
    connect(action("actTool_FindDY"), &QAction::triggered, this,
            [this] { showFindWindow<TDlgFindDY>(this, m_dm); });
    connect(action("actTool_FindZYS"), &QAction::triggered, this,
            [this] { showFindWindow<TDlgFindZYS>(this, m_dm); });
    // The window reads the field titles when it is made; a refusal is shown.
    connect(action("actTool_CheckXS"), &QAction::triggered, this,
            [this] { runAction([this] { showKeptWindow<TDlgDataCheck>(this, m_dm); }); });
    // Same as the student check above, but for the staff dialog type, which is kept separately
    // because findChild looks up by type.
    connect(action("actTool_CheckZG"), &QAction::triggered, this,
            [this] { runAction([this] { showKeptWindow<TDlgDataCheckZG>(this, m_dm); }); });
}

// The menus share their actions with the tool bar and group bar. Each action's plain caption is
// first copied into iconText, then text is replaced by a caption with an accelerator. Done in the
// other order, the buttons would show the accelerator caption.
void TFormMain::createMenusAndToolBar() {
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统(&Z)"));
    system->addAction(action("actSec_Account"));
    system->addAction(action("actSys_ExportDir"));
    system->addAction(action("actSys_Due"));
    system->addSeparator();
    system->addAction(action("actQuit"));

    // The standard editing commands on the focused text field.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&Y)"));
    // A null caption marks a separator. slot is the name of a slot that is invoked on whichever
    // widget has focus.
    struct EditDef {
        const char* caption;
        QKeySequence::StandardKey key;
        const char* slot;
    };
    const EditDef edits[] = {{"剪切(&Z)", QKeySequence::Cut, "cut"},
                             {"拷贝(&Y)", QKeySequence::Copy, "copy"},
                             {"粘贴(&X)", QKeySequence::Paste, "paste"},
                             {nullptr, QKeySequence::UnknownKey, nullptr},
                             {"全选(&W)", QKeySequence::SelectAll, "selectAll"}};
    for (const auto& e : edits) {
        if (!e.caption) {
            edit->addSeparator();
            continue;
        }
        QAction* a = edit->addAction(QString::fromUtf8(e.caption));
        a->setShortcut(e.key);
        // An application-wide context lets the shortcuts reach fields in the kept find and check
        // windows as well.
        a->setShortcutContext(Qt::ApplicationShortcut);
        const QByteArray slot = e.slot;
        connect(a, &QAction::triggered, this, [slot] {
            // The slot is called by name on the focused widget. If that widget has no such slot,
            // the call does nothing, and with no focus nothing runs.
            if (QWidget* w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, slot.constData());
        });
    }

    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&W)"));
    const struct {
        const char* name;
        const char* caption;
    } toolItems[] = {{"actTool_Code", "代码表管理(&Z)"},
                     {"actTool_FindDY", "查找党员(&Y)..."},
                     {"actTool_FindZYS", "查找志愿书(&V)..."},
                     {nullptr, nullptr},
                     {"actTool_CheckXS", "学生党员数据检查(&X)..."},
                     {"actTool_CheckZG", "职工党员数据检查(&W)..."}};
    // A null name marks a separator, as in the edit menu.
    for (const auto& t : toolItems) {
        if (!t.name) {
            tools->addSeparator();
            continue;
        }
        tools->addAction(action(t.name));
        action(t.name)->setIconText(action(t.name)->text());
        action(t.name)->setText(QString::fromUtf8(t.caption));
    }
    action("actSec_Account")->setText(QStringLiteral("修改帐号信息(&Y)..."));
    action("actQuit")->setText(QStringLiteral("退出(&Z)..."));

    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&X)"));
    // These run in parallel with kViewNames, indexed by the same g.
    const char* viewCaptions[] = {"学生党员管理(&Z)", "职工党员管理(&Y)",   "数据查询(&W)",
                                  "数据统计(&X)",     "毕业生组织关系(&V)", "流动党员管理"};
    for (int g = 0; g < 6; ++g) {
        QAction* a = action(kViewNames[g]);
        a->setIconText(a->text());
        a->setText(QString::fromUtf8(viewCaptions[g]));
        view->addAction(a);
    }
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&V)"));
    help->addAction(action("actAbout"));
    action("actAbout")->setText(QStringLiteral("关于(&Z)..."));
    help->addAction(action("actHelp_Version"));
    action("actHelp_Version")->setText(QStringLiteral("检查新版本(&Y)"));

    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    for (const char* name : kViewNames)
        bar->addAction(action(name));
    bar->addSeparator();
    bar->addAction(action("actTool_FindDY"));
    bar->addAction(action("actTool_FindZYS"));
    bar->addAction(action("actSec_Account"));
    bar->addSeparator();
    bar->addAction(action("actQuit"));
    // The tool bar shows short captions without accelerators.
    const QHash<QString, QString> shortCaptions = {
        {QStringLiteral("actTool_FindDY"), QStringLiteral("查找党员")},
        {QStringLiteral("actTool_FindZYS"), QStringLiteral("查找志愿书")},
        {QStringLiteral("actSec_Account"), QStringLiteral("修改帐号")},
        {QStringLiteral("actQuit"), QStringLiteral("退出")}};
    for (auto it = shortCaptions.begin(); it != shortCaptions.end(); ++it)
        m_actions.value(it.key())->setIconText(it.value());
}

// The tree is made without a parent. It only gets one when it is added to the group bar.
QTreeWidget* TFormMain::createTree(const char* name, int dragTag) {
    auto* tree = new BranchTreeWidget(dragTag);
    tree->setObjectName(QString::fromLatin1(name));
    return tree;
}

void TFormMain::createPanels() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    // The group panel has no parent until the splitter takes it in addWidget below.
    m_panelGroup = new QWidget;
    m_panelGroup->setObjectName(QStringLiteral("PanelGroup"));
    auto* groupLayout = new QVBoxLayout(m_panelGroup);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupBar = new GroupBar(m_panelGroup);
    m_groupBar->setObjectName(QStringLiteral("GroupBar1"));
    groupLayout->addWidget(m_groupBar);

    m_treeStud = createTree("TreeViewStud", 0);
    m_treeStaff = createTree("TreeViewStaff", 1);
    m_treeBYS = createTree("TreeViewBYS", -1);
    m_studBranches = new TBranchTree(m_dm, m_treeStud, kStudentBranches, this);
    m_staffBranches = new TBranchTree(m_dm, m_treeStaff, kStaffBranches, this);
    connect(action("actStud_NewZB"), &QAction::triggered, m_studBranches, &TBranchTree::newBranch);
    connect(action("actZGZB_New"), &QAction::triggered, m_staffBranches, &TBranchTree::newBranch);
    connect(action("actStud_DelZB"), &QAction::triggered, m_studBranches, &TBranchTree::deleteBranch);
    connect(action("actZGZB_Del"), &QAction::triggered, m_staffBranches, &TBranchTree::deleteBranch);
    // Right-clicking either branch tree shows its new and delete actions. Delete is enabled only
    // while a branch node is current.
    for (auto [tree, newName, delName] : {std::tuple{m_treeStud, "actStud_NewZB", "actStud_DelZB"},
                                          std::tuple{m_treeStaff, "actZGZB_New", "actZGZB_Del"}}) {
        tree->setContextMenuPolicy(Qt::ActionsContextMenu);
        tree->addAction(action(newName));
        tree->addAction(action(delName));
    }
    // Always builds nine buttons from names, so the arrays passed must hold at least nine entries.
    auto actionList = [this](const char* const* names) {
        auto* list = new QWidget;
        auto* layout = new QVBoxLayout(list);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(2);
        for (int i = 0; i < 9; ++i) {
            auto* button = new QToolButton(list);
            button->setDefaultAction(action(names[i]));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAutoRaise(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            layout->addWidget(button);
        }
        layout->addStretch(1);
        return list;
    };
    // The mobile group holds just the two mobile-member buttons.
    auto* mobile = new QWidget;
    {
        auto* layout = new QVBoxLayout(mobile);
        layout->setContentsMargins(4, 4, 4, 4);
        for (const char* name : {"actQT_LDXS", "actQT_LDZG"}) {
            auto* button = new QToolButton(mobile);
            button->setDefaultAction(action(name));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAutoRaise(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            layout->addWidget(button);
        }
        layout->addStretch(1);
    }
    m_groupBar->addGroup(QStringLiteral("学生党员管理"), appIcon("branch_student"), m_treeStud);
    m_groupBar->addGroup(QStringLiteral("职工党员管理"), appIcon("branch_staff"), m_treeStaff);
    m_groupBar->addGroup(QStringLiteral("数据查询"), appIcon("query"), actionList(kSqlNames));
    m_groupBar->addGroup(QStringLiteral("数据统计"), appIcon("statistics"), actionList(kTjNames));
    m_groupBar->addGroup(QStringLiteral("毕业生组织关系转移"), appIcon("transfer"), m_treeBYS);
    m_groupBar->addGroup(QStringLiteral("流动党员管理"), appIcon("mobile_member"), mobile);
    connect(m_groupBar, &GroupBar::groupOpened, this, &TFormMain::onGroupOpened);
    connect(m_groupBar, &GroupBar::groupClosed, this, &TFormMain::onGroupClosed);

    m_workArea = new WorkArea(m_splitter);
    m_panelWork = m_workArea->panel;
    m_splitter->addWidget(m_panelGroup);
    m_splitter->addWidget(m_workArea);
    // The work area takes all extra width. 230 is the width the side panel starts at and is
    // restored to by toggleGroup.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({230, 1000});
    // The side panel stays hidden until a view action calls toggleGroup.
    m_panelGroup->hide();
    setCentralWidget(m_splitter);

    // rootTag is the frame for the tree's root item and branchTag the frame for its children.
    // Selecting a child in the student tree shows 11, and its root shows 10.
    const struct {
        QTreeWidget* tree;
        int rootTag, branchTag;
    } trees[] = {{m_treeStud, 10, 11}, {m_treeStaff, 20, 21}, {m_treeBYS, 50, 51}};
    for (const auto& [tree, rootTag, branchTag] : trees) {
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this, tree, rootTag, branchTag](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
                    onTreeSelection(tree, item, previous, rootTag, branchTag);
                });
        // A closed frame leaves its node selected: clicking it (or Enter on it)
        // opens the frame again, as no other node's selection would.
        auto reopen = [this, tree, rootTag, branchTag](QTreeWidgetItem* item) {
            // This runs only when the panel is hidden and the clicked node is already current.
            // Otherwise currentItemChanged has already handled the click, and showing the frame
            // here would run it twice.
            if (m_closing || !m_panelWork->isHidden() || item != tree->currentItem()) return;
            showFrame(item->parent() ? branchTag : rootTag);
        };
        connect(tree, &QTreeWidget::itemClicked, this, reopen);
        connect(tree, &QTreeWidget::itemActivated, this, reopen);
    }

    // Each pane is a normal status-bar widget, not a permanent one; stretch decides which pane
    // takes the spare width.
    auto pane = [this](const char* name, int stretch) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setContentsMargins(6, 0, 6, 0);
        statusBar()->addWidget(label, stretch);
        return label;
    };
    m_statusUser = pane("StatusUser", 0);
    m_statusDZZ = pane("StatusDZZ", 0);
    m_statusWorkYear = pane("StatusWorkYear", 0);
    m_statusRecCount = pane("StatusRecCount", 0);
    m_statusRecCount->setMinimumWidth(160);
    // Only the hint pane stretches. event() writes status tips into it.
    m_statusHint = pane("StatusHint", 1);
}

// Both flags come from the login record. Each group and action is shown only for the rights it
// needs; query and find entries need either right.
void TFormMain::applyRights() {
    const bool xs = m_dm.login.GL_XueSheng;
    const bool zg = m_dm.login.GL_ZhiGong;
    m_groupBar->setGroupVisible(RzGroupStud, xs);
    m_groupBar->setGroupVisible(RzGroupStaff, zg);
    m_groupBar->setGroupVisible(RzGroupSQL, xs || zg);
    m_groupBar->setGroupVisible(RzGroupBYS, xs);
    // Indices 0–3 follow the student right and 4–7 the staff right.
    for (int i = 0; i < 4; ++i) {
        action(kSqlNames[i])->setVisible(xs);
        action(kTjNames[i])->setVisible(xs);
        action(kSqlNames[i + 4])->setVisible(zg);
        action(kTjNames[i + 4])->setVisible(zg);
    }
    action("actSQL_DZB")->setVisible(xs || zg);
    action("actView_Stud")->setVisible(xs);
    action("actView_BYS")->setVisible(xs);
    action("actTool_Code")->setVisible(xs);
    action("actView_Staff")->setVisible(zg);
    // Entries without the right are hidden, not offered greyed.
    for (const char* name : {"actView_SQL", "actView_TongJi", "actTool_FindDY", "actTool_FindZYS"})
        action(name)->setVisible(xs || zg);
    action("actTool_CheckXS")->setVisible(xs);
    action("actTool_CheckZG")->setVisible(zg);
}

// Trees for rights the user lacks stay empty, matching the groups applyRights hid.
void TFormMain::buildTrees() {
    if (m_dm.login.GL_XueSheng) {
        m_studBranches->build();
        buildGraduatesTree(m_dm, m_treeBYS);
    }
    if (m_dm.login.GL_ZhiGong) m_staffBranches->build();
}

// The graduates' branches of the new year, under the root that names it.
void TFormMain::rebuildGraduatesTree(int year) {
    buildGraduatesTree(m_dm, m_treeBYS);
    // Signals are blocked only while the root is made current. Otherwise currentItemChanged would
    // call showFrame(50) from inside the graduates frame's own year signal.
    const QSignalBlocker block(m_treeBYS);
    if (QTreeWidgetItem* root = m_treeBYS->topLevelItem(0)) {
        root->setText(0, QString::number(year) + QStringLiteral(" 年度毕业生党员"));
        m_treeBYS->setCurrentItem(root);
    }
}

// A second registration under the same tag replaces the first factory.
void TFormMain::registerFrame(int tag, FrameFactory factory) {
    m_factories.insert(tag, std::move(factory));
}

TFrameBasic* TFormMain::createFrame(int tag) {
    TFrameBasic* frame = nullptr;
    // A missing factory and a factory that returns null both fall through to the placeholder.
    if (auto it = m_factories.constFind(tag); it != m_factories.constEnd()) frame = (*it)(m_panelWork);
    if (!frame) {
        // The fallback title carries the tag number. kFrames replaces it when the tag is listed,
        // so an unregistered 41 would be titled from its table row.
        QString title = QStringLiteral("窗口 %1").arg(tag);
        for (const auto& f : kFrames)
            if (f.tag == tag) title = QString::fromUtf8(f.title);
        frame = new TFramePlaceholder(tag, title, m_panelWork);
    }
    // Every frame made here, placeholders included, is cached, so later visits to the tag reuse
    // it.
    m_frames.insert(tag, frame);
    return frame;
}

void TFormMain::showFrame(int tag, const QString& kind) {
    // Looked up before any branch runs, because createFrame below adds to m_frames.
    TFrameBasic* target = m_frames.value(tag);
    // The count belongs to the frame shown; a frame with a list writes it again.
    m_statusRecCount->clear();
    // No frame has been shown yet, so none needs to be left. FrameKind is set before FrameInit so
    // the frame reads it while it initializes.
    if (!m_current) {
        m_current = createFrame(tag);
        if (!kind.isEmpty()) m_current->FrameKind = kind;
        m_workArea->panelLayout->addWidget(m_current);
        m_current->show();
        m_current->FrameInit();
    } else if (m_current->tag() == tag) {
        if (!kind.isEmpty()) m_current->FrameKind = kind;
        m_current->FrameShow();
    } else {
        // Another frame: the one shown settles its edits first (a tree whose
        // selection changed has asked already, and nothing is pending then).
        if (!m_closing && !m_current->FrameCanLeave()) return;
        // The old frame is hidden and taken out of the layout but stays cached and parented to the
        // panel.
        m_current->FrameLeave();
        m_workArea->panelLayout->removeWidget(m_current);
        m_current->hide();
        // A cached frame gets FrameShow, while a new one gets FrameInit; each frame goes through
        // FrameInit only once.
        if (target) {
            m_current = target;
            if (!kind.isEmpty()) m_current->FrameKind = kind;
            m_workArea->panelLayout->addWidget(m_current);
            m_current->show();
            m_current->FrameShow();
        } else {
            m_current = createFrame(tag);
            if (!kind.isEmpty()) m_current->FrameKind = kind;
            m_workArea->panelLayout->addWidget(m_current);
            m_current->show();
            m_current->FrameInit();
        }
    }
    m_panelWork->show();
    m_workArea->update();
}

// The view action cycles through three states. A hidden side panel is shown with the group open,
// another group is opened in place, and the open group's own action hides the panel.
void TFormMain::toggleGroup(Group group) {
    if (!m_panelGroup->isVisible()) {
        m_panelGroup->show();
        m_groupBar->setOpen(group, true);
    } else if (!m_groupBar->isOpen(group)) {
        m_groupBar->setOpen(group, true);
    } else {
        m_panelGroup->hide();
        return;
    }
    // A collapsed side panel is expanded again.
    QList<int> sizes = m_splitter->sizes();
    // A splitter dragged shut to width 0 is reopened to 230. With sizes {0, 1230} it becomes {230,
    // 1000}, and the right side never drops below 1.
    if (sizes.value(0) == 0) m_splitter->setSizes({230, qMax(1, sizes.value(1) - 230)});
}

// Opening a group shows the frame for its tree's current node. Groups without a tree, and trees
// with nothing selected, leave the work area as it is.
void TFormMain::onGroupOpened(int group) {
    QTreeWidget* tree = group == RzGroupStud    ? m_treeStud
                        : group == RzGroupStaff ? m_treeStaff
                        : group == RzGroupBYS   ? m_treeBYS
                                                : nullptr;
    if (!tree || !tree->currentItem()) return;
    // For the tree's root, the root tag is chosen, and for a child it is the tag plus one, so a
    // staff branch gives 21.
    const int rootTag = tree == m_treeStud ? 10 : tree == m_treeStaff ? 20 : 50;
    showFrame(tree->currentItem()->parent() ? rootTag + 1 : rootTag);
}

// Closing any group but the mobile one hides the work panel. m_current stays cached for the next
// showFrame.
void TFormMain::onGroupClosed(int group) {
    if (group != RzGroupLD) {
        m_panelWork->hide();
        m_statusRecCount->clear(); // no list is shown
        m_workArea->update();
    }
}

// The frame shown may veto the change. The old node is then made current again with signals
// blocked, so this handler does not run a second time.
void TFormMain::onTreeSelection(QTreeWidget* tree, QTreeWidgetItem* item, QTreeWidgetItem* previous,
                                int rootTag, int branchTag) {
    // The frame shown may keep the user where he is (unsaved work, say).
    if (item && previous && !m_closing && m_current && !m_current->FrameCanLeave()) {
        const QSignalBlocker block(tree);
        tree->setCurrentItem(previous);
        return;
    }
    // Only child nodes count as branches, which enables the delete action; a null item disables
    // it.
    const bool branch = item && item->parent();
    if (tree == m_treeStud) action("actStud_DelZB")->setEnabled(branch);
    if (tree == m_treeStaff) action("actZGZB_Del")->setEnabled(branch);
    // A cleared selection, or any change during closing, shows no frame.
    if (!item || m_closing) return;
    showFrame(branch ? branchTag : rootTag);
}

// Only the root's direct children are searched, by node type and id. If none matches, nothing
// changes and false is returned.
bool TFormMain::showMember(QTreeWidget* tree, int group, int nodeType, const QString& branchId,
                           const QString& caption, int category) {
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        const TDZZNode node = nodeOf(item);
        if (node.NodeType != nodeType || node.NodeID != branchId) continue;
        // The group first: opening it shows its tree's frame, which must not
        // reload the lists after the row has been selected.
        if (!m_panelGroup->isVisible()) m_panelGroup->show();
        if (!m_groupBar->isOpen(group)) m_groupBar->setOpen(group, true);
        // Making the item current runs onTreeSelection, which shows the branch frame, before the
        // row is selected. A negative category stops after showing the frame.
        tree->setCurrentItem(item);
        if (m_current && category >= 0) m_current->showCategoryItem(category, caption);
        return true;
    }
    return false;
}

// Opens a student branch in the student group; true only if the branch is found.
bool TFormMain::ShowMemberXS(const QString& branchId, const QString& caption, int category) {
    return showMember(m_treeStud, RzGroupStud, TDZZNode::StudentBranch, branchId, caption, category);
}

// The staff counterpart, searching the staff tree.
bool TFormMain::ShowMemberZG(const QString& branchId, const QString& caption, int category) {
    return showMember(m_treeStaff, RzGroupStaff, TDZZNode::StaffBranch, branchId, caption, category);
}

// Made once and parented to the window. Choosing an entry calls openDue.
TDlgDue* TFormMain::dueWindow() {
    if (!m_due)
        m_due = new TDlgDue(
            m_dm, [this](const DueEntry& entry) { openDue(entry); }, this);
    return m_due;
}

// The window opens after login only when the setting allows it and the reload finds at least one
// entry.
void TFormMain::remindAfterLogin() {
    if (!TDlgDue::showsAfterLogin(m_dm)) return;
    runAction([this] {
        if (dueWindow()->reload() > 0) m_due->show();
    });
}

// entry.opens holds either "BYS" or a population prefix plus a page after ':'. "ZG:YS", for
// instance, gives the staff tree with category PreReview.
void TFormMain::openDue(const DueEntry& entry) {
    if (entry.opens == u"BYS") {
        showMember(m_treeBYS, RzGroupBYS, TDZZNode::StudentBranch, entry.branchId, entry.itemId, 0);
        return;
    }
    const bool students = entry.opens.startsWith(u"XS");
    // The text after the first ':' names the page; without a colon it is empty and falls to
    // Current below.
    const QString page = entry.opens.section(u':', 1);
    if (page == u"LD") {
        // The mobile frames have no tree; the item is picked in category 0 of the frame just
        // shown.
        showFrame(students ? 61 : 62);
        if (m_current) m_current->showCategoryItem(0, entry.itemId);
        return;
    }
    QTreeWidget* tree = students ? m_treeStud : m_treeStaff;
    const Group group = students ? RzGroupStud : RzGroupStaff;
    const int nodeType = students ? TDZZNode::StudentBranch : TDZZNode::StaffBranch;
    if (page == u"ZB") {
        // The branch is opened without selecting a row, and the member frame is sent to its first
        // page.
        if (showMember(tree, group, nodeType, entry.branchId, {}, -1))
            if (auto* frame = qobject_cast<TFrameDY*>(m_current)) frame->openPage(0);
        return;
    }
    // Any page not named here, including an empty one, opens the current members.
    const int category = page == u"YS"   ? PreReview
                         : page == u"XZ" ? Added
                         : page == u"JS" ? Decreased
                                         : Current;
    showMember(tree, group, nodeType, entry.branchId, entry.itemId, category);
}

// The user's own row by its number: the server lets no statement compare
// the password, which it keeps only as a hash.
void TFormMain::keepAlive() {
    // Runs from the one-minute timer until closeEvent stops it. UserID comes from the login
    // record.
    m_dm.ExecSQL(m_dm.set(u"CDS_KeepConnection"),
                 QStringLiteral("Update DZZ_Users Set UserOnline=1 where UserID=%1").arg(m_dm.login.UserID));
}

// A status tip sent through QStatusBar's message would temporarily hide the normal panes. Putting
// it in the hint pane keeps the user, year and count visible. Until createPanels has made that
// pane, tips go to the base class.
bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip && m_statusHint) {
        m_statusHint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// Closing goes through three steps in order: the optional confirmation, the shown frame's
// FrameCanLeave, and only then the teardown. Refusing either of the first two leaves the window
// open.
void TFormMain::closeEvent(QCloseEvent* event) {
    if (m_askBeforeClose &&
        messages().show(MessageKind::Quit, QStringLiteral("确定要退出本系统吗？")) != MessageAnswer::Yes) {
        event->ignore();
        return;
    }
    // Edits not yet stored are saved, dropped or keep the program open.
    if (m_current && !m_current->FrameCanLeave()) {
        event->ignore();
        return;
    }
    // Freeing the trees must show no frame.
    m_closing = true;
    for (QTreeWidget* tree : {m_treeStud, m_treeStaff, m_treeBYS})
        tree->disconnect(this);
    // The timer stops so that no keep-alive query runs during shutdown.
    m_keepAlive->stop();
    event->accept();
}

} // namespace corvexa::client
