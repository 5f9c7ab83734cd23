/*
 * Builds a member's change history from Sys_Audit. memberHistory picks the student or staff tables
 * from the first letter of the id. It checks the login's right for that population and that the
 * member is visible through the session's limit. It then gathers the audit rows of the member
 * record and of every category row tied to him, each serial once, newest first. Each change
 * becomes one output row per recorded field, in the schema's column order.
 */
#include "memberhistory.h"

#include "sql/schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace corvexa::server {
namespace {

const char* const kCategories[] = {"XianYou", "YuSen", "XinZen", "JianSao"};

// One audit row. fields holds the parsed Changes JSON, whose values are read as [old, new] pairs;
// serial orders the changes and keeps each one from appearing twice.
struct Change {
    qint64 serial = 0;
    QVariant time;
    QString login, table, kind, keyText;
    QJsonObject fields;
};

// Columns are taken by position, in the order of the audit select's column list from SN to
// Changes; Changes text that is not a JSON object yields empty fields.
QList<Change> changesOf(const db::QueryResult& r) {
    QList<Change> out;
    for (const auto& row : r.rows)
        out.push_back({row[0].toLongLong(), row[1], row[2].toString(), row[3].toString(), row[4].toString(),
                       row[5].toString(), QJsonDocument::fromJson(row[6].toString().toUtf8()).object()});
    return out;
}

// One text for a value however the engine wrote it: booleans as 1/0,
// numbers without a needless fraction, date-times as "yyyy-MM-dd HH:mm:ss".
Value valueText(const QJsonValue& v) {
    if (v.isNull() || v.isUndefined()) return {};
    if (v.isBool()) return Value::fromText(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number like 3.0 becomes "3"; 2.5 keeps its fraction, written with up to 17
        // significant digits.
        return Value::fromText(d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 17));
    }
    QString text = v.toString();
    // A 19-character ISO date-time with T at position 10 gets a space there instead.
    if (text.size() == 19 && text.at(10) == u'T') text[10] = u' ';
    return Value::fromText(text);
}

bool refuse(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

} // namespace

