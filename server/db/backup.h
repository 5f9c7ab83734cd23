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

// A backup into a folder, named by the time of day in UTC so that names sort
// as the copies were made (corvexa-20261213-054300.123Z.sqlite); then only
// the newest keep such copies stay (0: all). Older copies are deleted only
// after the new one is complete, and no other file in the folder is touched.
// The new file's path is returned in written.
bool backupIntoFolder(const QString& url, const QString& folder, int keep, QString* written, QString* error);

} // namespace corvexa::db
