/*
 * Writes one sheet's rows into a libxlsxwriter worksheet in four passes. The first measures the
 * widest text per column, leaving title cells out, to set column widths. The second writes the
 * cells, framing the table from the header row down and out to the header's last used column. The
 * third merges each title rightwards so that it sits centred over the table. The fourth sets A4
 * printing one page wide. Formats are shared through a cache keyed by role, frame and decimals, so
 * each distinct look is added to the workbook once.
 */
#include "plainsheet.h"

#include "common/gbk.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <xlsxwriter.h>

namespace corvexa::office {
namespace {

constexpr double kDefaultWidth = 8.43; // Excel's width of a column never set
// A4 less the margins below, in pixels at 96 per inch, as Excel lays out columns.
constexpr double kPortraitPixels = (8.27 - 0.5 - 0.5) * 96;

int pixels(double width) {
    // Converts a width in characters to pixels: the default 8.43 gives trunc(64.01) = 64, and a
    // width of 20 gives 145.
    return int(std::trunc(width * 7 + 5));
}

enum class Role { Body, Caption, Title };

// Formats are made once per look and shared by the cells that have it.
class Formats {
public:
    explicit Formats(lxw_workbook* book) : book_(book) {}
    lxw_format* get(Role role, bool framed, int decimals) {
        // Taking a reference into the map lets a new format be stored by the same lookup that
        // found none.
        lxw_format*& f = made_[{role, framed, decimals}];
        if (f) return f;
        f = workbook_add_format(book_);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (framed) format_set_border(f, LXW_BORDER_THIN);
        if (role == Role::Caption) {
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_text_wrap(f);
        } else if (role == Role::Title) {
            format_set_bold(f);
            format_set_font_size(f, 14);
            format_set_align(f, LXW_ALIGN_CENTER);
        }
        if (decimals > 0) {
            // Two decimals give the number format "0.00"; zero decimals keep the default format.
            const QByteArray pattern = "0." + QByteArray(decimals, '0');
            format_set_num_format(f, pattern.constData());
        }
        return f;
    }

private:
    lxw_workbook* book_;
    std::map<std::tuple<Role, bool, int>, lxw_format*> made_;
};

QString textAt(const Workbook::Sheet& sheet, int row, int column) {
    // Rows and columns are 1-based; anything outside the stored rows, or past the end of a short
    // row, reads as empty.
    if (row < 1 || row > int(sheet.rows.size())) return {};
    const auto& cells = sheet.rows[size_t(row - 1)];
    return column >= 1 && column <= int(cells.size()) ? cells[size_t(column - 1)] : QString();
}

// The last column of the row holding text (0: none).
int lastUsedColumn(const std::vector<QString>& cells) {
    for (int c = int(cells.size()); c >= 1; --c)
        if (!cells[size_t(c - 1)].isEmpty()) return c;
    return 0;
}

// The last column a title centred from `column` spans, so that the middle of
// the spanned columns is nearest the middle of the table's columns.
int titleEnd(const std::vector<double>& widths, int column, int tableColumns) {
    double left = 0;
    for (int c = 1; c < column; ++c)
        left += widths[size_t(c - 1)];
    double total = 0;
    for (int c = 1; c <= tableColumns; ++c)
        total += widths[size_t(c - 1)];
    // Widens the span one column at a time and keeps the end whose midpoint is nearest the
    // table's; on a tie the narrower span wins. With four columns 10 wide, a title in column 2
    // spans to column 3, because 10..30 is centred at 20, as the table is.
    int best = column;
    double bestDistance = 1e300;
    double right = left;
    for (int c = column; c <= tableColumns; ++c) {
        right += widths[size_t(c - 1)];
        const double distance = std::abs((left + right) / 2 - total / 2);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

} // namespace

double columnWidth(int widestText) {
    // Clamps the widest text to 2..58 and adds 2: 4 gives 6.0, 0 gives 4.0 and 70 gives 60.0.
    return std::clamp(widestText, 2, 58) + 2.0;
}

void writePlainSheet(lxw_workbook* book, lxw_worksheet* ws, const Workbook::Sheet& sheet) {
    Formats formats(book);
    const int rowCount = int(sheet.rows.size());
    int columns = 0;
    std::vector<int> widest;
    for (int r = 1; r <= rowCount; ++r) {
        const auto& cells = sheet.rows[size_t(r - 1)];
        if (widest.size() < cells.size()) widest.resize(cells.size(), 0);
        for (int c = 1; c <= int(cells.size()); ++c) {
            // Titles are left out of the widths so that a long title does not widen its column; it
            // is merged across columns later.
            if (cells[size_t(c - 1)].isEmpty() || sheet.titles.count({r, c})) continue;
            columns = std::max(columns, c);
            widest[size_t(c - 1)] = std::max(widest[size_t(c - 1)], gbk::byteWidth(cells[size_t(c - 1)]));
        }
    }
    // A header row outside the sheet's rows counts as no table: no frames, no caption row and no
    // repeated print rows.
    const int header = sheet.headerRow >= 1 && sheet.headerRow <= rowCount ? sheet.headerRow : 0;
    const int tableColumns = header ? lastUsedColumn(sheet.rows[size_t(header - 1)]) : 0;
    columns = std::max(columns, tableColumns);

    // Columns without measured text keep 8.43 and get no width call. The vector has at least one
    // entry, so the title pass always has a column to span.
    std::vector<double> widths(size_t(std::max(columns, 1)), kDefaultWidth);
    for (int c = 1; c <= columns; ++c) {
        if (widest[size_t(c - 1)] > 0) {
            widths[size_t(c - 1)] = columnWidth(widest[size_t(c - 1)]);
            worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), widths[size_t(c - 1)], nullptr);
        }
    }

