#pragma once
// The texts a bar chart draws itself: the category names below the plot and
// the labels over the bars. Qt's own category axis shortens every name to
// "…" once the bars get narrow, and its bar labels have one format for all
// bars; these texts turn upright when they do not fit side by side and skip
// bars only when even upright texts would cover each other.
#include <QObject>
#include <QStringList>
#include <functional>

class QChartView;
class QGraphicsSimpleTextItem;

namespace corvexa::client {

class BarChartLabels : public QObject {
public:
    // The labels of the view, made on first use and placed again whenever
    // the plot moves.
    static BarChartLabels* of(QChartView* view);
    // How each bar's own text reads: a formatter of (category, value, the
    // series' total).
    void setBarText(std::function<QString(const QString&, double, double)> text);
    QStringList barTexts() const;
    QStringList categoryTexts() const;

private:
    explicit BarChartLabels(QChartView* view);
    void place();
    void placeOnce();
    void placeCategories(const QStringList& categories);
    void placeBarTexts(const QStringList& categories);

    QChartView* m_view;
    std::function<QString(const QString&, double, double)> m_barText;
    QList<QGraphicsSimpleTextItem*> m_bars;
    QList<QGraphicsSimpleTextItem*> m_categories;
    bool m_placing = false;
    bool m_moved = false;
};

} // namespace corvexa::client
