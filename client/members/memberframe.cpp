/*
 * The member frame of one population, students or staff, for the branch selected in the tree. A
 * navigation list on the left switches a stacked widget between the branch page and four category
 * pages: current, pre-review, added and decreased. Each category page has a tool bar, whose
 * actions are registered by name in m_actions, over a splitter holding the member ListView. After
 * FrameInit, a MemberPanel sits above the list, bound to the category's info and journal
 * RecordSets, which are looked up by name in TDM. A change of current row drives selectionMoved
 * and followSelection, which save pending edits, locate the member in those sets and refresh the
 * panel. Edit state, selection counts and login rights drive updateActions. Member operations and
 * outputs go to MemberOperations and MemberOutputs through runAction.
 */
#include "memberframe.h"

#include "dlghistory.h"

#include "branchpage.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "memberoperations.h"
#include "memberoutputs.h"
#include "org/branchtree.h"
#include "transfer/dlgprintinfo.h"
#include "transfer/letters.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace corvexa::client {

namespace {
// Category c lives at stacked page 1 + c. Nav items carry that page number in Qt::UserRole.
constexpr int kBranchPage = 0;
const char* const kNavBranch = "支部基本信息";
// The decreased page's panel with and without the graduate's transfer group.
constexpr int kDecreasedTall = 315;
// Starting heights for the decreased panel, taller and shorter. setPanelHeight still raises each
// to what panelNeeds counts.
constexpr int kDecreasedShort = 195;
// Category codes in category order. Action names are "act" + code + "_" + suffix, so the decreased
// page's delete is actJS_Delete.
const char* const kCategoryCode[] = {"XY", "YS", "XZ", "JS"};

// The same action under another caption (a menu's "..."), enabled with it.
QAction* menuTwin(QAction* action, const QString& text) {
    // The twin is parented to the original action, so it is deleted with it. enabledChanged keeps
    // the twin's state in step, and triggering the twin triggers the original, so one handler
    // serves the menu and the tool bar.
    auto* twin = new QAction(action->icon(), text, action);
    twin->setObjectName(action->objectName() + QStringLiteral("Menu"));
    twin->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, twin, &QAction::setEnabled);
    QObject::connect(twin, &QAction::triggered, action, &QAction::trigger);
    return twin;
}
} // namespace

// ---- the frame ----

