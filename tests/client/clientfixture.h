#pragma once
// What every suite of the desktop program sets up, written once: a real server
// over a temporary database, the fixed clock, the scripted message boxes, the
// recording file service, a folder of its own and the data module logged in.
// A suite derives from it after QObject and uses the members directly:
//
//   class TestX : public QObject, testing::ClientFixture {
//       Q_OBJECT
//   private slots:
//       void initTestCase() { QVERIFY2(start(QStringLiteral("admin")), qPrintable(m_error)); }
//   };
#include "data/datamodule.h"
#include "data/services.h"
#include "loggedinmodule.h"
#include "office/fileservice.h"
#include "serverfixture.h"

#include <QTemporaryDir>
#include <memory>

namespace corvexa::testing {

class ClientFixture {
protected:
    // Installs the clock (showing today), the message and the file service
    // for the suite's life; the previous ones come back with its end.
    explicit ClientFixture(QDate today = QDate(2026, 7, 10));
    ~ClientFixture();
    ClientFixture(const ClientFixture&) = delete;
    ClientFixture& operator=(const ClientFixture&) = delete;

    // The demo records at their smallest scale under the suite's own rows;
    // kNoDemo leaves the database with the suite's rows alone.
    static constexpr int kDemo = 0;
    static constexpr int kNoDemo = -1;

    // Starts the server over the statements (see ServerFixture::start).
    // False with the reason in m_error.
    bool startServer(const QStringList& statements = {}, int demoScale = kDemo);
    // Starts the server and logs m_dm in as user through the whole start-up;
    // exports go to a folder under m_dir. False with the reason in m_error.
    bool start(const QString& user, const QStringList& statements = {}, int demoScale = kDemo,
               const QString& password = QStringLiteral("demo"));
    // A data module of its own besides m_dm, logged in as user; null when the
    // start-up fails. Modules given the same settings file share settings.
    std::unique_ptr<client::TDM> startedModule(const QString& user,
                                               const QString& password = QStringLiteral("demo"),
                                               const QString& settingsName = QStringLiteral("s.ini"));
    // A data module not logged in, its exports going to a folder under m_dir.
    std::unique_ptr<client::TDM> offlineModule(const QString& settingsName = QStringLiteral("s.ini"));
    QString settingsFile(const QString& name = QStringLiteral("s.ini")) const { return m_dir.filePath(name); }
    QString exportDir() const { return m_dir.filePath(QStringLiteral("out")); }

    // Runs a statement directly on the database; a failure fails the test.
    void exec(const QString& statement);

    ServerFixture m_server;
    client::FixedClock m_clock;
    client::ScriptedMessageService m_messages;
    office::RecordingFileService m_files;
    QTemporaryDir m_dir;
    std::unique_ptr<client::TDM> m_dm;
    QString m_error;

private:
    client::ClockService* m_previousClock;
    client::MessageService* m_previousMessages;
    office::FileService* m_previousFiles;
};

} // namespace corvexa::testing
