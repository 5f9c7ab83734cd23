/*
 * Manages two code tables, the BanJi and ZuanYe record sets of the data module, in a tabbed dialog
 * where each tab has a tool bar and a grid over one field. The four tool-bar actions are shared by
 * both tabs and act on m_current, the record set of the visible tab, which the tab change updates.
 * Each action first pushes any half-typed cell text into the record set, then appends, removes,
 * applies or cancels. updateActions recomputes which actions are enabled from the set's editing
 * state, its pending changes and an open cell editor, and runs on each record-set signal, on
 * typing and on tab changes.
 */
#include "formcode.h"

#include "appicons.h"
#include "data/datamodule.h"
#include "data/recordsetmodel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// The text still open in a grid cell becomes the record's value, as if the
// user had left the cell: a tool-bar click does not take the focus from it.
QWidget* openEditor(QAbstractItemView* view) {
    // Only an editor on the current cell counts, and with no current cell there is none.
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? view->indexWidget(index) : nullptr;
}
void commitOpenEditor(QAbstractItemView* view) {
    QWidget* editor = openEditor(view);
    if (!editor) return;
    const QModelIndex index = view->currentIndex();
    // Writes the editor's text into the model through the view's delegate, as leaving the cell
    // would.
    view->itemDelegateForIndex(index)->setModelData(editor, view->model(), index);
    // closeEditor is a protected slot of the view, so it is reached through the meta-object
    // system; NoHint leaves the current cell where it is.
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// Tells when the user types into a cell, so that 保存修改 is offered while the
// text is still in the cell's editor.
class TypingDelegate : public QStyledItemDelegate {
public:
    TypingDelegate(std::function<void()> typed, QObject* parent)
        : QStyledItemDelegate(parent), m_typed(std::move(typed)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Only line-edit editors report typing, and other editor kinds are returned unchanged.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textEdited, this, m_typed);
        return editor;
    }

private:
    std::function<void()> m_typed;
};
} // namespace

