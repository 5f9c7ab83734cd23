/*
 * Builds the non-modal data-check window and drives its runs. Each of the four category actions in
 * the check button's menu calls runChecks through runAction, which builds a DataCheckRun and then
 * runs its steps one at a time. Each step's lines are gathered and added to the report as one
 * block. After each step the progress bar and checkDone advance, and processEvents lets the window
 * repaint and take a click on btnStop. stop only raises m_stopAsked, which the loop reads after
 * the step finishes, while m_running keeps a second run from starting inside processEvents.
 */
#include "dlgdatacheck.h"

#include "data/services.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// Object name and menu caption of one check category; an entry's position in kCategoryEntries is
// the CheckCategory value its action runs, so the array's order has to follow that enum.
struct CategoryEntry {
    const char* objectName;
    const char* caption;
};
const CategoryEntry kCategoryEntries[] = {{"actchk_XianYou", "现有党员数据检查"},
                                          {"actChk_YuSen", "预审党员数据检查"},
                                          {"actChk_XinZen", "新增党员数据检查"},
                                          {"actChk_JianSao", "减少党员数据检查"}};
} // namespace

DataCheckDialog::DataCheckDialog(TDM& dm, const CheckPopulation& population, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_population(population),
      m_titles(readFieldTitles(dm, dm.login.*population.tabId)) {
    setObjectName(QString::fromLatin1(population.objectName));
    setWindowTitle(QString::fromUtf8(population.caption));
    setModal(false);
    if (population.staysOnTop) setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(this);
    // One action per slot of m_categoryActions; c is captured by value so each action runs its own
    // category.
    for (int c = 0; c < 4; ++c) {
        QAction* action = menu->addAction(QString::fromUtf8(kCategoryEntries[c].caption));
        action->setObjectName(QString::fromLatin1(kCategoryEntries[c].objectName));
        connect(action, &QAction::triggered, this,
                [this, c] { runAction([this, c] { runChecks(CheckCategory(c)); }); });
        m_categoryActions[size_t(c)] = action;
    }
    btnCheck = new QToolButton(toolBar);
    btnCheck->setText(QStringLiteral("数据检查"));
    btnCheck->setMenu(menu);
    btnCheck->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(btnCheck);
    actClose = toolBar->addAction(QStringLiteral("关闭"));
    actClose->setObjectName(QStringLiteral("actClose"));
    // Closing only hides the window, so the single kept instance and its report survive; hiding
    // also asks a run under way to stop, through hideEvent.
    connect(actClose, &QAction::triggered, this, &QWidget::hide);

    auto* results = new QGroupBox(QStringLiteral("数据检查结果"), this);
    auto* resultsLayout = new QVBoxLayout(results);
    memoResult = new QPlainTextEdit(results);
    memoResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resultsLayout->addWidget(memoResult);

    progress = new QProgressBar(this);
    // Shows checks done over the run's step count, e.g. "3/12".
    progress->setFormat(QStringLiteral("%v/%m"));
    progress->setValue(0);
    btnStop = new QPushButton(QStringLiteral("停止检查"), this);
    btnStop->setEnabled(false);
    connect(btnStop, &QPushButton::clicked, this, &DataCheckDialog::stop);
    auto* status = new QHBoxLayout;
    status->addWidget(progress, 1);
    status->addWidget(btnStop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(results, 1);
    layout->addLayout(status);
    resize(720, 520);
}

void DataCheckDialog::write(const QString& line) {
    memoResult->appendPlainText(line);
}

void DataCheckDialog::setRunning(bool running) {
    // btnCheck and btnStop are always in opposite states, so a run can be stopped but not
    // restarted while it goes on.
    m_running = running;
    btnCheck->setEnabled(!running);
    btnStop->setEnabled(running);
}

void DataCheckDialog::runChecks(CheckCategory category) {
    if (m_running) return; // a menu entry reached while the events of a run are served
    // Built before the report is cleared; the titles come from the window's cache rather than
    // being read again per run.
    const DataCheckRun run(m_dm, m_population, category, m_titles);
    memoResult->clear();
    write(run.title());
    write(QString());
    progress->setRange(0, run.stepCount());
    progress->setValue(0);

    // However the run ends, the window is ready for the next one.
    struct RunningScope {
        DataCheckDialog* dialog;
        // Runs on a normal end, on a stop and when a statement throws, so the check button is
        // enabled again in every case.
        ~RunningScope() { dialog->setRunning(false); }
    } scope{this};
    setRunning(true);
    // Cleared after the run is marked running, so a stop asked between runs (for example by hiding
    // the window) cannot end the new run at once.
    m_stopAsked = false;
    for (int step = 0; step < run.stepCount(); ++step) {
        runStep(run, step);
        progress->setValue(step + 1);
        emit checkDone(step + 1, run.stepCount());
        // The statements block; between them the window repaints and takes a stop.
        QCoreApplication::processEvents();
        // A stop seen after the last step is ignored because the report is already complete: with
        // 5 steps, a stop during step 3 ends with the notice, a stop during step 5 ends normally
        // with the info message.
        if (m_stopAsked && step + 1 < run.stepCount()) {
            write(QString());
            write(QStringLiteral("===检查已停止，以上结果不完整。"));
            return;
        }
    }
    // Reached only when every step ran.
    ShowInfo(QStringLiteral("数据检查完毕。如果数据有问题，请修改。"));
}

// A check's lines go into the report in one piece (a long list line by line
// costs the text area a layout each), also when its statement fails.
void DataCheckDialog::runStep(const DataCheckRun& run, int step) {
    QStringList lines;
    struct Flush {
        DataCheckDialog* dialog;
        QStringList& lines;
        // Runs even while an exception from run.run leaves runStep, so the lines gathered before
        // the failure still reach the report.
        ~Flush() { dialog->memoResult->appendPlainText(lines.join(u'\n')); }
    } flush{this, lines};
    run.run(step, [&lines](const QString& line) { lines << line; });
}

void DataCheckDialog::hideEvent(QHideEvent* event) {
    stop(); // closing the window ends a run under way
    QDialog::hideEvent(event);
}

} // namespace corvexa::client