TFrameDY::TFrameDY(TDM& dm, const MemberPopulation& population, QTreeWidget* tree, QWidget* parent)
    : TFrameBasic(parent), m_dm(dm), m_population(population), m_tree(tree), m_nav(new QListWidget(this)),
      m_pages(new QStackedWidget(this)) {
    // The population's tag keeps the object names of the two populations' frames apart.
    setObjectName(QStringLiteral("FrameDY%1").arg(population.tag));
    // These are created before the tool bars, because the handlers built in buildToolBar capture
    // their raw pointers.
    m_operations = std::make_unique<MemberOperations>(*this);
    m_outputs = std::make_unique<MemberOutputs>(*this);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_nav->setObjectName(QStringLiteral("NavBar"));
    m_nav->setFixedWidth(150);
    m_nav->setIconSize(QSize(20, 20));
    // Two groups: the branch and its members, then the year's journals.
    auto addHeader = [this](const QString& text) {
        auto* item = new QListWidgetItem(text, m_nav);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        // Headers are enabled but carry no UserRole page, so the click handler below ignores them.
        item->setFlags(Qt::ItemIsEnabled);
    };
    auto addItem = [this](const QString& text, const char* icon, int page, const char* hint) {
        auto* item = new QListWidgetItem(appIcon(icon), text, m_nav);
        item->setData(Qt::UserRole, page);
        // An empty hint leaves the item without a tooltip.
        if (*hint) item->setToolTip(QString::fromUtf8(hint));
    };
    const bool students = population.students();
    addHeader(QStringLiteral("党支部管理"));
    addItem(QString::fromUtf8(kNavBranch), "organization", kBranchPage, "");
    addItem(QString::fromUtf8(population.pages[Current].navCaption), "member", 1 + Current, "");
    addItem(QString::fromUtf8(population.pages[PreReview].navCaption), "member_candidate", 1 + PreReview, "");
    addHeader(QStringLiteral("新增/减少党员"));
    addItem(QString::fromUtf8(population.pages[Added].navCaption), "member_new", 1 + Added,
            students ? "" : "本年度新增党员管理");
    addItem(QString::fromUtf8(population.pages[Decreased].navCaption), "member_decrease", 1 + Decreased,
            students ? "" : "本年度减少党员管理");
    connect(m_nav, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QVariant page = item->data(Qt::UserRole);
        // Only items that carry a page number open a page, and the opening runs through runAction.
        if (page.isValid()) runAction([&] { openPage(page.toInt()); });
    });

    // The branch page shows the population's branch set, found in TDM under population.branchSet.
    m_branchPage = new BranchPage(dm.set(QString::fromLatin1(population.branchSet)), population, m_pages);
    connect(m_branchPage, &BranchPage::renamed, this, [this](const QString& name) {
        m_branchName = name;
        // A rename updates the tree node's text and reopens the current page, so the title carries
        // the new name.
        if (QTreeWidgetItem* node = m_tree ? m_tree->currentItem() : nullptr) node->setText(0, name);
        openPage(currentPage());
    });
    connect(m_branchPage->actExport, &QAction::triggered, this,
            [this] { runAction([this] { m_outputs->exportBranch(); }); });
    connect(m_branchPage, &BranchPage::chooseSecretary, this,
            [this](bool deputy) { runAction([&] { m_operations->chooseSecretary(deputy); }); });
    m_pages->addWidget(m_branchPage);
    for (int c = 0; c < 4; ++c) {
        auto* list = new ListView(m_pages);
        list->setObjectName(QStringLiteral("List%1").arg(c));
        list->setAlternatingRowColors(true);
        list->setColumns(listColumns(c));
        // Each row's mark comes from isOverdue for this category and the row's member id.
        list->listModel()->setMark([this, c](const QString& id) { return isOverdue(c, id); });
        list->setToolTip(QString::fromUtf8(population.pages[size_t(c)].listHint));
        // A change of selected rows only refreshes the hint, the count and the actions. A change
        // of current row moves the panel, saving any edit first.
        connect(list, &ListView::selectedRowsChanged, this, [this, c] { showSelection(c); });
        connect(list, &ListView::currentRowChanged, this, [this, c] { selectionMoved(c); });
        m_lists[size_t(c)] = list;
        // buildPage puts the tool bar and a splitter holding only the list; buildPanels later
        // inserts the panel above the list.
        m_pageWidgets[size_t(c)] = buildPage(c, list);
        m_pages->addWidget(m_pageWidgets[size_t(c)]);
    }
    // Every member list's menu ends with the member's history.
    for (int c = 0; c < 4; ++c) {
        ListView* list = m_lists[size_t(c)];
        // With no bar, the history action is registered in m_actions (for example actXY_History)
        // and appears only in the list's context menu.
        QAction* history = addAction(
            nullptr,
            QStringLiteral("act%1_History").arg(QLatin1String(kCategoryCode[c])).toLatin1().constData(), "",
            QStringLiteral("变更记录..."));
        connect(history, &QAction::triggered, this, [this, c] { runAction([this, c] { showHistory(c); }); });
        // The current list already received its menu twins in buildToolBar, so a separator sets
        // history apart from them. The other lists' menus hold only the history action.
        if (list->contextMenuPolicy() == Qt::ActionsContextMenu) {
            auto* separator = new QAction(list);
            separator->setSeparator(true);
            list->addAction(separator);
        }
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addAction(history);
    }
    // The roster's order is the user's: one row dragged onto another moves there.
    m_lists[Current]->setRowDragEnabled(true);
    connect(m_lists[Current], &ListView::rowMoved, this, [this] { setOrderChanged(true); });
    row->addWidget(m_nav);
    row->addWidget(m_pages, 1);
    body()->addLayout(row);
    updateActions();
}

TFrameDY::~TFrameDY() = default;

