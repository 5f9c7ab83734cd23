/*
 * Shows the change history of one member. load reads the member's rows of CDS_MemberHistory into
 * m_lines, turning stored field names, table names and values into shown text through
 * fieldCaption, tableCaption and shown. The list view's columns read those lines back, using the
 * row number as the key. The export button writes a heading block and the list to a new Excel
 * sheet.
 */
#include "dlghistory.h"

#include "data/catalogue.h"
#include "data/datamodule.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/framebasic.h"
#include "office/workbook.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {

// The category rows' own fields; the member record's come from the catalogue.
const QHash<QString, QString>& categoryCaptions() {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("DZZ_ID"), QStringLiteral("二级党组织")},
        {QStringLiteral("DZB_ID"), QStringLiteral("党支部")},
        {QStringLiteral("DY_Index"), QStringLiteral("位置顺序")},
        {QStringLiteral("YuSenRQ"), QStringLiteral("预审时间")},
        {QStringLiteral("XinZenRQ"), QStringLiteral("新增日期")},
        {QStringLiteral("XinZenLX"), QStringLiteral("新增类型")},
        {QStringLiteral("JianSaoRQ"), QStringLiteral("减少日期")},
        {QStringLiteral("JianSaoLX"), QStringLiteral("减少类型")},
        {QStringLiteral("XiaoNeiID"), QStringLiteral("介绍信编号")},
        {QStringLiteral("GZW_ID"), QStringLiteral("省高工委编号")},
    };
    return captions;
}

QString kindCaption(const QString& kind) {
    // Any other kind, including an empty one, shows as a modification.
    return kind == u"insert"   ? QStringLiteral("新增")
           : kind == u"delete" ? QStringLiteral("删除")
                               : QStringLiteral("修改");
}

} // namespace

// The catalogue's member caption takes precedence; a category field falls back to the table above,
// and an unknown field shows its own name.
QString TDlgHistory::fieldCaption(const QString& field) {
    const QString caption = Catalogue::memberCaption(field);
    if (!caption.isEmpty()) return caption;
    return categoryCaptions().value(field, field);
}

QString TDlgHistory::tableCaption(const QString& table) {
    // Only the prefix "Stud_" marks students; any other prefix counts as staff. For example,
    // "Stud_XianYou" gives 学生现有党员, and an unknown second part returns the table name unchanged.
    const bool students = table.startsWith(u"Stud_");
    const QString rest = table.section(u'_', 1);
    const QString population = students ? QStringLiteral("学生") : QStringLiteral("职工");
    if (rest == u"DYInfo") return population + QStringLiteral("党员基本信息");
    if (rest == u"XianYou") return population + QStringLiteral("现有党员");
    if (rest == u"YuSen") return population + QStringLiteral("预审党员");
    if (rest == u"XinZen") return population + QStringLiteral("新增党员");
    if (rest == u"JianSao") return population + QStringLiteral("减少党员");
    return table;
}

