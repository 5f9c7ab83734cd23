#include "wizardparts.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/recordsetbinder.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "frames/dlgcodevalue.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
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
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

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
    emit droppedFromPartner();
}

FieldLists::FieldLists(const QString& availableCaption, QWidget* parent)
    : QWidget(parent), ListBoxTabFlds(new FieldListWidget(this)), ListBoxOutFlds(new FieldListWidget(this)) {
    ListBoxTabFlds->setObjectName(QStringLiteral("ListBoxTabFlds"));
    ListBoxOutFlds->setObjectName(QStringLiteral("ListBoxOutFlds"));
    ListBoxTabFlds->partner = ListBoxOutFlds;
    ListBoxOutFlds->partner = ListBoxTabFlds;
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

    connect(ListBoxTabFlds, &QListWidget::itemDoubleClicked, this, &FieldLists::selectOne);
    connect(ListBoxOutFlds, &QListWidget::itemDoubleClicked, this, &FieldLists::removeOne);
    connect(ListBoxOutFlds, &FieldListWidget::droppedFromPartner, this, &FieldLists::selectOne);
    connect(ListBoxTabFlds, &FieldListWidget::droppedFromPartner, this, &FieldLists::removeOne);
    for (QListWidget* list :
         {static_cast<QListWidget*>(ListBoxTabFlds), static_cast<QListWidget*>(ListBoxOutFlds)}) {
        connect(list, &QListWidget::currentRowChanged, this, &FieldLists::updateActions);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, &FieldLists::updateActions);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &FieldLists::updateActions);
    }
    updateActions();
}

void FieldLists::setTitles(const QStringList& titles) {
    ListBoxOutFlds->clear();
    ListBoxTabFlds->clear();
    ListBoxTabFlds->addItems(titles);
    updateActions();
}

QStringList FieldLists::output() const {
    QStringList out;
    for (int i = 0; i < ListBoxOutFlds->count(); ++i)
        out << ListBoxOutFlds->item(i)->text();
    return out;
}

// The selected items of one list, in list order, to the end of the other.
static void moveSelected(QListWidget* from, QListWidget* to, bool all) {
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected()) rows << i;
    for (int i : rows)
        to->addItem(from->item(i)->text());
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
    ListBoxOutFlds->insertItem(row - 1, ListBoxOutFlds->takeItem(row));
    ListBoxOutFlds->setCurrentRow(row - 1);
}

void FieldLists::moveDown() {
    const int row = ListBoxOutFlds->currentRow();
    if (row < 0 || row + 1 >= ListBoxOutFlds->count()) return;
    ListBoxOutFlds->insertItem(row + 1, ListBoxOutFlds->takeItem(row));
    ListBoxOutFlds->setCurrentRow(row + 1);
}

void FieldLists::updateActions() {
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
constexpr int kNodeId = Qt::UserRole;
constexpr int kNodeType = Qt::UserRole + 1;
} // namespace

ScopeTree::ScopeTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
}

void ScopeTree::fill(TDM& dm, Population population) {
    clear();
    const PopulationText& p = populationText(population);
    auto* rootItem = new QTreeWidgetItem(this, {dm.login.DZZ_Name});
    rootItem->setData(0, kNodeId, dm.login.DZZ_ID);
    rootItem->setData(0, kNodeType, 1);
    rootItem->setIcon(0, appIcon("organization"));
    rootItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsAutoTristate);
    rootItem->setCheckState(0, Qt::Unchecked);
    RecordSet& branches = dm.set(QString::fromLatin1(p.branchSet));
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
    for (int i = 0; i < r->childCount(); ++i) {
        const QTreeWidgetItem* child = r->child(i);
        if (child->checkState(0) != Qt::Checked) continue;
        s.ids << nodeId(child);
        s.names << child->text(0);
    }
    return s;
}

QString ScopeTree::nodeId(const QTreeWidgetItem* item) {
    return item->data(0, kNodeId).toString();
}

int ScopeTree::nodeType(const QTreeWidgetItem* item) {
    return item->data(0, kNodeType).toInt();
}

// ---- grids --------------------------------------------------------------------

