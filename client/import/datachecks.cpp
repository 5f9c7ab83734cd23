// The data checks: the statements of each kind, the two populations' tables
// of steps, and the report each step writes.
#include "datachecks.h"

#include "common/gbk.h"

namespace corvexa::client {

namespace {

// A statement with its placeholders in order: T the category table, Z the
// organization, D the category's date column, Y the work year, F the
// qualified field, f the bare field, K the code column, C the code table,
// L the list of allowed values. "%%" stands for one "%".
struct Template {
    // One letter per "%s" or "%d" in text, in the same order; fill consumes values strictly by
    // position, so a wrong count shifts every later value.
    const char* placeholders;
    const char* text;
};

// Indexes kTemplates, so the order here must match the array's entries one for one.
enum TemplateId { B1, B2, B3, R1, R2, A1, A2, C1, C2, O1, O2, L1, N1, N2, N3, E1, E2, M1, M2, P1, P2 };

// The student wording; the staff dialog names its own tables and words two
// of the year variants its own way (CheckPopulation). Every check keeps a
// member whose branch row is missing (outer join, empty branch name), and the
// blank check finds the full-width and the no-break blank too.
const Template kTemplates[] = {
    // B1
    {"TZ",
     "Select A.DY_ID,A.Name, C.ZB_Name from Stud_DYInfo A, %s B,DZB_XS C"
     "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' "
     " and B.DZB_ID*=C.ZB_ID and  ( A.Name Like '%% %%' or A.Name Like '%%　%%' or A.Name Like '%% %%')  "
     "order by ZB_Name"},
    // B2
    {"TZ", "Select A.DY_ID,A.Name, C.ZB_Name from Stud_DYInfo A, %s B,DZB_XS C"
           "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' "
           " and B.DZB_ID*=C.ZB_ID and  ( Name Like '%% %%' or Name Like '%%　%%' or Name Like '%% %%')  "
           "order by ZB_Name"},
    // B3
    {"TZDY", "Select A.DY_ID,A.Name, C.ZB_Name from Stud_DYInfo A, %s B,DZB_XS C"
             "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' "
             " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and  ( Name Like '%% %%' or Name Like '%%　%%' or Name "
             "Like '%% %%')  "
             "order by ZB_Name"},
    // R1
    {"TZ", "Select A.Name,Count(A.Name) as Cnt from Stud_DYInfo A, %s B"
           "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' group by A.Name "
           "order by Cnt Desc"},
    // R2
    {"TZDY", "Select A.Name,Count(A.Name) as Cnt from Stud_DYInfo A, %s B"
             "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' and Year(%s)=%d group by A.Name "
             "order by Cnt Desc"},
    // A1
    {"fTZffff", "Select A.DY_ID,A.Name,A.%s, C.ZB_Name from Stud_DYInfo A, %s B,DZB_XS C"
                "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' "
                " and B.DZB_ID*=C.ZB_ID and  ( (Year(GetDate()-A.%s)-1900)<18  or  A.%s is NULL"
                " or A.%s <> A.%s + 0)  order by ZB_Name"},
    // A2
    {"fTZDYffff",
     "Select A.DY_ID,A.Name,A.%s, C.ZB_Name from Stud_DYInfo A, %s B,DZB_XS C"
     "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' "
     " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and  ( (Year(GetDate()-A.%s)-1900)<18  or  A.%s is NULL"
     " or A.%s <> A.%s + 0)  order by ZB_Name"},
    // C1
    {"FTZFKCF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
                "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
                " and B.DZB_ID*=C.ZB_ID and   ((%s not in (Select %s from %s))  or (%s is NULL) )"
                "order by ZB_Name"},
    // C2
    {"FTZDYFKCF",
     "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
     "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
     " and B.DZB_ID*=C.ZB_ID and Year(B.%s)=%d and   ((%s not in (Select %s from %s))  or (%s is NULL) )"
     "order by ZB_Name"},
    // O1
    {"FTZFKCZF",
     "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
     "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
     " and B.DZB_ID*=C.ZB_ID and   ((%s not in (Select %s from %s where DZZ_ID='%s'))  or (%s is NULL) )"
     "order by ZB_Name"},
    // O2
    {"FTZDYFKCZF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
                   "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
                   " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and  ((%s not in (Select %s from %s where "
                   "DZZ_ID='%s'))  or (%s is NULL) )"
                   "order by ZB_Name"},
    // L1
    {"FTZFLF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
               "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
               " and B.DZB_ID*=C.ZB_ID and   ((%s not in (%s))  or (%s is NULL) )"
               "order by ZB_Name"},
    // N1
    {"FTZF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
             "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
             " and B.DZB_ID*=C.ZB_ID and    (%s is NULL) "
             "order by ZB_Name"},
    // N2
    {"FTZDYF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
               "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
               " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and   (%s is NULL) "
               "order by ZB_Name"},
    // N3
    {"FTZDYF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
               "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
               " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and    (%s is NULL) "
               "order by ZB_Name"},
    // E1: a date missing, or one that does not exist (2001-02-30, which SQLite
    // can hold: adding no days to it gives another date)
    {"FTZFFF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
               "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
               " and B.DZB_ID*=C.ZB_ID and    (%s is NULL or %s <> %s + 0) "
               "order by ZB_Name"},
    // E2
    {"FTZDYFFF", "Select A.DY_ID, A.Name, %s, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
                 "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
                 " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and   (%s is NULL or %s <> %s + 0) "
                 "order by ZB_Name"},
    // M1: members whose branch does not exist, with the branch number they name
    {"TZ", "Select A.DY_ID, A.Name, B.DZB_ID, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
           "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' and B.DZB_ID*=C.ZB_ID and C.ZB_ID is NULL "
           "order by B.DZB_ID, A.DY_ID"},
    // M2
    {"TZDY", "Select A.DY_ID, A.Name, B.DZB_ID, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
             "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' and B.DZB_ID*=C.ZB_ID and C.ZB_ID is NULL"
             " and Year(%s)=%d order by B.DZB_ID, A.DY_ID"},
    // P1: the members behind the repeated names (L: the names)
    {"TZL", "Select A.DY_ID, A.Name, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
            "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' and B.DZB_ID*=C.ZB_ID and A.Name in (%s) "
            "order by A.Name, A.DY_ID"},
    // P2
    {"TZDYL", "Select A.DY_ID, A.Name, C.ZB_Name from Stud_DYInfo A, %s B, DZB_XS C"
              "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' and B.DZB_ID*=C.ZB_ID and Year(%s)=%d"
              " and A.Name in (%s) order by A.Name, A.DY_ID"},
};

// Replaces C2 for staff in statementOf while the values are still built from C2's placeholder
// letters, so its "%s" and "%d" must keep C2's order exactly.
const char* const kStaffCodeByYear =
    "Select A.DY_ID, A.Name, %s, C.ZB_Name from Staff_DYInfo A, %s B, DZB_ZG C"
    "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s'"
    " and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and  ((%s not in (Select %s from %s))  or (%s is NULL) )"
    "order by ZB_Name";
// Replaces N3 for staff; like the code variant, it must follow N3's placeholder order "FTZDYF".
const char* const kStaffEmptyByYear =
    "Select A.DY_ID, A.Name, %s, C.ZB_Name from Staff_DYInfo A, %s B, DZB_ZG C"
    "  where A.DY_ID=B.DY_ID and B.DZZ_ID='%s' and B.DZB_ID*=C.ZB_ID and Year(%s)=%d and   (%s is NULL) "
    "order by ZB_Name";

// Fills a template's "%s" and "%d" in order; "%%" gives "%".
QString fill(const char* text, const QStringList& values) {
    const QString t = QString::fromUtf8(text);
    QString out;
    out.reserve(t.size() + 64);
    qsizetype next = 0;
    // Any character after "%" other than "%" consumes the next value. For example "'%s' like '%%
    // %%'" with {"12"} gives "'12' like '% %'".
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A lone "%" at the very end is copied as it stands.
        if (t[i] != u'%' || i + 1 == t.size()) {
            out += t[i];
            continue;
        }
        // QStringList::value returns an empty string once the values run out, so a short list
        // leaves gaps instead of failing.
        const QChar code = t[++i];
        if (code == u'%')
            out += u'%';
        else
            out += values.value(next++);
    }
    return out;
}

// The cells of the steps.
CheckStep step(CheckKind kind, const char* field, const char* table = nullptr, const char* column = nullptr,
               const char* title = nullptr) {
    // The step keeps raw pointers, so only string literals or other static strings may be passed.
    CheckStep s;
    s.kind = kind;
    s.field = field;
    s.codeTable = table;
    s.codeColumn = column;
    s.title = title;
    return s;
}
// The blank check always tests the bare Name field; qualifiedName only selects B1 over B2.
CheckStep blank(bool qualifiedName = false) {
    CheckStep s = step(CheckKind::Blank, "Name");
    s.qualifiedName = qualifiedName;
    return s;
}
CheckStep repeat() {
    return step(CheckKind::Repeat, "Name");
}
CheckStep code(const char* field, const char* table, const char* column = nullptr,
               const char* title = nullptr) {
    return step(CheckKind::Code, field, table, column, title);
}
CheckStep orgCode(const char* field, const char* table) {
    return step(CheckKind::OrgCode, field, table);
}
// The list check always applies to the member type field.
CheckStep list(std::vector<const char*> values) {
    CheckStep s = step(CheckKind::List, "DangYuanLX");
    s.values = std::move(values);
    return s;
}
CheckStep age() {
    return step(CheckKind::Age, "ChuShengRQ");
}
CheckStep emptyDate(const char* field, const char* title = nullptr) {
    return step(CheckKind::EmptyDate, field, nullptr, nullptr, title);
}
CheckStep empty(const char* field) {
    return step(CheckKind::Empty, field);
}
CheckStep noBranch() {
    // The title is fixed so fieldTitle does not look the qualified field up in the dictionary.
    return step(CheckKind::NoBranch, "B.DZB_ID", nullptr, nullptr, "党支部编号");
}
CheckStep none() {
    return CheckStep();
}
// The same cell for all four categories.
CheckRow same(const CheckStep& s) {
    return {s, s, s, s};
}

// What the two populations' step tables differ in.
struct StepDifferences {
    bool currentNameQualified; // the current members' blank check names A.Name
    // These three are report titles for the category rows' own date fields, which the two
    // populations word differently.
    const char* preReviewDate;
    const char* addedDate;
    const char* leftDate;
    std::vector<CheckRow> afterDates; // between the dates and the member type
    std::vector<CheckRow> last;       // after the schooling
};

// Builds the fixed row order shared by both populations and splices in their own rows at two
// points. Each row has four cells in CheckCategory order.
std::vector<CheckRow> stepsOf(const StepDifferences& d) {
    const CheckStep journalType = code("DangYuanLX", "Code_DangYuanLX", "DYLX");
    // In the row after the dates, none() leaves current and pre-review members without the type
    // checks, so each category's step count differs.
    std::vector<CheckRow> steps = {
        {blank(d.currentNameQualified), blank(), blank(), blank()},
        same(repeat()),
        same(code("Sex", "Code_Sex")),
        same(code("MinZhu", "Code_MinZhu")),
        same(age()),
        same(empty("JiGuan")),
        {emptyDate("RuDangRQ"), emptyDate("B.YuSenRQ", d.preReviewDate), emptyDate("B.XinZenRQ", d.addedDate),
         emptyDate("B.JianSaoRQ", d.leftDate)},
        {none(), none(), code("B.XinZenLX", "Code_XinZenLX", "XZLX", "新增类型"),
         code("B.JianSaoLX", "Code_JianSaoLX", "JSLX", "减少类型")},
    };
    steps.insert(steps.end(), d.afterDates.begin(), d.afterDates.end());
    // Current and pre-review members are checked against a fixed list of allowed values; added and
    // left members are checked against the member-type code table.
    steps.push_back({list({"正式", "预备"}), list({"预审"}), journalType, journalType});
    steps.push_back(same(code("XueLi", "Code_XueLi")));
    steps.insert(steps.end(), d.last.begin(), d.last.end());
    // The missing-branch check always comes last.
    steps.push_back(same(noBranch()));
    return steps;
}

// Both arrays are indexed by CheckCategory, so their order must follow the enum.
const char* const kCategoryWords[] = {"现有", "预审", "新增", "减少"};
const char* const kCategoryTables[] = {"XianYou", "YuSen", "XinZen", "JianSao"};
// The date column of the journals; the current and pre-review lists have none.
const char* const kYearColumns[] = {nullptr, nullptr, "XinZenRQ", "JianSaoRQ"};

// Chooses the statement for a step: the year-filtered variant when byYear holds, otherwise the
// plain one.
TemplateId templateOf(const CheckStep& step, bool byYear) {
    switch (step.kind) {
    case CheckKind::Blank:
        // The year variant B3 does not tell apart qualified and bare names.
        return byYear ? B3 : step.qualifiedName ? B1 : B2;
    case CheckKind::Repeat:
        return byYear ? R2 : R1;
    case CheckKind::Code:
        return byYear ? C2 : C1;
    case CheckKind::OrgCode:
        return byYear ? O2 : O1;
    case CheckKind::List:
        return L1;
    case CheckKind::Age:
        return byYear ? A2 : A1;
    case CheckKind::EmptyDate:
        return byYear ? E2 : E1;
    case CheckKind::NoBranch:
        return byYear ? M2 : M1;
    case CheckKind::Empty:
    case CheckKind::None:
        break;
    }
    // Empty, and any None cell that gets this far, use the plain null check.
    return byYear ? N3 : N1;
}

struct Headings {
    const char* check;
    const char* result;
};
// Returns the format strings of a step's heading and result line; each takes the field title
// through fill.
Headings headingsOf(CheckKind kind) {
    switch (kind) {
    case CheckKind::Blank:
        return {"===检查 '%s' 字段是否含有空格.", "    以下记录的 '%s' 字段含有空格."};
    case CheckKind::Repeat:
        return {"===检查 '%s' 字段是否有重复记录.", "    以下的 '%s' 字段含有重复记录，正常的重名不是错误."};
    case CheckKind::Age:
        return {"===检查 '%s' 字段是否为空时间，年龄是否满18周岁.",
                "    以下记录的 '%s' 字段为空时间，或年龄不满18周岁."};
    case CheckKind::EmptyDate:
        return {"===检查 '%s' 字段是否为空的日期时间.", "    以下记录的 '%s' 字段是空的日期时间."};
    case CheckKind::Empty:
        return {"===检查 '%s' 字段是否为空.", "    以下记录的 '%s' 字段是空的."};
    case CheckKind::NoBranch:
        return {"===检查 '%s' 字段的党支部是否存在.", "    以下记录的 '%s' 字段所指的党支部不存在."};
    case CheckKind::Code:
    case CheckKind::OrgCode:
    case CheckKind::List:
    case CheckKind::None:
        break;
    }
    // Code, organization-code and list checks share the code-table wording.
    return {"===检查 '%s' 字段是否符合代码表规范，且不为空.",
            "    以下记录的 '%s' 字段内容不符合代码表规范，或者为空."};
}

// Drops any table prefix: "B.XinZenLX" gives "XinZenLX", and "Sex" (no dot, indexOf -1) stays
// "Sex".
QString bareName(const char* field) {
    const QString f = QString::fromLatin1(field);
    return f.mid(f.indexOf(u'.') + 1);
}
// Adds the member alias to bare fields: "Sex" gives "A.Sex", while "B.XinZenLX" stays as it is.
QString qualifiedName(const char* field) {
    const QString f = QString::fromLatin1(field);
    return f.contains(u'.') ? f : QStringLiteral("A.") + f;
}

} // namespace

