#pragma once
// The query frame (tag 31) and the statistics frame (tag 41): the user's
// templates of one subject, running one, its rows, new templates through the
// subject's wizard, and the rows into a workbook. One class; a
// TemplateFrameKind says which of the two it is.
#include "frames/framebasic.h"

#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTableView;

namespace corvexa::client {

class EditController;
class RecordSet;
class RecordSetBinder;
class RecordSetModel;
class TDM;

struct TemplateSubject {
    const char* type;  // the templates' TempType
    const char* title; // the frame's title and the main window's action
};

struct TemplateFrameKind {
    int tag;
    const char* objectName;
    const char* noun; // 查询 / 统计
    bool sqlInMiddle; // the query frame: statement in the middle, comment on the right
    QList<TemplateSubject> subjects;
    // Opens the subject's wizard modally; true when it stored a template.
    std::function<bool(TDM& dm, const QString& type, QWidget* parent)> openWizard;
    // Results are groups: an empty grouping value is shown as "（空）".
    bool grouped = false;
};
const TemplateFrameKind& queryFrameKind();
const TemplateFrameKind& statsFrameKind();

class TFrameTemplates : public TFrameBasic {
    Q_OBJECT
public:
    TFrameTemplates(TDM& dm, const TemplateFrameKind& kind, QWidget* parent = nullptr);

    int tag() const override { return m_kind.tag; }
    void FrameInit() override { FrameShow(); }
    // Pending renames are saved, dropped or kept as the user answers.
    bool FrameCanLeave() override { return settlePendingEdits(); }
    void FrameLeave() override;
    // The list of the kind in FrameKind, read again; the result closed.
    void FrameShow() override;

    RecordSet& templates() const;
    RecordSet& result() const;

    QAction* actSQL;
    QAction* actNewSQL;
    QAction* actDelSQL;
    QAction* actExcel;
    QAction* actApply;
    QAction* actCancel;
    QAction* actClose;
    QTableView* gridTemplates;
    QPlainTextEdit* memoSQL;
    QPlainTextEdit* memoComment;
    QTableView* gridResult;
    QLabel* statusQuery;
    QLabel* statusCount;

    void runTemplate();
    void newTemplate();
    void deleteTemplate();
    void exportResult();
    void applyChanges();
    void cancelChanges();

private:
    QString noun() const;
    QString runningCaption() const;
    void resetStatus();
    void updateActions();
    // Unsaved edits of the list are saved or dropped as the user says.
    bool settlePendingEdits();

    TDM& m_dm;
    const TemplateFrameKind& m_kind;
    RecordSetModel* m_listModel = nullptr;
    RecordSetModel* m_resultModel = nullptr;
    static constexpr int kMaxResultColumnWidth = 360;
    EditController* m_edit = nullptr;
    RecordSetBinder* m_binder = nullptr; // the controller's
    QString m_shownType;                 // the type whose list is open
    QString m_ranName;                   // the template whose rows are shown
};

} // namespace corvexa::client
