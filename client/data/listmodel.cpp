/*
 * Implements a table model whose rows hold only a key and a tick, while every cell is produced on
 * demand by the column's text and icon functions applied to that key. Row changes go through the
 * begin/end insert, remove, move and reset calls, so attached views and persistent indexes stay
 * aligned. Tick changes and refreshes announce dataChanged for the affected cells only.
 * ListViewColumn::ofField builds a text function that looks the key up in a RecordSet, and
 * sortByColumn reorders the keys by a column's texts while remapping persistent indexes.
 */
#include "listmodel.h"

#include "helpers.h"
#include "office/tableexport.h"
#include "recordset.h"

#include <QPointer>
#include <numeric>

namespace corvexa::client {

ListViewColumn ListViewColumn::ofField(const QString& caption, const RecordSet& set, const QString& keyField,
                                       const QString& field, bool numeric) {
    // The QPointer turns null when the set is destroyed, so a column that outlives its set shows
    // empty texts instead of touching a destroyed object.
    QPointer<const RecordSet> source(&set);
    return {caption,
            [source, keyField, field](const QString& key) {
                if (!source || !source->isOpen()) return QString();
                // Both indexes are looked up on every call rather than captured once, so the
                // column keeps working after the set is reopened with other field positions; a
                // missing field gives an empty text.
                const int k = source->fieldIndex(keyField);
                const int f = source->fieldIndex(field);
                // rowByKeyText answers from a per-field hash that the set builds on first use and
                // keeps until its rows change.
                const int row = k < 0 || f < 0 ? -1 : source->rowByKeyText(k, key);
                return row < 0 ? QString() : source->displayText(row, f);
            },
            numeric};
}

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListModel::setColumns(QList<ListViewColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void ListModel::setCheckable(bool checkable) {
    m_checkable = checkable;
    // Only column 0 carries a check box, so only that column's CheckStateRole is announced; an
    // empty list has no index to name.
    if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ListModel::setKeys(const QStringList& keys) {
    beginResetModel();
    m_rows.clear();
    // Every new row starts unticked, since Row::checked defaults to false.
    m_rows.reserve(keys.size());
    for (const QString& key : keys)
        m_rows.push_back({key});
    endResetModel();
}

QStringList ListModel::keys() const {
    QStringList out;
    out.reserve(m_rows.size());
    for (const Row& row : m_rows)
        out << row.key;
    return out;
}

int ListModel::rowOfKey(const QString& key) const {
    // Linear scan; with duplicate keys the lowest row wins.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].key == key) return r;
    return -1;
}

void ListModel::insertKey(int row, const QString& key) {
    // Out-of-range positions are clamped: -3 inserts at the top, rowCount() + 5 at the end.
    row = qBound(0, row, rowCount());
    beginInsertRows({}, row, row);
    m_rows.insert(row, {key});
    endInsertRows();
}

int ListModel::appendKey(const QString& key) {
    insertKey(rowCount(), key);
    // insertKey placed the key at the old rowCount(), which is now rowCount() - 1.
    return rowCount() - 1;
}

void ListModel::removeRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void ListModel::refreshRow(int row) {
    // With no columns, index(row, -1) would be invalid, so nothing is announced.
    if (row < 0 || row >= rowCount() || m_columns.isEmpty()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ListModel::moveRowBefore(int row, int before) {
    if (row < 0 || row >= rowCount() || before < 0 || before > rowCount()) return;
    // A move before row + 1 is the slot right after the row itself, so it leaves the order
    // unchanged.
    if (before == row || before == row + 1) return; // already there
    beginMoveRows({}, row, row, {}, before);
    const Row moved = m_rows.takeAt(row);
    // takeAt shifts later rows up by one. Example with five rows: moving row 1 before 4 takes row
    // 1, the old row 4 is now at 3, so the row is inserted at 3; moving row 3 before 0 inserts at
    // 0 unchanged.
    m_rows.insert(before > row ? before - 1 : before, moved);
    endMoveRows();
}

void ListModel::setChecked(int row, bool checked) {
    // An unchanged tick returns without announcing anything.
    if (row < 0 || row >= rowCount() || m_rows[row].checked == checked) return;
    m_rows[row].checked = checked;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void ListModel::setCheckedRows(const QList<bool>& checks) {
    if (m_rows.isEmpty()) return;
    for (int r = 0; r < rowCount(); ++r)
        m_rows[r].checked = checks.value(r);
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

QList<int> ListModel::checkedRows() const {
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (m_rows[r].checked) rows << r;
    return rows;
}

QString ListModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    const ListViewColumn& c = m_columns[column];
    // A column without a text function gives an empty text.
    return c.text ? c.text(m_rows[row].key) : QString();
}

// The texts are read once and compared as the column sorts: by number (a
// total order, so equal numbers keep their order) or in the server's text
// order. Only the order of the keys changes.
void ListModel::sortByColumn(int column, bool ascending) {
    if (column < 0 || column >= columnCount() || m_rows.size() < 2) return;
    const int n = rowCount();
    QStringList texts;
    texts.reserve(n);
    // Each row's text is computed once here and the comparators read the list, so the column's
    // function runs n times rather than on every comparison.
    for (int r = 0; r < n; ++r)
        texts << text(r, column);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (m_columns[column].numeric) {
        std::vector<double> numbers(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            numbers[size_t(r)] = NumTextValue(texts[r]);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ascending ? numbers[size_t(a)] < numbers[size_t(b)]
                             : numbers[size_t(a)] > numbers[size_t(b)];
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = CompareListText(texts[a], texts[b]);
            // Descending flips to c > 0 instead of negating the result, so equal texts (c == 0)
            // still compare equal and keep their order.
            return ascending ? c < 0 : c > 0;
        });
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read before the rows move, so each old row number can be mapped
    // afterwards.
    const QModelIndexList before = persistentIndexList();
    QList<Row> rows;
    rows.reserve(n);
    std::vector<int> newRowOf(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        rows.push_back(std::move(m_rows[order[size_t(i)]]));
        // newRowOf inverts order: order [2, 0, 1] puts old row 2 first, so newRowOf becomes [1, 2,
        // 0].
        newRowOf[size_t(order[size_t(i)])] = i;
    }
    m_rows = std::move(rows);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << index(newRowOf[size_t(old.row())], old.column());
    // Views keep their selection and current row on the same keys at their new positions.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes from other models and out-of-range indexes before the row and column lists
    // are indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = m_rows[index.row()];
    const ListViewColumn& column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return column.text ? column.text(row.key) : QString();
    case Qt::DecorationRole:
        return column.icon ? QVariant::fromValue(column.icon(row.key)) : QVariant();
    case Qt::CheckStateRole:
        if (m_checkable && index.column() == 0) return int(row.checked ? Qt::Checked : Qt::Unchecked);
        return {};
    case MarkRole:
        // Without a mark function every row reads false.
        return m_mark && m_mark(row.key);
    case KeyRole:
        return row.key;
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !m_checkable || index.column() != 0 ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // A view sends Qt::Checked or Qt::Unchecked as an int; any other value unticks.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    // A column sorted by number holds numbers: exports write them as such.
    if (role == office::NumberColumnRole) return m_columns[section].numeric;
    if (role != Qt::DisplayRole) return {};
    return m_columns[section].caption;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space around the rows. Only it accepts drops, while every
    // row can be dragged.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (m_checkable && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace corvexa::client
