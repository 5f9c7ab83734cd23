/*
 * Implements one frame class for both query and statistics templates. It shows the user's
 * templates of one type, with the current row's statement and comment beside the list, and a
 * result grid. Toolbar actions run, create and delete templates, save or drop renames, export the
 * rows to a workbook and close the frame. Two static TemplateFrameKind values tell the frames
 * apart by tag, noun, subjects, layout, wizard and grouping. FrameShow reopens the list for the
 * type in FrameKind once pending edits are settled, runTemplate opens the result with the current
 * template's statement, and updateActions follows each step to set which actions are enabled.
 */
#include "templateframe.h"

#include "data/datamodule.h"
#include "data/editcontroller.h"
#include "data/errors.h"
#include "data/recordsetbinder.h"
#include "data/recordsetmodel.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "querywizard.h"
#include "statswizard.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {

// The dialog lives on the stack for the modal run; the result is true only when it ends accepted,
// which the statistics wizard does only after its finish page has saved.
template <typename Wizard> bool runWizard(TDM& dm, const QString& type, QWidget* parent) {
    Wizard wizard(dm, type, parent);
    return wizard.exec() == QDialog::Accepted;
}

// The result rows; a statistics group without a value reads "（空）" rather
// than an empty cell that looks like a missing row.
class ResultModel : public RecordSetModel {
public:
    ResultModel(RecordSet* set, bool grouped, QObject* parent)
        : RecordSetModel(set, {}, parent), m_grouped(grouped) {}
    // Only the display role of a grouped frame is changed; a null value also gives an empty
    // string, so a null group shows the marker too, while other roles keep the record set's value.
    QVariant data(const QModelIndex& index, int role) const override {
        QVariant value = RecordSetModel::data(index, role);
        if (m_grouped && role == Qt::DisplayRole && value.toString().isEmpty())
            return QStringLiteral("（空）");
        return value;
    }

private:
    bool m_grouped;
};

} // namespace

// Function-local statics are built once on first call; frames keep a reference to the kind, which
// stays valid because the object lives for the rest of the program. Query types are the bare
// subject codes, with "DZB" for the secretaries.
const TemplateFrameKind& queryFrameKind() {
    static const TemplateFrameKind kind{31,
                                        "FrameSQL",
                                        "查询",
                                        true,
                                        {{"XS", "学生党员查询"},
                                         {"XSYS", "学生预审党员查询"},
                                         {"XSXZ", "学生新增党员查询"},
                                         {"XSJS", "学生减少党员查询"},
                                         {"ZG", "职工党员查询"},
                                         {"ZGYS", "职工预审党员查询"},
                                         {"ZGXZ", "职工新增党员查询"},
                                         {"ZGJS", "职工减少党员查询"},
                                         {"DZB", "党支部书记查询"}},
                                        runWizard<query::QueryWizard>};
    return kind;
}

// Statistics types are "TJ" plus the subject code, the form StatsWizard takes apart; the trailing
// true sets grouped, so empty group values show the marker.
const TemplateFrameKind& statsFrameKind() {
    static const TemplateFrameKind kind{41,
                                        "FrameTongJi",
                                        "统计",
                                        false,
                                        {{"TJXS", "学生党员统计"},
                                         {"TJXSYS", "学生预审党员统计"},
                                         {"TJXSXZ", "学生新增党员统计"},
                                         {"TJXSJS", "学生减少党员统计"},
                                         {"TJZG", "职工党员统计"},
                                         {"TJZGYS", "职工预审党员统计"},
                                         {"TJZGXZ", "职工新增党员统计"},
                                         {"TJZGJS", "职工减少党员统计"},
                                         {"TJDZB", "党支部书记统计"}},
                                        runWizard<query::StatsWizard>,
                                        true};
    return kind;
}

