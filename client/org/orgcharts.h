#pragma once
// The statistics pages' shared pieces: a list of text rows with a check box
// each (the branch and class lists), the column chooser of a chart, and the
// bar chart drawn from the checked rows and chosen columns.
#include <QAbstractTableModel>
#include <QListWidget>
#include <QStringList>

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

signals:
    void checksChanged();

private:
    QStringList m_headers;
    QList<QStringList> m_rows;
    QList<bool> m_checked;
};

// "选择数据列": checkable items, the first checked at start.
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
