#pragma once
// The checks of the rows before an import: each checked field is read down
// the whole range before the next field, and the first cell that breaks its
// field's rule stops the import with the field's title and the row.
#include "columnmapping.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <functional>
#include <optional>

namespace corvexa::client {

class TDM;

// The text of a cell of the chosen sheet (1-based row and column).
using CellText = std::function<QString(int row, int column)>;

enum class RuleKind { Required, Code, Date };

struct FieldRule {
    QString field;
    RuleKind kind;
    QSet<QString> codes; // Code: the allowed entries, case-folded
};

// The rule of a checked field: dates end in "RQ", a field with a code list is
// checked against it (candidates' member type: "预审" only), any other field
// must not be empty. Code tables are opened when not open yet.
FieldRule ruleFor(TDM& dm, const QString& field, bool preReview);

// The date a cell text stands for, as the date rule and the records read it:
// what the record sets read ("yyyy-mm-dd", "yyyy-m-d", "yyyy/m/d", with an
// optional time), else what the program's date editor reads ("yyyymmdd",
// two-digit years). Null when neither reads it.
std::optional<QDateTime> importDate(const QString& text);

// A cell's text as it is checked and stored: trimmed; in number fields
// (identity numbers, phones, form numbers) and dates, full-width digits,
// letters and blanks become half-width.
QString importText(const QString& field, const QString& cell);

// The message of the first broken rule; empty when every row passes. Fields
// without a column are not checked. After the rules every mapped cell is
// looked at: a number that lost digits in a numeric cell, a date before 1900
// or, for birth and joining, after `today`.
QString checkRows(const QList<FieldRule>& rules, const QList<ColumnEntry>& mapping,
                  const QHash<QString, QString>& titles, const CellText& cell, int first, int last,
                  const QDate& today);

// Who a member is, for finding the same person twice.
struct PersonKey {
    QString id;       // DY_ID; empty for a sheet row
    QString identity; // identity number, upper case; empty when none
    QString name;
    QDate birth;
};

// The rows first…last whose person is one of `existing`, or an earlier row of
// the range: by identity number, or without one by name and birth date. Each
// comes with a line that says why; the first of repeated rows is not listed.
struct RepeatedRow {
    int row;
    QString why;
};
QList<RepeatedRow> repeatedRows(const QList<PersonKey>& existing, const QList<ColumnEntry>& mapping,
                                const CellText& cell, int first, int last);

} // namespace corvexa::client