TFrameTemplates::TFrameTemplates(TDM& dm, const TemplateFrameKind& kind, QWidget* parent)
    : TFrameBasic(parent), m_dm(dm), m_kind(kind) {
    setObjectName(QString::fromLatin1(kind.objectName));
    const QString n = noun();
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each button gets its icon, caption and tooltip; the action is returned to be stored in the
    // public members.
    auto add = [&](const char* icon, const QString& caption, const QString& hint) {
        QAction* a = bar->addAction(appIcon(icon), caption);
        a->setToolTip(hint);
        return a;
    };
    // The run icon is chosen by tag: 31 is the query frame, any other tag gets the statistics
    // icon.
    actSQL = add(m_kind.tag == 31 ? "query" : "statistics", QStringLiteral("执行") + n,
                 QStringLiteral("执行当前模版") + n);
    actNewSQL = add("new", QStringLiteral("新建") + n, QStringLiteral("新建") + n);
    actDelSQL = add("delete", QStringLiteral("删除") + n, QStringLiteral("删除当前") + n);
    bar->addSeparator();
    actExcel = add("export_excel", QStringLiteral("输出Excel"), QStringLiteral("结果输出到Excel"));
    bar->addSeparator();
    actApply = add("save", QStringLiteral("保存修改"), QStringLiteral("保存修改"));
    actCancel = add("cancel", QStringLiteral("取消修改"), QStringLiteral("取消修改"));
    bar->addSeparator();
    actClose = add("close", QStringLiteral("关闭窗口"), QStringLiteral("关闭本窗口"));
    connect(actSQL, &QAction::triggered, this, [this] { runAction([this] { runTemplate(); }); });
    connect(actNewSQL, &QAction::triggered, this, [this] { runAction([this] { newTemplate(); }); });
    connect(actDelSQL, &QAction::triggered, this, [this] { runAction([this] { deleteTemplate(); }); });
    connect(actExcel, &QAction::triggered, this, [this] { runAction([this] { exportResult(); }); });
    connect(actApply, &QAction::triggered, this, [this] { runAction([this] { applyChanges(); }); });
    connect(actCancel, &QAction::triggered, this, [this] { runAction([this] { cancelChanges(); }); });
    // Closing hides the parent widget rather than this frame; without a parent nothing happens.
    connect(actClose, &QAction::triggered, this, [this] {
        if (QWidget* panel = parentWidget()) panel->hide();
    });

    // The template list, its statement and its comment.
    RecordSet& list = templates();
    list.setFieldCaption(QStringLiteral("TempName"), QStringLiteral("模版名称"));
    auto* top = new QGroupBox(n + QStringLiteral("模版"), this);
    gridTemplates = new QTableView(top);
    gridTemplates->setObjectName(QStringLiteral("gridTemplates"));
    // Only the TempName column is shown; the statement and comment appear in the memos through the
    // binder below.
    m_listModel = new RecordSetModel(&list, {QStringLiteral("TempName")}, gridTemplates);
    gridTemplates->setModel(m_listModel);
    gridTemplates->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on a key or a click on the selected cell, so a template can be renamed in
    // place; double-click is not a trigger and runs the template instead.
    gridTemplates->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                   QAbstractItemView::SelectedClicked);
    gridTemplates->setAlternatingRowColors(true);
    // The same striped palette is given to the result grid further on.
    QPalette palette = gridTemplates->palette();
    palette.setColor(QPalette::AlternateBase, kStripeGreen);
    gridTemplates->setPalette(palette);
    gridTemplates->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for about forty digit widths plus forty pixels, so template names are not cut
    // short.
    gridTemplates->setMinimumWidth(gridTemplates->fontMetrics().horizontalAdvance(u'0') * 40 + 40);
    connect(gridTemplates, &QTableView::doubleClicked, this,
            [this] { runAction([this] { runTemplate(); }); });
    // The highlighted row is the template every action acts on (a new one
    // once the wizard stored it); renames stay pending until 保存修改.
    m_edit = new EditController(list, this);
    m_edit->setStoresOnRowChange(false);
    m_edit->attachGrid(gridTemplates);
    // Each change the controller reports refreshes the action states, so save and cancel follow
    // pending renames.
    connect(m_edit, &EditController::changed, this, &TFrameTemplates::updateActions);
    memoSQL = new QPlainTextEdit(top);
    memoSQL->setObjectName(QStringLiteral("memoSQL"));
    memoSQL->setReadOnly(true);
    memoComment = new QPlainTextEdit(top);
    memoComment->setObjectName(QStringLiteral("memoComment"));
    m_binder = m_edit->binder();
    m_binder->bind(memoSQL, QStringLiteral("SQLText"));
    // The statement is read-only both in the widget and in the binder; only the comment can be
    // edited here.
    m_binder->setReadOnly(QStringLiteral("SQLText"), true);
    m_binder->bind(memoComment, QStringLiteral("SQLComment"));
    auto* sqlGroup = new QGroupBox(n + QStringLiteral("模版SQL语句"), top);
    (new QVBoxLayout(sqlGroup))->addWidget(memoSQL);
    auto* commentGroup = new QGroupBox(n + QStringLiteral("模版注释"), top);
    (new QVBoxLayout(commentGroup))->addWidget(memoComment);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(gridTemplates, 1);
    // sqlInMiddle sets the order: in the query frame the statement comes second and the comment
    // third, in the statistics frame the other way round.
    topLayout->addWidget(m_kind.sqlInMiddle ? sqlGroup : commentGroup, 2);
    topLayout->addWidget(m_kind.sqlInMiddle ? commentGroup : sqlGroup, 2);

    // The rows of the template last run.
    auto* bottom = new QGroupBox(n + QStringLiteral("结果"), this);
    gridResult = new QTableView(bottom);
    gridResult->setObjectName(QStringLiteral("gridResult"));
    // The result grid never edits; its model gets the kind's grouped flag.
    m_resultModel = new ResultModel(&result(), m_kind.grouped, gridResult);
    gridResult->setModel(m_resultModel);
    gridResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridResult->setAlternatingRowColors(true);
    gridResult->setPalette(palette);
    auto* status = new QStatusBar(bottom);
    status->setSizeGripEnabled(false);
    statusQuery = new QLabel(status);
    statusCount = new QLabel(status);
    status->addWidget(statusQuery, 3);
    status->addWidget(statusCount, 1);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->addWidget(gridResult, 1);
    bottomLayout->addWidget(status);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    // The template part takes two fifths of the height, the result three fifths.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    body()->addWidget(bar);
    body()->addWidget(splitter, 1);

    resetStatus();
    updateActions();
}

