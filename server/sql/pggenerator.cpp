// PostgreSQL's side of the dialect layer. The results must match SQLite's row
// for row, so every place where the two engines differ by default is written
// out: text order and equality, NULL order, LIKE, dates, averages, booleans.
#include "common/dates.h"
#include "generator.h"
#include "orglimit.h"
#include "schema.h"

#include <algorithm>

namespace corvexa::sql {

QStringList PgGenerator::supportFunctions() {
    return {
        // Sort and equality key of text: case-insensitive, trailing blanks
        // ignored, GBK byte order. GB18030 is GBK for every GBK character and
        // still encodes the rest, so no stored text makes a query fail.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION cx_gbkkey(t text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT "
            "PARALLEL SAFE AS $$ SELECT convert_to(upper(rtrim(t, ' ')), 'GB18030') $$"),
        // Equality and grouping key of text: the same equivalence as the sort
        // key (case and trailing blanks ignored), much cheaper to compute.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION cx_eqkey(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
            "PARALLEL SAFE AS $$ SELECT upper(rtrim(t, ' ')) $$"),
        // Width in GBK bytes: 1 for ASCII, 2 for any other character.
        QStringLiteral("CREATE OR REPLACE FUNCTION cx_gbklen(t text) RETURNS integer LANGUAGE sql IMMUTABLE "
                       "STRICT PARALLEL SAFE AS $$ SELECT 2 * length(t) - length(regexp_replace(t, "
                       "'[^\\x01-\\x7f]', '', 'g')) $$"),
        // Text that stands for a date (yyyy-m-d or yyyy/m/d, optional time), else NULL.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION cx_datetext(t text) RETURNS timestamp(0) LANGUAGE plpgsql IMMUTABLE "
            "STRICT PARALLEL SAFE AS $$ DECLARE m text[]; BEGIN "
            "m := regexp_match(t, '^\\s*(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})"
            "(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?\\s*$'); "
            "IF m IS NULL THEN RETURN NULL; END IF; "
            "RETURN make_timestamp(m[1]::int, m[3]::int, m[4]::int, coalesce(m[5]::int, 0), "
            "coalesce(m[6]::int, 0), coalesce(m[7]::int, 0))::timestamp(0); "
            "EXCEPTION WHEN others THEN RETURN NULL; END $$"),
        // GetDate(): the server's clock, handed over per statement (see the connection).
        QStringLiteral("CREATE OR REPLACE FUNCTION cx_getdate() RETURNS timestamp(0) LANGUAGE sql STABLE AS "
                       "$$ SELECT coalesce(nullif(current_setting('cx.now', true), '')::timestamp(0), "
                       "localtimestamp(0)) $$"),
    };
}

QString PgGenerator::dateLiteral(const QDateTime& value) const {
    return QStringLiteral("TIMESTAMP ") + textLiteral(dates::toStorageText(value));
}
QString PgGenerator::parameter(int index) const {
    return u'$' + QString::number(index + 1);
}
QString PgGenerator::now() const {
    return QStringLiteral("cx_getdate()");
}

QString PgGenerator::datePart(const char* part, const QString& date) const {
    return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS integer)").arg(QLatin1String(part), date);
}

QString PgGenerator::dateFromDays(const QString& days, bool fromDayNumberEpoch) const {
    return QStringLiteral("CAST(TIMESTAMP '%1' + (%2) * INTERVAL '1 day' AS timestamp(0))")
        .arg(fromDayNumberEpoch ? QStringLiteral("1899-12-30") : QStringLiteral("1900-01-01"), days);
}

QString PgGenerator::dateFromText(const QString& text) const {
    return QStringLiteral("cx_datetext(%1)").arg(text);
}

QString PgGenerator::numberFromText(const QString& text) const {
    return QStringLiteral("(CASE WHEN (%1) ~ '^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)\\s*$' THEN "
                          "CAST(btrim(%1, E' \\t\\r\\n') AS double precision) END)")
        .arg(text);
}

// A date minus a date is the difference counted from 1900-01-01, so that
// Year() of it minus 1900 gives whole years.
QString PgGenerator::dateDiffAsDate(const QString& a, const QString& b) const {
    return QStringLiteral("CAST(TIMESTAMP '1900-01-01' + ((%1) - (%2)) AS timestamp(0))").arg(a, b);
}

