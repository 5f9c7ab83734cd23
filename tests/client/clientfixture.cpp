/*
 * Keeps each suite's replaceable services and server together: the constructor hands the fixture's
 * own clock, message and file service to the installers and keeps what each installer returns, and
 * the destructor gives those back in reverse order once the data module is gone. start runs
 * startServer and then startedModule, so a module only ever logs in to a server already listening,
 * and either step's failure leaves its reason in m_error.
 */
#include "clientfixture.h"

#include <QtTest>

namespace corvexa::testing {

// The private m_previous* members are declared after every public one, so m_clock, m_messages and
// m_files are fully built before the install calls here run.
ClientFixture::ClientFixture(QDate today)
    : m_clock(today), m_previousClock(client::installClock(&m_clock)),
      m_previousMessages(client::installMessageService(&m_messages)),
      m_previousFiles(office::installFileService(&m_files)) {}

ClientFixture::~ClientFixture() {
    // The data module talks to the server: it goes first.
    m_dm.reset();
    office::installFileService(m_previousFiles);
    client::installMessageService(m_previousMessages);
    client::installClock(m_previousClock);
}

bool ClientFixture::startServer(const QStringList& statements, int demoScale) {
    m_error.clear();
    return m_server.start(statements, &m_error, demoScale);
}

bool ClientFixture::start(const QString& user, const QStringList& statements, int demoScale,
                          const QString& password) {
    if (!startServer(statements, demoScale)) return false;
    m_dm = startedModule(user, password);
    return m_dm != nullptr;
}

// The ExportDir setting is written only after a successful start-up; on failure m_error names the
// user and the login's own error, and the module is discarded.
std::unique_ptr<client::TDM> ClientFixture::startedModule(const QString& user, const QString& password,
                                                          const QString& settingsName) {
    auto dm = dataModule(settingsFile(settingsName));
    client::DirectLogin login(m_server.address(), user, password, 2026);
    NoShell shell;
    if (!dm->startUp(login, shell)) {
        m_error = QStringLiteral("the start-up as %1 failed: %2").arg(user, login.error());
        return nullptr;
    }
    dm->settings().setValue(QStringLiteral("ExportDir"), exportDir());
    return dm;
}

std::unique_ptr<client::TDM> ClientFixture::offlineModule(const QString& settingsName) {
    auto dm = dataModule(settingsFile(settingsName));
    dm->settings().setValue(QStringLiteral("ExportDir"), exportDir());
    return dm;
}

void ClientFixture::exec(const QString& statement) {
    QString error;
    QVERIFY2(m_server.exec(statement, &error), qPrintable(error));
}

} // namespace corvexa::testing
