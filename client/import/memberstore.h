#pragma once
// Stores the checked rows of a sheet as new members of one branch: one member
// record and one category row per spreadsheet row, all in one transaction.
#include "importkinds.h"
#include "rowchecks.h"

#include "data/recordset.h"

namespace corvexa::client {

class TDM;

// Told the rows filled so far; false stops the import (nothing is stored).
using ImportProgress = std::function<bool(int done, int total)>;

// The members of the organization now in the window's population (current
// members and candidates), as found again by the duplicate check.
QList<PersonKey> existingMembers(TDM& dm, const ImportKind& kind);

class MemberStore {
public:
    MemberStore(TDM& dm, const ImportKind& kind, QString branchId);
    ~MemberStore();

    // Fills the records from rows first…last, each value as it was checked
    // (trimmed; an empty cell stores no value). A value the field cannot take
    // raises DataError naming the row and the field; a cancel through the
    // progress gives false. Either way the numbers taken are given back.
    // Rows in `skip` are left out. Current members take roster positions after
    // the branch's members, in sheet order.
    bool fill(const QList<ColumnEntry>& mapping, const QHash<QString, QString>& titles, const CellText& cell,
              int first, int last, const ImportProgress& progress, const QSet<int>& skip = {});
    // The transaction; a refusal is shown, rolled back, and the sets return to
    // what the server holds. False then.
    bool store();
    int count() const { return m_count; }

private:
    void fillRow(const QList<ColumnEntry>& mapping, const QHash<QString, QString>& titles,
                 const CellText& cell, int row);
    void giveBackNumbers();

    TDM& m_dm;
    const ImportKind& m_kind;
    QString m_branchId;
    RecordSet m_members;
    RecordSet m_categories;
    RecordSet::Snapshot m_membersBefore, m_categoriesBefore;
    int m_count = 0;
    int m_lastPosition = 0; // the branch's last roster position
};

} // namespace corvexa::client
