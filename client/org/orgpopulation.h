#pragma once
// What the two organization frames show: the four member lists of each
// population with their columns, the statistics pages and the statements'
// tables. One frame class reads either table.
#include <array>
#include <vector>

namespace corvexa::client {

// Where a list column's text comes from.
enum class OrgColumnSource {
    Field,       // the organization set's row (member record and category row)
    Letters,     // the decreased student's letter numbers (CDS_XSJS_BiYe_ALL)
    Mobile,      // "是" for a mobile member, else empty
    MobileInfo,  // the field, only for a mobile member
    Receipt,     // "已收到" when the receipt came, else empty
    ReceiptInfo, // the field, only when the receipt came
};

struct OrgColumn {
    const char* caption;
    const char* field;
    OrgColumnSource source = OrgColumnSource::Field;
};

// The kind of row marks a list gives.
enum class OverdueRule { None, Probation, PreReview };

struct OrgListPage {
    const char* tab; // the page's caption
    const char* nav; // the navigation action's caption (title, export)
    const char* navHint;
    const char* set;  // the organization-wide set
    const char* icon; // the rows' icon
    OverdueRule overdue;
    const char* listHint;   // while the marks mean something
    const char* countLabel; // the export's count label
    // Deleting rows: the journal table and its question; "" for none.
    const char* journalTable;
    const char* yearColumn;
    const char* deleteQuestion;
    std::vector<OrgColumn> columns;
};

struct OrgPopulation {
    int tag;
    const char* frameTitle;
    const char* code;        // XS / ZG: the figures' prefixes
    const char* word;        // 学生 / 职工
    const char* branchSet;   // CDS_XS_DZB / CDS_ZG_DZB
    const char* tablePrefix; // Stud_ / Staff_
    const char* lettersSet;  // the letter numbers; "" when the records hold them
    std::array<OrgListPage, 4> lists;
    // Statistics pages.
    const char* overviewTab;
    const char* overviewNav;
    const char* branchesTab;
    const char* branchesNav;
    const char* headCount; // the branch list's first figure column
    bool grades;           // the grade and class pages (students)

    bool students() const { return tag == 10; }
};

const OrgPopulation& studentOrganization();
const OrgPopulation& staffOrganization();

} // namespace corvexa::client
