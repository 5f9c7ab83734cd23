/*
 * Turns sheet rows into new member records and stores them in one transaction. existingMembers
 * lists the people already in either category table, for the repeat question. A MemberStore opens
 * empty member and category sets, reads the branch's last roster position and snapshots both sets;
 * fill then appends one member and one category record for each row not skipped, drawing a new id
 * per row. store applies both sets inside one transaction. A cancel or exception in fill gives
 * back the drawn numbers and drops the pending records; a failed store restores the snapshots.
 */
#include "memberstore.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"

namespace corvexa::client {

QList<PersonKey> existingMembers(TDM& dm, const ImportKind& kind) {
    // The prefix names both category tables of the population, e.g. Stud_XianYou and Stud_YuSen.
    const QString prefix = QLatin1String(kind.students ? "Stud_" : "Staff_");
    RecordSet& temp = dm.CDS_Temp();
    dm.OpenSQL(temp, QStringLiteral("Select A.DY_ID,A.Name,A.SFZ_ID,A.ChuShengRQ from %1 A where A.DY_ID in "
                                    "(Select DY_ID from %2XianYou) or A.DY_ID in (Select DY_ID from %2YuSen)")
                         .arg(QLatin1String(kind.memberTable()), prefix));
    QList<PersonKey> out;
    const int id = temp.requireField(u"DY_ID"), name = temp.requireField(u"Name"),
              identity = temp.requireField(u"SFZ_ID"), birth = temp.requireField(u"ChuShengRQ");
    for (int r = 0; r < temp.rowCount(); ++r)
        out.append({temp.value(r, id).text(), temp.value(r, identity).text().trimmed().toUpper(),
                    temp.value(r, name).text().trimmed(), temp.value(r, birth).dateTime().date()});
    temp.close();
    return out;
}

MemberStore::MemberStore(TDM& dm, const ImportKind& kind, QString branchId)
    : m_dm(dm), m_kind(kind), m_branchId(std::move(branchId)),
      m_members(QStringLiteral("ImportMembers"), QStringLiteral("DSP_Temp"), &dm.connection()),
      m_categories(QStringLiteral("ImportCategories"), QStringLiteral("DSP_Temp2"), &dm.connection()) {
    m_dm.OpenSQL(m_members, kind.emptyMemberQuery());
    m_dm.OpenSQL(m_categories, kind.emptyCategoryQuery());
    if (kind.hasRoster()) {
        // Imported members line up after those already on the branch's roster.
        RecordSet& temp = m_dm.CDS_Temp();
        // Single quotes in the branch id are doubled before it goes into the statement.
        m_dm.OpenSQL(temp,
                     QStringLiteral("Select Max(DY_Index) as M, Count(*) as N from %1 where DZB_ID='%2'")
                         .arg(QLatin1String(kind.categoryTable),
                              QString(m_branchId).replace(u'\'', QStringLiteral("''"))));
        // The larger of the highest position and the row count, so numbering continues after both:
        // M = 12 and N = 15 give the first imported member position 16.
        if (!temp.isEmpty())
            m_lastPosition = int(std::max(temp.value(0, temp.requireField(u"M")).toInt(),
                                          temp.value(0, temp.requireField(u"N")).toInt()));
        temp.close();
    }
    // Taken after the sets are opened empty; store returns to them when the transaction fails.
    m_membersBefore = m_members.snapshot();
    m_categoriesBefore = m_categories.snapshot();
}

MemberStore::~MemberStore() = default;

bool MemberStore::fill(const QList<ColumnEntry>& mapping, const QHash<QString, QString>& titles,
                       const CellText& cell, int first, int last, const ImportProgress& progress,
                       const QSet<int>& skip) {
    const int total = last - first + 1;
    for (auto it = titles.constBegin(); it != titles.constEnd(); ++it)
        m_members.setFieldCaption(it.key(), it.value()); // messages name fields by caption
    try {
        for (int row = first; row <= last; ++row) {
            // Called before each row with the rows already passed, e.g. progress(0, total) before
            // the first row; false cancels. Skipped rows still count toward the total.
            if (progress && !progress(row - first, total)) {
                giveBackNumbers();
                return false;
            }
            if (!skip.contains(row)) fillRow(mapping, titles, cell, row);
        }
    } catch (...) {
        // The drawn numbers are given back before the exception goes on to the caller.
        giveBackNumbers();
        throw;
    }
    if (progress) progress(total, total);
    return true;
}

void MemberStore::fillRow(const QList<ColumnEntry>& mapping, const QHash<QString, QString>& titles,
                          const CellText& cell, int row) {
    TAutoIncNo& numbers = m_kind.students ? m_dm.XSDYNo : m_dm.ZGDYNo;
    // m_count tracks the numbers drawn, so giveBackNumbers undoes exactly that many.
    const QString id = (m_kind.students ? m_dm.XSDYPrefix : m_dm.ZGDYPrefix) + numbers.NextNo(6);
    ++m_count;
    m_members.append();
    for (const ColumnEntry& e : mapping) {
        const QString text = importText(e.field, cell(row, e.column));
        try {
            const int field = m_members.requireField(e.field);
            const auto date =
                m_members.field(field).type == FieldType::DateTime ? importDate(text) : std::nullopt;
            if (text.isEmpty())
                m_members.setValue(field, Value());
            else if (date) // read as the date rule read it
                m_members.setValue(field, Value::fromDateTime(*date));
            else
                m_members.setText(e.field, text);
        } catch (const DataError& failure) {
            // Rethrown with the sheet row and the field's title, or its name when it has no title.
            throw DataError(QStringLiteral("Excel表第%1行的 '%2' 列：%3")
                                .arg(row)
                                .arg(titles.value(e.field, e.field), failure.message()));
        }
    }
    // Set after the mapped fields, so the generated id always ends up on the record.
    m_members.setValue(u"DY_ID", Value::fromText(id));
    m_members.post();
    m_categories.append();
    m_categories.setValue(u"DY_ID", Value::fromText(id));
    m_categories.setValue(u"DZZ_ID", Value::fromText(m_dm.login.DZZ_ID));
    m_categories.setValue(u"DZB_ID", Value::fromText(m_branchId));
    // Pre-increment: the first imported member takes the position after the last one read in the
    // constructor.
    if (m_kind.hasRoster()) m_categories.setValue(u"DY_Index", Value::fromInt(++m_lastPosition));
    // The kind's extra category column gets the start of today.
    if (*m_kind.extraColumn)
        m_categories.setValue(QString::fromLatin1(m_kind.extraColumn),
                              Value::fromDateTime(clock().today().startOfDay()));
    m_categories.post();
}

void MemberStore::giveBackNumbers() {
    // Nothing reached the server: the next member gets the first number again.
    TAutoIncNo& numbers = m_kind.students ? m_dm.XSDYNo : m_dm.ZGDYNo;
    // Undoes one number per row filled and leaves m_count at 0.
    for (; m_count > 0; --m_count)
        numbers.UndoNo();
    // The record being edited is cancelled first, then every pending update of both sets.
    m_members.cancel();
    m_categories.cancel();
    m_members.cancelUpdates();
    m_categories.cancelUpdates();
}

bool MemberStore::store() {
    // Both sets are applied in one transaction, and its result decides between success and the
    // restore below.
    if (m_dm.inTransaction([this] {
            TDM::applyOrRaise(m_members);
            TDM::applyOrRaise(m_categories);
        }))
        return true;
    // The member records' apply may have succeeded before the rollback.
    m_members.restore(m_membersBefore);
    // Both sets go back to their empty state, so no half-applied records stay pending.
    m_categories.restore(m_categoriesBefore);
    return false;
}

} // namespace corvexa::client
