/*
 * Builds the query wizard dialog as a stack of pages, each with its own action buttons: a scope
 * page (branch wizard only), then output fields, then conditions with ordering, then the finish
 * page. The chosen population (students or staff) drives both the scope tree and the field map, so
 * changing it refills the tree and replaces the field titles in the field lists and in the first
 * column of both grids. Each forward step checks its input first. assemble gathers scope, grid
 * rows, output fields, today's date and the login's DZZ_ID into QueryChoices, then shows the built
 * statement on the finish page. Saving there accepts the dialog, and Esc asks before discarding
 * entries.
 */
#include "querywizard.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "wizardparts.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client::query {

// A member subject brings its own population; the branch wizard (no subject) starts on staff, and
// only a login without staff rights but with student rights starts it on students.
QueryWizard::QueryWizard(TDM& dm, const QString& type, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_type(type), m_subject(memberSubject(type)),
      m_population(m_subject ? m_subject->population : Population::Staff) {
    setObjectName(QStringLiteral("WizdSQL_") + type);
    setWindowTitle(QStringLiteral("数据查询向导"));
    // The actions are created before the pages, because each page builder places its buttons as it
    // is built.
    auto make = [this](const QString& caption) { return new QAction(caption, this); };
    act2_Next = make(QStringLiteral("下一步"));
    act3_Prior = make(QStringLiteral("上一步"));
    act3_Next = make(QStringLiteral("下一步"));
    act5_Prior = make(QStringLiteral("上一页"));
    actQuit = make(QStringLiteral("退出"));
    if (isBranchWizard()) {
        act1_Next = make(QStringLiteral("下一步"));
        act2_Prior = make(QStringLiteral("上一步"));
        // The kind the user may see; staff first, as the window has always opened.
        if (!dm.login.GL_ZhiGong && dm.login.GL_XueSheng) m_population = Population::Students;
    }

    // The shared widgets must exist before the pages are built and before setPopulation fills
    // them.
    pages = new QStackedWidget(this);
    TreeViewDZB = new ScopeTree(this);
    TreeViewDZB->setObjectName(QStringLiteral("TreeViewDZB"));
    fields = new FieldLists(isBranchWizard() ? QStringLiteral("党总支、党支部和个人信息字段")
                                             : QStringLiteral("数据表字段"),
                            this);
    gridCondition = newConditionGrid(dm, this);
    gridOrder = newOrderGrid(this);
    finish = new FinishPage(QStringLiteral("完成查询"), QStringLiteral("完成查询并返回"),
                            QStringLiteral("查询模版"), QStringLiteral("最终SQL查询语句"), this);
    act5_SaveTemp = finish->actSave;

    // The page order is fixed to match fieldsPage(), conditionsPage() and finishPage(): branch
    // wizard scope 0, fields 1, conditions 2, finish 3; member wizard fields 0, conditions 1,
    // finish 2.
    if (isBranchWizard()) pages->addWidget(scopePage());
    pages->addWidget(fieldPage());
    pages->addWidget(conditionPage());
    pages->addWidget(lastPage());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(banner(QStringLiteral("query"),
                             m_subject ? queryBanner(*m_subject) : QStringLiteral("党支部设置情况查询向导"),
                             this));
    layout->addWidget(pages, 1);

    connect(act2_Next, &QAction::triggered, this, &QueryWizard::toConditions);
    connect(act3_Prior, &QAction::triggered, this, [this] { pages->setCurrentIndex(fieldsPage()); });
    // Going forward from the conditions does all its checking in assemble, run through runAction.
    connect(act3_Next, &QAction::triggered, this, [this] { runAction([this] { assemble(); }); });
    connect(act5_Prior, &QAction::triggered, this, [this] { pages->setCurrentIndex(conditionsPage()); });
    connect(act5_SaveTemp, &QAction::triggered, this, &QueryWizard::save);
    connect(actQuit, &QAction::triggered, this, &QDialog::reject);
    if (isBranchWizard()) {
        connect(act1_Next, &QAction::triggered, this, &QueryWizard::toFields);
        // Back to the scope page, which in the branch wizard is always index 0.
        connect(act2_Prior, &QAction::triggered, this, [this] { pages->setCurrentIndex(0); });
    }
    // Fills the tree and the field titles for the starting population.
    setPopulation(m_population);
    pages->setCurrentIndex(0);
    resize(900, 600);
}

QWidget* QueryWizard::page(const QString& caption, QWidget* content, const QList<QAction*>& buttons) {
    return wizardPage(pages, caption, content, buttons);
}

QWidget* QueryWizard::scopePage() {
    auto* content = new QWidget(this);
    auto* scope = new QGroupBox(QStringLiteral("查询党总支范围"), content);
    (new QVBoxLayout(scope))->addWidget(TreeViewDZB);
    auto* kind = new QGroupBox(QStringLiteral("查询支部类型"), content);
    RadioXS = new QRadioButton(QStringLiteral("学生党支部"), kind);
    RadioZG = new QRadioButton(QStringLiteral("职工党支部"), kind);
    // Each kind can be picked only if the login has rights to it; the checked radio follows the
    // population set in the constructor.
    RadioXS->setEnabled(m_dm.login.GL_XueSheng);
    RadioZG->setEnabled(m_dm.login.GL_ZhiGong);
    (m_population == Population::Students ? RadioXS : RadioZG)->setChecked(true);
    auto* kindLayout = new QVBoxLayout(kind);
    kindLayout->addWidget(RadioXS);
    kindLayout->addWidget(RadioZG);
    kindLayout->addStretch(1);
    // A click switches the population, which refills the tree and replaces every field title list.
    connect(RadioXS, &QRadioButton::clicked, this, [this] { setPopulation(Population::Students); });
    connect(RadioZG, &QRadioButton::clicked, this, [this] { setPopulation(Population::Staff); });
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope, 2);
    layout->addWidget(kind, 1);
    return page(QStringLiteral("第一步：设置查询支部类型和范围"), content, {act1_Next, actQuit});
}

