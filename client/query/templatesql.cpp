/*
 * Turns wizard choices into SQL templates, each a statement plus a comment of bracketed headings
 * and their values. Field maps pair the titles the user picks with column expressions and a value
 * kind; they are built from the catalogue plus fixed fields per subject, and the select list,
 * conditions and ordering are all written by looking titles up in them. Condition rows are checked
 * by conditionFault (hard errors) and conditionNotice (a question), then joined by conditionText
 * into a parenthesised clause appended with AND. Static tables describe the eight member subjects,
 * the two populations and the four categories, and name the tables the statements join.
 */
#include "templatesql.h"

#include <QRegularExpression>

namespace corvexa::client::query {

namespace {

// Converts the UTF-8 literals of the static tables to QString.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Age as the difference of calendar years, whether or not the birthday has passed this year; its
// parenthesis makes FieldMap::add mark it a number.
const QString kAge = QStringLiteral("Year(GetDate())-Year(A.ChuShengRQ)");

// The comment: each line ended by a line break.
QString commentOf(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

QString dateLine(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// "'id1','id2'" of the checked branches.
QString quotedIds(const QStringList& ids) {
    // Each id is wrapped in single quotes as it stands and the results joined by commas: {"12",
    // "15"} gives '12','15'.
    QStringList quoted;
    for (const QString& id : ids)
        quoted << u'\'' + id + u'\'';
    return quoted.join(u',');
}

// Every catalogue column is taken from alias A, the member table. A trimmed type equal to one of
// the three number type names makes the field a Number; any other type is left to the two-argument
// add, which detects dates by the column name.
void addCatalogue(FieldMap& map, const QList<CatalogueField>& catalogue) {
    static const QStringList numbers = {QStringLiteral("逻辑"), QStringLiteral("整数"),
                                        QStringLiteral("数值")};
    for (const CatalogueField& f : catalogue) {
        if (numbers.contains(f.type.trimmed()))
            map.add(f.title, QStringLiteral("A.") + f.name, ValueKind::Number);
        else
            map.add(f.title, QStringLiteral("A.") + f.name);
    }
}

// The alias depends on the statement: the query maps put category columns under B, the statistics
// map under C, matching where each statement places the category table.
void addCategoryFields(FieldMap& map, Category category, QChar alias) {
    for (const auto& [title, column] : categoryText(category).fields)
        map.add(u8(title), QString(alias) + u'.' + QString::fromLatin1(column));
}

// A blank condition text adds nothing; otherwise it is wrapped so an Or between rows stays inside
// it instead of loosening the filters before it: "(x = 1) Or(y = 2) " becomes " AND ((x = 1) Or(y
// = 2) )".
QString conditionsPart(const QList<ConditionRow>& rows, const FieldMap& map) {
    const QString text = conditionText(rows, map);
    return text.trimmed().isEmpty() ? QString() : QStringLiteral(" AND (") + text + u')';
}

// simplified collapses runs of whitespace and the match ignores case, so "and   NOT" counts as
// "And Not".
bool isRelation(const QString& text) {
    static const QStringList words = {QStringLiteral("And"), QStringLiteral("Or"), QStringLiteral("And Not"),
                                      QStringLiteral("Or Not")};
    const QString simplified = text.simplified();
    for (const QString& w : words)
        if (simplified.compare(w, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Text that stays inside its own condition: quotes and parentheses pair up,
// and nothing outside a quoted text ends the statement or starts a comment.
bool staysInside(const QString& text) {
    // depth counts open parentheses outside quotes, while text in single quotes and names in
    // double quotes are skipped over. "IN ('a','b')" ends at depth 0 and passes; "= 'a' -- x", "=
    // (1" and "= [x]" are refused.
    int depth = 0;
    bool inText = false;
    bool inName = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inText) {
            if (c == u'\'') inText = false; // a doubled quote reopens at once
            continue;
        }
        if (inName) {
            if (c == u'"') inName = false;
            continue;
        }
        if (c == u'\'') {
            inText = true;
        } else if (c == u'"') {
            inName = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0) return false;
        } else if (c == u';' || c == u'[' || c == u']') {
            return false;
        } else if (i + 1 < text.size() &&
                   ((c == u'-' && text[i + 1] == u'-') || (c == u'/' && text[i + 1] == u'*'))) {
            return false;
        }
    }
    return depth == 0 && !inText && !inName;
}

// A value written as it stands (no quotes) and read as a number: 2023, -1.5.
bool isBareNumber(const QString& value) {
    // Optional sign, digits, optional fraction: "+3", "12." and "-1.5" match, ".5" and "1e3" do
    // not.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+(\.\d*)?$)"));
    return number.match(value).hasMatch();
}

// A date written without quotes: 2026-01-01, 2026/1/1, 2026.1.1, 20260101, 2026.
bool isBareDate(const QString& value) {
    // Four digits alone, four digits followed by four more, or a year with one- or two-digit month
    // and day after any of '-', '/' or '.'; the two separators need not match.
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}([-/.]\d{1,2}[-/.]\d{1,2}|\d{4})?$)"));
    return date.match(value).hasMatch();
}

// A word without quotes (张玲): the statement would read it as a column name.
bool isBareWord(const QString& value) {
    // A letter or underscore, then letters, digits or underscores: "abc1" matches and "1abc" does
    // not. NULL in any case is let through, so "= null" is not reported as text.
    static const QRegularExpression word(QStringLiteral(R"(^[\p{L}_][\p{L}\p{N}_]*$)"));
    return word.match(value).hasMatch() && value.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) != 0;
}

// An operator that needs a value after it (not "is null" and the like).
bool wantsValue(const QString& op) {
    // Only these comparison operators require a value; any other operator text may stand without
    // one.
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
                                            QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<="),
                                            QStringLiteral("!=")};
    return comparisons.contains(op.trimmed());
}