bool memberHistory(db::Database& db, sql::Translator& tr, const HistoryRequest& request, wire::RowSet& out,
                   QString* error) {
    const QString id = request.memberId.trimmed();
    // Only ids starting with X (the Stud_ tables) or Z (the Staff_ tables) are known.
    const bool student = id.startsWith(u'X'), staff = id.startsWith(u'Z');
    if (!student && !staff) return refuse(error, QStringLiteral("没有这个党员：%1").arg(id));
    const QString prefix = student ? QStringLiteral("Stud_") : QStringLiteral("Staff_");
    // The right of the population, from the login's own row.
    const db::QueryResult rights = db.run(
        *tr.translate(QStringLiteral("Select GL_XueSheng,GL_ZhiGong from DZZ_Users where UserID=:AUser"),
                      request.options),
        {request.userId});
    if (!rights.ok) return refuse(error, rights.error);
    // Column 0 is GL_XueSheng for students, column 1 GL_ZhiGong for staff; a user with no row is
    // refused.
    if (rights.rows.empty() || !rights.rows.front()[student ? 0 : 1].toBool())
        return refuse(error, QStringLiteral("没有管理%1党员的权限").arg(student ? u"学生" : u"职工"));
    // The member must be the organization's: read through the session's limit.
    const db::QueryResult mine = db.run(
        *tr.translate(QStringLiteral("Select Count(*) AS N from %1DYInfo where DY_ID=:AID").arg(prefix),
                      request.options),
        {id});
    if (!mine.ok) return refuse(error, mine.error);
    // A count of zero means the session's limit hides the member, or he does not exist.
    if (mine.rows.front().front().toLongLong() == 0)
        return refuse(error, QStringLiteral("只能查看本二级党组织党员的变更记录"));

    // The trail is closed to sessions: read here, the server's own statement,
    // and only the organization's own changes.
    QStringList categories;
    // Gives the quoted list 'Stud_XianYou','Stud_YuSen',... for the IN clause.
    for (const char* c : kCategories)
        categories << u'\'' + prefix + QLatin1String(c) + u'\'';
    const QString columns =
        QStringLiteral("Select SN,ChangeTime,LoginName,TableName,ChangeKind,KeyText,Changes from Sys_Audit ");
    const sql::TranslateOptions server{true};
    // The member record's rows are found by KeyText "DY_ID=<id>". Category rows are found only by
    // a LIKE on the quoted id anywhere in Changes, which can also match another field holding that
    // text.
    const db::QueryResult first = db.run(
        *tr.translate(columns +
                          QStringLiteral("where DZZ_ID=:ADZZ and ((TableName=:AMember and KeyText=:AKey) or "
                                         "(TableName in (%1) and Changes like :ALike))")
                              .arg(categories.join(u',')),
                      server),
        {request.dzzId, prefix + QStringLiteral("DYInfo"), QStringLiteral("DY_ID=") + id,
         QStringLiteral("%\"") + id + QStringLiteral("\"%")});
    if (!first.ok) return refuse(error, first.error);
    // His category rows by their keys: a later change of a row names only
    // the fields that changed, not the member.
    QList<Change> changes;
    QSet<qint64> seen;
    QSet<QString> rowKeys;
    for (const Change& c : changesOf(first)) {
        if (c.table.endsWith(u"DYInfo")) {
            changes << c;
            seen << c.serial;
            continue;
        }
        // A category change counts only when DY_ID's old or new value is the member, so a row
        // moved to or from him is kept.
        const QJsonArray member = c.fields.value(QStringLiteral("DY_ID")).toArray();
        if (member.at(0).toString() == id || member.at(1).toString() == id)
            rowKeys << c.table + u'\t' + c.keyText;
    }
    // And his category rows as they are now, also one written before the
    // trail began (an import, a migration) whose later changes are recorded.
    for (const char* c : kCategories) {
        // Each current row is keyed in the same table, tab, key form as above, e.g. Stud_XianYou,
        // a tab, then SN=17.
        const db::QueryResult now =
            db.run(*tr.translate(
                       QStringLiteral("Select SN from %1%2 where DY_ID=:AID").arg(prefix, QLatin1String(c)),
                       request.options),
                   {id});
        if (!now.ok) return refuse(error, now.error);
        for (const auto& row : now.rows)
            rowKeys << prefix + QLatin1String(c) + QStringLiteral("\tSN=") + row[0].toString();
    }
    // Each row key fetches its whole trail, including later changes that name only the fields
    // changed; seen keeps a serial from appearing twice.
    for (const QString& rowKey : std::as_const(rowKeys)) {
        const QStringList parts = rowKey.split(u'\t');
        const db::QueryResult rows =
            db.run(*tr.translate(
                       columns + QStringLiteral("where DZZ_ID=:ADZZ and TableName=:ATable and KeyText=:AKey"),
                       server),
                   {request.dzzId, parts[0], parts[1]});
        if (!rows.ok) return refuse(error, rows.error);
        for (const Change& c : changesOf(rows))
            if (!seen.contains(c.serial)) {
                changes << c;
                seen << c.serial;
            }
    }
    // Order is by serial, descending, not by ChangeTime.
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.serial > b.serial; });

    using T = Value::Type;
    out.columns = {{QStringLiteral("SN"), T::Int},          {QStringLiteral("ChangeTime"), T::DateTime},
                   {QStringLiteral("LoginName"), T::Text},  {QStringLiteral("TableName"), T::Text},
                   {QStringLiteral("ChangeKind"), T::Text}, {QStringLiteral("FieldName"), T::Text},
                   {QStringLiteral("OldValue"), T::Text},   {QStringLiteral("NewValue"), T::Text}};
    out.rows.clear();
    for (const Change& c : changes) {
        const sql::TableDef* def = tr.schema().table(c.table);
        // A change of a table the schema does not know yields no rows.
        if (!def) continue;
        // Fields in the table's order; the serial is the server's own.
        for (const sql::ColumnDef& column : def->columns) {
            // Secret columns, SN and fields the change did not record give no row.
            if (column.secret || column.name == u"SN" || !c.fields.contains(column.name)) continue;
            const QJsonArray pair = c.fields.value(column.name).toArray();
            // Each field row repeats the change's serial, time, login, table and kind.
            out.rows.append({Value::fromInt(c.serial), db::wireValue(c.time, T::DateTime),
                             Value::fromText(c.login), Value::fromText(c.table), Value::fromText(c.kind),
                             Value::fromText(column.name), valueText(pair.at(0)), valueText(pair.at(1))});
        }
    }
    return true;
}

} // namespace corvexa::server
