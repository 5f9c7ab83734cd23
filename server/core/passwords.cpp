/*
 * Hashes and checks login passwords in libsodium's Argon2id string form and converts stored clear
 * passwords. Every path trims and upper-cases the typed text first, so a hash matches what the
 * login compares. convertPasswords first lifts the old width limit on LoginPSWD, then hashes each
 * row not yet hashed, stopping at the first failure.
 */
#include "passwords.h"

#include "db/database.h"
#include "sql/schema.h"

#include <sodium.h>

namespace corvexa::server {
namespace {

// Argon2id with two passes over 19 MiB: a few tens of milliseconds per login,
// and a guess costs an attacker as much.
constexpr unsigned long long kPasses = 2;
// 19 MiB is 19,922,944 bytes per hash; both costs are written into each hash string.
constexpr size_t kMemory = 19u * 1024 * 1024;

QByteArray normalized(const QString& typed) {
    return typed.trimmed().toUpper().toUtf8();
}

bool sodiumReady() {
    // sodium_init runs once. A failure is remembered, after which hashing returns an empty string
    // and verification fails.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

sql::Translator& translatorFor(db::Database& db) {
    static sql::Translator sqlite(sql::Schema::standard(), sql::Backend::SQLite);
    static sql::Translator postgres(sql::Schema::standard(), sql::Backend::PostgreSQL);
    return db.backend() == sql::Backend::SQLite ? sqlite : postgres;
}

// Databases made before passwords were hashed limit the column to its width
// for the typed password; a hash is longer.
bool dropWidthCheck(db::Database& db, QString* error) {
    // IF EXISTS lets the drop run again on a database already changed.
    if (db.backend() == sql::Backend::PostgreSQL)
        return db.exec(
            QStringLiteral("ALTER TABLE \"DZZ_Users\" DROP CONSTRAINT IF EXISTS \"cxw_LoginPSWD_10\""),
            error);
    // SQLite keeps the check in the table's text; removing a CHECK this way
    // is one of the schema changes SQLite documents for its schema table.
    sql::Translation probe;
    probe.ok = probe.isQuery = true;
    // Written directly rather than translated, since it reads SQLite's own catalogue.
    probe.sql = QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='DZZ_Users'");
    const db::QueryResult r = db.run(probe);
    const QString check = QStringLiteral(" CHECK (cx_gbklen(\"LoginPSWD\") <= 10)");
    // Nothing needs changing when the table text holds no such check; the result is then whether
    // the read worked.
    if (!r.ok || r.rows.empty() || !r.rows.front().front().toString().contains(check)) return r.ok;
    sql::Translation version = probe;
    // The schema version is read so it can be raised by one after the edit, which makes SQLite
    // reload the changed table definition.
    version.sql = QStringLiteral("PRAGMA schema_version");
    const db::QueryResult v = db.run(version);
    if (!v.ok) {
        if (error) *error = v.error;
        return false;
    }
    // Each step runs only if the one before it succeeded.
    return db.exec(QStringLiteral("PRAGMA writable_schema=ON"), error) &&
           db.exec(QStringLiteral("UPDATE sqlite_master SET sql=replace(sql,'%1','') WHERE type='table' AND "
                                  "name='DZZ_Users'")
                       .arg(QString(check).replace(u'\'', QStringLiteral("''"))),
                   error) &&
           db.exec(QStringLiteral("PRAGMA schema_version=%1").arg(v.rows.front().front().toLongLong() + 1),
                   error) &&
           db.exec(QStringLiteral("PRAGMA writable_schema=OFF"), error);
}

} // namespace

QString hashPassword(const QString& typed) {
    if (!sodiumReady()) return {};
    const QByteArray plain = normalized(typed);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, plain.constData(), quint64(plain.size()), kPasses, kMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool passwordMatches(const QString& stored, const QString& typed) {
    // No password (or a hash that could not be made) lets nobody in.
    if (stored.trimmed().isEmpty()) return false;
    // A clear password is compared under the same trimming and upper-casing as the typed one.
    if (!isPasswordHash(stored)) return stored.trimmed().toUpper() == typed.trimmed().toUpper();
    if (!sodiumReady()) return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray plain = normalized(typed);
    // Verification takes the cost settings from the stored string, so hashes made with other
    // settings still verify.
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(), quint64(plain.size())) == 0;
}

bool convertPasswords(db::Database& db, QString* error) {
    if (!dropWidthCheck(db, error)) return false;
    sql::TranslateOptions own;
    own.allowParameters = own.allowSecret = true;
    sql::Translator& tr = translatorFor(db);
    const db::QueryResult rows = db.run(*tr.translate(
        QStringLiteral("Select UserID, LoginPSWD from DZZ_Users where LoginPSWD is not null"), own));
    if (!rows.ok) {
        if (error) *error = rows.error;
        return false;
    }
    const auto update =
        tr.translate(QStringLiteral("Update DZZ_Users Set LoginPSWD=:AHash where UserID=:AUser"), own);
    for (const auto& row : rows.rows) {
        const QString stored = row[1].toString();
        // Rows already hashed are skipped, so a second run changes nothing.
        if (isPasswordHash(stored)) continue;
        // The stored clear text goes through the same normalization as a typed password.
        const QString hash = hashPassword(stored);
        if (hash.isEmpty()) {
            if (error) *error = QStringLiteral("cannot hash a password");
            return false;
        }
        const db::QueryResult r = db.run(*update, {hash, row[0]});
        if (!r.ok) {
            if (error) *error = r.error;
            return false;
        }
    }
    return true;
}

} // namespace corvexa::server
