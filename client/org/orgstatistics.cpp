/*
 * Computes the organization's figures and stores them. countOrganization counts each category's
 * rows per branch with grouped SQL and writes the counts and shares into the branch set. It sums
 * the branch rows into the organization row, recounts the grade rows for students, and applies
 * every set inside one transaction. SetsBefore snapshots the sets before any edit, so a failed
 * count or store puts their rows back and drops pending changes. countGrade does the same counting
 * for the one grade row the set stands on, and countClasses merges three grouped queries into one
 * name-sorted list. Every query reads through the one CDS_Temp set, so each result is copied out
 * before the next query reopens it.
 */
#include "orgstatistics.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/helpers.h"
#include "data/services.h"
#include "orgpopulation.h"

#include <algorithm>

namespace corvexa::client {
namespace {

// Table, field and code names here are plain ASCII, for which Latin-1 decoding is exact; the
// population's Chinese texts use UTF-8 instead.
QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// Reads the field of the row the set currently stands on, so callers move the set to the row
// first.
qint64 intOf(const RecordSet& set, const QString& field) {
    return set.value(field).toInt();
}

// The sets as they were before the counting, to return to when the server
// did not store it.
class SetsBefore {
public:
    // Snapshots are taken here, so the object must be built before the first edit of any set, and
    // the sets must outlive it.
    explicit SetsBefore(QList<RecordSet*> sets) : m_sets(std::move(sets)) {
        for (RecordSet* set : m_sets)
            m_before << set->snapshot();
    }
    // What the server holds: the rows as before, and no change left pending.
    void restoreServerState() {
        // Snapshots and sets share indices because the constructor fills both lists in the same
        // order. Rows are restored first and pending changes cancelled after, so each set ends
        // both showing and holding what it held before the count.
        for (qsizetype i = 0; i < m_sets.size(); ++i) {
            m_sets[i]->restore(m_before[i]);
            m_sets[i]->cancelUpdates();
        }
    }

private:
    QList<RecordSet*> m_sets;
    QList<RecordSet::Snapshot> m_before;
};

} // namespace

// A zero population gives 0 instead of a division by zero; for example, 12 of 48 gives 12 × 100 /
// 48 = 25.0.
double sharePercent(qint64 count, qint64 population) {
    return population == 0 ? 0.0 : double(count) * 100.0 / double(population);
}

// Double values keep their fraction; any other type goes through toInt, so a count of 7 gives 7.0.
double figureValue(const Value& value) {
    return value.type() == Value::Type::Double ? value.toDouble() : double(value.toInt());
}

OrgStatistics::OrgStatistics(TDM& dm, const OrgPopulation& population) : m_dm(dm), m_population(population) {}

// The set's name comes from the population, so the student and staff frames read different branch
// sets.
RecordSet& OrgStatistics::branches() const {
    return m_dm.set(latin(m_population.branchSet));
}
// Both populations share this one set; the population's code prefix on each figure field keeps
// their figures apart.
RecordSet& OrgStatistics::organization() const {
    return m_dm.set(u"CDS_DZZ");
}
RecordSet& OrgStatistics::grades() const {
    return m_dm.set(u"CDS_XSTJ_NianJi");
}

QString OrgStatistics::figure(const char* name) const {
    return latin(m_population.code) + QStringLiteral("RS_") + latin(name);
}
QString OrgStatistics::share(const char* name) const {
    return latin(m_population.code) + QStringLiteral("Per_") + latin(name);
}

// With a year column the text reads "... from <prefix><table> where DZZ_ID=<id> And
// Year(<column>)=<work year> Group by DZB_ID". Without one, every row of the table counts. Keys
// are the display text of DZB_ID, which countOrganization matches against each branch's ZB_ID
// display text.
QHash<QString, int> OrgStatistics::branchCounts(const char* table, const char* yearColumn) {
    QString text = QStringLiteral("Select DZB_ID,Count(DY_ID) as RS from %1%2 where  DZZ_ID=%3")
                       .arg(latin(m_population.tablePrefix), latin(table), TDM::quoted(m_dm.login.DZZ_ID));
    if (yearColumn)
        text += QStringLiteral(" And Year(%1)=%2").arg(latin(yearColumn)).arg(m_dm.login.WorkYear);
    text += QStringLiteral(" Group by DZB_ID");
    // The shared temporary set is reopened by each query, so its rows are copied into the hash
    // before returning.
    RecordSet& temp = m_dm.CDS_Temp();
    m_dm.OpenSQL(temp, text);
    QHash<QString, int> counts;
    const int branch = temp.requireField(u"DZB_ID");
    const int count = temp.requireField(u"RS");
    for (int r = 0; r < temp.rowCount(); ++r)
        counts.insert(temp.displayText(r, branch), int(temp.value(r, count).toInt()));
    return counts;
}

// Counts by organization alone, not by branch, so the total can differ from the sum of
// branchCounts. yearColumn must not be null because it is always placed in the text. No rows in
// the year gives 0.
int OrgStatistics::organizationCount(const char* table, const char* yearColumn) {
    const QString text =
        QStringLiteral(
            "Select DZZ_ID,Count(DY_ID) as RS from %1%2 where  DZZ_ID=%3 And Year(%4)=%5 Group by DZZ_ID")
            .arg(latin(m_population.tablePrefix), latin(table), TDM::quoted(m_dm.login.DZZ_ID),
                 latin(yearColumn))
            .arg(m_dm.login.WorkYear);
    RecordSet& temp = m_dm.CDS_Temp();
    m_dm.OpenSQL(temp, text);
    return temp.isEmpty() ? 0 : int(temp.value(0, temp.requireField(u"RS")).toInt());
}

// A grade row with an education level counts only that level, so two rows of
// one grade with different levels are not each given the whole grade.
int OrgStatistics::gradeCount(const char* table, const QString& grade, const QString& education) {
    // Joins the member records with the category table on DY_ID. The organization filter applies
    // to the category rows, and the grade filter applies to the member records.
    QString text =
        QStringLiteral("Select A.NianJi, Count(A.NianJi) as RenShu from Stud_DYInfo A, Stud_%1 B  where "
                       "A.DY_ID=B.DY_ID And B.DZZ_ID=%2 And A.NianJi=%3")
            .arg(latin(table), TDM::quoted(m_dm.login.DZZ_ID), TDM::quoted(grade));
    if (!education.isEmpty()) text += QStringLiteral("  And A.XueLi=%1").arg(TDM::quoted(education));
    text += QStringLiteral(" Group By A.NianJi");
    RecordSet& temp = m_dm.CDS_Temp();
    m_dm.OpenSQL(temp, text);
    // A grade with no matching rows returns no group, which gives 0.
    return temp.isEmpty() ? 0 : int(temp.value(0, temp.requireField(u"RenShu")).toInt());
}

// Callers put the set into edit first. A zero population returns early and leaves the old Per_
// values in place. Only the four listed shares are written; XinZen and JianSao get none. For
// example, prefix XS with XSRS_JiChu 200 and XSRS_YuSen 30 gives XSPer_YuSen 15.0.
void OrgStatistics::setShares(RecordSet& set, const QString& prefix) {
    const QString rs = prefix + QStringLiteral("RS_");
    const QString per = prefix + QStringLiteral("Per_");
    const qint64 population = intOf(set, rs + QStringLiteral("JiChu"));
    if (population == 0) return;
    for (const char* part : {"XianYou", "YuSen", "SenQing", "JiJi"})
        set.setValue(per + latin(part),
                     Value::fromDouble(sharePercent(intOf(set, rs + latin(part)), population)));
}

// Counts and posts only the row the grade set stands on; storing it on the server is left to the
// caller.
void OrgStatistics::countGradeRow(RecordSet& set) {
    const QString grade = set.text(u"NianJi");
    const QString education = set.text(u"XueLi").trimmed();
    if (!set.isEditing()) set.edit();
    set.setValue(u"XSRS_XianYou", Value::fromInt(gradeCount("XianYou", grade, education)));
    set.setValue(u"XSRS_YuSen", Value::fromInt(gradeCount("YuSen", grade, education)));
    setShares(set, QStringLiteral("XS"));
    set.post();
}

bool OrgStatistics::countOrganization() {
    const QString word = QString::fromUtf8(m_population.word);
    if (AskConfirm(QStringLiteral(
                       "将会统计各%1支部的各类党员人数，\n\n并汇总为二级党组织各类党员的人数。\n\n是否继续？")
                       .arg(word)) != MessageAnswer::Yes)
        return false;
    RecordSet& zb = branches();
    RecordSet& org = organization();
    // The grade set joins the snapshot and the store only for students, since only then is it
    // counted.
    QList<RecordSet*> sets{&zb, &org};
    if (m_population.grades) sets << &grades();
    // Taken before any edit, so restoreServerState returns each set to these rows.
    SetsBefore before(sets);
    QStringList warnings;
    // sums[i] totals every branch's summed[i] figure. Indices 3 and 4 (XinZen, JianSao) are not
    // stored; they are only compared later with the organization's own counts.
    qint64 sums[7] = {};
    int added = 0, decreased = 0;
    const char* const summed[7] = {"JiChu", "XianYou", "YuSen", "XinZen", "JianSao", "SenQing", "JiJi"};
    // count only edits and posts rows locally, and nothing reaches the server until store runs
    // inside the transaction. A DataError thrown here skips the store entirely.
    auto count = [&] {
        // 1. Branch counts.
        struct Counted {
            const char* table;
            const char* field;
            const char* year;
        };
        const Counted counted[] = {{"XianYou", "XianYou", nullptr},
                                   {"YuSen", "YuSen", nullptr},
                                   {"XinZen", "XinZen", "XinZenRQ"},
                                   {"JianSao", "JianSao", "JianSaoRQ"}};
        const int idField = zb.requireField(u"ZB_ID");
        for (const Counted& c : counted) {
            const QHash<QString, int> counts = branchCounts(c.table, c.year);
            // Every branch row is rewritten, so a branch with no rows in the category gets 0
            // instead of keeping an older figure.
            for (int r = 0; r < zb.rowCount(); ++r) {
                zb.moveTo(r);
                zb.edit();
                zb.setValue(figure(c.field), Value::fromInt(counts.value(zb.displayText(r, idField), 0)));
                zb.post();
            }
        }
        // 2. Branch shares and the sums.
        for (int r = 0; r < zb.rowCount(); ++r) {
            zb.moveTo(r);
            for (int i = 0; i < 7; ++i)
                sums[i] += intOf(zb, figure(summed[i]));
            const qint64 population = intOf(zb, figure("JiChu"));
            const QString name = zb.text(u"ZB_Name");
            // A warning only: the branch is still summed, shared and stored.
            if (population < intOf(zb, figure("XianYou")) || population < intOf(zb, figure("YuSen")) ||
                population < intOf(zb, figure("SenQing")) || population < intOf(zb, figure("JiJi")))
                warnings << name + QStringLiteral(
                                       ":支部%1总人数少于现有党员、预审党员、申请入党或积极分子人数 。")
                                       .arg(word);
            // A zero population keeps the branch's old shares and adds a warning instead.
            if (population != 0) {
                zb.edit();
                setShares(zb, latin(m_population.code));
                zb.post();
            } else {
                warnings << name + QStringLiteral(":支部%1总人数为0").arg(word);
            }
        }
        // 3. The organization's own counts of the year, and its row.
        added = organizationCount("XinZen", "XinZenRQ");
        decreased = organizationCount("JianSao", "JianSaoRQ");
        if (!org.isEditing()) org.edit();
        // Indices 0, 1, 2, 5 and 6 are JiChu, XianYou, YuSen, SenQing and JiJi. XinZen and JianSao
        // take the direct counts instead of the branch sums.
        for (int i : {0, 1, 2, 5, 6})
            org.setValue(figure(summed[i]), Value::fromInt(sums[i]));
        org.setValue(figure("XinZen"), Value::fromInt(added));
        org.setValue(figure("JianSao"), Value::fromInt(decreased));
        setShares(org, latin(m_population.code));
        org.post();
        // 4. Grades.
        if (m_population.grades) {
            RecordSet& g = grades();
            for (int r = 0; r < g.rowCount(); ++r) {
                g.moveTo(r);
                // Rows without a grade are skipped rather than queried with an empty grade.
                if (g.text(u"NianJi").trimmed().isEmpty()) continue;
                countGradeRow(g);
            }
        }
    };
    // Branches are applied only when changed, while the organization and grade sets are always
    // applied.
    auto store = [&] {
        if (zb.hasChanges()) TDM::applyOrRaise(zb);
        TDM::applyOrRaise(org);
        if (m_population.grades) TDM::applyOrRaise(grades());
    };
    // Controls stay disabled through counting, storing and any restore, and are enabled again on
    // every path out, including after an error.
    for (RecordSet* set : sets)
        set->disableControls();
    bool stored = false;
    try {
        count();
        // stored stays false when count or store throws, or when inTransaction returns false.
        stored = m_dm.inTransaction(store);
    } catch (const DataError& e) {
        ShowError(e.message());
    }
    if (!stored) before.restoreServerState();
    for (RecordSet* set : sets)
        set->enableControls();
    if (!stored) return false;

    // Read after the store from the organization row, which still holds the posted values.
    const qint64 population = intOf(org, figure("JiChu"));
    if (population == 0) warnings << QStringLiteral("二级党组织%1总人数为零").arg(word);
    if (population < intOf(org, figure("XianYou")) || population < intOf(org, figure("YuSen")) ||
        population < intOf(org, figure("SenQing")) || population < intOf(org, figure("JiJi")))
        warnings
            << QStringLiteral("二级党组织%1总人数少于现有党员、预审党员、申请入党或积极分子人数。").arg(word);
    ShowInfo(reportText(warnings));
    // sums[3] and sums[4] are the branch totals of XinZen and JianSao, set against the
    // organization's own counts.
    showDeletedBranchHints(int(sums[3]), added, int(sums[4]), decreased);
    return true;
}

// The numbered lines list what succeeded, and a fifth line is added for students. Any warnings
// follow under their own heading, one per line.
QString OrgStatistics::reportText(const QStringList& warnings) const {
    QString text = QStringLiteral(
        "成功完成的内容：\n1.各支部各类党员统计\n2.各支部各类党员比例计算\n3.二级党组织各类人数汇总\n4."
        "二级党组织各类党员比例计算");
    if (m_population.grades) text += QStringLiteral("5.各年纪资料统计");
    if (!warnings.isEmpty())
        text += QStringLiteral("\n\n警告：统计计算过程出现以下情况，请注意检查：\n") + warnings.join(u'\n');
    return text +
           QStringLiteral("\n\n各支部和二级的%1党员统计计算完成。").arg(QString::fromUtf8(m_population.word));
}

// Rows of a deleted branch count for the organization but for no branch.
void OrgStatistics::showDeletedBranchHints(int addedSum, int added, int decreasedSum, int decreased) const {
    // Each figure is compared on its own, so one, both or neither hint appears. For example,
    // branches summing to 5 added members against 7 counted directly shows only the first hint.
    if (addedSum != added)
        ShowInfo(
            QStringLiteral(
                "提示：本年度各支部新增党员数之和与二级党组织直接统计的新增党员数不一致。\n各支部汇总新增党员"
                "总数："
                "%1\n二级党组织直接统计的新增党员总数：%2\n\n这并非错误，而是由于某些支部被删除后遗留的新"
                "增党员记录造成的。")
                .arg(addedSum)
                .arg(added));
    if (decreasedSum != decreased)
        ShowInfo(
            QStringLiteral(
                "提示：本年度各支部减少党员数之和与二级党组织直接统计的减少党员数不一致。\n各支部汇总减少党员"
                "总数："
                "%1\n二级党组织直接统计的减少党员总数：%2\n\n这并非错误，而是由于某些支部被删除后遗留的减"
                "少党员记录造成的。")
                .arg(decreasedSum)
                .arg(decreased));
}

// Works on the row the grade set stands on. A closed or empty set, or a row without a grade, stops
// before the question is asked.
bool OrgStatistics::countGrade() {
    RecordSet& g = grades();
    if (!g.isOpen() || g.rowCount() == 0 || g.text(u"NianJi").trimmed().isEmpty()) {
        ShowError(QStringLiteral("年级字段为空，不能进行统计。"));
        return false;
    }
    // Only the question's text depends on this check; gradeCount drops the education filter by
    // itself when the education is blank.
    const bool withEducation = !g.text(u"XueLi").trimmed().isEmpty();
    if (AskConfirm(QStringLiteral("年级学生人数、申请入党人数、积极分子人数需要手工填入."
                                  "\n其他字段内容会自动统计计算生成。\n\n") +
                   (withEducation ? QStringLiteral("按年级和学历组合统计")
                                  : QStringLiteral("由于学历字段为空，将只按年级统计")) +
                   QStringLiteral("\n\n是否进行统计计算？")) != MessageAnswer::Yes)
        return false;
    const QString grade = g.text(u"NianJi");
    const QString education = g.text(u"XueLi").trimmed();
    if (!g.isEditing()) g.edit();
    g.setValue(u"XSRS_XianYou", Value::fromInt(gradeCount("XianYou", grade, education)));
    g.setValue(u"XSRS_YuSen", Value::fromInt(gradeCount("YuSen", grade, education)));
    // JiChu is typed in and never counted, so it is read as it stands.
    const qint64 population = intOf(g, QStringLiteral("XSRS_JiChu"));
    // Without a population the counts are still stored; only the shares are skipped.
    if (population == 0) {
        TDM::applyOrRaise(g);
        ShowInfo(
            QStringLiteral("现有党员和预审党员的人数已经统计，\n\n但由于年级学生人数为0，没有计算比例。"));
        return true;
    }
    if (population < intOf(g, QStringLiteral("XSRS_XianYou")) ||
        population < intOf(g, QStringLiteral("XSRS_YuSen")) ||
        population < intOf(g, QStringLiteral("XSRS_SenQing")) ||
        population < intOf(g, QStringLiteral("XSRS_JiJi"))) {
        ShowError(QStringLiteral("年纪学生人数不能少于\n现有党员、预审党员、积极分子、申请入党 "
                                 "人数\n\n请重新输入支部学生人数、积极"
                                 "分子人数或申请入党人数后再统计。"));
        return false;
    }
    setShares(g, QStringLiteral("XS"));
    TDM::applyOrRaise(g);
    ShowInfo(QStringLiteral("已统计现有党员和预审党员的人数，各种比例也已计算。"));
    return true;
}

// Classes are one row when the server takes their names as one (letter case
// and trailing blanks aside), as it groups them; they come in name order.
QList<ClassFigures> OrgStatistics::countClasses() {
    QList<ClassFigures> rows;
    // Searches the list linearly, so each name that CompareListText judges equal maps to one row.
    // A new name is appended with zero counts, and the reference is used at once, before any later
    // append.
    auto rowFor = [&rows](const QString& name) -> ClassFigures& {
        for (ClassFigures& row : rows)
            if (CompareListText(row.name, name) == 0) return row;
        rows.append(ClassFigures{name});
        return rows.last();
    };
    const QString dzz = TDM::quoted(m_dm.login.DZZ_ID);
    // count is a pointer to member, so one reader adds a query's counts into full, probationary or
    // candidates. Using += lets repeated names add up.
    auto read = [&](const QString& text, int ClassFigures::*count) {
        RecordSet& temp = m_dm.CDS_Temp();
        m_dm.OpenSQL(temp, text);
        const int name = temp.requireField(u"BanJi");
        const int n = temp.requireField(u"RenSu");
        for (int r = 0; r < temp.rowCount(); ++r)
            rowFor(temp.displayText(r, name)).*count += int(temp.value(r, n).toInt());
    };
    // %2 takes the member type text, so one query serves both full and probationary members.
    const QString members =
        QStringLiteral("Select A.BanJi,Count(A.DY_ID) as RenSu from Stud_DYInfo A, Stud_XianYou B  Where  "
                       "B.DZZ_ID=%1 and A.DY_ID=B.DY_ID  and A.DangYuanLX='%2' Group By A.BanJi ");
    read(members.arg(dzz, QStringLiteral("正式")), &ClassFigures::full);
    read(members.arg(dzz, QStringLiteral("预备")), &ClassFigures::probationary);
    // Candidates come from their own table, with no type filter.
    read(
        QStringLiteral(
            "Select A.BanJi,Count(A.DY_ID) as RenSu from Stud_DYInfo A, Stud_YuSen B  Where  B.DZZ_ID=%1 and "
            "A.DY_ID=B.DY_ID  Group By A.BanJi ")
            .arg(dzz),
        &ClassFigures::candidates);
    // The list and its chart show the classes in the order of their names
    // (GBK), whatever order the engine grouped them in.
    std::stable_sort(rows.begin(), rows.end(), [](const ClassFigures& a, const ClassFigures& b) {
        // A stable sort keeps rows that compare equal in the order they were first met.
        return CompareListText(a.name, b.name) < 0;
    });
    return rows;
}

} // namespace corvexa::client
