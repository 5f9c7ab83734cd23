#pragma once
#include <QString>

namespace corvexa::sql {

// Type of a value as the dialect layer reasons about it.
enum class SqlType { Unknown, Null, Boolean, Integer, Float, Decimal, Text, DateTime };

// Column types of the schema.
enum class ColumnType { Text, Memo, SmallInt, Integer, Serial, Decimal, Float, Boolean, DateTime };

SqlType sqlTypeOf(ColumnType type);
QString typeName(SqlType type);

// Text that stands for a number: blanks around an optional sign and digits
// with at most one decimal point. Both engines read compared text by this
// rule, so a number typed between quotes means the same everywhere.
bool readNumberText(const QString& text, double* value);

// A translation or execution failure with the place in the statement text.
struct SqlError {
    QString message;
    int position = -1; // character offset in the statement, -1 when none
    QString describe(const QString& statement) const;
};

} // namespace corvexa::sql
