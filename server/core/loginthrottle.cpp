/*
 * Keeps failed logins and pauses as rows of Sys_LoginThrottle. A failure is one row per key,
 * stamped with its time in milliseconds. A pause is one row under "p:" plus the key, stamped with
 * the time it ends. allows looks for an unended pause of any of the attempt's keys. failed prunes
 * old rows, records the failure under each key and turns each key that reached its limit into a
 * pause. succeeded removes the name's failure rows.
 */
#include "loginthrottle.h"

#include "db/database.h"
#include "sql/schema.h"

#include <QDateTime>

namespace corvexa::server {

namespace {

// The server's own statements: parameters, no session limit.
sql::TranslateOptions own() {
    sql::TranslateOptions options;
    options.allowParameters = true;
    return options;
}

// A pause of a key is a row under "p:" + key whose time is its end.
QString pauseKey(const QString& key) {
    return QStringLiteral("p:") + key;
}

db::QueryResult run(db::Database& db, sql::Translator& tr, const QString& text,
                    const std::vector<QVariant>& params) {
    return db.run(*tr.translate(text, own()), params);
}

} // namespace

// Without a clock, the wall clock is read, in milliseconds since the epoch.
LoginThrottle::LoginThrottle(Clock now, int failures, qint64 windowMs, qint64 pauseMs)
    : m_now(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      m_limit(failures), m_window(windowMs), m_pause(pauseMs) {}

// Both translators are built once, on the first call from any instance, and the one for the
// database's backend is returned.
sql::Translator& LoginThrottle::translator(db::Database& db) const {
    static sql::Translator sqlite(sql::Schema::standard(), sql::Backend::SQLite);
    static sql::Translator postgres(sql::Schema::standard(), sql::Backend::PostgreSQL);
    return db.backend() == sql::Backend::SQLite ? sqlite : postgres;
}

// Names without regard to case; a name longer than any login name is cut,
// it can match none anyway.
std::vector<LoginThrottle::Key> LoginThrottle::keys(const QString& name, const QString& address) const {
    // For example " ab " gives the key "n:AB", whose limit is twenty times the base, 100 with the
    // defaults; without an address only this key is made.
    const QString n = name.trimmed().toUpper().left(64);
    std::vector<Key> out{{QStringLiteral("n:") + n, nameLimit()}};
    if (!address.isEmpty()) {
        out.push_back({QStringLiteral("na:") + n + u'@' + address, nameAndAddressLimit()});
        out.push_back({QStringLiteral("a:") + address, addressLimit()});
    }
    return out;
}

bool LoginThrottle::allows(db::Database& db, const QString& name, const QString& address, QString* error) {
    std::vector<QVariant> params;
    for (const Key& k : keys(name, address))
        params.push_back(pauseKey(k.text));
    // The statement always has three placeholders, so missing keys repeat the first, the name's
    // pause key; keys always yields at least that one.
    params.resize(3, params.front());
    params.push_back(double(m_now()));
    const db::QueryResult r =
        run(db, translator(db),
            QStringLiteral("Select Count(*) AS N from Sys_LoginThrottle where ThrottleKey in (:K1,:K2,:K3) "
                           "and At>:ANow"),
            params);
    if (!r.ok) {
        if (error) *error = r.error;
        return false;
    }
    // Allowed only when no pause row of the keys ends after now.
    return r.rows.front().front().toLongLong() == 0;
}

bool LoginThrottle::failed(db::Database& db, const QString& name, const QString& address) {
    sql::Translator& tr = translator(db);
    // One reading of the clock serves every row of this failure. The prune cutoff takes the longer
    // of window and pause, so a pause row is never deleted before it ends: with a 60000 ms window
    // and a 120000 ms pause, rows older than now minus 120000 go.
    const qint64 now = m_now();
    // Failures older than the window and pauses long over go first, so the
    // table holds no more than a minute's failures.
    run(db, tr, QStringLiteral("Delete from Sys_LoginThrottle where At<=:AOld"),
        {double(now - std::max(m_window, m_pause))});
    const std::vector<Key> all = keys(name, address);
    std::vector<QVariant> params;
    for (const Key& k : all) {
        run(db, tr, QStringLiteral("Insert into Sys_LoginThrottle (ThrottleKey,At) VALUES (:AKey,:AAt)"),
            {k.text, double(now)});
        params.push_back(k.text);
    }
    params.resize(3, params.front());
    // Only failure rows newer than now minus the window count; pause rows carry the "p:" prefix
    // and never match these keys.
    params.push_back(double(now - m_window));
    const db::QueryResult counts =
        run(db, tr,
            QStringLiteral("Select ThrottleKey, Count(*) AS N from Sys_LoginThrottle where ThrottleKey in "
                           "(:K1,:K2,:K3) and At>:ASince group by ThrottleKey"),
            params);
    bool started = false;
    for (const auto& row : counts.rows) {
        for (const Key& k : all) {
            // With the defaults, the fifth failure of one name from one address within a minute
            // gives that key a count of 5, which reaches its limit of 5.
            if (k.text != row[0].toString() || row[1].toLongLong() < k.limit) continue;
            // After the pause the count starts again.
            run(db, tr, QStringLiteral("Delete from Sys_LoginThrottle where ThrottleKey=:AKey"), {k.text});
            run(db, tr, QStringLiteral("Insert into Sys_LoginThrottle (ThrottleKey,At) VALUES (:AKey,:AAt)"),
                {pauseKey(k.text), double(now + m_pause)});
            started = true;
        }
    }
    return started;
}

// Only the name and name-and-address keys are cleared, so the address key keeps counting. Pause
// rows, stored under "p:" keys, are not matched, so a running pause stays.
void LoginThrottle::succeeded(db::Database& db, const QString& name, const QString& address) {
    sql::Translator& tr = translator(db);
    std::vector<QVariant> params;
    for (const Key& k : keys(name, address)) {
        if (!k.text.startsWith(u"a:")) params.push_back(k.text);
    }
    params.resize(2, params.front());
    // Read first: a login without earlier failures writes nothing.
    const db::QueryResult r = run(
        db, tr, QStringLiteral("Select Count(*) AS N from Sys_LoginThrottle where ThrottleKey in (:K1,:K2)"),
        params);
    if (r.ok && r.rows.front().front().toLongLong() > 0)
        run(db, tr, QStringLiteral("Delete from Sys_LoginThrottle where ThrottleKey in (:K1,:K2)"), params);
}

} // namespace corvexa::server
