/*
 * Shows a member page's leavers: member fields and transfer data bound to the page's record set
 * through an EditController, with save, cancel, receipt and letter actions added to the page's
 * tool bar. List rows and set rows are matched by DY_ID, and a member can have several set rows,
 * so setRowOf and listRowOf pair the n-th list row of a member with his n-th set row. Storing goes
 * through the controller, which calls storeCurrent. showStored then copies the stored values onto
 * the member's other rows and refreshes his list rows. Signing receipts and printing letters call
 * settle first and stop when it returns false.
 */
#include "orgtransfer.h"

#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/editcontroller.h"
#include "data/errors.h"
#include "data/listview.h"
#include "data/recordsetbinder.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "orgmemberpage.h"
#include "orgpopulation.h"
#include "transfer/dlghuizhi.h"
#include "transfer/dlgprintinfo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace corvexa::client {
namespace {

// One shown field: the caption beside the edit (with a full-width colon), the set field bound to
// the edit, and whether the user may type into it.
struct PanelField {
    const char* caption;
    const char* field;
    bool editable;
};

// The member's own data on the decreased page.
QList<PanelField> memberFields(bool students) {
    // The order below is the order in the three-column grid. Students get 20 fields, of which only
    // identity, mobile, home phone and e-mail are editable; staff get 21, none editable.
    if (students)
        return {{"党员编号：", "DY_ID", false},
                {"姓名：", "Name", false},
                {"性别：", "Sex", false},
                {"党员类型：", "DangYuanLX", false},
                {"年龄：", "Age", false},
                {"入党时间：", "RuDangRQ", false},
                {"民族：", "MinZhu", false},
                {"籍贯：", "JiGuan", false},
                {"出生日期：", "ChuShengRQ", false},
                {"毕业日期：", "BiYeRQ", false},
                {"学历：", "XueLi", false},
                {"年级：", "NianJi", false},
                {"班级：", "BanJi", false},
                {"减少日期：", "JianSaoRQ", false},
                {"减少类型：", "JianSaoLX", false},
                {"专业：", "ZuanYe", false},
                {"身份证：", "SFZ_ID", true},
                {"手机：", "LX_Mobile", true},
                {"家庭固定电话：", "LX_TEL", true},
                {"电子邮件：", "LX_Mail", true}};
    return {{"党员编号：", "DY_ID", false},
            {"姓名：", "Name", false},
            {"性别：", "Sex", false},
            {"民族：", "MinZhu", false},
            {"学历：", "XueLi", false},
            {"年龄：", "Age", false},
            {"籍贯：", "JiGuan", false},
            {"出生日期：", "ChuShengRQ", false},
            {"工作时间：", "GongZuoRQ", false},
            {"技术级别：", "JiShuJB", false},
            {"党政级别：", "DangZhengJB", false},
            {"职业状况：", "ZhiYeZK", false},
            {"在职类型：", "ZhiYeLX", false},
            {"党员类型：", "DangYuanLX", false},
            {"入党时间：", "RuDangRQ", false},
            {"手机：", "LX_Mobile", false},
            {"家庭固定电话：", "LX_TEL", false},
            {"电子邮件：", "LX_Mail", false},
            {"身份证：", "SFZ_ID", false},
            {"减少类型：", "JianSaoLX", false},
            {"减少时间：", "JianSaoRQ", false}};
}

// Identity numbers and e-mail addresses are long: their fields take two
// places of the grid and are at least as wide as such a value.
bool isLongField(const QString& field) {
    return field == u"SFZ_ID" || field == u"LX_Mail";
}
int longFieldWidth(const QLineEdit* edit, const QString& field) {
    // The sample is measured in the edit's own font, so the minimum width follows the font size.
    const QString sample = field == u"SFZ_ID" ? QStringLiteral("00000000000000000X")
                                              : QStringLiteral("abcdefghijklmn@abcdefgh.edu.cn");
    return edit->fontMetrics().horizontalAdvance(sample) + 16; // frame and text margins
}

// Puts the pair at the next free place; a pair of two places starts a row
// when only one place is left. Returns the next free place.
int addCell(QGridLayout* grid, int index, int columns, const QString& caption, QWidget* widget, int places) {
    // Each place takes a label column and a widget column. Example with columns 3: index 2 and
    // places 2 gives 2 + 2 > 3, so index becomes 3 (row 1, place 0); the label goes in grid column
    // 0, the widget spans columns 1 to 3, and 5 is returned.
    if (places > 1 && index % columns + places > columns) index += columns - index % columns;
    auto* label = new QLabel(caption);
    grid->addWidget(label, index / columns, (index % columns) * 2, Qt::AlignRight);
    grid->addWidget(widget, index / columns, (index % columns) * 2 + 1, 1, places * 2 - 1);
    return index + places;
}

} // namespace

