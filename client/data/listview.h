#pragma once
// The list view of the program's lists of members and records: a flat tree
// view over its own ListModel with uniform rows, several rows selectable, and
// sorting by a click on a column header that reorders the model's keys.
#include "listmodel.h"

#include <QItemSelectionModel>
#include <QSet>
#include <QTreeView>

namespace corvexa::client {

// The sort directions of a list's columns: every column keeps its own, which
// flips at every click; the first click on a column sorts descending. A list
// that is built anew for every use hands in directions that outlive it, so
// they hold for the whole run.
class ListSorter {
public:
    explicit ListSorter(QSet<int>* sharedDirections = nullptr)
        : m_ascending(sharedDirections ? sharedDirections : &m_ownDirections) {}
    ListSorter(const ListSorter&) = delete;
    ListSorter& operator=(const ListSorter&) = delete;
    // The direction the next click on the column sorts in.
    bool ascending(int column) const { return m_ascending->contains(column); }
    // A click: the direction to sort in now; the next click sorts the other way.
    bool click(int column);
    void share(QSet<int>* directions) { m_ascending = directions ? directions : &m_ownDirections; }

private:
    QSet<int> m_ownDirections;
    QSet<int>* m_ascending; // columns whose next click sorts ascending
};

class ListView : public QTreeView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    ListModel* listModel() const { return m_model; }
    // The columns, with their widths; the rows stay.
    void setColumns(QList<ListViewColumn> columns);
    // Fills the list with a row per key (no sort mark shown, columns of width
    // 0 fitted to their texts). Nothing is announced for the emptied selection.
    void setKeys(const QStringList& keys);

    int rowCount() const { return m_model->rowCount(); }
    QString text(int row, int column) const { return m_model->text(row, column); }
    QString key(int row) const { return m_model->key(row); }
    int rowOfKey(const QString& key) const { return m_model->rowOfKey(key); }
    QModelIndex indexOfRow(int row) const { return m_model->index(row, 0); }

    // The current row, -1 for none.
    int currentRow() const;
    // Makes the row current (-1: none); the selection changes as a click
    // without keys would change it.
    void setCurrentRow(int row);
    // Makes the row current with the given selection command (NoUpdate: the
    // selection stays).
    void setCurrentRow(int row, QItemSelectionModel::SelectionFlags command);
    // The selected rows, in list order.
    QList<int> selectedRows() const;
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // The one selected and current row, or none for -1.
    void selectOnly(int row);
    QRect rowRect(int row) const { return visualRect(indexOfRow(row)); }
    int rowAt(const QPoint& point) const { return indexAt(point).row(); }

    // Sorting by a header click: the rule of ListSorter, the clicked header
    // marked. The selected rows and the current one stay, unannounced.
    void sortBy(int column);
    bool sortsAscending(int column) const { return m_sorter.ascending(column); }
    void shareSortDirections(QSet<int>* directions) { m_sorter.share(directions); }
    // Whether a header click sorts (the default).
    void setSortable(bool sortable);

    // One selected row dragged onto another moves before it (the roster).
    void setRowDragEnabled(bool enabled);
    // Moves the dragged row to the target's place and makes it the selected
    // row; false when not exactly one row is selected or the target is the
    // row itself.
    bool moveRow(int dragged, int target);

signals:
    void selectedRowsChanged();
    void currentRowChanged(int row);
    void rowMoved();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrag(const QDropEvent* event) const;
    int headerWidth(int column) const;

    ListModel* m_model;
    ListSorter m_sorter;
    bool m_sortable = true;
};

// The first row whose first column's text, trimmed, equals the trimmed text
// exactly; -1 when none.
int FindListItem(const ListView* list, const QString& text);

} // namespace corvexa::client
