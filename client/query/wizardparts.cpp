/*
 * Builds the widgets the query and statistics wizards share, plus the two data steps they need.
 * FieldLists pairs an available list with an output list, and every move between them goes through
 * moveSelected: buttons, double-clicks and drags alike. output() then hands the chosen titles, in
 * their shown order, to the template builders. ScopeTree loads the login's organization and the
 * population's branches into a checkable tree and turns its check states into a Scope. FinishPage
 * shows a built Template, keeps the user's edits to the comment, and saves through saveTemplate,
 * which refuses a duplicate name before appending a row; readCatalogue loads the field rows the
 * maps are made from.
 */
#include "wizardparts.h"

#include "common/gbk.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/recordsetbinder.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvexa::client::query {

// ---- field lists ------------------------------------------------------------

FieldListWidget::FieldListWidget(QWidget* parent) : QListWidget(parent) {
    // Extended selection lets several titles move at once; a drag carries the selected items,
    // which are exactly the ones the partner's move then takes.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Only drags that start in the partner list are accepted, so a list cannot take drops from itself
// or from outside the pair.
void FieldListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == partner)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FieldListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == partner)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FieldListWidget::dropEvent(QDropEvent* event) {
    if (event->source() != partner) return event->ignore();
    // The wizard moves the items; the drag itself changes nothing.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The connected slot moves the source list's selected items, which are the dragged ones, so
    // each item moves exactly once.
    emit droppedFromPartner();
}

FieldLists::FieldLists(const QString& availableCaption, QWidget* parent)
    : QWidget(parent), ListBoxTabFlds(new FieldListWidget(this)), ListBoxOutFlds(new FieldListWidget(this)) {
    ListBoxTabFlds->setObjectName(QStringLiteral("ListBoxTabFlds"));
    ListBoxOutFlds->setObjectName(QStringLiteral("ListBoxOutFlds"));
    // Each list accepts drops only from its partner, so these pointers must be set before any drag
    // can work.
    ListBoxTabFlds->partner = ListBoxOutFlds;
    ListBoxOutFlds->partner = ListBoxTabFlds;
    // Makes an action owned by this widget whose trigger calls the given member slot.
    auto make = [this](const QString& caption, void (FieldLists::*slot)()) {
        auto* a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    act2_SelALL = make(QStringLiteral("全选"), &FieldLists::selectAll);
    act2_SelOne = make(QStringLiteral("选择"), &FieldLists::selectOne);
    act2_RemOne = make(QStringLiteral("移除"), &FieldLists::removeOne);
    act2_RemALL = make(QStringLiteral("全移除"), &FieldLists::removeAll);
    act2_Up = make(QString(), &FieldLists::moveUp);
    act2_Down = make(QString(), &FieldLists::moveDown);
    // The arrow actions have no text, so they get icons and tool tips instead.
    act2_Up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    act2_Down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    act2_Up->setToolTip(QStringLiteral("上移"));
    act2_Down->setToolTip(QStringLiteral("下移"));

    auto* available = new QGroupBox(availableCaption, this);
    (new QVBoxLayout(available))->addWidget(ListBoxTabFlds);
    outputGroup = new QGroupBox(QStringLiteral("输出字段"), this);
    auto* outLayout = new QVBoxLayout(outputGroup);
    outLayout->addWidget(ListBoxOutFlds);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    // Tool buttons take their text and enabled state from their default action, so updateActions
    // alone governs them.
    for (QAction* a : {act2_SelALL, act2_SelOne, act2_RemOne, act2_RemALL}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setMinimumWidth(72);
        middle->addWidget(b);
    }
    middle->addStretch(1);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    for (QAction* a : {act2_Up, act2_Down}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        arrows->addWidget(b);
    }
    arrows->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(available, 1);
    layout->addLayout(middle);
    layout->addWidget(outputGroup, 1);
    layout->addLayout(arrows);

    // Double-clicks and drops route to the same moves as the buttons: into the output list
    // selects, back into the available list removes.
    connect(ListBoxTabFlds, &QListWidget::itemDoubleClicked, this, &FieldLists::selectOne);
    connect(ListBoxOutFlds, &QListWidget::itemDoubleClicked, this, &FieldLists::removeOne);
    connect(ListBoxOutFlds, &FieldListWidget::droppedFromPartner, this, &FieldLists::selectOne);
    connect(ListBoxTabFlds, &FieldListWidget::droppedFromPartner, this, &FieldLists::removeOne);
    for (QListWidget* list :
         {static_cast<QListWidget*>(ListBoxTabFlds), static_cast<QListWidget*>(ListBoxOutFlds)}) {
        // A change of the current row or of either list's length can change which moves are
        // possible, so each one recomputes the actions.
        connect(list, &QListWidget::currentRowChanged, this, &FieldLists::updateActions);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, &FieldLists::updateActions);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &FieldLists::updateActions);
    }
    updateActions();
}

