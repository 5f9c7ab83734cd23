#pragma once
// The item model behind every list of the program. A row is only a key (a
// member's identifier, a record's key); what a cell shows is computed from
// the record sets when a view asks for it, so a list of tens of thousands of
// members is filled by handing over their keys. Columns are data: a caption,
// a width, how they sort and a function giving a row's text (and icon).
#include <QAbstractTableModel>
#include <QIcon>
#include <functional>

namespace corvexa::client {

class RecordSet;

struct ListViewColumn {
    using Text = std::function<QString(const QString& key)>;
    using Icon = std::function<QIcon(const QString& key)>;

    QString caption;
    Text text;
    bool numeric = false; // sorts by number (CompareNumText), else as text (CompareListText)
    int width = 0;        // pixels; 0 fits the column to the texts of its first rows
    Icon icon = {};       // shown before the text; none when empty

    // A column showing a field of the row of set whose keyField has the key
    // as text; empty when there is no such row.
    static ListViewColumn ofField(const QString& caption, const RecordSet& set, const QString& keyField,
                                  const QString& field, bool numeric = false);
};

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        MarkRole = Qt::UserRole, // bool: the row carries the list's mark (overdue, …)
        KeyRole                  // QString: the row's key
    };

    explicit ListModel(QObject* parent = nullptr);

    // Columns; the rows stay.
    void setColumns(QList<ListViewColumn> columns);
    const ListViewColumn& column(int c) const { return m_columns[c]; }
    // A mark a row may carry (an overdue member), read through MarkRole.
    void setMark(std::function<bool(const QString& key)> mark) { m_mark = std::move(mark); }
    bool isMarked(int row) const { return m_mark && m_mark(m_rows[row].key); }
    // Rows with a check box in the first column; the ticks are the list's own.
    void setCheckable(bool checkable);
    bool isCheckable() const { return m_checkable; }

    // The rows, by key; setKeys replaces them all (unticked).
    void setKeys(const QStringList& keys);
    QStringList keys() const;
    QString key(int row) const { return m_rows.value(row).key; }
    // The first row with the key; -1 when none.
    int rowOfKey(const QString& key) const;
    void insertKey(int row, const QString& key);
    int appendKey(const QString& key);
    void removeRowAt(int row);
    // A row's cells are computed again when next shown (its records changed).
    void refreshRow(int row);
    // Moves a row so that it stands before the row that is now at before
    // (rowCount(): at the end).
    void moveRowBefore(int row, int before);

    bool isChecked(int row) const { return m_rows[row].checked; }
    void setChecked(int row, bool checked);
    // Every row's tick at once (a row past the list's end: unticked), with
    // one announcement: a chart following the ticks is drawn once.
    void setCheckedRows(const QList<bool>& checks);
    QList<int> checkedRows() const;

    QString text(int row, int column) const;
    // Reorders the rows by the column's texts, stably; persistent indexes
    // (a view's selection and current row) follow their rows.
    void sortByColumn(int column, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        QString key;
        bool checked = false;
    };
    QList<ListViewColumn> m_columns;
    QList<Row> m_rows;
    std::function<bool(const QString&)> m_mark;
    bool m_checkable = false;
};

} // namespace corvexa::client
