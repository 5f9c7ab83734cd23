/*
 * A member page widget: a tool bar above a ListView whose row keys are members' DY_ID texts.
 * Cells, the row icon and the overdue mark come from callbacks that look up the key's row in the
 * organization-wide set, or the letter set, on each call. load reopens the sets for the login's
 * organization and sets the keys. Refresh, export and delete run from the tool bar through
 * runAction, and the page reports changes to the row count, the selection and the current row
 * through its signals.
 */
#include "orgmemberpage.h"

#include "data/datamodule.h"
#include "data/helpers.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/appicons.h"
#include "orgexports.h"
#include "orgpopulation.h"

#include <QAction>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client {

OrgMemberPage::OrgMemberPage(TDM& dm, const OrgListPage& page, RecordSet* letters, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_page(page), m_set(dm.set(QString::fromLatin1(page.set))),
      m_letters(letters), m_list(new ListView(this)), m_bar(new QToolBar(this)),
      m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_bar->setIconSize(QSize(18, 18));
    actRefresh = m_bar->addAction(appIcon("refresh"), QStringLiteral("数据刷新"));
    actRefresh->setToolTip(QStringLiteral("从数据库重新获取数据"));
    actExport = m_bar->addAction(appIcon("export_excel"), QStringLiteral("数据导出"));
    actExport->setToolTip(QStringLiteral("数据导出到Excel"));
    connect(actRefresh, &QAction::triggered, this, [this] { runAction([this] { refresh(); }); });
    connect(actExport, &QAction::triggered, this, [this] { runAction([this] { exportList(); }); });
    // The delete action exists only when the page names a journal table. For an empty name the
    // first character is the terminator, so those pages get no action and actDelete stays null,
    // which every use checks.
    if (*page.journalTable) {
        actDelete = m_bar->addAction(appIcon("delete"), QStringLiteral("删除记录"));
        actDelete->setToolTip(QStringLiteral("彻底删除选中的记录"));
        actDelete->setEnabled(false);
        connect(actDelete, &QAction::triggered, this, [this] { runAction([this] { deleteSelected(); }); });
    }

    m_list->setObjectName(QStringLiteral("List_%1").arg(QString::fromLatin1(page.set)));
    m_list->setToolTip(QString::fromUtf8(page.listHint));
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, QColor(0xff, 0xfb, 0xf0)); // cream
    m_list->setPalette(palette);
    setColumns();
    // On each selection change, delete is enabled exactly when rows are selected. The list tooltip
    // shows the current row's name only while that row is selected, and the page hint otherwise.
    connect(m_list, &ListView::selectedRowsChanged, this, [this] {
        if (actDelete) actDelete->setEnabled(!selectedRows().isEmpty());
        const int current = m_list->currentRow();
        m_list->setToolTip(current >= 0 && m_list->isRowSelected(current)
                               ? text(current, "姓名")
                               : QString::fromUtf8(m_page.listHint));
        emit selectionChanged();
    });
    connect(m_list, &ListView::currentRowChanged, this, &OrgMemberPage::currentRowChanged);
    m_layout->addWidget(m_bar);
    m_layout->addWidget(m_list, 1);
}

void OrgMemberPage::setColumns() {
    QList<ListViewColumn> columns;
    for (int c = 0; c < int(m_page.columns.size()); ++c) {
        const QString caption = QString::fromUtf8(m_page.columns[size_t(c)].caption);
        // Each cell reads its text by key through cellText. The third member is true only for the
        // age caption.
        ListViewColumn column{caption, [this, c](const QString& id) { return cellText(c, id); },
                              caption == u"年龄"};
        // Column 0 also carries the icon: the overdue icon for members isOverdue reports, the
        // page's own icon for the rest. Both icons are loaded once here and captured by value.
        if (c == 0) {
            const QIcon own = appIcon(m_page.icon);
            const QIcon overdue = appIcon("member_overdue");
            column.icon = [this, own, overdue](const QString& id) { return isOverdue(id) ? overdue : own; };
        }
        columns << column;
    }
    m_list->setColumns(columns);
    m_list->listModel()->setMark([this](const QString& id) { return isOverdue(id); });
}

int OrgMemberPage::columnOf(const char* caption) const {
    const QString wanted = QString::fromUtf8(caption);
    for (size_t c = 0; c < m_page.columns.size(); ++c)
        if (QString::fromUtf8(m_page.columns[c].caption) == wanted) return int(c);
    return -1;
}

QString OrgMemberPage::text(int row, const char* caption) const {
    const int column = columnOf(caption);
    return column < 0 ? QString() : m_list->text(row, column);
}

int OrgMemberPage::setRowOf(const QString& id) const {
    const int field = m_set.fieldIndex(u"DY_ID");
    // Returns -1 when the set is closed or has no DY_ID field, so every lookup through this method
    // yields an empty cell and no mark.
    return field < 0 || !m_set.isOpen() ? -1 : m_set.rowByKeyText(field, id);
}

