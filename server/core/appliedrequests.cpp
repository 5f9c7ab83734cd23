/*
 * Stores, per login and client-given identifier, the serials an apply answered, so a repeated
 * apply can be answered without storing its rows twice, and deletes such records once they are
 * older than kKeptHours. Each method translates one fixed statement through the shared translator
 * and runs it on the database. pruneWhenDue limits pruning through a process-wide timestamp, so
 * that among concurrent callers only one runs pruneNow in any hour.
 */
#include "appliedrequests.h"

#include <QDateTime>
#include <QStringList>
#include <atomic>

namespace corvexa::server {
namespace {

// The server's own statements: parameters, no session limit.
sql::TranslateOptions own() {
    // Parameters are allowed because each statement binds values such as :AID; the limit is left
    // at its default.
    sql::TranslateOptions options;
    options.allowParameters = true;
    return options;
}

// When the records were last pruned, in ms since the epoch (0: not yet).
std::atomic<qint64> g_lastPrune{0};

} // namespace

std::optional<std::vector<qint64>> AppliedRequests::find(const QString& id, qint64 userId, QString* error) {
    const auto t = m_translator.translate(
        QStringLiteral("Select Serials from Sys_Applied where ApplyID=:AID and UserID=:AUser"), own());
    const db::QueryResult r = m_db.run(*t, {id, userId});
    if (!r.ok) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    // No row leaves error untouched, so a caller can tell "never stored" from a failed query.
    if (r.rows.empty()) return std::nullopt;
    std::vector<qint64> serials;
    // The serials are kept as one comma-joined text: "12,15" gives {12, 15}, and a NULL column
    // gives an empty vector, which is a found record, not nullopt.
    const QString text = r.rows.front().front().toString();
    for (const QString& s : text.split(u',', Qt::SkipEmptyParts))
        serials.push_back(s.toLongLong());
    return serials;
}

QString AppliedRequests::record(const QString& id, qint64 userId, const std::vector<qint64>& serials) {
    QStringList text;
    for (qint64 s : serials)
        text << QString::number(s);
    const auto t = m_translator.translate(
        QStringLiteral("Insert into Sys_Applied (ApplyID,UserID,AppliedAt,Serials) VALUES "
                       "(:AID,:AUser,:AAt,:ASerials)"),
        own());
    // An apply with no inserts stores NULL rather than an empty text.
    const db::QueryResult r = m_db.run(
        *t, {id, userId, QDateTime::currentDateTime(), text.isEmpty() ? QVariant() : text.join(u',')});
    return r.ok ? QString() : r.error;
}

void AppliedRequests::pruneNow() {
    const auto t =
        m_translator.translate(QStringLiteral("Delete from Sys_Applied where AppliedAt<:ABefore"), own());
    // With kKeptHours 24 the cutoff is now minus 86400 seconds; the result is ignored.
    m_db.run(*t, {QDateTime::currentDateTime().addSecs(-3600 * kKeptHours)});
}

void AppliedRequests::pruneWhenDue() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 last = g_lastPrune.load();
    // The first call (last 0) always passes the hour check; compare_exchange lets only one
    // concurrent caller win, and a loser returns without pruning.
    if (now - last < 3600 * 1000 || !g_lastPrune.compare_exchange_strong(last, now)) return;
    pruneNow();
}

} // namespace corvexa::server
