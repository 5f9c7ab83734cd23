#pragma once
// Which spreadsheet column feeds which member field: read from the grid's
// letters, remembered per window in the import settings file.
#include <QList>
#include <QMap>
#include <QString>

namespace corvexa::client {

struct MappingRow {
    QString field; // FldName
    QString title; // FldTitle, named in the messages
    QString entry; // what the user typed as the column
};

struct ColumnEntry {
    QString field;
    int column; // A = 1 … Z = 26
};

struct CollectedMapping {
    QList<ColumnEntry> entries; // in the grid's order, as far as the rows were read
    QString error;              // the first refusal; empty when every row was read
};

// Reads the rows in order and stops at the first one without a letter, with
// an entry that does not start with a letter A–Z, or whose column an earlier
// row took. Only the first character counts ("AB" reads as A).
CollectedMapping collectMapping(const QList<MappingRow>& rows);

// 1 → "A"; empty outside 1–26.
QString columnLetter(int column);

// The settings file of the imports: "<program>.ini" beside the program, or in
// the user's configuration folder when the program's folder is not writable.
QString importSettingsPath();
// Tests point the imports at a file of their own; empty restores the default.
void setImportSettingsPath(const QString& path);

// A window's remembered mapping (FldName → column) and workbook.
class RememberedImport {
public:
    explicit RememberedImport(QString section) : m_section(std::move(section)) {}
    void load();
    // Writes the mapping as the window's section, replacing what was there.
    void save() const;

    // The entries an import attempt collected replace those of their fields;
    // fields the attempt did not reach keep their columns.
    void merge(const QList<ColumnEntry>& entries);

    QMap<QString, int> columns;
    QString workbook;
    QString sheet;
    int lastRow = 0; // the end row last used with this workbook and sheet; 0 when none

private:
    QString m_section;
};

} // namespace corvexa::client