QString OrgMemberPage::cellText(int column, const QString& id) const {
    // Rows are found by key, so two list rows with the same DY_ID both show the texts of the one
    // set row setRowOf returns.
    const int r = setRowOf(id);
    if (r < 0) return {};
    const OrgColumn& c = m_page.columns[size_t(column)];
    const QString field = QString::fromLatin1(c.field);
    auto flag = [&](QStringView name) {
        const int f = m_set.fieldIndex(name);
        return f >= 0 && m_set.value(r, f).toBool();
    };
    auto own = [&] {
        const int f = m_set.fieldIndex(field);
        return f < 0 ? QString() : m_set.displayText(r, f);
    };
    switch (c.source) {
    case OrgColumnSource::Field:
        return own();
    case OrgColumnSource::Letters: {
        if (!m_letters) return own();
        const int key = m_letters->fieldIndex(u"DY_ID");
        const int f = m_letters->fieldIndex(field);
        // The letter row is found by the same DY_ID key. A missing key field, a missing letter
        // field or a closed letter set gives an empty cell.
        const int lr = key < 0 || f < 0 || !m_letters->isOpen() ? -1 : m_letters->rowByKeyText(key, id);
        return lr < 0 ? QString() : m_letters->displayText(lr, f);
    }
    case OrgColumnSource::Mobile:
        // Mobile and Receipt show a fixed text while their flag (isLiuDong or HuiZhi) is true. The
        // Info columns show their own field only while that flag is true, and are empty otherwise.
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

// Uses the same date rules as OrgMemberModel::isMarked, applied to the set row found by key. An
// unknown id is never overdue.
bool OrgMemberPage::isOverdue(const QString& id) const {
    const int r = setRowOf(id);
    if (r < 0) return false;
    auto date = [&](QStringView name) {
        const int f = m_set.fieldIndex(name);
        return f < 0 ? QDate() : m_set.value(r, f).dateTime().date();
    };
    const QDate today = clock().today();
    switch (m_page.overdue) {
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

void OrgMemberPage::insertPanel(QWidget* panel) {
    // Index 1 places the panel after the tool bar and before the list. A later panel goes above
    // the earlier ones.
    m_layout->insertWidget(1, panel);
}

void OrgMemberPage::load() {
    QList<RecordSet*> sets{&m_set};
    if (m_letters) sets << m_letters;
    for (RecordSet* set : sets) {
        // Each set is closed before its ADZZ_ID parameter is set and is then reopened, so it reads
        // the rows of the login's organization.
        set->close();
        set->setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
        set->open();
    }
    // A row per row of the set, in the set's order: a member who left twice
    // in the year is listed twice.
    QStringList ids;
    const int id = m_set.fieldIndex(u"DY_ID");
    // A closed set, or one without DY_ID, leaves the list empty.
    for (int r = 0; id >= 0 && m_set.isOpen() && r < m_set.rowCount(); ++r)
        ids << m_set.displayText(r, id);
    m_list->setKeys(ids);
    if (actDelete) actDelete->setEnabled(false);
    // The first row is current (panels show it) without being selected.
    if (m_list->rowCount() > 0) {
        // Signals are blocked while row 0 becomes current with NoUpdate, so the row is not
        // selected and no handler runs during the load. The three signals below are then emitted
        // once each.
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
    emit rowsChanged();
    emit selectionChanged();
    emit currentRowChanged();
}

void OrgMemberPage::refresh() {
    // A canReload that returns false cancels silently, before the question is asked. An unset
    // canReload never blocks the refresh.
    if (canReload && !canReload()) return;
    if (AskConfirm(QStringLiteral(
            "只有在支部管理部分修改过党员数据后才需要刷新数据。\n\n刷新数据可能需要较长时间。\n\n确定要刷新数"
            "据吗？")) != MessageAnswer::Yes)
        return;
    load();
}

QList<int> OrgMemberPage::selectedRows() const {
    return m_list->selectedRows();
}

void OrgMemberPage::selectRows(const QList<int>& rows) {
    m_list->clearSelection();
    // The first row becomes current without being selected, and then each row is selected. An
    // empty list only clears the selection.
    if (!rows.isEmpty()) m_list->setCurrentRow(rows.first(), QItemSelectionModel::NoUpdate);
    for (int r : rows)
        m_list->setRowSelected(r, true);
}

// Only the journal rows of the work year go, as only they are listed; the
// member records stay.
void OrgMemberPage::deleteSelected() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !*m_page.journalTable) return;
    if (AskDelete(QString::fromUtf8(m_page.deleteQuestion)) != MessageAnswer::Yes) return;
    QSet<QString> gone;
    QStringList quoted;
    // Each DY_ID is quoted once for the IN list, even when several selected rows share it. gone
    // keeps every chosen id for the list pass below.
    for (int r : rows) {
        const QString id = m_list->key(r);
        if (!gone.contains(id)) quoted << TDM::quoted(id);
        gone.insert(id);
    }
    // For example, with table Stud_XinZen and year column XinZenRQ, this deletes the
    // organization's rows for the listed members whose XinZenRQ year is the login's work year.
    m_dm.ExecSQL(m_dm.CDS_Temp(),
                 QStringLiteral("Delete %1 where DZZ_ID=%2 And DY_ID in (%3) And Year(%4)=%5")
                     .arg(QString::fromLatin1(m_page.journalTable), TDM::quoted(m_dm.login.DZZ_ID),
                          quoted.join(u','), QString::fromLatin1(m_page.yearColumn))
                     .arg(m_dm.login.WorkYear));
    // A member listed twice (two rows of the year) loses both.
    int removed = 0;
    // Walking from the last row down keeps the indexes of rows not yet visited valid while rows
    // are removed. The count includes every row whose key is in gone, including unselected rows of
    // the same member.
    for (int r = m_list->rowCount() - 1; r >= 0; --r) {
        if (!gone.contains(m_list->key(r))) continue;
        m_list->listModel()->removeRowAt(r);
        ++removed;
    }
    emit rowsChanged();
    ShowInfo(QString::number(removed) +
             QStringLiteral(" 条记录已经被成功删除！\n\n为保持统计数据最新，应该重新统计。"));
}

void OrgMemberPage::exportList() {
    exportMemberList(m_dm, m_page, m_list);
}

} // namespace corvexa::client
