// The member frame's lists: the roster that takes one dragged row, each
// row's texts from the member's record, category row and letter numbers,
// loading, sorting and the roster's stored order.
#include "memberframe.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"

#include <QDragMoveEvent>
#include <QHeaderView>

namespace corvexa::client {

// ---- the roster list ----

bool RosterList::moveRow(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (selectedItems().size() != 1 || !dragged || !target || dragged == target) return false;
    int to = indexOfTopLevelItem(target);
    const int from = indexOfTopLevelItem(dragged);
    if (from < 0 || to < 0) return false;
    QTreeWidgetItem* row = takeTopLevelItem(from);
    if (from < to) --to;
    insertTopLevelItem(to, row);
    clearSelection();
    setCurrentItem(row);
    row->setSelected(true);
    emit rowMoved();
    return true;
}

void RosterList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this && selectedItems().size() == 1)
        event->acceptProposedAction();
    else
        event->ignore();
}

void RosterList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this && selectedItems().size() == 1 && itemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RosterList::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (event->source() == this && selected.size() == 1 && moveRow(selected.first(), target))
        event->acceptProposedAction();
    else
        event->ignore();
}

QStringList TFrameDY::rowTexts(int category, int infoRow, int journalRow, int lettersRow) const {
    QStringList texts;
    for (int c = 0; c < int(m_population.pages[size_t(category)].columns.size()); ++c)
        texts << rowText(category, c, infoRow, journalRow, lettersRow);
    return texts;
}

QString TFrameDY::rowText(int category, int column, int infoRow, int journalRow, int lettersRow) const {
    const ListColumn& col = m_population.pages[size_t(category)].columns[size_t(column)];
    RecordSet& info = infoSet(category);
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
        if (journalRow < 0) return {};
        RecordSet& journal = journalSet(category);
        const int f = journal.fieldIndex(QString::fromLatin1(col.field));
        return f < 0 ? QString() : journal.displayText(journalRow, f);
    }
    case ColumnSource::Letters: {
        RecordSet* letters = lettersSet();
        if (!letters) return infoText(col.field);
        if (lettersRow < 0) return {};
        const int f = letters->fieldIndex(QString::fromLatin1(col.field));
        return f < 0 ? QString() : letters->displayText(lettersRow, f);
    }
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

namespace {
int rowOf(const RecordSet& set, const QString& id) {
    const int field = set.fieldIndex(u"DY_ID");
    return field < 0 || !set.isOpen() ? -1 : set.find(field, Value::fromText(id));
}
} // namespace

void TFrameDY::refillRow(int category, QTreeWidgetItem* row) {
    const QString id = row->text(0);
    RecordSet* letters = category == Decreased ? lettersSet() : nullptr;
    const QStringList texts = rowTexts(category, rowOf(infoSet(category), id),
                                       rowOf(journalSet(category), id), letters ? rowOf(*letters, id) : -1);
    for (int c = 0; c < texts.size(); ++c)
        row->setText(c, texts[c]);
    // Current members past a year of probation, candidates past four months
    // of pre-review, carry the question mark.
    const QDate today = clock().today();
    auto date = [](const RecordSet& set, int r, const char* field) {
        const int f = set.fieldIndex(QString::fromLatin1(field));
        return r < 0 || f < 0 ? QDate() : set.value(r, f).dateTime().date();
    };
    bool marked = false;
    if (category == Current) {
        const RecordSet& info = infoSet(Current);
        const int r = rowOf(info, id);
        marked = r >= 0 && isProbationOverdue(date(info, r, "RuDangRQ"),
                                              info.displayText(r, info.fieldIndex(u"DangYuanLX")), today);
    } else if (category == PreReview) {
        const RecordSet& journal = journalSet(PreReview);
        marked = isPreReviewOverdue(date(journal, rowOf(journal, id), "YuSenRQ"), today);
    }
    static const char* icons[] = {"member", "member_candidate", "member_new", "member_decrease"};
    row->setIcon(0, marked ? appIcon("member_overdue") : appIcon(icons[category]));
    row->setData(0, Qt::UserRole, marked);
}

QTreeWidgetItem* TFrameDY::addListRow(int category, const QString& id) {
    auto* item = new QTreeWidgetItem(m_lists[size_t(category)], QStringList{id});
    refillRow(category, item);
    return item;
}

void TFrameDY::loadList(int category) {
    QTreeWidget* list = m_lists[size_t(category)];
    {
        const QSignalBlocker block(list);
        list->setUpdatesEnabled(false);
        list->clear();
        list->header()->setSortIndicatorShown(false);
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
        const int infoId = info.fieldIndex(u"DY_ID");
        const int journalId = journal.fieldIndex(u"DY_ID");
        if (category == Current) {
            // The roster's order: the list rows whose member has a record.
            for (int j = 0; j < journal.rowCount(); ++j) {
                const QString id = journal.displayText(j, journalId);
                if (rowOf(info, id) >= 0) addListRow(category, id);
            }
        } else {
            for (int i = 0; i < info.rowCount(); ++i)
                addListRow(category, info.displayText(i, infoId));
        }
        for (int c = 0; c < list->columnCount(); ++c)
            list->resizeColumnToContents(c);
        list->setUpdatesEnabled(true);
    }
    m_stale[size_t(category)] = false;
    if (MemberPanel* panel = m_panels[size_t(category)]) panel->refillCodeLists();
    // The panel shows the first member, and his row is selected with him.
    putSelection(category, list->topLevelItem(0));
    followSelection(category);
}

void TFrameDY::reselect(int category) {
    QTreeWidget* list = m_lists[size_t(category)];
    if (list->topLevelItemCount() > 0) {
        list->clearSelection();
        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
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
    QTreeWidget* list = m_lists[size_t(category)];
    ListSorter* sorter = m_sorters[size_t(category)];
    const bool ascending = sorter->ascending(column);
    sorter->sortBy(column);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrameDY::setOrderChanged(bool changed) {
    m_orderChanged = changed;
    updateActions();
}

// Each roster row takes its place in the list as its position.
void TFrameDY::saveRosterOrder() {
    RecordSet& roster = journalSet(Current);
    QTreeWidget* list = m_lists[Current];
    const int keep = roster.currentRow();
    const int idField = roster.requireField(u"DY_ID");
    roster.disableControls();
    try {
        for (int r = 0; r < roster.rowCount(); ++r) {
            QTreeWidgetItem* item = FindListItem(list, roster.displayText(r, idField).trimmed());
            if (!item) continue;
            const Value index = Value::fromInt(list->indexOfTopLevelItem(item) + 1);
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