// The index of the last row that has a field.
int lastUsedRow(const QList<ConditionRow>& rows) {
    // Rows after this index are ignored by the checks and the statement text; with no used row the
    // result is -1 and their loops do not run.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        if (!rows[i].field.trimmed().isEmpty()) return i;
    return -1;
}

} // namespace

// A static list, so the pointers memberSubject returns stay valid for the program's life, as
// StatsWizard needs for the subject it keeps. Only the first subject has wideJoin set.
const QList<MemberSubject>& memberSubjects() {
    static const QList<MemberSubject> subjects = {
        {"XS", Population::Students, Category::Current, true},
        {"XSYS", Population::Students, Category::Candidates, false},
        {"XSXZ", Population::Students, Category::Added, false},
        {"XSJS", Population::Students, Category::Left, false},
        {"ZG", Population::Staff, Category::Current, false},
        {"ZGYS", Population::Staff, Category::Candidates, false},
        {"ZGXZ", Population::Staff, Category::Added, false},
        {"ZGJS", Population::Staff, Category::Left, false},
    };
    return subjects;
}

const MemberSubject* memberSubject(const QString& code) {
    // Exact, case-sensitive match on the code: "ZGXZ" finds a staff subject, "DZB" finds none and
    // gives nullptr.
    for (const MemberSubject& s : memberSubjects())
        if (code == QLatin1String(s.code)) return &s;
    return nullptr;
}

const PopulationText& populationText(Population population) {
    // The staff statistics' some-branches line has no colon.
    static const PopulationText students{"学生",
                                         "Stud_DYInfo",
                                         "DZB_XS",
                                         "CDS_XS_DZB",
                                         2,
                                         "Stud",
                                         "本二级党组织所有的学生党支部",
                                         "本二级党组织部分选定的学生党支部：",
                                         "本二级党组织全部学生支部",
                                         "本二级党组织选定的学生支部："};
    static const PopulationText staff{"职工",
                                      "Staff_DYInfo",
                                      "DZB_ZG",
                                      "CDS_ZG_DZB",
                                      3,
                                      "Staff",
                                      "本二级党组织所有的职工党支部",
                                      "本二级党组织部分选定的职工党支部：",
                                      "本二级党组织全部职工支部",
                                      "本二级党组织选定的职工支部"};
    // Any population other than Students gets the staff texts.
    return population == Population::Students ? students : staff;
}

