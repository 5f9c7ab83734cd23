/*
 * Writes row sets directly as CBOR bytes. The constructor encodes the column names and types once,
 * into a header that ends with the "rows" key. Each cell call appends to a cell buffer, opening
 * the row's array at the first cell. The array head of the rows can only be written once their
 * count is known, so takeRowSet joins header, head and cells and then starts over. encodeFrame
 * builds a frame's outer map by hand and places such a row set under "rows", next to the message
 * body.
 */
#include "rowsetwriter.h"

#include <QCborArray>
#include <QDate>
#include <QTime>
#include <QtEndian>

namespace corvexa::wire {
namespace {

// CBOR major types, shifted into the top three bits of every head byte.
enum Major : quint8 { kUnsigned = 0, kNegative = 1, kText = 3, kArray = 4, kMap = 5, kTag = 6 };
// The one-byte simple values null, false and true, and the head byte of a 64-bit double.
constexpr char kNull = char(0xf6), kFalse = char(0xf4), kTrue = char(0xf5), kDouble64 = char(0xfb);

// The shortest head for an argument, as QCborValue writes it.
void appendHead(QByteArray& out, quint8 major, quint64 argument) {
    const char type = char(major << 5);
    // The argument goes in the head byte below 24, otherwise in 1, 2, 4 or 8 following big-endian
    // bytes. A text of length 5 gives the single byte 0x65. An array of 300 gives 0x99 0x01 0x2C.
    if (argument < 24) {
        out += char(type | char(argument));
    } else if (argument <= 0xff) {
        out += char(type | 24);
        out += char(argument);
    } else if (argument <= 0xffff) {
        char bytes[3] = {char(type | 25)};
        qToBigEndian<quint16>(quint16(argument), bytes + 1);
        out.append(bytes, sizeof bytes);
    } else if (argument <= 0xffffffffULL) {
        char bytes[5] = {char(type | 26)};
        qToBigEndian<quint32>(quint32(argument), bytes + 1);
        out.append(bytes, sizeof bytes);
    } else {
        char bytes[9] = {char(type | 27)};
        qToBigEndian<quint64>(argument, bytes + 1);
        out.append(bytes, sizeof bytes);
    }
}

void appendText(QByteArray& out, QByteArrayView utf8) {
    appendHead(out, kText, quint64(utf8.size()));
    out.append(utf8.data(), utf8.size());
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Callers check first that every character is a digit; nothing here checks it.
int number(const char* digits, int count) {
    int n = 0;
    for (int i = 0; i < count; ++i)
        n = n * 10 + (digits[i] - '0');
    return n;
}

} // namespace

// The names and types go through QCborValue, so the header bytes come from the same encoder that
// encodeRowSet uses. The map is declared with three entries, but the value of its last key,
// "rows", is only appended by takeRowSet.
RowSetWriter::RowSetWriter(QList<Column> columns) : m_columns(std::move(columns)) {
    QCborArray names, types;
    for (const Column& column : std::as_const(m_columns)) {
        names.append(column.name);
        types.append(int(column.type));
    }
    appendHead(m_header, kMap, 3);
    appendText(m_header, "columns");
    m_header += QCborValue(names).toCbor();
    appendText(m_header, "types");
    m_header += QCborValue(types).toCbor();
    appendText(m_header, "rows");
}

void RowSetWriter::head(quint8 major, quint64 argument) {
    appendHead(m_cells, major, argument);
}

// The array head declares the column count, so the caller must write exactly that many cells
// before endRow.
void RowSetWriter::cell() {
    if (m_rowOpen) return;
    m_rowOpen = true;
    head(kArray, quint64(m_columns.size()));
}

void RowSetWriter::null() {
    cell();
    m_cells += kNull;
}

void RowSetWriter::boolean(bool value) {
    cell();
    m_cells += value ? kTrue : kFalse;
}

void RowSetWriter::integer(qint64 value) {
    // For -1 the argument is 0, giving the byte 0x20; for -500 it is 499.
    cell();
    // A negative n is written as -1 - n, which is ~n as an unsigned number.
    if (value < 0)
        head(kNegative, ~quint64(value));
    else
        head(kUnsigned, quint64(value));
}

void RowSetWriter::real(double value) {
    cell();
    // Always nine bytes: the head, then the IEEE 754 double in big-endian order.
    char bytes[9] = {kDouble64};
    qToBigEndian<double>(value, bytes + 1);
    m_cells.append(bytes, sizeof bytes);
}

void RowSetWriter::text(QStringView value) {
    cell();
    appendText(m_cells, value.toUtf8());
}

void RowSetWriter::utf8Text(QByteArrayView value) {
    // Valid UTF-8 is copied unchanged. Anything else goes through QString, whose decoding replaces
    // the bad sequences.
    if (value.isValidUtf8()) {
        cell();
        appendText(m_cells, value);
    } else {
        text(QString::fromUtf8(value));
    }
}

// The layout "yyyy-MM-dd HH:mm:ss" becomes the tag-0 text
// "yyyy-MM-ddTHH:mm:ss.000Z" that a QDateTime of that reading is written as.
bool RowSetWriter::storageDateTime(QByteArrayView value) {
    static constexpr char kLayout[] = "dddd-dd-dd dd:dd:dd";
    constexpr int kLength = sizeof kLayout - 1;
    // The layout has 19 characters, and any other length is refused before a single byte is looked
    // at.
    if (value.size() != kLength) return false;
    const char* t = value.data();
    for (int i = 0; i < kLength; ++i) {
        if (kLayout[i] == 'd' ? !isDigit(t[i]) : t[i] != kLayout[i]) return false;
    }
    const int year = number(t, 4);
    // QDate and QTime refuse impossible fields, such as a 30th of February or hour 24. Year 0 is
    // refused explicitly.
    if (year < 1 || !QDate::isValid(year, number(t + 5, 2), number(t + 8, 2)) ||
        !QTime::isValid(number(t + 11, 2), number(t + 14, 2), number(t + 17, 2)))
        return false;
    // 24 bytes: the 19 stored characters with the separator at index 10 turned into 'T', then
    // ".000Z".
    char text[24];
    memcpy(text, t, kLength);
    text[10] = 'T';
    memcpy(text + kLength, ".000Z", 5);
    // The row is opened only after every check has passed, so a false return leaves the writer
    // unchanged.
    cell();
    head(kTag, 0);
    appendText(m_cells, QByteArrayView(text, sizeof text));
    return true;
}

void RowSetWriter::value(const Value& value) {
    cell();
    m_cells += encodeValue(value).toCbor();
}

void RowSetWriter::endRow() {
    // Calling cell here means a row of zero columns still writes its empty array head, 0x80.
    cell(); // a row without columns is still an empty array
    m_rowOpen = false;
    ++m_rows;
}

QByteArray RowSetWriter::takeRowSet() {
    QByteArray out;
    // Nine bytes is the largest head appendHead can write, the one for the row count.
    out.reserve(m_header.size() + 9 + m_cells.size());
    out += m_header;
    appendHead(out, kArray, quint64(m_rows));
    out += m_cells;
    m_cells.clear();
    m_rows = 0;
    return out;
}

QByteArray encodeFrame(const Message& message, const QByteArray& rowSetCbor) {
    const QString rowsKey = QStringLiteral("rows");
    // A body that already has "rows" would repeat the key, so the frame is refused with an empty
    // result.
    if (message.kind.isEmpty() || message.requestId < 0 || message.body.contains(rowsKey)) return {};
    QByteArray payload;
    payload.reserve(rowSetCbor.size() + 1024);
    appendHead(payload, kMap, 3);
    appendText(payload, "kind");
    appendText(payload, message.kind.toUtf8());
    appendText(payload, "id");
    appendHead(payload, kUnsigned, quint64(message.requestId));
    appendText(payload, "body");
    // One entry more than the body holds, for the "rows" appended after the loop.
    appendHead(payload, kMap, quint64(message.body.size() + 1));
    for (auto it = message.body.constBegin(); it != message.body.constEnd(); ++it) {
        payload += it.key().toCbor();
        payload += QCborValue(it.value()).toCbor();
    }
    appendText(payload, rowsKey.toUtf8());
    payload += rowSetCbor;
    // The size limit can only be checked after the whole payload is built, because the row set's
    // size is not known beforehand.
    if (payload.size() > kMaxFrameBytes) return {};
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    // The length prefix is the payload size as a big-endian 32-bit number.
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    return frame;
}

} // namespace corvexa::wire
