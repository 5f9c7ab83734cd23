/*
 * Keeps a record set's current row and a list or grid view's current, selected row in step, and
 * decides when typed edits are taken, stored or dropped. Set signals reselect the row in the view
 * and emit changed, which re-enables or disables the row actions. A click in the view goes through
 * onViewRowChanged, which commits the open editor and, when configured, saves before moving the
 * set. m_syncing is raised while one side is moved to match the other, so the echo of that move is
 * ignored. save, cancel and settle begin by taking or closing what is typed.
 */
#include "editcontroller.h"

#include "errors.h"
#include "listview.h"
#include "recordset.h"
#include "recordsetbinder.h"
#include "services.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTimer>

namespace corvexa::client {

// Writes the editor's text through the index's delegate, then asks the view to close it with
// NoHint; closeEditor is a protected slot of the view, so it is reached through the meta-object.
void commitOpenEditor(QAbstractItemView* view) {
    if (!view || !view->model()) return;
    const QModelIndex index = view->currentIndex();
    QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
    if (!editor) return;
    view->itemDelegateForIndex(index)->setModelData(editor, view->model(), index);
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

EditController::EditController(RecordSet& set, QObject* parent)
    : QObject(parent), m_set(&set), m_binder(new RecordSetBinder(&set, this)) {
    // After a row move or a reset of the set, the view is reselected to match before listeners are
    // told.
    connect(&set, &RecordSet::currentRowChanged, this, [this] {
        showCurrent();
        emit changed();
    });
    connect(&set, &RecordSet::resetDone, this, [this] {
        showCurrent();
        emit changed();
    });
    for (auto signal : {&RecordSet::stateChanged, &RecordSet::opened})
        connect(&set, signal, this, &EditController::changed);
    connect(&set, &RecordSet::rowChanged, this, &EditController::changed);
    connect(&set, &RecordSet::rowRemoved, this, &EditController::changed);
    connect(&set, &RecordSet::rowInserted, this, &EditController::changed);
    // Every change re-checks whether there is a current record, so the row actions follow without
    // each caller updating them.
    connect(this, &EditController::changed, this, &EditController::updateRowActions);
}

void EditController::attachView(QAbstractItemView* view) {
    m_view = view;
    // The selection model may be replaced with the model: follow the view's.
    auto follow = [this, view] {
        if (!view->selectionModel()) return;
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &EditController::onViewCurrentChanged, Qt::UniqueConnection);
    };
    follow();
    if (view->model()) connect(view->model(), &QAbstractItemModel::modelReset, this, follow);
}

void EditController::attachGrid(QAbstractItemView* grid) {
    m_list = nullptr;
    // In a grid a view row is the set's row itself, so both maps are identity.
    m_recordAt = [](int position) { return position; };
    m_positionOf = [](int record) { return record; };
    attachView(grid);
    showCurrent();
}

void EditController::attachList(ListView* list, std::function<int(int)> recordAt,
                                std::function<int(int)> positionOf) {
    m_list = list;
    m_recordAt = std::move(recordAt);
    m_positionOf = std::move(positionOf);
    attachView(list);
    showCurrent();
}

void EditController::addRowActions(std::initializer_list<QAction*> actions) {
    for (QAction* action : actions)
        m_rowActions << action;
    updateRowActions();
}

int EditController::positionOf(int record) const {
    // Gives -1 for a negative record or before any view, and so any mapping, is attached.
    return record < 0 || !m_positionOf ? -1 : m_positionOf(record);
}

int EditController::currentRecord() const {
    if (!m_set || !m_set->isOpen() || !m_view) return -1;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return -1;
    // Counts only when the view's row maps to the set's current row: a list row 3 showing record 7
    // while the set is on record 5 gives -1, so the row actions stay disabled during the mismatch.
    const int record = m_recordAt(current.row());
    return record >= 0 && record == m_set->currentRow() ? record : -1;
}

bool EditController::isPending() const {
    return m_set && m_set->isOpen() && (m_set->isEditing() || m_set->hasChanges());
}

void EditController::updateRowActions() {
    const bool current = currentRecord() >= 0;
    for (const QPointer<QAction>& action : std::as_const(m_rowActions))
        if (action) action->setEnabled(current);
}

void EditController::selectPosition(int position) {
    if (!m_view) return;
    // m_syncing stays true until return, so the currentRowChanged this causes is not taken as a
    // user's click.
    QScopedValueRollback guard(m_syncing, true);
    if (m_list) {
        m_list->selectOnly(position);
        return;
    }
    QItemSelectionModel* selection = m_view->selectionModel();
    if (!selection) return;
    if (position < 0) {
        selection->clear();
        return;
    }
    // Keeps the column the cursor was in, column 0 when there is none.
    const QModelIndex index = m_view->model()->index(position, qMax(0, m_view->currentIndex().column()));
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void EditController::showCurrent() {
    if (!m_set || !m_view || !m_view->model() || m_syncing) return;
    if (!m_set->isOpen() || m_set->isEmpty()) {
        updateRowActions();
        return;
    }
    if (m_set->currentRow() < 0) m_set->first();
    const int position = positionOf(m_set->currentRow());
    if (position < 0 || position >= m_view->model()->rowCount()) {
        updateRowActions();
        return; // the view does not show that record yet
    }
    const QModelIndex current = m_view->currentIndex();
    // Reselecting only when the row is not already current and selected avoids a selection signal
    // on every refresh.
    const bool shown = current.isValid() && current.row() == position && m_view->selectionModel() &&
                       m_view->selectionModel()->isRowSelected(position, current.parent());
    if (!shown) selectPosition(position);
    updateRowActions();
}

bool EditController::select(int record) {
    if (!m_set || !m_set->isOpen() || record < 0 || record >= m_set->rowCount()) return false;
    const int position = positionOf(record);
    if (!m_view || !m_view->model() || position < 0 || position >= m_view->model()->rowCount()) return false;
    if (record != m_set->currentRow()) {
        // Same order as a click: store when configured, then commit; either failing leaves the set
        // on its row.
        if (m_storesOnRowChange && isPending() && !save()) return false;
        if (!commit()) return false;
        QScopedValueRollback guard(m_syncing, true);
        // The guard ends with this block, so showCurrent below is not skipped and moves the view
        // to the new record.
        m_set->moveTo(record);
    }
    showCurrent();
    emit changed();
    // True only when view and set agree on the record afterwards.
    return currentRecord() == record;
}

void EditController::onViewCurrentChanged(const QModelIndex& current) {
    onViewRowChanged(current.row());
}

void EditController::onViewRowChanged(int position) {
    if (m_syncing || !m_set || !m_set->isOpen()) return;
    // A cleared current index maps to no record; then, or when the view is already on the set's
    // row, only listeners are told.
    const int record = position < 0 ? -1 : m_recordAt(position);
    if (record < 0 || record == m_set->currentRow()) {
        emit changed();
        return;
    }
    // Leaving a record with edits stores them first; when that fails the
    // view goes back to the record, once the click that moved it is done.
    const int previous = m_set->currentRow();
    if (m_storesOnRowChange && isPending() && !save()) {
        // The row is put back on a zero-delay timer, after the view has finished with the click;
        // the bounds check covers rows removed meanwhile.
        QTimer::singleShot(0, this, [this, previous] {
            if (m_set && previous >= 0 && previous < m_set->rowCount()) selectPosition(positionOf(previous));
            emit changed();
        });
        return;
    }
    if (!commit()) {
        QTimer::singleShot(0, this, [this, previous] { selectPosition(positionOf(previous)); });
        return;
    }
    {
        QScopedValueRollback guard(m_syncing, true);
        runAction([&] { m_set->moveTo(record); });
    }
    emit changed();
}

bool EditController::commit() {
    if (m_view) commitOpenEditor(m_view);
    // Past the cell editor, the panel's binder may hold a text its record could not take; a
    // nonempty reason stops the commit.
    const QString untaken = m_binder->untakenText();
    if (!untaken.isEmpty()) {
        ShowWarning(untaken);
        return false;
    }
    return true;
}

bool EditController::save() {
    if (!commit()) return false;
    // Nothing pending counts as saved without asking the server.
    if (!isPending()) return true;
    bool stored = false;
    try {
        // The row being edited is posted into the change log first, so the store sees it.
        if (m_set->isEditing()) m_set->post();
        if (m_store) {
            stored = m_store();
        } else {
            // A result of 0 counts as stored; any other raises the apply error, which the catch
            // below shows like any other failure.
            stored = m_set->applyUpdates() == 0;
            if (!stored) RaiseApplyError();
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
        stored = false;
    }
    // Runs on success and failure alike, so the panel shows what the set now holds.
    m_binder->refresh();
    emit changed();
    return stored;
}

void EditController::cancel() {
    if (m_view) {
        // The open cell's text is dropped with the rest.
        const QModelIndex index = m_view->currentIndex();
        // RevertModelCache closes the editor without writing its text to the model.
        if (QWidget* editor = index.isValid() ? m_view->indexWidget(index) : nullptr)
            QMetaObject::invokeMethod(
                m_view, "closeEditor", Q_ARG(QWidget*, editor),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    }
    if (m_set && m_set->isOpen()) {
        // The row being edited is cancelled first, then the logged changes.
        if (m_set->isEditing()) m_set->cancel();
        m_set->cancelUpdates();
    }
    m_binder->reshow();
    emit changed();
}

bool EditController::settle(const QString& question) {
    if (!commit()) return false;
    if (!isPending()) return true;
    switch (AskConfirm(question)) {
    case MessageAnswer::Yes:
        return save();
    case MessageAnswer::No:
        cancel();
        return true;
    // Any other answer keeps the edits and the user where he is.
    default:
        return false;
    }
}

} // namespace corvexa::client
