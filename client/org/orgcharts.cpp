#include "orgcharts.h"

#include "frames/framebasic.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QMenu>
#include <QValueAxis>

namespace corvexa::client {

CheckedRowsModel::CheckedRowsModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

int CheckedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}
int CheckedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CheckedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return m_checked[index.row()] ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant CheckedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return m_headers.value(section);
}

Qt::ItemFlags CheckedRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool CheckedRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void CheckedRowsModel::setRows(QList<QStringList> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_checked = QList<bool>(m_rows.size(), true);
    endResetModel();
    emit checksChanged();
}

QString CheckedRowsModel::text(int row, int column) const {
    return m_rows.value(row).value(column);
}

void CheckedRowsModel::setChecked(int row, bool checked) {
    if (row < 0 || row >= m_checked.size() || m_checked[row] == checked) return;
    m_checked[row] = checked;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    emit checksChanged();
}

QList<int> CheckedRowsModel::checkedRows() const {
    QList<int> out;
    for (int r = 0; r < m_checked.size(); ++r)
        if (m_checked[r]) out << r;
    return out;
}

void CheckedRowsModel::applyCheckCommand(int command, const QList<int>& highlighted) {
    if (command < 0 || command > 3 || m_checked.isEmpty()) return;
    for (int r = 0; r < m_checked.size(); ++r) {
        const bool checks[] = {true, false, !m_checked[r], highlighted.contains(r)};
        m_checked[r] = checks[command];
    }
    emit dataChanged(index(0, 0), index(int(m_checked.size()) - 1, 0), {Qt::CheckStateRole});
    emit checksChanged();
}

void attachCheckMenu(QAbstractItemView* view, CheckedRowsModel* model) {
    auto* menu = new QMenu(view);
    const char* const items[] = {"全选", "全不选", "反选", nullptr, "勾选加亮的行"};
    int command = 0;
    for (const char* item : items) {
        if (!item) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item));
        const int c = command++;
        QObject::connect(action, &QAction::triggered, view, [view, model, c] {
            QList<int> rows;
            for (const QModelIndex& index : view->selectionModel()->selectedRows())
                rows << index.row();
            model->applyCheckCommand(c, rows);
        });
    }
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [view, menu](const QPoint& pos) { menu->exec(view->viewport()->mapToGlobal(pos)); });
}

ColumnChooser::ColumnChooser(const QStringList& items, QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("ColumnChooser"));
    setToolTip(QStringLiteral("选择数据列"));
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(count() == 1 ? Qt::Checked : Qt::Unchecked);
    }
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
    return share ? text.toDouble() : double(text.toLongLong());
}

void drawBars(QChartView* view, const QString& title, const QStringList& categories,
              const QList<BarSeriesData>& series) {
    QChart* chart = view->chart();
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
    y->setRange(0, top > 0 ? top : 1);
    y->applyNiceNumbers();
    chart->legend()->setVisible(!series.isEmpty());
    TFrameBasic::applyLabelStyle(view, style);
}

} // namespace corvexa::client
