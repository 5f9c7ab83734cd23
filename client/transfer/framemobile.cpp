/*
 * Shows the mobile party members of one population (the student or staff table below) in a grid,
 * and from it removes one member from the current members or exports the list to Excel. The
 * constructor builds the toolbar and grid, and FrameInit then binds the grid to the population's
 * record set and creates the edit controller. FrameShow and decrease use that controller, so
 * FrameInit must run first. A decrease runs the dialog, sends three statements in one transaction
 * through execStatement, and only then drops the row from the grid.
 */
#include "framemobile.h"

#include "data/datamodule.h"
#include "data/editcontroller.h"
#include "data/errors.h"
#include "data/recordsetmodel.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "dlgjiansaody.h"
#include "frames/appicons.h"
#include "frames/frozentable.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client {

const MobilePopulation& studentMobiles() {
    // Built once on first call and kept for the program's life; each TFrameLD holds a reference to
    // it, so it must outlive every frame. The column order is both the grid's and the export's
    // order, and each width counts characters.
    static const MobilePopulation p{61,
                                    "CDS_XSLD_Info",
                                    "【学生流动党员】---%1 人",
                                    "Stud",
                                    "Delete Stud_XianYou where DY_ID=%1",
                                    "学生流动党员",
                                    {{"DY_ID", 10, "党员ID"},
                                     {"Name", 10, "姓名"},
                                     {"ZB_Name", 30, "党支部"},
                                     {"Sex", 2, "性别"},
                                     {"MinZhu", 14, "民族"},
                                     {"JiGuan", 20, "籍贯"},
                                     {"LiuChuRQ", 20, "流出日期"},
                                     {"LiuDongLX", 20, "流动类型"},
                                     {"LD_Memo", 20, "流动党员备注"},
                                     {"DangYuanLX", 10, "党员类型"},
                                     {"RuDangRQ", 20, "入党日期"},
                                     {"ZuanYe", 20, "专业"},
                                     {"NianJi", 8, "年级"},
                                     {"BanJi", 15, "班级"},
                                     {"BiYeRQ", 20, "毕业日期"},
                                     {"SFZ_ID", 18, "身份证"},
                                     {"LX_TEL", 20, "家庭固定电话"},
                                     {"LX_Mobile", 20, "手机"},
                                     {"LX_Mail", 30, "电子邮件"}}};
    return p;
}

const MobilePopulation& staffMobiles() {
    // Unlike the student list, this one has no major, grade, class or graduation date but adds
    // technical level, education and party-government level, and its join date comes before the
    // member type.
    static const MobilePopulation p{62,
                                    "CDS_ZGLD_Info",
                                    "【职工流动党员】---%1 人",
                                    "Staff",
                                    "Delete  Staff_XianYou where DY_ID=%1",
                                    "职工流动党员",
                                    {{"DY_ID", 10, "党员ID"},
                                     {"Name", 10, "姓名"},
                                     {"ZB_Name", 20, "党支部"},
                                     {"Sex", 2, "性别"},
                                     {"MinZhu", 14, "民族"},
                                     {"JiGuan", 15, "籍贯"},
                                     {"LiuChuRQ", 20, "流出日期"},
                                     {"LiuDongLX", 20, "流动类型"},
                                     {"LD_Memo", 20, "流动党员备注"},
                                     {"RuDangRQ", 20, "入党日期"},
                                     {"DangYuanLX", 10, "党员类型"},
                                     {"JiShuJB", 10, "技术级别"},
                                     {"XueLi", 10, "学历"},
                                     {"DangZhengJB", 10, "党政级别"},
                                     {"SFZ_ID", 18, "身份证"},
                                     {"LX_TEL", 20, "家庭固定电话"},
                                     {"LX_Mobile", 20, "手机"},
                                     {"LX_Mail", 30, "电子邮件"}}};
    return p;
}