void TFrameDY::showHistory(int category) {
    ListView* list = m_lists[size_t(category)];
    const int row = list->currentRow();
    // Without a current row there is no member whose history could be shown.
    if (row < 0) return;
    // The row key is the member id and column 1 holds the name. The dialog reads the history in
    // its constructor, before execHistory runs.
    TDlgHistory dialog(m_dm, list->key(row), list->text(row, 1), this);
    execHistory(dialog);
}

QAction* TFrameDY::addAction(QWidget* bar, const char* name, const char* icon, const QString& text) {
    // An empty icon name gives an action without an icon.
    auto* action = new QAction(*icon ? appIcon(icon) : QIcon(), text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (bar) bar->addAction(action);
    // m_actions is keyed by object name; inserting an action under a name that is already present
    // replaces the earlier entry.
    m_actions.insert(action->objectName(), action);
    return action;
}

QAction* TFrameDY::action(const QString& name) const {
    // An unknown name gives a null action, which is why updateActions checks before enabling.
    return m_actions.value(name);
}

QWidget* TFrameDY::buildPage(int category, ListView* list) {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar(category, page, layout);
    auto* split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("Split%1").arg(category));
    split->addWidget(list);
    layout->addWidget(split, 1);
    m_splits[size_t(category)] = split;
    return page;
}

