#pragma once
// The one editing mechanism of the screens that edit records. For one record
// set shown as a list or a grid, with or without a panel, it owns:
// - the current record: the record the panel shows is the view's current and
//   selected row; a view with rows always has one, and the row actions are
//   enabled only then;
// - the open cell editor: its text goes to its record before any action, row
//   change, reload or leaving;
// - pending edits: a row change stores them (a list with a panel) or keeps
//   them in the change log (a grid saved as a whole); leaving, reloading,
//   printing and quitting ask "是否保存修改？" (是/否/取消);
// - values checked as typed: the panel's binder refuses texts wider than
//   their field and keeps unreadable dates marked, never taken;
// - stored state: edits become stored only by a store the server confirmed;
//   a refused store leaves them pending and shown.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>

class QAbstractItemView;
class QAction;
class QModelIndex;

namespace corvexa::client {

class ListView;
class RecordSet;
class RecordSetBinder;

class EditController : public QObject {
    Q_OBJECT
public:
    EditController(RecordSet& set, QObject* parent);

    RecordSet& set() const { return *m_set; }
    // The panel's fields.
    RecordSetBinder* binder() const { return m_binder; }

    // A grid whose rows are the set's rows (a RecordSetModel over it).
    void attachGrid(QAbstractItemView* grid);
    // A list whose rows show the set's rows in an order of its own: the
    // record a list row shows and the list row of a record (-1 for none).
    void attachList(ListView* list, std::function<int(int position)> recordAt,
                    std::function<int(int record)> positionOf);

    // How the frame stores the pending edits; true only once the server
    // confirmed them (and the frame marked them stored). A failure may also
    // be thrown. Without one the set's changes are applied.
    void setStore(std::function<bool()> store) { m_store = std::move(store); }
    // Whether moving to another row stores the pending edits first (a list
    // with a panel) or leaves them in the change log (a grid saved whole).
    void setStoresOnRowChange(bool stores) { m_storesOnRowChange = stores; }
    // Actions that act on the current record: enabled only while there is one.
    void addRowActions(std::initializer_list<QAction*> actions);

    // The current record; -1 when the view shows none.
    int currentRecord() const;
    // Edits typed, posted or pending in the change log.
    bool isPending() const;
    // Takes what is being typed: the open cell's text goes to its record. A
    // panel text the record cannot take (an unreadable date) stops it with a
    // warning naming the field; false then.
    bool commit();
    // Takes what is typed and stores it; false when nothing could be stored
    // (the edits stay pending and shown).
    bool save();
    // Drops the pending edits: the screen shows what the server holds.
    void cancel();
    // Before the records are left (another branch, frame or year, a reload,
    // printing, quitting): pending edits are saved (是), dropped (否) or kept
    // with the user staying where he is (取消, false). A screen may ask in
    // words of its own.
    bool settle(const QString& question = QStringLiteral("是否保存修改？"));
    // Makes the set's current record the view's current, selected row (after
    // a load: the first); the panel follows.
    void showCurrent();
    // Makes the record current, as a click on its row would: pending edits
    // are left as a row change leaves them. False when there is no such
    // record or the edits keep the view where it is.
    bool select(int record);

signals:
    // The current record, or the edits pending, changed.
    void changed();

private:
    void attachView(QAbstractItemView* view);
    void onViewCurrentChanged(const QModelIndex& current);
    void onViewRowChanged(int position);
    void selectPosition(int position);
    int positionOf(int record) const;
    void updateRowActions();

    QPointer<RecordSet> m_set;
    RecordSetBinder* m_binder;
    QPointer<QAbstractItemView> m_view;
    ListView* m_list = nullptr;
    std::function<int(int)> m_recordAt;
    std::function<int(int)> m_positionOf;
    std::function<bool()> m_store;
    bool m_storesOnRowChange = true;
    bool m_syncing = false; // the view is being moved to the set's row
    QList<QPointer<QAction>> m_rowActions;
};

// Commits the editor open in a cell of the view, as if the user had left
// the cell: a tool-bar click does not take the focus from it. The editor is
// the view's own, so no other view is asked to take it.
void commitOpenEditor(QAbstractItemView* view);

} // namespace corvexa::client
