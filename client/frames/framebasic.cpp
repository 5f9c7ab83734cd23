/*
 * Implements the shared frame base: a bold title bar over a body layout, plus two context menus
 * that each frame builds once and points at whichever chart view or list last asked for them. The
 * chart menu relabels every series in one of five label styles, which is kept as a property on the
 * chart view, and saves the chart as a bitmap. The check-list menu sets the check marks on all
 * rows of a list. Static helpers write the selected-row count to a sink installed by the main
 * window, and export lists and record sets to the data module's Excel workbook.
 */
#include "framebasic.h"

#include "barchartlabels.h"

#include "data/datamodule.h"
#include "data/listview.h"
#include "data/services.h"
#include "office/fileservice.h"
#include "office/tableexport.h"
#include "office/workbook.h"

#include <QActionGroup>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

namespace corvexa::client {
namespace {
// A function-local static, so the sink exists before its first use; it stays empty until
// setRecordCountSink installs one.
std::function<void(const QString&)>& recordCountSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
} // namespace

void setRecordCountSink(std::function<void(const QString&)> sink) {
    recordCountSink() = std::move(sink);
}

TFrameBasic::TFrameBasic(QWidget* parent) : QFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new QLabel(QStringLiteral("标题"), this);
    m_title->setObjectName(QStringLiteral("PanelTitle"));
    m_title->setAutoFillBackground(true);
    m_title->setContentsMargins(8, 4, 8, 4);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::Window, QColor(0x1f, 0x5f, 0xa8)); // a strong "hot light" blue
    palette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(palette);
    layout->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(4, 4, 4, 4);
    // Stretch 1 gives the body all the height the title bar does not need.
    layout->addLayout(m_body, 1);

    m_chartMenu = new QMenu(this);
    QMenu* styles = m_chartMenu->addMenu(QStringLiteral("标签类型"));
    auto* group = new QActionGroup(this);
    const char* styleNames[] = {"数值", "百分比", "标题", "标题＋百分比", "标题＋数值"};
    // The loop index is the style number kept in the action's data and applied on trigger, so the
    // names must follow the LabelStyle order, 0 value to 4 title and value; the group makes the
    // styles exclusive.
    for (int i = 0; i < 5; ++i) {
        QAction* action = styles->addAction(QString::fromUtf8(styleNames[i]));
        action->setCheckable(true);
        action->setChecked(i == 0);
        action->setData(i);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] {
            if (m_menuChart) applyLabelStyle(m_menuChart, i);
        });
    }
    // Opening the submenu checks the style the chart shows.
    connect(styles, &QMenu::aboutToShow, this, [this, styles] {
        // With no chart, or a chart without series, the check marks stay as they were.
        if (!m_menuChart || m_menuChart->chart()->series().isEmpty()) return;
        const int style = labelStyle(m_menuChart);
        for (QAction* action : styles->actions())
            action->setChecked(action->data().toInt() == style);
    });
    connect(m_chartMenu->addAction(QStringLiteral("保存图片...")), &QAction::triggered, this, [this] {
        if (m_menuChart) saveChartPicture(m_menuChart, this);
    });

    m_chkListMenu = new QMenu(this);
    // The null entry becomes a separator and takes no command number, so the four items get 0 to
    // 3, the cases of applyCheckListCommand.
    const char* items[] = {"全选", "全不选", "反选", nullptr, "勾选加亮的行"};
    int command = 0;
    for (const char* item : items) {
        if (!item) {
            m_chkListMenu->addSeparator();
            continue;
        }
        QAction* action = m_chkListMenu->addAction(QString::fromUtf8(item));
        action->setData(command++);
        connect(action, &QAction::triggered, this, [this, action] {
            if (m_menuList) applyCheckListCommand(m_menuList, action->data().toInt());
        });
    }
}

void TFrameBasic::attachChartMenu(QChartView* view) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
        // Remembers which view opened the menu, so the shared menu's actions work on that chart.
        m_menuChart = view;
        m_chartMenu->exec(view->mapToGlobal(pos));
    });
}