const CategoryText& categoryText(Category category) {
    static const CategoryText texts[] = {
        {"XianYou", "", {}},
        {"YuSen", "预审", {{"预审时间", "YuSenRQ"}}},
        {"XinZen", "新增", {{"新增时间", "XinZenRQ"}, {"新增类型", "XinZenLX"}}},
        {"JianSao", "减少", {{"减少时间", "JianSaoRQ"}, {"减少类型", "JianSaoLX"}}},
    };
    // Indexed by the category's integer value, so the entries' order must agree with the
    // enumerators'; the first entry has an empty text and adds no fields.
    return texts[int(category)];
}

QString categoryTable(const MemberSubject& subject) {
    // The category table's name is the population's prefix and the category's table text joined by
    // an underscore.
    return QString::fromLatin1(populationText(subject.population).prefix) + u'_' +
           QString::fromLatin1(categoryText(subject.category).table);
}

static QString subjectWords(const MemberSubject& subject) {
    return u8(populationText(subject.population).word) + u8(categoryText(subject.category).word) +
           QStringLiteral("党员");
}

QString queryBanner(const MemberSubject& subject) {
    return subjectWords(subject) + QStringLiteral("情况查询向导");
}
QString queryTitle(const MemberSubject& subject) {
    return subjectWords(subject) + QStringLiteral("情况查询");
}
QString statsBanner(const MemberSubject& subject) {
    return subjectWords(subject) + QStringLiteral("数据统计向导");
}
QString statsTitle(const MemberSubject& subject) {
    return subjectWords(subject) + QStringLiteral("情况统计");
}

QString personCaption(bool deputy) {
    return deputy ? QStringLiteral("副书记个人信息") : QStringLiteral("书记个人信息");
}

QString branchKindCaption(Population p) {
    return u8(populationText(p).word) + QStringLiteral("党支部");
}

// ---- field maps -------------------------------------------------------------

