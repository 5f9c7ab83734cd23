/*
 * Builds the branch page: a toolbar with save, cancel and export, a group of base fields, and a
 * group of head counts. Every editor is bound through a RecordSetBinder to the current row of the
 * branch set. showBranch locates the row, save checks the counts and then applies the set, and
 * setSecretary writes a chosen member into the row. After any of these, the save and cancel
 * actions are enabled exactly while the set is editing. The count fields are named by the
 * population's prefix joined to a part name, and count reads them back by the same rule.
 */
#include "branchpage.h"

#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/errors.h"
#include "data/recordsetbinder.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "memberframe.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvexa::client {

BranchPage::BranchPage(RecordSet& branches, const MemberPopulation& population, QWidget* parent)
    : QWidget(parent), m_set(branches), m_population(population),
      m_binder(new RecordSetBinder(&branches, this)), m_prefix(QString::fromLatin1(population.countPrefix)) {
    setObjectName(QStringLiteral("BranchPage"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actSave = bar->addAction(appIcon("save"), QStringLiteral("保存修改"));
    actSave->setToolTip(QStringLiteral("保存到数据库"));
    actCancel = bar->addAction(appIcon("cancel"), QStringLiteral("取消修改"));
    actExport = bar->addAction(appIcon("export_excel"), QStringLiteral("数据导出"));
    actExport->setObjectName(QStringLiteral("actZB_Export"));
    // Save runs inside runAction; cancel is connected directly.
    connect(actSave, &QAction::triggered, this, [this] { runAction([this] { save(); }); });
    connect(actCancel, &QAction::triggered, this, &BranchPage::cancel);

    // Each editor's object name is its field name, which is how edit() finds it. Read-only editors
    // are bound too, so they show values but cannot be typed in.
    auto line = [this](const QString& field, bool readOnly) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field);
        m_binder->bind(edit, field);
        if (readOnly) {
            edit->setReadOnly(true);
            edit->setStyleSheet(QStringLiteral("background: #e6f4e6;")); // pale green: not to be typed in
        }
        return edit;
    };
    auto* base = new QGroupBox(QString::fromUtf8(population.baseGroup), this);
    auto* baseForm = new QFormLayout(base);
    baseForm->addRow(QStringLiteral("支部名称："), line(QStringLiteral("ZB_Name"), false));
    auto* date = new DateEdit(base);
    date->setObjectName(QStringLiteral("ZB_HuanJieRQ"));
    // The upper limit is today's date as the clock gives it when the page is built.
    date->setMaximumDate(clock().today());
    m_binder->bind(date, QStringLiteral("ZB_HuanJieRQ"));
    baseForm->addRow(QStringLiteral("换届日期："), date);
    // The secretaries are chosen from the branch's current members.
    auto chosen = [this, base, &line](const QString& field, bool deputy) {
        auto* row = new QHBoxLayout;
        row->addWidget(line(field, false), 1);
        auto* choose = new QToolButton(base);
        choose->setObjectName(field + QStringLiteral("Choose"));
        choose->setText(QStringLiteral("..."));
        // The button only emits chooseSecretary; the chosen member comes back through
        // setSecretary.
        connect(choose, &QToolButton::clicked, this, [this, deputy] { emit chooseSecretary(deputy); });
        row->addWidget(choose);
        return row;
    };
    baseForm->addRow(QStringLiteral("支部书记："), chosen(QStringLiteral("ZB_ShuJi"), false));
    baseForm->addRow(QStringLiteral("支部副书记："), chosen(QStringLiteral("ZB_FuShuJi"), true));
    // The member numbers are separate editable fields; setSecretary fills both the name and the
    // number.
    baseForm->addRow(QStringLiteral("书记党员编号："), line(QStringLiteral("ZB_ShuJiID"), false));
    baseForm->addRow(QStringLiteral("副书记党员编号："), line(QStringLiteral("ZB_FuShuJiID"), false));

    auto* counts = new QGroupBox(QString::fromUtf8(population.countGroup), this);
    auto* countForm = new QFormLayout(counts);
    auto* numbers = new NumKeyFilter(this);
    // Only the rows marked `typed` are editable and limited to number keys; the rest are
    // read-only. Each field name is the prefix plus the part, so prefix "XS" and "RS_JiChu" give
    // "XSRS_JiChu".
    const struct {
        const char* caption;
        const char* part;
        bool typed;
    } rows[] = {{population.headCountCaption, "RS_JiChu", true},
                {"积极分子人数：", "RS_JiJi", true},
                {"申请入党人数：", "RS_SenQing", true},
                {"现有党员人数：", "RS_XianYou", false},
                {"预审党员人数：", "RS_YuSen", false},
                {population.addedCaption, "RS_XinZen", false},
                {population.decreasedCaption, "RS_JianSao", false},
                {"现有党员比例：", "Per_XianYou", false},
                {"预审党员比例：", "Per_YuSen", false},
                {"积极分子比例：", "Per_JiJi", false},
                {"申请入党比例：", "Per_SenQing", false}};
    for (const auto& r : rows) {
        QLineEdit* edit = line(m_prefix + QString::fromLatin1(r.part), !r.typed);
        if (r.typed) edit->installEventFilter(numbers);
        if (qstrcmp(r.part, "RS_SenQing") == 0)
            edit->setToolTip(QStringLiteral("申请入党人数不包括现有党员人数"));
        countForm->addRow(QString::fromUtf8(r.caption), edit);
    }
    auto* groups = new QHBoxLayout;
    groups->addWidget(base, 1);
    groups->addWidget(counts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addLayout(groups);
    layout->addStretch(1);
    // The actions follow the set's state, so an edit started through any bound editor enables save
    // and cancel.
    connect(&m_set, &RecordSet::stateChanged, this, &BranchPage::updateActions);
    updateActions();
}

QLineEdit* BranchPage::edit(const QString& field) const {
    return findChild<QLineEdit*>(field);
}

void BranchPage::showBranch(const QString& branchId) {
    // Pending edits on the previous branch are discarded, not stored.
    if (m_set.isEditing()) m_set.cancel();
    m_set.locate(u"ZB_ID", Value::fromText(branchId));
    // The stored name is kept so that save can tell whether it changed.
    m_name = m_set.value(u"ZB_Name").text();
    m_binder->refresh();
    updateActions();
}

void BranchPage::updateActions() {
    actSave->setEnabled(m_set.isEditing());
    actCancel->setEnabled(m_set.isEditing());
}

int BranchPage::count(const char* part) const {
    return int(m_set.value(m_prefix + QString::fromLatin1(part)).toInt());
}

// The checks run in order: head count against activists and applicants, then applicants against
// activists, then head count against applicants plus members. With head 10, applicants 6,
// activists 4 and members 5, the first two checks pass and the third fails, since 10 < 11.
QString BranchPage::checkCounts(int headCount, int applicants, int activists, int members) {
    if (headCount < activists || headCount < applicants)
        return QStringLiteral("支部人数不能少于积极分子人数或申请入党人数！");
    if (applicants < activists) return QStringLiteral("积极分子人数不能大于申请入党人数！");
    if (headCount < applicants + members)
        return QStringLiteral("支部人数不能小于现有党员人数与申请人数之和！");
    return {};
}

bool BranchPage::save() {
    // The counts are read from the row as edited, before it is applied.
    const QString problem =
        checkCounts(count("RS_JiChu"), count("RS_SenQing"), count("RS_JiJi"), count("RS_XianYou"));
    if (!problem.isEmpty()) {
        ShowError(problem);
        return false;
    }
    // If this raises, the code below does not run: m_name keeps the old name and renamed is not
    // emitted.
    TDM::applyOrRaise(m_set);
    const QString name = m_set.value(u"ZB_Name").text();
    // renamed is emitted only after the row is applied, and only when the name differs from the
    // last stored one.
    if (name != m_name) {
        m_name = name;
        emit renamed(name);
    }
    updateActions();
    return true;
}

void BranchPage::setSecretary(bool deputy, const QString& id, const QString& name) {
    // Choosing a secretary puts the row into editing, which enables save; nothing is stored until
    // save.
    if (!m_set.isEditing()) m_set.edit();
    m_set.setValue(deputy ? u"ZB_FuShuJi" : u"ZB_ShuJi", Value::fromText(name));
    m_set.setValue(deputy ? u"ZB_FuShuJiID" : u"ZB_ShuJiID", Value::fromText(id));
    // Refreshes the bound editors, since these values were set on the set directly.
    m_binder->refresh();
    updateActions();
}

void BranchPage::cancel() {
    // After a cancel, the editors are refreshed to show the row's values again.
    if (m_set.isEditing()) m_set.cancel();
    m_binder->refresh();
    updateActions();
}

} // namespace corvexa::client
