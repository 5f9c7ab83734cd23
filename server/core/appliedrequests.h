#pragma once
// The applies stored for the sessions, by the identifier the client gives
// each: a client that lost the answer sends the same apply again with the
// same identifier, and is answered from here instead of having its rows
// stored a second time. The record is written inside the apply's own
// transaction, so it exists exactly when the rows were stored. Kept a day.
#include "db/database.h"
#include "sql/translator.h"

#include <QString>
#include <optional>
#include <vector>

namespace corvexa::server {

class AppliedRequests {
public:
    // Identifiers longer than this are refused.
    static constexpr int kMaxIdLength = 64;
    // Records older than this are pruned.
    static constexpr int kKeptHours = 24;

    AppliedRequests(db::Database& db, sql::Translator& translator) : m_db(db), m_translator(translator) {}

    // The serials answered when the login's apply with this identifier was
    // stored; nothing when it was not (or error is set).
    std::optional<std::vector<qint64>> find(const QString& id, qint64 userId, QString* error);
    // Records a stored apply; the reason when it cannot.
    QString record(const QString& id, qint64 userId, const std::vector<qint64>& serials);
    // Forgets records older than kKeptHours; at most once an hour per server.
    void pruneNow();
    void pruneWhenDue();

private:
    db::Database& m_db;
    sql::Translator& m_translator;
};

} // namespace corvexa::server
