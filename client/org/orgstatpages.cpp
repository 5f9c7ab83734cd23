/*
 * Builds the statistics pages of the organization frames. OrgChartPage is the shared base: a
 * toolbar over a vertical splitter with the page's content above a bar chart and a column chooser.
 * Subclasses redraw the chart from their content whenever the chosen columns change. The branch
 * and class pages fill a checkable list from text rows and chart only the checked rows. The grade
 * page edits the grade set in a grid through an EditController and charts every row, while the
 * overview page binds edits to the organization row. Counting goes through OrgStatistics, and each
 * tool's work runs inside runAction.
 */
#include "orgstatpages.h"

#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/editcontroller.h"
#include "data/listview.h"
#include "data/recordsetbinder.h"
#include "data/recordsetmodel.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "frames/framebasic.h"
#include "orgcharts.h"
#include "orgexports.h"
#include "orgpopulation.h"
#include "orgstatistics.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvexa::client {
namespace {

// Captions and the population's texts are UTF-8.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The branch list's figure columns after its name, in order, with their fields.
struct BranchFigure {
    const char* caption; // the chooser's item ("" where it is the column's)
    const char* field;   // after the population's prefix
};
// Index 0 is the head count, whose caption comes from the population. The Per_ entries at 2, 4, 6
// and 8 are the shares that redrawChart names.
const BranchFigure kBranchFigures[] = {
    {"", "RS_JiChu"},
    {"现有党员", "RS_XianYou"},
    {"现有党员比例", "Per_XianYou"},
    {"预审党员", "RS_YuSen"},
    {"预审党员比例", "Per_YuSen"},
    {"申请入党人数", "RS_SenQing"},
    {"申请入党比例", "Per_SenQing"},
    {"积极分子人数", "RS_JiJi"},
    {"积极分子比例", "Per_JiJi"},
    {"新增党员", "RS_XinZen"},
    {"减少党员", "RS_JianSao"},
};

// Items follow kBranchFigures one to one, so chooser item i reads list column i + 1, after the
// name. Items 9 and 10 get longer captions than the list headers.
QStringList branchChooserItems(const OrgPopulation& p) {
    QStringList items;
    for (const BranchFigure& f : kBranchFigures)
        items << (*f.caption ? utf8(f.caption) : utf8(p.headCount));
    items[9] = QStringLiteral("新增党员人数");
    items[10] = QStringLiteral("减少党员人数");
    return items;
}

} // namespace

// ---- chart pages ----

