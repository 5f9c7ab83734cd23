/*
 * Writes the rows and columns an item model shows into the current sheet: the captions go in the
 * start row, then one sheet row follows for each exported model row. Each column is judged once,
 * before any row is written, to be written either as numbers or as texts, so a column never mixes
 * the two.
 */
#include "tableexport.h"

#include <QAbstractItemModel>

namespace corvexa::office {
namespace {

QString displayText(const QAbstractItemModel& model, int row, int column) {
    const QVariant value = model.data(model.index(row, column), Qt::DisplayRole);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// A numeric column all of whose exported values are numbers (or empty).
bool numbersOnly(const QAbstractItemModel& model, int column, const QList<int>& rows) {
    // The header role is checked first, so a column the model does not mark as numeric stays text
    // however its values read.
    if (!model.headerData(column, Qt::Horizontal, NumberColumnRole).toBool()) return false;
    for (int r : rows) {
        const QString text = displayText(model, r, column);
        if (!text.isEmpty() && !readsAsNumber(text)) return false;
    }
    return true;
}

} // namespace

int exportModel(Workbook& book, const QAbstractItemModel& model, const TableExport& layout) {
    QList<int> columns = layout.columns;
    if (columns.isEmpty())
        for (int c = 0; c < model.columnCount(); ++c)
            columns << c;
    QList<int> rows;
    if (!layout.rows) {
        for (int r = 0; r < model.rowCount(); ++r)
            rows << r;
    } else {
        for (int r : *layout.rows)
            if (r >= 0 && r < model.rowCount()) rows << r;
    }
    // With the running number in column A, the model's columns start at B. For example, numbered
    // with columns {3, 5} puts the captions in B and C.
    const int first = layout.numbered ? 2 : 1;
    book.setTableHeader(layout.startRow);
    if (layout.numbered) book.setCell(layout.startRow, 1, QStringLiteral("序号"));
    QList<bool> numeric;
    for (int i = 0; i < columns.size(); ++i) {
        book.setCell(layout.startRow, i + first, model.headerData(columns[i], Qt::Horizontal).toString());
        numeric << numbersOnly(model, columns[i], rows);
    }
    int written = 0;
    for (int r : rows) {
        ++written;
        const int sheetRow = layout.startRow + written;
        // written counts exported rows, not model rows: rows {4, 9} get 1 and 2, at startRow+1 and
        // startRow+2.
        if (layout.numbered) book.setNumber(sheetRow, 1, QString::number(written));
        for (int i = 0; i < columns.size(); ++i) {
            const QString text = displayText(model, r, columns[i]);
            if (text.isEmpty()) continue;
            if (numeric[i])
                book.setNumber(sheetRow, i + first, text);
            else
                book.setCell(sheetRow, i + first, text);
        }
    }
    return written;
}

} // namespace corvexa::office
