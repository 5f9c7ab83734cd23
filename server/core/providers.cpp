/*
 * Builds the catalogue of named providers, each pairing a name with a select statement, the table
 * it belongs to and its key columns. standard() fills one shared catalogue on first use. Most
 * member sets are written out of two tables of data: two populations times four categories, each
 * giving an Info, an ALL and a List set, plus one set of mobile members per population. Names are
 * found without regard to case through a map from lower-cased name to position. parameterType and
 * isCommandProvider answer from fixed name lists.
 */
#include "providers.h"

namespace corvexa::server {
namespace {

// Person columns of the member table A, placed first in every Info and ALL set.
const char* const kPersonFields =
    "A.DY_ID,A.Name,A.Sex,A.MinZhu,A.JiGuan,A.ChuShengRQ,A.RuDangRQ,A.DangYuanLX,A.XueLi";

// current, candidate, added and decreased follow the order of kCategories and are used by index;
// mobile feeds the LD set.
struct Population {
    const char* code;     // XS, ZG
    const char* prefix;   // Stud_, Staff_
    const char* branches; // DZB_XS, DZB_ZG
    // Member fields of each category's Info set besides the person fields.
    const char* current;
    const char* candidate;
    const char* added;
    const char* decreased;
    const char* mobile;
};

// Adjacent string literals join, so "A.LX_" followed by "Mobile," reads A.LX_Mobile,.
const Population kPopulations[] = {
    {"XS", "Stud_", "DZB_XS",
     "A.ZYS_No,A.ZuanYe,A.NianJi,A.BanJi,A.BiYeRQ,A.QianYueDW,A.DWQuYu,A.DW_DZZ,A.SFZ_ID,A.LX_TEL,A.LX_"
     "Mobile,"
     "A.LX_Mail,A.isLiuDong,A.LiuDongLX,A.LiuChuRQ,A.LD_Memo",
     "A.ZuanYe,A.NianJi,A.BanJi,A.BiYeRQ,A.ZYS_No,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_Mail",
     "A.ZuanYe,A.ZYS_No,A.NianJi,A.BiYeRQ,A.BanJi",
     "A.ZuanYe,A.NianJi,A.BiYeRQ,A.BanJi,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_Mail,A.HuiZhi,A.HuiZhiRQ,A."
     "QianYueDW,"
     "A.DWQuYu,A.DW_DZZ",
     "A.LiuChuRQ,A.LiuDongLX,A.LD_Memo,A.ZuanYe,A.NianJi,A.BanJi,A.BiYeRQ,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_"
     "Mail"},
    {"ZG", "Staff_", "DZB_ZG",
     "A.GongZuoRQ,A.ZYS_No,A.JiShuJB,A.DangZhengJB,A.ZhiYeZK,A.ZhiYeLX,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_"
     "Mail,"
     "A.isLiuDong,A.LiuDongLX,A.LiuChuRQ,A.LD_Memo",
     "A.GongZuoRQ,A.JiShuJB,A.DangZhengJB,A.ZhiYeZK,A.ZhiYeLX,A.ZYS_No,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_"
     "Mail",
     "A.GongZuoRQ,A.ZYS_No,A.JiShuJB,A.DangZhengJB,A.ZhiYeZK,A.ZhiYeLX",
     "A.GongZuoRQ,A.JiShuJB,A.DangZhengJB,A.ZhiYeZK,A.ZhiYeLX,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_Mail,A."
     "HuiZhi,"
     "A.HuiZhiRQ,A.QianYueDW,A.DWQuYu,A.DW_DZZ,A.XiaoNeiID,A.GZW_ID",
     "A.LiuChuRQ,A.LiuDongLX,A.LD_Memo,A.JiShuJB,A.DangZhengJB,A.SFZ_ID,A.LX_TEL,A.LX_Mobile,A.LX_Mail"},
};

// A null dateColumn means the category's sets take no year filter.
struct Category {
    const char* code;  // XY, YS, XZ, JS
    const char* table; // XianYou, YuSen, XinZen, JianSao
    const char* dateColumn;
    // The category row's own columns that the organization's lists show
    // beside the member record (the branch sets read them from the List set).
    const char* journalColumns;
    const char* branchOrder; // after the branch: the order inside one branch
};

// Only XinZen and JianSao are filtered by year; XianYou lists keep the branch's DY_Index order.
const Category kCategories[] = {
    {"XY", "XianYou", nullptr, "B.DY_Index", "B.DY_Index, A.DY_ID"},
    {"YS", "YuSen", nullptr, "B.YuSenRQ", "A.DY_ID"},
    {"XZ", "XinZen", "XinZenRQ", "B.XinZenLX,B.XinZenRQ", "A.DY_ID"},
    {"JS", "JianSao", "JianSaoRQ", "B.JianSaoLX,B.JianSaoRQ", "A.DY_ID"},
};

// Reads each C string of these tables as UTF-8.
QString q(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// The map stores the position the entry takes in the list, keyed by the lower-cased name.
void ProviderCatalogue::add(ProviderDef def) {
    m_byName.insert(def.name.toLower(), int(m_providers.size()));
    m_providers.push_back(std::move(def));
}

const ProviderDef* ProviderCatalogue::find(const QString& name) const {
    auto it = m_byName.constFind(name.toLower());
    // The pointer points into the catalogue's own list; it is null for an unknown name.
    return it == m_byName.constEnd() ? nullptr : &m_providers[size_t(*it)];
}

sql::SqlType ProviderCatalogue::parameterType(const QString& name) {
    static const QStringList numbers = {QStringLiteral("AYear"), QStringLiteral("AUserID"),
                                        QStringLiteral("ATabID")};
    // Only AYear, AUserID and ATabID, in any case, are integers; every other parameter, e.g.
    // ADZZ_ID, is text.
    return numbers.contains(name, Qt::CaseInsensitive) ? sql::SqlType::Integer : sql::SqlType::Text;
}

bool ProviderCatalogue::isCommandProvider(const QString& name) {
    static const QStringList names = {QStringLiteral("DSP_Temp"), QStringLiteral("DSP_Temp2"),
                                      QStringLiteral("DSP_SQLResult"), QStringLiteral("DSP_KeepConnection")};
    return names.contains(name, Qt::CaseInsensitive);
}

const ProviderCatalogue& ProviderCatalogue::standard() {
    // The lambda runs once, at the first call, and the catalogue lives until the program ends.
    static const ProviderCatalogue catalogue = [] {
        ProviderCatalogue c;
        // Key column lists shared by the many entries keyed by SN or DY_ID.
        const QStringList sn = {QStringLiteral("SN")};
        const QStringList dyId = {QStringLiteral("DY_ID")};
        // Login, organization, branches, figures.
        c.add(
            {q("DSP_DZZUser"),
             q("Select "
               "UserID,LoginName,DZZ_ID,GL_XueSheng,GL_ZhiGong,GL_BiYeSh,TEL,EMail,Mobile,Usable,UserOnline,"
               "Cur_Version,GL_JieShaoXin from DZZ_Users where LoginName=:AName"),
             q("DZZ_Users"),
             {QStringLiteral("UserID")}});
        // The organization's own row and its two branch tables, each branch list in ZB_Index then
        // ZB_ID order.
        c.add({q("DSP_DZZ"),
               q("Select * from DZZ_List where DZZ_ID=:ADZZ_ID"),
               q("DZZ_List"),
               {QStringLiteral("DZZ_ID")}});
        c.add({q("DSP_XS_DZB"),
               q("Select * from DZB_XS where DZZ_ID=:ADZZ_ID order by ZB_Index, ZB_ID"),
               q("DZB_XS"),
               {QStringLiteral("ZB_ID")}});
        c.add({q("DSP_ZG_DZB"),
               q("Select * from DZB_ZG where DZZ_ID=:ADZZ_ID order by ZB_Index, ZB_ID"),
               q("DZB_ZG"),
               {QStringLiteral("ZB_ID")}});
        // Grade figures of the organization, keyed by SN.
        c.add({q("DSP_XSTJ_NianJi"), q("Select * from XSTJ_NianJi where DZZ_ID=:ADZZ_ID order by SN"),
               q("XSTJ_NianJi"), sn});
        // Code tables, in the order of their codes.
        struct Code {
            const char* provider;
            const char* table;
            const char* id;
        };
        const Code codes[] = {
            {"DSP_CodeDYLX", "Code_DangYuanLX", "DYLX_ID"}, {"DSP_CodeDZJB", "Code_DangZhengJB", "DZJB_ID"},
            {"DSP_CodeJSLX", "Code_JianSaoLX", "JSLX_ID"},  {"DSP_CodeJSJB", "Code_JiShuJB", "JSJB_ID"},
            {"DSP_CodeMinZhu", "Code_MinZhu", "MinZhu_ID"}, {"DSP_CodeNianJi", "Code_NianJi", "NianJi_ID"},
            {"DSP_CodeXZLX", "Code_XinZenLX", "XZLX_ID"},   {"DSP_CodeXueLi", "Code_XueLi", "XueLi_ID"},
            {"DSP_CodeZYLX", "Code_ZhiYeLX", "ZYLX_ID"},    {"DSP_CodeZYZK", "Code_ZhiYeZK", "ZYZK_ID"},
            {"DSP_CodeDWQY", "Code_DWQY", "QY_ID"},         {"DSP_CodeLDLX", "Code_LiuDongLX", "LDLX_ID"},
        };
        // For example, DSP_CodeXueLi becomes "Select * from Code_XueLi order by XueLi_ID", keyed
        // by XueLi_ID.
        for (const Code& code : codes)
            c.add({q(code.provider),
                   QStringLiteral("Select * from %1 order by %2").arg(q(code.table), q(code.id)),
                   q(code.table),
                   {q(code.id)}});
        // Majors and classes, unlike the other code tables, are read for one organization only.
        c.add({q("DSP_CodeZuanYe"),
               q("Select SN,ZuanYe,DZZ_ID from Code_ZuanYe where DZZ_ID=:ADZZ_ID order by SN"),
               q("Code_ZuanYe"), sn});
        c.add({q("DSP_CodeBanJi"),
               q("Select SN,BanJi,DZZ_ID from Code_BanJi where DZZ_ID=:ADZZ_ID order by SN"), q("Code_BanJi"),
               sn});
        // Members: per category an Info set (member records), a List set
        // (category rows) and an ALL set (the whole organization).
        for (const Population& p : kPopulations) {
            const QString members = q(p.prefix) + QStringLiteral("DYInfo");
            const char* fields[] = {p.current, p.candidate, p.added, p.decreased};
            // i indexes kCategories and fields together, so their orders must match.
            for (int i = 0; i < 4; ++i) {
                const Category& cat = kCategories[i];
                const QString table = q(p.prefix) + q(cat.table);
                // For XinZen this adds " and Year(B.XinZenRQ)=:AYear"; XianYou and YuSen get
                // nothing.
                const QString year = cat.dateColumn
                                         ? QStringLiteral(" and Year(B.%1)=:AYear").arg(q(cat.dateColumn))
                                         : QString();
                const QString listOrder =
                    i == 0 ? QStringLiteral(" order by DY_Index, DY_ID") : QStringLiteral(" order by DY_ID");
                const QString infoOrder = i == 0 ? QStringLiteral(" order by B.DY_Index, A.DY_ID")
                                                 : QStringLiteral(" order by A.DY_ID");
                // For students in XianYou, base is the person fields and the current fields from
                // Stud_DYInfo A joined to Stud_XianYou B on DY_ID, limited to the organization;
                // each set adds its own Select.
                const QString base =
                    QStringLiteral("%1,%2 from %3 A, %4 B where A.DY_ID=B.DY_ID and B.DZZ_ID=:ADZZ_ID")
                        .arg(q(kPersonFields), q(fields[i]), members, table);
                // set is e.g. XSXY, giving DSP_XSXY_Info, DSP_XSXY_ALL and DSP_XSXY_List. Info
                // narrows base to one branch. ALL inserts ",B.DZB_ID," and the journal columns
                // before " from " and orders by branch, then by the category's branchOrder.
                const QString set = q(p.code) + q(cat.code);
                c.add({QStringLiteral("DSP_%1_Info").arg(set),
                       QStringLiteral("Select ") + base + QStringLiteral(" and B.DZB_ID=:ADZB_ID") + year +
                           infoOrder,
                       members, dyId});
                // The whole organization, one branch after the other; the
                // category row's columns come along (an inner join: every row
                // read is a member of the category, of the year where it has one).
                c.add({QStringLiteral("DSP_%1_ALL").arg(set),
                       QStringLiteral("Select ") +
                           QString(base).replace(
                               QStringLiteral(" from "),
                               QStringLiteral(",B.DZB_ID,%1 from ").arg(q(cat.journalColumns))) +
                           year + QStringLiteral(" order by B.DZB_ID, ") + q(cat.branchOrder),
                       members, dyId});
                // List reads the category table without an alias, so the "B." prefix is dropped,
                // e.g. " and Year(XinZenRQ)=:AYear".
                QString listYear = year;
                listYear.replace(QStringLiteral("B."), QString());
                // Keyed by SN of the category table, while Info and ALL are keyed by DY_ID of the
                // member table.
                c.add(
                    {QStringLiteral("DSP_%1_List").arg(set),
                     QStringLiteral("Select * from %1 where DZZ_ID=:ADZZ_ID and DZB_ID=:ADZB_ID").arg(table) +
                         listYear + listOrder,
                     table, sn});
            }
            // Mobile members are XianYou rows whose member has isLiuDong=1, across all branches,
            // giving DSP_XSLD_Info and DSP_ZGLD_Info.
            c.add({QStringLiteral("DSP_%1LD_Info").arg(q(p.code)),
                   QStringLiteral(
                       "Select A.DY_ID,A.Name,A.Sex,A.MinZhu,A.JiGuan,A.DangYuanLX,A.RuDangRQ,A.XueLi,"
                       "A.ChuShengRQ,%1,B.DZB_ID from %2 A, %3 B where A.DY_ID=B.DY_ID and "
                       "B.DZZ_ID=:ADZZ_ID and A.isLiuDong=1 order by B.DZB_ID, B.DY_Index, A.DY_ID")
                       .arg(q(p.mobile), members, q(p.prefix) + QStringLiteral("XianYou")),
                   members, dyId});
        }
        // Graduates and their transfer records.
        const QString graduate =
            q("Select "
              "A.DY_ID,A.Name,A.Sex,A.ChuShengRQ,A.JiGuan,A.MinZhu,A.ZuanYe,A.BanJi,A.DangYuanLX,A.SFZ_ID,"
              "A.LX_TEL,A.LX_Mobile,A.LX_Mail,A.QianYueDW,A.DWQuYu,A.DW_DZZ,A.HuiZhi,A.HuiZhiRQ,B.XiaoNeiID,"
              "B.GZW_ID,"
              "B.NianDu,B.Memo");
        // Graduates of one branch and year; a graduate row is keyed by DY_ID together with NianDu.
        c.add(
            {q("DSP_BYS_DZB"),
             graduate + q(" from Stud_DYInfo A, Stud_BiYe B where A.DY_ID=B.DY_ID and B.DZZ_ID=:ADZZ_ID and "
                          "B.DZB_ID=:ADZB_ID and B.NianDu=:AYear order by A.DY_ID"),
             q("Stud_BiYe"),
             {QStringLiteral("DY_ID"), QStringLiteral("NianDu")}});
        // The same columns for the whole organization, with the branch added and ordered by it.
        c.add({q("DSP_BYS_ALL"),
               graduate + q(",B.DZB_ID from Stud_DYInfo A, Stud_BiYe B where A.DY_ID=B.DY_ID and "
                            "B.DZZ_ID=:ADZZ_ID and "
                            "B.NianDu=:AYear order by B.DZB_ID, A.DY_ID"),
               q("Stud_BiYe"),
               {QStringLiteral("DY_ID"), QStringLiteral("NianDu")}});
        // XiaoNeiID and GZW_ID of each graduate of one branch and year.
        c.add({q("DSP_XSJS_BiYe"),
               q("Select DY_ID,XiaoNeiID,GZW_ID from Stud_BiYe where DZZ_ID=:ADZZ_ID and DZB_ID=:ADZB_ID and "
                 "NianDu=:AYear order by DY_ID"),
               q("Stud_BiYe"),
               {QStringLiteral("DY_ID"), QStringLiteral("NianDu")}});
        // The organization's twin of the letter numbers above.
        c.add({q("DSP_XSJS_BiYe_ALL"),
               q("Select DY_ID,XiaoNeiID,GZW_ID from Stud_BiYe where DZZ_ID=:ADZZ_ID and NianDu=:AYear order "
                 "by "
                 "DY_ID"),
               q("Stud_BiYe"),
               {QStringLiteral("DY_ID"), QStringLiteral("NianDu")}});
        // Templates, dictionary, letters.
        c.add({q("DSP_SQL"),
               q("Select * from Sys_SQL where UserID=:AUserID and TempType=:ATempType order by SN"),
               q("Sys_SQL"), sn});
        // Field lists of one table, in FldIndex order.
        c.add({q("DSP_FldList"), q("Select * from Sys_Fields where TabID=:ATabID order by FldIndex, SN"),
               q("Sys_Fields"), sn});
        c.add({q("DSP_Report"), q("Select * from DZZ_Report where DZZ_ID=:ADZZ_ID order by SN"),
               q("DZZ_Report"), sn});
        return c;
    }();
    return catalogue;
}

} // namespace corvexa::server
