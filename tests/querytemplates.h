/*
 * Holds a fixed table of named SQL texts, each paired with the rows it is expected to return,
 * built once and shared by reference. Each entry pairs a name, the exact statement text and the
 * expected rows in the encoding described below. The vector keeps declaration order: the query
 * wizards first, then the branch wizard, then the statistics wizards.
 */
#pragma once
// Statements the query and statistics wizards write for the small
// organization '05' of the statement corpus, with the rows each returns there.
// The wizards' tests check that driving the screens writes exactly these
// texts; the corpus runs them on both engines and checks the rows
// (rows as "a,b|c,d", NULL for no value; "~" first: order not checked).
#include <vector>

namespace corvexa::test {

// One case of the corpus, which owns none of its text: all three pointers name string literals of
// static storage, so entries can be copied and stay valid for the whole run.
struct TemplateStatement {
    // Label for the case; the 21 names in the table are all distinct, so a name identifies exactly
    // one case.
    const char* name;
    // Statement byte for byte as the wizard writes it, in the dialect with *= and =* outer joins,
    // GetDate() and bracketed aliases. The doubled spaces are part of the text. Because the
    // compiler joins adjacent literals, a statement may be split anywhere, even mid-token as in
    // "(C.ZB_Name " "= ", without changing it, but it must not be re-spaced.
    const char* sql;
    // Expected rows. "NULL,31|第一支部,26" is two rows of two columns, the first with no branch and
    // age 31. In "NULL,1|,1|男,2|女,1" the second row's empty field before the comma is an empty
    // text, distinct from NULL. Spaces inside values such as "李 四" belong to the value. A leading
    // "~", as in "~张三|李 四|赵 六", marks three one-column rows that may come back in any order.
    const char* rows;
};

// Builds the table on the first call only; as a function-local static its initialization is
// thread-safe under C++11, and every caller gets the same vector.
inline const std::vector<TemplateStatement>& templateStatements() {
    // Outer joins account for the NULL cells. In branch deputies, C.ZB_FuShuJiID*=A.DY_ID keeps
    // every chosen branch, so a branch with no deputy comes back as "第一支部,NULL". In the cases with
    // A.DY_ID=*C..., a branch with no matching person forms a group whose Count(A.DY_ID) is 0,
    // giving "NULL,0".
    static const std::vector<TemplateStatement> statements = {
        // Query wizards.
        {"query example",
         "Select C.ZB_Name AS 党支部,Year(GetDate())-Year(A.ChuShengRQ) AS 年龄 FROM Stud_DYInfo A, "
         "Stud_XianYou B, "
         "DZB_XS C,DZZ_List D WHERE A.DY_ID=B.DY_ID   AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND "
         "D.DZZ_ID='05'  AND ((Year(GetDate())-Year(A.ChuShengRQ) > 25) ) ORDER BY  "
         "Year(GetDate())-Year(A.ChuShengRQ) DESC",
         "NULL,31|第一支部,26"},
        {"query or group",
         "Select A.Name AS 姓名,C.ZB_Name AS 党支部 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D "
         "WHERE "
         "A.DY_ID=B.DY_ID   AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((C.ZB_Name "
         "= "
         "'第一支部') Or(C.ZB_Name = '第二支部') ) ORDER BY  C.ZB_Name ASC,A.DY_ID ASC",
         "李 四,第二支部|王五,第二支部|张三,第一支部|王五,第一支部"},
        {"query chosen staff branches",
         "Select A.Name AS 姓名,C.ZB_Name AS 党支部 FROM Staff_DYInfo A, Staff_XianYou B, DZB_ZG C,DZZ_List "
         "D WHERE "
         "A.DY_ID=B.DY_ID  AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID AND B.DZB_ID IN "
         "('G05-0001','G05-0003')  "
         "ORDER BY  A.Name ASC",
         "Anna Li,教工第一支部|孔六,机关支部|周一,机关支部"},
        {"query added",
         "Select A.Name AS 姓名,B.XinZenRQ AS 新增时间,B.XinZenLX AS 新增类型,C.ZB_Name AS 党支部 FROM "
         "Stud_DYInfo A, "
         "Stud_XinZen B, DZB_XS C,DZZ_List D WHERE A.DY_ID=B.DY_ID  AND B.DZB_ID*=C.ZB_ID AND "
         "B.DZZ_ID=D.DZZ_ID  AND "
         "D.DZZ_ID='05'  AND ((B.XinZenRQ >= '2026-01-01') ) ORDER BY  B.XinZenRQ ASC",
         "王五,2026-01-10,发展新党员,第一支部|李 四,2026-03-01,发展新党员,第二支部|赵 "
         "六,2026-04-10,转入,NULL|王五,2026-05-05,其他,第二支部"},
        {"query left",
         "Select D.DZZ_Name AS 二级党组织,A.Name AS 姓名,B.JianSaoLX AS 减少类型 FROM Stud_DYInfo A, "
         "Stud_JianSao B, "
         "DZB_XS C,DZZ_List D WHERE A.DY_ID=B.DY_ID  AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND "
         "D.DZZ_ID='05' ",
         "经济学院党委,刘八,毕业转出|经济学院党委,孙 九,毕业转出"},
        {"query blank field skipped",
         "Select A.Name AS 姓名 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND "
         "B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((A.Sex = '女') ) ORDER BY  "
         "A.DY_ID ASC",
         "李 四"},
        {"query and not",
         "Select A.Name AS 姓名 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND "
         "B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((A.Sex = '男') And Not(A.NianJi = "
         "'2022') )",
         "王五"},
        {"query or not",
         "Select A.Name AS 姓名 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND "
         "B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((A.Sex = '女') Or Not(A.NianJi = "
         "'2023') )",
         "~张三|李 四|赵 六"},
        {"query like",
         "Select A.DY_ID AS 党员编号 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((A.Name "
         "Like "
         "'王%') )",
         "~X05-000003|X05-000004"},
        {"query in",
         "Select A.Name AS 姓名 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND "
         "B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((A.NianJi In ('2022','2024')) )",
         "~张三|李 四|赵 六"},
        {"query is",
         "Select A.Name AS 姓名 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND "
         "B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND ((A.JiGuan Is NULL) )",
         "~王五|赵 六"},
        {"query number typed as text",
         "Select A.Name AS 姓名 FROM Stud_DYInfo A, Stud_XianYou B, DZB_XS C,DZZ_List D WHERE "
         "A.DY_ID=B.DY_ID   AND "
         "B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND D.DZZ_ID='05'  AND "
         "((Year(GetDate())-Year(A.ChuShengRQ) > "
         "'25') )",
         "~张三|赵 六"},
        {"query aliases that are not plain words",
         "Select A.Name AS 姓名,A.NianJi AS [1年级],A.RuDangRQ AS [入党日期(正式)] FROM Stud_DYInfo A, "
         "Stud_XianYou "
         "B, DZB_XS C,DZZ_List D WHERE A.DY_ID=B.DY_ID   AND B.DZB_ID*=C.ZB_ID AND B.DZZ_ID=D.DZZ_ID  AND "
         "D.DZZ_ID='05'  AND ((A.Name = '张三') )",
         "张三,2022,2021-05-01"},
        // Branch wizard.
        {"branch students",
         "Select C.ZB_Name AS 党支部,A.Name AS 姓名 FROM Stud_DYInfo A, DZZ_List B,DZB_XS C  WHERE "
         "C.ZB_ShuJiID*=A.DY_ID AND B.DZZ_ID=C.DZZ_ID  AND C.DZZ_ID = '05' AND ((A.Sex = '男') ) ORDER BY  "
         "C.ZB_Name ASC",
         "第一支部,张三"},
        {"branch deputies",
         "Select C.ZB_Name AS 党支部,A.Name AS 姓名 FROM Stud_DYInfo A, DZZ_List B,DZB_XS C  WHERE "
         "C.ZB_FuShuJiID*=A.DY_ID AND B.DZZ_ID=C.DZZ_ID  AND C.ZB_ID IN ('S05-0001','S05-0002')  ORDER BY  "
         "C.ZB_Name ASC",
         "第二支部,王五|第一支部,NULL"},
        // Statistics wizards: people counted by their key, so the group
        // without a value counts its people; people whose branch row is
        // missing count under an empty branch name.
        {"statistics example",
         "SELECT B.ZB_Name AS 党支部, Year(GetDate())-Year(A.ChuShengRQ) AS 年龄, Count(A.DY_ID) AS 人数 "
         "FROM "
         "Stud_DYInfo A, DZB_XS B, Stud_XianYou C WHERE  C.DY_ID=A.DY_ID AND C.DZB_ID*=B.ZB_ID   AND "
         "C.DZZ_ID='05' "
         "GROUP BY B.ZB_Name,Year(GetDate())-Year(A.ChuShengRQ) ORDER BY "
         "B.ZB_Name,Year(GetDate())-Year(A.ChuShengRQ)",
         "NULL,31,1|第二支部,NULL,1|第二支部,18,1|第一支部,18,1|第一支部,26,1"},
        {"statistics staff added",
         "SELECT  C.XinZenLX AS 新增类型, Count(A.DY_ID) AS 人数 FROM Staff_DYInfo A, DZB_ZG B, Staff_XinZen "
         "C WHERE "
         " C.DY_ID=A.DY_ID AND C.DZB_ID*=B.ZB_ID AND C.DZB_ID IN ('G05-0001','G05-0003') AND C.DZZ_ID='05' "
         "AND "
         "((A.Sex = '女') ) GROUP BY C.XinZenLX ORDER BY C.XinZenLX",
         "调入,1|发展新党员,1"},
        {"statistics per branch number",
         "SELECT B.ZB_Name AS 党支部, C.DZB_ID AS 党支部编号, Count(A.DY_ID) AS 人数 FROM Staff_DYInfo A, "
         "DZB_ZG B, "
         "Staff_XinZen C WHERE  C.DY_ID=A.DY_ID AND C.DZB_ID*=B.ZB_ID   AND C.DZZ_ID='05' GROUP BY "
         "B.ZB_Name,C.DZB_ID ORDER BY B.ZB_Name,C.DZB_ID",
         "NULL,G05-0009,1|后勤支部,G05-0002,1|机关支部,G05-0001,2|教工第一支部,G05-0003,1"},
        {"statistics empty sex counted",
         "SELECT  A.Sex AS 性别, Count(A.DY_ID) AS 人数 FROM Stud_DYInfo A, DZB_XS B, Stud_XianYou C WHERE  "
         "C.DY_ID=A.DY_ID AND C.DZB_ID*=B.ZB_ID   AND C.DZZ_ID='05' GROUP BY A.Sex ORDER BY A.Sex",
         "NULL,1|,1|男,2|女,1"},
        {"statistics secretaries",
         "SELECT Year(GetDate())-Year(A.ChuShengRQ) AS 年龄, Count(A.DY_ID) AS 人数 FROM Staff_DYInfo A, "
         "DZB_ZG C  "
         "WHERE A.DY_ID=*C.ZB_ShuJiID AND C.DZZ_ID='05' GROUP BY Year(GetDate())-Year(A.ChuShengRQ) ORDER BY "
         "Year(GetDate())-Year(A.ChuShengRQ)",
         "NULL,0|36,1|46,1"},
        {"statistics student deputies",
         "SELECT A.Sex AS 性别, Count(A.DY_ID) AS 人数 FROM Stud_DYInfo A, DZB_XS C  WHERE "
         "A.DY_ID=*C.ZB_FuShuJiID "
         "AND C.DZZ_ID='05' GROUP BY A.Sex ORDER BY A.Sex",
         "NULL,0|男,1"},
    };
    // Returned by const reference to the static, so the reference stays valid until program exit
    // and callers cannot alter the shared table.
    return statements;
}

} // namespace corvexa::test
