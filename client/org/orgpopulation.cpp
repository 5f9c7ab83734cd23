// The organization frames' lists for each population. A column is named by
// its caption; one dictionary says where each caption's text comes from.
#include "orgpopulation.h"

#include <QHash>
#include <QString>

namespace corvexa::client {
namespace {

// Looks a caption up in one dictionary that holds every caption the lists use. The dictionary is
// built on the first call and then only read. Several captions share one field, such as "入党时间" and
// "入党日期", which both read RuDangRQ, so two lists can caption the same value differently.
OrgColumn column(const char* caption) {
    using S = OrgColumnSource;
    static const QHash<QString, OrgColumn> sources = [] {
        // Entries without a third value keep OrgColumn's default source; only the mobile and
        // receipt entries name their own. withLetters sets the two letter-number captions again
        // for the decreased lists.
        const OrgColumn all[] = {
            {"党员编号", "DY_ID"},
            {"姓名", "Name"},
            {"性别", "Sex"},
            {"年龄", "Age"},
            {"籍贯", "JiGuan"},
            {"党支部", "ZB_Name"},
            {"民族", "MinZhu"},
            {"出生日期", "ChuShengRQ"},
            {"专业", "ZuanYe"},
            {"入党时间", "RuDangRQ"},
            {"入党日期", "RuDangRQ"},
            {"入党志愿书编号", "ZYS_No"},
            {"党员类型", "DangYuanLX"},
            {"学历", "XueLi"},
            {"年级", "NianJi"},
            {"班级", "BanJi"},
            {"毕业时间", "BiYeRQ"},
            {"毕业日期", "BiYeRQ"},
            {"签约单位", "QianYueDW"},
            {"单位区域", "DWQuYu"},
            {"党政级别", "DangZhengJB"},
            {"工作时间", "GongZuoRQ"},
            {"技术级别", "JiShuJB"},
            {"职业状况", "ZhiYeZK"},
            {"在职类型", "ZhiYeLX"},
            {"流动党员", "isLiuDong", S::Mobile},
            {"流动类型", "LiuDongLX", S::MobileInfo},
            {"流出日期", "LiuChuRQ", S::MobileInfo},
            {"身份证", "SFZ_ID"},
            {"家庭固定电话", "LX_TEL"},
            {"手机", "LX_Mobile"},
            {"电子邮件", "LX_Mail"},
            {"预审时间", "YuSenRQ"},
            {"新增类型", "XinZenLX"},
            {"新增时间", "XinZenRQ"},
            {"减少类型", "JianSaoLX"},
            {"减少日期", "JianSaoRQ"},
            {"减少时间", "JianSaoRQ"},
            {"转往单位", "QianYueDW"},
            {"转往单位名称", "QianYueDW"},
            {"转往单位隶属上级党组织", "DW_DZZ"},
            {"转往单位区域", "DWQuYu"},
            {"转往单位所在地区", "DWQuYu"},
            {"介绍信编号", "XiaoNeiID"},
            {"省高工委编号", "GZW_ID"},
            {"收到回执", "HuiZhi", S::Receipt},
            {"收到回执日期", "HuiZhiRQ", S::ReceiptInfo},
        };
        QHash<QString, OrgColumn> out;
        // Keyed by caption text, so each caption must appear once: with a repeat, insert would
        // keep only the last entry.
        for (const OrgColumn& c : all)
            out.insert(QString::fromUtf8(c.caption), c);
        return out;
    }();
    const auto it = sources.constFind(QString::fromUtf8(caption));
    // An unknown caption stops debug builds at the assert. Other builds return a column with that
    // caption and an empty field name.
    Q_ASSERT(it != sources.constEnd());
    return it == sources.constEnd() ? OrgColumn{caption, ""} : *it;
}

// Builds a list's columns in the order the captions are given. That order is the list's column
// order, so the first caption becomes column 0, which the model and page read as the member
// identifier.
std::vector<OrgColumn> columns(std::initializer_list<const char*> captions) {
    std::vector<OrgColumn> out;
    for (const char* c : captions)
        out.push_back(column(c));
    return out;
}

// The letter numbers: the students' from their graduate rows, the staff's
// from their records.
std::vector<OrgColumn> withLetters(std::vector<OrgColumn> list, bool students) {
    // Students read both letter numbers from the letter set (Letters), and staff read them from
    // their own records (Field). The field names stay XiaoNeiID and GZW_ID in both cases, and only
    // these two captions change.
    const OrgColumnSource source = students ? OrgColumnSource::Letters : OrgColumnSource::Field;
    for (OrgColumn& c : list) {
        const QString caption = QString::fromUtf8(c.caption);
        if (caption == u"介绍信编号") c = {c.caption, "XiaoNeiID", source};
        if (caption == u"省高工委编号") c = {c.caption, "GZW_ID", source};
    }
    return list;
}

// Delete questions shown by OrgMemberPage::deleteSelected before a journal delete: this one for
// the added lists, the next for the decreased lists.
const char* const kDeleteAdded =
    "只有无用的试验性新增记录才需要被删除，\n正常的新增记录和需要保留的新增记录是不应该删除的。"
    "\n\n该删除操作将彻底删除选中的记录。是否确定要删除？";
const char* const kDeleteDecreased =
    "只有无用的试验性新增记录才需要被删除，\n正常的减少党员记录和需要保留的记录是不应该删"
    "除的。\n\n该删除操作将彻底删除选中的记录。是否确定要删除？";
// Hints used as the list tooltip of the current and pre-review lists. Those lists carry the
// overdue mark under the Probation and PreReview rules.
const char* const kProbationHint = "标记为问号的记录表示预备时间已经超过1年";
const char* const kPreReviewHint = "标记为问号的记录表示预审时间已经超过4个月";

} // namespace

// Built once, on the first call, and returned by reference. OrgMemberPage and OrgMemberModel keep
// const references to its lists and columns, which stay valid because the object is a
// function-local static.
const OrgPopulation& studentOrganization() {
    static const OrgPopulation students = [] {
        // code "XS" prefixes the figure fields the exports read, such as "XSRS_JiChu" and
        // "XSPer_XianYou", the same prefixes the grade fields use. Only the added and decreased
        // lists name a journal table, a year column and a delete question. The current and
        // pre-review lists leave these empty and get no delete action.
        OrgPopulation p{
            .tag = 10,
            .frameTitle = "二级党组织学生党员管理",
            .code = "XS",
            .word = "学生",
            .branchSet = "CDS_XS_DZB",
            .tablePrefix = "Stud_",
            .lettersSet = "CDS_XSJS_BiYe_ALL",
            .lists = {{
                {"现有党员浏览", "学生现有党员", "学生现有党员浏览", "CDS_XSXY_ALL", "member",
                 OverdueRule::Probation, kProbationHint, "现有党员总人数：", "", "", "",
                 columns({"党员编号",       "姓名",     "性别",         "年龄",     "籍贯",
                          "党支部",         "民族",     "出生日期",     "专业",     "入党时间",
                          "入党志愿书编号", "党员类型", "学历",         "年级",     "班级",
                          "毕业时间",       "签约单位", "单位区域",     "流动党员", "流动类型",
                          "流出日期",       "身份证",   "家庭固定电话", "手机",     "电子邮件"})},
                {"预审党员浏览", "学生预审党员", "学生预审党员浏览", "CDS_XSYS_ALL", "member_candidate",
                 OverdueRule::PreReview, kPreReviewHint, "预审党员总人数：", "", "", "",
                 columns({"党员编号", "姓名",     "性别",           "年龄", "籍贯",
                          "党支部",   "预审时间", "入党志愿书编号", "民族", "出生日期",
                          "专业",     "党员类型", "学历",           "年级", "班级",
                          "毕业时间", "身份证",   "家庭固定电话",   "手机", "电子邮件"})},
                {"新增党员浏览", "学生新增党员", "学生新增党员浏览", "CDS_XSXZ_ALL", "member_new",
                 OverdueRule::None, "", "本年度新增党员总人数：", "Stud_XinZen", "XinZenRQ", kDeleteAdded,
                 columns({"党员编号", "姓名", "性别", "年龄", "籍贯", "党支部", "新增类型", "新增时间",
                          "民族", "出生日期", "专业", "入党时间", "入党志愿书编号", "党员类型", "学历",
                          "年级", "班级", "毕业时间"})},
                {"减少党员浏览", "学生减少党员", "学生减少党员", "CDS_XSJS_ALL", "member_decrease",
                 OverdueRule::None, "", "本年度减少党员总人数：", "Stud_JianSao", "JianSaoRQ",
                 kDeleteDecreased,
                 withLetters(columns({"党员编号",
                                      "姓名",
                                      "性别",
                                      "年龄",
                                      "籍贯",
                                      "党支部",
                                      "减少类型",
                                      "减少日期",
                                      "民族",
                                      "出生日期",
                                      "专业",
                                      "入党日期",
                                      "党员类型",
                                      "学历",
                                      "年级",
                                      "班级",
                                      "毕业日期",
                                      "转往单位",
                                      "转往单位隶属上级党组织",
                                      "转往单位区域",
                                      "介绍信编号",
                                      "省高工委编号",
                                      "收到回执",
                                      "收到回执日期",
                                      "身份证",
                                      "家庭固定电话",
                                      "手机",
                                      "电子邮件"}),
                             true)},
            }},
            .overviewTab = "学生总体情况",
            .overviewNav = "学生党员总体状况",
            .branchesTab = "学生各支部情况",
            .branchesNav = "各学生支部情况",
            .headCount = "学生人数",
            .grades = true,
        };
        return p;
    }();
    return students;
}

// The same shape as the student population, with no letter set and grades false, so staff pages
// have no grade export.
const OrgPopulation& staffOrganization() {
    static const OrgPopulation staff = [] {
        // code "ZG" gives staff figure fields such as "ZGRS_JiChu". The empty lettersSet goes with
        // withLetters(..., false) below, which reads the letter numbers from the staff's own
        // records.
        OrgPopulation p{
            .tag = 20,
            .frameTitle = "二级党组织职工党员管理",
            .code = "ZG",
            .word = "职工",
            .branchSet = "CDS_ZG_DZB",
            .tablePrefix = "Staff_",
            .lettersSet = "",
            .lists = {{
                {"现有党员管理", "职工现有党员", "职工现有党员浏览", "CDS_ZGXY_ALL", "member",
                 OverdueRule::Probation, kProbationHint, "现有党员总人数：", "", "", "",
                 columns({"党员编号", "姓名",     "性别",     "年龄",         "籍贯",           "党支部",
                          "出生日期", "民族",     "学历",     "入党时间",     "入党志愿书编号", "党员类型",
                          "党政级别", "工作时间", "技术级别", "职业状况",     "在职类型",       "流动党员",
                          "流动类型", "流出日期", "身份证",   "家庭固定电话", "手机",           "电子邮件"})},
                {"预审党员管理", "职工预审党员", "职工预审党员浏览", "CDS_ZGYS_ALL", "member_candidate",
                 OverdueRule::PreReview, kPreReviewHint, "预审党员总人数：", "", "", "",
                 columns({"党员编号",     "姓名",     "性别",     "年龄",     "籍贯",           "党支部",
                          "出生日期",     "民族",     "学历",     "预审时间", "入党志愿书编号", "党员类型",
                          "党政级别",     "工作时间", "技术级别", "职业状况", "在职类型",       "身份证",
                          "家庭固定电话", "手机",     "电子邮件"})},
                {"新增党员管理", "职工新增党员", "职工新增党员", "CDS_ZGXZ_ALL", "member_new",
                 OverdueRule::None, "", "本年度新增党员总人数：", "Staff_XinZen", "XinZenRQ", kDeleteAdded,
                 columns({"党员编号", "姓名", "性别", "年龄", "籍贯", "党支部", "出生日期", "民族", "学历",
                          "新增时间", "新增类型", "党员类型", "党政级别", "工作时间", "技术级别", "职业状况",
                          "在职类型", "入党时间", "入党志愿书编号"})},
                {"减少党员管理", "职工减少党员", "职工减少党员浏览", "CDS_ZGJS_ALL", "member_decrease",
                 OverdueRule::None, "", "本年度减少党员总人数：", "Staff_JianSao", "JianSaoRQ",
                 kDeleteDecreased,
                 withLetters(columns({"党员编号",
                                      "姓名",
                                      "性别",
                                      "年龄",
                                      "籍贯",
                                      "党支部",
                                      "出生日期",
                                      "民族",
                                      "学历",
                                      "减少时间",
                                      "减少类型",
                                      "党员类型",
                                      "党政级别",
                                      "工作时间",
                                      "技术级别",
                                      "职业状况",
                                      "在职类型",
                                      "转往单位名称",
                                      "转往单位隶属上级党组织",
                                      "转往单位所在地区",
                                      "介绍信编号",
                                      "省高工委编号",
                                      "收到回执",
                                      "收到回执日期",
                                      "身份证",
                                      "家庭固定电话",
                                      "手机",
                                      "电子邮件"}),
                             false)},
            }},
            .overviewTab = "支部信息",
            .overviewNav = "二级党组织基本信息",
            .branchesTab = "各支部信息",
            .branchesNav = "各职工支部情况",
            .headCount = "职工人数",
            .grades = false,
        };
        return p;
    }();
    return staff;
}

} // namespace corvexa::client
