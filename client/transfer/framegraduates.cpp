/*
 * Shows graduating members and their transfer records as a list with a detail panel. TFrameBYS
 * covers one branch through CDS_BYS_DZB, and TFrameBYS_ALL covers the whole organization through
 * CDS_BYS_ALL. List rows are keyed by DY_ID text and mapped back to record rows through recordOf.
 * An EditController binds the panel to the set's current row and stores edits through
 * storeCurrent. Every toolbar action runs through runAction. Writes go as SQL through the
 * execStatement hook, and only once they succeed is the set marked stored and the affected list
 * rows redrawn.
 */
#include "framegraduates.h"

#include "common/dates.h"
#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/editcontroller.h"
#include "data/errors.h"
#include "data/helpers.h"
#include "data/listview.h"
#include "data/recordsetbinder.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "dlgbh.h"
#include "dlghuizhi.h"
#include "dlgprintinfo.h"
#include "frames/appicons.h"
#include "frames/dlgyear.h"
#include "office/worddocument.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {

const QString kTitleSuffix = QStringLiteral("【毕业生党员组织关系转移】");
// Used both as the letter button's tooltip and as the reminder passed along with every letter
// print.
const QString kLetterReminder = QStringLiteral("打完介绍信请到组织部核实信息并盖章");
// writeRegistrationForm opens this file from the login's ReportDir.
const QString kFormTemplate = QStringLiteral("学院毕业生党员组织关系介绍信转移登记表.docx");

// The fields of the detail panel: (field, label); a label without "：" is a check box.
struct PanelField {
    const char* field;
    const char* label;
};
// buildPanel lays editors out three per grid row, so these thirteen fields take five rows and the
// last row holds a single field.
const PanelField kPersonFields[] = {
    {"DY_ID", "党员编号："},
    {"Name", "姓名："},
    {"Sex", "性别："},
    {"Age", "年龄："},
    {"JiGuan", "籍贯："},
    {"MinZhu", "民族："},
    {"DangYuanLX", "党员类型："},
    {"BanJi", "班级："},
    {"ZuanYe", "专业："},
    {"LX_TEL", "家庭固定电话："},
    {"SFZ_ID", "身份证："},
    {"LX_Mobile", "手机："},
    {"LX_Mail", "电子邮件："},
};
// Nine fields fill three rows. HuiZhi becomes the check box because buildPanel picks editors by
// field name, and it spans its label column as well.
const PanelField kTransferFields[] = {
    {"XiaoNeiID", "介绍信编号："},
    {"GZW_ID", "高工委编号："},
    {"NianDu", "毕业年度："},
    {"QianYueDW", "接收单位："},
    {"DWQuYu", "接收单位所在地区："},
    {"DW_DZZ", "接收单位隶属上级党组织："},
    {"HuiZhiRQ", "收到回执日期："},
    {"HuiZhi", "已收到组织关系转接回执"},
    {"Memo", "备注："},
};

// Read-only editors get the kStripeGreen base color. Editable ones get the style's standard base
// color, so turning a field editable again removes the green tint.
void paintReadOnly(QWidget* editor, bool readOnly) {
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base,
                     readOnly ? kStripeGreen : editor->style()->standardPalette().color(QPalette::Base));
    editor->setPalette(palette);
    editor->setAutoFillBackground(true);
}

} // namespace

// The branch view uses tag 51, which selects the branch toolbar and object name, and it has no
// extra transfer fields to store. Widths count '0' digits: buildList turns a width of 14 into 14
// times the digit's advance plus 12 pixels.
const GraduateView& branchGraduates() {
    static const GraduateView v{51,
                                "CDS_BYS_DZB",
                                {{"党员编号", "DY_ID", 14},
                                 {"姓名", "Name", 8},
                                 {"性别", "Sex", 4},
                                 {"年龄", "Age", 4},
                                 {"籍贯", "JiGuan", 10},
                                 {"民族", "MinZhu", 6},
                                 {"专业", "ZuanYe", 14},
                                 {"班级", "BanJi", 10},
                                 {"接收单位", "QianYueDW", 20},
                                 {"接收单位所在地区", "DWQuYu", 14},
                                 {"接收单位隶属上级党组织", "DW_DZZ", 20},
                                 {"党员类型", "DangYuanLX", 8},
                                 {"毕业年度", "NianDu", 8},
                                 {"介绍信编号", "XiaoNeiID", 10},
                                 {"高工委编号", "GZW_ID", 10},
                                 {"收到回执", "HuiZhi", 8},
                                 {"收到回执日期", "HuiZhiRQ", 12},
                                 {"身份证", "SFZ_ID", 18},
                                 {"家庭固定电话", "LX_TEL", 12},
                                 {"手机", "LX_Mobile", 12},
                                 {"电子邮件", "LX_Mail", 18}},
                                {}};
    return v;
}

