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

// False when the server does not listen on port (a server started again
// keeps its port); arguments after those of the port. Its log goes to the
// test's unless the caller sent it elsewhere.
inline bool startServerOn(QProcess& server, quint16 port, const QStringList& arguments) {
    if (server.processChannelMode() == QProcess::SeparateChannels)
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes takes its server with it, so nothing keeps ctest waiting.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                 QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--port"), QString::number(port)} +
                     arguments);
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

// The same on a free port, told in port.
inline bool startServerWith(QProcess& server, quint16& port, const QStringList& arguments) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
    port = probe.serverPort();
    probe.close();
    return startServerOn(server, port, arguments);
}

inline bool startServer(QProcess& server, const QString& url, quint16& port, const QStringList& more = {}) {
    return startServerWith(server, port, QStringList{QStringLiteral("--db"), url} + more);
}

} // namespace corvexa::test
