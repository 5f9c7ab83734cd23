#include "barchartlabels.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <algorithm>
#include <cmath>

namespace corvexa::client {

namespace {
// Upright texts are read from the bottom up, as a tilted head reads them.
constexpr qreal kUpright = -90;
constexpr qreal kGap = 4;
// Above the bars: an upright text may run down into its bar.
constexpr qreal kOverBars = 100;

// Rows of one name carry invisible marks that keep their bars apart.
QString shown(QString category) {
    category.remove(QChar(0x200B));
    return category;
}

// How thick a line of text stands, as the text item draws it (a little more
// than the font's height).
qreal thickness(const QFont& font) {
    QGraphicsSimpleTextItem probe(QStringLiteral("国"));
    probe.setFont(font);
    return probe.boundingRect().height();
}

// Every how many slots a text stands, so that neighbours do not touch.
int stepFor(bool upright, qreal lineHeight, qreal slot) {
    if (!upright || slot <= 0) return 1;
    return qMax(1, int(std::ceil((lineHeight + 2) / slot)));
}
} // namespace

BarChartLabels* BarChartLabels::of(QChartView* view) {
    for (QObject* child : view->children())
        if (auto* labels = dynamic_cast<BarChartLabels*>(child)) return labels;
    return new BarChartLabels(view);
}

BarChartLabels::BarChartLabels(QChartView* view) : QObject(view), m_view(view) {
    connect(view->chart(), &QChart::plotAreaChanged, this, &BarChartLabels::place);
}

void BarChartLabels::setBarText(std::function<QString(const QString&, double, double)> text) {
    m_barText = std::move(text);
    place();
}

QStringList BarChartLabels::barTexts() const {
    QStringList out;
    for (const auto* item : m_bars)
        out << item->text();
    return out;
}

QStringList BarChartLabels::categoryTexts() const {
    QStringList out;
    for (const auto* item : m_categories)
        out << item->text();
    return out;
}

void BarChartLabels::place() {
    // Making room below the plot moves the plot at once: place again then.
    if (m_placing) {
        m_moved = true;
        return;
    }
    m_placing = true;
    for (int round = 0; round < 3; ++round) {
        m_moved = false;
        placeOnce();
        if (!m_moved) break;
    }
    m_placing = false;
}

void BarChartLabels::placeOnce() {
    qDeleteAll(m_bars);
    m_bars.clear();
    qDeleteAll(m_categories);
    m_categories.clear();
    QStringList categories;
    QChart* chart = m_view->chart();
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis)) {
            c->setLabelsVisible(false);
            categories = c->categories();
        }
    placeCategories(categories);
    placeBarTexts(categories);
}

// The names stand under their bars, side by side while they fit, else
// upright; the room below the plot grows to the longest name, up to two
// fifths of the chart's height (a longer name ends in "…" and its bar's
// tool tip has it whole).
void BarChartLabels::placeCategories(const QStringList& categories) {
    QChart* chart = m_view->chart();
    const QRectF plot = chart->plotArea();
    if (categories.isEmpty() || plot.width() <= 0) return;
    const QFont font = chart->font();
    const QFontMetricsF metrics(font);
    const qreal slot = plot.width() / categories.size();
    qreal widest = 0;
    for (const QString& c : categories)
        widest = qMax(widest, metrics.horizontalAdvance(shown(c)));
    const bool upright = widest > slot - kGap;
    const qreal room = upright ? qMin(widest, chart->size().height() * 0.4) : metrics.height();
    const qreal thick = thickness(font);
    const int step = stepFor(upright, thick, slot);
    for (int i = 0; i < categories.size(); i += step) {
        const QString name = shown(categories[i]);
        const QString text = upright ? metrics.elidedText(name, Qt::ElideRight, room + 1) : name;
        auto* item = new QGraphicsSimpleTextItem(text, chart);
        item->setFont(font);
        const qreal width = metrics.horizontalAdvance(text);
        const qreal centre = plot.left() + slot * (i + 0.5);
        if (upright) {
            item->setRotation(kUpright);
            item->setPos(centre - thick / 2, plot.bottom() + kGap + width);
        } else {
            item->setPos(centre - width / 2, plot.bottom() + kGap);
        }
        m_categories << item;
    }
    const int bottom = int(std::ceil(room + 3 * kGap));
    QMargins margins = chart->margins();
    if (margins.bottom() != bottom) {
        margins.setBottom(bottom);
        chart->setMargins(margins);
    }
}

// Each bar's text over it: level while every text fits its bar's share of
// the slot, else upright, kept inside the plot.
void BarChartLabels::placeBarTexts(const QStringList& categories) {
    if (!m_barText) return;
    QChart* chart = m_view->chart();
    const QRectF plot = chart->plotArea();
    const QFontMetricsF metrics(chart->font());
    const qreal thick = thickness(chart->font());
    for (QAbstractSeries* series : chart->series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(series);
        if (!bars) continue;
        const QList<QBarSet*> sets = bars->barSets();
        if (sets.isEmpty()) continue;
        struct Text {
            QString text;
            QPointF top;
        };
        QList<Text> texts;
        qreal widest = 0;
        int count = 0;
        for (int j = 0; j < sets.size(); ++j) {
            double total = 0;
            for (int i = 0; i < sets[j]->count(); ++i)
                total += sets[j]->at(i);
            const double offset = (j - (sets.size() - 1) / 2.0) * bars->barWidth() / sets.size();
            count = qMax(count, sets[j]->count());
            for (int i = 0; i < sets[j]->count(); ++i) {
                const QString text =
                    m_barText(shown(categories.value(i, sets[j]->label())), sets[j]->at(i), total);
                texts.append({text, chart->mapToPosition(QPointF(i + offset, sets[j]->at(i)), bars)});
                widest = qMax(widest, metrics.horizontalAdvance(text));
            }
        }
        const qreal slot = count > 0 ? plot.width() / count / sets.size() : plot.width();
        const bool upright = plot.width() > 0 && widest > slot - kGap;
        std::sort(texts.begin(), texts.end(),
                  [](const Text& a, const Text& b) { return a.top.x() < b.top.x(); });
        qreal free = -1e9; // where the next upright text may begin
        for (const Text& t : texts) {
            if (upright && t.top.x() - thick / 2 < free) continue;
            free = t.top.x() + thick / 2 + 2;
            const QString text = upright ? metrics.elidedText(t.text, Qt::ElideRight, plot.height()) : t.text;
            auto* item = new QGraphicsSimpleTextItem(text, chart);
            item->setFont(chart->font());
            item->setZValue(kOverBars);
            const qreal width = metrics.horizontalAdvance(text);
            const QPointF top = t.top;
            if (upright) {
                item->setRotation(kUpright);
                item->setPos(top.x() - thick / 2, qMax(top.y() - 2, plot.top() + width));
            } else {
                item->setPos(top.x() - width / 2, top.y() - metrics.height() - 2);
            }
            m_bars << item;
        }
    }
}

} // namespace corvexa::client