// The organization view adds the branch name and memo columns. It also lists XiaoNeiID as a
// transfer field, so storeCurrent writes the letter number to Stud_BiYe for this view.
const GraduateView& organizationGraduates() {
    static const GraduateView v{50,
                                "CDS_BYS_ALL",
                                {{"党员编号", "DY_ID", 14},
                                 {"姓名", "Name", 8},
                                 {"性别", "Sex", 4},
                                 {"年龄", "Age", 4},
                                 {"民族", "MinZhu", 6},
                                 {"籍贯", "JiGuan", 10},
                                 {"专业", "ZuanYe", 14},
                                 {"班级", "BanJi", 10},
                                 {"党支部", "ZB_Name", 14},
                                 {"接收单位", "QianYueDW", 20},
                                 {"接收单位所在区域", "DWQuYu", 14},
                                 {"接收单位隶属上级党组织", "DW_DZZ", 20},
                                 {"党员类型", "DangYuanLX", 8},
                                 {"毕业年度", "NianDu", 8},
                                 {"介绍信编号", "XiaoNeiID", 10},
                                 {"高工委编号", "GZW_ID", 10},
                                 {"身份证号", "SFZ_ID", 18},
                                 {"家庭固定电话", "LX_TEL", 12},
                                 {"手机", "LX_Mobile", 12},
                                 {"电子邮件", "LX_Mail", 18},
                                 {"收到回执", "HuiZhi", 8},
                                 {"收到回执日期", "HuiZhiRQ", 12},
                                 {"毕业生备注", "Memo", 20}},
                                {QStringLiteral("XiaoNeiID")}};
    return v;
}

QString dayNumberText(const QDate& date) {
    // Takes the date at midnight UTC and turns it into a day number printed with two decimals. A
    // whole day therefore always ends in .00, and the SQL statements in this file store dates in
    // that form.
    return QString::number(dates::toDayNumber(QDateTime(date, QTime(0, 0), Qt::UTC)), 'f', 2);
}

// ---- the branch view ----

TFrameBYS::TFrameBYS(TDM& dm, LetterService& letters, std::function<GraduateBranch()> branch, QWidget* parent)
    : TFrameBYS(dm, letters, branchGraduates(), std::move(branch), parent) {
    // The branch view builds its toolbar after the delegated constructor has made every action. It
    // includes the template actions and inserts the bar at index 0, above the panel and list.
    auto* bar = new QToolBar(this);
    buildToolBar(bar, true);
    body()->insertWidget(0, bar);
}

// execDialog and execStatement are replaceable hooks. By default a dialog runs with exec() and a
// statement runs through ExecSQL on the data module's CDS_Temp set. Every dialog and write in this
// file goes through them.
TFrameBYS::TFrameBYS(TDM& dm, LetterService& letters, const GraduateView& view,
                     std::function<GraduateBranch()> branch, QWidget* parent)
    : TFrameBasic(parent), execDialog([](QDialog& dialog) { return dialog.exec(); }),
      execStatement([&dm](const QString& statement) { dm.ExecSQL(dm.CDS_Temp(), statement); }), m_dm(dm),
      m_letters(letters), m_view(view), m_branch(std::move(branch)) {
    // Any tag other than 51 names the frame as the organization's view.
    setObjectName(view.tag == 51 ? QStringLiteral("FrameBYS") : QStringLiteral("FrameBYS_ALL"));
    actPost = new QAction(appIcon("save"), QStringLiteral("保存修改"), this);
    actPost->setToolTip(QStringLiteral("保存对当前记录的修改"));
    actCancel = new QAction(appIcon("cancel"), QStringLiteral("取消修改"), this);
    actCancel->setToolTip(QStringLiteral("取消对当前记录的修改"));
    actHuiZhi = new QAction(appIcon("receipt"), QStringLiteral("回执签收"), this);
    actExport = new QAction(appIcon("export_excel"), QStringLiteral("数据导出"), this);
    actExport->setToolTip(QStringLiteral("将选中的或全部记录导出到EXCEL"));
    actPrintSet = new QAction(QStringLiteral("转出信息打印设置..."), this);
    actPreXX = new QAction(QStringLiteral("打印学校介绍信"), this);
    actPreGGW = new QAction(QStringLiteral("打印省高工委介绍信"), this);
    connect(actPost, &QAction::triggered, this, [this] { runAction([this] { save(); }); });
    connect(actCancel, &QAction::triggered, this, [this] { runAction([this] { cancelEdits(); }); });
    connect(actHuiZhi, &QAction::triggered, this, [this] { runAction([this] { signReceipts(); }); });
    connect(actExport, &QAction::triggered, this, [this] { runAction([this] { exportList(); }); });
    connect(actPrintSet, &QAction::triggered, this, [this] { runAction([this] { printSettings(); }); });
    connect(actPreXX, &QAction::triggered, this,
            [this] { runAction([this] { printLetters(LetterKind::School); }); });
    connect(actPreGGW, &QAction::triggered, this,
            [this] { runAction([this] { printLetters(LetterKind::Provincial); }); });
    // The actions must exist before these calls. refreshActions, which buildList connects, enables
    // and disables them.
    buildPanel();
    buildList();
    // Edit state changes, reloads and cursor moves on the set all recompute which actions are
    // enabled.
    RecordSet& set = graduates();
    for (auto signal : {&RecordSet::stateChanged, &RecordSet::resetDone})
        connect(&set, signal, this, &TFrameBYS::refreshActions);
    connect(&set, &RecordSet::currentRowChanged, this, &TFrameBYS::refreshActions);
}

TFrameBYS::~TFrameBYS() = default;

