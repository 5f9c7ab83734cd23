#pragma once
// "待办提醒": what is due for the login's organization, each kind with its
// count and its members or branches, as the server lists them in one answer.
// A double click hands an entry to the main window, which opens the frame
// and page where it is handled.
#include <QDialog>
#include <functional>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvexa::client {

class TDM;

struct DueEntry {
    QString opens;    // where it is handled: "XS:XY", "ZG:ZB", "BYS", …
    QString itemId;   // the member or the branch
    QString branchId; // the branch it belongs to
};

class TDlgDue : public QDialog {
    Q_OBJECT
public:
    using Opener = std::function<void(const DueEntry&)>;
    TDlgDue(TDM& dm, Opener opener, QWidget* parent = nullptr);

    // Asks the server again; the number of entries due.
    int reload();
    int total() const { return m_total; }
    QTreeWidget* tree() const { return m_tree; }
    QCheckBox* showAfterLogin() const { return m_showAfterLogin; }

    // The setting that lets the window show itself after the login.
    static bool showsAfterLogin(TDM& dm);
    // The text beside an entry: how long it has waited, or for a
    // probationary member when his year is (or was) over.
    static QString note(const QString& kind, const QDate& since, const QDate& today);

private:
    void open(QTreeWidgetItem* item);

    TDM& m_dm;
    Opener m_open;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_showAfterLogin = nullptr;
    int m_total = 0;
};

} // namespace corvexa::client
