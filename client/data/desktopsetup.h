#pragma once
// What every window of the program relies on, set up once for the
// application: Qt's own texts in Chinese, and editors that a turn of the
// mouse wheel changes only when the user is working in them.
#include <QObject>

class QApplication;

namespace corvexa::client {

// A drop-down, spin box, date editor or slider takes the wheel only while it
// has the focus. Over an unfocused one the wheel scrolls the page (the
// nearest scroll area) instead of changing a value that a later save would
// store without a word. Clicking or tabbing into an editor still focuses it;
// the wheel alone no longer does.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Qt writes the dates of its own dialogs (a file dialog's modification
// times) in the system's locale, which it reads from the environment once,
// while the application is made. Called before that, makes them Chinese
// whatever the desktop's language.
void preferChineseSystemLocale();

// Names the application without a display name (window titles are exactly
// the screens' captions), loads Qt's Chinese translations (buttons "确定", "是", "否", "取消", the file
// dialogs, the edit fields' context menus) with our own for the few texts
// they lack (a file dialog's "Folder"), sets the Chinese locale and
// installs the wheel guard on the application. True when the translations
// were found.
bool setUpDesktop(QApplication& app);

} // namespace corvexa::client