void TFrameBYS::buildToolBar(QToolBar* bar, bool withTemplates) {
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only the branch view puts save, cancel, receipt and export on this bar. The organization
    // view has already added them in its own order before calling this, so here it gets only the
    // letter button.
    if (m_view.tag == 51) {
        bar->addAction(actPost);
        bar->addAction(actCancel);
        bar->addSeparator();
        bar->addAction(actHuiZhi);
        bar->addAction(actExport);
    }
    m_letterMenu = new QMenu(this);
    m_letterMenu->addAction(actPrintSet);
    m_letterMenu->addSeparator();
    m_letterMenu->addAction(actPreXX);
    m_letterMenu->addAction(actPreGGW);
    // The organization view passes false, so it has no template design actions and actMdyXX and
    // actMdyGGW stay unset there.
    if (withTemplates) {
        actMdyXX = new QAction(QStringLiteral("修改学校介绍信模板"), this);
        actMdyGGW = new QAction(QStringLiteral("修改省高工委介绍信模板"), this);
        connect(actMdyXX, &QAction::triggered, this,
                [this] { runAction([this] { designLetter(LetterKind::School); }); });
        connect(actMdyGGW, &QAction::triggered, this,
                [this] { runAction([this] { designLetter(LetterKind::Provincial); }); });
        m_letterMenu->addSeparator();
        m_letterMenu->addAction(actMdyXX);
        m_letterMenu->addAction(actMdyGGW);
    }
    // Clicking the button itself opens its menu.
    m_printButton = new QToolButton(bar);
    m_printButton->setObjectName(QStringLiteral("btnPrint"));
    m_printButton->setText(QStringLiteral("介绍信"));
    m_printButton->setIcon(appIcon("print"));
    m_printButton->setToolTip(kLetterReminder);
    m_printButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_printButton->setPopupMode(QToolButton::InstantPopup);
    m_printButton->setMenu(m_letterMenu);
    bar->addWidget(m_printButton);
}

RecordSet& TFrameBYS::graduates() const {
    // The set is looked up by name in the data module on each call, using the view's set name.
    return m_dm.set(QString::fromLatin1(m_view.set));
}

QWidget* TFrameBYS::editor(const QString& field) const {
    return m_editors.value(field);
}

QWidget* TFrameBYS::listWidget() const {
    return m_list;
}

void TFrameBYS::buildPanel() {
    RecordSet& set = graduates();
    // The set's table is the transfer record: the member record's fields a
    // save stores get their widths here, so typing stops at them.
    for (const auto& [field, width] : {std::pair{"QianYueDW", 100}, {"DWQuYu", 20}, {"DW_DZZ", 100}}) {
        FieldHint hint;
        hint.width = width;
        set.setFieldHint(QString::fromLatin1(field), hint);
    }
    // The controller's store step is storeCurrent, and its boolean result tells the controller
    // whether the server took the edits.
    m_edit = new EditController(set, this);
    m_edit->setStore([this] { return storeCurrent(); });
    m_binder = m_edit->binder();
    // Fields are laid out three per row, each slot taking a label column and an editor column. For
    // example, slot 4 lands in row 4/3 = 1, column (4%3)*2 = 2, with its editor in column 3. A
    // check box spans both columns of its slot.
    auto addGroup = [this](const QString& caption, const PanelField* fields, int count) {
        auto* box = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        int slot = 0;
        for (int i = 0; i < count; ++i) {
            const QString field = QString::fromLatin1(fields[i].field);
            const QString label = QString::fromUtf8(fields[i].label);
            QWidget* editor = nullptr;
            // The field name picks the editor: a check box for the receipt flag, a DateEdit for
            // its date, a combo for the region (filled later in FrameInit), and a line edit for
            // everything else.
            if (field == u"HuiZhi") {
                auto* check = new QCheckBox(label, box);
                m_binder->bind(check, field);
                editor = check;
            } else if (field == u"HuiZhiRQ") {
                auto* date = new DateEdit(box);
                m_binder->bind(date, field);
                editor = date;
            } else if (field == u"DWQuYu") {
                auto* combo = new QComboBox(box);
                m_binder->bind(combo, field);
                editor = combo;
            } else {
                auto* edit = new QLineEdit(box);
                m_binder->bind(edit, field);
                editor = edit;
            }
            editor->setObjectName(field);
            // The binder caption is the label without its full-width colon, so "姓名：" becomes "姓名".
            m_binder->setCaption(field, QString(label).remove(u'：'));
            // editor() and applyEditableFields both look editors up in m_editors by field name.
            m_editors.insert(field, editor);
            const int row = slot / 3, column = (slot % 3) * 2;
            if (qobject_cast<QCheckBox*>(editor)) {
                grid->addWidget(editor, row, column, 1, 2);
            } else {
                grid->addWidget(new QLabel(label, box), row, column, Qt::AlignRight);
                grid->addWidget(editor, row, column + 1);
            }
            ++slot;
        }
        // Columns 1, 3 and 5 hold the editors, so only they stretch and the label columns stay at
        // their natural width.
        for (int c = 1; c < 6; c += 2)
            grid->setColumnStretch(c, 1);
        body()->addWidget(box);
        return box;
    };
    m_personGroup = addGroup(QStringLiteral("毕业生个人信息"), kPersonFields, int(std::size(kPersonFields)));
    m_transferGroup =
        addGroup(QStringLiteral("毕业生组织关系转移信息"), kTransferFields, int(std::size(kTransferFields)));
    // Everything but the receipt starts read-only. FrameInit then opens the fields this login may
    // edit.
    applyEditableFields({});
}

// Every panel field is read-only but the given ones and the receipt, which
// every user may sign.
void TFrameBYS::applyEditableFields(const QStringList& editable) {
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QString& field = it.key();
        const bool receipt = field == u"HuiZhi" || field == u"HuiZhiRQ";
        const bool readOnly = !receipt && !editable.contains(field);
        m_binder->setReadOnly(field, readOnly);
        // Check boxes keep their palette. Every other editor is tinted to show whether it takes
        // input.
        if (!qobject_cast<QCheckBox*>(it.value())) paintReadOnly(it.value(), readOnly);
    }
}

