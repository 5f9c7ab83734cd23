/*
 * An item model over one member list's record set that never reorders the set: m_rows maps list
 * rows to set rows. reload rebuilds that map and the per-column field indexes, and text, data and
 * sorting all read through the map. Letter-number texts come from a second set, matched by trimmed
 * DY_ID. Removing rows and sorting change only m_rows, with the begin/end and layout signals that
 * views need.
 */
#include "orgmembermodel.h"

#include "data/helpers.h"
#include "data/recordset.h"
#include "data/services.h"
#include "frames/appicons.h"

#include <algorithm>
#include <functional>

namespace corvexa::client {

OrgMemberModel::OrgMemberModel(const OrgListPage& page, RecordSet& set, RecordSet* letters, QObject* parent)
    : QAbstractTableModel(parent), m_page(page), m_set(set), m_letters(letters) {
    // Found once from the page's captions. When the page has no age column this stays -1, and no
    // column sorts by number.
    m_ageColumn = columnOf("年龄");
}

int OrgMemberModel::columnOf(const char* caption) const {
    const QString wanted = QString::fromUtf8(caption);
    for (size_t c = 0; c < m_page.columns.size(); ++c)
        if (QString::fromUtf8(m_page.columns[c].caption) == wanted) return int(c);
    return -1;
}

int OrgMemberModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OrgMemberModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_page.columns.size());
}

void OrgMemberModel::reload() {
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_letterRows.clear();
    // Each set row is listed once, in the set's order, so m_rows never holds a set row twice. The
    // indexOf lookups in sortByColumn rely on this.
    for (int r = 0; m_set.isOpen() && r < m_set.rowCount(); ++r)
        m_rows << r;
    for (const OrgColumn& c : m_page.columns) {
        const QString field = QString::fromLatin1(c.field);
        // A Letters column takes the letter set's field index only when a letter set exists.
        // Otherwise it takes the main set's index, which text falls back to.
        const bool fromLetters = c.source == OrgColumnSource::Letters && m_letters;
        m_fields << (fromLetters ? m_letters->fieldIndex(field) : m_set.fieldIndex(field));
    }
    if (m_letters && m_letters->isOpen()) {
        const int id = m_letters->fieldIndex(u"DY_ID");
        // Keys are trimmed on both sides, so padding in either set does not stop a match. A DY_ID
        // found in several letter rows keeps its last row, because insert replaces the earlier
        // entry.
        for (int r = 0; id >= 0 && r < m_letters->rowCount(); ++r)
            m_letterRows.insert(m_letters->displayText(r, id).trimmed(), r);
    }
    endResetModel();
}

int OrgMemberModel::lettersRow(int setRow) const {
    const int id = m_set.fieldIndex(u"DY_ID");
    return id < 0 ? -1 : m_letterRows.value(m_set.displayText(setRow, id).trimmed(), -1);
}

QString OrgMemberModel::id(int row) const {
    // The identifier is column 0's text; every list in orgpopulation.cpp begins with the
    // member-number caption.
    return text(row, 0);
}

QString OrgMemberModel::text(int row, int column) const {
    // value(row, -1) turns an out-of-range list row into -1, so text returns empty for it.
    const int r = m_rows.value(row, -1);
    if (r < 0 || column < 0 || column >= int(m_page.columns.size())) return {};
    const OrgColumn& c = m_page.columns[size_t(column)];
    const int field = m_fields[column];
    auto flag = [&](QStringView name) {
        const int f = m_set.fieldIndex(name);
        return f >= 0 && m_set.value(r, f).toBool();
    };
    auto own = [&] { return field < 0 ? QString() : m_set.displayText(r, field); };
    switch (c.source) {
    case OrgColumnSource::Field:
        return own();
    case OrgColumnSource::Letters: {
        if (!m_letters) return own();
        const int lr = lettersRow(r);
        // With no matching letter row, or no such field, the cell is empty; it does not fall back
        // to the main set's text.
        return lr < 0 || field < 0 ? QString() : m_letters->displayText(lr, field);
    }
    case OrgColumnSource::Mobile:
        return flag(u"isLiuDong") ? QStringLiteral("是") : QString();
    case OrgColumnSource::MobileInfo:
        return flag(u"isLiuDong") ? own() : QString();
    case OrgColumnSource::Receipt:
        return flag(u"HuiZhi") ? QStringLiteral("已收到") : QString();
    case OrgColumnSource::ReceiptInfo:
        return flag(u"HuiZhi") ? own() : QString();
    }
    return {};
}

bool OrgMemberModel::isMarked(int row) const {
    const int r = m_rows.value(row, -1);
    if (r < 0) return false;
    auto date = [&](QStringView name) {
        const int f = m_set.fieldIndex(name);
        return f < 0 ? QDate() : m_set.value(r, f).dateTime().date();
    };
    const QDate today = clock().today();
    switch (m_page.overdue) {
    // Probation checks the join date together with the member type, and PreReview checks the
    // pre-review date. A missing field passes a null QDate to the check functions.
    case OverdueRule::Probation: {
        const int type = m_set.fieldIndex(u"DangYuanLX");
        return isProbationOverdue(date(u"RuDangRQ"), type < 0 ? QString() : m_set.displayText(r, type),
                                  today);
    }
    case OverdueRule::PreReview:
        return isPreReviewOverdue(date(u"YuSenRQ"), today);
    case OverdueRule::None:
        break;
    }
    return false;
}

QVariant OrgMemberModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0)
        return isMarked(index.row()) ? appIcon("member_overdue") : appIcon(m_page.icon);
    if (role == Qt::ToolTipRole) return text(index.row(), 1); // the member's name
    return {};
}

QVariant OrgMemberModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= int(m_page.columns.size())) return {};
    return QString::fromUtf8(m_page.columns[size_t(section)].caption);
}

void OrgMemberModel::removeListRows(QList<int> rows) {
    // Sorted descending with repeats dropped: rows {2, 5, 2} become {5, 2}. Removing row 5 first
    // keeps row 2's index valid, and no row is removed twice.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || row >= m_rows.size()) continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

void OrgMemberModel::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void OrgMemberModel::sortByColumn(int column) {
    if (column < 0 || column >= columnCount()) return;
    // The first click on a column finds it absent from the set and sorts descending, then records
    // the column so the next click sorts ascending. Each column toggles on its own.
    const bool ascending = m_nextAscending.contains(column);
    if (ascending)
        m_nextAscending.remove(column);
    else
        m_nextAscending.insert(column);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by set row, which sorting does not change, and are found
    // again afterwards. A set row no longer listed maps to an invalid index.
    const QModelIndexList before = persistentIndexList();
    QList<int> beforeRows;
    for (const QModelIndex& i : before)
        beforeRows << m_rows.value(i.row(), -1);
    QList<std::pair<QString, int>> keyed;
    for (int i = 0; i < m_rows.size(); ++i)
        keyed.append({text(i, column), m_rows[i]});
    const bool numeric = column == m_ageColumn;
    // stable_sort keeps rows with equal keys in their previous list order. The age column compares
    // with CompareNumText and every other column with CompareListText.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int order = numeric ? CompareNumText(a.first, b.first) : CompareListText(a.first, b.first);
        return ascending ? order < 0 : order > 0;
    });
    for (int i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].second;
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k) {
        const int row = m_rows.indexOf(beforeRows[k]);
        after << (row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace corvexa::client
