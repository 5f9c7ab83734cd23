/*
 * Kept in a header as one inline function so each query or statistics suite can pass the same rows
 * to the fixture's start, where each statement runs directly on the database in list order. Each
 * statement is plain text in the records' dialect, run by the translator. None of it is generated:
 * every identifier, date and count below is what the screens' tests see.
 */
#pragma once
// A small organization '05' for the query and statistics screens: branches of
// both populations, a few members in every category, a field catalogue with
// titles that are not plain words, and four users (both rights, a second
// user, students only, staff only; password ABC).
#include <QStringList>

namespace corvexa::testing {

// Rows are chosen so each member category shows a different case: X05-000001 is current in
// S05-0001 and its secretary; X05-000002 is current in S05-0002 as deputy secretary, has no birth
// date, no join date and isLiuDong 1, and appears as added in 2026; X05-000003 has no current row
// but is removed from S05-0001 in 2026. Z05-000001 is current and secretary of G05-0001;
// Z05-000002 is current and added in G05-0003. S05-0003 and G05-0002 have no members at all.
inline QStringList queryFixture() {
    // The organization row comes first and every later row that names an organization uses '05'.
    // The users differ only in the GL_XueSheng and GL_ZhiGong flags (1 and 1, 1 and 1, 1 and 0, 0
    // and 1); all are usable and start offline. The catalogue describes tables 1, 2 and 10; titles
    // such as '1年级', starting with a digit, and '入党日期(正式)', with brackets, test how screens quote
    // titles. Code_Sex holds exactly the two Sex texts the members use. All 2026 dates fall before
    // 2026-07-10, the ClientFixture default day.
    return {
        QStringLiteral("Insert into DZZ_List (DZZ_ID,DZZ_Name,DZZ_Type,DZZ_HasStud) VALUES "
                       "('05','经济学院党委','党委',1)"),
        QStringLiteral(
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable,"
            "UserOnline) VALUES (1,'admin','ABC','05',1,1,1,0)"),
        QStringLiteral(
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable,"
            "UserOnline) VALUES (2,'other','ABC','05',1,1,1,0)"),
        QStringLiteral(
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable,"
            "UserOnline) VALUES (3,'xsonly','ABC','05',1,0,1,0)"),
        QStringLiteral(
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable,"
            "UserOnline) VALUES (4,'zgonly','ABC','05',0,1,1,0)"),
        QStringLiteral("Insert into DZZ_Ver (DZZ_Version,memo) VALUES ('2008-06-22','初版')"),
        QStringLiteral("Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name,ZB_ShuJiID,ZB_FuShuJiID) VALUES "
                       "('S05-0001','05',1,'第一支部','X05-000001',NULL)"),
        QStringLiteral("Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name,ZB_ShuJiID,ZB_FuShuJiID) VALUES "
                       "('S05-0002','05',2,'第二支部',NULL,'X05-000002')"),
        QStringLiteral(
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-0003','05',3,'研究生支部')"),
        QStringLiteral("Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name,ZB_ShuJiID) VALUES "
                       "('G05-0001','05',1,'机关支部','Z05-000001')"),
        QStringLiteral(
            "Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('G05-0002','05',2,'后勤支部')"),
        QStringLiteral(
            "Insert into DZB_ZG (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('G05-0003','05',3,'教工第一支部')"),
        QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,Sex,NianJi,ChuShengRQ,RuDangRQ,isLiuDong) VALUES "
                       "('X05-000001','张三','男','2022','2000-03-10','2021-05-01',0)"),
        QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,Sex,NianJi,ChuShengRQ,isLiuDong) VALUES "
                       "('X05-000002','李四','女','2023',NULL,1)"),
        QStringLiteral("Insert into Stud_DYInfo (DY_ID,Name,Sex,NianJi,ChuShengRQ,isLiuDong) VALUES "
                       "('X05-000003','王五','女','2023','2001-01-01',0)"),
        QStringLiteral(
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X05-000001','05','S05-0001')"),
        QStringLiteral(
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X05-000002','05','S05-0002')"),
        QStringLiteral("Insert into Stud_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
                       "('X05-000002','05','S05-0002','2026-03-01','发展新党员')"),
        QStringLiteral("Insert into Stud_JianSao (DY_ID,DZZ_ID,DZB_ID,JianSaoRQ,JianSaoLX) VALUES "
                       "('X05-000003','05','S05-0001','2026-02-01','毕业转出')"),
        QStringLiteral("Insert into Staff_DYInfo (DY_ID,Name,Sex,XueLi,ChuShengRQ,isLiuDong) VALUES "
                       "('Z05-000001','周一','男','硕士','1980-05-20',0)"),
        QStringLiteral("Insert into Staff_DYInfo (DY_ID,Name,Sex,XueLi,ChuShengRQ,isLiuDong) VALUES "
                       "('Z05-000002','吴二','女','本科','1990-06-16',0)"),
        QStringLiteral(
            "Insert into Staff_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('Z05-000001','05','G05-0001')"),
        QStringLiteral(
            "Insert into Staff_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('Z05-000002','05','G05-0003')"),
        QStringLiteral("Insert into Staff_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
                       "('Z05-000002','05','G05-0003','2026-01-15','调入')"),
        QStringLiteral("Insert into Sys_Tables (TabID,TabName,TabTitle,TabType) VALUES "
                       "(1,'Stud_DYInfo','学生党员','DATA')"),
        QStringLiteral("Insert into Sys_Tables (TabID,TabName,TabTitle,TabType) VALUES "
                       "(2,'Staff_DYInfo','职工党员','DATA')"),
        QStringLiteral(
            "Insert into Sys_Tables (TabID,TabName,TabTitle,TabType) VALUES (10,'Code_Sex','性别','CODE')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (1,1,'DY_ID','党员编号')"),
        QStringLiteral("Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (1,2,'Name','姓名')"),
        QStringLiteral("Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (1,3,'Sex','性别')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (1,4,'NianJi','1年级')"),
        QStringLiteral("Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES "
                       "(1,5,'RuDangRQ','入党日期(正式)')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (1,6,'JiGuan','籍贯')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (1,7,'isLiuDong','流动党员')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (2,1,'DY_ID','党员编号')"),
        QStringLiteral("Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (2,2,'Name','姓名')"),
        QStringLiteral("Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (2,3,'Sex','性别')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (2,4,'XueLi','学历')"),
        QStringLiteral(
            "Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (10,1,'Sex_ID','代码')"),
        QStringLiteral("Insert into Sys_Fields (TabID,FldIndex,FldName,FldTitle) VALUES (10,2,'Sex','性别')"),
        QStringLiteral("Insert into Code_Sex (Sex_ID,Sex) VALUES ('1','男')"),
        QStringLiteral("Insert into Code_Sex (Sex_ID,Sex) VALUES ('2','女')"),
    };
}

} // namespace corvexa::testing
