/*
 * Builds the statements that make the database record each row change into the audit table, and
 * prints what was recorded. SQLite gets three triggers per table; PostgreSQL gets one shared
 * function plus one trigger per table. On both engines a change becomes one row holding the time,
 * the login, user and organization set for the session, the table, the key as name=value text, the
 * kind of change and a JSON object {"field": [old, new]} of only the fields that differ. Password
 * columns are masked, and a change that alters no field writes nothing.
 */
#include "db/audit.h"

#include "sql/orglimit.h"
#include "sql/schema.h"
#include "sql/translator.h"

namespace corvexa::db {
namespace {

QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

// Doubles each single quote so the text can sit inside an SQL literal, e.g. it's becomes 'it''s'.
QString textLiteral(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// The server's own records of what it did for the sessions are no changes of theirs.
bool audited(const sql::TableDef& table) {
    // Tables with the Closed organization rule get no triggers at all.
    return sql::OrgLimit::ruleOf(table) != sql::OrgLimit::Rule::Closed;
}

const QString kAuditColumns = QStringLiteral("\"ChangeTime\",\"LoginName\",\"UserID\",\"DZZ_ID\","
                                             "\"TableName\",\"KeyText\",\"ChangeKind\",\"Changes\"");

// A password is recorded as changed, never with its value.
QString sqliteSide(const QString& value, bool secret) {
    // Null stays null, so setting or clearing a password still shows as a change, while every
    // value becomes the same mask.
    return secret ? QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE '******' END").arg(value) : value;
}

} // namespace

// One trigger per kind of change. The changed fields are gathered as
// {"field": [old, new]}; BINARY, since the columns' own collation would take
// a change of letter case for no change.
QStringList sqliteAuditTriggers(const sql::TableDef& table) {
    if (!audited(table)) return {};
    QStringList out;
    for (const char* kind : {"insert", "update", "delete"}) {
        const bool insert = qstrcmp(kind, "insert") == 0, remove = qstrcmp(kind, "delete") == 0;
        // A deleted row has only OLD values to read its key from; inserted and updated rows use
        // NEW.
        const QString row = remove ? QStringLiteral("OLD.") : QStringLiteral("NEW.");
        QStringList fields;
        for (const sql::ColumnDef& c : table.columns) {
            const QString oldValue = QStringLiteral("OLD.") + quoted(c.name);
            const QString newValue = QStringLiteral("NEW.") + quoted(c.name);
            const QString pair = QStringLiteral("json_array(%1, %2)")
                                     .arg(insert ? QStringLiteral("NULL") : sqliteSide(oldValue, c.secret),
                                          remove ? QStringLiteral("NULL") : sqliteSide(newValue, c.secret));
            // On insert a column counts only if it has a value, and on delete only if it had one.
            // On update, IS NOT treats nulls as ordinary values, so null to 'x' counts and null to
            // null does not.
            const QString changed =
                insert   ? newValue + QStringLiteral(" IS NOT NULL")
                : remove ? oldValue + QStringLiteral(" IS NOT NULL")
                         : QStringLiteral("%1 IS NOT %2 COLLATE BINARY").arg(oldValue, newValue);
            // Each column contributes a row (name, [old, new]) only when it changed; the union of
            // these rows is then folded into one JSON object.
            fields
                << QStringLiteral("SELECT %1 AS k, %2 AS v WHERE %3").arg(textLiteral(c.name), pair, changed);
        }
        QStringList key;
        for (const QString& k : table.key)
            key << QStringLiteral("%1 || coalesce(%2%3, '')").arg(textLiteral(k + u'='), row, quoted(k));
        // json(v) embeds each pair as an array rather than as text, and n > 0 skips the insert
        // when no column changed. QString::arg fills only %1 to %9, so strftime's %Y, %m and the
        // like pass through untouched.
        out << QStringLiteral(
                   "CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 WHEN cx_audit_login() IS NOT NULL "
                   "BEGIN INSERT INTO %4(%5) SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), "
                   "cx_audit_login(), cx_audit_user(), cx_audit_org(), %6, %7, '%8', c FROM "
                   "(SELECT json_group_object(k, json(v)) AS c, count(*) AS n FROM (%9)) WHERE n > 0; END")
                   .arg(quoted(QStringLiteral("cxa_%1_%2").arg(table.name, QLatin1String(kind))),
                        QString::fromLatin1(kind).toUpper(), quoted(table.name),
                        quoted(QLatin1String(sql::OrgLimit::kAuditTable)), kAuditColumns,
                        textLiteral(table.name), key.join(QStringLiteral(" || ', ' || ")),
                        QLatin1String(kind), fields.join(QStringLiteral(" UNION ALL ")));
    }
    return out;
}

// One function serves every table: the key and password columns come as the
// trigger's arguments. Timestamps are written as SQLite stores them.
QString pgAuditFunction() {
    // With true as its second argument, current_setting gives null for a setting never made, so an
    // unset login writes nothing. Each key of the row's JSON is compared old against new, with a
    // missing side taken as JSON null. Listed password columns are masked, and ISO timestamps with
    // a T get a space instead, matching SQLite's strftime text.
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION cx_audit() RETURNS trigger LANGUAGE plpgsql AS $$ "
               "DECLARE who text := current_setting('cx.audit_login', true); o jsonb; n jsonb; "
               "changes jsonb := '{}'; k text; ov jsonb; nv jsonb; keytext text; "
               "BEGIN "
               "IF who IS NULL OR who = '' THEN RETURN NULL; END IF; "
               "IF TG_OP <> 'INSERT' THEN o := to_jsonb(OLD); END IF; "
               "IF TG_OP <> 'DELETE' THEN n := to_jsonb(NEW); END IF; "
               "FOR k IN SELECT jsonb_object_keys(coalesce(n, o)) LOOP "
               "ov := coalesce(o -> k, 'null'); nv := coalesce(n -> k, 'null'); "
               "CONTINUE WHEN ov = nv; "
               "IF k = ANY (string_to_array(TG_ARGV[1], ',')) THEN "
               "IF ov <> 'null' THEN ov := '\"******\"'; END IF; "
               "IF nv <> 'null' THEN nv := '\"******\"'; END IF; END IF; "
               "IF jsonb_typeof(ov) = 'string' AND ov #>> '{}' ~ "
               "'^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$' "
               "THEN ov := to_jsonb(replace(ov #>> '{}', 'T', ' ')); END IF; "
               "IF jsonb_typeof(nv) = 'string' AND nv #>> '{}' ~ "
               "'^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$' "
               "THEN nv := to_jsonb(replace(nv #>> '{}', 'T', ' ')); END IF; "
               "changes := changes || jsonb_build_object(k, jsonb_build_array(ov, nv)); "
               "END LOOP; "
               "IF changes = '{}' THEN RETURN NULL; END IF; "
               "SELECT string_agg(c || '=' || coalesce(coalesce(n, o) ->> c, ''), ', ') INTO keytext "
               "FROM unnest(string_to_array(TG_ARGV[0], ',')) AS c; "
               "INSERT INTO %1(%2) VALUES (localtimestamp(0), who, "
               "nullif(current_setting('cx.audit_user', true), '')::bigint, "
               "current_setting('cx.audit_org', true), TG_TABLE_NAME, keytext, lower(TG_OP), changes::text); "
               "RETURN NULL; END $$")
        .arg(quoted(QLatin1String(sql::OrgLimit::kAuditTable)), kAuditColumns);
}

// The WHEN repeats the login check, so the function is not even called for writes without a login.
// The key and password column names go as comma-joined text arguments, read back as TG_ARGV[0] and
// TG_ARGV[1].
QStringList pgAuditTriggers(const sql::TableDef& table) {
    if (!audited(table)) return {};
    QStringList secrets;
    for (const sql::ColumnDef& c : table.columns)
        if (c.secret) secrets << c.name;
    return {QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW "
                           "WHEN (coalesce(current_setting('cx.audit_login', true), '') <> '') EXECUTE "
                           "FUNCTION cx_audit(%3, %4)")
                .arg(quoted(QStringLiteral("cxa_") + table.name), quoted(table.name),
                     textLiteral(table.key.join(u',')), textLiteral(secrets.join(u',')))};
}

