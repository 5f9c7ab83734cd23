// Row sets written cell by cell straight into bytes must be the very bytes of
// the CBOR tree the same values give, and frames holding them must read the
// same through both readers.
#include "common/dates.h"
#include "common/rowsetwriter.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvexa;
using wire::Message;

// Qt's metatype system needs this for wire::RowSet to be carried inside a QVariant.
Q_DECLARE_METATYPE(corvexa::wire::RowSet)

namespace corvexa {
// QTest finds this overload by argument-dependent lookup to print Values when a QCOMPARE fails. It
// frees the qstrdup'd buffer itself.
char* toString(const Value& value) {
    return qstrdup(value.debugText().toUtf8().constData());
}
} // namespace corvexa

namespace {

// Values are built in UTC, so the bytes do not depend on the machine's time zone. Parts left out
// default to midnight.
Value at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return Value::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC));
}

// Each value through the writer's own cell for its type, as the backends write them.
void writeTyped(wire::RowSetWriter& writer, const Value& value) {
    // Null, Bool, Int, Double and Text each have their own writer call. Every other type, such as
    // decimals and date-times, goes through the general writer.value.
    switch (value.type()) {
    case Value::Type::Null:
        return writer.null();
    case Value::Type::Bool:
        return writer.boolean(value.toBool());
    case Value::Type::Int:
        return writer.integer(value.toInt());
    case Value::Type::Double:
        return writer.real(value.toDouble());
    case Value::Type::Text:
        return writer.utf8Text(value.text().toUtf8());
    default:
        return writer.value(value);
    }
}

// Every value becomes a one-cell row in a single column named "列" of the given type.
wire::RowSet oneColumn(Value::Type type, const QList<Value>& values) {
    wire::RowSet set;
    set.columns = {{QStringLiteral("列"), type}};
    for (const Value& v : values)
        set.rows.append(QList<Value>{v});
    return set;
}

// A row set is written the way a streaming producer writes it: each cell, then endRow, and the
// bytes are taken at the end.
QByteArray written(const wire::RowSet& set) {
    wire::RowSetWriter writer(set.columns);
    for (const auto& row : set.rows) {
        for (const Value& v : row)
            writeTyped(writer, v);
        writer.endRow();
    }
    return writer.takeRowSet();
}

} // namespace