OrgChartPage::OrgChartPage(TFrameBasic& frame, const QString& chartTitle, const QStringList& chooserItems,
                           QWidget* parent)
    : QWidget(parent), m_chartTitle(chartTitle), m_bar(new QToolBar(this)), m_chart(new QChartView(this)),
      m_chooser(new ColumnChooser(chooserItems, this)), m_split(new QSplitter(Qt::Vertical, this)) {
    // The chooser sits in a fixed-width group beside the chart in the splitter's lower pane, and
    // setContent later puts the page's content above it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_bar->setIconSize(QSize(18, 18));
    layout->addWidget(m_bar);
    layout->addWidget(m_split, 1);
    auto* lower = new QWidget(m_split);
    auto* row = new QHBoxLayout(lower);
    row->setContentsMargins(0, 0, 0, 0);
    m_chart->setObjectName(QStringLiteral("Chart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->chart()->setTitle(chartTitle);
    m_chart->setMinimumHeight(220);
    auto* chooserBox = new QGroupBox(QStringLiteral("选择数据列"), lower);
    auto* chooserLayout = new QVBoxLayout(chooserBox);
    chooserLayout->setContentsMargins(2, 2, 2, 2);
    chooserLayout->addWidget(m_chooser);
    chooserBox->setFixedWidth(150);
    row->addWidget(m_chart, 1);
    row->addWidget(chooserBox);
    m_split->addWidget(lower);
    frame.attachChartMenu(m_chart);
    // Every change of the chosen columns redraws through the subclass's redrawChart.
    connect(m_chooser, &ColumnChooser::choiceChanged, this, [this] { redrawChart(); });
}

// Inserted at index 0, the content goes above the chart pane, and equal stretch factors give both
// panes equal shares of extra height.
void OrgChartPage::setContent(QWidget* content) {
    m_split->insertWidget(0, content);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 1);
}

// Each row's key is its index in m_rows as text, so column c of a row shows m_rows[key][c]. A
// missing row or cell gives an empty string through QList::value.
ListView* OrgChartPage::addCheckList(TFrameBasic& frame, const QStringList& captions, const QString& name) {
    m_list = new ListView(this);
    m_list->setObjectName(name);
    QList<ListViewColumn> columns;
    for (int c = 0; c < captions.size(); ++c)
        columns.append({captions[c],
                        [this, c](const QString& key) { return m_rows.value(key.toInt()).value(c); }, c > 0});
    m_list->setColumns(columns);
    m_list->listModel()->setCheckable(true);
    frame.attachCheckListMenu(m_list);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, QColor(0xff, 0xfb, 0xf0)); // cream
    m_list->setPalette(palette);
    // m_filling keeps a refill from redrawing once per checked row, and only check-state changes
    // redraw.
    connect(m_list->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (!m_filling && roles.contains(Qt::CheckStateRole)) redrawChart();
            });
    // Sorted rows: the bars stand in the list's order.
    connect(m_list->model(), &QAbstractItemModel::layoutChanged, this, [this] { redrawChart(); });
    setContent(m_list);
    return m_list;
}

// Replaces all rows. Keys are set and every row is checked while m_filling is on, and the chart is
// then drawn once at the end.
void OrgChartPage::setCheckRows(QList<QStringList> rows) {
    m_rows = std::move(rows);
    QStringList keys;
    for (int r = 0; r < m_rows.size(); ++r)
        keys << QString::number(r);
    m_filling = true;
    m_list->setKeys(keys);
    m_list->listModel()->setCheckedRows(QList<bool>(m_rows.size(), true));
    m_filling = false;
    redrawChart();
}

QList<int> OrgChartPage::checkedRows() const {
    return m_list->listModel()->checkedRows();
}

// shareItems are the chooser items whose text is a share. Chooser item i reads list column i + 1
// because column 0 is the name. Categories and values follow the checked rows in the list's
// current order.
void OrgChartPage::drawCheckedRows(const QList<int>& shareItems) {
    QStringList categories;
    const QList<int> checked = checkedRows();
    for (int r : checked)
        categories << m_list->text(r, 0);
    QList<BarSeriesData> series;
    for (int item : m_chooser->checkedItems()) {
        BarSeriesData s{m_list->listModel()->column(item + 1).caption, {}};
        const bool share = shareItems.contains(item);
        for (int r : checked)
            s.values << chartValue(m_list->text(r, item + 1), share);
        series << s;
    }
    drawBars(m_chart, m_chartTitle, categories, series);
}

// An empty hint leaves the action's tooltip as it is.
QAction* OrgChartPage::addTool(const char* icon, const QString& text, const QString& hint) {
    QAction* action = m_bar->addAction(appIcon(icon), text);
    if (!hint.isEmpty()) action->setToolTip(hint);
    return action;
}

// ---- branches ----

OrgBranchesPage::OrgBranchesPage(TFrameBasic& frame, TDM& dm, const OrgPopulation& population,
                                 QWidget* parent)
    : OrgChartPage(frame, QStringLiteral("各支部统计数据"), branchChooserItems(population), parent), m_dm(dm),
      m_population(population) {
    // After the name and head count come the captions of kBranchFigures 1 to 10, so the list's
    // columns after the name follow kBranchFigures in order.
    QStringList headers{QStringLiteral("支部名称"), utf8(population.headCount)};
    for (int i = 1; i < 11; ++i)
        headers << utf8(kBranchFigures[i].caption);
    addCheckList(frame, headers, QStringLiteral("ListViewZBInfo"));
    actExport = addTool("export_excel", QStringLiteral("数据导出"));
    connect(actExport, &QAction::triggered, this, [this] { runAction([this] { exportChecked(); }); });
}

