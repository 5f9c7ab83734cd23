#pragma once
// The four member import windows are one window read from this table: each
// row says which population and category the rows become, which dictionary
// fields the grid leaves out, where the mapping is remembered, the rows and
// texts the window starts with, and which fields are checked in which order.
#include <QString>
#include <QStringList>

namespace corvexa::client {

enum class ImportWindow { XSImportEXL, XSImportYS, ZGImportEXL, ZGImportYS };

struct ImportKind {
    const char* className; // the window's object name
    const char* caption;
    bool students;
    bool preReview;            // candidates (预审) instead of current members
    const char* categoryTable; // the rows that place a member in a branch
    const char* extraColumn;   // a category column set to today; "" when none
    QStringList leftOut;       // dictionary fields the grid does not offer
    const char* section;       // the remembered mapping's settings section
    int firstRow, lastRow;
    const char* confirmText; // %1: the branch's name
    const char* successText; // follows the count
    QStringList checked;     // fields checked, in order; the rule follows from the field

    const char* memberTable() const { return students ? "Stud_DYInfo" : "Staff_DYInfo"; }
    // The member frame's list the imported rows join (its category number).
    int memberCategory() const { return preReview ? 1 : 0; }
    // Current members have a place on their branch's roster (DY_Index).
    bool hasRoster() const { return !preReview; }
    QString emptyMemberQuery() const;
    QString emptyCategoryQuery() const;
};

const ImportKind& importKind(ImportWindow window);
ImportWindow importWindowFor(bool students, bool preReview);

} // namespace corvexa::client