const CheckPopulation& studentChecks() {
    // Built once on first call; DataCheckRun keeps pointers into its steps, which the static
    // lifetime keeps valid.
    static const CheckPopulation p{"DlgDataCheck",
                                   "学生党员数据检查",
                                   "学生",
                                   "Stud_DYInfo",
                                   "DZB_XS",
                                   "Stud_",
                                   &LoginValues::StudTabID,
                                   false,
                                   stepsOf({true,
                                            "预审日期",
                                            "新增日期",
                                            "减少日期",
                                            {same(emptyDate("BiYeRQ")), same(orgCode("BanJi", "Code_BanJi")),
                                             same(code("NianJi", "Code_NianJi"))},
                                            {same(orgCode("ZuanYe", "Code_ZuanYe"))}}),
                                   nullptr,
                                   nullptr};
    return p;
}

const CheckPopulation& staffChecks() {
    // Sets both staff wordings, so the C2 and N3 statements come from kStaffCodeByYear and
    // kStaffEmptyByYear.
    static const CheckPopulation p{
        "DlgDataCheckZG",
        "职工党员数据检查",
        "职工",
        "Staff_DYInfo",
        "DZB_ZG",
        "Staff_",
        &LoginValues::StaffTabID,
        true,
        stepsOf(
            {false,
             "预审时间",
             "新增时间",
             "减少时间",
             {same(emptyDate("GongZuoRQ")), same(code("JiShuJB", "Code_JiShuJB", "JSJB")),
              same(code("DangZhengJB", "Code_DangZhengJB", "DZJB"))},
             {same(code("ZhiYeZK", "Code_ZhiYeZK", "ZYZK")), same(code("ZhiYeLX", "Code_ZhiYeLX", "ZYLX"))}}),
        kStaffCodeByYear,
        kStaffEmptyByYear};
    return p;
}

