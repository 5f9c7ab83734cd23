/*
 * Builds the due-item rules once (each with a kind, the right it needs, a caption, what it opens,
 * a statement and an optional cutoff function) by filling one template per population and adding
 * the graduate rules. dueItems reads the login's three rights, runs each granted rule's statement
 * with the request's options, and flattens all results into one RowSet. Each rule contributes a
 * header row with its item count, followed by one row per item, in rule order.
 */
#include "duerules.h"

namespace corvexa::server {
namespace {

// The rules of one population, written once: {P} the member tables' prefix,
// {B} the branch table, {C} the population's code, {N} its word, {R} the right.
struct RuleText {
    const char* kind;
    const char* caption;
    const char* opens;
    const char* statement;
    // Computes the :ALimit date from today; null for rules whose statement has no :ALimit.
    QDate (*limit)(const QDate& today);
};

// Prepended to every population statement that does not start with "Select"; those statements
// continue with their Since column.
const char* const kMember =
    "Select A.DY_ID AS ItemID, A.Name AS ItemName, B.DZB_ID AS BranchID, C.ZB_Name AS BranchName, ";

// The cutoffs compare with "<": Probation lists rows dated more than 335 (366-30-1) days back,
// PreReview more than 122 days, Election more than three years, and NoReceipt 90 days or more
// (limit at 89).
const RuleText kPopulationRules[] = {
    // The probation year ends on its 366th day; shown from 30 days before.
    {"{C}_Probation", "预备期已满一年或30天内期满的{N}预备党员", "{C}:XY",
     "A.RuDangRQ AS Since from {P}DYInfo A, {P}XianYou B, {B} C where A.DY_ID=B.DY_ID and B.DZB_ID*=C.ZB_ID "
     "and B.DZZ_ID=:ADZZ_ID and (A.DangYuanLX is null or A.DangYuanLX<>'正式') and A.RuDangRQ<:ALimit "
     "order by A.RuDangRQ, A.DY_ID",
     [](const QDate& today) { return today.addDays(-(366 - 30 - 1)); }},
    {"{C}_PreReview", "预审超过4个月的{N}预审党员", "{C}:YS",
     "B.YuSenRQ AS Since from {P}DYInfo A, {P}YuSen B, {B} C where A.DY_ID=B.DY_ID and B.DZB_ID*=C.ZB_ID "
     "and B.DZZ_ID=:ADZZ_ID and B.YuSenRQ<:ALimit order by B.YuSenRQ, A.DY_ID",
     [](const QDate& today) { return today.addDays(-122); }},
    {"{C}_Election", "换届超过3年或没有换届日期的{N}党支部", "{C}:ZB",
     "Select ZB_ID AS ItemID, ZB_Name AS ItemName, ZB_ID AS BranchID, ZB_Name AS BranchName, "
     "ZB_HuanJieRQ AS Since from {B} where DZZ_ID=:ADZZ_ID and (ZB_HuanJieRQ is null or "
     "ZB_HuanJieRQ<:ALimit) order by ZB_Index, ZB_ID",
     [](const QDate& today) { return today.addYears(-3); }},
    {"{C}_NoReceipt", "减少90天后仍未收到回执的{N}党员", "{C}:JS",
     "B.JianSaoRQ AS Since from {P}DYInfo A, {P}JianSao B, {B} C where A.DY_ID=B.DY_ID and "
     "B.DZB_ID*=C.ZB_ID and B.DZZ_ID=:ADZZ_ID and Year(B.JianSaoRQ)=:AYear and B.JianSaoRQ<:ALimit and "
     "(A.HuiZhi is null or A.HuiZhi=0) order by B.JianSaoRQ, A.DY_ID",
     [](const QDate& today) { return today.addDays(-89); }},
    {"{C}_MobileNoContact", "没有任何联系方式的{N}流动党员", "{C}:LD",
     "A.LiuChuRQ AS Since from {P}DYInfo A, {P}XianYou B, {B} C where A.DY_ID=B.DY_ID and "
     "B.DZB_ID*=C.ZB_ID and B.DZZ_ID=:ADZZ_ID and A.isLiuDong=1 and (A.LX_TEL is null or A.LX_TEL='') and "
     "(A.LX_Mobile is null or A.LX_Mobile='') and (A.LX_Mail is null or A.LX_Mail='') order by A.DY_ID",
     nullptr},
};

// Graduates of the work year whose transfer is not finished. The program
// keeps no date of a printed letter; the letter goes out when the graduate
// leaves, so the graduation date stands for it.
const char* const kGraduate =
    "Select A.DY_ID AS ItemID, A.Name AS ItemName, G.DZB_ID AS BranchID, C.ZB_Name AS BranchName, "
    "A.BiYeRQ AS Since from Stud_BiYe G, Stud_DYInfo A, DZB_XS C where G.DY_ID=A.DY_ID and "
    "G.DZB_ID*=C.ZB_ID and G.DZZ_ID=:ADZZ_ID and G.NianDu=:AYear and ";

// These statements are conditions appended to kGraduate, followed by a fixed order by.
const RuleText kGraduateRules[] = {
    {"BYS_NoUnit", "没有接收单位的毕业生", "BYS", "(A.QianYueDW is null or A.QianYueDW='')", nullptr},
    {"BYS_NoLetterNo", "没有学校介绍信编号的毕业生", "BYS", "(G.XiaoNeiID is null or G.XiaoNeiID='')",
     nullptr},
    {"BYS_NoReceipt", "介绍信发出超过90天仍未收到回执的毕业生", "BYS",
     "G.XiaoNeiID<>'' and A.BiYeRQ<:ALimit and (A.HuiZhi is null or A.HuiZhi=0)",
     [](const QDate& today) { return today.addDays(-89); }},
};

// Gives five rules for each of the two populations, then three graduate rules: thirteen in that
// order.
std::vector<DueRule> buildRules() {
    struct Population {
        const char *code, *word, *prefix, *branches, *right;
    };
    const Population populations[] = {{"XS", "学生", "Stud_", "DZB_XS", "GL_XueSheng"},
                                      {"ZG", "职工", "Staff_", "DZB_ZG", "GL_ZhiGong"}};
    std::vector<DueRule> rules;
    for (const Population& p : populations) {
        // Fills kind, caption, opens and statement; the right is taken as it stands from the
        // population.
        auto fill = [&p](QString text) {
            return text.replace(QStringLiteral("{C}"), QLatin1String(p.code))
                .replace(QStringLiteral("{N}"), QString::fromUtf8(p.word))
                .replace(QStringLiteral("{P}"), QLatin1String(p.prefix))
                .replace(QStringLiteral("{B}"), QLatin1String(p.branches));
        };
        for (const RuleText& r : kPopulationRules) {
            QString statement = QString::fromUtf8(r.statement);
            // Election is already a whole select and is left as it is; the others get kMember in
            // front.
            if (!statement.startsWith(u"Select")) statement.prepend(QString::fromUtf8(kMember));
            rules.push_back({fill(QString::fromUtf8(r.kind)), QString::fromLatin1(p.right),
                             fill(QString::fromUtf8(r.caption)), fill(QString::fromUtf8(r.opens)),
                             fill(statement), r.limit});
        }
    }
    // Graduate rules have no placeholders and all need the GL_BiYeSh right.
    for (const RuleText& r : kGraduateRules)
        rules.push_back({QString::fromUtf8(r.kind), QStringLiteral("GL_BiYeSh"), QString::fromUtf8(r.caption),
                         QString::fromUtf8(r.opens),
                         QString::fromUtf8(kGraduate) + QString::fromUtf8(r.statement) +
                             QStringLiteral(" order by G.DZB_ID, A.DY_ID"),
                         r.limit});
    return rules;
}

} // namespace

const std::vector<DueRule>& dueRules() {
    // Built on the first call; a static local is initialized exactly once, even when threads call
    // concurrently.
    static const std::vector<DueRule> rules = buildRules();
    return rules;
}

bool dueItems(db::Database& db, sql::Translator& tr, const DueRequest& request, wire::RowSet& out,
              QString* error) {
    // The login's rights, from its own row.
    const db::QueryResult rights = db.run(
        *tr.translate(
            QStringLiteral("Select GL_XueSheng,GL_ZhiGong,GL_BiYeSh from DZZ_Users where UserID=:AUser"),
            request.options),
        {request.userId});
    // A missing user row gives its own message; a failed query gives the database's error.
    if (!rights.ok || rights.rows.empty()) {
        if (error) *error = rights.ok ? QStringLiteral("找不到当前用户") : rights.error;
        return false;
    }
    const QStringList rightNames = {QStringLiteral("GL_XueSheng"), QStringLiteral("GL_ZhiGong"),
                                    QStringLiteral("GL_BiYeSh")};
    using T = Value::Type;
    // Header rows fill the first four columns; item rows fill Kind, Caption, Opens and the last
    // five.
    out.columns = {{QStringLiteral("Kind"), T::Text},     {QStringLiteral("Caption"), T::Text},
                   {QStringLiteral("Opens"), T::Text},    {QStringLiteral("ItemCount"), T::Int},
                   {QStringLiteral("ItemID"), T::Text},   {QStringLiteral("ItemName"), T::Text},
                   {QStringLiteral("BranchID"), T::Text}, {QStringLiteral("BranchName"), T::Text},
                   {QStringLiteral("Since"), T::DateTime}};
    out.rows.clear();
    for (const DueRule& rule : dueRules()) {
        // rightNames follows the order of the rights select, so each rule's right picks its own
        // column.
        const QVariant granted = rights.rows.front()[size_t(rightNames.indexOf(rule.right))];
        if (!granted.toBool()) continue;
        const auto t = tr.translate(rule.statement, request.options);
        if (!t->ok) {
            if (error) *error = rule.kind + QStringLiteral(": ") + t->error.describe(rule.statement);
            return false;
        }
        std::vector<QVariant> params;
        // Values are bound in the translator's parameter order; in the statements above, only
        // rules with a limit function use a name other than ADZZ_ID and AYear, so limit is only
        // called where it is set.
        for (const QString& name : t->parameters) {
            if (name.compare(u"ADZZ_ID", Qt::CaseInsensitive) == 0)
                params.push_back(request.dzzId);
            else if (name.compare(u"AYear", Qt::CaseInsensitive) == 0)
                params.push_back(request.year);
            else
                params.push_back(rule.limit(request.today).toString(Qt::ISODate));
        }
        const db::QueryResult r = db.run(*t, params);
        if (!r.ok) {
            if (error) *error = r.error;
            return false;
        }
        // The header row carries the number of items; its last five cells stay empty.
        out.rows.append({Value::fromText(rule.kind),
                         Value::fromText(rule.caption),
                         Value::fromText(rule.opens),
                         Value::fromInt(qint64(r.rows.size())),
                         {},
                         {},
                         {},
                         {},
                         {}});
        for (const auto& row : r.rows) {
            QList<Value> cells = {
                Value::fromText(rule.kind), Value::fromText(rule.caption), Value::fromText(rule.opens), {}};
            // The first five result columns become the wire types of output columns 4 to 8;
            // ItemCount stays empty on item rows.
            for (size_t c = 0; c < 5; ++c)
                cells.append(db::wireValue(row[c], out.columns[qsizetype(c) + 4].type));
            out.rows.append(cells);
        }
    }
    return true;
}

} // namespace corvexa::server
