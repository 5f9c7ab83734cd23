#include "orgmemberpage.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "frames/appicons.h"
#include "orgexports.h"
#include "orgmembermodel.h"
#include "orgpopulation.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace corvexa::client {

OrgMemberPage::OrgMemberPage(TDM& dm, const OrgListPage& page, RecordSet* letters, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_page(page), m_set(dm.set(QString::fromLatin1(page.set))),
      m_letters(letters), m_model(new OrgMemberModel(page, m_set, letters, this)),
      m_view(new QTableView(this)), m_bar(new QToolBar(this)), m_layout(new QVBoxLayout(this)) {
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
    if (*page.journalTable) {
        actDelete = m_bar->addAction(appIcon("delete"), QStringLiteral("删除记录"));
        actDelete->setToolTip(QStringLiteral("彻底删除选中的记录"));
        actDelete->setEnabled(false);
        connect(actDelete, &QAction::triggered, this, [this] { runAction([this] { deleteSelected(); }); });
    }

    m_view->setObjectName(QStringLiteral("List_%1").arg(QString::fromLatin1(page.set)));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_view->setToolTip(QString::fromUtf8(page.listHint));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, QColor(0xff, 0xfb, 0xf0)); // cream
    m_view->setPalette(palette);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_model->sortByColumn(column);
        m_view->horizontalHeader()->setSortIndicatorShown(true);
        m_view->horizontalHeader()->setSortIndicator(
            column, m_model->ascending(column) ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (actDelete) actDelete->setEnabled(!selectedRows().isEmpty());
        const QModelIndex current = m_view->currentIndex();
        m_view->setToolTip(current.isValid() && m_view->selectionModel()->isRowSelected(current.row())
                               ? m_model->text(current.row(), 1)
                               : QString::fromUtf8(m_page.listHint));
        emit selectionChanged();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &OrgMemberPage::currentRowChanged);
    m_layout->addWidget(m_bar);
    m_layout->addWidget(m_view, 1);
}

void OrgMemberPage::insertPanel(QWidget* panel) {
    m_layout->insertWidget(1, panel);
}

void OrgMemberPage::load() {
    QList<RecordSet*> sets{&m_set};
    if (m_letters) sets << m_letters;
    for (RecordSet* set : sets) {
        set->close();
        set->setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
        set->open();
    }
    m_model->reload();
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_view->resizeColumnsToContents();
    if (actDelete) actDelete->setEnabled(false);
    // The first row is current (panels show it) without being selected.
    if (m_model->rowCount() > 0)
        m_view->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    emit rowsChanged();
    emit selectionChanged();
    emit currentRowChanged();
}

void OrgMemberPage::refresh() {
    if (AskConfirm(QStringLiteral(
            "只有在支部管理部分修改过党员数据后才需要刷新数据。\n\n刷新数据可能需要较长时间。\n\n确定要刷新数"
            "据吗？")) != MessageAnswer::Yes)
        return;
    load();
}

QList<int> OrgMemberPage::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void OrgMemberPage::selectRows(const QList<int>& rows) {
    m_view->clearSelection();
    for (int r : rows) {
        m_view->selectionModel()->select(m_model->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.isEmpty())
        m_view->selectionModel()->setCurrentIndex(m_model->index(rows.first(), 0),
                                                  QItemSelectionModel::NoUpdate);
}

// Only the journal rows of the work year go, as only they are listed; the
// member records stay.
void OrgMemberPage::deleteSelected() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !*m_page.journalTable) return;
    if (AskDelete(QString::fromUtf8(m_page.deleteQuestion)) != MessageAnswer::Yes) return;
    QStringList ids;
    for (int r : rows)
        ids << TDM::quoted(m_model->id(r));
    ids.removeDuplicates();
    m_dm.ExecSQL(m_dm.CDS_Temp(),
                 QStringLiteral("Delete %1 where DZZ_ID=%2 And DY_ID in (%3) And Year(%4)=%5")
                     .arg(QString::fromLatin1(m_page.journalTable), TDM::quoted(m_dm.login.DZZ_ID),
                          ids.join(u','), QString::fromLatin1(m_page.yearColumn))
                     .arg(m_dm.login.WorkYear));
    // A member listed twice (two rows of the year) loses both.
    QList<int> gone;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (ids.contains(TDM::quoted(m_model->id(r)))) gone << r;
    m_model->removeListRows(gone);
    emit rowsChanged();
    ShowInfo(QString::number(gone.size()) +
             QStringLiteral(" 条记录已经被成功删除！\n\n为保持统计数据最新，应该重新统计。"));
}

void OrgMemberPage::exportList() {
    exportMemberList(m_dm, m_page, *m_model, selectedRows());
}

} // namespace corvexa::client