FieldTitles readFieldTitles(TDM& dm, int tabId) {
    RecordSet& dictionary = dm.set(u"CDS_FldList");
    // Closed before the parameter is set so that open runs the query with the new table id.
    dictionary.close();
    dictionary.setParam(QStringLiteral("ATabID"), tabId);
    dictionary.open();
    const int name = dictionary.requireField(u"FldName"), title = dictionary.requireField(u"FldTitle");
    FieldTitles titles;
    // Names are trimmed and titles kept as read; a name listed twice keeps the later title.
    for (int r = 0; r < dictionary.rowCount(); ++r)
        titles.insert(dictionary.value(r, name).text().trimmed(), dictionary.value(r, title).text());
    dictionary.close();
    return titles;
}

DataCheckRun::DataCheckRun(TDM& dm, const CheckPopulation& population, CheckCategory category,
                           const FieldTitles& titles)
    : m_dm(dm), m_population(population), m_category(category), m_titles(titles) {
    // Keeps pointers only to the category's cells that are not None, so step indexes count
    // applicable steps only. The run holds references to population and titles, so both must
    // outlive it.
    for (const CheckRow& row : population.steps) {
        if (row[size_t(category)].kind != CheckKind::None) m_steps.push_back(&row[size_t(category)]);
    }
}

