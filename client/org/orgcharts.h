#pragma once
// The statistics pages' shared pieces: a list of text rows with a check box
// each (the branch and class lists), the column chooser of a chart, and the
// bar chart drawn from the checked rows and chosen columns.
#include <QAbstractTableModel>
#include <QListWidget>
#include <QStringList>

class QAbstractItemView;
class QChartView;

namespace corvexa::client {

class CheckedRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CheckedRowsModel(QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Every row checked.
    void setRows(QList<QStringList> rows);
    QString text(int row, int column) const;
    bool isChecked(int row) const { return m_checked.value(row); }
    void setChecked(int row, bool checked);
    QList<int> checkedRows() const;
    // The check-list commands: 0 全选, 1 全不选, 2 反选, 3 勾选加亮的行 (the
    // given rows checked, the others not); one announcement for all rows.
    void applyCheckCommand(int command, const QList<int>& highlighted = {});

signals:
    void checksChanged();

private:
    QStringList m_headers;
    QList<QStringList> m_rows;
    QList<bool> m_checked;
};

// "选择数据列": checkable items, the first checked at start.
// The check-list menu (全选, 全不选, 反选, 勾选加亮的行) on a view of the model.
void attachCheckMenu(QAbstractItemView* view, CheckedRowsModel* model);

class ColumnChooser : public QListWidget {
    Q_OBJECT
public:
    ColumnChooser(const QStringList& items, QWidget* parent = nullptr);
    QList<int> checkedItems() const;
    void setItemChecked(int item, bool checked);

signals:
    void choiceChanged();
};

struct BarSeriesData {
    QString title;
    QList<double> values; // one per category
};

// Replaces the chart's bars, keeping the label style the chart showed.
void drawBars(QChartView* view, const QString& title, const QStringList& categories,
              const QList<BarSeriesData>& series);

// A list cell as a chart value: a share drops its "%", an empty cell is 0.
double chartValue(const QString& cell, bool share);

} // namespace corvexa::client
