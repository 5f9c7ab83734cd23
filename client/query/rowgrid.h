#pragma once
// The condition and ordering grids of the wizards: rows of free or fixed
// drop-downs and a value cell with a button, striped as every grid, with the
// row actions and the keys that open a new row.
#include "templatesql.h"

#include <QTableWidget>
#include <functional>

class QToolBar;

namespace corvexa::client {

class TDM;

namespace query {

// A grid of condition or ordering rows, starting with one empty row. Each
// column is a free drop-down, a fixed drop-down or a value with a button.
class RowGrid : public QTableWidget {
    Q_OBJECT
public:
    enum class Cell { FreeList, FixedList, Value };
    struct Column {
        QString caption;
        Cell cell;
        QStringList items;
        QString alignment; // "0" left, "1" centre
        int width;
    };
    RowGrid(const QList<Column>& columns, QWidget* parent = nullptr);
    void setItems(int column, const QStringList& items);
    QStringList items(int column) const { return m_columns[column].items; }
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);

    void appendRow();
    void insertRow();
    // The cursor row goes; the only row is emptied instead, unless keepLast.
    void deleteRow();
    bool keepsLastRow = false; // statistics: with one row nothing happens

    // What is being typed in a cell goes into the cell.
    void commitEditing();

    QList<ConditionRow> conditions() const;
    QList<OrderRow> ordering() const;

    // What the value cell's button does (the code-value picker).
    std::function<QString()> pickValue;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<Column> m_columns;
    friend class RowGridDelegate;
};

// The condition grid; its value button opens the code-value picker.
RowGrid* newConditionGrid(TDM& dm, QWidget* parent);
RowGrid* newOrderGrid(QWidget* parent);
// A toolbar of 添加行, 插入行, 删除行 acting on the grid.
QToolBar* rowActions(RowGrid* grid, Qt::Orientation orientation, QWidget* parent);

} // namespace query
} // namespace corvexa::client