// By default the dialog runs modally and each statement goes to dm.ExecSQL on CDS_Temp; dm and
// population are held by reference and must outlive the frame. The grid keeps its first two
// columns frozen.
TFrameLD::TFrameLD(TDM& dm, const MobilePopulation& population, QWidget* parent)
    : TFrameBasic(parent), execDialog([](QDialog& dialog) { return dialog.exec(); }),
      execStatement([&dm](const QString& statement) { dm.ExecSQL(dm.CDS_Temp(), statement); }), m_dm(dm),
      m_population(population), m_grid(new FrozenColumnsTable(2, this)) {
    // Tag 61 names the frame FrameLD_XS; any other tag gives FrameLD_ZG.
    setObjectName(population.tag == 61 ? QStringLiteral("FrameLD_XS") : QStringLiteral("FrameLD_ZG"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actRefresh = bar->addAction(appIcon("refresh"), QStringLiteral("刷新数据"));
    bar->addSeparator();
    actDelete = bar->addAction(appIcon("member_decrease"), QStringLiteral("减少党员"));
    bar->addSeparator();
    actExport = bar->addAction(appIcon("export_excel"), QStringLiteral("数据导出"));
    actExport->setToolTip(QStringLiteral("数据导出到Excel"));
    // Each handler is wrapped in the base frame's runAction.
    connect(actRefresh, &QAction::triggered, this, [this] { runAction([this] { refresh(); }); });
    connect(actDelete, &QAction::triggered, this, [this] { runAction([this] { decrease(); }); });
    connect(actExport, &QAction::triggered, this, [this] { runAction([this] { exportList(); }); });

    // The grid's number and name columns stay in view while it scrolls sideways.
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::AlternateBase, kStripeGreen); // rows alternate as in the grids
    m_grid->setPalette(palette);
    // Rows are the font's line height plus 6 pixels, so a 14-pixel line gives 20-pixel rows.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    body()->addWidget(bar);
    body()->addWidget(m_grid, 1);
}

TFrameLD::~TFrameLD() = default;

RecordSet& TFrameLD::members() const {
    return m_dm.set(QString::fromLatin1(m_population.set));
}

// Captions and display order are set from the population's columns, and the set is opened if it is
// closed. Visibility is then decided over every field the open set has, matching names
// case-folded, so a field named "dy_id" still counts as the listed "DY_ID".
void TFrameLD::FrameInit() {
    RecordSet& set = members();
    QStringList order;
    QSet<QString> shown;
    for (const MobileColumn& c : m_population.columns) {
        const QString field = QString::fromLatin1(c.field);
        order << field;
        shown.insert(field.toCaseFolded());
        set.setFieldCaption(field, QString::fromUtf8(c.caption));
    }
    // Only the listed fields are shown and exported, in the listed order.
    set.setDisplayOrder(order);
    if (!set.isOpen()) set.open();
    for (int f = 0; f < set.fieldCount(); ++f)
        set.setFieldVisible(set.field(f).name, shown.contains(set.field(f).name.toCaseFolded()));
    m_model = new RecordSetModel(&set, order, m_grid);
    m_grid->setModel(m_model);
    // Each column is the width of '0' times its listed characters plus 12: with an 8-pixel '0',
    // "Name" (10) becomes 92 pixels. Column c of the grid is taken to be the c-th listed column.
    const int charWidth = m_grid->fontMetrics().horizontalAdvance(u'0');
    for (int c = 0; c < int(m_population.columns.size()); ++c)
        m_grid->setColumnWidth(c, charWidth * m_population.columns[size_t(c)].width + 12);
    // The decrease acts on the grid's current, selected member: there is one
    // whenever the grid has rows, and the action is off without one.
    m_edit = new EditController(set, this);
    // Nothing is edited here: a decrease takes its row from the grid only,
    // and the grid moving on from it must not send that removal.
    m_edit->setStoresOnRowChange(false);
    m_edit->attachGrid(m_grid);
    m_edit->addRowActions({actDelete});
    // The title and current row are shown only once the controller exists.
    FrameShow();
}

// The count is the rows already read: 35 rows give "【学生流动党员】---35 人". Needs m_edit, so FrameInit
// must have run first.
void TFrameLD::FrameShow() {
    setTitle(QString::fromUtf8(m_population.title).arg(members().rowCount()));
    m_edit->showCurrent();
}

// The category is ignored; before FrameInit or with the set closed the call does nothing.
void TFrameLD::showCategoryItem(int, const QString& memberId) {
    RecordSet& set = members();
    if (!m_edit || !set.isOpen()) return;
    m_edit->select(set.find(set.requireField(u"DY_ID"), Value::fromText(memberId)));
}

// Closing and reopening reads the rows from the database again; FrameShow then updates the count
// and the current row.
void TFrameLD::refresh() {
    RecordSet& set = members();
    set.close();
    set.open();
    FrameShow();
}

// The record index and member id are taken before the modal dialog. After it closes, the current
// record is checked again so the statements never act on a different member than the one the
// dialog named.
void TFrameLD::decrease() {
    RecordSet& set = members();
    const int record = m_edit->currentRecord();
    if (record < 0) return;
    const QString id = set.text(u"DY_ID");
    // Created on first use and kept, parented to the frame's window.
    if (!m_decreaseDialog) m_decreaseDialog = std::make_unique<TDlgJianSaoDY>(m_dm, window());
    m_decreaseDialog->setMember(id, set.text(u"Name"));
    if (execDialog(*m_decreaseDialog) != QDialog::Accepted || m_edit->currentRecord() != record) return;
    // Read only after the check that the same record is still current.
    const QString branch = set.text(u"DZB_ID");
    const QString type = m_decreaseDialog->type();
    const QString prefix = QString::fromLatin1(m_population.tablePrefix);
    // Typed texts quoted, the date as the server reads it; an empty type is
    // no value, which the journal refuses (the dialog asks for one first).
    const QStringList statements = {
        QStringLiteral(
            "Insert into %1_JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoLX,JianSaoRQ)  VALUES (%2,%3,%4,%5,%6)")
            .arg(prefix, TDM::quoted(id), TDM::quoted(m_dm.login.DZZ_ID), TDM::quoted(branch),
                 type.isEmpty() ? QStringLiteral("NULL") : TDM::quoted(type),
                 TDM::quoted(m_decreaseDialog->date().toString(QStringLiteral("yyyy-MM-dd")))),
        QString::fromLatin1(m_population.deleteCurrent).arg(TDM::quoted(id)),
        QStringLiteral("Update %1_Info Set isLiuDong=0 where DY_ID=%2").arg(prefix, TDM::quoted(id))};
    // The three stand or fall together: a member half decreased would be
    // neither current nor mobile, or decreased and still current.
    if (!m_dm.inTransaction([&] {
            // Sent in order: journal row, deletion from the current table, mobile flag cleared. If
            // inTransaction reports failure, the grid row stays, so the list keeps matching the
            // database.
            for (const QString& statement : statements)
                execStatement(statement);
        }))
        return;
    // The row goes from the grid only; the next reading has him gone.
    set.remove();
    // Marking the set stored keeps the local removal from counting as a pending change to apply,
    // and showCurrent moves the grid to whatever row is now current.
    set.markStored();
    m_edit->showCurrent();
}

// Rows 1 to 3 hold the organization, the export type and the date, and the records start at row 6,
// which leaves rows 4 and 5 empty. Excel is released on success and when a step throws, and the
// exception is then passed on.
void TFrameLD::exportList() {
    m_dm.ExcelNewSheet();
    try {
        m_dm.ExcelCell(1, 1, QStringLiteral("二级党组织："));
        m_dm.ExcelCell(1, 2, m_dm.login.DZZ_Name);
        m_dm.ExcelCell(2, 1, QStringLiteral("导出数据类型："));
        m_dm.ExcelCell(2, 2, QString::fromUtf8(m_population.exportType));
        const QDate today = clock().today();
        m_dm.ExcelCell(3, 1, QStringLiteral("数据导出日期："));
        // Month and day are not padded: 7 March gives "3月7日".
        m_dm.ExcelCell(3, 2,
                       QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
        ExportDataSet(members(), 6);
        m_dm.ExcelSuccessMessage(QStringLiteral("数据已经成功导出到Excel！"));
    } catch (...) {
        m_dm.ExcelRelease(QString::fromUtf8(m_population.exportType));
        throw;
    }
    m_dm.ExcelRelease(QString::fromUtf8(m_population.exportType));
}

} // namespace corvexa::client