void TFrameBYS::buildList() {
    m_list = new ListView(this);
    m_list->setObjectName(QStringLiteral("lvGraduates"));
    const int charWidth = fontMetrics().horizontalAdvance(u'0');
    QList<ListViewColumn> columns;
    for (const GraduateColumn& c : m_view.columns) {
        // The age sorts, and is exported, as a number.
        const QString caption = QString::fromUtf8(c.caption);
        // The third value flags the age column by its caption. Each cell is computed from the
        // record its DY_ID key maps to, through displayText.
        columns << ListViewColumn{caption,
                                  [this, &c](const QString& key) { return displayText(recordOf(key), c); },
                                  caption == u"年龄", charWidth * c.width + 12};
    }
    // Only the first column has an icon, and it is the same one for every row.
    columns.first().icon = [](const QString&) { return appIcon("member"); };
    m_list->setColumns(columns);
    body()->addWidget(m_list, 1);
    // The controller gets both mappings. A list position maps to a record through its key, and a
    // record maps back to a list position through its DY_ID. A record index outside the set maps
    // to -1.
    m_edit->attachList(
        m_list, [this](int position) { return recordAt(position); },
        [this](int record) {
            const RecordSet& set = graduates();
            return record < 0 || record >= set.rowCount()
                       ? -1
                       : m_list->rowOfKey(set.displayText(record, set.fieldIndex(u"DY_ID")));
        });
    // After each controller change the list tooltip shows the current member's name. With no
    // current record it keeps whatever it last showed.
    connect(m_edit, &EditController::changed, this, [this] {
        const RecordSet& set = graduates();
        if (m_edit->currentRecord() >= 0) m_list->setToolTip(set.text(u"Name"));
        refreshActions();
    });
    // A new selection updates the shown count and the actions, because receipts and export need at
    // least one selected row.
    connect(m_list, &ListView::selectedRowsChanged, this, [this] {
        ShowSelCount(m_list);
        refreshActions();
    });
}

int TFrameBYS::recordOf(const QString& key) const {
    const RecordSet& set = graduates();
    // Keys are DY_ID texts. A closed set or a key that matches no record gives -1.
    return set.isOpen() ? set.rowByKeyText(set.fieldIndex(u"DY_ID"), key) : -1;
}

int TFrameBYS::recordAt(int position) const {
    // A negative position gives -1 without asking the list for a key.
    return position < 0 ? -1 : recordOf(m_list->key(position));
}

void TFrameBYS::refreshRecord(int row) {
    const RecordSet& set = graduates();
    // Records outside the set, and records whose DY_ID the list does not show, are skipped without
    // a redraw.
    if (row < 0 || row >= set.rowCount()) return;
    const int position = m_list->rowOfKey(set.displayText(row, set.fieldIndex(u"DY_ID")));
    if (position >= 0) m_list->listModel()->refreshRow(position);
}

QString TFrameBYS::displayText(int row, const GraduateColumn& column) const {
    const RecordSet& set = graduates();
    const QString field = QString::fromLatin1(column.field);
    // Both receipt columns stay blank unless HuiZhi is true. In that case the flag column shows
    // 已收到 and the date column falls through to show its date. For example, HuiZhi false with a
    // date stored leaves the date column empty.
    if (field == u"HuiZhi" || field == u"HuiZhiRQ") {
        const int flag = set.fieldIndex(u"HuiZhi");
        if (flag < 0 || row < 0 || !set.value(row, flag).toBool()) return {};
        if (field == u"HuiZhi") return QStringLiteral("已收到");
    }
    const int f = set.fieldIndex(field);
    // A field the set does not have shows as empty text instead of failing.
    return f < 0 || row < 0 ? QString() : set.displayText(row, f);
}

// The region combo is filled from CDS_DWQY before FrameShow loads the list. Only a login with
// GL_BiYeSh may edit the four transfer texts, and the letter button is shown only with
// GL_JieShaoXin.
void TFrameBYS::FrameInit() {
    FillComboFromSet(qobject_cast<QComboBox*>(m_editors.value(QStringLiteral("DWQuYu"))),
                     m_dm.set(u"CDS_DWQY"), QStringLiteral("DWQuYu"));
    FrameShow();
    applyEditableFields(m_dm.login.GL_BiYeSh
                            ? QStringList{QStringLiteral("QianYueDW"), QStringLiteral("DWQuYu"),
                                          QStringLiteral("DW_DZZ"), QStringLiteral("Memo")}
                            : QStringList{});
    m_printButton->setVisible(m_dm.login.GL_JieShaoXin);
}

void TFrameBYS::FrameShow() {
    // Without a branch callback a default GraduateBranch is used for the title and the branch
    // parameter.
    const GraduateBranch branch = m_branch ? m_branch() : GraduateBranch{};
    setTitle(branch.name + kTitleSuffix);
    RecordSet& set = graduates();
    // Another branch: the main window had the last one's edits settled.
    set.close();
    // The three parameters select the organization, branch and graduation year whose records
    // loadList then opens.
    set.setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
    set.setParam(QStringLiteral("ADZB_ID"), branch.id);
    set.setParam(QStringLiteral("AYear"), m_dm.login.BiYeNianDu);
    loadList();
}