class RowGridDelegate : public GridCellDelegate {
public:
    explicit RowGridDelegate(RowGrid* grid) : GridCellDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const RowGrid::Column& c = m_grid->m_columns[index.column()];
        if (c.cell == RowGrid::Cell::Value) {
            auto* box = new QWidget(parent);
            box->setAutoFillBackground(true);
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QStringLiteral("valueEdit"));
            edit->setFrame(false);
            auto* button = new QToolButton(box);
            button->setText(QStringLiteral("…"));
            button->setToolTip(QStringLiteral("查找代码字段的值"));
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            layout->addWidget(edit, 1);
            layout->addWidget(button);
            box->setFocusProxy(edit);
            // What is typed is in the cell at once, whatever ends the editing.
            QObject::connect(edit, &QLineEdit::textEdited, box,
                             [this, box] { emit const_cast<RowGridDelegate*>(this)->commitData(box); });
            QObject::connect(button, &QToolButton::clicked, box, [this, edit] {
                if (!m_grid->pickValue) return;
                const QString value = m_grid->pickValue();
                if (value.isNull()) return;
                edit->setText(value);
                emit const_cast<RowGridDelegate*>(this)->commitData(edit->parentWidget());
            });
            return box;
        }
        auto* combo = new QComboBox(parent);
        combo->setEditable(c.cell == RowGrid::Cell::FreeList);
        combo->addItems(c.items);
        QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                         [this, combo] { emit const_cast<RowGridDelegate*>(this)->commitData(combo); });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentText() == text) return; // the cell shows what is being typed
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(combo->findText(text));
        } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("valueEdit"))) {
            if (edit->text() != text) edit->setText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("valueEdit")))
            model->setData(index, edit->text());
    }

private:
    RowGrid* m_grid;
};

RowGrid::RowGrid(const QList<Column>& columns, QWidget* parent)
    : QTableWidget(1, int(columns.size()), parent), m_columns(columns) {
    auto* cells = new RowGridDelegate(this);
    QStringList captions;
    for (int c = 0; c < columns.size(); ++c) {
        captions << columns[c].caption;
        cells->setAlignmentCode(c, columns[c].alignment);
        cells->setEditableFlag(c, true);
        setColumnWidth(c, columns[c].width);
    }
    setHorizontalHeaderLabels(captions);
    setItemDelegate(cells);
    // The value takes the room there is; a grid without one gives it to its last column.
    int stretch = int(columns.size()) - 1;
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].cell == Cell::Value) stretch = c;
    horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setCurrentCell(0, 0);
}

void RowGrid::setItems(int column, const QStringList& items) {
    m_columns[column].items = items;
}

