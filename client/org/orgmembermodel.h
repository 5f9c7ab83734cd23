#pragma once
// One of the organization's member lists as an item model over its
// organization-wide record set: the columns of the population's table, the
// row icons with their overdue marks, and the sorting by a header click. The
// set's rows are not moved; the model keeps its own order of them.
#include "orgpopulation.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

namespace corvexa::client {

class RecordSet;

class OrgMemberModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // letters: the decreased students' letter numbers (may be null).
    OrgMemberModel(const OrgListPage& page, RecordSet& set, RecordSet* letters, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the set's rows as they stand, in the set's order.
    void reload();
    // The member identifier of a list row (its caption).
    QString id(int row) const;
    QString text(int row, int column) const;
    // The row of the record set behind a list row.
    int setRow(int row) const { return m_rows.value(row, -1); }
    // The list row of a record-set row; -1 when not listed.
    int rowOfSetRow(int setRow) const { return m_rows.indexOf(setRow); }
    // Whether the row carries the question mark.
    bool isMarked(int row) const;
    // Takes rows off the list (the set keeps them).
    void removeListRows(QList<int> rows);
    // The row's texts changed in the set.
    void rowChanged(int row);

    // A header click: every column keeps its own direction, the first click
    // sorts descending; the age column by number, the others as text.
    // Persistent indexes (selection, current row) follow their rows.
    void sortByColumn(int column);
    // The direction the last click sorted in.
    bool ascending(int column) const { return !m_nextAscending.contains(column); }
    int columnOf(const char* caption) const;

private:
    int lettersRow(int setRow) const;

    const OrgListPage& m_page;
    RecordSet& m_set;
    RecordSet* m_letters;
    QList<int> m_rows;   // set rows in list order
    QList<int> m_fields; // per column, the set's (or letter set's) field; -1 none
    QHash<QString, int> m_letterRows;
    QSet<int> m_nextAscending; // columns whose next click sorts ascending
    int m_ageColumn = -1;
};

} // namespace corvexa::client