// Both accessors look their record set up by a fixed name on every call; FrameShow reopens the
// list per type rather than each frame holding its own.
RecordSet& TFrameTemplates::templates() const {
    return m_dm.set(u"CDS_SQL");
}

RecordSet& TFrameTemplates::result() const {
    return m_dm.set(u"CDS_SQLResult");
}

QString TFrameTemplates::noun() const {
    return QString::fromUtf8(m_kind.noun);
}

QString TFrameTemplates::runningCaption() const {
    return QStringLiteral("当前执行的") + noun() + QStringLiteral("：");
}

void TFrameTemplates::resetStatus() {
    statusQuery->setText(runningCaption());
    statusCount->setText(QStringLiteral("记录条数："));
}

// Leaving closes the result, which disables export, and drops the template name from the running
// caption; the record count line is left as it was.
void TFrameTemplates::FrameLeave() {
    result().close();
    statusQuery->setText(runningCaption());
    updateActions();
}

bool TFrameTemplates::settlePendingEdits() {
    return m_edit->settle(QStringLiteral("模版列表中有尚未保存的修改，是否保存？"));
}

void TFrameTemplates::FrameShow() {
    RecordSet& list = templates();
    // Another subject's list replaces this one only once its edits are settled;
    // a save the server refuses keeps this list, with its edits, on screen.
    if (!settlePendingEdits()) {
        // FrameKind goes back to the type whose list is still open, so the frame's type and its
        // list agree.
        FrameKind = m_shownType;
        updateActions();
        return;
    }
    // The list is reopened for FrameKind and this user; m_shownType changes only after open
    // returns, so a failing open leaves it naming the earlier type.
    runAction([&] {
        list.close();
        list.setParam(QStringLiteral("ATempType"), FrameKind);
        list.setParam(QStringLiteral("AUserID"), qint64(m_dm.login.UserID));
        list.open();
        m_shownType = FrameKind;
    });
    // The memos are re-read for the reopened list's current row, and any earlier result is closed
    // with the status reset.
    m_binder->refresh();
    result().close();
    resetStatus();
    for (const TemplateSubject& s : m_kind.subjects)
        if (FrameKind == QLatin1String(s.type)) setTitle(QString::fromUtf8(s.title));
    // The grid's highlight moves to the record set's current row, the row the actions act on; a
    // closed or empty list selects nothing.
    if (list.isOpen() && !list.isEmpty()) gridTemplates->selectRow(list.currentRow());
    updateActions();
}

void TFrameTemplates::updateActions() {
    RecordSet& list = templates();
    // Run and delete need a current record, export needs an open result, and save and cancel need
    // changes in the list or an edit in progress.
    const bool current = m_edit && m_edit->currentRecord() >= 0;
    actSQL->setEnabled(current);
    actDelSQL->setEnabled(current);
    actExcel->setEnabled(result().isOpen());
    const bool pending = list.isOpen() && (list.hasChanges() || list.isEditing());
    actApply->setEnabled(pending);
    actCancel->setEnabled(pending);
}

// commit lands a rename typed in the cell and post writes it into the list, so the name read next
// is the new one. A failed commit or no current record stops without running.
void TFrameTemplates::runTemplate() {
    RecordSet& list = templates();
    // The highlighted template; a rename typed in its cell runs under the new name.
    if (!m_edit->commit() || m_edit->currentRecord() < 0) return;
    list.post();
    const QString name = list.text(u"TempName");
    RecordSet& rows = result();
    // The result is closed before its command text changes and stays closed if the statement
    // fails, which disables export.
    rows.close();
    rows.setCommandText(list.value(u"SQLText").text());
    // Only DataError is caught here; other exceptions pass to the caller. Any failure other than a
    // stop gets the frame's noun and a line blaming the statement before the server's message.
    try {
        rows.open();
    } catch (const DataError& e) {
        rows.close();
        updateActions();
        // A statement that was stopped has nothing wrong in it: the server's words alone.
        const bool stopped = dynamic_cast<const StatementStopped*>(&e) != nullptr;
        ShowError(stopped ? e.message()
                          : noun() + QStringLiteral("时出现错误，SQL语句有错误。\n\n") + e.message());
        return;
    }
    // Columns as wide as what they show (long branch names), within reason.
    gridResult->resizeColumnsToContents();
    // After fitting to content, each column is capped at kMaxResultColumnWidth: a column that fits
    // at 500 pixels is cut to 360, one at 120 keeps 120.
    for (int c = 0; c < m_resultModel->columnCount(); ++c)
        gridResult->setColumnWidth(c, std::min(gridResult->columnWidth(c), kMaxResultColumnWidth));
    statusQuery->setText(runningCaption() + name);
    statusCount->setText(QStringLiteral("记录条数：") + QString::number(rows.rowCount()));
    // Kept for the title line of an export.
    m_ranName = name;
    updateActions();
}