// The page's tool bar. Outputs and imports come with their own windows; their
// buttons stay disabled here until those are present.
void TFrameDY::buildToolBar(int category, QWidget* page, QLayout* layout) {
    auto* bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(category));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);
    const QString code = QString::fromLatin1(kCategoryCode[category]);
    // For example, code "YS" with suffix "Move" gives "actYS_Move".
    auto name = [&](const char* suffix) {
        return QStringLiteral("act%1_%2").arg(code, QLatin1String(suffix));
    };
    auto add = [&](const char* suffix, const char* icon, const QString& text, QWidget* where) {
        return addAction(where, name(suffix).toLatin1().constData(), icon, text);
    };
    MemberOperations* ops = m_operations.get();
    // Every tool-bar handler runs through runAction; the function is moved into the connection's
    // closure.
    auto run = [this](QAction* a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [f = std::move(f)] { runAction(f); });
    };
    auto saveCancel = [&](QWidget* where) {
        QAction* save = add("Save", "save", QStringLiteral("保存修改"), where);
        QAction* cancel = add("Cancel", "cancel", QStringLiteral("取消修改"), where);
        // Only the current page's save and cancel actions are also kept in the actXY_Save and
        // actXY_Cancel members.
        if (category == Current) {
            actXY_Save = save;
            actXY_Cancel = cancel;
        }
        run(save, [this, category] { savePage(category); });
        run(cancel, [this, category] { cancelPage(category); });
    };
    MemberOutputs* outputs = m_outputs.get();
    auto exportPage = [&](QWidget* where) {
        run(add("Export", "export_excel", QStringLiteral("数据导出"), where),
            [outputs, category] { outputs->exportPage(category); });
    };
    switch (category) {
    case Current: {
        // The tool bar's captions go without "...", the list menu's with.
        QAction* add1 = add("New", "new", QStringLiteral("新增党员"), bar);
        QAction* decrease = add("Decrease", "member_decrease", QStringLiteral("减少党员"), bar);
        saveCancel(bar);
        QAction* move = add("Move", "move_branch", QStringLiteral("转移支部"), bar);
        exportPage(bar);
        run(add("Import", "import_excel", QStringLiteral("数据导入"), bar),
            [ops] { ops->importMembers(Current); });
        // The reindex action is named by the population's reindexName. It is not put on the bar;
        // it shows only in the roster's context menu, enabled by m_orderChanged.
        QAction* reindex =
            addAction(nullptr, m_population.reindexName, "save_order", QStringLiteral("保存位置顺序"));
        run(add1, [ops] { ops->newMember(); });
        run(decrease, [ops] { ops->decrease(); });
        run(move, [ops] { ops->moveToBranch(Current); });
        run(reindex, [this] { saveRosterOrder(); });
        ListView* list = m_lists[Current];
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addAction(menuTwin(decrease, QStringLiteral("减少党员...")));
        list->addAction(menuTwin(move, QStringLiteral("转移支部...")));
        auto* separator = new QAction(list);
        separator->setSeparator(true);
        list->addAction(separator);
        list->addAction(reindex);
        auto* spacer = new QWidget(bar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bar->addWidget(spacer);
        m_sizeButton = new QToolButton(bar);
        m_sizeButton->setObjectName(QStringLiteral("PanelSize"));
        m_sizeButton->setIcon(appIcon("view_panel"));
        m_sizeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The panel counts as tall when its opening height is at least the population's tall
        // height. The button then offers the opposite size.
        m_panelTall = m_population.panelOpen >= m_population.panelTall;
        m_sizeButton->setText(m_panelTall ? QStringLiteral("简略信息") : QStringLiteral("详细信息"));
        connect(m_sizeButton, &QToolButton::clicked, this, &TFrameDY::togglePanelSize);
        bar->addWidget(m_sizeButton);
        break;
    }
    case PreReview: {
        QAction* add1 = add("New", "new", QStringLiteral("新增预审"), bar);
        QAction* del = add("Delete", "delete", QStringLiteral("删除预审"), bar);
        QAction* toProbation = add("ToYuBei", "member", QStringLiteral("转为预备"), bar);
        saveCancel(bar);
        auto* menu = new QMenu(page);
        // Move, the candidate form, export and import of the pre-review page sit in the "其他功能"
        // drop-down, not on the bar itself.
        QAction* move = add("Move", "move_branch", QStringLiteral("转移支部"), menu);
        run(add("Form", "print", QStringLiteral("预审表"), menu), [outputs] { outputs->candidateSheets(); });
        menu->addSeparator();
        exportPage(menu);
        run(add("Import", "import_excel", QStringLiteral("数据导入"), menu),
            [ops] { ops->importMembers(PreReview); });
        auto* other = new QToolButton(bar);
        other->setObjectName(QStringLiteral("actYS_Other"));
        other->setText(QStringLiteral("其他功能"));
        other->setIcon(appIcon("folder"));
        other->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        other->setMenu(menu);
        other->setPopupMode(QToolButton::InstantPopup); // a click on the button opens its menu
        bar->addWidget(other);
        run(add1, [ops] { ops->newCandidate(); });
        run(del, [ops] { ops->deleteCandidates(); });
        run(toProbation, [ops] { ops->toProbationary(); });
        run(move, [ops] { ops->moveToBranch(PreReview); });
        break;
    }
    case Added: {
        QAction* del = add("Delete", "delete", QStringLiteral("删除记录"), bar);
        saveCancel(bar);
        exportPage(bar);
        run(del, [ops] { ops->deleteAdded(); });
        break;
    }
    case Decreased: {
        QAction* del = add("Delete", "delete", QStringLiteral("删除记录"), bar);
        QAction* receipt = add("HuiZhi", "receipt", QStringLiteral("回执签收"), bar);
        saveCancel(bar);
        exportPage(bar);
        auto* menu = new QMenu(page);
        // The print-settings dialog is shown through the operations' execDialog.
        run(add("PrintSet", "page_setup", QStringLiteral("转出信息打印设置..."), menu), [this, ops] {
            editPrintSettings(m_dm, this, [ops](TDlgPrintInfo& dialog) { return ops->execDialog(dialog); });
        });
        menu->addSeparator();
        run(add("PrintXX", "letter", QStringLiteral("打印学校介绍信"), menu),
            [outputs] { outputs->printLetters(LetterKind::School); });
        run(add("PrintGGW", "letter", QStringLiteral("打印省高工委介绍信"), menu),
            [outputs] { outputs->printLetters(LetterKind::Provincial); });
        auto* letters = new QToolButton(bar);
        letters->setObjectName(QStringLiteral("actJS_Letters"));
        letters->setText(QString::fromUtf8(m_population.letterCaption));
        letters->setToolTip(QStringLiteral("打完介绍信请到组织部核实信息并盖章"));
        letters->setIcon(appIcon("letter"));
        letters->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        letters->setMenu(menu);
        letters->setPopupMode(QToolButton::InstantPopup);
        // addWidget returns the action that holds the tool button. It is registered as
        // actJS_LettersButton so that FrameInit can show or hide the whole button by the letter
        // right.
        QAction* shown = bar->addWidget(letters);
        shown->setObjectName(QStringLiteral("actJS_LettersButton"));
        m_actions.insert(shown->objectName(), shown);
        run(del, [ops] { ops->deleteDecreased(); });
        run(receipt, [ops] { ops->signReceipts(); });
        break;
    }
    }
}