QWidget* QueryWizard::fieldPage() {
    if (isBranchWizard()) {
        auto* person = new QGroupBox(fields->outputGroup);
        person->setObjectName(QStringLiteral("RadioGroupGR"));
        radioShuJi = new QRadioButton(personCaption(false), person);
        radioFuShuJi = new QRadioButton(personCaption(true), person);
        // The first radio is checked by default, so branchChoice asks for the deputy only after
        // the user picks the second.
        radioShuJi->setChecked(true);
        auto* row = new QHBoxLayout(person);
        row->addWidget(radioShuJi);
        row->addWidget(radioFuShuJi);
        fields->outputGroup->layout()->addWidget(person);
        return page(QStringLiteral("第二步：选择输出字段"), fields, {act2_Prior, act2_Next, actQuit});
    }
    return page(QStringLiteral("第一步：选择输出字段"), fields, {act2_Next, actQuit});
}

QWidget* QueryWizard::conditionPage() {
    auto* content = new QWidget(this);
    auto* right = new QVBoxLayout;
    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), content);
    auto* cLayout = new QHBoxLayout(conditions);
    cLayout->addWidget(gridCondition, 1);
    cLayout->addWidget(rowActions(gridCondition, Qt::Vertical, conditions));
    auto* order = new QGroupBox(QStringLiteral("排序原则"), content);
    auto* oLayout = new QHBoxLayout(order);
    oLayout->addWidget(gridOrder, 1);
    oLayout->addWidget(rowActions(gridOrder, Qt::Vertical, order));
    right->addWidget(conditions, 3);
    right->addWidget(order, 2);
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // Member wizards have no scope page, so the tree sits beside the grids, with half the room of
    // the grids' side.
    if (!isBranchWizard()) {
        auto* scope = new QGroupBox(QStringLiteral("查询支部范围"), content);
        (new QVBoxLayout(scope))->addWidget(TreeViewDZB);
        layout->addWidget(scope, 1); // the conditions need the room
    }
    layout->addLayout(right, 2);
    return page(isBranchWizard() ? QStringLiteral("第三步：设置查询条件与排序原则")
                                 : QStringLiteral("第二步：设置查询条件与排序原则"),
                content, {act3_Prior, act3_Next, actQuit});
}

QWidget* QueryWizard::lastPage() {
    return page(isBranchWizard() ? QStringLiteral("第四步：完成") : QStringLiteral("第三步：完成"), finish,
                {act5_Prior, actQuit});
}

