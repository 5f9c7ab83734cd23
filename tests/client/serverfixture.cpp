/*
 * Runs a real corvexa-server child process over a database built for one suite, and reads or
 * writes that database directly beside it. start picks the backend (a PostgreSQL scratch database
 * when test::onPostgres says so, otherwise an SQLite file in the temporary folder), creates the
 * standard schema, adds the demo records and the suite's statements, finds a free local port and
 * launches the server there. exec, scalar and column bypass the server and open their own
 * connection each time, so they see whatever the server has committed. stop is run by the
 * destructor, so no server outlives its fixture.
 */
#include "serverfixture.h"

#include <csignal>
#include <sys/prctl.h>

#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "sql/translator.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace corvexa::testing {
namespace {

struct Result {
    bool ok = false;
    QString error;
    std::vector<std::vector<QVariant>> rows;
};

// Opens a new connection per statement and translates for that connection's backend; ok is true
// only when both translation and run succeed. A failed open leaves openDatabase's reason in error,
// and a failed run prefixes the statement, e.g. "Insert ...: reason".
Result runDirectly(const QString& url, const QString& statement) {
    Result out;
    auto d = db::openDatabase(url, &out.error);
    if (!d) return out;
    sql::Translator tr(sql::Schema::standard(), d->backend());
    auto t = tr.translate(statement);
    if (!t->ok) {
        out.error = t->error.describe(statement);
        return out;
    }
    auto r = d->run(*t);
    out.ok = r.ok;
    out.error = r.ok ? QString() : statement + QStringLiteral(": ") + r.error;
    out.rows = std::move(r.rows);
    return out;
}

} // namespace

ServerFixture::ServerFixture() = default;

ServerFixture::~ServerFixture() {
    stop();
}

bool ServerFixture::exec(const QString& statement, QString* error) {
    Result r = runDirectly(m_url, statement);
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

// Failures come back in place of the value, as the error text or "<no rows>", so a comparison in a
// test fails with the reason visible.
QString ServerFixture::scalar(const QString& query) {
    Result r = runDirectly(m_url, query);
    if (!r.ok) return r.error;
    if (r.rows.empty() || r.rows.front().empty()) return QStringLiteral("<no rows>");
    return r.rows.front().front().toString();
}

// One entry per row from its first column; an empty row gives an empty string, and a failure gives
// a one-element list holding the error.
QStringList ServerFixture::column(const QString& query) {
    Result r = runDirectly(m_url, query);
    if (!r.ok) return {r.error};
    QStringList out;
    for (const auto& row : r.rows)
        out << (row.empty() ? QString() : row.front().toString());
    return out;
}

bool ServerFixture::start(const QStringList& statements, QString* error, int demoScale) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (test::onPostgres()) {
        m_scratch = std::make_unique<test::ScratchDatabase>();
        if (!m_scratch->isValid()) {
            *error = m_scratch->error();
            return false;
        }
        m_url = m_scratch->url();
    } else {
        m_url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("records.sqlite"));
    }
    {
        auto d = db::openDatabase(m_url, error);
        if (!d || !d->createSchema(sql::Schema::standard(), error)) return false;
        // A negative demoScale, such as kNoDemo, skips the demo records; the block ends the direct
        // connection's life before the server is launched.
        if (demoScale >= 0 && !demo::populate(*d, {demoScale, QDate(2026, 7, 10)}, error)) return false;
    }
    for (const QString& s : statements) {
        if (!exec(s, error)) return false;
    }
    // Port 0 lets the system pick a free local port; the probe is closed so the launched server
    // can bind that number.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        *error = probe.errorString();
        return false;
    }
    m_port = probe.serverPort();
    probe.close();
    return launch(error, {});
}

// m_url and m_port are kept, so the server comes back on the same database and port with the extra
// environment.
bool ServerFixture::restart(QString* error, const QStringList& environment) {
    stop();
    return launch(error, environment);
}

bool ServerFixture::launch(QString* error, const QStringList& environment) {
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each entry is split at its first '=' only, so "A=b=c" sets A to "b=c".
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    m_server.setProcessEnvironment(env);
    // A test that crashes takes its server with it, so nothing keeps ctest waiting.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                   QStringList{QStringLiteral("--db"), m_url, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"), QString::number(m_port),
                               // The screens' tests try wrong logins on purpose, more than five a minute.
                               QStringLiteral("--login-failures"), QStringLiteral("0")} +
                       m_options);
    if (!m_server.waitForStarted()) {
        *error = m_server.errorString();
        return false;
    }
    // Ready means a client can connect: up to 100 tries, each waiting up to 100 ms and then
    // pausing 50 ms, so about 15 s at most, ending early if the process has already exited.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (s.waitForConnected(100)) return true;
        if (m_server.state() == QProcess::NotRunning) break;
        QThread::msleep(50);
    }
    *error = QStringLiteral("the server did not start listening");
    return false;
}

// Asks the server to end first and kills it only if it is still running after 5 s.
void ServerFixture::stop() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

} // namespace corvexa::testing
