/*
 * Implements ListView, a flat QTreeView over its own ListModel, together with a header style that
 * turns sort marks round and ListSorter's per-column direction flips. A header click goes to
 * sortBy, which asks ListSorter for the direction and reorders the model with the view's signals
 * blocked. It then marks the header and scrolls. Row helpers translate between plain row numbers
 * and the selection model. The drag handlers accept only a drag of the one selected row within
 * this view, which moveRow turns into ListModel::moveRowBefore.
 */
#include "listview.h"

#include <QDragMoveEvent>
#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleOptionHeader>

namespace corvexa::client {

namespace {

// Qt asks a header's style for a "sort down" mark on an ascending column, and
// the styles draw that pointing down; the desktops point it up for ascending.
class SortMarkStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        // Other elements, and options that are not header options, pass through untouched.
        if (element != PE_IndicatorHeaderArrow || !header) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The sort indicator is changed on a copy, so the header's own option stays as given.
        QStyleOptionHeader turned(*header);
        if (header->sortIndicator == QStyleOptionHeader::SortUp)
            turned.sortIndicator = QStyleOptionHeader::SortDown;
        else if (header->sortIndicator == QStyleOptionHeader::SortDown)
            turned.sortIndicator = QStyleOptionHeader::SortUp;
        QProxyStyle::drawPrimitive(element, &turned, painter, widget);
    }
};
// Fitting a column reads this many rows' texts, not the whole list.
constexpr int kFitRows = 200;
} // namespace

bool ListSorter::click(int column) {
    // A column missing from the set sorts descending now and is then added, so the next click
    // sorts ascending; a column in the set sorts ascending and is removed.
    const bool asc = ascending(column);
    if (asc)
        m_ascending->remove(column);
    else
        m_ascending->insert(column);
    return asc;
}

ListView::ListView(QWidget* parent) : QTreeView(parent), m_model(new ListModel(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // The style is parented to the header so it is deleted with it, because setStyle does not take
    // ownership.
    auto* sortMarks = new SortMarkStyle;
    sortMarks->setParent(header());
    header()->setStyle(sortMarks);
    // Fitting a column to its contents then measures at most kFitRows rows.
    header()->setResizeContentsPrecision(kFitRows);
    // A click sorts only while the list is sortable; setSortable also makes the sections
    // unclickable.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_sortable) sortBy(column);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectedRowsChanged(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.row()); });
}

void ListView::setColumns(QList<ListViewColumn> columns) {
    m_model->setColumns(std::move(columns));
    // Fixed widths never go below the caption plus its sort mark. Width-0 columns are fitted later
    // in setKeys, once there are rows to measure.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->column(c).width > 0) setColumnWidth(c, qMax(m_model->column(c).width, headerWidth(c)));
}

// The caption with the sort mark beside it, as the header measures them: a
// column never has to cut its caption when it is sorted.
int ListView::headerWidth(int column) const {
    QHeaderView* h = header();
    const bool shown = h->isSortIndicatorShown();
    // The size hint includes the sort mark only while it is shown, so it is shown for the
    // measurement and then put back.
    h->setSortIndicatorShown(true);
    const int width = h->sectionSizeHint(column);
    h->setSortIndicatorShown(shown);
    return width;
}

void ListView::setKeys(const QStringList& keys) {
    {
        // The model's reset clears the selection; the selection model still signals, but the
        // view's re-emitted signals are blocked.
        const QSignalBlocker block(this);
        m_model->setKeys(keys);
    }
    // The new rows are unsorted, so no column shows a mark.
    header()->setSortIndicatorShown(false);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->column(c).width > 0) continue;
        resizeColumnToContents(c);
        // The width is fitted to at most kFitRows rows, but never narrower than the caption with
        // its sort mark.
        setColumnWidth(c, qMax(columnWidth(c), headerWidth(c)));
    }
}

