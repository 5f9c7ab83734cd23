#pragma once
// The member data checks as data: per population a table of steps with one
// cell per category (current, pre-review, added, left), each cell a kind of
// check on one field. DataCheckRun turns a category's steps into the records'
// statements and writes each step's part of the plain-text report.
#include "data/datamodule.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace corvexa::client {

enum class CheckKind {
    None,      // the step does not apply to the category
    Blank,     // names with a blank
    Repeat,    // names used more than once
    Code,      // values outside a code table, or none
    OrgCode,   // the same with the organization's own code table
    List,      // values outside a fixed list, or none
    Age,       // no birth date, or under 18
    EmptyDate, // a date missing
    Empty,     // a value missing
    NoBranch,  // the member's branch does not exist
};

// The categories in the order of the dialog's menu.
enum CheckCategory { CheckCurrent, CheckPreReview, CheckAdded, CheckLeft };

struct CheckStep {
    CheckKind kind = CheckKind::None;
    // A member field ("Sex"), or a field of the category row ("B.XinZenLX").
    const char* field = "Name";
    const char* codeTable = nullptr;
    const char* codeColumn = nullptr; // null: named like the field
    const char* title = nullptr;      // null: the dictionary's title
    std::vector<const char*> values;  // the list kind's allowed values
    bool qualifiedName = false;       // the blank check names A.Name
};

// A step's cells for current, pre-review, added and left members.
using CheckRow = std::array<CheckStep, 4>;

// What tells the two data-check dialogs apart.
struct CheckPopulation {
    const char* objectName;
    const char* caption;
    const char* who;         // in the report titles: "学生" or "职工"
    const char* infoTable;   // the member table
    const char* branchTable; // the branch table
    const char* tablePrefix; // of the category tables
    int LoginValues::*tabId; // the member table in the column dictionary
    bool staysOnTop;
    std::vector<CheckRow> steps;
    // Staff wording of two statements; null: the student wording.
    const char* codeByYear = nullptr;
    const char* emptyByYear = nullptr;
};
const CheckPopulation& studentChecks();
const CheckPopulation& staffChecks();

// Field name = title, from the column dictionary; a field that is missing has
// an empty title.
using FieldTitles = QHash<QString, QString>;
FieldTitles readFieldTitles(TDM& dm, int tabId);

// One category's run. The organization and the work year are those of the
// login; the statements go through CDS_Temp.
class DataCheckRun {
public:
    DataCheckRun(TDM& dm, const CheckPopulation& population, CheckCategory category,
                 const FieldTitles& titles);

    QString title() const;
    int stepCount() const { return int(m_steps.size()); }
    QString statement(int step) const;
    // Writes the step's empty line and heading, runs its statement and writes
    // the result. A refused statement throws after the heading.
    void run(int step, const std::function<void(const QString&)>& write) const;

private:
    QString fieldTitle(const CheckStep& step) const;
    bool byYear(const CheckStep& step) const;
    // A template filled for the step; `names` extend the value list.
    QString statementOf(const CheckStep& step, int templateId, const QStringList& names) const;
    void writeRows(const CheckStep& step, const std::function<void(const QString&)>& write) const;
    void writeRepeats(const CheckStep& step, const std::function<void(const QString&)>& write) const;

    TDM& m_dm;
    const CheckPopulation& m_population;
    CheckCategory m_category;
    const FieldTitles& m_titles;
    std::vector<const CheckStep*> m_steps;
};

} // namespace corvexa::client
