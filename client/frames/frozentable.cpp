/*
 * Keeps the first m_count columns fixed by laying a child table view over the left edge of this
 * one. The child shares this view's model and selection model and shows only those columns. The
 * vertical scroll bars are tied both ways, and column widths and row heights changed in the main
 * view are copied to the overlay. placeFrozenView sets the overlay's geometry after a model
 * change, a resize or a width change of a frozen column, while moveCursor and scrollTo keep the
 * scrolling columns from hiding under it.
 */
#include "frozentable.h"

#include <QHeaderView>
#include <QScrollBar>

namespace corvexa::client {

FrozenColumnsTable::FrozenColumnsTable(int frozenColumns, QWidget* parent)
    : QTableView(parent), m_count(frozenColumns), m_frozen(new QTableView(this)) {
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFrameShape(QFrame::NoFrame);
    // Puts the main viewport below the overlay in stacking order, so the overlay is drawn on top.
    viewport()->stackUnder(m_frozen);
    // Both views scroll up and down together; widths and heights follow the main view.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Only the widths of frozen columns matter to the overlay, and each such change also resizes
    // the overlay to the new total width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < m_count) {
            m_frozen->setColumnWidth(column, size);
            placeFrozenView();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { m_frozen->setRowHeight(row, size); });
}

void FrozenColumnsTable::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    m_frozen->setModel(model);
    // Set after setModel, which gives a view its own selection model; with one shared model, a row
    // selected in either view is selected in both.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setEditTriggers(editTriggers());
    m_frozen->setAlternatingRowColors(alternatingRowColors());
    m_frozen->setPalette(palette());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // Columns from m_count on are hidden in the overlay; a null model leaves no columns to hide.
    const int columns = model ? model->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        m_frozen->setColumnHidden(c, c >= m_count);
        if (c < m_count) m_frozen->setColumnWidth(c, columnWidth(c));
    }
    placeFrozenView();
}

int FrozenColumnsTable::frozenWidth() const {
    int width = 0;
    for (int c = 0; c < m_count; ++c)
        width += columnWidth(c);
    return width;
}

void FrozenColumnsTable::placeFrozenView() {
    // The overlay starts right of the row header and inside the frame. It is as wide as the frozen
    // columns and tall enough to cover both the header and the viewport.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->show();
}

void FrozenColumnsTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozenView();
}

// Moving left onto a column under the frozen ones scrolls it into view.
QModelIndex FrozenColumnsTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // When the cursor moves left onto a scrolling column that lies partly under the overlay, the
    // scroll bar moves back by the hidden part. A cell at x 40 with a frozen width of 100 scrolls
    // back 60 pixels.
    if (cursorAction == MoveLeft && current.column() >= m_count &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        const int newValue =
            horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
        horizontalScrollBar()->setValue(newValue);
    }
    return current;
}

void FrozenColumnsTable::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Frozen columns are always in view, so scrolling to them is skipped; this also stops the view
    // from scrolling sideways when one of them is clicked.
    if (index.column() >= m_count) QTableView::scrollTo(index, hint);
}

} // namespace corvexa::client
