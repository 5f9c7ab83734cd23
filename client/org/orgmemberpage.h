#pragma once
// One member page of the organization frames: a tool bar over the list of
// the whole organization's members of one category (current, pre-review,
// added or decreased in the work year), with refreshing, sorting, exporting
// and, for the journals, deleting rows. A list row is a member's DY_ID; its
// texts are read from the organization-wide set (and the letter numbers).
#include <QWidget>
#include <functional>

class QAction;
class QIcon;
class QToolBar;
class QVBoxLayout;

namespace corvexa::client {

class ListView;
class RecordSet;
class TDM;
struct OrgListPage;

class OrgMemberPage : public QWidget {
    Q_OBJECT
public:
    OrgMemberPage(TDM& dm, const OrgListPage& page, RecordSet* letters, QWidget* parent = nullptr);

    const OrgListPage& page() const { return m_page; }
    RecordSet& set() const { return m_set; }
    ListView* list() const { return m_list; }
    QToolBar* toolBar() const { return m_bar; }
    QAction* actRefresh;
    QAction* actExport;
    QAction* actDelete = nullptr;

    // Reads the organization's rows again.
    void load();
    // 数据刷新: asks first; not while canReload says no (edits kept).
    void refresh();
    std::function<bool()> canReload;
    // Deletes the selected rows' journal rows of the work year; asks first.
    void deleteSelected();
    void exportList();
    // The selected list rows, in list order.
    QList<int> selectedRows() const;
    // Selects the rows; the first becomes current.
    void selectRows(const QList<int>& rows);
    // A panel between the tool bar and the list.
    void insertPanel(QWidget* panel);

    // The list column of a caption; -1 when the page has none.
    int columnOf(const char* caption) const;
    // A row's text in the column of the caption; empty when there is none.
    QString text(int row, const char* caption) const;
    // The member's (first) row of the set; -1 when the set has none.
    int setRowOf(const QString& id) const;
    // Whether the member carries the question mark (overdue).
    bool isOverdue(const QString& id) const;

signals:
    // The row count changed (the title shows it).
    void rowsChanged();
    // The selection changed: "选中记录条数" and the hint.
    void selectionChanged();
    // The list's current row moved.
    void currentRowChanged();

private:
    QString cellText(int column, const QString& id) const;
    void setColumns();

    TDM& m_dm;
    const OrgListPage& m_page;
    RecordSet& m_set;
    RecordSet* m_letters;
    ListView* m_list;
    QToolBar* m_bar;
    QVBoxLayout* m_layout;
};

} // namespace corvexa::client
