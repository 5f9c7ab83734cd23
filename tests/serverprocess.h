#pragma once
// Starts the real corvexa-server program for a test: on a free loopback
// port, over the database at url, with any further options.
#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

namespace corvexa::test {

// False when the server does not listen.
inline bool startServer(QProcess& server, const QString& url, quint16& port, const QStringList& more = {}) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
    port = probe.serverPort();
    probe.close();
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes takes its server with it, so nothing keeps ctest waiting.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                 QStringList{QStringLiteral("--db"), url, QStringLiteral("--listen"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)} +
                     more);
    if (!server.waitForStarted()) return false;
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (s.waitForConnected(100)) return true;
        if (server.state() == QProcess::NotRunning) return false;
        QTest::qWait(50);
    }
    return false;
}

} // namespace corvexa::test
