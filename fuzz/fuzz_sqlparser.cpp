// libFuzzer target: any bytes through tokenizer, parser, resolver and both
// generators, unlimited and as a session; a statement one backend accepts the
// other must accept too, and a session is never allowed more than the unlimited.
#include "sql/schema.h"
#include "sql/translator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvexa::sql;
    static Translator sqlite(Schema::standard(), Backend::SQLite);
    static Translator postgres(Schema::standard(), Backend::PostgreSQL);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Translation a = sqlite.translateUncached(text);
    Translation b = postgres.translateUncached(text);
    if (a.ok != b.ok) __builtin_trap();
    if ((a.ok && a.sql.isEmpty()) || (b.ok && b.sql.isEmpty())) __builtin_trap();
    // As a session of one organization with one population's right: the
    // limit's guards and the rights' refusals agree on both backends too.
    TranslateOptions limited;
    limited.limit = {QStringLiteral("02"), 6, {true, false, false, false}};
    Translation c = sqlite.translateUncached(text, limited);
    Translation d = postgres.translateUncached(text, limited);
    if (c.ok != d.ok || (c.ok && !a.ok)) __builtin_trap();
    return 0;
}
