// The frames of one answer joined into one row set: read straight into rows
// and through the CBOR tree, both must give the same rows and refuse the same
// sequences of frames.
#include "common/answerparts.h"

#include <QCborArray>
#include <QtTest>

using namespace corvexa;
using wire::AnswerParts;
using wire::Message;

namespace {

constexpr qint64 kRequest = 5;

// Builds a one-column set whose column is DY_ID of the given type, one row per name. For Int the
// cell is the byte length of the UTF-8 name, so "bb" becomes 2 and "张三" becomes 6.
wire::RowSet rowSet(std::initializer_list<const char*> names, Value::Type type = Value::Type::Text) {
    wire::RowSet set;
    set.columns = {{QStringLiteral("DY_ID"), type}};
    for (const char* name : names)
        set.rows.append(QList<Value>{type == Value::Type::Text ? Value::fromText(QString::fromUtf8(name))
                                                               : Value::fromInt(qint64(strlen(name)))});
    return set;
}

// Rows go into the body only when given, so std::nullopt makes a frame with no "rows" key for the
// refusal cases. Error frames get a message, and "rows" frames get a table field that join checks
// survives the joining.
QByteArray frame(const QString& kind, std::optional<wire::RowSet> rows, qint64 id = kRequest) {
    Message m{kind, id, {}};
    if (rows) m.body.insert(QStringLiteral("rows"), wire::encodeRowSet(*rows));
    if (kind == u"error") m.body.insert(QStringLiteral("message"), QStringLiteral("磁盘已满"));
    if (kind == u"rows") m.body.insert(QStringLiteral("table"), QStringLiteral("Stud_DYInfo"));
    return wire::encodeFrame(m);
}

// A part frame of the given request carrying rows; the request id defaults to kRequest.
QByteArray part(const wire::RowSet& rows, qint64 id = kRequest) {
    return frame(QString(wire::kPartKind), rows, id);
}

// "broken", or the answer's kind and its row names ("rows: a b c").
QString join(const QByteArray& bytes, bool straight) {
    // All frames are fed at once, so each next call takes the following frame in order.
    wire::FrameDecoder decoder;
    decoder.feed(bytes);
    // The joiner is bound to kRequest; a part with any other id must break the answer.
    AnswerParts parts(kRequest);
    for (;;) {
        Message m;
        std::optional<wire::RowSet> rows;
        // Straight mode decodes rows directly into a RowSet. Tree mode decodes only the Message
        // and leaves the rows as CBOR in the body. A false from either call ends as "broken".
        if (!(straight ? decoder.next(m, rows) : decoder.next(m))) return QStringLiteral("broken");
        // In tree mode no RowSet is passed, so AnswerParts must work on m.body alone.
        const AnswerParts::Step step = parts.add(m, straight ? &rows : nullptr);
        if (step == AnswerParts::Step::Broken) return QStringLiteral("broken");
        // More means a part was absorbed and the answer is not finished; read the next frame.
        if (step == AnswerParts::Step::More) continue;
        // In tree mode the joined rows are read back from the final message's body, so AnswerParts
        // must have written the merged set there.
        if (!straight && m.body.contains(QStringLiteral("rows")))
            rows = wire::decodeRowSet(m.body.value(QStringLiteral("rows")));
        if (m.kind == u"rows" && m.body.value(QStringLiteral("table")).toString() != u"Stud_DYInfo")
            return QStringLiteral("lost the body");
        // Gives the kind, then a colon and each row's first cell, e.g. parts a b and c with a
        // final d give "rows: a b c d".
        QString out = m.kind;
        if (rows) {
            out += u':';
            for (const auto& row : rows->rows)
                out += u' ' + row.first().text();
        }
        return out;
    }
}

} // namespace

class TestAnswerParts : public QObject {
    Q_OBJECT
private slots:
    // Each row is a byte stream of frames and the one answer that both join modes must give.
    void joined_data() {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<QString>("answer");
        const auto text = [](const char* s) { return QString::fromUtf8(s); };
        QTest::newRow("one frame") << frame(QStringLiteral("rows"), rowSet({"a", "b"})) << text("rows: a b");
        QTest::newRow("parts in order")
            << part(rowSet({"a", "b"})) + part(rowSet({"c"})) + frame(QStringLiteral("rows"), rowSet({"d"}))
            << text("rows: a b c d");
        // The final frame has zero rows, so only the part's row remains.
        QTest::newRow("empty last part")
            << part(rowSet({"张三"})) + frame(QStringLiteral("rows"), rowSet({})) << text("rows: 张三");
        // An error as the final frame discards the earlier part's rows and carries none, leaving
        // the bare kind.
        QTest::newRow("error after parts drops them")
            << part(rowSet({"a"})) + frame(QStringLiteral("error"), std::nullopt) << text("error");
        QTest::newRow("an answer without rows passes")
            << frame(QStringLiteral("done"), std::nullopt) << text("done");
        QTest::newRow("part of another request")
            << part(rowSet({"a"}), kRequest + 1) + frame(QStringLiteral("rows"), rowSet({"b"}))
            << text("broken");
        // A part frame with no rows key refuses the answer even though the final frame is sound.
        QTest::newRow("part without rows")
            << frame(QString(wire::kPartKind), std::nullopt) + frame(QStringLiteral("rows"), rowSet({"b"}))
            << text("broken");
        QTest::newRow("last frame without rows")
            << part(rowSet({"a"})) + frame(QStringLiteral("rows"), std::nullopt) << text("broken");
        // Same column name but an Int column against the part's Text one; "bb" becomes the integer
        // 2.
        QTest::newRow("types differ")
            << part(rowSet({"a"})) + frame(QStringLiteral("rows"), rowSet({"bb"}, Value::Type::Int))
            << text("broken");
        wire::RowSet renamed = rowSet({"b"});
        renamed.columns[0].name = QStringLiteral("Name");
        QTest::newRow("names differ")
            << part(rowSet({"a"})) + frame(QStringLiteral("rows"), renamed) << text("broken");
        // One Int cell in a Text column: each part is held to the same row-set rules as a whole
        // answer.
        wire::RowSet wrongCell = rowSet({"a"});
        wrongCell.rows[0][0] = Value::fromInt(1);
        QTest::newRow("a part the row-set rules refuse")
            << part(wrongCell) + frame(QStringLiteral("rows"), rowSet({"b"})) << text("broken");
    }
    // Runs each sequence through both paths and holds them to the same result.
    void joined() {
        QFETCH(QByteArray, frames);
        QFETCH(QString, answer);
        QCOMPARE(join(frames, true), answer);
        QCOMPARE(join(frames, false), answer);
    }
};

QTEST_GUILESS_MAIN(TestAnswerParts)
#include "tst_answerparts.moc"
