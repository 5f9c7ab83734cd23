#pragma once
// A real corvexa-server on a free loopback port over a temporary database,
// for the tests of the desktop program's data core: a SQLite file, or with
// CORVEXA_TEST_BACKEND=postgresql a database of its own on the test cluster
// (see tests/scratchdatabase.h).
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace corvexa::test {
class ScratchDatabase;
}

namespace corvexa::testing {

class ServerFixture {
public:
    ServerFixture();
    ~ServerFixture();
    // Creates the database with the schema, runs the statements (the
    // records' dialect) and, with demoScale >= 0, the demo records first;
    // then starts the server. False with the reason in error.
    bool start(const QStringList& statements, QString* error, int demoScale = -1);
    // Further options of the server program, for the next start.
    void setServerOptions(const QStringList& options) { m_options = options; }
    // Starts the server again on the same database, with NAME=value pairs
    // added to its environment.
    bool restart(QString* error, const QStringList& environment = {});
    void stop();
    // False once the server has ended (also when it was killed).
    bool isRunning() const { return m_server.state() != QProcess::NotRunning; }
    // Waits for the server to end by itself; false when it goes on running.
    bool waitForEnd() { return !isRunning() || m_server.waitForFinished(30000); }
    // Runs a statement directly on the database (the server keeps serving).
    bool exec(const QString& statement, QString* error = nullptr);
    // One value read directly from the database, as text.
    QString scalar(const QString& query);
    // The first value of every row, as text.
    QStringList column(const QString& query);

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString dir() const { return m_dir.path(); }
    // The database as the server is given it (sqlite:PATH or postgresql://…).
    QString url() const { return m_url; }

private:
    bool launch(QString* error, const QStringList& environment);

    QTemporaryDir m_dir;
    std::unique_ptr<test::ScratchDatabase> m_scratch; // PostgreSQL only
    QString m_url;
    QProcess m_server;
    QStringList m_options;
    quint16 m_port = 0;
};

} // namespace corvexa::testing
