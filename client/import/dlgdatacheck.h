#pragma once
// The data-check windows of the two populations (TDlgDataCheck for students,
// TDlgDataCheckZG for staff): one window class driven by a CheckPopulation.
// A menu entry per category runs that category's checks one statement after
// another into the text area; between statements the window shows how far it
// is and can be stopped. The main window makes each once and keeps it.
#include "datachecks.h"

#include <QDialog>

class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace corvexa::client {

class DataCheckDialog : public QDialog {
    Q_OBJECT
public:
    DataCheckDialog(TDM& dm, const CheckPopulation& population, QWidget* parent = nullptr);

    const CheckPopulation& population() const { return m_population; }

    QToolButton* btnCheck; // "数据检查": opens the category menu
    QAction* categoryAction(CheckCategory c) const { return m_categoryActions[size_t(c)]; }
    QAction* actClose;          // "关闭": hides the window
    QPlainTextEdit* memoResult; // the report
    QProgressBar* progress;     // checks done of the run
    QPushButton* btnStop;       // stops the run after the running check
    bool isRunning() const { return m_running; }

    // Clears the report and runs the category's checks. A refused statement
    // throws; the report keeps the checks done before it.
    void runChecks(CheckCategory category);
    // Ends a run after the check under way; nothing happens between runs.
    void stop() { m_stopAsked = true; }

signals:
    // After each check of a run, before the window looks for a stop.
    void checkDone(int done, int total);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void write(const QString& line);
    void runStep(const DataCheckRun& run, int step);
    void setRunning(bool running);

    TDM& m_dm;
    const CheckPopulation& m_population;
    FieldTitles m_titles; // read once, when the window is made
    std::array<QAction*, 4> m_categoryActions{};
    bool m_running = false;
    bool m_stopAsked = false;
};

// "学生党员数据检查".
class TDlgDataCheck : public DataCheckDialog {
    Q_OBJECT
public:
    explicit TDlgDataCheck(TDM& dm, QWidget* parent = nullptr)
        : DataCheckDialog(dm, studentChecks(), parent) {}
};

// "职工党员数据检查".
class TDlgDataCheckZG : public DataCheckDialog {
    Q_OBJECT
public:
    explicit TDlgDataCheckZG(TDM& dm, QWidget* parent = nullptr)
        : DataCheckDialog(dm, staffChecks(), parent) {}
};

} // namespace corvexa::client