// execDialog runs dialogs modally by default and is a public member, so callers can swap how
// dialogs are shown. The controller edits the page's own set, so the panel and the page share its
// rows and current row.
OrgTransferPanel::OrgTransferPanel(TDM& dm, const OrgPopulation& population, OrgMemberPage& page)
    : QWidget(&page), execDialog([](QDialog& dialog) { return dialog.exec(); }), m_dm(dm),
      m_population(population), m_page(page), m_set(page.set()), m_edit(new EditController(m_set, this)),
      m_binder(m_edit->binder()) {
    setObjectName(QStringLiteral("TransferPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto* member = new QGroupBox(QStringLiteral("党员基本信息"), this);
    auto* memberGrid = new QGridLayout(member);
    memberGrid->setVerticalSpacing(2);
    int i = 0;
    for (const PanelField& f : memberFields(population.students())) {
        auto* edit = new QLineEdit(member);
        const QString field = QString::fromLatin1(f.field);
        edit->setObjectName(field);
        m_binder->bind(edit, field);
        // A field's read-only state is set through the binder, not on the edit itself.
        m_binder->setReadOnly(field, !f.editable);
        // Only the students' identity field is editable, so only that field gets the key filter.
        if (field == u"SFZ_ID" && f.editable) edit->installEventFilter(new NumKeyFilter(edit, 18));
        const bool isLong = isLongField(field);
        edit->setMinimumWidth(isLong ? longFieldWidth(edit, field) : 90);
        // The binder's caption is the shown caption without its full-width colon.
        m_binder->setCaption(field, QString::fromUtf8(f.caption).remove(u'：'));
        i = addCell(memberGrid, i, 3, QString::fromUtf8(f.caption), edit, isLong ? 2 : 1);
    }
    // Columns 1, 3 and 5 hold the edits; only those stretch, so the label columns keep their
    // natural width.
    for (int c = 1; c < 6; c += 2)
        memberGrid->setColumnStretch(c, 1);
    // The member group gets three parts of the width and the transfer group two.
    row->addWidget(member, 3);

    auto* transfer = new QGroupBox(QStringLiteral("转出信息"), this);
    auto* grid = new QGridLayout(transfer);
    grid->setVerticalSpacing(2);
    auto* received = new QCheckBox(QStringLiteral("已收到组织关系转接回执"), transfer);
    received->setObjectName(QStringLiteral("HuiZhi"));
    m_binder->bind(received, QStringLiteral("HuiZhi"));
    grid->addWidget(received, 0, 0, 1, 2);
    auto* date = new DateEdit(transfer);
    date->setObjectName(QStringLiteral("HuiZhiRQ"));
    m_binder->bind(date, QStringLiteral("HuiZhiRQ"));
    auto* unit = new QLineEdit(transfer);
    unit->setObjectName(QStringLiteral("QianYueDW"));
    m_binder->bind(unit, QStringLiteral("QianYueDW"));
    auto* region = new QComboBox(transfer);
    region->setObjectName(QStringLiteral("DWQuYu"));
    // The region choices come from the CDS_DWQY set, read through the data module.
    FillComboFromSet(region, dm.set(u"CDS_DWQY"), QStringLiteral("DWQuYu"));
    m_binder->bind(region, QStringLiteral("DWQuYu"));
    auto* party = new QLineEdit(transfer);
    party->setObjectName(QStringLiteral("DW_DZZ"));
    m_binder->bind(party, QStringLiteral("DW_DZZ"));
    // Where a graduate goes is written only with the graduates' right.
    for (const QString& field :
         {QStringLiteral("QianYueDW"), QStringLiteral("DWQuYu"), QStringLiteral("DW_DZZ")})
        m_binder->setReadOnly(field, !dm.login.GL_BiYeSh);
    // The two letter numbers are not bound: showLetterNumbers fills them from the page's list
    // columns.
    m_schoolNo = new QLineEdit(transfer);
    m_schoolNo->setReadOnly(true);
    m_provincialNo = new QLineEdit(transfer);
    m_provincialNo->setReadOnly(true);
    const QList<std::pair<const char*, QWidget*>> cells = {
        {"收到回执日期：", date},       {"转往单位名称：", unit},
        {"转往单位所在地区：", region}, {"转往单位隶属上级党组织：", party},
        {"介绍信编号：", m_schoolNo},   {"高工委编号：", m_provincialNo}};
    // Only the two letter-number edits have no object name, so only they get no binder caption.
    for (const auto& [caption, widget] : cells)
        if (!widget->objectName().isEmpty())
            m_binder->setCaption(widget->objectName(), QString::fromUtf8(caption).remove(u'：'));
    // Row 0 holds the receipt check box, which spans both columns.
    int r = 1;
    for (const auto& [caption, widget] : cells) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), transfer), r, 0, Qt::AlignRight);
        grid->addWidget(widget, r++, 1);
    }
    row->addWidget(transfer, 2);
    page.insertPanel(this);

    QToolBar* bar = page.toolBar();
    actSave = bar->addAction(appIcon("save"), QStringLiteral("保存修改"));
    actCancel = bar->addAction(appIcon("cancel"), QStringLiteral("取消修改"));
    bar->addAction(page.actDelete); // after the two, as on the page's bar
    actReceipt = bar->addAction(appIcon("receipt"), QStringLiteral("回执签收"));
    auto* menu = new QMenu(this);
    actPrintSettings = menu->addAction(QStringLiteral("转出信息打印设置..."));
    menu->addSeparator();
    actSchoolLetter = menu->addAction(QStringLiteral("打印学校介绍信"));
    actProvincialLetter = menu->addAction(QStringLiteral("打印省高工委介绍信"));
    letterButton = new QToolButton(bar);
    letterButton->setText(QStringLiteral("介绍信"));
    letterButton->setIcon(appIcon("letter"));
    letterButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    letterButton->setToolTip(QStringLiteral("打完介绍信请到组织部核实信息并盖章"));
    letterButton->setPopupMode(QToolButton::InstantPopup);
    letterButton->setMenu(menu);
    // The letter button is shown only with the login's GL_JieShaoXin right.
    bar->addWidget(letterButton)->setVisible(dm.login.GL_JieShaoXin);

    // Every action runs inside runAction.
    connect(actSave, &QAction::triggered, this, [this] { runAction([this] { save(); }); });
    connect(actCancel, &QAction::triggered, this, [this] { runAction([this] { cancel(); }); });
    connect(actReceipt, &QAction::triggered, this, [this] { runAction([this] { signReceipts(); }); });
    connect(actPrintSettings, &QAction::triggered, this, [this] {
        runAction([this] {
            editPrintSettings(m_dm, this, [this](TDlgPrintInfo& dialog) { return execDialog(dialog); });
        });
    });
    connect(actSchoolLetter, &QAction::triggered, this,
            [this] { runAction([this] { printLetters(LetterKind::School); }); });
    connect(actProvincialLetter, &QAction::triggered, this,
            [this] { runAction([this] { printLetters(LetterKind::Provincial); }); });
    // When the controller stores, it calls storeCurrent.
    m_edit->setStore([this] { return storeCurrent(); });
    m_edit->attachList(
        page.list(), [this](int listRow) { return setRowOf(listRow); },
        [this](int setRow) { return listRowOf(setRow); });
    // A reload of the page shows its current row, selected; a reload asks first.
    connect(&page, &OrgMemberPage::currentRowChanged, m_edit, &EditController::showCurrent);
    // The page reloads only when settle returns true.
    page.canReload = [this] { return m_edit->settle(); };
    connect(&page, &OrgMemberPage::selectionChanged, this, &OrgTransferPanel::updateActions);
    // Any change of the record or its state refreshes the letter numbers and the actions.
    connect(m_edit, &EditController::changed, this, [this] {
        showLetterNumbers();
        updateActions();
    });
    updateActions();
}

