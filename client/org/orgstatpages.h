#pragma once
// The statistics pages of the organization frames: the organization's
// figures (and the staff organization's own data), the branches' table and
// chart, the grades' grid and chart, and the classes' table and chart.
#include <QWidget>

class QAction;
class QChartView;
class QSplitter;
class QTableView;
class QToolBar;

namespace corvexa::client {

class ColumnChooser;
class EditController;
class ListView;
class OrgStatistics;
class RecordSetBinder;
class RecordSetModel;
class TDM;
class TFrameBasic;
struct OrgPopulation;

// A tool bar, a chart with its column chooser and the frame's chart menu.
class OrgChartPage : public QWidget {
    Q_OBJECT
public:
    QToolBar* toolBar() const { return m_bar; }
    QChartView* chart() const { return m_chart; }
    ColumnChooser* chooser() const { return m_chooser; }
    QAction* actExport = nullptr;
    virtual void redrawChart() = 0;

protected:
    OrgChartPage(TFrameBasic& frame, const QString& chartTitle, const QStringList& chooserItems,
                 QWidget* parent);
    // The page's own content above the chart.
    void setContent(QWidget* content);
    QAction* addTool(const char* icon, const QString& text, const QString& hint = {});
    // The check list above the chart with the frame's check-list menu: the
    // first column names the row, the others are figures (sorted by number).
    // The chart follows its ticks and its order.
    ListView* addCheckList(TFrameBasic& frame, const QStringList& captions, const QString& name);
    // The list's rows anew, every row ticked; the chart drawn once.
    void setCheckRows(QList<QStringList> rows);
    // The ticked rows, in list order.
    QList<int> checkedRows() const;
    // The chart of the ticked rows, a bar series per chosen column; the
    // chooser's items in shareItems are percentages.
    void drawCheckedRows(const QList<int>& shareItems);

    QString m_chartTitle;
    ListView* m_list = nullptr;

private:
    QList<QStringList> m_rows; // a row's texts; its key is its number here
    bool m_filling = false;
    QToolBar* m_bar;
    QChartView* m_chart;
    ColumnChooser* m_chooser;
    QSplitter* m_split;
};

// The branches of one population: 支部名称 and the figures, every row
// checked; the chart shows the checked rows.
class OrgBranchesPage : public OrgChartPage {
    Q_OBJECT
public:
    OrgBranchesPage(TFrameBasic& frame, TDM& dm, const OrgPopulation& population, QWidget* parent = nullptr);
    void rebuild();
    void redrawChart() override;
    void exportChecked();
    ListView* list() const { return m_list; }

private:
    TDM& m_dm;
    const OrgPopulation& m_population;
};

// The classes of the students: built when first shown after the frame was
// initialised or left.
class OrgClassesPage : public OrgChartPage {
    Q_OBJECT
public:
    OrgClassesPage(TFrameBasic& frame, TDM& dm, OrgStatistics& statistics, QWidget* parent = nullptr);
    void build();
    bool isBuilt() const { return m_built; }
    void forget() { m_built = false; }
    void redrawChart() override;
    void exportChecked();
    ListView* list() const { return m_list; }

private:
    TDM& m_dm;
    OrgStatistics& m_statistics;
    bool m_built = false;
};

// The students' grades: a grid of the grade rows with their typed and
// counted figures.
class OrgGradesPage : public OrgChartPage {
    Q_OBJECT
public:
    OrgGradesPage(TFrameBasic& frame, TDM& dm, OrgStatistics& statistics, QWidget* parent = nullptr);
    void redrawChart() override;
    void updateActions();
    QTableView* grid() const { return m_grid; }
    QAction* actNew;
    QAction* actDelete;
    QAction* actCount;
    QAction* actSave;
    QAction* actCancel;

private:
    TDM& m_dm;
    OrgStatistics& m_statistics;
    RecordSetModel* m_model;
    QTableView* m_grid;
    EditController* m_edit;
};

// The organization's figures ("统计计算" for the whole organization) and,
// for staff, the organization's own data.
class OrgOverviewPage : public QWidget {
    Q_OBJECT
public:
    OrgOverviewPage(TDM& dm, const OrgPopulation& population, OrgStatistics& statistics,
                    QWidget* parent = nullptr);
    void refresh();
    void updateActions();
    // The chosen member becomes the secretary (or deputy): name and number,
    // saved with "保存修改".
    void setSecretary(bool deputy, const QString& id, const QString& name);
    QAction* actCount;
    QAction* actSave;
    QAction* actCancel;
    QAction* actExport;

signals:
    // The branch rows were counted and stored.
    void counted();
    // The chooser button of "书记：" or "副书记：".
    void secretaryWanted(bool deputy);

private:
    TDM& m_dm;
    const OrgPopulation& m_population;
    OrgStatistics& m_statistics;
    RecordSetBinder* m_binder;
};

} // namespace corvexa::client
