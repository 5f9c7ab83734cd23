#pragma once
// The statistics pages' shared pieces: the column chooser of a chart and the
// bar chart drawn from the ticked rows of a check list and the chosen columns.
#include <QListWidget>
#include <QStringList>

class QChartView;

namespace corvexa::client {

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

// What a bar's tool tip says: its whole category name, its series and value.
QString barToolTip(const QString& category, const QString& series, double value);

// Replaces the chart's bars, keeping the label style the chart showed.
void drawBars(QChartView* view, const QString& title, const QStringList& categories,
              const QList<BarSeriesData>& series);

// A list cell as a chart value: a share drops its "%", an empty cell is 0.
double chartValue(const QString& cell, bool share);

} // namespace corvexa::client