// Every set row whose DY_ID text equals id, in set order; empty when the set has no DY_ID field.
QList<int> OrgTransferPanel::setRowsOf(const QString& id) const {
    QList<int> rows;
    const int field = m_set.fieldIndex(u"DY_ID");
    for (int r = 0; field >= 0 && r < m_set.rowCount(); ++r)
        if (m_set.displayText(r, field) == id) rows << r;
    return rows;
}

// The set row a list row stands for: a member's n-th list row is his n-th
// row of the set (he may have left twice in the year).
int OrgTransferPanel::setRowOf(int listRow) const {
    const ListView* list = m_page.list();
    const QString id = list->key(listRow);
    int nth = 0;
    for (int r = 0; r < listRow; ++r)
        if (list->key(r) == id) ++nth;
    return setRowsOf(id).value(nth, -1);
}

// Inverse of setRowOf: the set row's position among its member's set rows picks that member's list
// row in the same position; -1 when the row or DY_ID is missing.
int OrgTransferPanel::listRowOf(int setRow) const {
    const int id = m_set.fieldIndex(u"DY_ID");
    if (setRow < 0 || setRow >= m_set.rowCount() || id < 0) return -1;
    const QString key = m_set.displayText(setRow, id);
    const int nth = int(setRowsOf(key).indexOf(setRow));
    const ListView* list = m_page.list();
    for (int r = 0, seen = 0; r < list->rowCount(); ++r)
        if (list->key(r) == key && seen++ == nth) return r;
    return -1;
}