void TFrameDY::FrameInit() {
    // The lists are loaded and the branch page shown before the panels are built. The
    // followSelection calls at the end of buildPanels therefore work on loaded lists.
    FrameShow();
    buildPanels();
    // Letters are printed only with the letter right.
    action(QStringLiteral("actJS_LettersButton"))->setVisible(m_dm.login.GL_JieShaoXin);
    updateActions();
}

void TFrameDY::buildPanels() {
    for (int c = 0; c < 4; ++c) {
        const MemberPage& page = m_population.pages[size_t(c)];
        // The current page has no journal set. Only the decreased page gets the letters set, and
        // that set is null when the population names none.
        PanelSets sets{&infoSet(c), c == Current ? nullptr : &journalSet(c),
                       c == Decreased ? lettersSet() : nullptr};
        auto* panel = new MemberPanel(m_dm, sets, page.panel, page.panelFixed, c == PreReview,
                                      m_pageWidgets[size_t(c)]);
        panel->setObjectName(QStringLiteral("Panel%1").arg(c));
        panel->filterKeys(page.panelNumbers);
        m_panels[size_t(c)] = panel;
        auto* scroll = new QScrollArea(m_splits[size_t(c)]);
        scroll->setWidget(panel);
        scroll->setWidgetResizable(true);
        m_splits[size_t(c)]->insertWidget(0, scroll);
        // The current page's panel can be collapsed only when the population allows it; the other
        // pages' panels always can.
        m_splits[size_t(c)]->setCollapsible(0, c != Current || m_population.panelCollapsible);
        // The panel keeps its height when the frame grows; the list takes the rest.
        m_splits[size_t(c)]->setStretchFactor(0, 0);
        m_splits[size_t(c)]->setStretchFactor(1, 1);
        for (RecordSet* set : {sets.info, sets.journal})
            if (set) connect(set, &RecordSet::stateChanged, this, &TFrameDY::updateActions);
    }
    // Graduates' data is typed only with the graduate right.
    m_panels[Current]->setFieldsReadOnly(
        {QStringLiteral("QianYueDW"), QStringLiteral("DWQuYu"), QStringLiteral("DW_DZZ")},
        !m_dm.login.GL_BiYeSh);
    // The pre-review panel opens tall and the added panel at 260. The decreased height is set by
    // showLetters, through followSelection.
    setPanelHeight(Current, m_population.panelOpen);
    setPanelHeight(PreReview, m_population.panelTall);
    setPanelHeight(Added, 260);
    for (int c = 0; c < 4; ++c)
        followSelection(c); // the decreased page's height follows its member
}

// The list gives or takes what the panel's new height needs. The heights
// asked for are starting sizes: a panel grows to show its rows whole at the
// screen's font (the current page's short panel: its first group).
void TFrameDY::setPanelHeight(int category, int height) {
    // The short current panel is measured on its first group only. Asked for 195 when its groups
    // need 240, the panel gets 240.
    height = std::max(height, panelNeeds(category, category == Current && !m_panelTall));
    QSplitter* split = m_splits[size_t(category)];
    // The two splitter sizes are summed and the panel's share is taken out. The list keeps at
    // least 100 even when that exceeds the total.
    const int total = split->sizes().value(0) + split->sizes().value(1);
    split->setSizes({height, std::max(total - height, 100)});
}

