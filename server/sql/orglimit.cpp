/*
 * Sorts each table into a Rule by its name and by whether it has a DZZ_ID column, then turns that
 * rule into either an SQL condition text or a refusal message. writeCondition builds the row
 * filter from the session's organization code or user number, and readCondition returns the same
 * text, so reads and writes are held to the same rows. Each refusal method returns an empty string
 * when the action is allowed. valueRefusal checks one written value of a guarded column against
 * the session.
 */
#include "orglimit.h"

#include "schema.h"

namespace corvexa::sql {
namespace {

// Makes an SQL text literal by doubling each single quote, so a'b becomes 'a''b'; the organization
// code is written into the condition text this way.
QString quotedText(const QString& text) {
    QString q = text;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

bool isMemberTable(const TableDef& table) {
    return table.name == u"Stud_DYInfo" || table.name == u"Staff_DYInfo";
}

// Identifiers that name their organization ("X01-000001", "S01-0006"):
// member numbers, branch numbers and every column that refers to one.
bool namesOrganization(const TableDef& table, const QString& column) {
    static const QStringList identifiers = {QStringLiteral("DY_ID"), QStringLiteral("DZB_ID"),
                                            QStringLiteral("ZB_ID")};
    return identifiers.contains(column, Qt::CaseInsensitive) && table.column(column);
}

// Organization codes match with surrounding blanks ignored and without regard to case, so " ab"
// and "AB" count as one organization.
bool sameText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// The checks run in a fixed order: the closed system tables, then the user and template tables,
// then the member tables, and only then the DZZ_ID column. A member table is therefore Member even
// if it also had DZZ_ID, and a table matching none of them is Shared.
OrgLimit::Rule OrgLimit::ruleOf(const TableDef& table) {
    if (table.name == QLatin1String(kAuditTable) || table.name == QLatin1String(kAppliedTable) ||
        table.name == QLatin1String(kThrottleTable))
        return Rule::Closed;
    if (table.name == u"DZZ_Users") return Rule::OwnUser;
    if (table.name == u"Sys_SQL") return Rule::OwnTemplates;
    if (isMemberTable(table)) return Rule::Member;
    if (table.column(u"DZZ_ID")) return Rule::Organization;
    return Rule::Shared;
}

// An identifier shorter than four characters, or without "-" at index 3, belongs to no
// organization and gives an empty result; otherwise the characters at index 1 and 2 are returned,
// so "X01-000001" gives "01".
QString OrgLimit::memberOrganization(const QString& memberId) {
    if (memberId.size() < 4 || memberId[3] != u'-') return {};
    return memberId.mid(1, 2);
}

QString OrgLimit::writeCondition(const TableDef& table, const SessionLimit& limit) {
    switch (ruleOf(table)) {
    case Rule::Shared:
    case Rule::Closed:
        return {};
    case Rule::Organization:
        // With dzzId "01" this gives DZZ_ID='01'.
        return QStringLiteral("DZZ_ID=") + quotedText(limit.dzzId);
    // SQL Substring counts from 1, so Substring(DY_ID,2,3) of "X01-000001" is "01-", which is
    // compared with the organization code followed by "-".
    case Rule::Member:
        // The identifier's organization part: characters 2 and 3, then "-".
        return QStringLiteral("Substring(DY_ID,2,3)=") + quotedText(limit.dzzId + u'-');
    // Both user rules filter on the session's user number, written as a bare number rather than a
    // quoted literal.
    case Rule::OwnUser:
    case Rule::OwnTemplates:
        return QStringLiteral("UserID=") + QString::number(limit.userId);
    }
    return {};
}

QString OrgLimit::readCondition(const TableDef& table, const SessionLimit& limit) {
    return writeCondition(table, limit);
}

// Closed tables get the read refusal, because they are neither read nor written through a session.
// Shared tables get their own message. Any other rule may be written, limited by writeCondition.
QString OrgLimit::writeRefusal(const TableDef& table) {
    if (ruleOf(table) == Rule::Closed) return readRefusal(table);
    if (ruleOf(table) != Rule::Shared) return {};
    return QStringLiteral("公用的表 %1 只能读取，不能修改").arg(table.name);
}

QString OrgLimit::readRefusal(const TableDef& table) {
    if (ruleOf(table) != Rule::Closed) return {};
    return QStringLiteral("表 %1 只能由服务器的管理员查看，不能读取或修改").arg(table.name);
}

// Only DZZ_Users has columns a session may never write. The match ignores case, so "userid" is
// refused just like "UserID".
QString OrgLimit::columnRefusal(const TableDef& table, const QString& column) {
    if (ruleOf(table) != Rule::OwnUser) return {};
    static const QStringList administered = {QStringLiteral("UserID"),       QStringLiteral("DZZ_ID"),
                                             QStringLiteral("Usable"),       QStringLiteral("GL_XueSheng"),
                                             QStringLiteral("GL_ZhiGong"),   QStringLiteral("GL_BiYeSh"),
                                             QStringLiteral("GL_JieShaoXin")};
    if (!administered.contains(column, Qt::CaseInsensitive)) return {};
    return QStringLiteral("用户的权限、状态和所属组织只能由服务器的管理员修改");
}

QString OrgLimit::rowsRefusal(const TableDef& table) {
    if (ruleOf(table) != Rule::OwnUser) return {};
    return QStringLiteral("用户只能由服务器的管理员添加或删除");
}

// DZZ_ID is checked first and guards only where the table really has that column. The three
// identifier columns follow through namesOrganization. UserID guards only on the user and template
// tables, so a UserID column in any other table is not checked.
bool OrgLimit::guards(const TableDef& table, const QString& column) {
    const Rule rule = ruleOf(table);
    if (column.compare(u"DZZ_ID", Qt::CaseInsensitive) == 0) return table.column(u"DZZ_ID") != nullptr;
    if (namesOrganization(table, column)) return true;
    if (column.compare(u"UserID", Qt::CaseInsensitive) == 0)
        return rule == Rule::OwnUser || rule == Rule::OwnTemplates;
    return false;
}

QString OrgLimit::refusal(const QString& column) {
    return column.compare(u"UserID", Qt::CaseInsensitive) == 0 ? QStringLiteral("只能修改当前用户自己的信息")
                                                               : QStringLiteral("只能修改本二级党组织的数据");
}

QString OrgLimit::valueRefusal(const TableDef& table, const QString& column, const QVariant& value,
                               const SessionLimit& limit) {
    // An inactive limit (the server's own statements), a NULL value or an unguarded column is
    // never refused.
    if (!limit.active() || value.isNull() || !guards(table, column)) return {};
    bool own = false;
    // DZZ_ID values are compared directly and identifier values through memberOrganization. UserID
    // values are compared as numbers: with userId 7 the value "7" passes, while "abc" is refused
    // because the conversion reports that it is not a number.
    if (column.compare(u"DZZ_ID", Qt::CaseInsensitive) == 0) {
        own = sameText(value.toString(), limit.dzzId);
    } else if (namesOrganization(table, column)) {
        own = sameText(memberOrganization(value.toString()), limit.dzzId);
    } else {
        bool number = false;
        own = value.toLongLong(&number) == limit.userId && number;
    }
    return own ? QString() : refusal(column);
}

} // namespace corvexa::sql
