#include "serverwait.h"

#include "connection.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <functional>

namespace corvexa::client {

namespace {

const QString kWaiting = QStringLiteral("正在等待服务器执行，请稍候……");

// Escape and the window's close box ask for the cancel too; the window stays
// until the answer comes.
class WaitWindow : public QDialog {
public:
    explicit WaitWindow(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    void reject() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

ServerWait::~ServerWait() {
    delete m_window;
}

void ServerWait::stillWaiting(qint64 waitedMs) {
    // Only the program's own thread has windows; others just wait.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (!m_window || !m_window->isVisible()) {
        if (waitedMs < kShowAfterMs) return;
        show();
    }
    // The window paints and its button answers. Timers wait (the keep-alive
    // must not send a request into this one), the other windows take no input
    // (the window is modal), and the connection's socket is left to the wait.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers);
}

void ServerWait::waitOver() {
    if (m_window) m_window->hide();
}

void ServerWait::show() {
    if (!m_window) {
        auto* window = new WaitWindow([this] { cancel(); });
        window->setObjectName(QStringLiteral("ServerWait"));
        window->setWindowTitle(QStringLiteral("请稍候"));
        window->setWindowModality(Qt::ApplicationModal);
        m_text = new QLabel(window);
        auto* buttons = new QDialogButtonBox(window);
        m_cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        m_cancel->setObjectName(QStringLiteral("btnCancel"));
        QObject::connect(m_cancel, &QPushButton::clicked, window, [this] { cancel(); });
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(m_text);
        layout->addWidget(buttons);
        m_window = window;
    }
    m_text->setText(kWaiting);
    m_cancel->setEnabled(true);
    m_window->show();
}

void ServerWait::cancel() {
    if (!m_cancel->isEnabled()) return;
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("正在请求服务器取消……"));
    // Between two statements of the request there is nothing to stop: the
    // user may ask again.
    if (!m_connection.cancelRunningStatement()) {
        m_text->setText(kWaiting);
        m_cancel->setEnabled(true);
    }
}

} // namespace corvexa::client