int TFrameDY::panelNeeds(int category, bool firstGroupOnly) const {
    MemberPanel* panel = m_panels[size_t(category)];
    if (!panel) return 0;
    int needed = 0;
    int shown = 0;
    // Counting stops at the first missing group, or after group 0 when firstGroupOnly is set.
    // Hidden groups are skipped.
    for (int g = 0; panel->group(g) && (g == 0 || !firstGroupOnly); ++g) {
        if (panel->group(g)->isHidden()) continue;
        needed += panel->group(g)->sizeHint().height();
        ++shown;
    }
    // Spacing is added only between the shown groups: three shown groups add two spacings.
    if (shown > 1) needed += (shown - 1) * panel->layout()->spacing();
    // The scroll area's frame around the panel.
    const auto* scroll = qobject_cast<const QScrollArea*>(m_splits[size_t(category)]->widget(0));
    return needed + (scroll ? 2 * scroll->frameWidth() : 0);
}

// The button names what a click does: 详细信息 makes the panel tall,
// 简略信息 short.
void TFrameDY::togglePanelSize() {
    m_panelTall = !m_panelTall;
    setPanelHeight(Current, m_panelTall ? m_population.panelTall : m_population.panelShort);
    m_sizeButton->setText(m_panelTall ? QStringLiteral("简略信息") : QStringLiteral("详细信息"));
}

bool TFrameDY::isPageEditing(int category) const {
    // The current page edits only its info set and the added page only its journal; the other
    // pages may edit either set.
    if (category == Current) return infoSet(Current).isEditing();
    if (category == Added) return journalSet(Added).isEditing();
    return infoSet(category).isEditing() || journalSet(category).isEditing();
}

void TFrameDY::updateActions() {
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(on);
    };
    auto selected = [this](int c) { return int(m_lists[size_t(c)]->selectedRows().size()); };
    // Editing counts only while the info set is open. During an edit, Save and Cancel are enabled
    // and New is disabled.
    const bool xyEditing = infoSet(Current).isOpen() && isPageEditing(Current);
    enable("actXY_Save", xyEditing);
    enable("actXY_Cancel", xyEditing);
    enable("actXY_New", !xyEditing);
    enable("actXY_Decrease", !xyEditing && selected(Current) > 0);
    enable("actXY_Move", selected(Current) > 0);
    enable(m_population.reindexName, m_orderChanged);
    const bool ysEditing = infoSet(PreReview).isOpen() && isPageEditing(PreReview);
    enable("actYS_Save", ysEditing);
    enable("actYS_Cancel", ysEditing);
    enable("actYS_New", !ysEditing);
    enable("actYS_Delete", !ysEditing && selected(PreReview) > 0);
    // Turning into a probationary member needs exactly one selected candidate.
    enable("actYS_ToYuBei", !ysEditing && selected(PreReview) == 1);
    // Without moveCandidatesLikeDelete, Move is always enabled; with it, Move follows the delete
    // rule.
    enable("actYS_Move", !m_population.moveCandidatesLikeDelete || (!ysEditing && selected(PreReview) > 0));
    const bool xzEditing = journalSet(Added).isOpen() && isPageEditing(Added);
    enable("actXZ_Save", xzEditing);
    enable("actXZ_Cancel", xzEditing);
    // The added page's delete is disabled only while its journal is being edited; the selection
    // does not matter.
    enable("actXZ_Delete", !journalSet(Added).isEditing());
    const bool jsEditing = infoSet(Decreased).isOpen() && isPageEditing(Decreased);
    enable("actJS_Save", jsEditing);
    enable("actJS_Cancel", jsEditing);
    enable("actJS_Delete", !journalSet(Decreased).isEditing());
    // Signing receipts needs a selection. With receiptNeedsBrowse set, it also waits until the
    // journal is no longer being edited.
    enable("actJS_HuiZhi", selected(Decreased) > 0 &&
                               !(m_population.receiptNeedsBrowse && journalSet(Decreased).isEditing()));
}

// The panel follows the selected row; what is being edited is saved first,
// and a save that fails keeps the selection on the member the panel shows.
void TFrameDY::selectionMoved(int category) {
    // When the save fails, runAction returns false, and the selection goes back to the row the
    // panel still shows.
    if (isPageEditing(category) && !runAction([&] { savePage(category); })) {
        restoreSelection(category);
        return;
    }
    followSelection(category);
}

