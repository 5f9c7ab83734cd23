/*
 * Writes the organization frames' Excel sheets through the data module's Excel calls. Each export
 * does its cell writing inside writeSheet, which opens a new sheet first and releases it under the
 * export's subject afterwards, even when the writing throws. Labels go in column 1 and values in
 * column 2, with rows numbered from 1. Counts pass through number, which writes "0" for a null
 * value, and shares pass through figureValue and shareText. The organization's figure field names
 * are built from the population's code, so one routine serves both students and staff.
 */
#include "orgexports.h"

#include "data/datamodule.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/framebasic.h"
#include "office/tableexport.h"
#include "office/workbook.h"
#include "orgpopulation.h"
#include "orgstatistics.h"

#include <QAbstractItemModel>
#include <functional>

namespace corvexa::client {
namespace {

// The success text each export sets as its last step, once every cell of its sheet is written.
const QString kDone = QStringLiteral("数据已经成功导出！");

// A new sheet released at the end, also when writing it failed.
void writeSheet(TDM& dm, const QString& subject, const std::function<void()>& body) {
    dm.ExcelNewSheet();
    try {
        body();
    } catch (...) {
        // On failure the success text is set empty before the release, and the same exception is
        // rethrown to the caller. The release after the try runs only on success, so each path
        // releases once.
        dm.ExcelSuccessMessage(QString());
        dm.ExcelRelease(subject);
        throw;
    }
    dm.ExcelRelease(subject);
}

void header(TDM& dm, int row, const QString& label, const QString& text) {
    dm.ExcelCell(row, 1, label);
    dm.ExcelCell(row, 2, text);
}

// A label and a count beside it.
void countRow(TDM& dm, int row, const QString& label, const QString& count) {
    dm.ExcelCell(row, 1, label);
    dm.ExcelNumber(row, 2, count);
}

// Reads a whole-number figure from the set's current record. A null value gives "0"; any other
// value is written as its toInt result.
QString number(const RecordSet& set, const QString& field) {
    const Value v = set.value(field);
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toInt());
}

// A percentage field as shareText shows it, after figureValue gives the double that shareText
// takes.
QString shareOf(const RecordSet& set, const QString& field) {
    return shareText(figureValue(set.value(field)));
}

} // namespace

