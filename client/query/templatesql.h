#pragma once
// What the query and statistics wizards make of the user's choices: the field
// maps, the checks of the condition and ordering rows, and the SQL text and
// comment of a template. Plain values in, plain text out, so every subject's
// statement can be read and tested without a screen.
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace corvexa::client::query {

enum class Population { Students, Staff };
enum class Category { Current, Candidates, Added, Left };

// One member subject: a population and a member category. Query templates
// are typed by code, statistics templates by "TJ" + code.
struct MemberSubject {
    const char* code; // "XS" … "ZGJS"
    Population population;
    Category category;
    bool wideJoin; // the query's join piece ends in two blanks (students' current members)
};
const QList<MemberSubject>& memberSubjects();
// Null when the code names no member subject.
const MemberSubject* memberSubject(const QString& code);

// What differs between the populations.
struct PopulationText {
    const char* word;        // 学生 / 职工
    const char* memberTable; // Stud_DYInfo / Staff_DYInfo
    const char* branchTable; // DZB_XS / DZB_ZG
    const char* branchSet;   // CDS_XS_DZB / CDS_ZG_DZB
    int nodeType;            // 2 / 3
    const char* prefix;      // Stud / Staff: the category tables' prefix
    const char* queryAll;
    const char* querySome;
    const char* statsAll;
    const char* statsSome;
};
const PopulationText& populationText(Population population);

// The category table's name without its prefix, its word in the captions and
// its own fields (title, column).
struct CategoryText {
    const char* table; // XianYou, YuSen, XinZen, JianSao
    const char* word;  // "", 预审, 新增, 减少
    QList<QPair<const char*, const char*>> fields;
};
const CategoryText& categoryText(Category category);

QString categoryTable(const MemberSubject& subject);
QString queryBanner(const MemberSubject& subject);
QString queryTitle(const MemberSubject& subject);
QString statsBanner(const MemberSubject& subject);
QString statsTitle(const MemberSubject& subject);

// What a field's values are, as a condition compares them.
enum class ValueKind { Text, Number, Date };

// The ordered titles and expressions of a wizard.
class FieldMap {
public:
    // The kind follows from the expression (a function is a number, a column
    // ending in RQ a date, any other column text) unless given.
    void add(const QString& title, const QString& expression);
    void add(const QString& title, const QString& expression, ValueKind kind);
    ValueKind kind(const QString& title) const { return m_kinds.value(title, ValueKind::Text); }
    // Empty when the title is not in the map.
    QString expression(const QString& title) const;
    bool contains(const QString& title) const;
    QStringList titles() const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    // "title=expression" lines, as the map is kept.
    QStringList lines() const;

private:
    QList<QPair<QString, QString>> m_entries;
    QHash<QString, ValueKind> m_kinds;
};

// A row of the field catalogue of a member table.
struct CatalogueField {
    QString title;
    QString name;
    QString type; // FldType: "文本", "日期", "逻辑", "整数", "数值"…
};

// The maps of the four kinds of wizard. An empty catalogue gives an empty map.
FieldMap memberQueryMap(const MemberSubject& subject, const QList<CatalogueField>& catalogue);
FieldMap branchQueryMap(const QList<CatalogueField>& catalogue);
FieldMap memberStatsMap(const MemberSubject& subject, const QList<CatalogueField>& catalogue);
FieldMap secretaryStatsMap(const QList<CatalogueField>& catalogue);

struct ConditionRow {
    QString field, op, value, relation;
};
struct OrderRow {
    QString field, direction;
};

// Which branches a template covers: the tree root unchecked (None), checked
// (All) or partly checked (Some: the checked branches in tree order).
struct Scope {
    enum State { None, All, Some } state = None;
    QStringList ids;
    QStringList names;
};

// The first fault of the condition rows that would give a statement that
// cannot run, naming the row (1-based among the grid's rows); empty when
// there is none. Rows whose field is blank are skipped.
QString conditionFault(const QList<ConditionRow>& rows, const FieldMap& map);
// How a text field compared with a bare number reads (the first such row),
// for the user to confirm; empty when no row does that.
QString conditionNotice(const QList<ConditionRow>& rows, const FieldMap& map);
QString orderFault(const QList<OrderRow>& rows, const FieldMap& map);

// The joined conditions "(expr op value) relation…"; the relation of the
// last row with a field joins nothing and is left out.
QString conditionText(const QList<ConditionRow>& rows, const FieldMap& map);
// " ORDER BY  expr ASC,…" or nothing.
QString orderText(const QList<OrderRow>& rows, const FieldMap& map);
// A title as a column alias: as it stands when it reads as one name,
// else between brackets.
QString columnAlias(const QString& title);

struct Template {
    QString sql;
    QString comment;
};

struct QueryChoices {
    QStringList output;
    Scope scope;
    QList<ConditionRow> conditions;
    QList<OrderRow> order;
    QDate today;
    QString dzzId;
};
Template memberQuery(const MemberSubject& subject, const FieldMap& map, const QueryChoices& choices);

// The branch wizard: branches of one population with the record of their
// secretary or deputy secretary.
struct BranchChoice {
    Population population = Population::Staff;
    bool deputy = false;
};
Template branchQuery(const BranchChoice& branch, const FieldMap& map, const QueryChoices& choices);

struct StatsChoices {
    QString group; // the grouping title
    bool perBranch = true;
    Scope scope;
    QList<ConditionRow> conditions;
    QDate today;
    QString dzzId;
};
Template memberStatistics(const MemberSubject& subject, const FieldMap& map, const StatsChoices& choices);
Template secretaryStatistics(const BranchChoice& branch, const FieldMap& map, const StatsChoices& choices);

// The captions of the branch and secretary choices.
QString personCaption(bool deputy);      // 书记个人信息 / 副书记个人信息
QString branchKindCaption(Population p); // 学生党支部 / 职工党支部

} // namespace corvexa::client::query
