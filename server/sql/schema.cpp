/*
 * Builds the fixed table catalogue that SQL statements are checked against, plus small helpers for
 * column types, numeric text and error positions. Schema keeps its TableDefs in a vector and maps
 * each lower-cased name to an index, so table lookups ignore case. A synonym shares the index of
 * its target table. buildStandard assembles every table through the compact column helpers and the
 * table() builder, and Schema::standard builds that catalogue once and hands out the same instance
 * afterwards. sqlTypeOf, readNumberText, typeName and SqlError::describe do not touch the
 * catalogue.
 */
#include "schema.h"

namespace corvexa::sql {

// Returns a pointer into the columns vector, so it is valid only while that vector is not resized.
// Returns null when columnIndex reports -1.
const ColumnDef* TableDef::column(QStringView name) const {
    int i = columnIndex(name);
    return i < 0 ? nullptr : &columns[size_t(i)];
}

// Linear, case-insensitive scan. If two columns differ only in case, the first one wins. Returns
// -1 when nothing matches, including when there are no columns.
int TableDef::columnIndex(QStringView name) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

// The requested name is lower-cased to match the keys that addTable and addSynonym store. A
// synonym therefore resolves to the very TableDef of its target. The result points into m_tables.
const TableDef* Schema::table(QStringView name) const {
    auto it = m_byName.constFind(name.toString().toLower());
    return it == m_byName.constEnd() ? nullptr : &m_tables[size_t(*it)];
}

void Schema::addTable(TableDef table) {
    // The index is taken before push_back, so it equals the position the new table will occupy.
    // For example, the first table gets 0.
    m_byName.insert(table.name.toLower(), int(m_tables.size()));
    m_tables.push_back(std::move(table));
}

// Does nothing if the target is not registered yet, so a synonym must be added after its table.
void Schema::addSynonym(const QString& synonym, const QString& table) {
    auto it = m_byName.constFind(table.toLower());
    if (it != m_byName.constEnd()) m_byName.insert(synonym.toLower(), *it);
}

namespace {

// Compact column declarations: T(name, width) text, I(name) integer, ...
ColumnDef T(const char* n, int w, bool req = false) {
    return {QString::fromLatin1(n), ColumnType::Text, w, req};
}
// M, S, SN and F give no required flag and leave that member at its default.
ColumnDef M(const char* n) {
    return {QString::fromLatin1(n), ColumnType::Memo, 0};
}
ColumnDef I(const char* n, bool req = false) {
    return {QString::fromLatin1(n), ColumnType::Integer, 0, req};
}
ColumnDef S(const char* n) {
    return {QString::fromLatin1(n), ColumnType::SmallInt, 0};
}
ColumnDef SN() {
    // The serial column is always named SN. table() detects it by type and records it as the
    // serial.
    return {QStringLiteral("SN"), ColumnType::Serial, 0};
}
ColumnDef F(const char* n) {
    return {QString::fromLatin1(n), ColumnType::Float, 0};
}
ColumnDef B(const char* n, bool req = false) {
    return {QString::fromLatin1(n), ColumnType::Boolean, 0, req};
}
ColumnDef D(const char* n, bool req = false) {
    return {QString::fromLatin1(n), ColumnType::DateTime, 0, req};
}

// Records the name of the Serial-typed column in t.serial. If several exist, the last one wins; if
// none exists, serial keeps its default. For example, DZZ_Ver records "SN".
TableDef table(const char* name, std::vector<ColumnDef> cols, QStringList key,
               std::vector<IndexDef> idx = {}) {
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(cols);
    t.key = std::move(key);
    for (const auto& c : t.columns) {
        if (c.type == ColumnType::Serial) t.serial = c.name;
    }
    t.indexes = std::move(idx);
    return t;
}

// The eleven figures of a population: head counts (RS) and shares (Per).
void addFigures(std::vector<ColumnDef>& cols, const char* prefix) {
    // Each part is appended to the prefix. Names containing "Per_" become Float and all others
    // become Integer. For example, "XS" plus "Per_YuSen" gives XSPer_YuSen as Float, while
    // XSRS_YuSen is Integer. The test runs on the whole name, so a prefix containing "Per_" would
    // make every column Float.
    const char* parts[] = {"RS_JiChu",    "RS_XinZen",  "RS_JianSao",  "RS_YuSen", "Per_YuSen", "RS_XianYou",
                           "Per_XianYou", "RS_SenQing", "Per_SenQing", "RS_JiJi",  "Per_JiJi"};
    for (const char* p : parts) {
        QString name = QString::fromLatin1(prefix) + QString::fromLatin1(p);
        cols.push_back(
            {name, name.contains(QLatin1String("Per_")) ? ColumnType::Float : ColumnType::Integer, 0});
    }
}

// Builds the common member columns, then the population-specific ones, then contact, unit and
// mobility fields. Students end with 27 columns (10 + 4 + 7 + 6). Staff end with 30 (10 + 5 + 7 +
// 6 + 2), because they also get XiaoNeiID and GZW_ID.
std::vector<ColumnDef> memberColumns(bool students) {
    std::vector<ColumnDef> c = {
        T("DY_ID", 10, true), T("Name", 10, true), T("Sex", 2),   T("MinZhu", 14), T("JiGuan", 20),
        D("ChuShengRQ"),      T("DangYuanLX", 4),  D("RuDangRQ"), T("ZYS_No", 20), T("XueLi", 10),
    };
    if (students) {
        for (auto col : {T("ZuanYe", 40), T("NianJi", 8), T("BanJi", 20)})
            c.push_back(col);
        c.push_back(D("BiYeRQ"));
    } else {
        c.push_back(D("GongZuoRQ"));
        for (auto col : {T("JiShuJB", 4), T("DangZhengJB", 4), T("ZhiYeZK", 20), T("ZhiYeLX", 30)})
            c.push_back(col);
    }
    for (auto col : {T("SFZ_ID", 18), T("LX_TEL", 20), T("LX_Mobile", 20), T("LX_Mail", 50),
                     T("QianYueDW", 100), T("DWQuYu", 20), T("DW_DZZ", 100)})
        c.push_back(col);
    c.push_back(B("HuiZhi"));
    c.push_back(D("HuiZhiRQ"));
    c.push_back(B("isLiuDong"));
    c.push_back(T("LiuDongLX", 50));
    c.push_back(D("LiuChuRQ"));
    c.push_back(T("LD_Memo", 100));
    if (!students) {
        c.push_back(T("XiaoNeiID", 10));
        c.push_back(T("GZW_ID", 10));
    }
    return c;
}

void addPopulation(Schema& s, bool students) {
    const QString p = students ? QStringLiteral("Stud_") : QStringLiteral("Staff_");
    // named returns a temporary Latin-1 QByteArray. Its constData() is used inside the same full
    // expression, so the bytes live until table() has copied them into a QString.
    auto named = [&](const char* suffix) { return (p + QString::fromLatin1(suffix)).toLatin1(); };
    // The member table is keyed on DY_ID with a unique index, and it also has a non-unique Name
    // index.
    s.addTable(table(named("DYInfo").constData(), memberColumns(students), {QStringLiteral("DY_ID")},
                     {{{QStringLiteral("DY_ID")}, true}, {{QStringLiteral("Name")}, false}}));
    // Every category table has the SN serial key plus DY_ID, DZZ_ID and DZB_ID, then the extra
    // columns. oneRowPerMember makes the DY_ID index unique. extra must be non-empty because
    // extra.front() is read.
    auto category = [&](const char* suffix, std::vector<ColumnDef> extra, bool oneRowPerMember) {
        std::vector<ColumnDef> cols = {SN(), T("DY_ID", 10, true), T("DZZ_ID", 2, true),
                                       T("DZB_ID", 8, true)};
        for (auto& e : extra)
            cols.push_back(e);
        std::vector<IndexDef> idx = {{{QStringLiteral("DY_ID")}, oneRowPerMember},
                                     {{QStringLiteral("DZZ_ID"), QStringLiteral("DZB_ID")}, false}};
        // Journals are read by organization and year.
        if (extra.front().type == ColumnType::DateTime)
            idx.push_back({{QStringLiteral("DZZ_ID"), extra.front().name}, false, true});
        s.addTable(table(named(suffix).constData(), cols, {QStringLiteral("SN")}, idx));
    };
    // XianYou's first extra column is an integer, so it gets only the two base indexes. The other
    // three categories start with a date and also get the (DZZ_ID, date) index. For example,
    // XinZen gets (DZZ_ID, XinZenRQ).
    category("XianYou", {I("DY_Index")}, true);
    category("YuSen", {D("YuSenRQ", true)}, true);
    category("XinZen", {D("XinZenRQ", true), T("XinZenLX", 80, true)}, false);
    category("JianSao", {D("JianSaoRQ", true), T("JianSaoLX", 80, true)}, false);
}

Schema buildStandard() {
    Schema s;
    {
        // The organization table holds 10 base columns, the 11 XS figures, the 11 ZG figures and 4
        // contact columns, 36 in all.
        std::vector<ColumnDef> c = {SN(),
                                    T("DZZ_ID", 2, true),
                                    T("DZZ_Name", 30, true),
                                    T("DZZ_Type", 10),
                                    T("DZZ_ShuJi", 10),
                                    T("DZZ_ShuJiID", 10),
                                    T("DZZ_FuShuJi", 10),
                                    T("DZZ_FuShuJiID", 10),
                                    D("DZZ_HuanJieRQ"),
                                    B("DZZ_HasStud")};
        addFigures(c, "XS");
        addFigures(c, "ZG");
        for (auto col : {T("DZZ_Addr", 100), T("DZZ_TEL", 20), T("DZZ_Fax", 20), T("DZZ_ZipCode", 10)})
            c.push_back(col);
        s.addTable(table("DZZ_List", c, {QStringLiteral("DZZ_ID")}, {{{QStringLiteral("DZZ_ID")}, true}}));
    }
    // Both UserID and LoginName carry unique indexes. LoginPSWD is spelled out in full so that its
    // fifth ColumnDef member can be set.
    s.addTable(table("DZZ_Users",
                     {I("UserID", true),
                      T("LoginName", 10, true),
                      {QStringLiteral("LoginPSWD"), ColumnType::Text, 10, false, true},
                      T("DZZ_ID", 2, true),
                      B("GL_XueSheng", true),
                      B("GL_ZhiGong", true),
                      B("GL_BiYeSh"),
                      T("TEL", 16),
                      T("EMail", 30),
                      T("Mobile", 14),
                      B("Usable"),
                      B("UserOnline"),
                      T("Cur_Version", 20),
                      B("GL_JieShaoXin")},
                     {QStringLiteral("UserID")},
                     {{{QStringLiteral("UserID")}, true}, {{QStringLiteral("LoginName")}, true}}));
    s.addTable(table("DZZ_Ver", {SN(), T("DZZ_Version", 20, true), M("memo")}, {QStringLiteral("SN")}));
    // The two branch tables share one layout and differ only in the prefix of their figure
    // columns.
    for (const char* name : {"DZB_XS", "DZB_ZG"}) {
        std::vector<ColumnDef> c = {SN(),
                                    T("ZB_ID", 8, true),
                                    T("DZZ_ID", 2, true),
                                    I("ZB_Index"),
                                    T("ZB_Name", 30, true),
                                    T("ZB_ShuJi", 10),
                                    T("ZB_ShuJiID", 10),
                                    T("ZB_FuShuJi", 10),
                                    T("ZB_FuShuJiID", 10),
                                    D("ZB_HuanJieRQ")};
        // Compares the name as bytes. DZB_XS takes the XS figures and every other name takes ZG.
        addFigures(c, QByteArray(name) == "DZB_XS" ? "XS" : "ZG");
        s.addTable(table(name, c, {QStringLiteral("ZB_ID")},
                         {{{QStringLiteral("ZB_ID")}, true},
                          {{QStringLiteral("DZZ_ID"), QStringLiteral("ZB_Index")}, false}}));
    }
    addPopulation(s, true);
    addPopulation(s, false);
    // The unique (DY_ID, NianDu) index allows at most one row per member per year.
    s.addTable(
        table("Stud_BiYe",
              {SN(), T("DY_ID", 10, true), T("DZZ_ID", 2, true), T("DZB_ID", 8, true), I("NianDu", true),
               T("XiaoNeiID", 8), T("GZW_ID", 8), T("Memo", 20)},
              {QStringLiteral("SN")},
              {{{QStringLiteral("DY_ID"), QStringLiteral("NianDu")}, true},
               {{QStringLiteral("DZZ_ID"), QStringLiteral("NianDu"), QStringLiteral("DZB_ID")}, false}}));
    // These figure columns are written out by hand with the XS prefix. They are a subset of the
    // eleven that addFigures would add: XinZen and JianSao are left out.
    s.addTable(table("XSTJ_NianJi",
                     {SN(), T("DZZ_ID", 2, true), T("NianJi", 8, true), T("XueLi", 10), I("XSRS_JiChu"),
                      I("XSRS_YuSen"), F("XSPer_YuSen"), I("XSRS_XianYou"), F("XSPer_XianYou"),
                      I("XSRS_SenQing"), F("XSPer_SenQing"), I("XSRS_JiJi"), F("XSPer_JiJi")},
                     {QStringLiteral("SN")}, {{{QStringLiteral("DZZ_ID")}, false}}));
    s.addTable(table("Sys_SQL",
                     {SN(), T("TempType", 10, true), T("TempName", 50, true), M("SQLText"), M("SQLComment"),
                      I("UserID", true)},
                     {QStringLiteral("SN")},
                     {{{QStringLiteral("UserID"), QStringLiteral("TempType")}, false}}));
    s.addTable(table("DZZ_Report",
                     {SN(),
                      T("DZZ_ID", 20),
                      T("DY_ID", 20),
                      T("VarNo", 20),
                      T("VarName", 10),
                      T("VarDYLX", 10),
                      T("VarFrom1", 50),
                      T("VarFrom2", 50),
                      T("VarTo", 100),
                      I("VarDF"),
                      I("VarYear"),
                      I("VarMonth"),
                      I("VarDay"),
                      I("VarYXQ"),
                      T("VarSex", 2),
                      T("VarSFZ", 18),
                      T("VarMinZhu", 14),
                      I("VarAge"),
                      T("VarLXTEL", 20),
                      T("VarLXMobile", 20),
                      T("VarLXMail", 50),
                      T("VarDZZ_TEL", 20),
                      T("VarDZZ_Fax", 20),
                      T("VarDZZ_Zip", 10),
                      T("VarDZZ_Addr", 50),
                      T("VarDZZ", 100)},
                     {QStringLiteral("SN")}, {{{QStringLiteral("DZZ_ID")}, false}}));
    s.addTable(table("Sys_Tables",
                     {I("TabID", true), T("TabName", 30, true), T("TabTitle", 30), T("TabType", 10)},
                     {QStringLiteral("TabID")}, {{{QStringLiteral("TabID")}, true}}));
    s.addTable(table("Sys_Fields",
                     {SN(), I("TabID", true), S("FldIndex"), T("FldName", 20, true), T("FldTitle", 30),
                      T("FldType", 20), S("FldLength"), T("FldComment", 60)},
                     {QStringLiteral("SN")},
                     {{{QStringLiteral("TabID"), QStringLiteral("FldIndex")}, false}}));
    // Code tables: an identifier and the text the member fields store.
    struct Code {
        const char* table;
        const char* id;
        const char* text;
        int width;
    };
    // Each entry becomes a two-column table: a required identifier of width 2 and a required text
    // of the given width. The identifier is the key and has a unique index. For example, Code_Sex
    // gets Sex_ID(2) and Sex(2).
    const Code codes[] = {
        {"Code_Sex", "Sex_ID", "Sex", 2},         {"Code_MinZhu", "MinZhu_ID", "MinZhu", 14},
        {"Code_XueLi", "XueLi_ID", "XueLi", 10},  {"Code_DangYuanLX", "DYLX_ID", "DYLX", 4},
        {"Code_XinZenLX", "XZLX_ID", "XZLX", 80}, {"Code_JianSaoLX", "JSLX_ID", "JSLX", 80},
        {"Code_JiShuJB", "JSJB_ID", "JSJB", 4},   {"Code_DangZhengJB", "DZJB_ID", "DZJB", 4},
        {"Code_ZhiYeZK", "ZYZK_ID", "ZYZK", 20},  {"Code_ZhiYeLX", "ZYLX_ID", "ZYLX", 30},
        {"Code_DWQY", "QY_ID", "DWQuYu", 20},     {"Code_LiuDongLX", "LDLX_ID", "LDLX", 50},
    };
    for (const Code& code : codes)
        s.addTable(table(code.table, {T(code.id, 2, true), T(code.text, code.width, true)},
                         {QString::fromLatin1(code.id)}, {{{QString::fromLatin1(code.id)}, true}}));
    // Code_NianJi is outside the loop because it adds a Usable column.
    s.addTable(table("Code_NianJi", {T("NianJi_ID", 2, true), T("NianJi", 8, true), B("Usable")},
                     {QStringLiteral("NianJi_ID")}, {{{QStringLiteral("NianJi_ID")}, true}}));
    s.addTable(table("Code_ZuanYe", {SN(), T("ZuanYe", 40, true), T("DZZ_ID", 2, true)},
                     {QStringLiteral("SN")}, {{{QStringLiteral("DZZ_ID")}, false}}));
    s.addTable(table("Code_BanJi", {SN(), T("BanJi", 20, true), T("DZZ_ID", 2, true)}, {QStringLiteral("SN")},
                     {{{QStringLiteral("DZZ_ID")}, false}}));
    // Every change a session makes, written by the databases' own triggers
    // (db/audit.cpp); no session can read or write it.
    s.addTable(table("Sys_Audit",
                     {SN(), D("ChangeTime", true), M("LoginName"), I("UserID"), M("DZZ_ID"), M("TableName"),
                      M("KeyText"), M("ChangeKind"), M("Changes")},
                     {QStringLiteral("SN")}, {{{QStringLiteral("ChangeTime")}, false}}));
    // The applies the server stored, by the identifier the client gave each,
    // with the serials it answered: a resent apply is answered from here
    // instead of being stored again (core/appliedrequests.cpp). Written in
    // the apply's own transaction; no session can read or write it.
    s.addTable(table("Sys_Applied",
                     {T("ApplyID", 64, true), I("UserID", true), D("AppliedAt", true), M("Serials")},
                     {QStringLiteral("UserID"), QStringLiteral("ApplyID")},
                     {{{QStringLiteral("UserID"), QStringLiteral("ApplyID")}, true},
                      {{QStringLiteral("AppliedAt")}, false}}));
    // Failed logins and the pauses they started, per key (a name, an address,
    // both), times in ms since the epoch (core/loginthrottle.cpp). In the
    // database, so that every server on it counts the same failures; no
    // session can read or write it.
    s.addTable(table(
        "Sys_LoginThrottle", {SN(), M("ThrottleKey"), F("At")}, {QStringLiteral("SN")},
        {{{QStringLiteral("ThrottleKey"), QStringLiteral("At")}, false}, {{QStringLiteral("At")}, false}}));
    // The mobile-member statements name the member tables Stud_Info and Staff_Info.
    s.addSynonym(QStringLiteral("Stud_Info"), QStringLiteral("Stud_DYInfo"));
    // Both synonyms come after addPopulation. Added earlier, addSynonym would find no target and
    // drop them without notice.
    s.addSynonym(QStringLiteral("Staff_Info"), QStringLiteral("Staff_DYInfo"));
    return s;
}

} // namespace

const Schema& Schema::standard() {
    // A function-local static, initialized once on first call (thread-safe since C++11). Every
    // caller gets the same immutable catalogue.
    static const Schema schema = buildStandard();
    return schema;
}

// Text and Memo both map to Text, and the three integer kinds map to Integer. A value outside the
// listed enumerators falls through to Unknown.
SqlType sqlTypeOf(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return SqlType::Text;
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::Serial:
        return SqlType::Integer;
    case ColumnType::Decimal:
        return SqlType::Decimal;
    case ColumnType::Float:
        return SqlType::Float;
    case ColumnType::Boolean:
        return SqlType::Boolean;
    case ColumnType::DateTime:
        return SqlType::DateTime;
    }
    return SqlType::Unknown;
}

