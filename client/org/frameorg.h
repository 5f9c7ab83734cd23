#pragma once
// The overview of the whole organization for one population (students tag
// 10, staff tag 20): the lists of all current members, candidates, and
// members added and decreased in the work year, the organization's figures
// and the per-branch (students also per-grade and per-class) statistics with
// charts, and their exports. One class serves both, driven by an OrgPopulation.
#include "frames/framebasic.h"

#include <array>
#include <functional>
#include <memory>

class QListWidget;
class QStackedWidget;

namespace corvexa::client {

class OrgBranchesPage;
class OrgClassesPage;
class OrgGradesPage;
class OrgMemberPage;
class OrgOverviewPage;
class OrgStatistics;
class OrgTransferPanel;
class TDM;
struct OrgPopulation;

class TFrameDZZ : public TFrameBasic {
    Q_OBJECT
public:
    // The pages in their fixed order.
    enum Page { Current, PreReview, Added, Decreased, Overview, Branches, Grades, Classes };

    TFrameDZZ(TDM& dm, const OrgPopulation& population, QWidget* parent = nullptr);
    ~TFrameDZZ() override;

    int tag() const override;
    void FrameInit() override;
    // The transfer panel's pending edits are saved, dropped or kept.
    bool FrameCanLeave() override;
    void FrameLeave() override;
    void FrameShow() override;

    const OrgPopulation& population() const { return m_population; }
    void openPage(int page);
    int currentPage() const { return m_page; }
    OrgMemberPage* memberPage(int category) const { return m_lists[size_t(category)]; }
    OrgOverviewPage* overviewPage() const { return m_overview; }
    OrgBranchesPage* branchesPage() const { return m_branches; }
    OrgGradesPage* gradesPage() const { return m_grades; }
    OrgClassesPage* classesPage() const { return m_classes; }
    OrgStatistics& statistics() const { return *m_statistics; }
    OrgTransferPanel* transferPanel() const { return m_transfer; }
    QListWidget* navigation() const { return m_nav; }
    // The navigation item that opens a page, or closes the frame (-1).
    void choose(const QString& caption);

    // The member chooser of the secretary buttons: the current members
    // (number, name) in; false unless one was chosen. The main window gives
    // the program's chooser dialog; without one the buttons do nothing.
    using MemberChooser = std::function<bool(
        QWidget* parent, const QList<std::pair<QString, QString>>& members, QString* id, QString* name)>;
    MemberChooser chooseMember;
    // The chooser over the current-member list; the choice goes into the
    // organization's record.
    void chooseSecretary(bool deputy);

signals:
    // "关闭本窗口": the main window hides its work panel.
    void closeRequested();

private:
    void showTitle();
    void showCount();
    QString navCaption(int page) const;

    TDM& m_dm;
    const OrgPopulation& m_population;
    std::unique_ptr<OrgStatistics> m_statistics;
    QListWidget* m_nav;
    QStackedWidget* m_pages;
    std::array<OrgMemberPage*, 4> m_lists{};
    OrgOverviewPage* m_overview;
    OrgBranchesPage* m_branches;
    OrgGradesPage* m_grades = nullptr;
    OrgClassesPage* m_classes = nullptr;
    OrgTransferPanel* m_transfer;
    int m_page = Overview; // first shown on the organization's figures
};

} // namespace corvexa::client