void FieldMap::add(const QString& title, const QString& expression) {
    static const QRegularExpression dateColumn(QStringLiteral(R"(^\w+\.\w+RQ$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Kind by the expression's form: a parenthesis means a computed number, as kAge; an
    // alias.column ending in RQ, in any case, is a date, so "C.ZB_HuanJieRQ" and "B.XinZenRQ" are
    // dates and "B.XinZenLX" is text.
    ValueKind kind = ValueKind::Text;
    if (expression.contains(u'('))
        kind = ValueKind::Number; // 年龄
    else if (dateColumn.match(expression).hasMatch())
        kind = ValueKind::Date;
    add(title, expression, kind);
}

void FieldMap::add(const QString& title, const QString& expression, ValueKind kind) {
    // A duplicate title adds a second entry; expression and contains find the first, and titles
    // lists both.
    m_entries.append({title, expression});
    m_kinds.insert(title, kind);
}

QString FieldMap::expression(const QString& title) const {
    for (const auto& [t, e] : m_entries)
        if (t == title) return e;
    // An unknown title gives an empty expression; the fault checks call contains before any
    // statement text is built from rows.
    return {};
}

bool FieldMap::contains(const QString& title) const {
    for (const auto& entry : m_entries)
        if (entry.first == title) return true;
    return false;
}

QStringList FieldMap::titles() const {
    QStringList out;
    for (const auto& entry : m_entries)
        out << entry.first;
    return out;
}

QStringList FieldMap::lines() const {
    QStringList out;
    for (const auto& [t, e] : m_entries)
        out << t + u'=' + e;
    return out;
}

FieldMap memberQueryMap(const MemberSubject& subject, const QList<CatalogueField>& catalogue) {
    FieldMap map;
    // An empty catalogue gives an empty map, and so empty field lists in the wizards. Aliases
    // follow memberQuery: D the organization list, B the category table, C the branch table.
    if (catalogue.isEmpty()) return map;
    map.add(QStringLiteral("二级党组织"), QStringLiteral("D.DZZ_Name"));
    map.add(QStringLiteral("党支部编号"), QStringLiteral("B.DZB_ID"));
    map.add(QStringLiteral("党支部"), QStringLiteral("C.ZB_Name"));
    addCatalogue(map, catalogue);
    addCategoryFields(map, subject.category, u'B');
    map.add(QStringLiteral("年龄"), kAge);
    return map;
}

FieldMap branchQueryMap(const QList<CatalogueField>& catalogue) {
    FieldMap map;
    if (catalogue.isEmpty()) return map;
    // Aliases follow branchQuery: B the organization list, C the branch table, A the member joined
    // as secretary or deputy.
    map.add(QStringLiteral("党总支编号"), QStringLiteral("B.DZZ_ID"));
    map.add(QStringLiteral("党总支"), QStringLiteral("B.DZZ_Name"));
    map.add(QStringLiteral("党支部编号"), QStringLiteral("C.ZB_ID"));
    map.add(QStringLiteral("党支部"), QStringLiteral("C.ZB_Name"));
    map.add(QStringLiteral("书记"), QStringLiteral("C.ZB_ShuJi"));
    map.add(QStringLiteral("副书记"), QStringLiteral("C.ZB_FuShuJi"));
    map.add(QStringLiteral("换届日期"), QStringLiteral("C.ZB_HuanJieRQ"));
    addCatalogue(map, catalogue);
    map.add(QStringLiteral("年龄"), kAge);
    return map;
}

FieldMap memberStatsMap(const MemberSubject& subject, const QList<CatalogueField>& catalogue) {
    FieldMap map;
    if (catalogue.isEmpty()) return map;
    // Aliases follow memberStatistics, where the category table is C, so the branch id and the
    // category fields come from C.
    map.add(QStringLiteral("党支部编号"), QStringLiteral("C.DZB_ID"));
    addCatalogue(map, catalogue);
    addCategoryFields(map, subject.category, u'C');
    map.add(QStringLiteral("年龄"), kAge);
    return map;
}

FieldMap secretaryStatsMap(const QList<CatalogueField>& catalogue) {
    FieldMap map;
    if (catalogue.isEmpty()) return map;
    // Only the member's own columns and age: the secretaries' statistics join no category table.
    addCatalogue(map, catalogue);
    map.add(QStringLiteral("年龄"), kAge);
    return map;
}

// ---- rows -------------------------------------------------------------------

QString conditionFault(const QList<ConditionRow>& rows, const FieldMap& map) {
    // Rows are checked up to the last one with a field, skipping blank-field rows between, and the
    // first problem is returned with its row counted from 1. Per row, in order: a known field, an
    // operator, quotes and parentheses pairing over operator and value together, a value where the
    // operator needs one, no unquoted date on a date field, no unquoted word, then a valid
    // relation on every row but the last. An empty result means no fault.
    const int last = lastUsedRow(rows);
    for (int i = 0; i <= last; ++i) {
        const ConditionRow& r = rows[i];
        const QString field = r.field.trimmed();
        if (field.isEmpty()) continue;
        const int n = i + 1;
        if (!map.contains(field))
            return QStringLiteral("第%1行查询条件的字段“%2”不是可选的字段，请从下拉列表中选择。")
                .arg(n)
                .arg(field);
        if (r.op.trimmed().isEmpty())
            return QStringLiteral("第%1行查询条件没有填写条件（=、<>、>、<、>=、<= 等）。").arg(n);
        if (!staysInside(r.op + u' ' + r.value))
            return QStringLiteral(
                       "第%1行查询条件的条件值“%2”中引号或括号不配对，或含有不能用在条件中的符号。")
                .arg(n)
                .arg(r.op + u' ' + r.value);
        const QString value = r.value.trimmed();
        if (value.isEmpty() && wantsValue(r.op))
            return QStringLiteral("第%1行查询条件没有填写条件值。").arg(n);
        // Only fields of kind Date are checked for unquoted dates; the unquoted-word check below
        // applies to any field.
        if (map.kind(field) == ValueKind::Date && isBareDate(value))
            return QStringLiteral("第%1行查询条件的“%2”是日期：日期要写在引号中，例如 '2026-01-01'。")
                .arg(n)
                .arg(field);
        if (isBareWord(value))
            return QStringLiteral("第%1行查询条件的条件值 %2 是文字，文字要写在引号中，例如 '%2'。")
                .arg(n)
                .arg(value);
        // With fields in rows 1 and 3 and row 2 blank, row 1 must have a relation, row 3 need not,
        // and row 2 is skipped.
        if (i == last) break; // its relation joins nothing and is left out
        if (r.relation.trimmed().isEmpty())
            return QStringLiteral("第%1行查询条件后面还有条件，请选择条件关系（And、Or、And Not、Or Not）。")
                .arg(n);
        if (!isRelation(r.relation))
            return QStringLiteral("第%1行查询条件的条件关系“%2”无效，只能是 And、Or、And Not 或 Or Not。")
                .arg(n)
                .arg(r.relation);
    }
    return {};
}

// Only fields of kind Text with an unquoted number raise the question, and only the first such row
// is asked about; number and date fields never are.
QString conditionNotice(const QList<ConditionRow>& rows, const FieldMap& map) {
    const int last = lastUsedRow(rows);
    for (int i = 0; i <= last; ++i) {
        const QString field = rows[i].field.trimmed();
        const QString value = rows[i].value.trimmed();
        if (field.isEmpty() || map.kind(field) != ValueKind::Text || !isBareNumber(value)) continue;
        return QStringLiteral("第%1行查询条件把文字字段“%2”与数值 %3 比较：只有内容是数字的记录按数值比较，"
                              "其他内容（例如“%3级”）的记录都不符合条件。\n\n"
                              "如果要按文字比较，请把值写在引号中，例如 '%3'。\n\n是否按数值比较继续？")
            .arg(i + 1)
            .arg(field, value);
    }
    return {};
}

// Unlike the condition checks, every row is looked at; blank fields are skipped and only unknown
// titles are reported.
QString orderFault(const QList<OrderRow>& rows, const FieldMap& map) {
    for (int i = 0; i < rows.size(); ++i) {
        const QString field = rows[i].field.trimmed();
        if (!field.isEmpty() && !map.contains(field))
            return QStringLiteral("第%1行排序原则的字段“%2”不是可选的字段，请从下拉列表中选择。")
                .arg(i + 1)
                .arg(field);
    }
    return {};
}

// Each used row becomes "(expression op value) relation", the last row's relation dropped. Two age
// rows "> 30 And" and "< 40 Or" give "(Year(GetDate())-Year(A.ChuShengRQ) > 30)
// And(Year(GetDate())-Year(A.ChuShengRQ) < 40) ".
QString conditionText(const QList<ConditionRow>& rows, const FieldMap& map) {
    const int last = lastUsedRow(rows);
    QString text;
    for (int i = 0; i <= last; ++i) {
        const ConditionRow& r = rows[i];
        const QString field = r.field.trimmed();
        if (field.isEmpty()) continue;
        const QString relation = i == last ? QString() : r.relation;
        text += u'(' + map.expression(field) + u' ' + r.op + u' ' + r.value + QStringLiteral(") ") + relation;
    }
    return text;
}

QString orderText(const QList<OrderRow>& rows, const FieldMap& map) {
    QStringList keys;
    for (const OrderRow& r : rows) {
        const QString field = r.field.trimmed();
        if (field.isEmpty()) continue;
        // Only the text 降序 gives DESC; any other direction, blank included, sorts ascending, so 年龄
        // descending gives " ORDER BY  Year(GetDate())-Year(A.ChuShengRQ) DESC".
        keys << map.expression(field) + (r.direction == QStringLiteral("降序") ? QStringLiteral(" DESC")
                                                                               : QStringLiteral(" ASC"));
    }
    return keys.isEmpty() ? QString() : QStringLiteral(" ORDER BY  ") + keys.join(u',');
}

// A title stays bare only when it starts with a letter, underscore or non-ASCII character,
// continues with those or digits, and holds at least one non-ASCII character. "党支部" stays bare;
// "Name" becomes "[Name]", "年龄(岁)" is bracketed for its parentheses, "a]b" becomes "[a]]b]", and
// an empty title "[]".
QString columnAlias(const QString& title) {
    auto nameStart = [](QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 0x7F; };
    bool plain = !title.isEmpty() && nameStart(title[0]);
    bool ascii = true;
    for (QChar c : title) {
        plain = plain && (nameStart(c) || c.isDigit());
        ascii = ascii && c.unicode() <= 0x7F;
    }
    // A plain ASCII word could be a keyword of the statement; brackets keep it a name.
    if (plain && !ascii) return title;
    QString inner = title;
    return u'[' + inner.replace(u']', QStringLiteral("]]")) + u']';
}

static QString selectList(const QStringList& output, const FieldMap& map) {
    // Each output title becomes "expression AS alias", in the order given, joined by commas.
    QStringList items;
    for (const QString& title : output)
        items << map.expression(title) + QStringLiteral(" AS ") + columnAlias(title);
    return items.join(u',');
}

// ---- templates --------------------------------------------------------------

Template memberQuery(const MemberSubject& subject, const FieldMap& map, const QueryChoices& c) {
    // The comment gives the type, the date and the scope: all branches, or the chosen ones
    // followed by their names. The statement joins member, category, branch and organization
    // tables; the *= join keeps category rows whose branch is not found, and the scope filters
    // either by the organization or by the branch ids.
    const PopulationText& p = populationText(subject.population);
    QStringList lines = {QStringLiteral("[查询类型]"),     queryTitle(subject), QString(),
                         QStringLiteral("[模版建立日期]"), dateLine(c.today),   QString(),
                         QStringLiteral("[查询范围]")};
    QString scope;
    if (c.scope.state == Scope::All) {
        scope = QStringLiteral(" AND D.DZZ_ID='") + c.dzzId + QStringLiteral("' ");
        lines << u8(p.queryAll);
    } else {
        lines << u8(p.querySome) << c.scope.names;
        scope = QStringLiteral("AND B.DZB_ID IN (") + quotedIds(c.scope.ids) + QStringLiteral(") ");
    }
    QString sql = QStringLiteral("Select ") + selectList(c.output, map) + QStringLiteral(" FROM ") +
                  QString::fromLatin1(p.memberTable) + QStringLiteral(" A, ") + categoryTable(subject) +
                  QStringLiteral(" B, ") + QString::fromLatin1(p.branchTable) +
                  QStringLiteral(" C,DZZ_List D WHERE A.DY_ID=B.DY_ID ") +
                  (subject.wideJoin ? QStringLiteral(" ") : QString()) +
                  QStringLiteral(" AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID ") + scope;
    sql += conditionsPart(c.conditions, map) + orderText(c.order, map);
    return {sql, commentOf(lines)};
}

static const char* personColumn(bool deputy) {
    return deputy ? "ZB_FuShuJiID" : "ZB_ShuJiID";
}

// The branch table is joined to the member through the secretary or deputy column with *=, so a
// branch without that person still gives a row. The scope filters by organization or by branch
// ids.
Template branchQuery(const BranchChoice& branch, const FieldMap& map, const QueryChoices& c) {
    const PopulationText& p = populationText(branch.population);
    QStringList lines = {QStringLiteral("[查询类型]"),
                         branchKindCaption(branch.population) + QStringLiteral("设置情况查询"),
                         QString(),
                         QStringLiteral("[查询对象]"),
                         personCaption(branch.deputy),
                         QString(),
                         QStringLiteral("[模版建立日期]"),
                         dateLine(c.today),
                         QString(),
                         QStringLiteral("[查询党总支范围]")};
    QString scope;
    if (c.scope.state == Scope::All) {
        lines << QStringLiteral("下属全部") + branchKindCaption(branch.population);
        scope = QStringLiteral(" AND C.DZZ_ID = '") + c.dzzId + u'\'';
    } else {
        scope = QStringLiteral(" AND C.ZB_ID IN (") + quotedIds(c.scope.ids) + QStringLiteral(") ");
    }
    QString sql = QStringLiteral("Select ") + selectList(c.output, map) + QStringLiteral(" FROM ") +
                  QString::fromLatin1(p.memberTable) + QStringLiteral(" A, DZZ_List B,") +
                  QString::fromLatin1(p.branchTable) + QStringLiteral(" C  WHERE C.") +
                  QString::fromLatin1(personColumn(branch.deputy)) +
                  QStringLiteral("*=A.DY_ID AND B.DZZ_ID=C.DZZ_ID ") + scope;
    sql += conditionsPart(c.conditions, map) + orderText(c.order, map);
    return {sql, commentOf(lines)};
}

// People are counted by their key: Count of the grouping expression would
// give 0 for the group whose value is empty.
static const QString kCounted = QStringLiteral("Count(A.DY_ID) AS 人数");

// Groups the people by the chosen expression; perBranch adds the branch name as first column and
// first grouping key. For 年龄 per branch: "SELECT B.ZB_Name AS 党支部, <age> AS 年龄, Count(A.DY_ID) AS
// 人数 FROM ... GROUP BY B.ZB_Name,<age> ORDER BY B.ZB_Name,<age>". The organization filter is
// always added; chosen branches add their ids.
Template memberStatistics(const MemberSubject& subject, const FieldMap& map, const StatsChoices& c) {
    const PopulationText& p = populationText(subject.population);
    QStringList lines = {QStringLiteral("[统计类型]"),
                         statsTitle(subject),
                         QString(),
                         QStringLiteral("[模版建立日期]"),
                         dateLine(c.today),
                         QString(),
                         QStringLiteral("[统计字段]"),
                         c.group,
                         QString(),
                         QStringLiteral("[统计方式]"),
                         c.perBranch ? QStringLiteral("分别统计") : QStringLiteral("总体统计"),
                         QString(),
                         QStringLiteral("[统计范围]")};
    // Starts as one space so the FROM text stays spaced when all branches are counted.
    QString scope = QStringLiteral(" ");
    if (c.scope.state == Scope::All) {
        lines << u8(p.statsAll);
    } else {
        lines << u8(p.statsSome) << c.scope.names;
        scope = QStringLiteral("AND C.DZB_ID IN (") + quotedIds(c.scope.ids) + u')';
    }
    // The grouping title is one the wizard's list offered from this same map.
    const QString e = map.expression(c.group);
    // Every subject counts the people whose branch has no row, under an empty branch name.
    const QString join = QStringLiteral("C.DZB_ID*=B.ZB_ID");
    const QString from = QStringLiteral(" FROM ") + QString::fromLatin1(p.memberTable) +
                         QStringLiteral(" A, ") + QString::fromLatin1(p.branchTable) +
                         QStringLiteral(" B, ") + categoryTable(subject) +
                         QStringLiteral(" C WHERE  C.DY_ID=A.DY_ID AND ") + join + u' ' + scope +
                         QStringLiteral(" AND C.DZZ_ID='") + c.dzzId + u'\'';
    const QString head =
        c.perBranch ? QStringLiteral("SELECT B.ZB_Name AS 党支部, ") : QStringLiteral("SELECT  ");
    QString sql = head + e + QStringLiteral(" AS ") + columnAlias(c.group) + QStringLiteral(", ") + kCounted +
                  from + conditionsPart(c.conditions, map);
    if (c.perBranch)
        sql += QStringLiteral(" GROUP BY B.ZB_Name,") + e + QStringLiteral(" ORDER BY B.ZB_Name,") + e;
    else
        sql += QStringLiteral(" GROUP BY ") + e + QStringLiteral(" ORDER BY ") + e;
    return {sql, commentOf(lines)};
}

// No scope choice: branches are limited only by the organization and the conditions. The branch
// table is joined with =* on the secretary or deputy column, so a branch without that person still
// gives a row; Count(A.DY_ID) counts 0 for it, under an empty group value that the statistics
// frame shows as （空）.
Template secretaryStatistics(const BranchChoice& branch, const FieldMap& map, const StatsChoices& c) {
    const PopulationText& p = populationText(branch.population);
    const QStringList lines = {QStringLiteral("[统计类型]"),
                               QStringLiteral("党支部书记统计"),
                               QString(),
                               QStringLiteral("[模版建立日期]"),
                               dateLine(c.today),
                               QString(),
                               QStringLiteral("[支部类型]"),
                               branchKindCaption(branch.population),
                               QString(),
                               QStringLiteral("[统计对象]"),
                               personCaption(branch.deputy),
                               QString(),
                               QStringLiteral("[统计字段]"),
                               c.group};
    const QString e = map.expression(c.group);
    QString sql = QStringLiteral("SELECT ") + e + QStringLiteral(" AS ") + columnAlias(c.group) +
                  QStringLiteral(", ") + kCounted + QStringLiteral(" FROM ") +
                  QString::fromLatin1(p.memberTable) + QStringLiteral(" A, ") +
                  QString::fromLatin1(p.branchTable) + QStringLiteral(" C  WHERE A.DY_ID=*C.") +
                  QString::fromLatin1(personColumn(branch.deputy)) + QStringLiteral(" AND C.DZZ_ID='") +
                  c.dzzId + u'\'' + conditionsPart(c.conditions, map) + QStringLiteral(" GROUP BY ") + e +
                  QStringLiteral(" ORDER BY ") + e;
    return {sql, commentOf(lines)};
}

} // namespace corvexa::client::query