int ListView::currentRow() const {
    return currentIndex().row();
}

void ListView::setCurrentRow(int row) {
    setCurrentIndex(indexOfRow(row));
}

void ListView::setCurrentRow(int row, QItemSelectionModel::SelectionFlags command) {
    selectionModel()->setCurrentIndex(indexOfRow(row), command | QItemSelectionModel::Rows);
}

QList<int> ListView::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // The selection model lists rows in the order they were selected, so they are sorted into list
    // order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool ListView::isRowSelected(int row) const {
    // -1 is rejected before the selection model is asked.
    return row >= 0 && selectionModel()->isRowSelected(row, {});
}

void ListView::setRowSelected(int row, bool selected) {
    if (row < 0 || row >= rowCount()) return;
    // The Rows flag selects or deselects the whole row, not just column 0.
    selectionModel()->select(indexOfRow(row),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void ListView::selectOnly(int row) {
    clearSelection();
    // NoUpdate moves the current index without touching the selection just cleared; -1 leaves no
    // current row and nothing selected.
    setCurrentRow(row, QItemSelectionModel::NoUpdate);
    setRowSelected(row, true);
}

void ListView::sortBy(int column) {
    if (column < 0 || column >= m_model->columnCount()) return;
    // The direction flips before sorting, so the header mark and the order agree.
    const bool ascending = m_sorter.click(column);
    {
        // Sorting only reorders: the same rows stay selected and current, and
        // no change is announced (a detail panel would move, a pending edit
        // would be stored).
        const QSignalBlocker block(this);
        m_model->sortByColumn(column, ascending);
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The row the user chose where it went, else the top: a row that is only
    // current (the first one after loading) does not pull the list down.
    if (isRowSelected(currentRow()))
        scrollTo(currentIndex());
    else
        scrollToTop();
}

void ListView::setSortable(bool sortable) {
    m_sortable = sortable;
    header()->setSectionsClickable(sortable);
}

void ListView::setRowDragEnabled(bool enabled) {
    setDragEnabled(enabled);
    setAcceptDrops(enabled);
    setDropIndicatorShown(enabled);
    setDragDropMode(enabled ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    // A drop moves the row rather than copying it.
    setDefaultDropAction(Qt::MoveAction);
}

bool ListView::moveRow(int dragged, int target) {
    // Both rows must exist and differ. A target equal to rowCount() is refused, so a drop cannot
    // move a row to the end.
    if (selectedRows().size() != 1 || dragged < 0 || target < 0 || dragged >= rowCount() ||
        target >= rowCount() || dragged == target)
        return false;
    m_model->moveRowBefore(dragged, target);
    // Example: row 1 dropped onto 4 lands at 3, because taking row 1 shifts the rows after it up;
    // row 4 dropped onto 1 lands at 1.
    selectOnly(dragged < target ? target - 1 : target);
    emit rowMoved();
    return true;
}

bool ListView::acceptsDrag(const QDropEvent* event) const {
    // Only drags started by this view while exactly one row is selected are taken.
    return event->source() == this && selectedRows().size() == 1;
}

void ListView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dragMoveEvent(QDragMoveEvent* event) {
    // Over the empty space below the rows rowAt gives -1, and the drag is refused there.
    if (acceptsDrag(event) && rowAt(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dropEvent(QDropEvent* event) {
    const int target = rowAt(event->position().toPoint());
    // With no selection value(0, -1) gives -1, which moveRow rejects.
    if (acceptsDrag(event) && moveRow(selectedRows().value(0, -1), target))
        event->acceptProposedAction();
    else
        event->ignore();
}

int FindListItem(const ListView* list, const QString& text) {
    // Both sides are trimmed, and the comparison is case-sensitive.
    const QString wanted = text.trimmed();
    // Linear scan that computes each row's first-column text through the model.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->text(r, 0).trimmed() == wanted) return r;
    return -1;
}

} // namespace corvexa::client
