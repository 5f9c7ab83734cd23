#pragma once
// Writes a row set straight into CBOR bytes, cell by cell, without building a
// tree of values: the server's answers to queries. What it writes reads back
// exactly as encodeRowSet's tree does (same bytes for the same values).
#include "common/wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace corvexa::wire {

class RowSetWriter {
public:
    explicit RowSetWriter(QList<Column> columns);

    const QList<Column>& columns() const { return m_columns; }

    // The cells of one row in column order, each null or of its column's type;
    // endRow() after the last.
    void null();
    void boolean(bool value);
    void integer(qint64 value);
    void real(double value);
    void text(QStringView value);
    // Text already in UTF-8 (as databases hand it out); invalid UTF-8 is
    // repaired as QString::fromUtf8 would.
    void utf8Text(QByteArrayView value);
    // A stored date-time: exactly "yyyy-MM-dd HH:mm:ss" with a possible date
    // and time; false for anything else (nothing written), so that the caller
    // takes the general way.
    bool storageDateTime(QByteArrayView value);
    // Any value, the general way (decimals, date-times).
    void value(const Value& value);
    void endRow();

    qsizetype pendingRows() const { return m_rows; }
    qsizetype pendingBytes() const { return m_cells.size(); }
    // The rows written since the last call as the CBOR of a row set
    // {"columns", "types", "rows"}; the writer starts over empty.
    QByteArray takeRowSet();

private:
    void head(quint8 major, quint64 argument);
    void cell(); // opens the row's array before its first cell

    QList<Column> m_columns;
    QByteArray m_header; // "columns" and "types", the same in every part
    QByteArray m_cells;
    qsizetype m_rows = 0;
    bool m_rowOpen = false;
};

// A frame whose body holds, besides the message's body, the CBOR of a row set
// under "rows" (from RowSetWriter::takeRowSet). Empty as encodeFrame is.
QByteArray encodeFrame(const Message& message, const QByteArray& rowSetCbor);

} // namespace corvexa::wire