QString PgGenerator::dateAddDays(const QString& date, const QString& days, bool subtract) const {
    return QStringLiteral("CAST((%1) %2 (%3) * INTERVAL '1 day' AS timestamp(0))")
        .arg(date, subtract ? QStringLiteral("-") : QStringLiteral("+"), days);
}

QString PgGenerator::textCompare(const QString& left, const QString& op, const QString& right) const {
    const bool equality = op == u"=" || op == u"<>";
    return QStringLiteral("(%4(%1) %2 %4(%3))")
        .arg(left, op, right, equality ? QStringLiteral("cx_eqkey") : QStringLiteral("cx_gbkkey"));
}

QString PgGenerator::groupKey(const QString& expr) const {
    return QStringLiteral("cx_eqkey(%1)").arg(expr);
}

QString PgGenerator::collateForOrder(const QString& expr) const {
    return QStringLiteral("cx_gbkkey(%1)").arg(expr);
}

// SQLite puts NULLs first when ascending and last when descending.
QString PgGenerator::orderDirection(bool descending) const {
    return descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
}

QString PgGenerator::insertSuffix(const TableDef& table) const {
    return table.serial.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + quoteIdentifier(table.serial);
}

QString PgGenerator::limit(qint64 n) const {
    return QStringLiteral(" LIMIT ") + QString::number(n);
}

// LIKE ignores the case of ASCII letters, as SQLite's does, and has no escape
// character unless the statement names one (PostgreSQL's default is '\').
QString PgGenerator::likeExpr(const QString& value, const QString& pattern, bool negated,
                              const QString& escape) const {
    return QStringLiteral("(CAST(%1 AS text) %2 %3 ESCAPE %4)")
        .arg(value, negated ? QStringLiteral("NOT ILIKE") : QStringLiteral("ILIKE"), pattern,
             escape.isEmpty() ? QStringLiteral("''") : escape);
}

QString PgGenerator::inList(const QString& value, const QStringList& items, bool negated, bool text) const {
    if (!text) return Generator::inList(value, items, negated, text);
    QStringList keys;
    for (const QString& item : items) {
        // A subquery's rows are keyed through a derived table.
        if (item.startsWith(QLatin1String("SELECT ")))
            keys << QStringLiteral(
                        "SELECT cx_eqkey(CAST(\"cx_in\".\"v\" AS text)) FROM (%1) AS \"cx_in\"(\"v\")")
                        .arg(item);
        else
            keys << groupKey(item);
    }
    return Generator::inList(groupKey(value), keys, negated, text);
}

