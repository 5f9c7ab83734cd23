/*
 * Entry dialog for a new member or a new candidate, chosen by Kind. The constructor builds one
 * empty tab per population, students then staff, with the tab bar hidden. openPage fills the
 * chosen population's tab with a MemberPanel on the caller's info and journal RecordSets the first
 * time, and reuses that panel later. accept keeps the dialog open while missingFields reports any
 * required entry empty in the panel's sets.
 */
#include "memberentry.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "frames/dialogbuttons.h"
#include "memberframe.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvexa::client {

MemberEntryDialog::MemberEntryDialog(TDM& dm, Kind kind, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_kind(kind), m_created(clock().today()), m_pages(new QTabWidget(this)) {
    setObjectName(kind == NewMember ? QStringLiteral("TDlgXinZenDY") : QStringLiteral("TDlgXinZenYS"));
    setWindowTitle(kind == NewMember ? QStringLiteral("新增党员") : QStringLiteral("新增预审党员"));
    // One page per population; the frame opens its own, so no tabs show.
    for (const MemberPopulation* p : {&studentMembers(), &staffMembers()}) {
        const EntryPage& entry = kind == NewMember ? p->newMember : p->newCandidate;
        auto* page = new QWidget(m_pages);
        page->setLayout(new QVBoxLayout);
        m_pages->addTab(page, entry.caption);
    }
    m_pages->tabBar()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(okCancelButtons(this));
}

void MemberEntryDialog::openPage(const MemberPopulation& population, RecordSet& info, RecordSet& journal) {
    // dialogPage indexes both m_pages and m_panels. It must therefore match the tab order built in
    // the constructor: students first, staff second.
    const int index = population.dialogPage;
    m_entry = m_kind == NewMember ? &population.newMember : &population.newCandidate;
    MemberPanel*& panel = m_panels[size_t(index)];
    // The panel is built only once per population, bound to the info and journal sets of that
    // first call. Later calls reuse it whatever sets they pass, and only refill its code lists.
    if (!panel) {
        QWidget* page = m_pages->widget(index);
        const QSet<QString> fixed{QStringLiteral("DY_ID"), QStringLiteral("Age")};
        panel = new MemberPanel(m_dm, {&info, &journal, nullptr}, {{m_entry->caption, m_entry->fields}},
                                fixed, m_kind == NewCandidate, page, 2);
        page->layout()->addWidget(panel);
        panel->limitDates(MemberPanel::pastDates(), m_created);
        // The first added type is not one a member is typed in with.
        if (auto* types = qobject_cast<QComboBox*>(panel->editor(QStringLiteral("List:XinZenLX"))))
            types->removeItem(0);
    }
    m_panel = panel;
    m_pages->setCurrentIndex(index);
    panel->refillCodeLists();
}

QStringList MemberEntryDialog::missingFields() const {
    QStringList missing;
    // Before any openPage there is no entry or panel, so nothing is reported missing and accept
    // closes.
    if (!m_entry || !m_panel) return missing;
    for (const QString& entry : m_entry->required) {
        RecordSet* set = m_panel->setOf(entry);
        const QString field = panelFieldName(entry);
        const int f = set->fieldIndex(field);
        // A field absent from the set, or a set without a current row, yields a null Value, which
        // counts as empty.
        const Value value = f < 0 || set->currentRow() < 0 ? Value() : set->value(set->currentRow(), f);
        const FieldType type = f < 0 ? FieldType::Text : set->field(f).type;
        // Text and Memo fields count as empty when blank after trimming. Other types count as
        // empty only when null, so a numeric zero counts as filled. An absent field is treated as
        // Text.
        const bool empty = type == FieldType::Text || type == FieldType::Memo
                               ? value.text().trimmed().isEmpty()
                               : value.isNull();
        if (empty) missing << entry;
    }
    return missing;
}

void MemberEntryDialog::accept() {
    if (!missingFields().isEmpty()) {
        ShowError(QStringLiteral("所有资料必须填写完整才可以保存!"));
        return;
    }
    QDialog::accept();
}

} // namespace corvexa::client