TDlgHistory::TDlgHistory(TDM& dm, const QString& memberId, const QString& name, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_memberId(memberId), m_name(name) {
    setObjectName(QStringLiteral("DlgHistory"));
    setWindowTitle(QStringLiteral("变更记录"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("党员：%1（%2）").arg(name, memberId), this);
    heading->setObjectName(QStringLiteral("HistoryHeading"));
    layout->addWidget(heading);
    m_list = new ListView(this);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    // Builds a column reader from a pointer to a Line member. The key is the row index as text,
    // turned back into a number; an unknown key gives a default Line and so an empty cell.
    auto cell = [this](QString Line::*part) {
        return [this, part](const QString& key) { return m_lines.value(key.toInt()).*part; };
    };
    m_list->setColumns({{QStringLiteral("时间"), cell(&Line::time), false, 150},
                        {QStringLiteral("登录名"), cell(&Line::login), false, 70},
                        {QStringLiteral("操作"), cell(&Line::kind), false, 45},
                        {QStringLiteral("数据"), cell(&Line::table), false, 110},
                        {QStringLiteral("字段"), cell(&Line::field), false, 100},
                        {QStringLiteral("原值"), cell(&Line::oldValue), false, 140},
                        {QStringLiteral("新值"), cell(&Line::newValue), false, 140}});
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exportButton =
        buttons->addButton(QStringLiteral("导出到Excel"), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("HistoryExport"));
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(exportButton, &QPushButton::clicked, this, [this] { runAction([this] { exportList(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(820, 460);
    // Loading in the constructor fills the list before the dialog is shown.
    load();
}

void TDlgHistory::load() {
    RecordSet& set = m_dm.set(u"CDS_MemberHistory");
    // The set is closed before the parameter is set, so the next open reads this member's rows. It
    // is closed again after copying, so the dialog keeps no open set.
    set.close();
    set.setParam(QStringLiteral("ADY_ID"), m_memberId);
    set.open();
    const int time = set.fieldIndex(u"ChangeTime"), login = set.fieldIndex(u"LoginName"),
              table = set.fieldIndex(u"TableName"), kind = set.fieldIndex(u"ChangeKind"),
              field = set.fieldIndex(u"FieldName"), oldValue = set.fieldIndex(u"OldValue"),
              newValue = set.fieldIndex(u"NewValue");
    m_lines.clear();
    QStringList keys;
    for (int row = 0; row < set.rowCount(); ++row) {
        const QString name = set.value(row, field).text();
        m_lines.append({set.value(row, time).dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        set.value(row, login).text(), kindCaption(set.value(row, kind).text()),
                        tableCaption(set.value(row, table).text()), fieldCaption(name),
                        shown(name, set.value(row, oldValue).text()),
                        shown(name, set.value(row, newValue).text())});
        // The keys are 0, 1, 2 and so on, in the order the set returned the rows.
        keys << QString::number(row);
    }
    set.close();
    m_list->setKeys(keys);
}

QString TDlgHistory::shown(const QString& field, const QString& value) const {
    // An empty value stays empty before any translation.
    if (value.isEmpty()) return value;
    // For these two flags, "0" shows as 否 and any other text as 是.
    if (field == u"HuiZhi" || field == u"isLiuDong")
        return value == u"0" ? QStringLiteral("否") : QStringLiteral("是");
    // Only the login's own organization number is replaced by its name.
    if (field == u"DZZ_ID" && value == m_dm.login.DZZ_ID) return m_dm.login.DZZ_Name;
    if (field == u"DZB_ID") {
        // The student branch set is searched before the staff set, and a set that is not open is
        // skipped. A branch number found in neither set shows as stored.
        for (const char* branches : {"CDS_XS_DZB", "CDS_ZG_DZB"}) {
            const RecordSet& set = m_dm.set(QString::fromLatin1(branches));
            const int id = set.fieldIndex(u"ZB_ID"), name = set.fieldIndex(u"ZB_Name");
            for (int row = 0; set.isOpen() && row < set.rowCount(); ++row)
                if (set.value(row, id).text() == value)
                    return QStringLiteral("%1（%2）").arg(set.value(row, name).text(), value);
        }
    }
    // A 19-character value ending at midnight, such as "2001-09-01 00:00:00", shows as
    // "2001-09-01"; any other time is kept.
    if (value.size() == 19 && value.endsWith(u" 00:00:00")) return value.left(10);
    return value;
}

void TDlgHistory::exportList() {
    // When no new sheet is made, nothing is written and ExcelRelease is not called.
    if (!m_dm.ExcelNewSheet()) return;
    const QString subject = QStringLiteral("变更记录");
    try {
        m_dm.ExcelCell(1, 1, QStringLiteral("二级党组织："));
        m_dm.ExcelCell(1, 2, m_dm.login.DZZ_Name);
        m_dm.ExcelCell(2, 1, QStringLiteral("党员："));
        m_dm.ExcelCell(2, 2, QStringLiteral("%1（%2）").arg(m_name, m_memberId));
        m_dm.ExcelCell(3, 1, QStringLiteral("导出数据类型："));
        m_dm.ExcelCell(3, 2, subject);
        m_dm.ExcelCell(4, 1, QStringLiteral("数据导出日期："));
        m_dm.ExcelCell(4, 2, clock().today().toString(QStringLiteral("yyyy年M月d日")));
        // The list starts at row 6, leaving row 5 empty below the four heading rows.
        TFrameBasic::ExportListView(m_list, 6);
    } catch (...) {
        // On any exception, an open workbook is discarded, the sheet is released, and the
        // exception is rethrown, so ExcelRelease runs once on either path.
        if (m_dm.excel()) m_dm.excel()->discard();
        m_dm.ExcelRelease(subject);
        throw;
    }
    m_dm.ExcelRelease(subject);
}

} // namespace corvexa::client