QString PgGenerator::function(const Expr& e, const QStringList& a) const {
    const QString& f = e.text;
    const QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
    if (f == u"AVG") {
        QString avg = QStringLiteral("avg(") + distinct + a[0] + u')';
        // An average of whole numbers is a whole number, cut toward zero.
        return e.type == SqlType::Integer ? QStringLiteral("CAST(trunc(%1) AS bigint)").arg(avg)
                                          : QStringLiteral("CAST(%1 AS double precision)").arg(avg);
    }
    // Texts equal but for case and trailing blanks count once.
    if (f == u"COUNT" && e.distinct && e.args[0]->type == SqlType::Text)
        return QStringLiteral("count(DISTINCT %1)").arg(groupKey(a[0]));
    if (f == u"SUM" && e.type == SqlType::Integer)
        return QStringLiteral("CAST(sum(%1%2) AS bigint)").arg(distinct, a[0]);
    if (f == u"LEN") return QStringLiteral("length(rtrim(%1))").arg(a[0]);
    if (f == u"SUBSTRING") return QStringLiteral("substr(%1, %2, greatest(%3, 0))").arg(a[0], a[1], a[2]);
    // No characters of a text is '', of NULL still NULL (substr keeps it).
    if (f == u"LEFT")
        return QStringLiteral("(CASE WHEN (%2) > 0 THEN left(%1, %2) WHEN (%2) IS NULL THEN NULL "
                              "ELSE substr(%1, 1, 0) END)")
            .arg(a[0], a[1]);
    if (f == u"RIGHT")
        return QStringLiteral("(CASE WHEN (%2) > 0 THEN right(%1, %2) WHEN (%2) IS NULL THEN NULL "
                              "ELSE substr(%1, 1, 0) END)")
            .arg(a[0], a[1]);
    if (f == u"ROUND")
        return QStringLiteral("CAST(round(CAST(%1 AS numeric), %2) AS double precision)")
            .arg(a[0], a.size() > 1 ? a[1] : QStringLiteral("0"));
    if ((f == u"MAX" || f == u"MIN") && e.args[0]->type == SqlType::Text) {
        // The greatest or least text in GBK order, not in byte order.
        return QStringLiteral("(array_agg(%1 ORDER BY cx_gbkkey(%1) %2) FILTER (WHERE %1 IS NOT NULL))[1]")
            .arg(a[0], f == u"MAX" ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }
    return Generator::function(e, a);
}

// Text is grouped by its key, as SQLite groups it by its collation; a grouped
// text that is selected, ordered by or tested in HAVING stands for its group
// through an aggregate, since PostgreSQL does not select what it did not group.
QString PgGenerator::groupedValue(const Expr& e) {
    if (m_inGroupedValue || m_aggregateDepth || e.type != SqlType::Text || m_scopes.empty()) return {};
    const Select* scope = m_scopes.back();
    if (scope->groupBy.empty() || (!m_beforeGrouping.empty() && m_beforeGrouping.back() == scope)) return {};
    m_inGroupedValue = true;
    const QString text = expr(e);
    bool grouped = false;
    for (const auto& g : scope->groupBy)
        grouped = grouped || (g->type == SqlType::Text && expr(*g) == text);
    m_inGroupedValue = false;
    return grouped ? QStringLiteral("min(%1)").arg(text) : QString();
}

// SELECT DISTINCT of texts groups its rows as GROUP BY does: the select
// without DISTINCT becomes a derived table, grouped by the texts' keys and the
// other values, and a text stands for its group as min(x). PostgreSQL orders
// a DISTINCT only by what it selects; here the order is written on the grouped
// values (every order key is an output column). A DISTINCT of no text and no
// order stays as it is.
QString PgGenerator::select(const Select& s) {
    if (!s.distinct) return Generator::select(s);
    const bool text = std::any_of(s.items.begin(), s.items.end(),
                                  [](const SelectItem& item) { return item.expr->type == SqlType::Text; });
    if (!text && s.orderBy.empty()) return Generator::select(s);
    m_scopes.push_back(&s);
    QStringList inner, values, groups, keys;
    for (size_t i = 0; i < s.items.size(); ++i) {
        const QString column = QStringLiteral("\"c%1\"").arg(i + 1);
        inner << operand(*s.items[i].expr) + QStringLiteral(" AS ") + column;
        const QString value = QStringLiteral("\"cx_d\".") + column;
        const bool isText = s.items[i].expr->type == SqlType::Text;
        values << (isText ? QStringLiteral("min(%1)").arg(value) : value);
        groups << (isText ? groupKey(value) : value);
    }
    for (const auto& item : s.orderBy) {
        const auto i = size_t(item.outputColumn);
        const bool isText = s.items[i].expr->type == SqlType::Text;
        keys << (isText ? collateForOrder(values[int(i)]) : values[int(i)]) + orderDirection(item.descending);
    }
    QString out = QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM (SELECT ") + inner.join(QStringLiteral(", ")) + selectBody(s) +
                  QStringLiteral(") AS \"cx_d\" GROUP BY ") + groups.join(QStringLiteral(", "));
    m_scopes.pop_back();
    if (!keys.isEmpty()) out += QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
    if (s.top) out += limit(*s.top);
    return out;
}

// A column's type as stored, without its constraints.
QString PgGenerator::columnType(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return QStringLiteral("text");
    case ColumnType::SmallInt:
        return QStringLiteral("integer");
    case ColumnType::Integer:
    case ColumnType::Serial:
        return QStringLiteral("bigint");
    case ColumnType::Decimal:
        return QStringLiteral("numeric");
    case ColumnType::Float:
        return QStringLiteral("double precision");
    case ColumnType::Boolean:
        return QStringLiteral("smallint");
    case ColumnType::DateTime:
        return QStringLiteral("timestamp(0)");
    }
    return QStringLiteral("text");
}

// The value made what the column would store (the cast an assignment
// applies), compared as stored: texts byte for byte, '张三 ' is not '张三'.
QString PgGenerator::storedAlready(const ColumnDef& def, const QString& column, const QString& value) const {
    const QString type = columnType(def.type);
    const QString collate = type == u"text" ? QStringLiteral(" COLLATE \"C\"") : QString();
    return column + collate + QStringLiteral(" IS NOT DISTINCT FROM CAST((") + value +
           QStringLiteral(") AS ") + type + u')' + collate;
}

QStringList PgGenerator::createTable(const TableDef& table) const {
    QStringList cols;
    for (const auto& c : table.columns) {
        const QString name = quoteIdentifier(c.name);
        QString def = name + u' ';
        def += columnType(c.type);
        switch (c.type) {
        case ColumnType::Text:
            // Named so that a refusal can be told to the user as a width. A
            // password is stored as its hash; its width holds for it as typed.
            if (c.width > 0 && !c.secret)
                def += QStringLiteral(" CONSTRAINT \"cxw_%1_%2\" CHECK (cx_gbklen(%3) <= %2)")
                           .arg(c.name)
                           .arg(c.width)
                           .arg(name);
            break;
        case ColumnType::Serial:
            def += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            break;
        case ColumnType::Boolean:
            def += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(name);
            break;
        default:
            break;
        }
        if (c.required && c.type != ColumnType::Serial) def += QStringLiteral(" NOT NULL");
        cols << def;
    }
    if (table.serial.isEmpty() && !table.key.isEmpty()) {
        QStringList key;
        for (const auto& k : table.key)
            key << quoteIdentifier(k);
        cols << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + u')';
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
               .arg(quoteIdentifier(table.name), cols.join(QStringLiteral(", ")));
    int n = 0;
    for (const auto& idx : table.indexes) {
        // Text columns are looked up through their key, so that is what is indexed.
        QStringList c;
        QStringList texts;
        for (const auto& k : idx.columns) {
            const ColumnDef* col = table.column(k);
            const bool text = col && (col->type == ColumnType::Text || col->type == ColumnType::Memo);
            c << (text ? QStringLiteral("cx_eqkey(%1)").arg(quoteIdentifier(k)) : quoteIdentifier(k));
            if (text) texts << quoteIdentifier(k);
        }
        if (idx.lastByYear) c.last() = datePart("year", quoteIdentifier(idx.columns.last()));
        // The texts themselves ride along, so that counting or grouping by
        // these columns (members by organization and branch) reads the index
        // alone: PostgreSQL reads an index only when it holds every column a
        // statement names.
        const QString include = texts.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" INCLUDE (%1)").arg(texts.join(QStringLiteral(", ")));
        out << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5")
                   .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(),
                        quoteIdentifier(QStringLiteral("ix_%1_%2").arg(table.name).arg(++n)),
                        quoteIdentifier(table.name), c.join(QStringLiteral(", ")), include);
    }
    // Keys of text are unique and found through their key, as in SQLite where
    // the column collation makes "s01-0001 " the same key as "S01-0001".
    QStringList keyCols;
    for (const auto& k : table.key) {
        const ColumnDef* col = table.column(k);
        keyCols << (col && col->type == ColumnType::Text
                        ? QStringLiteral("cx_eqkey(%1)").arg(quoteIdentifier(k))
                        : quoteIdentifier(k));
    }
    if (!keyCols.isEmpty() && table.serial.isEmpty())
        out << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                   .arg(quoteIdentifier(QStringLiteral("ix_%1_key").arg(table.name)),
                        quoteIdentifier(table.name), keyCols.join(QStringLiteral(", ")));
    // A session's limit on member records compares the organization part of
    // the identifier, written exactly as the condition is.
    if (OrgLimit::ruleOf(table) == OrgLimit::Rule::Member)
        out << QStringLiteral(
                   "CREATE INDEX IF NOT EXISTS %1 ON %2 (cx_eqkey(substr(\"DY_ID\", 2, greatest(3, 0))))")
                   .arg(quoteIdentifier(QStringLiteral("ix_%1_org").arg(table.name)),
                        quoteIdentifier(table.name));
    return out;
}

} // namespace corvexa::sql