    // Cells; the table's empty cells get their frame too.
    for (int r = 1; r <= rowCount; ++r) {
        const auto& cells = sheet.rows[size_t(r - 1)];
        const bool tableRow = header && r >= header;
        // Table rows run out to the header's last column even when they are shorter, so their
        // empty cells are written blank with a frame.
        const int last = std::max(int(cells.size()), tableRow ? tableColumns : 0);
        for (int c = 1; c <= last; ++c) {
            if (sheet.titles.count({r, c})) continue;
            const QString text = textAt(sheet, r, c);
            const bool framed = tableRow && c <= tableColumns;
            const Role role = framed && r == header ? Role::Caption : Role::Body;
            double value = 0;
            int decimals = 0;
            // Only cells listed as numbers that readsAsNumber accepts are written as numbers; a
            // listed cell that does not parse is written as text.
            if (!text.isEmpty() && sheet.numbers.count({r, c}) && readsAsNumber(text, &value, &decimals)) {
                worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), value,
                                       formats.get(role, framed, decimals));
            } else if (!text.isEmpty()) {
                const QByteArray utf8 = text.toUtf8();
                worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), utf8.constData(),
                                       formats.get(role, framed, 0));
            } else if (framed) {
                worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), formats.get(role, true, 0));
            }
        }
    }

    // Titles, centred over the table by merging towards its right where the
    // cells there are empty.
    const int spanColumns = std::max(columns, 1);
    for (const auto& [r, c] : sheet.titles) {
        const QString text = textAt(sheet, r, c);
        if (text.isEmpty()) continue;
        const QByteArray utf8 = text.toUtf8();
        lxw_format* f = formats.get(Role::Title, false, 0);
        // Titles that start to the right of every column are not merged.
        int end = c <= spanColumns ? titleEnd(widths, c, spanColumns) : c;
        for (int k = c + 1; k <= end; ++k)
            if (!textAt(sheet, r, k).isEmpty()) end = c;
        // Title rows get a fixed height of 24 points.
        worksheet_set_row(ws, lxw_row_t(r - 1), 24, nullptr);
        if (end > c)
            worksheet_merge_range(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), lxw_row_t(r - 1),
                                  lxw_col_t(end - 1), utf8.constData(), f);
        else
            worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), utf8.constData(), f);
    }

    // Printing: A4, one page wide, the caption row on every page.
    double wide = 0;
    for (double w : widths)
        wide += pixels(w);
    worksheet_set_paper(ws, 9);
    // Switches to landscape once the columns' pixel total exceeds 697.92; for example, eleven
    // default columns come to 704 pixels.
    if (wide > kPortraitPixels)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    worksheet_set_margins(ws, 0.5, 0.5, 0.6, 0.7);
    worksheet_center_horizontally(ws);
    // One page wide; a height of 0 leaves the number of pages down unlimited.
    worksheet_fit_to_pages(ws, 1, 0);
    if (header) worksheet_repeat_rows(ws, lxw_row_t(header - 1), lxw_row_t(header - 1));
    // Centred footer showing the page number and the page count.
    worksheet_set_footer(ws, "&C第 &P 页，共 &N 页");
}

} // namespace corvexa::office