void TFrameBYS::loadList() {
    RecordSet& set = graduates();
    // The set is closed and reopened, and the list keys are rebuilt in the set's order, one DY_ID
    // per record.
    set.close();
    set.open();
    QStringList keys;
    keys.reserve(set.rowCount());
    const int id = set.fieldIndex(u"DY_ID");
    for (int row = 0; row < set.rowCount(); ++row)
        keys << set.displayText(row, id);
    m_list->setKeys(keys);
    // The list always shows its current record, selected; the count is the new list's.
    m_edit->showCurrent();
    ShowSelCount(m_list);
    refreshActions();
}

bool TFrameBYS::FrameCanLeave() {
    // The frame may be left only when the controller reports that pending edits were settled.
    return m_edit->settle();
}

void TFrameBYS::showCategoryItem(int, const QString& caption) {
    SelectItemByCaption(caption, m_list);
}

// Every shown position in list order is mapped to its record. A key that no longer matches gives
// -1 in its place, so the result keeps one entry per shown row, unlike selectedRows.
QList<int> TFrameBYS::shownRows() const {
    QList<int> rows;
    for (int position = 0; position < m_list->rowCount(); ++position)
        rows << recordAt(position);
    return rows;
}

QList<int> TFrameBYS::selectedRows() const {
    QList<int> rows;
    for (int position : m_list->selectedRows())
        if (const int row = recordAt(position); row >= 0) rows << row;
    return rows;
}

void TFrameBYS::selectRows(const QList<int>& shownPositions) {
    // The first position becomes the only selection and the rest are added to it. An empty list
    // leaves the current selection untouched.
    if (shownPositions.isEmpty()) return;
    m_list->selectOnly(shownPositions.first());
    for (int position : shownPositions)
        m_list->setRowSelected(position, true);
}

QString TFrameBYS::cellText(int shownPosition, int column) const {
    return m_list->text(shownPosition, column);
}

void TFrameBYS::sortByColumn(int column) {
    m_list->sortBy(column);
}

// The frame is dirty when the set is in edit, or when its current row's status is anything but
// Unchanged. A closed set is never dirty.
bool TFrameBYS::isDirty() const {
    const RecordSet& set = graduates();
    return set.isOpen() &&
           (set.isEditing() ||
            (set.currentRow() >= 0 && set.rowStatus(set.currentRow()) != RecordSet::RowStatus::Unchanged));
}

// Save and cancel need pending edits. Receipts and export need a selection and no pending edits,
// so they never run on unsaved values.
void TFrameBYS::refreshActions() {
    const bool dirty = isDirty();
    const bool rows = m_list && !m_list->selectedRows().isEmpty();
    actPost->setEnabled(dirty);
    actCancel->setEnabled(dirty);
    actHuiZhi->setEnabled(!dirty && rows);
    actExport->setEnabled(!dirty && rows);
}

bool TFrameBYS::save() {
    return m_edit->save();
}

// Writes the current record to the server in one transaction. The destination unit, region, party
// body, receipt flag and receipt date go to Stud_DYInfo. Memo and the view's transfer fields go to
// Stud_BiYe. With no current row there is nothing to write, and it reports success.
bool TFrameBYS::storeCurrent() {
    RecordSet& set = graduates();
    const int row = set.currentRow();
    if (row < 0) return true;
    const QString id = set.text(u"DY_ID");
    const QDate receiptDay = set.value(u"HuiZhiRQ").dateTime().date();
    // Typed texts are quoted; an empty receipt date is no date at all.
    QString transfer = QStringLiteral("Memo=%1").arg(TDM::quoted(set.text(u"Memo")));
    // For the organization view this builds "Memo=<quoted memo>,XiaoNeiID=<quoted number>". The
    // branch view has no transfer fields, so only Memo is set there.
    for (const QString& field : m_view.transferFields)
        transfer += QStringLiteral(",%1=%2").arg(field, TDM::quoted(set.text(field)));
    const QStringList statements = {
        QStringLiteral("Update Stud_DYInfo Set QianYueDW=%1,DWQuYu=%2,DW_DZZ=%3,  HuiZhi=%4,HuiZhiRQ=%5 "
                       "where DY_ID=%6 ")
            .arg(TDM::quoted(set.text(u"QianYueDW")), TDM::quoted(set.text(u"DWQuYu")),
                 TDM::quoted(set.text(u"DW_DZZ")),
                 set.value(u"HuiZhi").toBool() ? QStringLiteral("1") : QStringLiteral("0"),
                 receiptDay.isValid() ? dayNumberText(receiptDay) : QStringLiteral("NULL"), TDM::quoted(id)),
        // The transfer record of this graduation only: a member who graduates
        // twice keeps his earlier record.
        QStringLiteral("Update Stud_BiYe Set %1  where DY_ID=%2 and NianDu=%3 and DZZ_ID=%4 ")
            .arg(transfer, TDM::quoted(id), set.text(u"NianDu"), TDM::quoted(m_dm.login.DZZ_ID))};
    // Both updates run inside inTransaction, whose result tells whether they went through. When it
    // is false the set's edits stay pending and the controller is told so.
    const bool stored = m_dm.inTransaction([&] {
        for (const QString& statement : statements)
            execStatement(statement);
    });
    // Only what the server confirmed is stored; a refusal keeps the edits.
    if (stored) set.markStored();
    // The list row is redrawn whether or not the store succeeded, so it shows the set's current
    // values in either case.
    refreshRecord(row);
    return stored;
}

void TFrameBYS::cancelEdits() {
    // The row is noted before cancelling and redrawn afterwards, so the list shows the record's
    // values after the cancel.
    const int row = graduates().currentRow();
    m_edit->cancel();
    refreshRecord(row);
}

