#pragma once
// A member's history from the audit trail: every change of his member record
// and of his category rows, newest first, one row per changed field with its
// old and new value. Only for a member of the login's own organization, only
// the changes that organization's sessions made (a member who came from
// another office starts at his arrival), never a secret column.
#include "common/wire.h"
#include "db/database.h"
#include "sql/translator.h"

namespace corvexa::server {

struct HistoryRequest {
    sql::TranslateOptions options; // the session's
    QString dzzId;
    qint64 userId = -1;
    QString memberId; // DY_ID
};

// False with the reason when the login may not see the member's history.
bool memberHistory(db::Database& db, sql::Translator& tr, const HistoryRequest& request, wire::RowSet& out,
                   QString* error);

} // namespace corvexa::server