QString RowGrid::cellText(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void RowGrid::setCellText(int row, int column, const QString& text) {
    if (QTableWidgetItem* it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

void RowGrid::appendRow() {
    QTableWidget::insertRow(rowCount());
}

void RowGrid::insertRow() {
    const int row = std::max(currentRow(), 0);
    QTableWidget::insertRow(row);
    setCurrentCell(row, std::max(currentColumn(), 0));
}

void RowGrid::deleteRow() {
    const int row = currentRow();
    if (row < 0) return;
    if (rowCount() == 1) {
        if (keepsLastRow) return;
        for (int c = 0; c < columnCount(); ++c)
            delete takeItem(0, c);
        return;
    }
    removeRow(row);
}

void RowGrid::commitEditing() {
    if (state() != QAbstractItemView::EditingState) return;
    // The open editor is the focused widget's ancestor that sits on the viewport.
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (editor) commitData(editor);
}

QList<ConditionRow> RowGrid::conditions() const {
    QList<ConditionRow> rows;
    for (int r = 0; r < rowCount(); ++r)
        rows.append({cellText(r, 0), cellText(r, 1), cellText(r, 2), cellText(r, 3)});
    return rows;
}

QList<OrderRow> RowGrid::ordering() const {
    QList<OrderRow> rows;
    for (int r = 0; r < rowCount(); ++r)
        rows.append({cellText(r, 0), cellText(r, 1)});
    return rows;
}

void RowGrid::keyPressEvent(QKeyEvent* event) {
    // Down on the last row opens a new one below it.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
        currentRow() == rowCount() - 1) {
        appendRow();
        setCurrentCell(rowCount() - 1, std::max(currentColumn(), 0));
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool RowGrid::focusNextPrevChild(bool next) {
    // Tab in the last cell of the last row opens a new row.
    if (next && currentRow() == rowCount() - 1 && currentColumn() == columnCount() - 1) {
        commitEditing();
        appendRow();
        setCurrentCell(rowCount() - 1, 0);
        return true;
    }
    return QTableWidget::focusNextPrevChild(next);
}

RowGrid* newConditionGrid(TDM& dm, QWidget* parent) {
    auto* grid = new RowGrid(
        {{QStringLiteral("字段"), RowGrid::Cell::FreeList, {}, QStringLiteral("0"), 110},
         {QStringLiteral("条件"),
          RowGrid::Cell::FreeList,
          {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral("<"),
           QStringLiteral(">="), QStringLiteral("<=")},
          QStringLiteral("1"),
          50},
         {QStringLiteral("条件值"), RowGrid::Cell::Value, {}, QStringLiteral("0"), 100},
         {QStringLiteral("条件关系"),
          RowGrid::Cell::FreeList,
          {QStringLiteral("And"), QStringLiteral("Or"), QStringLiteral("And Not"), QStringLiteral("Or Not")},
          QStringLiteral("1"),
          80}},
        parent);
    grid->setObjectName(QStringLiteral("gridCondition"));
    grid->pickValue = [&dm, grid]() -> QString {
        TDlgCodeValue dialog(dm, grid->window());
        return dialog.exec() == QDialog::Accepted ? dialog.CodeValue : QString();
    };
    return grid;
}

RowGrid* newOrderGrid(QWidget* parent) {
    auto* grid =
        new RowGrid({{QStringLiteral("字段"), RowGrid::Cell::FixedList, {}, QStringLiteral("0"), 160},
                     {QStringLiteral("排序原则"),
                      RowGrid::Cell::FixedList,
                      {QStringLiteral("升序"), QStringLiteral("降序")},
                      QStringLiteral("1"),
                      80}},
                    parent);
    grid->setObjectName(QStringLiteral("gridOrder"));
    return grid;
}

QToolBar* rowActions(RowGrid* grid, Qt::Orientation orientation, QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setOrientation(orientation);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [&](const char* icon, const QString& caption, void (RowGrid::*slot)()) {
        QAction* a = bar->addAction(appIcon(icon), caption);
        QObject::connect(a, &QAction::triggered, grid, [grid, slot] {
            grid->commitEditing(); // what is being typed belongs to the row it is typed in
            (grid->*slot)();
        });
    };
    add("new", QStringLiteral("添加行"), &RowGrid::appendRow);
    add("edit", QStringLiteral("插入行"), &RowGrid::insertRow);
    add("delete", QStringLiteral("删除行"), &RowGrid::deleteRow);
    return bar;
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
    memoComment->setPlainText(t.comment);
}

bool FinishPage::save(TDM& dm, const QString& type) {
    if (saveTemplate(dm, type, editName->text(), {memoSQL->toPlainText(), memoComment->toPlainText()}))
        return true;
    if (editName->text().trimmed().isEmpty()) editName->setFocus();
    return false;
}

QWidget* wizardPage(QWidget* parent, const QString& caption, QWidget* content,
                    const QList<QAction*>& buttons) {
    auto* page = new QWidget(parent);
    auto* group = new QGroupBox(caption, page);
    (new QVBoxLayout(group))->addWidget(content);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QAction* a : buttons) {
        auto* b = new QPushButton(a->text(), page);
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
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);
    auto* picture = new QLabel(panel);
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
    set.close();
    set.setParam(QStringLiteral("ATabID"),
                 qint64(population == Population::Students ? dm.login.StudTabID : dm.login.StaffTabID));
    set.open();
    QList<CatalogueField> fields;
    const int title = set.requireField(u"FldTitle");
    const int name = set.requireField(u"FldName");
    for (int row = 0; row < set.rowCount(); ++row)
        fields.append({set.value(row, title).text(), set.value(row, name).text()});
    return fields;
}

bool saveTemplate(TDM& dm, const QString& type, const QString& name, const Template& t) {
    RecordSet& set = dm.set(u"CDS_SQL");
    try {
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
    const RecordSet::Snapshot before = set.snapshot();
    try {
        set.append();
        set.setValue(u"TempType", Value::fromText(type));
        set.setValue(u"TempName", name.trimmed().isEmpty() ? Value() : Value::fromText(name));
        set.setValue(u"SQLText", Value::fromText(t.sql));
        set.setValue(u"SQLComment", Value::fromText(t.comment));
        set.setValue(u"UserID", Value::fromInt(dm.login.UserID));
        set.post();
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
