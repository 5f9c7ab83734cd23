#pragma once
// Faults the tests of what the server survives bring about on purpose, asked
// for in the server's environment (never set in use):
// - CORVEXA_TEST_KILL_AT=N: the server kills itself with SIGKILL right after
//   the Nth statement run inside a transaction (counted over all its
//   connections; the transaction's own BEGIN, COMMIT and ROLLBACK are not
//   counted), so the transaction's writes so far are in the database's files
//   but not committed.
// - CORVEXA_TEST_KILL_AFTER_COMMIT=N: the server kills itself with SIGKILL
//   right after the Nth commit of a session's writes (an apply outside a
//   transaction, or CommitTrans), so the writes are stored but the client
//   never gets the answer.
// - CORVEXA_TEST_MAX_PAGES=N: a SQLite database may not grow beyond N pages
//   (at least its size when the connection opens), so a write that needs
//   more space fails as on a full disk.
// Without them a connection is used as it is.
#include "db/database.h"

namespace corvexa::db {

std::unique_ptr<Database> withTestFaults(std::unique_ptr<Database> db);

} // namespace corvexa::db
