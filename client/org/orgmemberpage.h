#pragma once
// One member page of the organization frames: a tool bar over the list of
// the whole organization's members of one category (current, pre-review,
// added or decreased in the work year), with refreshing, sorting, exporting
// and, for the journals, deleting rows.
#include <QWidget>

class QAction;
class QTableView;
class QToolBar;
class QVBoxLayout;

namespace corvexa::client {

class OrgMemberModel;
class RecordSet;
class TDM;
struct OrgListPage;

class OrgMemberPage : public QWidget {
    Q_OBJECT
public:
    OrgMemberPage(TDM& dm, const OrgListPage& page, RecordSet* letters, QWidget* parent = nullptr);

    const OrgListPage& page() const { return m_page; }
    RecordSet& set() const { return m_set; }
    OrgMemberModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    QToolBar* toolBar() const { return m_bar; }
    QAction* actRefresh;
    QAction* actExport;
    QAction* actDelete = nullptr;

    // Reads the organization's rows again.
    void load();
    // 数据刷新: asks first.
    void refresh();
    // Deletes the selected rows' journal rows of the work year; asks first.
    void deleteSelected();
    void exportList();
    // The selected list rows, in list order.
    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);
    // A panel between the tool bar and the list.
    void insertPanel(QWidget* panel);

signals:
    // The row count changed (the title shows it).
    void rowsChanged();
    // The selection changed: "选中记录条数" and the hint.
    void selectionChanged();
    // The list's current row moved.
    void currentRowChanged();

private:
    TDM& m_dm;
    const OrgListPage& m_page;
    RecordSet& m_set;
    RecordSet* m_letters;
    OrgMemberModel* m_model;
    QTableView* m_view;
    QToolBar* m_bar;
    QVBoxLayout* m_layout;
};

} // namespace corvexa::client
