/*
 * Lists the candidate members by number, looking their names up in a hash that addMember fills. On
 * 确定, the dialog keeps the number and name of the selected row. Sort directions live in a
 * function-local static set, so each new dialog starts with the directions the last one left.
 */
#include "dlggetshuji.h"

#include "data/listview.h"
#include "data/services.h"
#include "frames/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// Columns whose next click sorts ascending, for every instance of the run.
QSet<int>& sortDirections() {
    // Created on first use and kept until the program ends.
    static QSet<int> directions;
    return directions;
}
} // namespace

TDlgGetShuJi::TDlgGetShuJi(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgGetShuJi"));
    setWindowTitle(QStringLiteral("选择书记或副书记"));
    auto* group = new QGroupBox(QStringLiteral("支部可选党员"), this);
    lvMembers = new ListView(group);
    lvMembers->setColumns(
        {{QStringLiteral("党员编号"), [](const QString& id) { return id; }},
         {QStringLiteral("党员姓名"), [this](const QString& id) { return m_names.value(id); }}});
    lvMembers->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMembers->shareSortDirections(&sortDirections());
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(lvMembers);

    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void TDlgGetShuJi::addMember(const QString& id, const QString& name) {
    m_names.insert(id, name);
    lvMembers->listModel()->appendKey(id);
}

void TDlgGetShuJi::sortBy(int column) {
    lvMembers->sortBy(column);
}

void TDlgGetShuJi::accept() {
    const QList<int> selected = lvMembers->selectedRows();
    if (selected.isEmpty()) {
        // With nothing selected, the dialog stays open and the previously chosen values are
        // unchanged.
        ShowError(QStringLiteral("未选中任何党员！请重新选择或取消。"));
        return;
    }
    // Both values are read from the list's cell text of the first selected row: column 0 is the
    // number, column 1 the name.
    m_id = lvMembers->text(selected.first(), 0);
    m_name = lvMembers->text(selected.first(), 1);
    QDialog::accept();
}

} // namespace corvexa::client