void TFrameDY::restoreSelection(int category) {
    // shown is the member the info set points at. When it is empty, the row is -1 and the
    // selection is cleared.
    const QString shown = infoSet(category).isOpen() ? infoSet(category).value(u"DY_ID").text() : QString();
    auto restore = [this, category, shown] {
        putSelection(category, shown.isEmpty() ? -1 : FindListItem(m_lists[size_t(category)], shown));
        showSelection(category);
    };
    restore();
    // A mouse press selects the row it was on after the current row changed,
    // so the selection is put back once more when the press is handled.
    QMetaObject::invokeMethod(this, restore, Qt::QueuedConnection);
}

void TFrameDY::putSelection(int category, int row) {
    ListView* list = m_lists[size_t(category)];
    {
        // Signals are blocked so that putting the row back does not re-enter selectionMoved or
        // showSelection.
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(row);
        list->setRowSelected(row, true);
    }
    list->viewport()->update();
}

void TFrameDY::followSelection(int category) {
    const ListView* list = m_lists[size_t(category)];
    // Without a current row, the sets stay where they were; the panel is still refreshed.
    if (const int row = list->currentRow(); row >= 0) {
        const Value id = Value::fromText(list->key(row));
        infoSet(category).locate(u"DY_ID", id);
        // The current page has no journal set to move.
        if (category != Current) journalSet(category).locate(u"DY_ID", id);
    }
    if (category == Decreased) showLetters();
    if (MemberPanel* panel = m_panels[size_t(category)]) panel->refresh();
    showSelection(category);
}

void TFrameDY::showSelection(int category) {
    ListView* list = m_lists[size_t(category)];
    // The selection count goes to the status only while this category's page is open.
    if (currentPage() == 1 + category) ShowSelCount(list);
    // The hint names the selected member, else says what the marks mean.
    const int row = list->currentRow();
    list->setToolTip(list->isRowSelected(row)
                         ? list->text(row, 1)
                         : QString::fromUtf8(m_population.pages[size_t(category)].listHint));
    updateActions();
}

// The graduate's transfer group shows only for a member with letter numbers.
void TFrameDY::showLetters() {
    MemberPanel* panel = m_panels[Decreased];
    RecordSet* letters = lettersSet();
    if (!panel || !letters) return;
    const ListView* list = m_lists[Decreased];
    const int row = list->currentRow();
    const bool found =
        row >= 0 && letters->isOpen() && letters->locate(u"DY_ID", Value::fromText(list->key(row)));
    // Group 1 of the decreased panel is the graduate's transfer group.
    if (QGroupBox* group = panel->group(1)) group->setVisible(found);
    setPanelHeight(Decreased, found ? kDecreasedTall : kDecreasedShort);
}

void TFrameDY::savePage(int category) {
    RecordSet& info = infoSet(category);
    RecordSet& journal = journalSet(category);
    switch (category) {
    case Current:
        // The current page has nothing to send when it is neither editing nor holding changes.
        if (!info.isEditing() && !info.hasChanges()) return;
        TDM::applyOrRaise(info);
        break;
    case PreReview: {
        // A value missing from a record fails the transaction like a refused
        // apply: the transaction-error box, and the records stay as typed.
        std::optional<RecordSet::Snapshot> infoBefore, journalBefore;
        // The snapshots are taken after posting and before sending. If the transaction fails, both
        // sets get back their posted but unsent rows.
        const bool stored = m_dm.inTransaction([&] {
            info.post();
            journal.post();
            infoBefore = info.snapshot();
            journalBefore = journal.snapshot();
            TDM::applyOrRaise(info);
            TDM::applyOrRaise(journal);
        });
        if (!stored) {
            // Nothing was stored: the sets keep their changes unsent.
            if (infoBefore) info.restore(*infoBefore);
            if (journalBefore) journal.restore(*journalBefore);
            // The row is refilled from what was typed, so the list matches the records that stay
            // unsent.
            refillRow(PreReview, FindListItem(m_lists[PreReview], info.value(u"DY_ID").text()));
            updateActions();
            throw EAbort(); // told already; a selection that was moving stays
        }
        break;
    }
    case Added:
        // The added page stores only its journal.
        TDM::applyOrRaise(journal);
        break;
    case Decreased:
        // Both sets are posted, and only a set that holds changes is sent.
        for (RecordSet* set : {&info, &journal}) {
            set->post();
            if (set->hasChanges()) TDM::applyOrRaise(*set);
        }
        break;
    }
    // The member's row shows what is in the record now.
    const QString id = info.value(u"DY_ID").text();
    const ListView* list = m_lists[size_t(category)];
    const int current = list->currentRow();
    // The current row is reused when its first column holds the id; otherwise the row is searched
    // by id.
    refillRow(category, current >= 0 && list->text(current, 0) == id ? current : FindListItem(list, id));
    updateActions();
}