namespace {
const char* const kStyleProperty = "cxLabelStyle";
const char* const kTitleProperty = "cxTitle"; // a slice's own title

QString percentText(double part, double total) {
    // A zero total gives 0.00% instead of dividing by zero; part 3 of total 8 gives 37.50%.
    return total == 0 ? QStringLiteral("0.00%") : QString::asprintf("%.2f%%", part * 100.0 / total);
}

QString styledLabel(int style, const QString& title, double value, double total) {
    const QString number = QString::number(value);
    const QString share = percentText(value, total);
    // Indexed by style and clamped, so -1 shows the value and 7 shows title and value; title A,
    // value 3, total 8 and style 3 give "A 37.50%".
    const QString texts[] = {number, share, title, title + u' ' + share, title + u' ' + number};
    return texts[qBound(0, style, 4)];
}

} // namespace

QStringList TFrameBasic::barLabels(QChartView* view) {
    return BarChartLabels::of(view)->barTexts();
}

int TFrameBasic::labelStyle(const QChartView* view) {
    const QVariant style = view->property(kStyleProperty);
    // A chart that was never styled reports LabelValue.
    return style.isValid() ? style.toInt() : LabelValue;
}

// Every slice and bar shows what the style asks: its value, its share of its
// series, its title (a slice's label, a bar's category), or title and either.
void TFrameBasic::applyLabelStyle(QChartView* view, int style) {
    // Stored on the view so that labelStyle and the style submenu can read it back.
    view->setProperty(kStyleProperty, style);
    for (QAbstractSeries* series : view->chart()->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            for (QPieSlice* slice : pie->slices()) {
                // The slice's first label is saved once as its title, so later restyles start from
                // that title and not from an already styled label.
                if (!slice->property(kTitleProperty).isValid())
                    slice->setProperty(kTitleProperty, slice->label());
                slice->setLabel(styledLabel(style, slice->property(kTitleProperty).toString(), slice->value(),
                                            pie->sum()));
                slice->setLabelVisible(true);
            }
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            // Qt draws one format for all bars, so each bar's text is placed here.
            bars->setLabelsVisible(false);
            BarChartLabels::of(view)->setBarText([style](const QString& title, double value, double total) {
                return styledLabel(style, title, value, total);
            });
        }
    }
}

bool TFrameBasic::saveChartPicture(QChartView* view, QWidget* parent) {
    // The dialog adds ".bmp", so that its overwrite question is about the
    // file that will really be written.
    const QString path =
        office::fileService().saveFileName(parent, QStringLiteral("保存图片"), QString(),
                                           QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("bmp"));
    // Without a path nothing is saved and false is returned.
    if (path.isEmpty()) return false;
    // The view is grabbed as it is drawn, so the picture has the view's current size.
    if (view->grab().save(path, "BMP")) return true;
    ShowError(QStringLiteral("图片不能保存到 %1").arg(path));
    return false;
}

void TFrameBasic::setTitle(const QString& title) {
    m_title->setText(title);
}

QString TFrameBasic::title() const {
    return m_title->text();
}

void TFrameBasic::ShowSelCount(const ListView* list) {
    // Without an installed sink the count is dropped.
    if (!recordCountSink()) return;
    if (!list) {
        recordCountSink()(QString()); // a page without a list counts nothing
        return;
    }
    // Three selected rows out of 20 give 选中记录条数：3/20.
    recordCountSink()(
        QStringLiteral("选中记录条数：%1/%2").arg(list->selectedRows().size()).arg(list->rowCount()));
}

void TFrameBasic::ShowSelCount(int selected, int rows) {
    if (recordCountSink()) recordCountSink()(QStringLiteral("选中记录条数：%1/%2").arg(selected).arg(rows));
}

void TFrameBasic::SelectItemByCaption(const QString& caption, ListView* list) {
    // Compares the column-0 text exactly. Only the first match is selected, after any other
    // selection is cleared, and it is scrolled into view; with no match the selection is
    // unchanged.
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->text(row, 0) == caption) {
            list->clearSelection();
            list->setCurrentRow(row);
            list->setRowSelected(row, true);
            list->scrollTo(list->indexOfRow(row));
            return;
        }
    }
}