bool printAudit(Database& db, const AuditFilter& filter, QTextStream& out, QString* error) {
    QStringList where;
    // As text, the bare day sorts before every time of that day, so the whole day is included.
    if (filter.since.isValid())
        where << QStringLiteral("ChangeTime>=") + textLiteral(filter.since.toString(Qt::ISODate));
    if (!filter.dzzId.isEmpty()) where << QStringLiteral("DZZ_ID=") + textLiteral(filter.dzzId);
    if (!filter.table.isEmpty()) where << QStringLiteral("TableName=") + textLiteral(filter.table);
    QString text = QStringLiteral(
        "Select ChangeTime,LoginName,DZZ_ID,TableName,KeyText,ChangeKind,Changes from Sys_Audit");
    if (!where.isEmpty()) text += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    text += QStringLiteral(" order by SN");
    // A translator of the standard schema with default options, built for this call on the
    // database's own backend.
    sql::Translator translator(sql::Schema::standard(), db.backend());
    const auto t = translator.translate(text);
    if (!t->ok) {
        if (error) *error = t->error.describe(text);
        return false;
    }
    const QueryResult r = db.run(*t);
    if (!r.ok) {
        if (error) *error = r.error;
        return false;
    }
    for (const auto& row : r.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.typeId() == QMetaType::QDateTime
                          ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : v.toString());
        out << cells.join(u'\t') << Qt::endl;
    }
    return true;
}

} // namespace corvexa::db
