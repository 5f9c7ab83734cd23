#pragma once
// The pieces every query and statistics wizard is made of: the two field
// lists, the branch scope tree, the last page with the template's name,
// comment and statement, the page frame, the banner and the saving of a
// template. The condition and ordering grids are in rowgrid.h.
#include "rowgrid.h"
#include "templatesql.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;

namespace corvexa::client {

class TDM;

namespace query {

// A field list that hands a drop from its partner list to the wizard
// instead of moving the item itself.
class FieldListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit FieldListWidget(QWidget* parent = nullptr);
    QListWidget* partner = nullptr;
signals:
    void droppedFromPartner();

protected:
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};

// The available and output fields with 全选, 选择, 移除, 全移除 and the two
// arrows. The order of the output list is the column order of the result.
class FieldLists : public QWidget {
    Q_OBJECT
public:
    explicit FieldLists(const QString& availableCaption, QWidget* parent = nullptr);
    void setTitles(const QStringList& titles); // empties the output list
    QStringList output() const;

    FieldListWidget* ListBoxTabFlds;
    FieldListWidget* ListBoxOutFlds;
    QAction* act2_SelALL;
    QAction* act2_SelOne;
    QAction* act2_RemOne;
    QAction* act2_RemALL;
    QAction* act2_Up;
    QAction* act2_Down;
    QGroupBox* outputGroup; // the branch wizard puts its person choice below the list

    void selectAll();
    void selectOne();
    void removeOne();
    void removeAll();
    void moveUp();
    void moveDown();

private:
    void updateActions();
};

// The root (the organization) and one checkable child per branch of one
// population; checking the root checks every branch.
class ScopeTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ScopeTree(QWidget* parent = nullptr);
    // From the branch set (CDS_XS_DZB or CDS_ZG_DZB); everything unchecked.
    void fill(TDM& dm, Population population);
    Scope scope() const;
    QTreeWidgetItem* root() const { return topLevelItem(0); }
    // The node record of an item: its id and type (1 root, 2 student, 3 staff branch).
    static QString nodeId(const QTreeWidgetItem* item);
    static int nodeType(const QTreeWidgetItem* item);
};

// The last page: name, comment and the read-only statement.
class FinishPage : public QWidget {
    Q_OBJECT
public:
    FinishPage(const QString& saveCaption, const QString& saveHint, const QString& groupCaption,
               const QString& sqlCaption, QWidget* parent = nullptr);
    QAction* actSave;
    QLineEdit* editName;
    QPlainTextEdit* memoComment;
    QPlainTextEdit* memoSQL;
    void display(const Template& t);
    // Stores what the page shows as a template of the type; a refusal is
    // shown, the work stays, and a missing name gets the cursor. True when stored.
    bool save(TDM& dm, const QString& type);

private:
    QString m_generatedComment; // the comment as last assembled
};

// Esc on a wizard with entries asks before they are discarded; true to close.
bool mayDiscard(bool hasEntries);

// A wizard page: the content in a group with the step's caption, and a row of
// buttons for the actions (following their enabled state).
QWidget* wizardPage(QWidget* parent, const QString& caption, QWidget* content,
                    const QList<QAction*>& buttons);

// A banner across the top of a wizard: picture and title.
QWidget* banner(const QString& icon, const QString& title, QWidget* parent);
// The field catalogue of a member table, in its order.
QList<CatalogueField> readCatalogue(TDM& dm, Population population);

// Stores a new template of the login's user in CDS_SQL with every pending
// change of the list. A refusal (a required field left empty, the server
// saying no) is shown and leaves CDS_SQL as it was; false then.
bool saveTemplate(TDM& dm, const QString& type, const QString& name, const Template& t);

} // namespace query
} // namespace corvexa::client
