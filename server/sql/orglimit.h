#pragma once
// Which rows of each table a logged-in session may read and write: its own
// organization's, its own user row and templates, and the shared code tables
// for reading only. The resolver adds these conditions to every translated
// statement; the apply engine checks the values it writes with the same rules.
#include <QString>
#include <QVariant>

namespace corvexa::sql {

struct TableDef;

// The login a statement is limited to; inactive (empty) for the server's own
// statements and for tools that talk to the database directly.
struct SessionLimit {
    QString dzzId;
    qint64 userId = -1;

    bool active() const { return !dzzId.isEmpty(); }
    bool operator==(const SessionLimit&) const = default;
};

class OrgLimit {
public:
    // How a table's rows belong to a login.
    enum class Rule {
        Shared,       // read by everyone, written by nobody through a session
        Organization, // the column DZZ_ID
        Member,       // a member record: the organization part of its identifier
        OwnUser,      // DZZ_Users: the login's own row
        OwnTemplates, // Sys_SQL: the login's own templates
        Closed,       // Sys_Audit, Sys_Applied, Sys_LoginThrottle: neither read nor written through a session
    };

    static constexpr const char* kAuditTable = "Sys_Audit";
    static constexpr const char* kAppliedTable = "Sys_Applied";
    static constexpr const char* kThrottleTable = "Sys_LoginThrottle";

    static Rule ruleOf(const TableDef& table);

    // The condition, in the statement dialect, that the rows a session reads
    // must meet; empty when every row may be read. Of DZZ_Users a session
    // sees its own row only; whether a login name is taken is the server's
    // method LoginNameTaken.
    static QString readCondition(const TableDef& table, const SessionLimit& limit);
    // The condition on rows a session updates or deletes; empty for a shared
    // table (whose writes are refused: see writeRefusal).
    static QString writeCondition(const TableDef& table, const SessionLimit& limit);
    // Why the table cannot be written through a session; empty when it can.
    static QString writeRefusal(const TableDef& table);
    // Why the table cannot be read through a session; empty when it can.
    static QString readRefusal(const TableDef& table);

    // Why a session may not write the column at all (a user's rights, state,
    // organization and number are the administrator's); empty when it may.
    static QString columnRefusal(const TableDef& table, const QString& column);
    // Why a session may not add or remove rows of the table (users are added
    // and removed by the administrator); empty when it may.
    static QString rowsRefusal(const TableDef& table);

    // Whether a column's written values decide whose row it is.
    static bool guards(const TableDef& table, const QString& column);
    // Why the value may not be written into the column; empty when it may.
    // The refusal of a written column that guards whose row it is.
    static QString refusal(const QString& column);
    static QString valueRefusal(const TableDef& table, const QString& column, const QVariant& value,
                                const SessionLimit& limit);

    // The organization a member identifier ("X" or "Z", DZZ_ID, "-", six digits) belongs to.
    static QString memberOrganization(const QString& memberId);
};

} // namespace corvexa::sql
