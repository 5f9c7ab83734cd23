#pragma once
// The statistics wizards: one window for the eight member subjects (people
// counted per branch or over the organization, grouped by one field) and, with
// its own choices in place of the scope tree, the secretaries' statistics
// (the secretaries or deputies of every branch of one population).
#include "templatesql.h"

#include <QDialog>

class QAction;
class QComboBox;
class QRadioButton;
class QStackedWidget;

namespace corvexa::client {

class TDM;

namespace query {

class FinishPage;
class RowGrid;
class ScopeTree;

class StatsWizard : public QDialog {
    Q_OBJECT
public:
    // type: "TJ" + a member subject's code, or "TJDZB".
    StatsWizard(TDM& dm, const QString& type, QWidget* parent = nullptr);

    bool isSecretaryWizard() const { return m_subject == nullptr; }
    const FieldMap& fieldMap() const { return m_map; }
    QStackedWidget* pages;
    ScopeTree* TreeView1 = nullptr;
    QRadioButton* rBtnPerDZB = nullptr;
    QRadioButton* rBtnSelDZB = nullptr;
    QRadioButton* rBtnXS = nullptr;
    QRadioButton* rBtnZG = nullptr;
    QRadioButton* rBtnShuJi = nullptr;
    QRadioButton* rBtnFuShuJi = nullptr;
    QComboBox* cBoxGroupFlds;
    RowGrid* gridCondition;
    FinishPage* finish;

    QAction* act2_Next;
    QAction* act3_Prior;
    QAction* act3_SaveTemp;
    QAction* actQuit;

protected:
    // Esc with entries asks before they are discarded.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool hasEntries() const;
    QWidget* firstPage();
    QWidget* scopeGroup();
    QWidget* secretaryGroup();
    void setPopulation(Population population);
    void assemble();
    void save();

    TDM& m_dm;
    QString m_type;
    const MemberSubject* m_subject;
    Population m_population;
    FieldMap m_map;
};

} // namespace query
} // namespace corvexa::client