// The output list is cleared too, so new titles drop every earlier choice and all of them start as
// available.
void FieldLists::setTitles(const QStringList& titles) {
    ListBoxOutFlds->clear();
    ListBoxTabFlds->clear();
    ListBoxTabFlds->addItems(titles);
    updateActions();
}

// The output titles in their shown order, which is the order the user arranged with the arrows.
QStringList FieldLists::output() const {
    QStringList out;
    for (int i = 0; i < ListBoxOutFlds->count(); ++i)
        out << ListBoxOutFlds->item(i)->text();
    return out;
}

// The selected items of one list, in list order, to the end of the other.
static void moveSelected(QListWidget* from, QListWidget* to, bool all) {
    // Rows are gathered before anything moves, so the indices are those of the unchanged list.
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected()) rows << i;
    for (int i : rows)
        to->addItem(from->item(i)->text());
    // Items are taken from the end backward so each index stays valid. With rows 1 and 3 chosen,
    // taking row 1 first would shift the item at 3 down to 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete from->takeItem(*it);
}

void FieldLists::selectAll() {
    moveSelected(ListBoxTabFlds, ListBoxOutFlds, true);
}
void FieldLists::selectOne() {
    moveSelected(ListBoxTabFlds, ListBoxOutFlds, false);
}
void FieldLists::removeOne() {
    moveSelected(ListBoxOutFlds, ListBoxTabFlds, false);
}
void FieldLists::removeAll() {
    moveSelected(ListBoxOutFlds, ListBoxTabFlds, true);
}

void FieldLists::moveUp() {
    const int row = ListBoxOutFlds->currentRow();
    if (row <= 0) return;
    // Taking the item and inserting it one row higher swaps it with its upper neighbour. Making it
    // current keeps the arrows acting on the same item, so repeated clicks keep moving it.
    ListBoxOutFlds->insertItem(row - 1, ListBoxOutFlds->takeItem(row));
    ListBoxOutFlds->setCurrentRow(row - 1);
}

void FieldLists::moveDown() {
    const int row = ListBoxOutFlds->currentRow();
    // With 4 output rows and row 3 current, 3 + 1 >= 4 stops the move; the same bound disables the
    // down arrow in updateActions.
    if (row < 0 || row + 1 >= ListBoxOutFlds->count()) return;
    ListBoxOutFlds->insertItem(row + 1, ListBoxOutFlds->takeItem(row));
    ListBoxOutFlds->setCurrentRow(row + 1);
}

void FieldLists::updateActions() {
    // Selecting or removing one item needs a current row in its source list; moving all needs only
    // a non-empty list.
    act2_SelALL->setEnabled(ListBoxTabFlds->count() > 0);
    act2_SelOne->setEnabled(ListBoxTabFlds->currentRow() >= 0);
    act2_RemOne->setEnabled(ListBoxOutFlds->currentRow() >= 0);
    act2_RemALL->setEnabled(ListBoxOutFlds->count() > 0);
    const int out = ListBoxOutFlds->currentRow();
    act2_Up->setEnabled(out > 0);
    act2_Down->setEnabled(out >= 0 && out + 1 < ListBoxOutFlds->count());
}

// ---- scope tree -------------------------------------------------------------

namespace {
// Item data roles beyond the display text, holding a node's id and its type.
constexpr int kNodeId = Qt::UserRole;
constexpr int kNodeType = Qt::UserRole + 1;
} // namespace

ScopeTree::ScopeTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
}

// The root is the login's organization, with type 1. Each row of the population's branch set
// becomes a child carrying the branch id and the population's node type.
void ScopeTree::fill(TDM& dm, Population population) {
    clear();
    const PopulationText& p = populationText(population);
    auto* rootItem = new QTreeWidgetItem(this, {dm.login.DZZ_Name});
    rootItem->setData(0, kNodeId, dm.login.DZZ_ID);
    rootItem->setData(0, kNodeType, 1);
    rootItem->setIcon(0, appIcon("organization"));
    // Auto-tristate makes the root follow its children: some checked gives partly checked, and
    // checking the root checks them all, which scope() relies on.
    rootItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsAutoTristate);
    rootItem->setCheckState(0, Qt::Unchecked);
    RecordSet& branches = dm.set(QString::fromLatin1(p.branchSet));
    // A branch set that is already open is used as it stands, without reloading.
    if (!branches.isOpen()) branches.open();
    const int id = branches.requireField(u"ZB_ID");
    const int name = branches.requireField(u"ZB_Name");
    for (int row = 0; row < branches.rowCount(); ++row) {
        auto* item = new QTreeWidgetItem(rootItem, {branches.value(row, name).text()});
        item->setData(0, kNodeId, branches.value(row, id).text());
        item->setData(0, kNodeType, p.nodeType);
        item->setIcon(0, appIcon(population == Population::Students ? "branch_student" : "branch_staff"));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    rootItem->setExpanded(true);
}

