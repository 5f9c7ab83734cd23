#pragma once
// What is due for an organization: members whose probation or pre-review has
// run its time, branches due for an election, graduates and decreased
// members whose transfer is not finished, mobile members nobody can reach.
// Each kind is one row of a table (statement, caption, where the program
// handles it), and one request answers them all.
#include "common/wire.h"
#include "db/database.h"
#include "sql/translator.h"

#include <QDate>

namespace corvexa::server {

struct DueRule {
    QString kind;      // e.g. XS_Probation
    QString right;     // the DZZ_Users column a login needs to see the kind
    QString caption;   // as the window lists it
    QString opens;     // where the program handles an entry (member page, branch page, ...)
    QString statement; // ItemID, ItemName, BranchID, BranchName, Since; :ADZZ_ID, :AYear, :ALimit
    QDate (*limit)(const QDate& today);
};

const std::vector<DueRule>& dueRules();

// Every kind the login may see, each as a row with its count (no item),
// followed by its entries. Reads through the session's limit, so only the
// organization's own rows count.
struct DueRequest {
    sql::TranslateOptions options; // the session's
    QString dzzId;
    qint64 userId = -1;
    int year = 0; // the work year
    QDate today;
};
bool dueItems(db::Database& db, sql::Translator& tr, const DueRequest& request, wire::RowSet& out,
              QString* error);

} // namespace corvexa::server
