/*
 * Builds the statistics wizard. Its first page collects the grouping field, the scope and the
 * condition rows; its finish page shows the generated template and saves it. The type picks a
 * member subject; when none matches, the window is the secretaries' wizard, with branch-kind and
 * secretary/deputy buttons instead of the scope tree and mode buttons, which then stay null.
 * setPopulation rebuilds the field map, which assemble checks the rows against and hands to the
 * statement builders. assemble moves to the second page only when every check passes, and save
 * accepts the dialog only when the finish page stored the template.
 */
#include "statswizard.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "wizardparts.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client::query {

// The subject comes from the type after its "TJ": "TJXSYS" gives "XSYS", a students subject, while
// "TJDZB" finds no subject, so the window is the secretaries' wizard and the population starts as
// Staff.
StatsWizard::StatsWizard(TDM& dm, const QString& type, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_type(type),
      m_subject(type.startsWith(QLatin1String("TJ")) ? memberSubject(type.mid(2)) : nullptr),
      m_population(m_subject ? m_subject->population : Population::Staff) {
    setObjectName(QStringLiteral("WizdTJ_") + type.mid(2));
    setWindowTitle(QStringLiteral("数据统计向导"));
    act2_Next = new QAction(QStringLiteral("下一步"), this);
    act3_Prior = new QAction(QStringLiteral("上一页"), this);
    actQuit = new QAction(QStringLiteral("退出"), this);
    // The population the user may see; staff first, as the window has always opened.
    if (isSecretaryWizard() && !dm.login.GL_ZhiGong && dm.login.GL_XueSheng)
        m_population = Population::Students;

    cBoxGroupFlds = new QComboBox(this);
    cBoxGroupFlds->setObjectName(QStringLiteral("cBoxGroupFlds"));
    cBoxGroupFlds->setEditable(false);
    gridCondition = newConditionGrid(dm, this);
    // With keepsLastRow, deleting while only one condition row is left does nothing, so the grid
    // keeps at least one row.
    gridCondition->keepsLastRow = true;
    finish = new FinishPage(QStringLiteral("保存模版"), QStringLiteral("保存对模版的修改"),
                            QStringLiteral("统计模版"), QStringLiteral("最终SQL语句"), this);
    act3_SaveTemp = finish->actSave;

    // pages must exist before firstPage runs, since wizardPage receives it; page 0 is the first
    // step and page 1 the finish step, the indices act3_Prior and assemble switch to.
    pages = new QStackedWidget(this);
    pages->addWidget(firstPage());
    pages->addWidget(wizardPage(pages, QStringLiteral("第二步：完成"), finish, {act3_Prior, actQuit}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(banner(QStringLiteral("statistics"),
                             m_subject ? statsBanner(*m_subject) : QStringLiteral("党支部书记统计向导"),
                             this));
    layout->addWidget(pages, 1);

    connect(act2_Next, &QAction::triggered, this, [this] { runAction([this] { assemble(); }); });
    connect(act3_Prior, &QAction::triggered, this, [this] { pages->setCurrentIndex(0); });
    connect(act3_SaveTemp, &QAction::triggered, this, &StatsWizard::save);
    connect(actQuit, &QAction::triggered, this, &QDialog::reject);
    // Called last, once firstPage has built the tree and the grid, so the member wizards' tree is
    // filled and the field lists hold the starting population's titles.
    setPopulation(m_population);
    resize(900, 560);
}

QWidget* StatsWizard::firstPage() {
    auto* content = new QWidget(this);
    auto* group = new QGroupBox(
        isSecretaryWizard() ? QStringLiteral("统计字段设置") : QStringLiteral("统计字段"), content);
    auto* groupRow = new QHBoxLayout(group);
    if (isSecretaryWizard()) groupRow->addWidget(new QLabel(QStringLiteral("统计字段"), group));
    groupRow->addWidget(cBoxGroupFlds, 1);
    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), content);
    auto* cLayout = new QVBoxLayout(conditions);
    cLayout->addWidget(rowActions(gridCondition, Qt::Horizontal, conditions));
    cLayout->addWidget(gridCondition, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(group);
    right->addWidget(conditions, 1);
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(isSecretaryWizard() ? secretaryGroup() : scopeGroup(), 2);
    layout->addLayout(right, 3);
    return wizardPage(pages, QStringLiteral("第一步：设置查询范围与统计字段"), content, {act2_Next, actQuit});
}

// Only the member wizards build this group, so only they have a tree and the per-branch and
// overall buttons; per-branch starts checked.
QWidget* StatsWizard::scopeGroup() {
    auto* scope = new QGroupBox(QStringLiteral("查询单位范围"), this);
    rBtnPerDZB = new QRadioButton(QStringLiteral("分别统计"), scope);
    rBtnSelDZB = new QRadioButton(QStringLiteral("总体统计"), scope);
    rBtnPerDZB->setChecked(true);
    TreeView1 = new ScopeTree(scope);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    auto* modes = new QHBoxLayout;
    modes->addWidget(rBtnPerDZB);
    modes->addWidget(rBtnSelDZB);
    auto* layout = new QVBoxLayout(scope);
    layout->addLayout(modes);
    layout->addWidget(TreeView1, 1);
    return scope;
}

// Each kind button is enabled only when the login grants that population, and the one matching the
// constructor's population starts checked. Clicking a kind calls setPopulation, which also clears
// the chosen grouping field.
QWidget* StatsWizard::secretaryGroup() {
    auto* scope = new QGroupBox(QStringLiteral("统计范围"), this);
    auto* kind = new QGroupBox(QStringLiteral("支部类型"), scope);
    rBtnXS = new QRadioButton(QStringLiteral("学生党支部"), kind);
    rBtnZG = new QRadioButton(QStringLiteral("职工党支部"), kind);
    rBtnXS->setEnabled(m_dm.login.GL_XueSheng);
    rBtnZG->setEnabled(m_dm.login.GL_ZhiGong);
    (m_population == Population::Students ? rBtnXS : rBtnZG)->setChecked(true);
    auto* kindLayout = new QVBoxLayout(kind);
    kindLayout->addWidget(rBtnXS);
    kindLayout->addWidget(rBtnZG);
    auto* person = new QGroupBox(QStringLiteral("统计对象"), scope);
    rBtnShuJi = new QRadioButton(personCaption(false), person);
    rBtnFuShuJi = new QRadioButton(personCaption(true), person);
    rBtnShuJi->setChecked(true);
    auto* personLayout = new QVBoxLayout(person);
    personLayout->addWidget(rBtnShuJi);
    personLayout->addWidget(rBtnFuShuJi);
    auto* layout = new QVBoxLayout(scope);
    layout->addWidget(kind);
    layout->addWidget(person);
    layout->addStretch(1);
    connect(rBtnXS, &QRadioButton::clicked, this, [this] { setPopulation(Population::Students); });
    connect(rBtnZG, &QRadioButton::clicked, this, [this] { setPopulation(Population::Staff); });
    return scope;
}

// An empty catalogue gives an empty map and so empty lists. The grouping list is left with no
// selection, so after each population change the field must be picked again before assemble goes
// on.
void StatsWizard::setPopulation(Population population) {
    m_population = population;
    if (TreeView1) TreeView1->fill(m_dm, population);
    const QList<CatalogueField> catalogue = readCatalogue(m_dm, population);
    m_map = m_subject ? memberStatsMap(*m_subject, catalogue) : secretaryStatsMap(catalogue);
    const QStringList titles = m_map.titles();
    cBoxGroupFlds->clear();
    cBoxGroupFlds->addItems(titles);
    cBoxGroupFlds->setCurrentIndex(-1);
    gridCondition->setItems(0, titles);
}

// commitEditing comes first, so text still being typed in a cell is read into the rows. Checks run
// in order: grouping field, scope (member wizards only), condition faults, then a notice the user
// may decline; the first that fails stops with nothing built.
void StatsWizard::assemble() {
    gridCondition->commitEditing();
    StatsChoices c;
    c.group = cBoxGroupFlds->currentIndex() < 0 ? QString() : cBoxGroupFlds->currentText();
    if (c.group.isEmpty()) {
        ShowError(QStringLiteral("请选择统计字段，否则无法进行统计！"));
        return;
    }
    if (TreeView1) {
        c.scope = TreeView1->scope();
        if (c.scope.state == Scope::None) {
            ShowError(QStringLiteral("请选择单位范围！"));
            return;
        }
    }
    // perBranch is true in the secretaries' wizard, which has no mode buttons, and in member
    // wizards unless the overall button is checked.
    c.perBranch = !rBtnSelDZB || !rBtnSelDZB->isChecked();
    c.conditions = gridCondition->conditions();
    if (const QString fault = conditionFault(c.conditions, m_map); !fault.isEmpty()) {
        ShowError(fault);
        return;
    }
    // The notice only asks; any answer other than Yes leaves the wizard on the first page.
    if (const QString notice = conditionNotice(c.conditions, m_map);
        !notice.isEmpty() && AskConfirm(notice) != MessageAnswer::Yes)
        return;
    c.today = clock().today();
    c.dzzId = m_dm.login.DZZ_ID;
    // The secretaries' wizard passes its population and whether the deputy button is checked.
    const Template t = m_subject ? memberStatistics(*m_subject, m_map, c)
                                 : secretaryStatistics({m_population, rBtnFuShuJi->isChecked()}, m_map, c);
    finish->display(t);
    pages->setCurrentIndex(1);
}

void StatsWizard::save() {
    if (finish->save(m_dm, m_type)) accept();
}

bool StatsWizard::hasEntries() const {
    // A condition row counts as an entry when any of its four texts is non-blank; a chosen
    // grouping field or a template name typed on the finish page counts too.
    bool rows = false;
    for (const ConditionRow& r : gridCondition->conditions())
        rows = rows || !(r.field + r.op + r.value + r.relation).trimmed().isEmpty();
    return rows || cBoxGroupFlds->currentIndex() >= 0 || !finish->editName->text().trimmed().isEmpty();
}

void StatsWizard::keyPressEvent(QKeyEvent* event) {
    // Esc without modifiers is handled here, so QDialog's own Esc handling, which rejects at once,
    // is not reached; other keys go to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (mayDiscard(hasEntries())) reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvexa::client::query
