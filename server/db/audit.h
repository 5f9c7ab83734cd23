#pragma once
// The audit trail: every row a session inserts, changes or deletes is written
// into Sys_Audit by the database's own triggers, inside the statement that
// made the change, so a change that is rolled back leaves no audit row and no
// statement of any kind goes unrecorded. The triggers record only while a
// session's login is set on the connection; the server's own writes (demo
// data, migration) are not changes made for a session.
#include "db/database.h"

#include <QDate>
#include <QTextStream>

namespace corvexa::db {

// The statements that create the triggers of a table (none for the audit
// table itself and the other tables no session reaches), safe to run again.
QStringList sqliteAuditTriggers(const sql::TableDef& table);
QStringList pgAuditTriggers(const sql::TableDef& table);
// The trigger function PostgreSQL's triggers call.
QString pgAuditFunction();

struct AuditFilter {
    QDate since;   // changes on or after this day; invalid: all
    QString dzzId; // empty: every organization
    QString table; // empty: every table
};

// Prints the recorded changes, oldest first, one tab-separated line each:
// time, login, organization, table, key, kind, changes ({"field": [old, new]}).
bool printAudit(Database& db, const AuditFilter& filter, QTextStream& out, QString* error);

} // namespace corvexa::db
