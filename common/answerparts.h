#pragma once
// Joins the frames of one answer: the parts of a large row set that come
// before the answer's last frame (see wire.h), read either straight into rows
// or through the CBOR tree. Both ways give the same rows and refuse the same
// answers, so the blocking client and the fuzzer share this one rule.
#include "common/wire.h"

namespace corvexa::wire {

class AnswerParts {
public:
    explicit AnswerParts(qint64 requestId) : m_requestId(requestId) {}

    enum class Step {
        More,  // a part: read the next frame
        Done,  // the answer is complete in message (and rows)
        Broken // the frames do not make one answer; error() tells why
    };
    // The next frame of the answer. With rows (as FrameDecoder::next(message,
    // rows) read it) the joined row set ends there; without, it ends in the
    // body under "rows", as a frame without parts carries it.
    Step add(Message& message, std::optional<RowSet>* rows);
    QString error() const { return m_error; }

private:
    Step broken(const QString& text);

    qint64 m_requestId;
    std::optional<RowSet> m_gathered;
    QString m_error;
};

} // namespace corvexa::wire