QString DataCheckRun::title() const {
    const QString name = m_dm.login.DZZ_Name;
    const QString what = QString::fromUtf8(m_population.who) + QString::fromUtf8(kCategoryWords[m_category]) +
                         QStringLiteral("党员数据检查，二级党组织：");
    // Only the added and left categories have a date column, so only their titles carry the
    // login's work year.
    if (kYearColumns[m_category])
        return QStringLiteral("======%1年度%2%3======").arg(QString::number(m_dm.login.WorkYear), what, name);
    return QStringLiteral("======%1%2======").arg(what, name);
}

QString DataCheckRun::statement(int index) const {
    return statementOf(*m_steps[size_t(index)],
                       templateOf(*m_steps[size_t(index)], byYear(*m_steps[size_t(index)])), {});
}

// Decides whether the step's statement gets the work year filter on the category's date column.
bool DataCheckRun::byYear(const CheckStep& step) const {
    const char* year = kYearColumns[m_category];
    // A journal row without its own date has no year: the year filter would
    // hide exactly the rows its empty-date check looks for.
    if (year && step.kind == CheckKind::EmptyDate && bareName(step.field) == QLatin1String(year))
        return false;
    // For example, in the added category emptyDate("B.XinZenRQ") has bare name "XinZenRQ", which
    // matches the year column and so returns false and picks E1. All other added steps return
    // true.
    return year != nullptr;
}