void OrgTransferPanel::showLetterNumbers() {
    const int setRow = m_set.currentRow();
    const int id = m_set.fieldIndex(u"DY_ID");
    // Both numbers are cleared when no set row is current or the member has no list row.
    const int row = setRow < 0 || id < 0 ? -1 : m_page.list()->rowOfKey(m_set.displayText(setRow, id));
    m_schoolNo->setText(row < 0 ? QString() : m_page.text(row, "介绍信编号"));
    m_provincialNo->setText(row < 0 ? QString() : m_page.text(row, "省高工委编号"));
}

// The record goes through the set: typed texts are values, never statement
// text, and an empty receipt date is stored as none.
void OrgTransferPanel::save() {
    m_edit->save();
}

bool OrgTransferPanel::storeCurrent() {
    // The snapshot is taken before applying, so a failed apply can return the set to its state
    // from before.
    const RecordSet::Snapshot before = m_set.snapshot();
    const int row = m_set.currentRow();
    try {
        TDM::applyOrRaise(m_set);
    } catch (...) {
        // The edits stay pending, as typed, to be saved again or cancelled.
        m_set.restore(before);
        throw;
    }
    // Only the current row was stored; showStored copies it onto the member's other rows.
    showStored({row});
    updateActions();
    return true;
}

// A member who left twice this year has two rows of one record: the rows not
// sent show what was stored through the other.
void OrgTransferPanel::showStored(const QList<int>& storedRows) {
    // The copies move the current row, so it is restored afterwards.
    const int keep = m_set.currentRow();
    const int id = m_set.requireField(u"DY_ID");
    for (int stored : storedRows) {
        for (int other : setRowsOf(m_set.displayText(stored, id))) {
            // Rows stored in the same call already hold their own values and are not overwritten.
            if (storedRows.contains(other)) continue;
            m_set.moveTo(other);
            m_set.edit();
            // The copied fields are the destination, the receipt and the contact data; fields
            // missing from the set are skipped.
            for (const char* field : {"QianYueDW", "DWQuYu", "DW_DZZ", "HuiZhi", "HuiZhiRQ", "SFZ_ID",
                                      "LX_TEL", "LX_Mobile", "LX_Mail"}) {
                const int f = m_set.fieldIndex(QString::fromLatin1(field));
                if (f >= 0) m_set.setValue(f, m_set.value(stored, f));
            }
            m_set.post();
        }
    }
    m_set.markStored();
    if (keep >= 0) m_set.moveTo(keep);
    // Every list row of a stored member is refreshed, since a member who left twice has two list
    // rows.
    const QSet<QString> ids = [&] {
        QSet<QString> out;
        for (int stored : storedRows)
            out.insert(m_set.displayText(stored, id));
        return out;
    }();
    ListView* list = m_page.list();
    for (int r = 0; r < list->rowCount(); ++r)
        if (ids.contains(list->key(r))) list->listModel()->refreshRow(r);
}