void TFrameDY::cancelPage(int category) {
    // Only sets that are being edited are cancelled, and then the panel is refreshed to the
    // restored values.
    for (RecordSet* set : {&infoSet(category), &journalSet(category)})
        if (set->isEditing()) set->cancel();
    if (m_panels[size_t(category)]) m_panels[size_t(category)]->refresh();
    updateActions();
}

RecordSet& TFrameDY::infoSet(int category) const {
    // Set names come from the page's family: family F gives CDS_F_Info here and CDS_F_List in
    // journalSet.
    return m_dm.set(
        QStringLiteral("CDS_%1_Info").arg(QLatin1String(m_population.pages[size_t(category)].family)));
}

RecordSet& TFrameDY::journalSet(int category) const {
    return m_dm.set(
        QStringLiteral("CDS_%1_List").arg(QLatin1String(m_population.pages[size_t(category)].family)));
}

RecordSet* TFrameDY::lettersSet() const {
    // An empty lettersSet name means the population has no letters set.
    return *m_population.lettersSet ? &m_dm.set(QString::fromLatin1(m_population.lettersSet)) : nullptr;
}

TAutoIncNo& TFrameDY::memberNumbers() const {
    // The numbering and the prefix of member ids are chosen by population from the data module.
    return m_population.students() ? m_dm.XSDYNo : m_dm.ZGDYNo;
}

QString TFrameDY::memberPrefix() const {
    return m_population.students() ? m_dm.XSDYPrefix : m_dm.ZGDYPrefix;
}

void TFrameDY::FrameShow() {
    QTreeWidgetItem* node = m_tree ? m_tree->currentItem() : nullptr;
    m_branchName = node ? node->text(0) : QString();
    m_branchId = nodeOf(node).NodeID;
    // Every list is reloaded just below, so no stale flag is left. openPage reloads a list only if
    // it is later flagged stale.
    m_stale.fill(false);
    setOrderChanged(false);
    for (int c = 0; c < 4; ++c)
        loadList(c);
    m_branchPage->showBranch(m_branchId);
    openPage(currentPage());
}

int TFrameDY::currentPage() const {
    return m_pages->currentIndex();
}

void TFrameDY::openPage(int page) {
    // Page p above the branch page shows category p - 1, and that list is reloaded first if it is
    // stale.
    if (page > kBranchPage && m_stale[size_t(page - 1)]) loadList(page - 1);
    m_pages->setCurrentIndex(page);
    const QString caption = page == kBranchPage
                                ? QString::fromUtf8(kNavBranch)
                                : QString::fromUtf8(m_population.pages[size_t(page - 1)].navCaption);
    // The title is the population's prefix, the branch name, "】" and the page's caption.
    setTitle(QString::fromUtf8(m_population.titlePrefix) + m_branchName + QStringLiteral("】") + caption);
    for (int i = 0; i < m_nav->count(); ++i) {
        const QVariant p = m_nav->item(i)->data(Qt::UserRole);
        // The nav row that carries this page number is highlighted; headers carry no number and
        // never match.
        if (p.isValid() && p.toInt() == page) m_nav->setCurrentRow(i);
    }
    if (page > kBranchPage)
        showSelection(page - 1);
    else
        ShowSelCount(nullptr);
}

void TFrameDY::showCategoryItem(int category, const QString& caption) {
    // A category outside 0 to 3 is ignored. Otherwise its page opens and the row with the given
    // caption is selected.
    if (category < 0 || category > 3) return;
    openPage(1 + category);
    SelectItemByCaption(caption, m_lists[size_t(category)]);
}

} // namespace corvexa::client
