#pragma once
// A table whose first columns stay in place while the others scroll
// sideways: a second view over the same model and selection lies over the
// left edge and shows only those columns.
#include <QTableView>

namespace corvexa::client {

class FrozenColumnsTable : public QTableView {
    Q_OBJECT
public:
    explicit FrozenColumnsTable(int frozenColumns, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QTableView* frozenView() const { return m_frozen; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void placeFrozenView();
    int frozenWidth() const;

    int m_count;
    QTableView* m_frozen;
};

} // namespace corvexa::client