// None and All are read from the root alone, so All carries no ids; only a partly checked root
// lists the checked branches.
Scope ScopeTree::scope() const {
    Scope s;
    const QTreeWidgetItem* r = root();
    if (!r) return s;
    // A root without branches cannot be partly checked; its own state counts.
    const Qt::CheckState state = r->checkState(0);
    if (state == Qt::Unchecked) return s;
    if (state == Qt::Checked) {
        s.state = Scope::All;
        return s;
    }
    s.state = Scope::Some;
    // Children are walked in tree order, so ids and names line up index by index.
    for (int i = 0; i < r->childCount(); ++i) {
        const QTreeWidgetItem* child = r->child(i);
        if (child->checkState(0) != Qt::Checked) continue;
        s.ids << nodeId(child);
        s.names << child->text(0);
    }
    return s;
}

// An item lacking the role gives an empty id here and 0 from nodeType.
QString ScopeTree::nodeId(const QTreeWidgetItem* item) {
    return item->data(0, kNodeId).toString();
}

int ScopeTree::nodeType(const QTreeWidgetItem* item) {
    return item->data(0, kNodeType).toInt();
}

// ---- last page --------------------------------------------------------------

FinishPage::FinishPage(const QString& saveCaption, const QString& saveHint, const QString& groupCaption,
                       const QString& sqlCaption, QWidget* parent)
    : QWidget(parent) {
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actSave = bar->addAction(appIcon("save"), saveCaption);
    actSave->setToolTip(saveHint);
    auto* group = new QGroupBox(groupCaption, this);
    editName = new QLineEdit(group);
    editName->setObjectName(QStringLiteral("editTempName"));
    // Limits the template name to 50, as the GBK width validator measures it.
    editName->setValidator(new GbkWidthValidator(50, editName));
    memoComment = new QPlainTextEdit(group);
    memoComment->setObjectName(QStringLiteral("memoComment"));
    auto* form = new QVBoxLayout(group);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("模版名称："), group));
    nameRow->addWidget(editName, 1);
    form->addLayout(nameRow);
    form->addWidget(new QLabel(QStringLiteral("模版注释："), group));
    form->addWidget(memoComment, 1);
    auto* sqlGroup = new QGroupBox(sqlCaption, this);
    memoSQL = new QPlainTextEdit(sqlGroup);
    memoSQL->setObjectName(QStringLiteral("memoSQL"));
    // The SQL is only shown, never edited; the name and comment are what the user types on this
    // page.
    memoSQL->setReadOnly(true);
    (new QVBoxLayout(sqlGroup))->addWidget(memoSQL);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(group, 3);
    layout->addWidget(sqlGroup, 2);
}

void FinishPage::display(const Template& t) {
    memoSQL->setPlainText(t.sql);
    // The user's own words in the comment stay while the choices it
    // describes are unchanged (going back and forth).
    const bool edited = memoComment->toPlainText() != m_generatedComment;
    // Say the generated comment was A and the user turned it into A plus notes. Showing A again
    // keeps the notes, while a new comment B replaces them; an unedited comment is always
    // replaced.
    if (!edited || t.comment != m_generatedComment) memoComment->setPlainText(t.comment);
    m_generatedComment = t.comment;
}

// Returns true without asking when nothing was entered; otherwise it returns true only when the
// user answers Yes.
bool mayDiscard(bool hasEntries) {
    return !hasEntries ||
           AskConfirm(QStringLiteral("向导中已经填写的内容还没有保存，确定要放弃并退出吗？")) ==
               MessageAnswer::Yes;
}

bool FinishPage::save(TDM& dm, const QString& type) {
    // saveTemplate shows its own errors, so a false result only needs focus moved; a blank name
    // gets the focus so the user can fill it in.
    if (saveTemplate(dm, type, editName->text(), {memoSQL->toPlainText(), memoComment->toPlainText()}))
        return true;
    if (editName->text().trimmed().isEmpty()) editName->setFocus();
    return false;
}