// Sends one update covering every selected member, then copies the new values into the set row by
// row. It restores the current row and marks the set stored, so the set matches the server without
// being reopened.
void TFrameBYS::signReceipts() {
    const QList<int> rows = selectedRows();
    // With nothing selected, or with edits that do not settle, no dialog is shown.
    if (rows.isEmpty() || !m_edit->settle()) return;
    TDlgHuiZhi dialog(this);
    if (execDialog(dialog) != QDialog::Accepted) return;
    const bool received = dialog.received();
    const QDate day = dialog.date();
    RecordSet& set = graduates();
    QStringList ids;
    // Each selected record's DY_ID is quoted, and the ids are joined by commas. Three members give
    // three quoted ids in the in (...) list.
    for (int row : rows)
        ids << TDM::quoted(set.displayText(row, set.requireField(u"DY_ID")));
    // A withdrawal keeps the picked date as well.
    execStatement(
        QStringLiteral("Update Stud_DYInfo Set HuiZhi=%1, HuiZhiRQ=%2 where DY_ID in (%3)")
            .arg(received ? QStringLiteral("1") : QStringLiteral("0"), dayNumberText(day), ids.join(u',')));
    const int current = set.currentRow();
    set.disableControls();
    for (int row : rows) {
        set.moveTo(row);
        set.edit();
        set.setValue(u"HuiZhi", Value::fromBool(received));
        set.setValue(u"HuiZhiRQ", Value::fromDateTime(QDateTime(day, QTime(0, 0), Qt::UTC)));
        set.post();
    }
    // The cursor goes back to the record that was current before the walk over the selected rows.
    if (current >= 0) set.moveTo(current);
    set.enableControls();
    // The server already holds these values, so the posted rows are marked stored rather than left
    // pending.
    set.markStored();
    for (int row : rows)
        refreshRecord(row);
    // The binder re-reads the panel, because the current record may be one of the rows just
    // changed.
    m_binder->refresh();
    refreshActions();
}

void TFrameBYS::exportList() {
    // The sheet is released under its name on both paths. A failure is released first and then
    // rethrown to the caller.
    m_dm.ExcelNewSheet();
    try {
        m_dm.ExcelTitle(1, 3, QString::number(m_dm.login.BiYeNianDu) + QStringLiteral("年度毕业生党员信息"));
        ExportListView(m_list, 4);
    } catch (...) {
        m_dm.ExcelRelease(QStringLiteral("毕业生党员信息"));
        throw;
    }
    m_dm.ExcelRelease(QStringLiteral("毕业生党员信息"));
}

void TFrameBYS::printSettings() {
    // The boolean result is not used here. Accepted settings already sit in dm.letters for the
    // next print.
    editPrintSettings(m_dm, this, [this](TDlgPrintInfo& dialog) { return execDialog(dialog); });
}

// Builds one letter entry per selected record, in selection order. A field missing from the set
// gives empty text, so that part of the letter stays blank.
QList<LetterMember> TFrameBYS::selectedLetterMembers() const {
    const RecordSet& set = graduates();
    auto text = [&set](int row, const char* field) {
        const int f = set.fieldIndex(QString::fromLatin1(field));
        return f < 0 ? QString() : set.displayText(row, f);
    };
    QList<LetterMember> members;
    for (int row : selectedRows()) {
        LetterMember m;
        m.schoolNo = text(row, "XiaoNeiID");
        m.provincialNo = text(row, "GZW_ID");
        m.name = text(row, "Name");
        m.memberType = text(row, "DangYuanLX");
        m.sex = text(row, "Sex");
        m.idCard = text(row, "SFZ_ID");
        m.nation = text(row, "MinZhu");
        m.age = text(row, "Age");
        m.tel = text(row, "LX_TEL");
        m.mobile = text(row, "LX_Mobile");
        m.mail = text(row, "LX_Mail");
        m.receivingUnit = text(row, "QianYueDW");
        m.region = text(row, "DWQuYu");
        m.unitParty = text(row, "DW_DZZ");
        members << m;
    }
    return members;
}

// Letters show what the server holds: pending edits are settled first.
void TFrameBYS::printLetters(LetterKind kind) {
    if (!m_edit->settle()) return;
    // The letter service gets the selected members, the reminder text and this frame as parent.
    m_letters.printLetters(kind, selectedLetterMembers(), kLetterReminder, this);
}

void TFrameBYS::designLetter(LetterKind kind) {
    // The letter service does the template design for the chosen kind, with this frame as parent.
    m_letters.design(kind, this);
}

// ---- the organization's view ----

