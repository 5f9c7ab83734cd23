#pragma once
// Passwords are stored as salted, slow hashes (Argon2id) of the form the
// login compares: trimmed and upper-cased. A row still holding a password in
// clear (written by a tool, or before the server converted it) is compared as
// before and given its hash at start or at its next good login.
#include <QString>

namespace corvexa::db {
class Database;
}

namespace corvexa::server {

// The hash stored for a password as typed.
QString hashPassword(const QString& typed);
bool isPasswordHash(const QString& stored);
// Whether the typed password is the stored one (hash or clear).
bool passwordMatches(const QString& stored, const QString& typed);

// Lets the password column hold hashes and replaces every password in clear
// by its hash; the server does this at start. False with the reason on failure.
bool convertPasswords(db::Database& db, QString* error);

} // namespace corvexa::server
