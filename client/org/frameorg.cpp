/*
 * Hosts one population's organization view: a side navigation list and a stack of pages. The first
 * four pages are member lists; the rest are the organization's figures and branch statistics, plus
 * grade and class statistics when the population has grades. Each navigation item stores the page
 * index it opens, and that index is also the page's position in the stack, so pages must be added
 * in Page order. Page signals refresh the title and count only for the page shown. FrameInit loads
 * the lists, then FrameShow refreshes the pages and reopens the remembered one.
 */
#include "frameorg.h"

#include "data/datamodule.h"
#include "data/editcontroller.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/appicons.h"
#include "orgmemberpage.h"
#include "orgpopulation.h"
#include "orgstatistics.h"
#include "orgstatpages.h"
#include "orgtransfer.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>

namespace corvexa::client {
namespace {
// This is the navigation data of the closing item. No page has a negative index, so openPage
// handles it separately.
constexpr int kClose = -1;
} // namespace

TFrameDZZ::TFrameDZZ(TDM& dm, const OrgPopulation& population, QWidget* parent)
    : TFrameBasic(parent), m_dm(dm), m_population(population),
      m_statistics(std::make_unique<OrgStatistics>(dm, population)), m_nav(new QListWidget(this)),
      m_pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("FrameDZZ%1").arg(population.tag));
    setTitle(QString::fromUtf8(population.frameTitle));
    m_nav->setObjectName(QStringLiteral("NavBar"));
    m_nav->setFixedWidth(160);
    m_nav->setIconSize(QSize(20, 20));

    // An empty set name gives no letters set. Only the Decreased page receives it.
    RecordSet* letters =
        *population.lettersSet ? &dm.set(QString::fromLatin1(population.lettersSet)) : nullptr;
    for (int c = 0; c < 4; ++c) {
        auto* page =
            new OrgMemberPage(dm, population.lists[size_t(c)], c == Decreased ? letters : nullptr, m_pages);
        // Each handler captures its page's index, so a list that changes off screen does not
        // rewrite the title of the page shown.
        connect(page, &OrgMemberPage::rowsChanged, this, [this, c] {
            if (m_page == c) showTitle();
        });
        connect(page, &OrgMemberPage::selectionChanged, this, [this, c] {
            if (m_page == c) showCount();
        });
        m_lists[size_t(c)] = page;
        m_pages->addWidget(page);
    }
    m_transfer = new OrgTransferPanel(dm, population, *m_lists[Decreased]);
    m_overview = new OrgOverviewPage(dm, population, *m_statistics, m_pages);
    m_branches = new OrgBranchesPage(*this, dm, population, m_pages);
    // After the overview recounts, the branch page is rebuilt and, if it exists, the grade chart
    // is redrawn.
    connect(m_overview, &OrgOverviewPage::counted, this, [this] {
        m_branches->rebuild();
        if (m_grades) m_grades->redrawChart();
    });
    connect(m_overview, &OrgOverviewPage::secretaryWanted, this,
            [this](bool deputy) { runAction([&] { chooseSecretary(deputy); }); });
    m_pages->addWidget(m_overview);
    m_pages->addWidget(m_branches);
    // These two pages follow Branches in the stack, so their indexes equal Grades and Classes.
    if (population.grades) {
        m_grades = new OrgGradesPage(*this, dm, *m_statistics, m_pages);
        m_classes = new OrgClassesPage(*this, dm, *m_statistics, m_pages);
        m_pages->addWidget(m_grades);
        m_pages->addWidget(m_classes);
    }

    // The side panel: the member lists, then the figures, then closing.
    static const char* const icons[] = {"member", "member_candidate", "member_new", "member_decrease"};
    auto addItem = [this](const QString& text, const char* icon, int page, const QString& hint) {
        auto* item = new QListWidgetItem(appIcon(icon), text, m_nav);
        item->setData(Qt::UserRole, page);
        item->setToolTip(hint);
    };
    for (int c = 0; c < 4; ++c)
        addItem(navCaption(c), icons[c], c, QString::fromUtf8(population.lists[size_t(c)].navHint));
    addItem(navCaption(Overview), "organization", Overview, {});
    addItem(navCaption(Branches), "branch", Branches, {});
    if (population.grades) {
        addItem(navCaption(Grades), "statistics", Grades, {});
        addItem(navCaption(Classes), "chart_bar", Classes, {});
    }
    addItem(QStringLiteral("关闭本窗口"), "close", kClose, {});
    connect(m_nav, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        runAction([&] { openPage(item->data(Qt::UserRole).toInt()); });
    });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_nav);
    row->addWidget(m_pages, 1);
    body()->addLayout(row);
}

