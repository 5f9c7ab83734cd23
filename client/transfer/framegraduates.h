#pragma once
// The graduates' relation transfer: the graduates of one branch (tag 51) or
// of the whole organization (tag 50) for the graduates' year, where each one
// goes, the receipts that come back, the export and the introduction letters.
// The organization's view adds the year, a refresh, the school letters'
// numbers and the registration form. Both views are one class driven by a
// GraduateView; the organization's adds its four operations.
#include "frames/framebasic.h"
#include "transfer/letters.h"

#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace corvexa::client {

class DateEdit;
class EditController;
class ListView;
class RecordSet;
class RecordSetBinder;
class TDM;
class TDlgBH;
class TDlgHuiZhi;
class TDlgPrintInfo;
class TDlgYear;

// One list column: its caption, the record field it shows and its width in
// characters. The receipt columns show their value only with a receipt.
struct GraduateColumn {
    const char* caption;
    const char* field;
    int width;
};

struct GraduateView {
    int tag;
    const char* set;                     // CDS_BYS_DZB / CDS_BYS_ALL
    std::vector<GraduateColumn> columns; // the list's, in order; the first is the member's number
    QStringList transferFields;          // stored in Stud_BiYe by a save, besides Memo
};
const GraduateView& branchGraduates();
const GraduateView& organizationGraduates();

// A day as the statements write a date: its day number with two decimals.
QString dayNumberText(const QDate& date);

// The selected branch of the graduates' tree: its name and identifier.
struct GraduateBranch {
    QString name;
    QString id;
};

class TFrameBYS : public TFrameBasic {
    Q_OBJECT
public:
    // branch: the branch node the tree has selected (the branch view only).
    TFrameBYS(TDM& dm, LetterService& letters, std::function<GraduateBranch()> branch,
              QWidget* parent = nullptr);
    ~TFrameBYS() override;

    int tag() const override { return m_view.tag; }
    void FrameInit() override;
    // Pending edits are saved, dropped or kept as the user answers.
    bool FrameCanLeave() override;
    void FrameLeave() override {}
    void FrameShow() override;
    // Selects the graduate with the identifier (a due entry opened here).
    void showCategoryItem(int category, const QString& caption) override;

    RecordSet& graduates() const;
    const GraduateView& view() const { return m_view; }
    QWidget* editor(const QString& field) const;
    QGroupBox* personGroup() const { return m_personGroup; }
    QGroupBox* transferGroup() const { return m_transferGroup; }
    QToolButton* printButton() const { return m_printButton; }
    QWidget* listWidget() const;

    // The list rows in the order shown: the record row each one shows.
    QList<int> shownRows() const;
    // The shown rows that are selected, in the order shown.
    QList<int> selectedRows() const;
    void selectRows(const QList<int>& shownPositions);
    QString cellText(int shownPosition, int column) const;
    void sortByColumn(int column);

    // The current record has edits not yet stored.
    bool isDirty() const;
    // Stores the current record's edits: the member record and the transfer
    // record together or neither; false when refused (the edits stay
    // pending, on screen).
    bool save();
    EditController& editing() const { return *m_edit; }
    void cancelEdits();
    void signReceipts();
    void exportList();
    void printSettings();
    void printLetters(LetterKind kind);
    void designLetter(LetterKind kind);

    QAction* actPost;
    QAction* actCancel;
    QAction* actHuiZhi;
    QAction* actExport;
    QAction* actPrintSet;
    QAction* actPreXX;
    QAction* actPreGGW;
    QAction* actMdyXX = nullptr;
    QAction* actMdyGGW = nullptr;

    // How the modal dialogs are run and a statement sent (tests step in).
    std::function<int(QDialog&)> execDialog;
    std::function<void(const QString&)> execStatement;

protected:
    TFrameBYS(TDM& dm, LetterService& letters, const GraduateView& view,
              std::function<GraduateBranch()> branch, QWidget* parent);
    // Reads the graduates again; the branch view then selects the first row.
    void loadList();
    void buildToolBar(QToolBar* bar, bool withTemplates);
    QMenu* letterMenu() const { return m_letterMenu; }
    void applyEditableFields(const QStringList& editable);
    virtual void refreshActions();
    void refreshRecord(int row); // its list row shows the record again
    TDM& m_dm;
    LetterService& m_letters;

private:
    void buildPanel();
    void buildList();
    // The statements of a save: true once the server stored them.
    bool storeCurrent();
    int recordOf(const QString& key) const; // the record row of a list key; -1 for none
    int recordAt(int position) const;       // the record row a list row shows
    QList<LetterMember> selectedLetterMembers() const;
    QString displayText(int row, const GraduateColumn& column) const;

    const GraduateView& m_view;
    std::function<GraduateBranch()> m_branch;
    EditController* m_edit = nullptr;
    RecordSetBinder* m_binder = nullptr; // the controller's
    QHash<QString, QWidget*> m_editors;
    QGroupBox* m_personGroup = nullptr;
    QGroupBox* m_transferGroup = nullptr;
    QToolButton* m_printButton = nullptr;
    QMenu* m_letterMenu = nullptr;
    ListView* m_list = nullptr;
};

class TFrameBYS_ALL : public TFrameBYS {
    Q_OBJECT
public:
    TFrameBYS_ALL(TDM& dm, LetterService& letters, QWidget* parent = nullptr);

    void FrameInit() override;
    void FrameShow() override;

    // The graduates' year: written to the settings at once, the list read for it.
    void chooseYear();
    void refresh();
    // Numbers the selected rows' school letters in the order shown, all in one
    // transaction; a failure leaves the numbers the server holds.
    void numberLetters();
    void writeRegistrationForm();
    // The start the numbering proposes: the year's highest number plus one,
    // else yy + the organization + 0001.
    QString proposedStart();

    QAction* actBYND;
    QAction* actRefresh;
    QAction* actDengjiBiao = nullptr;
    QAction* actXiaoNei;

protected:
    void refreshActions() override;

signals:
    // The tree of the graduates' branches is to be built for the new year.
    void graduationYearChanged(int year);
};

} // namespace corvexa::client
