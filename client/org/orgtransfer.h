#pragma once
// The decreased page's transfer data: the member's panel and where his
// relation went, edited on the row the list shows and stored through his
// record; the receipts signed for the selected rows; the introduction
// letters of the selected rows.
#include "transfer/letters.h"

#include <QWidget>
#include <functional>

class QAction;
class QDialog;
class QLineEdit;
class QToolButton;

namespace corvexa::client {

class EditController;
class OrgMemberPage;
class RecordSet;
class RecordSetBinder;
class TDM;
class TDlgPrintInfo;
struct OrgPopulation;

class OrgTransferPanel : public QWidget {
    Q_OBJECT
public:
    // Puts its panel and tool bar actions on the decreased page.
    OrgTransferPanel(TDM& dm, const OrgPopulation& population, OrgMemberPage& page);

    QAction* actSave;
    QAction* actCancel;
    QAction* actReceipt;
    QToolButton* letterButton;
    QAction* actPrintSettings;
    QAction* actSchoolLetter;
    QAction* actProvincialLetter;

    // The main window's letter service (letters are not printed without one).
    void setLetterService(LetterService* service) { m_letters = service; }
    // How the receipt and settings dialogs are run (tests step in).
    std::function<int(QDialog&)> execDialog;

    // Stores the row being edited; a refusal leaves the edits pending, shown.
    void save();
    void cancel();
    void signReceipts();
    void printLetters(LetterKind kind);
    void updateActions();
    // The set follows the list's current row; a row change stores the edits.
    EditController& editing() const { return *m_edit; }
    // The letter numbers of the row shown (students: from their own set).
    void showLetterNumbers();

private:
    // The apply of the current row: true once the server stored it.
    bool storeCurrent();
    // The list row of a set row: a member's n-th row of the set is his n-th list row.
    int listRowOf(int setRow) const;
    // Every row of the set for the member (a member can leave twice a year).
    QList<int> setRowsOf(const QString& id) const;
    int setRowOf(int listRow) const;
    LetterMember letterMember(int listRow) const;
    // The stored rows' member's other rows show the same, and the list too.
    void showStored(const QList<int>& storedRows);

    TDM& m_dm;
    const OrgPopulation& m_population;
    OrgMemberPage& m_page;
    RecordSet& m_set;
    EditController* m_edit;
    RecordSetBinder* m_binder; // the controller's
    QLineEdit* m_schoolNo;
    QLineEdit* m_provincialNo;
    LetterService* m_letters = nullptr;
};

} // namespace corvexa::client