// Accepts only an optional sign followed by digits with at most one point, and requires at least
// one digit. No exponent, inner blanks or other characters are allowed. " -3.5\n" gives -3.5, and
// "+.5" gives 0.5. ".", "1.2.3" and "1e5" are rejected. *value is written only on success and only
// when the pointer is non-null.
bool readNumberText(const QString& text, double* value) {
    // Blanks are the ASCII ones, as PostgreSQL's \s reads them.
    auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    const QString t = text.mid(start, end - start);
    int i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    int digits = 0;
    int points = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= u'0' && t[i] <= u'9')
            ++digits;
        else if (t[i] == u'.' && ++points == 1)
            continue;
        else
            return false;
    }
    if (digits == 0) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && value) *value = v;
    return ok;
}

// Returns a display name for each SqlType. Float and Decimal share the same text, and a value
// outside the enumerators yields an empty string.
QString typeName(SqlType type) {
    switch (type) {
    case SqlType::Unknown:
        return QStringLiteral("未知");
    case SqlType::Null:
        return QStringLiteral("NULL");
    case SqlType::Boolean:
        return QStringLiteral("逻辑");
    case SqlType::Integer:
        return QStringLiteral("整数");
    case SqlType::Float:
        return QStringLiteral("数值");
    case SqlType::Decimal:
        return QStringLiteral("数值");
    case SqlType::Text:
        return QStringLiteral("文本");
    case SqlType::DateTime:
        return QStringLiteral("日期");
    }
    return {};
}

QString SqlError::describe(const QString& statement) const {
    if (position < 0) return message;
    int line = 1, col = 1;
    for (int i = 0; i < position && i < statement.size(); ++i) {
        if (statement[i] == u'\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return QStringLiteral("第%1行第%2列：%3").arg(line).arg(col).arg(message);
}

} // namespace corvexa::sql