QString DataCheckRun::statementOf(const CheckStep& step, int templateId, const QStringList& names) const {
    const auto id = TemplateId(templateId);
    const char* text = kTemplates[id].text;
    // The staff override is taken only for these two year variants; every other template uses the
    // student text.
    if (id == C2 && m_population.codeByYear) text = m_population.codeByYear;
    if (id == N3 && m_population.emptyByYear) text = m_population.emptyByYear;

    // The organization is the login's own; its quotes are doubled all the same.
    QString organization = m_dm.login.DZZ_ID;
    organization.replace(u'\'', QStringLiteral("''"));
    QStringList allowed;
    for (const char* value : step.values)
        allowed << u'\'' + QString::fromUtf8(value) + u'\'';
    for (QString name : names)
        allowed << u'\'' + name.replace(u'\'', QStringLiteral("''")) + u'\'';

    QStringList values;
    // Walks the template's placeholder letters and builds exactly one value per "%s"/"%d" for
    // fill.
    for (const char* p = kTemplates[id].placeholders; *p; ++p) {
        switch (*p) {
        case 'T':
            values << QString::fromLatin1(m_population.tablePrefix) +
                          QString::fromLatin1(kCategoryTables[m_category]);
            break;
        case 'Z':
            values << organization;
            break;
        // Only year templates contain D, and byYear picks those only when the category has a date
        // column, so the null entries are never read here.
        case 'D':
            values << QString::fromLatin1(kYearColumns[m_category]);
            break;
        case 'Y':
            values << QString::number(m_dm.login.WorkYear);
            break;
        case 'F':
            values << qualifiedName(step.field);
            break;
        case 'f':
            values << bareName(step.field);
            break;
        case 'K':
            // Falls back to the bare field name when the code table's column is named like the
            // field.
            values << (step.codeColumn ? QString::fromLatin1(step.codeColumn) : bareName(step.field));
            break;
        case 'C':
            values << QString::fromLatin1(step.codeTable);
            break;
        case 'L':
            values << allowed.join(u',');
            break;
        }
    }
    // The rename runs over the filled text, so any value containing the student table names would
    // be renamed too.
    QString sql = fill(text, values);
    sql.replace(QStringLiteral("Stud_DYInfo"), QString::fromLatin1(m_population.infoTable));
    sql.replace(QStringLiteral("DZB_XS"), QString::fromLatin1(m_population.branchTable));
    return sql;
}

