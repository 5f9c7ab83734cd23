/*
 * Turns statement text into backend SQL in three stages: parse it, resolve it against the schema
 * under the given options, then generate text for the backend chosen at construction. translate
 * wraps translateUncached with a cache keyed by the option flags, the session limit and the text,
 * so the same statement under the same options is worked out once. The cache is read and written
 * under the mutex, while translating happens outside it. Failed translations are cached like good
 * ones, and the whole cache is dropped once it holds kCacheLimit entries.
 */
#include "translator.h"

#include "generator.h"
#include "parser.h"
#include "resolver.h"
#include "schema.h"

#include <QMutexLocker>

namespace corvexa::sql {

namespace {

// The rights a translation was made for, one digit.
QChar rightsKey(const Rights& r) {
    // Each right adds its own bit, so every combination gives its own character: students and
    // graduates give '0' + 5 = '5'. With all four the sum is 15, which goes past the digits to '0'
    // + 15, but it is still distinct.
    return QChar(u'0' + (r.students ? 1 : 0) + (r.staff ? 2 : 0) + (r.graduates ? 4 : 0) +
                 (r.letters ? 8 : 0));
}

} // namespace

Translator::Translator(const Schema& schema, Backend backend) : m_schema(schema), m_backend(backend) {}

Translation Translator::translateUncached(const QString& text, const TranslateOptions& options) const {
    Translation out;
    SqlError error;
    std::unique_ptr<Statement> stmt = Parser::parse(text, error);
    if (!stmt) {
        out.error = error;
        return out;
    }
    Resolver resolver(m_schema, options);
    // On failure a fresh Translation is returned, so nothing the resolver already wrote into out
    // reaches the caller; only the error is set.
    if (!resolver.resolve(*stmt, out, error)) {
        Translation failed;
        failed.error = error;
        return failed;
    }
    std::unique_ptr<Generator> generator;
    switch (m_backend) {
    case Backend::SQLite:
        generator = std::make_unique<SqliteGenerator>();
        break;
    case Backend::PostgreSQL:
        generator = std::make_unique<PgGenerator>();
        break;
    }
    // The generator reads the same resolved statement twice, once for the SQL and once for the
    // change probe.
    out.sql = generator->statement(*stmt);
    out.changeProbe = generator->changeProbe(*stmt);
    out.ok = true;
    return out;
}

std::shared_ptr<const Translation> Translator::translate(const QString& text,
                                                         const TranslateOptions& options) {
    // The first character packs the three flags, and a limited session appends its organization,
    // user and rights. For example, parameters and serials allowed, organization A1, user 7 and
    // rights '3' give "5A1/7/3|text", while an unlimited session gives "5|text".
    const QString key =
        QChar(u'0' + (options.allowParameters ? 1 : 0) + (options.allowSecret ? 2 : 0) +
              (options.writeSerials ? 4 : 0)) +
        (options.limit.active() ? options.limit.dzzId + u'/' + QString::number(options.limit.userId) + u'/' +
                                      rightsKey(options.limit.rights)
                                : QString()) +
        u'|' + text;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd()) return *it;
    }
    // Translating outside the lock keeps other threads free. If two threads miss on the same key,
    // both translate, and the later insert replaces the earlier one.
    auto result = std::make_shared<const Translation>(translateUncached(text, options));
    QMutexLocker lock(&m_mutex);
    // When the cache is full it is emptied whole. Results already handed out stay alive through
    // their shared pointers.
    if (m_cache.size() >= kCacheLimit) m_cache.clear();
    m_cache.insert(key, result);
    return result;
}

} // namespace corvexa::sql
