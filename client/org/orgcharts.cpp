/*
 * Provides the statistics pages' column chooser and bar-chart drawing. ColumnChooser passes on
 * every item change as choiceChanged and reports the checked indexes. drawBars rebuilds a chart's
 * series and axes from per-category values, which callers get from list cells with chartValue.
 * Each bar shows its full name in a tool tip built by barToolTip.
 */
#include "orgcharts.h"

#include "frames/framebasic.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCursor>
#include <QToolTip>
#include <QValueAxis>

namespace corvexa::client {

ColumnChooser::ColumnChooser(const QStringList& items, QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("ColumnChooser"));
    setToolTip(QStringLiteral("选择数据列"));
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // count() already includes the new item, so only the first item, at count 1, starts
        // checked.
        item->setCheckState(count() == 1 ? Qt::Checked : Qt::Unchecked);
    }
    // itemChanged fires for check-state changes and any other item change, and each one is passed
    // on.
    connect(this, &QListWidget::itemChanged, this, &ColumnChooser::choiceChanged);
}

QList<int> ColumnChooser::checkedItems() const {
    QList<int> out;
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked) out << i;
    return out;
}

void ColumnChooser::setItemChecked(int i, bool checked) {
    if (QListWidgetItem* it = item(i)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

double chartValue(const QString& cell, bool share) {
    QString text = cell.trimmed();
    if (share && text.endsWith(u'%')) text.chop(1);
    if (text.isEmpty()) return 0;
    // A share keeps its fraction, so "37.5%" gives 37.5. Any other cell is read as a whole number,
    // so "12" gives 12.
    return share ? text.toDouble() : double(text.toLongLong());
}

QString barToolTip(const QString& category, const QString& series, double value) {
    return category + u'\n' + series + QStringLiteral("：") + QString::number(value);
}

void drawBars(QChartView* view, const QString& title, const QStringList& categories,
              const QList<BarSeriesData>& series) {
    QChart* chart = view->chart();
    // The label style is read before the axes are removed and is applied again at the end.
    const int style = TFrameBasic::labelStyle(view);
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(title);
    auto* bars = new QBarSeries;
    for (const BarSeriesData& s : series) {
        auto* set = new QBarSet(s.title);
        for (double v : s.values)
            set->append(v);
        bars->append(set);
    }
    chart->addSeries(bars);
    // A bar's tool tip names it whole, whatever its label has room for.
    QObject::connect(
        bars, &QAbstractBarSeries::hovered, view, [view, categories](bool status, int index, QBarSet* set) {
            const QString tip =
                status ? barToolTip(categories.value(index), set->label(), set->at(index)) : QString();
            view->setToolTip(tip);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(QCursor::pos(), tip, view);
        });
    // The axis takes each text once: rows of one name (two branches called
    // alike, a class without a name) each keep their own bar.
    QStringList unique;
    for (QString c : categories) {
        if (c.isEmpty()) c = QStringLiteral(" ");
        while (unique.contains(c))
            c += QChar(0x200B);
        unique << c;
    }
    auto* x = new QBarCategoryAxis;
    x->append(unique);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    auto* y = new QValueAxis;
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    // An empty chart (no rows checked, no column chosen) still has a scale.
    double top = 0;
    for (const BarSeriesData& s : series)
        for (double v : s.values)
            top = qMax(top, v);
    // When every value is 0 the range becomes 0 to 1, so the axis still has a scale.
    y->setRange(0, top > 0 ? top : 1);
    y->applyNiceNumbers();
    chart->legend()->setVisible(!series.isEmpty());
    TFrameBasic::applyLabelStyle(view, style);
}

} // namespace corvexa::client
