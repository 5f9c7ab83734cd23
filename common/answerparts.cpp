/*
 * Joins the frames of one answer: part frames for the same request append their rows into
 * m_gathered, and the final "rows" frame completes them. The result goes back either into the
 * caller's rows or re-encoded into the body. Any mismatch records an error and drops what was
 * gathered.
 */
#include "answerparts.h"

namespace corvexa::wire {

AnswerParts::Step AnswerParts::broken(const QString& text) {
    m_error = text;
    m_gathered.reset();
    return Step::Broken;
}

// Parts of 3 and 2 rows followed by a final "rows" frame of 1 row give More, More, then Done with
// 6 rows. A final frame with no gathered parts, or one that is not "rows", is returned unchanged
// as Done, and any parts gathered before it are dropped.
AnswerParts::Step AnswerParts::add(Message& message, std::optional<RowSet>* rows) {
    const bool part = message.kind == kPartKind;
    if (part && message.requestId != m_requestId)
        return broken(QStringLiteral("a part of the answer to request %1 came for request %2")
                          .arg(m_requestId)
                          .arg(message.requestId));
    if (!part && (!m_gathered || message.kind != u"rows")) {
        m_gathered.reset(); // an error after parts drops them
        return Step::Done;
    }
    const QString rowsKey = QStringLiteral("rows");
    std::optional<RowSet> read;
    if (rows) {
        read = std::move(*rows);
    } else {
        QString error;
        read = decodeRowSet(message.body.value(rowsKey), &error);
        if (!read) return broken(error);
    }
    if (!read) return broken(QStringLiteral("a part of the answer holds no rows"));
    if (!appendPart(m_gathered, std::move(*read)))
        return broken(QStringLiteral("the parts of the answer differ in their columns"));
    if (part) return Step::More;
    if (rows)
        *rows = std::move(m_gathered);
    else
        message.body.insert(rowsKey, encodeRowSet(*m_gathered));
    m_gathered.reset();
    return Step::Done;
}

} // namespace corvexa::wire