// Reads every row of the population's branch set: the name, then one text per kBranchFigures entry
// in header order. A field missing from the set gives an empty cell.
void OrgBranchesPage::rebuild() {
    RecordSet& set = m_dm.set(utf8(m_population.branchSet));
    const QString prefix = QString::fromLatin1(m_population.code);
    QList<QStringList> rows;
    for (int r = 0; set.isOpen() && r < set.rowCount(); ++r) {
        QStringList texts{set.displayText(r, set.requireField(u"ZB_Name"))};
        for (const BranchFigure& f : kBranchFigures) {
            // For example, code ZG with RS_JiJi looks up ZGRS_JiJi.
            const int field = set.fieldIndex(prefix + QString::fromLatin1(f.field));
            if (field < 0) {
                texts << QString();
                continue;
            }
            const Value v = set.value(r, field);
            // Shares go through shareText, counts print as integers, and a null count gives an
            // empty cell.
            texts << (QByteArray(f.field).startsWith("Per_")
                          ? shareText(figureValue(v))
                          : (v.isNull() ? QString() : QString::number(v.toInt())));
        }
        rows << texts;
    }
    setCheckRows(rows);
}

void OrgBranchesPage::redrawChart() {
    // Chooser items 2, 4, 6 and 8 are the Per_ entries of kBranchFigures.
    drawCheckedRows({2, 4, 6, 8}); // the shares
}

void OrgBranchesPage::exportChecked() {
    // Exports only the checked rows of the list model, under the population's branchesNav caption.
    exportCheckedRows(m_dm, 3, utf8(m_population.branchesNav), *m_list->model(), checkedRows());
}

// ---- classes ----

OrgClassesPage::OrgClassesPage(TFrameBasic& frame, TDM& dm, OrgStatistics& statistics, QWidget* parent)
    : OrgChartPage(frame, QStringLiteral("各班级统计数据"),
                   {QStringLiteral("党员总数"), QStringLiteral("正式党员人数"),
                    QStringLiteral("预备党员人数"), QStringLiteral("预审党员人数")},
                   parent),
      m_dm(dm), m_statistics(statistics) {
    // The four chooser items match the list columns after the class name, as drawCheckedRows maps
    // item i to column i + 1.
    addCheckList(frame,
                 {QStringLiteral("班级"), QStringLiteral("党员总数"), QStringLiteral("正式党员人数"),
                  QStringLiteral("预备党员人数"), QStringLiteral("预审党员人数")},
                 QStringLiteral("ListViewBanJi"));
    actExport = addTool("export_excel", QStringLiteral("数据导出"));
    connect(actExport, &QAction::triggered, this, [this] { runAction([this] { exportChecked(); }); });
}

// Queries the server on every call; m_built is set once the rows are in place.
void OrgClassesPage::build() {
    QList<QStringList> rows;
    for (const ClassFigures& c : m_statistics.countClasses())
        rows << QStringList{c.name, QString::number(c.members()), QString::number(c.full),
                            QString::number(c.probationary), QString::number(c.candidates)};
    setCheckRows(rows);
    m_built = true;
}

void OrgClassesPage::redrawChart() {
    // No class column is a share, so every value is charted as a count.
    drawCheckedRows({});
}

void OrgClassesPage::exportChecked() {
    exportCheckedRows(m_dm, 2, QStringLiteral("各班级情况"), *m_list->model(), checkedRows());
}

// ---- grades ----

