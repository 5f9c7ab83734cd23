/*
 * Writes the member frame's data to spreadsheets through the data module's Excel calls, and passes
 * decreased members to the letter printer. Each export starts a sheet or book and runs its cell
 * writes inside writeBook, which releases the workbook either way and discards it on failure.
 * Branch figures come from BranchRecord, which finds the frame's branch in the population's branch
 * set. Candidate sheets spread the chosen pre-review rows over numbered copies of a
 * population-specific template. List cells are found by their header caption through columnOf, so
 * a missing column gives empty text.
 */
#include "memberoutputs.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "memberframe.h"
#include "office/workbook.h"
#include "org/orgexports.h"
#include "org/orgstatistics.h"
#include "transfer/letters.h"

#include <QAbstractItemModel>
#include <algorithm>
#include <functional>

namespace corvexa::client {
namespace {

// Where a candidate sheet takes its texts: the template, the header cells and
// the list's columns on a candidate's row (no caption: the branch's name).
struct CandidateColumn {
    int column;
    const char* caption;
};
struct CandidateSheet {
    const char* templateFile;
    // Column on row 2 that takes the branch's name.
    int branchColumn;
    // Column on row 11 that takes the export date.
    int dateColumn;
    const char* people; // the base head count's noun in the note row
    std::vector<CandidateColumn> columns;
};

// Both layouts are built once, on the first call. The staff layout writes the branch's name in
// sheet column 2 and leaves sheet columns 8 to 10 unwritten.
const CandidateSheet& candidateSheet(bool students) {
    static const CandidateSheet studentSheet{"学生党员发展对象基本情况一览表.xlsx",
                                             7,
                                             14,
                                             "学生",
                                             {{1, "入党志愿书编号"},
                                              {2, "班级"},
                                              {3, "姓名"},
                                              {4, "性别"},
                                              {5, "民族"},
                                              {6, "出生日期"},
                                              {7, "籍贯"},
                                              {8, "学历"}}};
    static const CandidateSheet staffSheet{"教工党员发展对象基本情况一览表.xlsx",
                                           6,
                                           13,
                                           "职工",
                                           {{1, "入党志愿书编号"},
                                            {2, nullptr},
                                            {3, "姓名"},
                                            {4, "性别"},
                                            {5, "民族"},
                                            {6, "出生日期"},
                                            {7, "籍贯"},
                                            {11, "技术级别"},
                                            {12, "学历"}}};
    return students ? studentSheet : staffSheet;
}

// With 5 per sheet and the first on row 4, the seventh chosen candidate (i = 6) lands on page 2,
// row 5.
constexpr int kCandidatesPerSheet = 5;
constexpr int kFirstCandidateRow = 4;

// Runs body on the workbook just started and writes it; a failure drops the
// workbook unwritten and goes on to the caller.
void writeBook(TDM& dm, const QString& subject, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // Only an existing workbook is discarded; ExcelRelease runs on both paths with the same
        // subject.
        if (dm.excel()) dm.excel()->discard();
        dm.ExcelRelease(subject);
        throw;
    }
    dm.ExcelRelease(subject);
}

// Puts the label in column 1 and the text in column 2 of the row.
void labelled(TDM& dm, int row, const QString& label, const QString& text) {
    dm.ExcelCell(row, 1, label);
    dm.ExcelCell(row, 2, text);
}

// A label and a count beside it.
void counted(TDM& dm, int row, const QString& label, int count) {
    dm.ExcelCell(row, 1, label);
    dm.ExcelNumber(row, 2, QString::number(count));
}

// The frame's branch in the branch set: its current row when that is the
// branch's (with what is being typed there), else the branch's row.
class BranchRecord {
public:
    // If the set's current row is already the branch, that row is read live. Otherwise every row
    // is scanned and the last match is kept; a closed set or a missing ZB_ID field leaves m_row at
    // -1, so every value is null.
    BranchRecord(const RecordSet& set, const QString& branchId) : m_set(set) {
        if (set.isOpen() && set.currentRow() >= 0 && set.value(u"ZB_ID").text() == branchId) {
            m_current = true;
            return;
        }
        const int id = set.fieldIndex(u"ZB_ID");
        for (int r = 0; set.isOpen() && id >= 0 && r < set.rowCount(); ++r)
            if (set.value(r, id).text() == branchId) m_row = r;
    }
    Value value(const QString& field) const {
        if (m_current) return m_set.value(field);
        const int f = m_set.fieldIndex(field);
        // A field missing from the set also reads as null.
        return m_row < 0 || f < 0 ? Value() : m_set.value(m_row, f);
    }
    QString text(const QString& field) const {
        const Value v = value(field);
        return v.isNull() ? QString() : v.text();
    }
    // A null count reads as 0, so a branch without figures exports zeros.
    int count(const QString& field) const {
        const Value v = value(field);
        return v.isNull() ? 0 : v.toInt();
    }

private:
    // Held by reference, so the set must outlive the record.
    const RecordSet& m_set;
    bool m_current = false;
    int m_row = -1;
};

} // namespace