// Numbers are not zero-padded, so month 3 and day 7 come out as "3月7日". An invalid date gives an
// empty string, and the cell stays blank.
QString exportDate(const QDate& date) {
    if (!date.isValid()) return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

// Two decimals and a percent sign, with no scaling: a share of 7 gives "7.00%". Callers therefore
// pass percentages, not fractions.
QString shareText(double share) {
    return QString::asprintf("%.2f%%", share);
}

// page.nav names both the release and row 2. Row 4 counts every row of the list, not only the
// selected ones, and row 5 stays empty above the list, which starts at row 6.
void exportMemberList(TDM& dm, const OrgListPage& page, ListView* list) {
    writeSheet(dm, QString::fromUtf8(page.nav), [&] {
        header(dm, 1, QStringLiteral("二级党组织："), dm.login.DZZ_Name);
        header(dm, 2, QStringLiteral("导出数据类型："), QString::fromUtf8(page.nav));
        header(dm, 3, QStringLiteral("数据导出日期："), exportDate(clock().today()));
        countRow(dm, 4, QString::fromUtf8(page.countLabel), QString::number(list->rowCount()));
        TFrameBasic::ExportListView(list, 6);
    });
}

void exportOrganization(TDM& dm, const OrgPopulation& population) {
    // Both field prefixes come from the population's code. For example, code "XS" gives
    // "XSRS_JiChu" for the head count and "XSPer_XianYou" for the share of current members.
    const RecordSet& org = dm.set(u"CDS_DZZ");
    const QString rs = QString::fromLatin1(population.code) + QStringLiteral("RS_");
    const QString per = QString::fromLatin1(population.code) + QStringLiteral("Per_");
    const QString subject = QString::fromUtf8(population.overviewNav);
    writeSheet(dm, subject, [&] {
        int row = 1;
        // Students put the organization name in row 1 and the data type in row 2; staff swap these
        // two rows. Both put the export date in row 3.
        if (population.students()) {
            header(dm, 1, QStringLiteral("二级党组织："), dm.login.DZZ_Name);
            header(dm, 2, QStringLiteral("导出数据类型："), subject);
        } else {
            header(dm, 1, QStringLiteral("导出数据类型："), subject);
            header(dm, 2, QStringLiteral("二级党组织："), dm.login.DZZ_Name);
        }
        header(dm, 3, QStringLiteral("数据导出日期："), exportDate(clock().today()));
        row = 5;
        // Staff only: the DZZ_HuanJieRQ date goes in row 5 and the six contact rows in rows 6 to
        // 11. Row 12 stays empty and the figures start at row 13; for students they start at row
        // 5.
        if (!population.students()) {
            header(dm, 5, QStringLiteral("换届日期："),
                   exportDate(org.value(u"DZZ_HuanJieRQ").dateTime().date()));
            const char* const data[][2] = {{"党组织书记：", "DZZ_ShuJi"},
                                           {"党组织副书记：", "DZZ_FuShuJi"},
                                           {"党组织通讯地址：", "DZZ_Addr"},
                                           {"党委秘书电话：", "DZZ_TEL"},
                                           {"传真：", "DZZ_Fax"},
                                           {"邮编：", "DZZ_ZipCode"}};
            row = 6;
            for (const auto& d : data)
                header(dm, row++, QString::fromUtf8(d[0]), org.text(QString::fromLatin1(d[1])));
            row = 13;
        }
        countRow(dm, row++,
                 population.students() ? QStringLiteral("学生总人数：") : QStringLiteral("职工总人数："),
                 number(org, rs + QStringLiteral("JiChu")));
        // Each entry holds a count label, the suffix shared by the count and share fields, and a
        // share label. A row holds the count in columns 1-2 and the share in columns 3-4. Traced
        // for students: head count in row 5, these four rows in 6-9, added in row 10, decreased in
        // row 11. For staff the same block runs from row 13 to row 19.
        const char* const figures[][4] = {{"现有党员人数：", "XianYou", "党员比例：", ""},
                                          {"预审党员人数：", "YuSen", "预审党员比例：", ""},
                                          {"积极分子人数：", "JiJi", "积极分子比例：", ""},
                                          {"申请入党人数：", "SenQing", "申请入党比例：", ""}};
        for (const auto& f : figures) {
            const QString part = QString::fromLatin1(f[1]);
            countRow(dm, row, QString::fromUtf8(f[0]), number(org, rs + part));
            dm.ExcelCell(row, 3, QString::fromUtf8(f[2]));
            dm.ExcelCell(row, 4, shareOf(org, per + part));
            ++row;
        }
        countRow(dm, row++, QStringLiteral("新增党员人数："), number(org, rs + QStringLiteral("XinZen")));
        countRow(dm, row, QStringLiteral("减少党员人数："), number(org, rs + QStringLiteral("JianSao")));
        dm.ExcelSuccessMessage(kDone);
    });
}

void exportCheckedRows(TDM& dm, int titleColumn, const QString& title, const QAbstractItemModel& list,
                       const QList<int>& rows) {
    writeSheet(dm, title, [&] {
        dm.ExcelTitle(1, titleColumn, dm.login.DZZ_Name + title);
        office::TableExport layout;
        layout.startRow = 3;
        layout.rows = rows;
        layout.numbered = false;
        // The model is written only when the data module has a workbook. The title and the success
        // text are written either way.
        if (dm.excel()) office::exportModel(*dm.excel(), list, layout);
        dm.ExcelSuccessMessage(kDone);
    });
}

void exportGrades(TDM& dm) {
    RecordSet& grades = dm.set(u"CDS_XSTJ_NianJi");
    writeSheet(dm, QStringLiteral("各年级情况"), [&] {
        dm.ExcelTitle(1, 3, dm.login.DZZ_Name + QStringLiteral("各年级情况"));
        dm.ExcelTableHeader(3);
        // captions and fields are parallel arrays of 11 entries, both indexed by c below. An entry
        // added to one must go to the same position in the other, and the loop bound 11 must
        // change with them.
        const char* const captions[] = {"年级",         "学历",         "年级学生人数", "现有党员人数",
                                        "现有党员比例", "预审党员人数", "预审党员比例", "申请入党人数",
                                        "申请入党比例", "积极分子人数", "积极分子比例"};
        const char* const fields[] = {"NianJi",        "XueLi",      "XSRS_JiChu",  "XSRS_XianYou",
                                      "XSPer_XianYou", "XSRS_YuSen", "XSPer_YuSen", "XSRS_SenQing",
                                      "XSPer_SenQing", "XSRS_JiJi",  "XSPer_JiJi"};
        for (int c = 0; c < 11; ++c)
            dm.ExcelCell(3, c + 1, QString::fromUtf8(captions[c]));
        // A closed set writes only the caption row. Data rows start at row 4, one per set row.
        for (int r = 0; grades.isOpen() && r < grades.rowCount(); ++r) {
            for (int c = 0; c < 11; ++c) {
                const QString field = QString::fromLatin1(fields[c]);
                const int f = grades.fieldIndex(field);
                // A field the set lacks is skipped, which leaves its cell empty.
                if (f < 0) continue;
                const Value v = grades.value(r, f);
                // The cell kind is chosen by field and column. Names containing "Per_" are shares
                // written as text. Columns from index 2 on are counts written as numbers, and a
                // null gives an empty cell rather than "0". The first two columns keep the set's
                // display text.
                if (field.contains(QStringLiteral("Per_")))
                    dm.ExcelCell(r + 4, c + 1, shareText(figureValue(v)));
                else if (c >= 2)
                    dm.ExcelNumber(r + 4, c + 1, v.isNull() ? QString() : QString::number(v.toInt()));
                else
                    dm.ExcelCell(r + 4, c + 1, grades.displayText(r, f));
            }
        }
        dm.ExcelSuccessMessage(kDone);
    });
}

} // namespace corvexa::client