namespace {
// kGradeFields and kGradeCaptions are parallel, so index i of one belongs to index i of the other;
// the chooser uses indices 2 to 10.
const char* const kGradeFields[] = {"NianJi",        "XueLi",      "XSRS_JiChu",  "XSRS_XianYou",
                                    "XSPer_XianYou", "XSRS_YuSen", "XSPer_YuSen", "XSRS_SenQing",
                                    "XSPer_SenQing", "XSRS_JiJi",  "XSPer_JiJi"};
const char* const kGradeCaptions[] = {"年级",         "学历",         "年级学生人数", "现有党员人数",
                                      "现有党员比例", "预审党员人数", "预审党员比例", "申请入党人数",
                                      "申请入党比例", "积极分子人数", "积极分子比例"};
// Grade and education are chosen from their code tables; the typed head
// counts take digits only.
class GradeCellDelegate : public GridCellDelegate {
public:
    GradeCellDelegate(TDM& dm, QObject* parent) : GridCellDelegate(parent), m_dm(dm) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Columns follow kGradeFields, so columns 0 and 1 are NianJi and XueLi.
        if (index.column() <= 1) {
            auto* box = new QComboBox(parent);
            FillComboFromSet(box, m_dm.set(index.column() == 0 ? u"CDS_NianJi" : u"CDS_XueLi"),
                             index.column() == 0 ? QStringLiteral("NianJi") : QStringLiteral("XueLi"));
            return box;
        }
        QWidget* editor = GridCellDelegate::createEditor(parent, option, index);
        if (editor) editor->installEventFilter(new NumKeyFilter(editor));
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // findText gives -1 for a value missing from the code table, which leaves the box with no
        // selection.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(box->findText(index.data().toString()));
        else
            GridCellDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The combo's text is written as it stands, not a code.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else
            GridCellDelegate::setModelData(editor, model, index);
    }

private:
    TDM& m_dm;
};

} // namespace

