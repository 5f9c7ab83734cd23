#pragma once
// The one place the desktop program waits for the server: when a request
// (a long query or statistics run, a slow save) has waited longer than a
// moment, a small window says so and offers "取消", which asks the server to
// stop the session's running statement. The request then ends with the
// server's message, shown by whoever asked, and the session stays usable.
#include "common/blockingclient.h"

#include <QPointer>

class QDialog;
class QLabel;
class QPushButton;

namespace corvexa::client {

class ServerConnection;

class ServerWait : public wire::RequestWaiter {
public:
    static constexpr qint64 kShowAfterMs = 1000;

    explicit ServerWait(ServerConnection& connection) : m_connection(connection) {}
    ~ServerWait() override;

    void stillWaiting(qint64 waitedMs) override;
    void waitOver() override;

private:
    void show();
    void cancel();

    ServerConnection& m_connection;
    QPointer<QDialog> m_window;
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace corvexa::client