// Puts the content in a captioned group box above a right-aligned row of push buttons, one per
// action.
QWidget* wizardPage(QWidget* parent, const QString& caption, QWidget* content,
                    const QList<QAction*>& buttons) {
    auto* page = new QWidget(parent);
    auto* group = new QGroupBox(caption, page);
    (new QVBoxLayout(group))->addWidget(content);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QAction* a : buttons) {
        auto* b = new QPushButton(a->text(), page);
        // Clicking a button triggers its action, and the button follows later changes of the
        // action's enabled state.
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        QObject::connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        row->addWidget(b);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group, 1);
    layout->addLayout(row);
    return page;
}

QWidget* banner(const QString& icon, const QString& title, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("banner"));
    // Without auto-fill, the palette's Window colour would not be painted behind the panel.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);
    auto* picture = new QLabel(panel);
    // appIcon takes a C string, so the icon name is converted to Latin-1.
    picture->setPixmap(appIcon(icon.toLatin1().constData()).pixmap(40, 40));
    auto* label = new QLabel(title, panel);
    label->setObjectName(QStringLiteral("lblTitle"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    label->setFont(font);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(picture);
    layout->addWidget(label, 1);
    return panel;
}

QList<CatalogueField> readCatalogue(TDM& dm, Population population) {
    RecordSet& set = dm.set(u"CDS_FldList");
    // Closing first makes the new table id take effect when the set opens again; an open set would
    // keep its old rows.
    set.close();
    set.setParam(QStringLiteral("ATabID"),
                 qint64(population == Population::Students ? dm.login.StudTabID : dm.login.StaffTabID));
    set.open();
    QList<CatalogueField> fields;
    const int title = set.requireField(u"FldTitle");
    const int name = set.requireField(u"FldName");
    // FldType may be absent: fieldIndex then gives a negative index and every field gets an empty
    // type.
    const int type = set.fieldIndex(u"FldType");
    for (int row = 0; row < set.rowCount(); ++row)
        fields.append({set.value(row, title).text(), set.value(row, name).text(),
                       type < 0 ? QString() : set.value(row, type).text()});
    return fields;
}

bool saveTemplate(TDM& dm, const QString& type, const QString& name, const Template& t) {
    RecordSet& set = dm.set(u"CDS_SQL");
    try {
        // Parameters are set only when opening, so a set that is already open keeps the type and
        // user it was opened with.
        if (!set.isOpen()) {
            set.setParam(QStringLiteral("ATempType"), type);
            set.setParam(QStringLiteral("AUserID"), qint64(dm.login.UserID));
            set.open();
        }
    } catch (const DataError& e) {
        ShowError(e.message());
        return false;
    }
    set.setFieldCaption(QStringLiteral("TempName"), QStringLiteral("模版名称"));
    // Templates are told apart by name in the frame's list: one name per user and subject.
    const int typeField = set.requireField(u"TempType"), nameField = set.requireField(u"TempName");
    // A blank name skips the check. Otherwise a row clashes when its trimmed type equals the type
    // and its trimmed name compares equal, in GBK order, to the trimmed name.
    for (int row = 0; row < set.rowCount() && !name.trimmed().isEmpty(); ++row) {
        if (set.value(row, typeField).text().trimmed() == type &&
            gbk::compare(set.value(row, nameField).text().trimmed(), name.trimmed()) == 0) {
            ShowError(QStringLiteral("已经有名为“%1”的模版，请换一个模版名称。").arg(name.trimmed()));
            return false;
        }
    }
    // The snapshot lets a failed append be rolled back, so no unsaved row stays in the set after
    // an error.
    const RecordSet::Snapshot before = set.snapshot();
    try {
        set.append();
        set.setValue(u"TempType", Value::fromText(type));
        // A blank name is written as an empty value. Any other name is written untrimmed, though
        // the clash check compared it trimmed.
        set.setValue(u"TempName", name.trimmed().isEmpty() ? Value() : Value::fromText(name));
        set.setValue(u"SQLText", Value::fromText(t.sql));
        set.setValue(u"SQLComment", Value::fromText(t.comment));
        set.setValue(u"UserID", Value::fromInt(dm.login.UserID));
        set.post();
        // A nonzero result from applyUpdates counts as failure; the set's messages, if any, follow
        // the general error text.
        if (set.applyUpdates() != 0) {
            const QString why = set.applyMessages().join(u'\n');
            set.restore(before);
            ShowError(applyErrorText() + (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why));
            return false;
        }
    } catch (const DataError& e) {
        set.restore(before);
        ShowError(e.message());
        return false;
    }
    return true;
}

} // namespace corvexa::client::query