MemberOutputs::MemberOutputs(TFrameDY& frame) : m_frame(frame), m_dm(frame.dm()) {}

// Compares each model column's horizontal header text; the first exact match wins, and -1 means
// none matched.
int MemberOutputs::columnOf(const ListView& list, const QString& caption) {
    const QAbstractItemModel* model = list.model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

QString MemberOutputs::candidateTemplate() const {
    // The file name is appended to ReportDir as it stands, with no separator added.
    return m_dm.login.ReportDir +
           QString::fromUtf8(candidateSheet(m_frame.population().students()).templateFile);
}

// The header block fills rows 1 to 5, and the list itself is exported from row 7.
void MemberOutputs::exportPage(int category) {
    ListView* list = m_frame.list(category);
    const QString caption = QString::fromUtf8(m_frame.population().pages[size_t(category)].navCaption);
    m_dm.ExcelNewSheet();
    writeBook(m_dm, caption, [&] {
        labelled(m_dm, 1, QStringLiteral("二级党组织："), m_dm.login.DZZ_Name);
        labelled(m_dm, 2, QStringLiteral("党支部："), m_frame.branchName());
        labelled(m_dm, 3, QStringLiteral("导出数据类型："), caption);
        labelled(m_dm, 4, QStringLiteral("数据导出日期："), exportDate(clock().today()));
        counted(m_dm, 5, caption + QStringLiteral("总人数："), list->rowCount());
        TFrameBasic::ExportListView(list, 7);
    });
}

void MemberOutputs::exportBranch() {
    const MemberPopulation& population = m_frame.population();
    const BranchRecord branch(m_dm.set(QString::fromLatin1(population.branchSet)), m_frame.branchId());
    // Count fields are the population's prefix plus RS_ or Per_ and a part, so XianYou is read as
    // prefix RS_XianYou for the head count and prefix Per_XianYou for its share.
    const QString rs = QString::fromLatin1(population.countPrefix) + QStringLiteral("RS_");
    const QString per = QString::fromLatin1(population.countPrefix) + QStringLiteral("Per_");
    const QString subject = QStringLiteral("支部基本信息");
    m_dm.ExcelNewSheet();
    writeBook(m_dm, subject, [&] {
        labelled(m_dm, 1, QStringLiteral("二级党组织："), m_dm.login.DZZ_Name);
        labelled(m_dm, 2, QStringLiteral("党支部："), m_frame.branchName());
        labelled(m_dm, 3, QStringLiteral("导出数据类型："), subject);
        labelled(m_dm, 4, QStringLiteral("数据导出日期："), exportDate(clock().today()));
        // A branch that never held an election has no date: an empty cell.
        labelled(m_dm, 6, QStringLiteral("换届日期："),
                 exportDate(branch.value(QStringLiteral("ZB_HuanJieRQ")).dateTime().date()));
        m_dm.ExcelCell(6, 3, QStringLiteral("支部书记："));
        m_dm.ExcelCell(6, 4, branch.text(QStringLiteral("ZB_ShuJi")));
        m_dm.ExcelCell(6, 5, QStringLiteral("支部副书记："));
        m_dm.ExcelCell(6, 6, branch.text(QStringLiteral("ZB_FuShuJi")));
        counted(m_dm, 7,
                population.students() ? QStringLiteral("支部学生人数：") : QStringLiteral("支部职工人数："),
                branch.count(rs + QStringLiteral("JiChu")));
        const char* const figures[][3] = {{"现有党员人数：", "XianYou", "党员比例："},
                                          {"预审党员人数：", "YuSen", "预审党员比例："},
                                          {"积极分子人数：", "JiJi", "积极分子比例："},
                                          {"申请入党人数：", "SenQing", "申请入党比例："}};
        // Rows 8 to 11 take the four figures, each with its count in column 2 and its formatted
        // share in column 4.
        int row = 8;
        for (const auto& f : figures) {
            const QString part = QString::fromLatin1(f[1]);
            counted(m_dm, row, QString::fromUtf8(f[0]), branch.count(rs + part));
            m_dm.ExcelCell(row, 3, QString::fromUtf8(f[2]));
            m_dm.ExcelCell(row, 4, shareText(figureValue(branch.value(per + part))));
            ++row;
        }
        counted(m_dm, 12, QStringLiteral("新增党员人数："), branch.count(rs + QStringLiteral("XinZen")));
        counted(m_dm, 13, QStringLiteral("减少党员人数："), branch.count(rs + QStringLiteral("JianSao")));
        m_dm.ExcelSuccessMessage(QStringLiteral("数据已经成功导出！"));
    });
}

void MemberOutputs::candidateSheets() {
    ListView* list = m_frame.list(PreReview);
    QList<int> rows = list->selectedRows();
    // One or no selected row exports the whole list. Two or more export only the selection, put
    // into list order by the sort.
    if (rows.size() <= 1) {
        rows.clear();
        for (int r = 0; r < list->rowCount(); ++r)
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    // Reached only when the list itself is empty.
    if (rows.isEmpty()) {
        ShowInfo(QStringLiteral("没有任何记录，无需导出数据！"));
        return;
    }
    const MemberPopulation& population = m_frame.population();
    const CandidateSheet& layout = candidateSheet(population.students());
    const BranchRecord branch(m_dm.set(QString::fromLatin1(population.branchSet)), m_frame.branchId());
    const QString rs = QString::fromLatin1(population.countPrefix) + QStringLiteral("RS_");
    auto number = [&](const char* part) { return branch.count(rs + QLatin1String(part)); };
    const QString note = QStringLiteral("注：党支部现有申请入党人员  %1 人，党员  %2   人, %3  %4  人")
                             .arg(number("SenQing"))
                             .arg(number("XianYou"))
                             .arg(QString::fromUtf8(layout.people))
                             .arg(number("JiChu"));
    const QString templateFile = candidateTemplate();
    // Each layout column is resolved to a list column once. Captionless entries get -1 and are
    // filled with the branch's name instead.
    std::vector<int> columns;
    for (const CandidateColumn& c : layout.columns)
        columns.push_back(c.caption ? columnOf(*list, QString::fromUtf8(c.caption)) : -1);

    m_dm.ExcelNewBook();
    writeBook(m_dm, QStringLiteral("预审表"), [&] {
        // Each page adds the template as sheet N, named with its page number, and repeats the
        // organisation, branch, note and today's date.
        auto newSheet = [&](int page) {
            m_dm.ExcelAddSheet(templateFile, page, QStringLiteral("第%1页").arg(page));
            m_dm.ExcelCell(2, 1, m_dm.login.DZZ_Name);
            m_dm.ExcelCell(2, layout.branchColumn, m_frame.branchName());
            m_dm.ExcelCell(9, 1, note);
            m_dm.ExcelCell(11, layout.dateColumn, exportDate(clock().today()));
        };
        for (int i = 0; i < rows.size(); ++i) {
            if (i % kCandidatesPerSheet == 0) newSheet(i / kCandidatesPerSheet + 1);
            const int sheetRow = kFirstCandidateRow + i % kCandidatesPerSheet;
            for (size_t c = 0; c < columns.size(); ++c) {
                const CandidateColumn& where = layout.columns[c];
                // A caption missing from the list's headers gives an empty cell rather than
                // stopping the export.
                const QString text = where.caption
                                         ? (columns[c] >= 0 ? list->text(rows[i], columns[c]) : QString())
                                         : m_frame.branchName();
                m_dm.ExcelCell(sheetRow, where.column, text);
            }
        }
        m_dm.ExcelSuccessMessage(QStringLiteral("预审表已经成功输出！"));
    });
}

// Does nothing without a letter printer. Only the selected decreased rows are used, sorted into
// list order, and each letter field is read by header caption.
void MemberOutputs::printLetters(LetterKind kind) {
    if (!m_letters) return;
    const ListView& list = *m_frame.list(Decreased);
    auto cell = [&](int row, const char* caption) {
        const int c = columnOf(list, QString::fromUtf8(caption));
        return c < 0 ? QString() : list.text(row, c);
    };
    auto either = [&](int row, const char* a, const char* b) {
        // The first caption is used whenever the list has such a column, even if its cell is
        // empty; otherwise the second is used.
        return columnOf(list, QString::fromUtf8(a)) >= 0 ? cell(row, a) : cell(row, b);
    };
    QList<int> rows = list.selectedRows();
    std::sort(rows.begin(), rows.end());
    QList<LetterMember> members;
    for (int row : rows) {
        LetterMember m;
        m.schoolNo = cell(row, "介绍信编号");
        m.provincialNo = either(row, "高工委编号", "省高工委编号");
        m.name = cell(row, "姓名");
        m.memberType = cell(row, "党员类型");
        m.sex = cell(row, "性别");
        m.idCard = cell(row, "身份证");
        m.nation = cell(row, "民族");
        m.age = cell(row, "年龄");
        m.tel = cell(row, "家庭固定电话");
        m.mobile = cell(row, "手机");
        m.mail = cell(row, "电子邮件");
        m.receivingUnit = cell(row, "转往单位名称");
        m.region = cell(row, "转往单位所在地区");
        m.unitParty = either(row, "转往单位隶属上级党组织", "转往单位上级党组织");
        members << m;
    }
    m_letters->printLetters(kind, members, QString(), &m_frame);
}

} // namespace corvexa::client
