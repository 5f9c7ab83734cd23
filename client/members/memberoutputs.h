#pragma once
// What the member frames hand out: a page's list and the branch's figures as
// workbooks, the pre-review candidates on sheets of the candidate template
// (five to a sheet), and introduction letters for decreased members.
// A workbook whose writing failed is dropped: no half-written file is opened
// for the user, and only a written file is reported as exported.
#include <QList>
#include <QString>

namespace corvexa::client {

class LetterService;
class ListView;
class TDM;
class TFrameDY;
enum class LetterKind;

class MemberOutputs {
public:
    explicit MemberOutputs(TFrameDY& frame);

    // 数据导出 of a member page: the header rows, then the list from row 7.
    void exportPage(int category);
    // 数据导出 of the branch page.
    void exportBranch();
    // 预审表: every candidate when at most one is selected, else the selected.
    void candidateSheets();
    // The letters of the decreased page's selected members who qualify.
    void printLetters(LetterKind kind);

    // The main window's letter service; without it no letter is printed.
    void setLetterService(LetterService* service) { m_letters = service; }
    // The template of the candidate sheets in the report folder.
    QString candidateTemplate() const;

private:
    // The list's column with that caption, -1 when it has none.
    static int columnOf(const ListView& list, const QString& caption);

    TFrameDY& m_frame;
    TDM& m_dm;
    LetterService* m_letters = nullptr;
};

} // namespace corvexa::client
