/*
 * Provides a small editable table for condition and ordering rows, each column declaring its
 * editor kind (free list, fixed list, or value with a lookup button), caption, items, alignment
 * and width. A delegate builds the editor for each column kind and pushes every change into the
 * cell at once, so reading the grid while a cell is open still sees the typed text. Rows are added
 * by Down on the last row, by Tab past the last cell, or by the tool bar actions, which first
 * commit the open editor. conditions() and ordering() read cells by position. Two factories build
 * the condition grid (four columns, value lookup through the code-value dialog) and the order grid
 * (two fixed lists).
 */
#include "rowgrid.h"

#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "frames/dlgcodevalue.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace corvexa::client::query {

namespace {

// A fixed drop-down that selects what is typed: the entry that reads exactly
// as the keys typed so far ("<" is "<", not the "<>" listed before it), else
// the first that starts with them.
class TypedListBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Non-printing keys and Ctrl or Alt chords keep the combo box's own handling.
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        if (text.isEmpty() || !text[0].isPrint() ||
            event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
            QComboBox::keyPressEvent(event);
            return;
        }
        // Keys typed within the keyboard input interval build one string; the first key ever, or
        // one after a pause, starts afresh.
        if (!m_lastKey.isValid() || m_lastKey.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        m_lastKey.start();
        m_typed += text;
        // An exact match is tried before a prefix match. With "=", "<>", ">", "<", ">=", "<=": "<"
        // alone picks "<" (index 3), "<" then "=" picks "<=", and ">" then "<" matches nothing and
        // restarts with "<" alone.
        int found = findText(m_typed, Qt::MatchFixedString);
        if (found < 0) found = findText(m_typed, Qt::MatchStartsWith);
        if (found < 0) { // a new start: this key alone
            m_typed = text;
            found = findText(m_typed, Qt::MatchFixedString);
            if (found < 0) found = findText(m_typed, Qt::MatchStartsWith);
        }
        // When nothing matches, the current entry stays as it was.
        if (found >= 0) setCurrentIndex(found);
    }

private:
    QString m_typed;
    QElapsedTimer m_lastKey;
};

} // namespace

class RowGridDelegate : public GridCellDelegate {
public:
    explicit RowGridDelegate(RowGrid* grid) : GridCellDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // The editor kind comes from the column of the cell being edited.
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
            // The box is the editor the view knows, so focus is passed on to the line edit inside
            // it.
            box->setFocusProxy(edit);
            // What is typed is in the cell at once, whatever ends the editing.
            QObject::connect(edit, &QLineEdit::textEdited, box,
                             [this, box] { emit const_cast<RowGridDelegate*>(this)->commitData(box); });
            // With no pickValue or a cancelled lookup (a null string), the typed text stays; a
            // picked value replaces it and is committed at once.
            QObject::connect(button, &QToolButton::clicked, box, [this, edit] {
                if (!m_grid->pickValue) return;
                const QString value = m_grid->pickValue();
                if (value.isNull()) return;
                edit->setText(value);
                emit const_cast<RowGridDelegate*>(this)->commitData(edit->parentWidget());
            });
            return box;
        }
        // Free lists are editable plain combo boxes; fixed lists use the typed-selection box and
        // accept only listed entries.
        QComboBox* combo =
            c.cell == RowGrid::Cell::FreeList ? new QComboBox(parent) : new TypedListBox(parent);
        combo->setEditable(c.cell == RowGrid::Cell::FreeList);
        // What is typed stays as typed: no completion turns "党支部" into "党支部编号".
        if (combo->isEditable()) combo->setCompleter(nullptr);
        // Items are copied when the editor is created, so setItems takes effect for editors opened
        // afterwards.
        combo->addItems(c.items);
        // Every change of text, by typing or by choosing, is written to the cell straight away.
        QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                         [this, combo] { emit const_cast<RowGridDelegate*>(this)->commitData(combo); });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Each commit writes the cell and the view hands the text back to this editor.
            // Returning when the text already matches keeps the editor from being reset under the
            // user's typing.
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
        // A fixed list with no selection stores its empty current text.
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
        // Every column is marked editable, and each gets its declared alignment code and width.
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
    // Any printable key on a selected cell starts editing, besides double click and the edit key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setCurrentCell(0, 0);
}

void RowGrid::setItems(int column, const QStringList& items) {
    // Only the stored list changes; an editor already open keeps its old items.
    m_columns[column].items = items;
}

QString RowGrid::cellText(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    // A cell never written has no item and reads as a null string.
    return it ? it->text() : QString();
}

void RowGrid::setCellText(int row, int column, const QString& text) {
    // Writes into the cell's item, creating the item first if the cell has none.
    if (QTableWidgetItem* it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

void RowGrid::appendRow() {
    QTableWidget::insertRow(rowCount());
}

void RowGrid::insertRow() {
    // With no current row the new row goes on top; the current column is kept, or column 0 if
    // none.
    const int row = std::max(currentRow(), 0);
    QTableWidget::insertRow(row);
    setCurrentCell(row, std::max(currentColumn(), 0));
}

void RowGrid::deleteRow() {
    const int row = currentRow();
    // Nothing happens without a current row.
    if (row < 0) return;
    // The grid never drops to zero rows: its only row is kept, with its cells emptied unless
    // keepsLastRow is set, in which case nothing changes.
    if (rowCount() == 1) {
        if (keepsLastRow) return;
        for (int c = 0; c < columnCount(); ++c)
            delete takeItem(0, c);
        return;
    }
    removeRow(row);
}

void RowGrid::commitEditing() {
    // Does nothing unless an editor is open.
    if (state() != QAbstractItemView::EditingState) return;
    // The open editor is the focused widget's ancestor that sits on the viewport.
    QWidget* editor = QApplication::focusWidget();
    // For the value editor the focus is on the line edit, so the walk climbs to its box; focus
    // outside the grid climbs to null and commits nothing.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (editor) commitData(editor);
}

QList<ConditionRow> RowGrid::conditions() const {
    QList<ConditionRow> rows;
    // Columns are read by position as field, operator, value and relation, so this fits the
    // four-column layout of newConditionGrid; blank rows are included.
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
        // The new row keeps the current column, or takes column 0 if none.
        appendRow();
        setCurrentCell(rowCount() - 1, std::max(currentColumn(), 0));
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool RowGrid::focusNextPrevChild(bool next) {
    // Tab in the last cell of the last row opens a new row.
    if (next && currentRow() == rowCount() - 1 && currentColumn() == columnCount() - 1) {
        // The open editor is committed first so its text lands in the row being left. Returning
        // true keeps the focus in the grid; Shift+Tab and other cells keep the usual behaviour.
        commitEditing();
        appendRow();
        setCurrentCell(rowCount() - 1, 0);
        return true;
    }
    return QTableWidget::focusNextPrevChild(next);
}

RowGrid* newConditionGrid(TDM& dm, QWidget* parent) {
    // Field and relation are free lists, so any text may be typed there. The field list starts
    // empty until the wizard fills column 0 from its field map.
    auto* grid = new RowGrid(
        {{QStringLiteral("字段"), RowGrid::Cell::FreeList, {}, QStringLiteral("0"), 110},
         {QStringLiteral("条件"),
          RowGrid::Cell::FixedList,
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
    // The lookup keeps a reference to dm, so dm has to outlive the grid. A cancelled dialog
    // returns a null string, which the value button ignores.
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
    // Each action commits the open editor before running its row operation on the grid.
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

} // namespace corvexa::client::query
