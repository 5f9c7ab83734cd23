#include "desktopsetup.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QScrollBar>
#include <QTranslator>
#include <QWheelEvent>

namespace corvexa::client {

namespace {

// The editors whose value a wheel turn changes. Scroll bars scroll.
bool takesWheelAsValue(QObject* object) {
    if (qobject_cast<QScrollBar*>(object)) return false;
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object) ||
           qobject_cast<QAbstractSlider*>(object);
}

} // namespace

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && takesWheelAsValue(watched)) {
        // Their own focus policy lets a wheel turn focus them first.
        auto* editor = static_cast<QWidget*>(watched);
        if (editor->focusPolicy() == Qt::WheelFocus) editor->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel || !takesWheelAsValue(watched)) return false;
    auto* editor = static_cast<QWidget*>(watched);
    if (editor->hasFocus()) return false;
    // Scroll the page the editor sits on, if any; the value stays.
    for (QWidget* w = editor->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPointF at = area->viewport()->mapFromGlobal(wheel->globalPosition());
            QWheelEvent copy(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(area->viewport(), &copy);
            break;
        }
        if (w->isWindow()) break;
    }
    return true;
}

void preferChineseSystemLocale() {
    // LC_ALL would outweigh LC_TIME; the language it names stays for the rest.
    if (!qEnvironmentVariableIsEmpty("LC_ALL")) {
        qputenv("LANG", qgetenv("LC_ALL"));
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

bool setUpDesktop(QApplication& app) {
    // No display name: the platform would append it to every window title,
    // and the titles are the screens' own captions.
    QCoreApplication::setApplicationName(QStringLiteral("corvexa"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Installed first, so asked last: only for what Qt's own lack.
    auto* fallback = new QTranslator(&app);
    if (fallback->load(QStringLiteral(":/i18n/qtfallback_zh_CN.qm")))
        QCoreApplication::installTranslator(fallback);
    auto* translator = new QTranslator(&app);
    const bool found = translator->load(QStringLiteral("qtbase_zh_CN"), folder);
    if (found)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    app.installEventFilter(new WheelGuard(&app));
    return found;
}

} // namespace corvexa::client