TFormCode::TFormCode(TDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("FormCode"));
    setWindowTitle(QStringLiteral("代码表管理"));
    // Closing the dialog does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Each entry names a record set of the data module, the one field its grid shows, and the
    // caption used both for that field and for the tab.
    const struct {
        const char* set;
        const char* field;
        const char* caption;
    } tabs[] = {{"CDS_BanJi", "BanJi", "班级"}, {"CDS_ZuanYe", "ZuanYe", "专业"}};

    actNew = new QAction(appIcon("new"), QStringLiteral("新增记录"), this);
    actNew->setToolTip(QStringLiteral("新增一条记录"));
    actDelete = new QAction(appIcon("delete"), QStringLiteral("删除记录"), this);
    actDelete->setToolTip(QStringLiteral("删除当前记录"));
    actSave = new QAction(appIcon("save"), QStringLiteral("保存修改"), this);
    actSave->setToolTip(QStringLiteral("保存到数据库"));
    actCancel = new QAction(appIcon("cancel"), QStringLiteral("取消修改"), this);
    actCancel->setToolTip(QStringLiteral("取消修改，从数据库恢复"));

    // The tab index i is also the grid's object-name suffix and the m_sets slot; grid() and the
    // tab-change handler rely on this.
    for (int i = 0; i < 2; ++i) {
        RecordSet& set = dm.set(QString::fromLatin1(tabs[i].set));
        set.setFieldCaption(QString::fromLatin1(tabs[i].field), QString::fromUtf8(tabs[i].caption));
        // A set that is already open is used as it is, not reopened.
        if (!set.isOpen()) set.open();
        m_sets[i] = &set;
        auto* page = new QWidget(m_tabs);
        auto* layout = new QVBoxLayout(page);
        auto* bar = new QToolBar(page);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addAction(actNew);
        bar->addAction(actDelete);
        bar->addSeparator();
        bar->addAction(actSave);
        bar->addAction(actCancel);
        auto* view = new QTableView(page);
        view->setObjectName(QStringLiteral("grid%1").arg(i));
        auto* model = new RecordSetModel(&set, {QString::fromLatin1(tabs[i].field)}, view);
        view->setModel(model);
        // Typing in a cell enables save and cancel before the text reaches the record set.
        auto* delegate = new TypingDelegate([this] { updateActions(); }, view);
        view->setItemDelegate(delegate);
        // Queued, so updateActions runs only after the view has finished closing the editor.
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, &TFormCode::updateActions,
                Qt::QueuedConnection);
        view->horizontalHeader()->setStretchLastSection(true);
        view->verticalHeader()->setDefaultSectionSize(22);
        // Moving the grid's current row moves the record set's current row, so delete acts on the
        // row the user picked; the check avoids a move onto the row that is already current.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [&set](const QModelIndex& index) {
                    if (index.isValid() && index.row() != set.currentRow()) set.moveTo(index.row());
                });
        layout->addWidget(bar);
        layout->addWidget(view);
        m_tabs->addTab(page, QString::fromUtf8(tabs[i].caption));
        // A change in either set refreshes the actions, even for the hidden tab, but updateActions
        // only looks at m_current.
        for (auto signal : {&RecordSet::stateChanged, &RecordSet::resetDone})
            connect(&set, signal, this, &TFormCode::updateActions);
        connect(&set, &RecordSet::rowChanged, this, &TFormCode::updateActions);
        connect(&set, &RecordSet::rowRemoved, this, &TFormCode::updateActions);
        connect(&set, &RecordSet::rowInserted, this, &TFormCode::updateActions);
    }
    m_current = m_sets[0];
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        // qBound keeps the slot at 0 or 1; currentChanged sends -1 when no tab is left.
        m_current = m_sets[qBound(0, tab, 1)];
        updateActions();
    });

    // Every tool-bar action first takes what is typed in the open cell.
    for (QAction* action : {actNew, actDelete, actSave, actCancel})
        connect(action, &QAction::triggered, this,
                [this] { commitOpenEditor(grid(m_tabs->currentIndex())); });
    // This is connected after the commit handlers, and Qt calls slots in connection order, so the
    // open cell's text is stored before the new record is appended.
    connect(actNew, &QAction::triggered, this, [this] {
        m_current->append(); // the data module gives it the organization
        QTableView* view = grid(m_tabs->currentIndex());
        // The new record becomes the current cell in column 0, the grid's only column, and its
        // editor opens at once.
        view->setCurrentIndex(view->model()->index(m_current->currentRow(), 0));
        view->edit(view->currentIndex());
    });
    connect(actDelete, &QAction::triggered, this, [this] { m_current->remove(); });
    // Saves only the visible tab's set; pending changes in the other tab stay pending.
    connect(actSave, &QAction::triggered, this, [this] { TDM::applyOrRaise(*m_current); });
    connect(actCancel, &QAction::triggered, this, [this] {
        // An edit still in progress is cancelled first, then every cached update of the set is
        // dropped.
        if (m_current->isEditing()) m_current->cancel();
        m_current->cancelUpdates();
    });

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(close, 0, Qt::AlignRight);
    setFixedSize(520, 460);
    // Sets the enabled state for the first tab before the dialog is shown.
    updateActions();
}

QTableView* TFormCode::grid(int tab) const {
    // Finds the grid by the object name given in the constructor, so tab must be the index used
    // there.
    return findChild<QTableView*>(QStringLiteral("grid%1").arg(tab));
}

void TFormCode::updateActions() {
    if (!m_current) return;
    const bool editing = m_current->isEditing();
    QTableView* view = grid(m_tabs->currentIndex());
    const bool typing = view && openEditor(view);
    // Save and cancel are offered while a record is being edited, text sits in an open cell, or
    // the set holds unsaved changes. New is blocked during an edit, and delete is blocked during
    // an edit and on an empty set.
    const bool pending = editing || typing || m_current->hasChanges();
    actNew->setEnabled(!editing);
    actDelete->setEnabled(!editing && !m_current->isEmpty());
    actSave->setEnabled(pending);
    actCancel->setEnabled(pending);
}

} // namespace corvexa::client