QString DataCheckRun::fieldTitle(const CheckStep& step) const {
    if (step.title) return QString::fromUtf8(step.title);
    // A field missing from the dictionary gives an empty title.
    return m_titles.value(bareName(step.field));
}

void DataCheckRun::run(int index, const std::function<void(const QString&)>& write) const {
    const CheckStep& step = *m_steps[size_t(index)];
    write(QString());
    write(fill(headingsOf(step.kind).check, {fieldTitle(step)}));
    // The result replaces whatever CDS_Temp held; the writers read it from there.
    m_dm.OpenSQL(m_dm.CDS_Temp(), statement(index));
    if (step.kind == CheckKind::Repeat)
        writeRepeats(step, write);
    else
        writeRows(step, write);
    m_dm.CDS_Temp().close();
}

void DataCheckRun::writeRows(const CheckStep& step, const std::function<void(const QString&)>& write) const {
    const RecordSet& answer = m_dm.CDS_Temp();
    // An empty answer reports only "OK".
    if (answer.isEmpty()) {
        write(QStringLiteral("     OK！"));
        return;
    }
    const QString title = fieldTitle(step);
    write(fill(headingsOf(step.kind).result, {title}));
    write(QStringLiteral("    ==党支部====%1====%2=====%3=====")
              .arg(m_titles.value(QStringLiteral("DY_ID")), m_titles.value(QStringLiteral("Name")), title));
    // The tested column is looked up by bare name, because the statements select a qualified field
    // under its bare name.
    const int branch = answer.requireField(u"ZB_Name"), id = answer.requireField(u"DY_ID"),
              name = answer.requireField(u"Name"), tested = answer.requireField(bareName(step.field));
    for (int r = 0; r < answer.rowCount(); ++r) {
        write(QStringLiteral("    %1    %2,   %3,   %4")
                  .arg(answer.displayText(r, branch), answer.displayText(r, id), answer.displayText(r, name),
                       answer.displayText(r, tested)));
    }
}

// Reports repeated names in two passes: the counts from the R statement, then the members behind
// them from a P statement opened on the same record set.
void DataCheckRun::writeRepeats(const CheckStep& step,
                                const std::function<void(const QString&)>& write) const {
    RecordSet& answer = m_dm.CDS_Temp();
    const int name = answer.requireField(u"Name"), count = answer.requireField(u"Cnt");
    // The R statements sort by count, highest first, so a top count of 1 or less means no name
    // repeats.
    if (answer.isEmpty() || answer.value(0, count).toInt() <= 1) {
        write(QStringLiteral("     OK！"));
        return;
    }
    QStringList names, counts;
    // For counts 3, 2, 1 the loop keeps the first two names and stops at the first count below 2.
    for (int r = 0; r < answer.rowCount() && answer.value(r, count).toInt() >= 2; ++r) {
        names << answer.value(r, name).text();
        counts << QString::number(answer.value(r, count).toInt());
    }
    // Each repeated name with its members (number, branch), so they can be found.
    m_dm.OpenSQL(answer, statementOf(step, byYear(step) ? P2 : P1, names));
    // The P statement replaced the answer, so the field indexes are looked up again.
    const int id = answer.requireField(u"DY_ID"), member = answer.requireField(u"Name"),
              branch = answer.requireField(u"ZB_Name");
    const QString nameTitle = m_titles.value(QStringLiteral("Name"));
    write(fill(headingsOf(CheckKind::Repeat).result, {nameTitle}));
    write(QStringLiteral("    ==%1=======重复次数====").arg(nameTitle));
    for (int i = 0; i < names.size(); ++i) {
        write(QStringLiteral("    %1      %2").arg(names[i], counts[i]));
        for (int r = 0; r < answer.rowCount(); ++r)
            if (gbk::compare(answer.value(r, member).text(), names[i]) == 0)
                write(QStringLiteral("        %1,   %2")
                          .arg(answer.displayText(r, id), answer.displayText(r, branch)));
    }
}

} // namespace corvexa::client
