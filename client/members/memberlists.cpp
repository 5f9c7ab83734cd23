// The member frame's lists: a row per member, its texts computed from the
// member's record, category row and letter numbers when shown; loading,
// sorting and the roster's stored order.
#include "memberframe.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"

#include <QHeaderView>

namespace corvexa::client {

namespace {
// The row of the member in a set; -1 when he has none there.
int rowOf(const RecordSet& set, const QString& id) {
    // A set without a DY_ID field, or one that is closed, counts as holding no row for the member,
    // so callers never search it.
    const int field = set.fieldIndex(u"DY_ID");
    return field < 0 || !set.isOpen() ? -1 : set.rowByKeyText(field, id);
}
} // namespace

// The column's source picks the set its text comes from. The member's record row is looked up once
// per call, and each helper gives an empty text or false when the field is missing or the member
// has no record.
QString TFrameDY::rowText(int category, int column, const QString& id) const {
    const ListColumn& col = m_population.pages[size_t(category)].columns[size_t(column)];
    RecordSet& info = infoSet(category);
    const int infoRow = rowOf(info, id);
    auto infoText = [&](const char* field) {
        const int f = info.fieldIndex(QString::fromLatin1(field));
        return f < 0 || infoRow < 0 ? QString() : info.displayText(infoRow, f);
    };
    auto infoFlag = [&](const char* field) {
        const int f = info.fieldIndex(QString::fromLatin1(field));
        return f >= 0 && infoRow >= 0 && info.value(infoRow, f).toBool();
    };
    switch (col.source) {
    case ColumnSource::Info:
        return infoText(col.field);
    case ColumnSource::Journal: {
        RecordSet& journal = journalSet(category);
        const int journalRow = rowOf(journal, id);
        if (journalRow < 0) return {};
        const int f = journal.fieldIndex(QString::fromLatin1(col.field));
        return f < 0 ? QString() : journal.displayText(journalRow, f);
    }
    // Without a letters set the column reads the member's record. With one, only the Decreased
    // list looks the member up there; every other category shows an empty text.
    case ColumnSource::Letters: {
        RecordSet* letters = lettersSet();
        if (!letters) return infoText(col.field);
        const int lettersRow = category == Decreased ? rowOf(*letters, id) : -1;
        if (lettersRow < 0) return {};
        const int f = letters->fieldIndex(QString::fromLatin1(col.field));
        return f < 0 ? QString() : letters->displayText(lettersRow, f);
    }
    // The mobile and receipt columns read isLiuDong or HuiZhi as a boolean. A member without a
    // record, or a set without the field, counts as false, so the column stays empty.
    case ColumnSource::Mobile:
        return infoFlag("isLiuDong") ? QStringLiteral("是") : QString();
    case ColumnSource::MobileInfo:
        return infoFlag("isLiuDong") ? infoText(col.field) : QString();
    case ColumnSource::Receipt:
        return infoFlag("HuiZhi") ? QStringLiteral("已收到") : QString();
    case ColumnSource::ReceiptInfo:
        return infoFlag("HuiZhi") ? infoText(col.field) : QString();
    }
    return {};
}

// Current members past a year of probation, candidates past four months of
// pre-review, carry the question mark.
bool TFrameDY::isOverdue(int category, const QString& id) const {
    // A missing row or field gives a null date, which is passed on to the test as it is. Added and
    // Decreased members are never overdue.
    const QDate today = clock().today();
    auto date = [](const RecordSet& set, int r, const char* field) {
        const int f = set.fieldIndex(QString::fromLatin1(field));
        return r < 0 || f < 0 ? QDate() : set.value(r, f).dateTime().date();
    };
    if (category == Current) {
        const RecordSet& info = infoSet(Current);
        const int r = rowOf(info, id);
        return r >= 0 && isProbationOverdue(date(info, r, "RuDangRQ"),
                                            info.displayText(r, info.fieldIndex(u"DangYuanLX")), today);
    }
    if (category == PreReview) {
        const RecordSet& journal = journalSet(PreReview);
        return isPreReviewOverdue(date(journal, rowOf(journal, id), "YuSenRQ"), today);
    }
    return false;
}

QList<ListViewColumn> TFrameDY::listColumns(int category) const {
    QList<ListViewColumn> columns;
    const auto& page = m_population.pages[size_t(category)].columns;
    // Each column gets its caption and a text getter bound to its category and index. Only the
    // population's age column sorts by number.
    for (int c = 0; c < int(page.size()); ++c) {
        ListViewColumn column{QString::fromUtf8(page[size_t(c)].caption),
                              [this, category, c](const QString& id) { return rowText(category, c, id); },
                              c == m_population.ageColumn};
        // The first column also carries the icon. The icon table follows the category numbers 0 to
        // 3.
        if (c == 0) {
            static const char* icons[] = {"member", "member_candidate", "member_new", "member_decrease"};
            const QIcon own = appIcon(icons[category]);
            const QIcon overdue = appIcon("member_overdue");
            // Both icons are built once per listColumns call. The overdue test runs again for each
            // member whenever his icon is asked for.
            column.icon = [this, category, own, overdue](const QString& id) {
                return isOverdue(category, id) ? overdue : own;
            };
        }
        columns << column;
    }
    return columns;
}

void TFrameDY::refillRow(int category, int row) {
    m_lists[size_t(category)]->listModel()->refreshRow(row);
}

int TFrameDY::addListRow(int category, const QString& id) {
    return m_lists[size_t(category)]->listModel()->appendKey(id);
}

// Every set is closed, given the login's organization and this branch as parameters, then
// reopened. The letters set is reloaded only for the Decreased list.
void TFrameDY::loadList(int category) {
    ListView* list = m_lists[size_t(category)];
    RecordSet& info = infoSet(category);
    RecordSet& journal = journalSet(category);
    QList<RecordSet*> sets{&info, &journal};
    if (category == Decreased && lettersSet()) sets << lettersSet();
    for (RecordSet* set : sets) {
        set->close();
        set->setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
        set->setParam(QStringLiteral("ADZB_ID"), m_branchId);
        set->open();
    }
    QStringList ids;
    // For example, with roster rows A, B, C and records only for A and C, the list shows A then C.
    if (category == Current) {
        // The roster's order: the list rows whose member has a record.
        const int journalId = journal.fieldIndex(u"DY_ID");
        for (int j = 0; j < journal.rowCount(); ++j) {
            const QString id = journal.displayText(j, journalId);
            if (rowOf(info, id) >= 0) ids << id;
        }
    } else {
        // The other lists simply follow their record set's row order.
        const int infoId = info.fieldIndex(u"DY_ID");
        for (int i = 0; i < info.rowCount(); ++i)
            ids << info.displayText(i, infoId);
    }
    list->setKeys(ids);
    m_stale[size_t(category)] = false;
    // The panel may not exist when the list is loaded, so its code lists are refilled only if it
    // does.
    if (MemberPanel* panel = m_panels[size_t(category)]) panel->refillCodeLists();
    // The panel shows the first member, and his row is selected with him.
    putSelection(category, list->rowCount() > 0 ? 0 : -1);
    followSelection(category);
}

void TFrameDY::reselect(int category) {
    ListView* list = m_lists[size_t(category)];
    // The selection is cleared first so that only row 0 stays selected.
    if (list->rowCount() > 0) {
        list->clearSelection();
        list->setCurrentRow(0);
        list->setRowSelected(0, true);
    } else {
        for (RecordSet* set : {&infoSet(category), &journalSet(category)}) {
            set->close();
            set->open();
        }
    }
    followSelection(category);
}

// Sorting only reorders: the same rows stay selected and current, and as no
// row change is announced nothing being edited is saved.
void TFrameDY::sortList(int category, int column) {
    m_lists[size_t(category)]->sortBy(column);
}

// updateActions runs right after the flag changes, so the actions' enabled state always matches
// it.
void TFrameDY::setOrderChanged(bool changed) {
    m_orderChanged = changed;
    updateActions();
}

// Each roster row takes its place in the list as its position.
void TFrameDY::saveRosterOrder() {
    RecordSet& roster = journalSet(Current);
    const ListView* list = m_lists[Current];
    const int keep = roster.currentRow();
    const int idField = roster.requireField(u"DY_ID");
    // Controls stay disabled while the loop moves through the rows, and the original current row
    // is restored afterwards.
    roster.disableControls();
    try {
        for (int r = 0; r < roster.rowCount(); ++r) {
            // The identifier is trimmed before the list lookup.
            const int row = FindListItem(list, roster.displayText(r, idField).trimmed());
            if (row < 0) continue;
            const Value index = Value::fromInt(row + 1);
            roster.moveTo(r);
            if (roster.value(u"DY_Index") == index) continue;
            roster.edit();
            roster.setValue(u"DY_Index", index);
            roster.post();
        }
        if (roster.hasChanges()) TDM::applyOrRaise(roster);
    } catch (...) {
        roster.cancelUpdates();
        if (keep >= 0 && keep < roster.rowCount()) roster.moveTo(keep);
        roster.enableControls();
        throw;
    }
    if (keep >= 0 && keep < roster.rowCount()) roster.moveTo(keep);
    roster.enableControls();
    setOrderChanged(false);
    ShowInfo(QStringLiteral("位置顺序已经成功保存！"));
}

} // namespace corvexa::client
