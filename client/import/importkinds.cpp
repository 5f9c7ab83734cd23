/*
 * Holds the four ImportKind rows in the order of ImportWindow, so importKind looks a kind up by
 * the enum's value, and builds the two queries MemberStore opens to get empty member and category
 * sets with the right columns to append to.
 */
#include "importkinds.h"

namespace corvexa::client {
namespace {

// Turns Latin-1 literals into a QStringList.
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

// The checks every window starts with.
QStringList personalChecks(std::initializer_list<const char*> rest) {
    // The personal fields are checked first, then the kind's own fields in the order given.
    return names({"Name", "Sex", "MinZhu", "JiGuan", "ChuShengRQ"}) + names(rest);
}

// The row order has to follow ImportWindow: XSImportEXL, XSImportYS, ZGImportEXL, ZGImportYS.
const ImportKind kKinds[] = {
    {"TFormXSImportEXL", "学生现有党员数据Excel导入", true, false, "Stud_XianYou", "", names({"DY_ID"}),
     "XSExcelCol", 8, 15, "确定要将这些党员导入到  %1 作为现有党员吗？", "名现有党员的数据已经成功导入！",
     personalChecks({"ZuanYe", "RuDangRQ", "DangYuanLX", "XueLi", "NianJi", "BanJi", "BiYeRQ"})},
    {"TFormXSImportYS", "学生预审党员数据Excel导入", true, true, "Stud_YuSen", "YuSenRQ",
     names({"DY_ID", "RuDangRQ"}), "XSYSExcelCol", 2, 10, "确定要将这些数据导入到  %1 作为预审党员吗？",
     "名预审党员的数据已经成功导入！",
     personalChecks({"ZuanYe", "DangYuanLX", "XueLi", "NianJi", "BanJi", "BiYeRQ"})},
    {"TFormZGImportEXL", "职工党员数据Excel导入", false, false, "Staff_XianYou", "", names({"DY_ID"}),
     "ZGExcelCol", 2, 10, "确定要将这些党员导入到  %1 作为现有党员吗？", "名现有党员的数据已经成功导入！",
     personalChecks(
         {"GongZuoRQ", "RuDangRQ", "XueLi", "DangYuanLX", "JiShuJB", "DangZhengJB", "ZhiYeZK", "ZhiYeLX"})},
    {"TFormZGImportYS", "职工预审党员数据Excel导入", false, true, "Staff_YuSen", "YuSenRQ",
     names({"DY_ID", "RuDangRQ"}), "ZGYSExcelCol", 2, 10, "确定要将这些数据导入到  %1 作为预审党员吗？",
     "名预审党员的数据已经成功导入！",
     personalChecks({"GongZuoRQ", "XueLi", "DangYuanLX", "JiShuJB", "DangZhengJB", "ZhiYeZK", "ZhiYeLX"})},
};

} // namespace

QString ImportKind::emptyMemberQuery() const {
    // Opened by MemberStore as the set that new member records are appended to.
    return QStringLiteral("Select * from %1 where DY_ID='-1'").arg(QLatin1String(memberTable()));
}

QString ImportKind::emptyCategoryQuery() const {
    // An empty extraColumn adds nothing; e.g. the student current-member kind yields "Select
    // DY_ID,DZZ_ID,DZB_ID,DY_Index from Stud_XianYou where DY_ID='-1'", and its candidate kind
    // adds ",YuSenRQ" without DY_Index.
    QString extra = *extraColumn ? QLatin1Char(',') + QLatin1String(extraColumn) : QString();
    if (hasRoster()) extra += QStringLiteral(",DY_Index");
    return QStringLiteral("Select DY_ID,DZZ_ID,DZB_ID%1 from %2 where DY_ID='-1'")
        .arg(extra, QLatin1String(categoryTable));
}

const ImportKind& importKind(ImportWindow window) {
    // No range check: the enum value is the array index.
    return kKinds[int(window)];
}

ImportWindow importWindowFor(bool students, bool preReview) {
    if (students) return preReview ? ImportWindow::XSImportYS : ImportWindow::XSImportEXL;
    return preReview ? ImportWindow::ZGImportYS : ImportWindow::ZGImportEXL;
}

} // namespace corvexa::client
