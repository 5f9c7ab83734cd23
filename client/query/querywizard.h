#pragma once
// The query wizards: one window for the eight member subjects (a member
// table, a category table and their fields) and, with one page more, the
// branch wizard (branches with their secretary's or deputy's record). The
// user picks columns, branches, conditions and ordering; the wizard writes
// the statement and its comment and stores them as a template of the user.
#include "templatesql.h"

#include <QDialog>

class QAction;
class QButtonGroup;
class QRadioButton;
class QStackedWidget;

namespace corvexa::client {

class TDM;

namespace query {

class FieldLists;
class FinishPage;
class RowGrid;
class ScopeTree;

class QueryWizard : public QDialog {
    Q_OBJECT
public:
    // type: a member subject's code, or "DZB" for the branch wizard.
    QueryWizard(TDM& dm, const QString& type, QWidget* parent = nullptr);

    bool isBranchWizard() const { return m_subject == nullptr; }
    const FieldMap& fieldMap() const { return m_map; }
    QStackedWidget* pages;
    FieldLists* fields;
    ScopeTree* TreeViewDZB;
    RowGrid* gridCondition;
    RowGrid* gridOrder;
    FinishPage* finish;
    // The branch wizard's choices.
    QRadioButton* RadioXS = nullptr;
    QRadioButton* RadioZG = nullptr;
    QRadioButton* radioShuJi = nullptr;
    QRadioButton* radioFuShuJi = nullptr;

    QAction* act1_Next = nullptr;  // branch wizard: scope page to fields
    QAction* act2_Prior = nullptr; // branch wizard: fields back to scope
    QAction* act2_Next;
    QAction* act3_Prior;
    QAction* act3_Next;
    QAction* act5_Prior;
    QAction* act5_SaveTemp;
    QAction* actQuit;

    // The pages by what they hold.
    int fieldsPage() const { return isBranchWizard() ? 1 : 0; }
    int conditionsPage() const { return fieldsPage() + 1; }
    int finishPage() const { return conditionsPage() + 1; }

protected:
    // Esc with entries asks before they are discarded.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool hasEntries() const;
    QWidget* scopePage();
    QWidget* fieldPage();
    QWidget* conditionPage();
    QWidget* lastPage();
    QWidget* page(const QString& caption, QWidget* content, const QList<QAction*>& buttons);
    void setPopulation(Population population);
    void rebuildMap();
    void toFields();
    void toConditions();
    void assemble();
    void save();
    BranchChoice branchChoice() const;

    TDM& m_dm;
    QString m_type;
    const MemberSubject* m_subject;
    Population m_population;
    FieldMap m_map;
};

} // namespace query
} // namespace corvexa::client