void TFrameTemplates::newTemplate() {
    // Nothing opens when the kind has no wizard or FrameKind is not one of its subject types. The
    // wizard's return value is not used; only the action states are refreshed afterwards.
    if (!m_kind.openWizard) return;
    bool known = false;
    for (const TemplateSubject& s : m_kind.subjects)
        known = known || FrameKind == QLatin1String(s.type);
    if (!known) return;
    m_kind.openWizard(m_dm, FrameKind, window());
    updateActions();
}

void TFrameTemplates::deleteTemplate() {
    RecordSet& list = templates();
    if (!m_edit->commit() || m_edit->currentRecord() < 0) return;
    // The question names the noun and the current template; any answer but Yes leaves the list
    // untouched.
    if (AskDelete(QStringLiteral("确定要删除%1模版“%2”吗？").arg(noun(), list.text(u"TempName"))) !=
        MessageAnswer::Yes)
        return;
    // The deletion stays pending until applyUpdates sends it, and a non-zero result is reported
    // through RaiseApplyError. updateActions also runs before the apply, so save and cancel
    // already reflect the pending deletion if the error path leaves early.
    list.remove();
    updateActions();
    // A refusal leaves the deletion pending, to be saved again or cancelled.
    if (list.applyUpdates() != 0) RaiseApplyError();
    updateActions();
}

void TFrameTemplates::applyChanges() {
    m_edit->save();
}

void TFrameTemplates::cancelChanges() {
    m_edit->cancel();
}

// Without an open result nothing is exported. Title in row 1 and date in row 2, both in column 2;
// headers in row 4, 编号 in column 1 and field names from column 2. Record r goes to row r + 5 with
// number r + 1 in column 1, and its field f to column f + 2, so the first record fills row 5,
// numbered 1.
void TFrameTemplates::exportResult() {
    RecordSet& rows = result();
    if (!rows.isOpen()) return;
    m_dm.ExcelNewSheet();
    const QString subject = noun() + QStringLiteral("结果");
    try {
        const QDate today = clock().today();
        m_dm.ExcelTitle(1, 2, noun() + QStringLiteral("模版：") + m_ranName);
        m_dm.ExcelCell(2, 2,
                       QStringLiteral("数据输出日期：%1年%2月%3日")
                           .arg(today.year())
                           .arg(today.month())
                           .arg(today.day()));
        m_dm.ExcelTableHeader(4);
        m_dm.ExcelCell(4, 1, QStringLiteral("编号"));
        for (int f = 0; f < rows.fieldCount(); ++f)
            m_dm.ExcelCell(4, f + 2, rows.field(f).name);
        const int remembered = rows.currentRow();
        rows.disableControls();
        // Restore's destructor puts the current row back and re-enables controls however the block
        // ends, including when a workbook call throws; a remembered row no longer in range is not
        // restored.
        struct Restore {
            RecordSet& set;
            int row;
            ~Restore() {
                if (row >= 0 && row < set.rowCount()) set.moveTo(row);
                set.enableControls();
            }
        } restore{rows, remembered};
        for (int r = 0; r < rows.rowCount(); ++r) {
            m_dm.ExcelNumber(r + 5, 1, QString::number(r + 1));
            for (int f = 0; f < rows.fieldCount(); ++f) {
                const int type = int(rows.field(f).type);
                const QString text = exportText(rows.value(r, f), type);
                // Empty texts leave the cell blank; fields whose type isNumberField accepts are
                // written as numbers, the rest as text.
                if (text.isEmpty()) continue;
                if (isNumberField(type))
                    m_dm.ExcelNumber(r + 5, f + 2, text);
                else
                    m_dm.ExcelCell(r + 5, f + 2, text);
            }
        }
        m_dm.ExcelSuccessMessage(QStringLiteral("数据输出成功！"));
    } catch (...) {
        m_dm.ExcelRelease(subject);
        throw;
    }
    m_dm.ExcelRelease(subject);
}

} // namespace corvexa::client