class TestRowSetWriter : public QObject {
    Q_OBJECT
private slots:
    void sameBytesAsTheTree_data() {
        QTest::addColumn<Value>("value");
        // CBOR stores 0–23 in the head byte itself and needs 1, 2, 4 or 8 more bytes past 23, 255,
        // 65535 and 4294967295. A negative n is coded as -1-n, so -24 still fits in the head while
        // -25 needs a byte, and -257 needs two.
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        // Every length class of CBOR's heads, on both sides of each boundary.
        for (qint64 n : {qint64(0), qint64(23), qint64(24), qint64(255), qint64(256), qint64(65535),
                         qint64(65536), qint64(4294967295LL), qint64(4294967296LL), kMax})
            QTest::addRow("int %lld", n) << Value::fromInt(n);
        for (qint64 n :
             {qint64(-1), qint64(-24), qint64(-25), qint64(-256), qint64(-257), qint64(-65537), kMin})
            QTest::addRow("int %lld", n) << Value::fromInt(n);
        QTest::newRow("null") << Value();
        QTest::newRow("false") << Value::fromBool(false);
        QTest::newRow("true") << Value::fromBool(true);
        QTest::newRow("double 0.1") << Value::fromDouble(0.1);
        QTest::newRow("double -0") << Value::fromDouble(-0.0);
        // Signed zero, NaN and infinity have special bit patterns, and the writer must give the
        // same bytes as the tree for them.
        QTest::newRow("double nan") << Value::fromDouble(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("double inf") << Value::fromDouble(-std::numeric_limits<double>::infinity());
        QTest::newRow("text empty") << Value::fromText(QString());
        QTest::newRow("text chinese") << Value::fromText(QStringLiteral("中共党员：张三（第一支部）"));
        // NUL is embedded, and the emoji lies outside the BMP, so it is a surrogate pair in
        // QString and four bytes in UTF-8.
        QTest::newRow("text nul and emoji")
            << Value::fromText(QStringLiteral("a") + QChar(0) + QString::fromUcs4(U"\U0001F600") + u'b');
        // 23 bytes still fit the length in the head and 24 do not. 100 '党' are 300 UTF-8 bytes, so
        // the length needs two bytes, and 70000 needs four.
        QTest::newRow("text 23 bytes") << Value::fromText(QString(23, u'x'));
        QTest::newRow("text 24 bytes") << Value::fromText(QString(24, u'x'));
        QTest::newRow("text 300 bytes") << Value::fromText(QString(100, u'党'));
        QTest::newRow("text 70000 bytes") << Value::fromText(QString(70000, u'y'));
        QTest::newRow("decimal") << *Value::fromDecimal(u"-12.50");
        QTest::newRow("date with ms") << at(2008, 5, 15, 12, 34, 56, 789);
        QTest::newRow("date first") << at(1, 1, 1);
    }
    void sameBytesAsTheTree() {
        QFETCH(Value, value);
        // A null sits between the two copies, so each cell must leave the writer clean for the
        // next row.
        const wire::RowSet set = oneColumn(value.type(), {value, Value(), value});
        QCOMPARE(written(set), wire::encodeRowSet(set).toCbor());
    }

    void severalColumnsAndParts() {
        using T = Value::Type;
        wire::RowSet set;
        // The third column is declared Null yet holds a double and a text, and both encoders must
        // still agree.
        set.columns = {{QStringLiteral("DY_ID"), T::Text},
                       {QStringLiteral("人数"), T::Int},
                       {QString(), T::Null},
                       {QStringLiteral("RuDangRQ"), T::DateTime}};
        set.rows = {{Value::fromText(QStringLiteral("S01")), Value::fromInt(3), Value::fromDouble(1.5),
                     at(2001, 7, 1)},
                    {Value(), Value(), Value::fromText(QStringLiteral("x")), Value()}};
        QCOMPARE(written(set), wire::encodeRowSet(set).toCbor());
        // After a part is taken the writer starts over with the same columns.
        wire::RowSetWriter writer(set.columns);
        // Each part is taken after one row. pendingRows counts the rows since the last take and
        // drops to zero after takeRowSet.
        for (int part = 0; part < 2; ++part) {
            for (const Value& v : set.rows[part])
                writeTyped(writer, v);
            writer.endRow();
            wire::RowSet one{set.columns, {set.rows[part]}};
            QCOMPARE(writer.pendingRows(), qsizetype(1));
            QCOMPARE(writer.takeRowSet(), wire::encodeRowSet(one).toCbor());
            QCOMPARE(writer.pendingRows(), qsizetype(0));
        }
        // Taking with nothing pending still gives a valid set: the columns and no rows.
        QCOMPARE(writer.takeRowSet(), wire::encodeRowSet({set.columns, {}}).toCbor());
    }

    void invalidUtf8RepairedAsQtReadsIt() {
        // 0xff and 0xfe never occur in UTF-8, and 0xc3 starts a two-byte sequence that '(' does
        // not continue. The expected text is whatever QString::fromUtf8 makes of these bytes.
        const QByteArray bytes("a\xff\xfe\xc3(b", 6);
        wire::RowSetWriter writer(oneColumn(Value::Type::Text, {}).columns);
        writer.utf8Text(bytes);
        writer.endRow();
        const wire::RowSet expected =
            oneColumn(Value::Type::Text, {Value::fromText(QString::fromUtf8(bytes))});
        QCOMPARE(writer.takeRowSet(), wire::encodeRowSet(expected).toCbor());
    }

    // A stored text the writer takes must give the value the general way
    // (dates::fromStorageText) gives; any other it leaves to that way.
    void storageDateTimes_data() {
        // The data rows show that only the exact form "yyyy-MM-dd HH:mm:ss" with a real date in
        // years 1–9999 is taken. For example, 1900 is not a leap year because it divides by 100
        // but not by 400.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << QByteArray("2008-05-15 12:34:56") << true;
        QTest::newRow("first day") << QByteArray("0001-01-01 00:00:00") << true;
        QTest::newRow("last second") << QByteArray("9999-12-31 23:59:59") << true;
        QTest::newRow("leap day") << QByteArray("2000-02-29 00:00:00") << true;
        QTest::newRow("no leap day") << QByteArray("1900-02-29 00:00:00") << false;
        QTest::newRow("year zero") << QByteArray("0000-01-01 00:00:00") << false;
        QTest::newRow("hour 24") << QByteArray("2008-05-15 24:00:00") << false;
        QTest::newRow("second 60") << QByteArray("2008-05-15 23:59:60") << false;
        QTest::newRow("month 13") << QByteArray("2008-13-01 00:00:00") << false;
        QTest::newRow("with T") << QByteArray("2008-05-15T12:34:56") << false;
        QTest::newRow("trailing blank") << QByteArray("2008-05-15 12:34:56 ") << false;
        QTest::newRow("with ms") << QByteArray("2008-05-15 12:34:56.5") << false;
        QTest::newRow("date only") << QByteArray("2008-05-15") << false;
        QTest::newRow("short parts") << QByteArray("2008-5-15 1:34:56") << false;
        QTest::newRow("slashes") << QByteArray("2008/05/15 12:34:56") << false;
        QTest::newRow("letters") << QByteArray("20x8-05-15 12:34:56") << false;
    }
    void storageDateTimes() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, taken);
        wire::RowSetWriter writer(oneColumn(Value::Type::DateTime, {}).columns);
        QCOMPARE(writer.storageDateTime(stored), taken);
        // A refused text leaves no bytes behind, so the caller can still write the same cell the
        // general way.
        if (!taken) {
            QCOMPARE(writer.pendingBytes(), qsizetype(0));
            return;
        }
        writer.endRow();
        // fromLatin1 is enough here, since every accepted text is plain ASCII digits and
        // separators.
        const auto general = dates::fromStorageText(QString::fromLatin1(stored));
        QVERIFY(general);
        const wire::RowSet expected = oneColumn(Value::Type::DateTime, {Value::fromDateTime(*general)});
        QCOMPARE(writer.takeRowSet(), wire::encodeRowSet(expected).toCbor());
    }

    // A frame with a written row set reads as the same message with that row
    // set in its body, through the tree and straight into rows.
    void framesReadByBothReaders() {
        const wire::RowSet set =
            oneColumn(Value::Type::Text, {Value::fromText(QStringLiteral("张三")), Value()});
        Message message{QStringLiteral("rows"), 42, {}};
        message.body.insert(QStringLiteral("table"), QStringLiteral("Stud_DYInfo"));
        message.body.insert(QStringLiteral("key"), QCborArray{QStringLiteral("DY_ID")});
        // The pre-written row bytes go into the frame beside the message body.
        const QByteArray frame = wire::encodeFrame(message, written(set));

        Message expected = message;
        expected.body.insert(QStringLiteral("rows"), wire::encodeRowSet(set));
        // The tree reader gives back one message with the rows placed in its body as the encoded
        // tree.
        wire::FrameDecoder tree;
        tree.feed(frame);
        Message read;
        QVERIFY2(tree.next(read), qPrintable(tree.errorText()));
        QCOMPARE(read, expected);

        // The straight reader gives the message without "rows" in its body, plus the rows decoded
        // directly.
        wire::FrameDecoder straight;
        straight.feed(frame);
        std::optional<wire::RowSet> rows;
        QVERIFY2(straight.next(read, rows), qPrintable(straight.errorText()));
        QCOMPARE(read, message);
        QVERIFY(rows);
        QCOMPARE(*rows, set);
    }

    void unsendableFrames() {
        const QByteArray rows = written(oneColumn(Value::Type::Int, {Value::fromInt(1)}));
        Message withRows{QStringLiteral("rows"), 1, {}};
        withRows.body.insert(QStringLiteral("rows"), 1);
        QVERIFY(wire::encodeFrame(withRows, rows).isEmpty()); // a second "rows" would be ambiguous
        // encodeFrame refuses a frame with an empty name or a negative id by returning no bytes.
        QVERIFY(wire::encodeFrame({QString(), 1, {}}, rows).isEmpty());
        QVERIFY(wire::encodeFrame({QStringLiteral("rows"), -1, {}}, rows).isEmpty());
        // A text of kMaxFrameBytes characters already reaches the frame limit before any header,
        // so the frame cannot be sent.
        const QByteArray huge =
            written(oneColumn(Value::Type::Text, {Value::fromText(QString(wire::kMaxFrameBytes, u'x'))}));
        QVERIFY(wire::encodeFrame({QStringLiteral("rows"), 1, {}}, huge).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRowSetWriter)
#include "tst_rowsetwriter.moc"