void OrgTransferPanel::cancel() {
    m_edit->cancel();
}

void OrgTransferPanel::signReceipts() {
    const QList<int> rows = m_page.selectedRows();
    // Nothing happens with no selection or when pending edits are not settled.
    if (rows.isEmpty() || !m_edit->settle()) return;
    TDlgHuiZhi dialog(this);
    if (execDialog(dialog) != QDialog::Accepted) return;
    const Value received = Value::fromBool(dialog.received());
    const QDate day = dialog.date();
    // An invalid dialog date is written as an empty value rather than a date.
    const Value date = day.isValid() ? Value::fromDateTime(day.startOfDay()) : Value();
    const RecordSet::Snapshot before = m_set.snapshot();
    const int keep = m_set.currentRow();
    // Two selected list rows of one member map to the same first set row, which is written only
    // once; showStored then copies it to his other rows.
    QList<int> sent; // one row per member
    try {
        for (int listRow : rows) {
            const QList<int> setRows = setRowsOf(m_page.list()->key(listRow));
            if (setRows.isEmpty() || sent.contains(setRows.first())) continue;
            sent << setRows.first();
            m_set.moveTo(setRows.first());
            m_set.edit();
            m_set.setValue(u"HuiZhi", received);
            m_set.setValue(u"HuiZhiRQ", date);
            m_set.post();
        }
        // The current row is moved back before applying, so the form shows the row it showed
        // before.
        if (keep >= 0) m_set.moveTo(keep);
        // The set is applied only when a row was written, so a selection of members without set
        // rows sends nothing.
        if (m_set.hasChanges()) TDM::applyOrRaise(m_set);
    } catch (...) {
        // On failure the snapshot is restored and the set's updates are cancelled, so no receipt
        // is left pending, and the form is redrawn from the set.
        m_set.restore(before);
        m_set.cancelUpdates();
        m_binder->refresh();
        throw;
    }
    showStored(sent);
    m_binder->refresh();
}

// Values are read from the page's list by column caption. either uses the first caption when the
// page has that column and otherwise the second, since pages name the destination columns
// differently.
LetterMember OrgTransferPanel::letterMember(int listRow) const {
    auto cell = [&](const char* caption) { return m_page.text(listRow, caption); };
    auto either = [&](const char* a, const char* b) { return m_page.columnOf(a) >= 0 ? cell(a) : cell(b); };
    LetterMember member;
    member.schoolNo = cell("介绍信编号");
    member.provincialNo = cell("省高工委编号");
    member.name = cell("姓名");
    member.memberType = cell("党员类型");
    member.sex = cell("性别");
    member.idCard = cell("身份证");
    member.nation = cell("民族");
    member.age = cell("年龄");
    member.tel = cell("家庭固定电话");
    member.mobile = cell("手机");
    member.mail = cell("电子邮件");
    member.receivingUnit = either("转往单位", "转往单位名称");
    member.region = either("转往单位区域", "转往单位所在地区");
    member.unitParty = cell("转往单位隶属上级党组织");
    return member;
}

// Letters show what the server holds: pending edits are settled first.
void OrgTransferPanel::printLetters(LetterKind kind) {
    // Without m_letters no letter is printed.
    if (!m_letters || !m_edit->settle()) return;
    QList<LetterMember> members;
    for (int row : m_page.selectedRows())
        members << letterMember(row);
    m_letters->printLetters(kind, members, QString(), this);
}

// Save and cancel are enabled only while an edit is pending; receipts only when nothing is pending
// and a row is selected, because signReceipts writes its own changes to the set.
void OrgTransferPanel::updateActions() {
    const bool editing = m_edit->isPending();
    actSave->setEnabled(editing);
    actCancel->setEnabled(editing);
    actReceipt->setEnabled(!editing && !m_page.selectedRows().isEmpty());
}

} // namespace corvexa::client
