#pragma once
// A list exported into the current sheet with one shared layout: the start row
// holds "序号" and the column captions, each following row a running number
// and the row's texts. Lists and record sets both arrive as item models.
#include "workbook.h"

#include <QList>
#include <QtCore/qnamespace.h>
#include <optional>

class QAbstractItemModel;

namespace corvexa::office {

// Asked of the horizontal header: true when the column holds counts or values
// of a numeric field. Such a column is written as numbers when every exported
// value of it reads as one (a share "12.50%" keeps the column text).
constexpr int NumberColumnRole = Qt::UserRole + 0x4e00;

struct TableExport {
    int startRow = 1;
    QList<int> columns;             // model columns to export, in this order; empty: all
    std::optional<QList<int>> rows; // model rows to export, in this order; none: all
    bool numbered = true;           // a first column "序号" with the running number
};

// Captions come from the horizontal header, texts from the display role; an
// empty or invalid value leaves its cell blank. The caption row is the
// sheet's table header. Returns the number of rows written.
int exportModel(Workbook& book, const QAbstractItemModel& model, const TableExport& layout = {});

} // namespace corvexa::office
