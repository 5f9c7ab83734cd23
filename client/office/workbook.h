#pragma once
// The spreadsheet output of the exports. Cells are written as text by 1-based
// row and column into the current sheet; release writes the workbook as .xlsx
// into the export folder and hands it to the user, who sees it open as before.
//
// A workbook is either plain (newSheet) or made of sheets copied from one
// template workbook (newBook + addSheet), which keep the template's titles,
// borders, merged cells and column widths. A plain sheet is set up for
// printing when written: columns as wide as their captions and values, the
// title centred over the table, the table's caption row repeated on every
// page, one page wide, landscape when the table is wider than a portrait page.
#include "officeresult.h"
#include "outputfolder.h"

#include <QString>
#include <memory>
#include <set>
#include <vector>

namespace corvexa::office {

class TemplateBook;

class Workbook {
public:
    explicit Workbook(OutputTarget target);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // A new workbook with one empty sheet, which becomes the current sheet.
    OfficeResult newSheet();
    // A new workbook without sheets; addSheet gives it its sheets.
    OfficeResult newBook();
    // Inserts a copy of the template's first sheet before the sheet at `index`
    // (1-based), makes it the current sheet and names it `name`.
    OfficeResult addSheet(const QString& templatePath, int index, const QString& name);

    // Ignored without a current sheet, or outside 1..1048576 × 1..16384.
    void setCell(int row, int column, const QString& text);
    // Like setCell, for a count or a value of a numeric field: written as a
    // number when the text reads as one (readsAsNumber), so that sums work.
    void setNumber(int row, int column, const QString& text);
    // Like setCell, for the sheet's title: larger, centred over the table's
    // columns and not counted in their widths.
    void setTitle(int row, int column, const QString& text);
    // The row of captions above the sheet's table (0: none): printed at the
    // top of every page and framed with the table below it.
    void setTableHeader(int row);
    QString cell(int row, int column) const;

    int sheetCount() const { return int(sheets_.size()); }
    QString sheetName(int index) const; // 1-based
    int currentSheet() const { return current_ + 1; }
    bool isOpen() const { return open_; }

    // Writes the workbook as "<subject>_<time>.xlsx" in the export folder and
    // opens it for the user; the workbook is closed afterwards, unless the
    // folder could not be written (folderFailed): then another may be set.
    OfficeResult release(const QString& subject);
    void setFolder(const QString& folder) { target_.folder = folder; }
    // Closes the workbook without writing anything.
    void discard();

    struct Sheet {
        QString name;
        bool fromTemplate = false;
        std::vector<std::vector<QString>> rows; // [row-1][column-1]
        // Plain sheets only: cells written as numbers, title cells (1-based
        // row, column) and the table's caption row.
        std::set<std::pair<int, int>> numbers;
        std::set<std::pair<int, int>> titles;
        int headerRow = 0;
    };

private:
    OfficeResult writePlain(const QString& path) const;

    OutputTarget target_;
    bool open_ = false;
    std::vector<Sheet> sheets_;
    int current_ = -1;
    std::unique_ptr<TemplateBook> template_;
};

// A plain decimal number without leading zeros and with at most 15 digits,
// which a spreadsheet keeps exactly ("12", "-3", "0.5", "1.00"); codes
// written in digits ("007"), numbers too long to keep and anything else are
// not. decimals: the digits after the point.
bool readsAsNumber(const QString& text, double* value = nullptr, int* decimals = nullptr);

} // namespace corvexa::office
