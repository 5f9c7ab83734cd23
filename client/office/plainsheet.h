#pragma once
// One plain sheet of a workbook written through libxlsxwriter, set up to be
// read and printed: widths from captions and values, numbers as numbers, the
// table framed under a bold caption row that every printed page repeats, the
// title centred over the table, one page wide on A4, landscape when wide.
#include "workbook.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace corvexa::office {

// Fills ws with the sheet; formats are added to book.
void writePlainSheet(lxw_workbook* book, lxw_worksheet* ws, const Workbook::Sheet& sheet);

// A column's width in Excel's units (characters of the default font): the
// widest caption or value, a Chinese character counted twice, within 4..60.
double columnWidth(int widestText);

} // namespace corvexa::office
