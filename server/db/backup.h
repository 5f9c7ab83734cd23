#pragma once
// A consistent copy of a running office's records into a new SQLite file.
// Restoring is a migration from that file.
#include <QString>

namespace corvexa::db {

// SQLite copies itself in one read transaction (VACUUM INTO), PostgreSQL is
// read in one repeatable-read snapshot through the migration's copy; either
// way writers go on meanwhile and the copy shows one moment. The file must
// not exist; it appears only when complete.
bool backupDatabase(const QString& url, const QString& file, QString* error);

} // namespace corvexa::db