TFrameDZZ::~TFrameDZZ() = default;

bool TFrameDZZ::FrameCanLeave() {
    // With no transfer panel the frame can always be left; otherwise the panel's pending edits
    // decide.
    return !m_transfer || m_transfer->editing().settle();
}

int TFrameDZZ::tag() const {
    return m_population.tag;
}

QString TFrameDZZ::navCaption(int page) const {
    if (page >= Current && page <= Decreased) return QString::fromUtf8(m_population.lists[size_t(page)].nav);
    switch (page) {
    case Overview:
        return QString::fromUtf8(m_population.overviewNav);
    case Branches:
        return QString::fromUtf8(m_population.branchesNav);
    case Grades:
        return QStringLiteral("各年级情况");
    case Classes:
        return QStringLiteral("各班级情况");
    }
    return {};
}

void TFrameDZZ::FrameInit() {
    if (m_classes) m_classes->forget();
    for (OrgMemberPage* page : m_lists)
        page->load();
    FrameShow();
}

void TFrameDZZ::FrameLeave() {
    if (m_classes) m_classes->forget();
}

void TFrameDZZ::FrameShow() {
    m_branches->rebuild();
    if (m_grades) m_grades->redrawChart();
    m_overview->refresh();
    openPage(m_page);
}

void TFrameDZZ::chooseSecretary(bool deputy) {
    if (!chooseMember) return;
    const OrgMemberPage& current = *m_lists[Current];
    QList<std::pair<QString, QString>> members;
    // Offers every row of the current-member list as a pair of its key and the text of its 姓名
    // column.
    for (int r = 0; r < current.list()->rowCount(); ++r)
        members.append({current.list()->key(r), current.text(r, "姓名")});
    QString id, name;
    if (chooseMember(this, members, &id, &name)) m_overview->setSecretary(deputy, id, name);
}

void TFrameDZZ::choose(const QString& caption) {
    for (int i = 0; i < m_nav->count(); ++i) {
        // Matches on the item's visible text, and the first match wins. A caption that matches
        // nothing does nothing.
        if (m_nav->item(i)->text() == caption) {
            openPage(m_nav->item(i)->data(Qt::UserRole).toInt());
            return;
        }
    }
}

void TFrameDZZ::openPage(int page) {
    if (page == kClose) {
        emit closeRequested();
        return;
    }
    // Indexes past the stack are ignored. For a population without grades the stack holds six
    // pages, so Grades (6) and Classes (7) do nothing.
    if (page < 0 || page >= m_pages->count()) return;
    m_page = page;
    // The class page is built and charted on its first opening, not when the frame is created.
    if (page == Classes && m_classes && !m_classes->isBuilt()) {
        m_classes->build();
        m_classes->redrawChart();
    }
    m_pages->setCurrentIndex(page);
    // Keeps the highlighted navigation row in step when a page is opened from code instead of by a
    // click.
    for (int i = 0; i < m_nav->count(); ++i)
        if (m_nav->item(i)->data(Qt::UserRole).toInt() == page) m_nav->setCurrentRow(i);
    showTitle();
    showCount();
}

void TFrameDZZ::showTitle() {
    QString title = QStringLiteral("二级党组织管理【") + navCaption(m_page) + QStringLiteral("】");
    // Only member-list pages add a head count, taken from that list's row count.
    if (m_page <= Decreased)
        title += QStringLiteral("－－%1人").arg(m_lists[size_t(m_page)]->list()->rowCount());
    setTitle(title);
}

void TFrameDZZ::showCount() {
    // Pages without a member list pass null.
    ShowSelCount(m_page <= Decreased ? m_lists[size_t(m_page)]->list() : nullptr);
}

} // namespace corvexa::client