TFrameBYS_ALL::TFrameBYS_ALL(TDM& dm, LetterService& letters, QWidget* parent)
    : TFrameBYS(dm, letters, organizationGraduates(), {}, parent) {
    actBYND = new QAction(appIcon("year"), QStringLiteral("毕业年度"), this);
    actBYND->setToolTip(QStringLiteral("选择毕业年度"));
    actRefresh = new QAction(appIcon("refresh"), QStringLiteral("刷新列表"), this);
    actRefresh->setToolTip(QStringLiteral("刷新列表显示"));
    // The base export action is reused here, with only its tooltip changed.
    actExport->setToolTip(QStringLiteral("导出选中的或全部的记录"));
    actDengjiBiao = new QAction(appIcon("export_word"), QStringLiteral("登记表"), this);
    actDengjiBiao->setToolTip(QStringLiteral("输出组织关系转移登记表"));
    actXiaoNei = new QAction(appIcon("edit"), QStringLiteral("校内编号"), this);
    actXiaoNei->setToolTip(QStringLiteral("可选中多条记录生成校内介绍信编号"));
    connect(actBYND, &QAction::triggered, this, [this] { runAction([this] { chooseYear(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { runAction([this] { refresh(); }); });
    connect(actDengjiBiao, &QAction::triggered, this,
            [this] { runAction([this] { writeRegistrationForm(); }); });
    connect(actXiaoNei, &QAction::triggered, this, [this] { runAction([this] { numberLetters(); }); });

    // The organization bar is built here, in its own order. Because the tag is not 51,
    // buildToolBar then adds only the letter button and no template actions.
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(actBYND);
    bar->addAction(actRefresh);
    bar->addSeparator();
    bar->addAction(actPost);
    bar->addAction(actCancel);
    bar->addAction(actExport);
    bar->addAction(actDengjiBiao);
    bar->addSeparator();
    bar->addAction(actXiaoNei);
    bar->addAction(actHuiZhi);
    buildToolBar(bar, false);
    body()->insertWidget(0, bar);
}

// The form follows the export's rule: no unsaved edits, a row selected.
void TFrameBYS_ALL::refreshActions() {
    TFrameBYS::refreshActions();
    // The registration form follows the export's enabled state, so it too needs a selection and no
    // pending edits. The null check covers calls made before the form action exists.
    if (actDengjiBiao) actDengjiBiao->setEnabled(actExport->isEnabled());
}

// XiaoNeiID is editable, and numbering is available, only for a login that may print letters.
// Parameters are set and the list is loaded here. FrameShow only sets the title, so showing the
// frame again does not reload it.
void TFrameBYS_ALL::FrameInit() {
    const bool letters = m_dm.login.GL_JieShaoXin;
    QStringList editable{QStringLiteral("QianYueDW"), QStringLiteral("DWQuYu"), QStringLiteral("DW_DZZ"),
                         QStringLiteral("Memo")};
    if (letters) editable << QStringLiteral("XiaoNeiID");
    applyEditableFields(editable);
    printButton()->setVisible(letters);
    actXiaoNei->setVisible(letters);
    FillComboFromSet(qobject_cast<QComboBox*>(editor(QStringLiteral("DWQuYu"))), m_dm.set(u"CDS_DWQY"),
                     QStringLiteral("DWQuYu"));
    RecordSet& set = graduates();
    set.close();
    set.setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
    set.setParam(QStringLiteral("AYear"), m_dm.login.BiYeNianDu);
    loadList();
    FrameShow();
}

void TFrameBYS_ALL::FrameShow() {
    setTitle(kTitleSuffix);
}

// Picking the year already in use changes nothing. A new year is written to the settings and
// synced at once, the list is reloaded with it, and graduationYearChanged announces it.
void TFrameBYS_ALL::chooseYear() {
    if (!editing().settle()) return;
    TDlgYear dialog(this);
    dialog.setYear(m_dm.login.BiYeNianDu);
    if (execDialog(dialog) != QDialog::Accepted || dialog.year() == m_dm.login.BiYeNianDu) return;
    m_dm.login.BiYeNianDu = dialog.year();
    m_dm.settings().setValue(QStringLiteral("BiYeNianDu"), m_dm.login.BiYeNianDu);
    m_dm.settings().sync();
    graduates().setParam(QStringLiteral("AYear"), m_dm.login.BiYeNianDu);
    loadList();
    emit graduationYearChanged(m_dm.login.BiYeNianDu);
}

void TFrameBYS_ALL::refresh() {
    if (!editing().settle()) return;
    // A reload happens only after the user confirms, and the confirmation appears only once
    // pending edits have settled.
    if (AskConfirm(QStringLiteral("确定要刷新显示吗？这可能要几分钟时间。")) != MessageAnswer::Yes) return;
    loadList();
    ShowInfo(QStringLiteral("数据列表已经被刷新！"));
}

// Proposes the number after the highest XiaoNeiID stored for this organization and year. With none
// yet, it joins the year's last two digits, DZZ_ID and 0001; a year ending in 24 with DZZ_ID "07"
// gives "24070001". Otherwise it is the highest plus one, padded to eight digits, so "24070012"
// gives "24070013".
QString TFrameBYS_ALL::proposedStart() {
    RecordSet& temp = m_dm.CDS_Temp();
    m_dm.OpenSQL(
        temp, QStringLiteral("Select MAX(XiaoNeiID) as MAX_ID from Stud_BiYe where  DZZ_ID=%1 and NianDu=%2")
                  .arg(TDM::quoted(m_dm.login.DZZ_ID))
                  .arg(m_dm.login.BiYeNianDu));
    const QString highest = temp.isEmpty() ? QString() : temp.text(u"MAX_ID").trimmed();
    if (highest.isEmpty())
        return QString::number(m_dm.login.BiYeNianDu).right(2) + m_dm.login.DZZ_ID + QStringLiteral("0001");
    bool ok = false;
    const qint64 n = highest.toLongLong(&ok);
    // A non-numeric highest number throws DataError instead of proposing a start, so the dialog is
    // not shown.
    if (!ok) throw DataError(QStringLiteral("已有的校内编号“%1”不是数字，无法续编。").arg(highest));
    return ZeroPad(n + 1, 8);
}

void TFrameBYS_ALL::numberLetters() {
    // The numbering marks the rows it sends stored: nothing else may be pending.
    if (!editing().settle()) return;
    TDlgBH dialog(this);
    dialog.edtStart->setText(proposedStart());
    if (execDialog(dialog) != QDialog::Accepted) return;
    bool ok = false;
    // The start must parse as an integer. Rows get consecutive numbers in selection order, padded
    // to eight digits; a start of 24070001 with three rows gives 24070001, 24070002 and 24070003.
    qint64 n = dialog.edtStart->text().trimmed().toLongLong(&ok);
    if (!ok) {
        ShowError(QStringLiteral("“%1”不是有效的整数。").arg(dialog.edtStart->text()));
        return;
    }
    const QList<int> rows = selectedRows();
    // This check comes after the dialog, so with nothing selected the user still sees the proposal
    // but nothing is numbered.
    if (rows.isEmpty()) return;
    RecordSet& set = graduates();
    // The snapshot and the current row let a failure put the set back exactly as it was before the
    // numbering.
    const RecordSet::Snapshot before = set.snapshot();
    const int current = set.currentRow();
    try {
        // Each number is posted to the set and written to Stud_BiYe inside one transaction.
        // Stud_BiYe is matched by member, year and organization.
        m_dm.BeginTrans();
        set.disableControls();
        for (int row : rows) {
            const QString number = ZeroPad(n, 8);
            set.moveTo(row);
            set.edit();
            set.setValue(u"XiaoNeiID", Value::fromText(number));
            set.post();
            execStatement(
                QStringLiteral("Update Stud_BiYe Set XiaoNeiID=%1 where DY_ID=%2 and NianDu=%3 and DZZ_ID=%4")
                    .arg(TDM::quoted(number), TDM::quoted(set.text(u"DY_ID")), set.text(u"NianDu"),
                         TDM::quoted(m_dm.login.DZZ_ID)));
            ++n;
        }
        set.enableControls();
        m_dm.CommitTrans();
    } catch (const std::exception& e) {
        set.enableControls();
        try {
            m_dm.RollbackTrans();
        } catch (const std::exception&) {
        }
        // The numbers go back to what the server holds.
        set.restore(before);
        set.cancelUpdates();
        if (current >= 0 && current < set.rowCount()) set.moveTo(current);
        for (int row = 0; row < set.rowCount(); ++row)
            refreshRecord(row);
        // A lost connection is said as such: the numbering can be done again
        // once the server is back.
        if (const auto* lost = dynamic_cast<const ConnectionError*>(&e))
            ShowTransError(lost->message());
        else
            ShowError(QStringLiteral("保存数据时出现错误！"));
        return;
    }
    // On success the new numbers are the server's. They are marked stored, and only the numbered
    // rows are redrawn.
    set.markStored();
    if (current >= 0) set.moveTo(current);
    for (int row : rows)
        refreshRecord(row);
    ShowInfo(QStringLiteral("编号成功！"));
}

// Fills the Word template from every row shown in the list, in list order, not only the selected
// rows. The count of shown rows goes into bk_BYDY, and bk_Ins is emptied.
void TFrameBYS_ALL::writeRegistrationForm() {
    if (AskConfirm(QStringLiteral("确定要导出列表内全部党员的组织关系转移登记表吗？")) != MessageAnswer::Yes)
        return;
    m_dm.WordNewDoc(m_dm.login.ReportDir + kFormTemplate);
    const QList<int> rows = shownRows();
    const int n = int(rows.size());
    try {
        m_dm.WordFillBookmark(QStringLiteral("bk_XueYuan"), m_dm.login.XueYuan);
        m_dm.WordFillBookmark(QStringLiteral("bk_BYDY"), QString::number(n));
        m_dm.WordFillBookmark(QStringLiteral("bk_Ins"), QString());
        // Nine rows stand ready; more graduates get rows below the last one.
        if (n >= 10) m_dm.WordInsertRows(n - 9);
        const RecordSet& set = graduates();
        auto text = [&set](int row, const char* field) {
            return set.displayText(row, set.requireField(QString::fromLatin1(field)));
        };
        static const char* const cells[] = {"Name",   "DangYuanLX", "QianYueDW", "DW_DZZ", "DWQuYu",
                                            "SFZ_ID", "LX_TEL",     "LX_Mobile", "LX_Mail"};
        int outside = 0, inside = 0;
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 9; ++c) {
                QString value = text(rows[i], cells[c]);
                if (c == 4) value = value.trimmed();
                // Rows start at row 2 of table 1, one per graduate, with nine cells each. Only the
                // region cell (c == 4) is trimmed.
                m_dm.WordSetCell(1, i + 2, c + 1, value);
            }
            // Regions that read 省外 or 校内 after trimming are counted for bk_Wai and bk_Xiao. Any
            // other region counts toward neither total.
            const QString region = text(rows[i], "DWQuYu").trimmed();
            if (region == u"省外") ++outside;
            if (region == u"校内") ++inside;
        }
        // The signature line below the table never stands alone on a page.
        if (office::WordDocument* document = m_dm.word()) document->keepTableEndWithNext(1, 2);
        m_dm.WordFillBookmark(QStringLiteral("bk_Wai"), QString::number(outside));
        m_dm.WordFillBookmark(QStringLiteral("bk_Xiao"), QString::number(inside));
    } catch (...) {
        m_dm.WordRelease(QStringLiteral("组织关系转移登记表"));
        throw;
    }
    // Said once the document is written, with where it went.
    m_dm.WordRelease(QStringLiteral("组织关系转移登记表"),
                     QString::number(n) +
                         QStringLiteral("名毕业生党员组织关系介绍信转移登记表 已经成功输出！"));
}

} // namespace corvexa::client