// Chooser items are captions 2 to 10, so redrawChart maps chooser item i to kGradeFields[i + 2].
OrgGradesPage::OrgGradesPage(TFrameBasic& frame, TDM& dm, OrgStatistics& statistics, QWidget* parent)
    : OrgChartPage(
          frame, QStringLiteral("各年级统计数据"),
          [] {
              QStringList items;
              for (int i = 2; i < 11; ++i)
                  items << utf8(kGradeCaptions[i]);
              return items;
          }(),
          parent),
      m_dm(dm), m_statistics(statistics) {
    RecordSet& grades = dm.set(u"CDS_XSTJ_NianJi");
    QStringList fields;
    for (int i = 0; i < 11; ++i) {
        FieldHint hint;
        hint.caption = utf8(kGradeCaptions[i]);
        const QString name = QString::fromLatin1(kGradeFields[i]);
        // Counted figures are not typed in.
        hint.readOnly = !(i <= 2 || name == u"XSRS_SenQing" || name == u"XSRS_JiJi");
        grades.setFieldHint(name, hint);
        grades.setFieldCaption(name, hint.caption);
        fields << name;
    }
    // The hints hold from the next reading; the set was read at start-up.
    if (grades.isOpen() && !grades.hasChanges()) {
        grades.close();
        grades.open();
    }
    // The grid's columns follow kGradeFields in order.
    m_model = new RecordSetModel(&grades, fields, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridNianJi"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setItemDelegate(new GradeCellDelegate(dm, m_grid));
    setContent(m_grid);
    actNew = addTool("new", QStringLiteral("新增年级"));
    actDelete = addTool("delete", QStringLiteral("删除年级"));
    actCount = addTool("statistics", QStringLiteral("统计计算"),
                       QStringLiteral("统计该年级现有党员和预审党员人数，并技术比例"));
    actSave = addTool("save", QStringLiteral("保存修改"));
    actCancel = addTool("cancel", QStringLiteral("取消修改"), QStringLiteral("取消修改，从数据库恢复"));
    actExport = addTool("export_excel", QStringLiteral("数据导出"));
    // The grid is saved whole: a row change keeps the edits in the change
    // log; every tool commits the open cell first.
    m_edit = new EditController(grades, this);
    m_edit->setStoresOnRowChange(false);
    m_edit->attachGrid(m_grid);
    connect(actNew, &QAction::triggered, this, [this] {
        runAction([this] {
            // commit writes the open cell first, and a refused commit stops the action.
            if (!m_edit->commit()) return;
            RecordSet& set = m_dm.set(u"CDS_XSTJ_NianJi");
            // The new row takes the login's organization; grade and education are then chosen in
            // the grid.
            set.append();
            set.setValue(u"DZZ_ID", Value::fromText(m_dm.login.DZZ_ID));
            // Puts the grid on the new row's first column, NianJi.
            m_grid->setCurrentIndex(m_model->index(set.currentRow(), 0));
            m_grid->setFocus();
        });
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        runAction([this] {
            if (!m_edit->commit() || m_edit->currentRecord() < 0) return;
            if (AskDelete(QStringLiteral("确定要删除这个年级的统计资料吗？")) != MessageAnswer::Yes) return;
            m_dm.set(u"CDS_XSTJ_NianJi").remove();
            // After removing, the editor shows the row the set now stands on, and the chart drops
            // the removed row.
            m_edit->showCurrent();
            redrawChart();
        });
    });
    connect(actCount, &QAction::triggered, this, [this] {
        runAction([this] {
            // The open cell is committed first so countGrade reads the typed head counts, and the
            // chart is redrawn only when countGrade returns true.
            if (m_edit->commit() && m_statistics.countGrade()) redrawChart();
        });
    });
    connect(actSave, &QAction::triggered, this, [this] {
        runAction([this] {
            if (m_edit->save()) redrawChart();
        });
    });
    connect(actCancel, &QAction::triggered, this, [this] {
        runAction([this] {
            // cancel returns to the database's rows, and showCurrent and the redraw then follow
            // the restored set.
            m_edit->cancel();
            m_edit->showCurrent();
            redrawChart();
        });
    });
    connect(actExport, &QAction::triggered, this, [this] { runAction([this] { exportGrades(m_dm); }); });
    connect(m_edit, &EditController::changed, this, &OrgGradesPage::updateActions);
    updateActions();
}

// New and Delete wait until the edited row is posted, while Save and Cancel need an open edit or
// logged changes.
void OrgGradesPage::updateActions() {
    RecordSet& set = m_dm.set(u"CDS_XSTJ_NianJi");
    const bool editing = set.isEditing();
    const bool pending = editing || set.hasChanges();
    actNew->setEnabled(!editing);
    actDelete->setEnabled(!editing && m_edit->currentRecord() >= 0);
    actSave->setEnabled(pending);
    actCancel->setEnabled(pending);
}

// Charts every row of the grade set, not only the selected one. Each category label is the grade
// followed by its education in brackets, so grade G with education E gives "G(E)".
void OrgGradesPage::redrawChart() {
    RecordSet& set = m_dm.set(u"CDS_XSTJ_NianJi");
    QStringList categories;
    for (int r = 0; set.isOpen() && r < set.rowCount(); ++r)
        categories << set.displayText(r, set.requireField(u"NianJi")) + u'(' +
                          set.displayText(r, set.requireField(u"XueLi")) + u')';
    QList<BarSeriesData> series;
    for (int item : chooser()->checkedItems()) {
        BarSeriesData s{utf8(kGradeCaptions[item + 2]), {}};
        // A field missing from the set leaves its series without values.
        const int field = set.fieldIndex(QString::fromLatin1(kGradeFields[item + 2]));
        for (int r = 0; field >= 0 && r < set.rowCount(); ++r)
            s.values << figureValue(set.value(r, field));
        series << s;
    }
    drawBars(chart(), m_chartTitle, categories, series);
}

// ---- the organization's figures ----

OrgOverviewPage::OrgOverviewPage(TDM& dm, const OrgPopulation& population, OrgStatistics& statistics,
                                 QWidget* parent)
    : QWidget(parent), m_dm(dm), m_population(population), m_statistics(statistics),
      m_binder(new RecordSetBinder(&dm.set(u"CDS_DZZ"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(18, 18));
    actCount = bar->addAction(appIcon("statistics"), QStringLiteral("统计计算"));
    actCount->setToolTip(population.students() ? QStringLiteral("统计各支部以及二级党组织的人数")
                                               : QStringLiteral("对各职工支部级二级进行统计"));
    actSave = bar->addAction(appIcon("save"), QStringLiteral("保存修改"));
    actCancel = bar->addAction(appIcon("cancel"), QStringLiteral("取消修改"));
    actExport = bar->addAction(appIcon("export_excel"), QStringLiteral("数据导出"));
    actExport->setToolTip(population.students() ? QStringLiteral("数据导出到Excel")
                                                : QStringLiteral("数据导出"));
    layout->addWidget(bar);

    const QString p = QString::fromLatin1(population.code);
    // Binds an edit to a field. Non-editable fields are marked read-only in the binder, and
    // numbers adds a digit-only key filter.
    auto line = [this](const QString& field, bool editable, bool numbers) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field);
        m_binder->bind(edit, field);
        if (!editable) m_binder->setReadOnly(field, true);
        if (numbers) edit->installEventFilter(new NumKeyFilter(edit));
        return edit;
    };
    auto date = [this](const QString& field) {
        auto* edit = new DateEdit(this);
        edit->setObjectName(field);
        m_binder->bind(edit, field);
        return edit;
    };
    // A name with its chooser button.
    auto chosen = [this, line](const QString& field, bool deputy) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(line(field, true, false), 1);
        auto* button = new QToolButton(box);
        button->setObjectName(field + QStringLiteral("Choose"));
        button->setText(QStringLiteral("..."));
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, deputy] { emit secretaryWanted(deputy); });
        return box;
    };
    // Cells fill row by row, each taking a label column and a widget column. With 2 columns, cell
    // 3 lands in row 1 with its label in grid column 2 and its widget in column 3.
    auto grid = [](QGroupBox* box, const QList<std::pair<QString, QWidget*>>& cells, int columns) {
        auto* g = new QGridLayout(box);
        for (int i = 0; i < cells.size(); ++i) {
            g->addWidget(new QLabel(cells[i].first, box), i / columns, (i % columns) * 2, Qt::AlignRight);
            g->addWidget(cells[i].second, i / columns, (i % columns) * 2 + 1);
        }
        return g;
    };
    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    // Only the staff frame shows the organization's own details.
    if (!population.students()) {
        auto* own = new QGroupBox(QStringLiteral("二级党组织基本资料"), content);
        grid(own,
             {{QStringLiteral("党组织名称："), line(QStringLiteral("DZZ_Name"), false, false)},
              {QStringLiteral("书记："), chosen(QStringLiteral("DZZ_ShuJi"), false)},
              {QStringLiteral("副书记："), chosen(QStringLiteral("DZZ_FuShuJi"), true)},
              {QStringLiteral("换届日期："), date(QStringLiteral("DZZ_HuanJieRQ"))},
              {QStringLiteral("书记党员编号："), line(QStringLiteral("DZZ_ShuJiID"), true, false)},
              {QStringLiteral("副书记党员编号："), line(QStringLiteral("DZZ_FuShuJiID"), true, false)},
              {QStringLiteral("党组织通讯地址："), line(QStringLiteral("DZZ_Addr"), true, false)},
              {QStringLiteral("党委秘书电话："), line(QStringLiteral("DZZ_TEL"), true, false)},
              {QStringLiteral("传真："), line(QStringLiteral("DZZ_Fax"), true, false)},
              {QStringLiteral("邮编："), line(QStringLiteral("DZZ_ZipCode"), true, false)}},
             2);
        contentLayout->addWidget(own);
    }
    const bool staff = !population.students();
    auto* figures = new QGroupBox(
        staff ? QStringLiteral("职工党员总体统计数据") : QStringLiteral("学生党员总体情况"), content);
    grid(figures,
         {{QStringLiteral("现有党员人数："), line(p + QStringLiteral("RS_XianYou"), false, false)},
          {QStringLiteral("本年度新增党员人数："), line(p + QStringLiteral("RS_XinZen"), false, false)},
          {QStringLiteral("本年度减少党员人数："), line(p + QStringLiteral("RS_JianSao"), false, false)},
          {QStringLiteral("预审党员人数："), line(p + QStringLiteral("RS_YuSen"), false, false)},
          {staff ? QStringLiteral("职工总人数：") : QStringLiteral("学院学生总人数："),
           line(p + QStringLiteral("RS_JiChu"), staff, true)},
          {QStringLiteral("现有党员比例："), line(p + QStringLiteral("Per_XianYou"), false, false)},
          {QStringLiteral("申请入党人数："), line(p + QStringLiteral("RS_SenQing"), staff, true)},
          {QStringLiteral("申请入党比例："), line(p + QStringLiteral("Per_SenQing"), false, false)},
          {QStringLiteral("积极分子人数："), line(p + QStringLiteral("RS_JiJi"), staff, true)},
          {QStringLiteral("积极分子比例："), line(p + QStringLiteral("Per_JiJi"), false, false)},
          {QStringLiteral("预审党员比例："), line(p + QStringLiteral("Per_YuSen"), false, false)}},
         2);
    contentLayout->addWidget(figures);
    contentLayout->addStretch(1);
    layout->addWidget(content, 1);

    RecordSet& org = dm.set(u"CDS_DZZ");
    connect(actCount, &QAction::triggered, this, [this] {
        runAction([this] {
            // counted is emitted only after a store, but refresh runs either way so the bound
            // edits show the stored or restored row.
            if (m_statistics.countOrganization()) emit counted();
            refresh();
        });
    });
    connect(actSave, &QAction::triggered, this, [this] {
        runAction([this] {
            TDM::applyOrRaise(m_dm.set(u"CDS_DZZ"));
            updateActions();
        });
    });
    connect(actCancel, &QAction::triggered, this, [this] {
        runAction([this] {
            // Drops the row's edit and rereads the bound edits, which also updates the actions.
            m_dm.set(u"CDS_DZZ").cancel();
            refresh();
        });
    });
    connect(actExport, &QAction::triggered, this,
            [this] { runAction([this] { exportOrganization(m_dm, m_population); }); });
    // Any state change of the organization set re-enables or disables Save and Cancel.
    connect(&org, &RecordSet::stateChanged, this, &OrgOverviewPage::updateActions);
    updateActions();
}

void OrgOverviewPage::refresh() {
    m_binder->refresh();
    updateActions();
}

void OrgOverviewPage::setSecretary(bool deputy, const QString& id, const QString& name) {
    RecordSet& org = m_dm.set(u"CDS_DZZ");
    // Puts the row into edit if needed and writes the name and member ID together; the change
    // waits for Save.
    if (!org.isEditing()) org.edit();
    org.setValue(deputy ? u"DZZ_FuShuJi" : u"DZZ_ShuJi", Value::fromText(name));
    org.setValue(deputy ? u"DZZ_FuShuJiID" : u"DZZ_ShuJiID", Value::fromText(id));
    refresh();
}

void OrgOverviewPage::updateActions() {
    // Save and Cancel follow the edit state only, so they are disabled whenever the organization
    // row is not in edit.
    const bool editing = m_dm.set(u"CDS_DZZ").isEditing();
    actSave->setEnabled(editing);
    actCancel->setEnabled(editing);
}

} // namespace corvexa::client