void QueryWizard::setPopulation(Population population) {
    m_population = population;
    // The tree is refilled before the map is rebuilt; both depend only on the new population.
    TreeViewDZB->fill(m_dm, population);
    rebuildMap();
}

void QueryWizard::rebuildMap() {
    // The catalogue is read anew for each population. The subject decides which of the two maps is
    // built, and the map's titles feed the output lists and column 0 of both grids.
    const QList<CatalogueField> catalogue = readCatalogue(m_dm, m_population);
    m_map = m_subject ? memberQueryMap(*m_subject, catalogue) : branchQueryMap(catalogue);
    const QStringList titles = m_map.titles();
    fields->setTitles(titles);
    gridCondition->setItems(0, titles);
    gridOrder->setItems(0, titles);
}

BranchChoice QueryWizard::branchChoice() const {
    // radioFuShuJi exists only in the branch wizard, so member wizards always pass false here.
    return {m_population, radioFuShuJi && radioFuShuJi->isChecked()};
}

void QueryWizard::toFields() {
    // No scope chosen keeps the user on the scope page.
    if (TreeViewDZB->scope().state == Scope::None) {
        ShowError(QStringLiteral("请选择要查询的支部范围"));
        return;
    }
    pages->setCurrentIndex(fieldsPage());
}

void QueryWizard::toConditions() {
    // At least one output field is needed before the conditions page opens.
    if (fields->output().isEmpty()) {
        ShowError(QStringLiteral("请至少选择一个输出字段！"));
        return;
    }
    pages->setCurrentIndex(conditionsPage());
}

void QueryWizard::assemble() {
    // Open cell editors are committed first, so text still being typed counts as part of its row.
    gridCondition->commitEditing();
    gridOrder->commitEditing();
    QueryChoices c;
    c.scope = TreeViewDZB->scope();
    // The scope is checked again here because member wizards have no scope page to check it
    // earlier.
    if (c.scope.state == Scope::None) {
        ShowError(isBranchWizard() ? QStringLiteral("请选择要查询的支部范围")
                                   : QStringLiteral("请选择要查询的党支部范围！"));
        return;
    }
    c.conditions = gridCondition->conditions();
    c.order = gridOrder->ordering();
    // The condition fault is checked before the order fault; the first non-empty one is shown and
    // the wizard stays on the conditions page.
    for (const QString& fault : {conditionFault(c.conditions, m_map), orderFault(c.order, m_map)}) {
        if (!fault.isEmpty()) {
            ShowError(fault);
            return;
        }
    }
    // A notice only asks: any answer but Yes stays on the conditions page, and no notice goes
    // straight on.
    if (const QString notice = conditionNotice(c.conditions, m_map);
        !notice.isEmpty() && AskConfirm(notice) != MessageAnswer::Yes)
        return;
    c.output = fields->output();
    c.today = clock().today();
    c.dzzId = m_dm.login.DZZ_ID;
    // The member or branch statement is chosen by whether a subject exists.
    finish->display(m_subject ? memberQuery(*m_subject, m_map, c) : branchQuery(branchChoice(), m_map, c));
    pages->setCurrentIndex(finishPage());
}

void QueryWizard::save() {
    // The dialog closes as accepted only when the finish page reports the template stored.
    if (finish->save(m_dm, m_type)) accept();
}

bool QueryWizard::hasEntries() const {
    bool rows = false;
    // A condition row counts as an entry if any of its four cells has non-blank text; a row
    // holding only "And" in its relation counts.
    for (const ConditionRow& r : gridCondition->conditions())
        rows = rows || !(r.field + r.op + r.value + r.relation).trimmed().isEmpty();
    for (const OrderRow& r : gridOrder->ordering())
        rows = rows || !r.field.trimmed().isEmpty();
    // Output fields chosen or a template name typed count as entries too.
    return rows || !fields->output().isEmpty() || !finish->editName->text().trimmed().isEmpty();
}

void QueryWizard::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc is handled here. The key is consumed whether or not the user agrees to
    // discard; other keys get the dialog's usual handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (mayDiscard(hasEntries())) reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvexa::client::query