void TFrameBasic::ExportListView(ListView* list, int startRow) {
    office::Workbook* book = DM().excel();
    // Without a workbook from the data module nothing is exported and no message is shown.
    if (!book) return;
    office::TableExport layout;
    layout.startRow = startRow;
    const QList<int> selected = list->selectedRows();
    // A single selected row counts as no selection, so all rows are exported; two or more selected
    // rows export just those rows.
    if (selected.size() > 1) layout.rows = selected;
    office::exportModel(*book, *list->model(), layout);
    // Said once the workbook is written (ExcelRelease), never before.
    DM().ExcelSuccessMessage(QStringLiteral("数据已经成功导出到Excel！"));
}

QString TFrameBasic::exportText(const Value& value, int fieldType) {
    // A null value gives empty text, which ExportDataSet leaves as an unwritten cell.
    if (value.isNull()) return {};
    switch (FieldType(fieldType)) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Integer:
    case FieldType::Decimal:
        // Int-typed values are formatted as integers, and any other value keeps its own text, even
        // in a numeric field.
        return value.type() == Value::Type::Int ? QString::number(value.toInt()) : value.text();
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case FieldType::Float:
        // Always two decimals: 3.14159 gives 3.14.
        return QString::asprintf("%.2f", value.toDouble());
    case FieldType::DateTime:
        // Only the date is written; the time part is dropped.
        return value.dateTime().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return {};
}

bool TFrameBasic::isNumberField(int fieldType) {
    const FieldType type = FieldType(fieldType);
    return type == FieldType::Integer || type == FieldType::Float || type == FieldType::Decimal;
}

void TFrameBasic::ExportDataSet(RecordSet& set, int startRow) {
    // The current row is remembered before bound controls are disabled.
    const int remembered = set.currentRow();
    set.disableControls();
    // The guard's destructor re-enables the controls and moves back to the remembered row, also
    // when an Excel call throws. A row no longer in range, or -1, is not moved to.
    struct Restore {
        RecordSet& set;
        int row;
        ~Restore() {
            if (row >= 0 && row < set.rowCount()) set.moveTo(row);
            set.enableControls();
        }
    } restore{set, remembered};
    const QList<int> fields = set.displayFields();
    // Row startRow holds the header: 序号 in column 1, then each visible field's label from column 2
    // on.
    DM().ExcelTableHeader(startRow);
    DM().ExcelCell(startRow, 1, QStringLiteral("序号"));
    for (int c = 0; c < fields.size(); ++c)
        DM().ExcelCell(startRow, c + 2, set.field(fields[c]).label());
    for (int row = 0; row < set.rowCount(); ++row) {
        // Records follow directly below and are numbered from 1; with startRow 3 the first record
        // goes to sheet row 4 as number 1.
        const int sheetRow = startRow + 1 + row;
        DM().ExcelNumber(sheetRow, 1, QString::number(row + 1));
        for (int c = 0; c < fields.size(); ++c) {
            const int type = int(set.field(fields[c]).type);
            const QString text = exportText(set.value(row, fields[c]), type);
            // Empty text leaves the cell unwritten.
            if (text.isEmpty()) continue;
            // Numeric field types go through ExcelNumber, so the sheet gets numbers and not text.
            if (isNumberField(type))
                DM().ExcelNumber(sheetRow, c + 2, text);
            else
                DM().ExcelCell(sheetRow, c + 2, text);
        }
    }
}

void TFrameBasic::attachCheckListMenu(ListView* list) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        m_menuList = list;
        // The request position is in viewport coordinates, so the viewport maps it to the screen.
        m_chkListMenu->exec(list->viewport()->mapToGlobal(pos));
    });
}

void TFrameBasic::applyCheckListCommand(ListView* list, int command) {
    ListModel* model = list->listModel();
    // Builds one flag per row, then hands the whole list to the model in one call.
    QList<bool> checks;
    for (int i = 0; i < list->rowCount(); ++i) {
        bool checked = model->isChecked(i);
        switch (command) {
        case 0:
            checked = true;
            break;
        case 1:
            checked = false;
            break;
        case 2:
            checked = !checked;
            break;
        case 3:
            // Checks exactly the highlighted rows and unchecks all the others.
            checked = list->isRowSelected(i);
            break;
        default:
            // An unknown command returns before the model is changed.
            return;
        }
        checks << checked;
    }
    model->setCheckedRows(checks);
}

} // namespace corvexa::client
