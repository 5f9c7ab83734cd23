// A statement that runs too long, seen from the desktop program: the
// server's message comes as a refusal, the connection stays and serves the
// next statement; the program can also stop its own running statement, and
// the user can through the wait window's "取消".
#include "clientfixture.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/errors.h"

#include <QApplication>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

const QString kSlow = QStringLiteral(
    "Select Count(*) AS N from Sys_Fields A, Sys_Fields B, Sys_Fields C, Sys_Fields D, Sys_Fields E");
const QString kQuick = QStringLiteral("Select Count(*) AS N from DZZ_List");

} // namespace

// The fixture's server has a short limit.
class TestSlowStatements : public QObject, testing::ClientFixture {
    Q_OBJECT
    testing::ServerFixture m_patient; // a limit the cancel comes well before

private slots:
    void initTestCase() {
        m_server.setServerOptions({QStringLiteral("--statement-timeout"), QStringLiteral("0.5")});
        QVERIFY2(startServer({}, kDemo), qPrintable(m_error));
        QString error;
        m_patient.setServerOptions({QStringLiteral("--statement-timeout"), QStringLiteral("60")});
        QVERIFY2(m_patient.start({}, &error, 0), qPrintable(error));
    }

    // Through the data module, as the query window runs a typed statement.
    void limitEndsWithTheServersMessage() {
        TDM dm(std::make_unique<SettingsStore>(settingsFile(QStringLiteral("velmor.ini"))));
        QCOMPARE(dm.logIn(m_server.address(), QStringLiteral("admin"), QStringLiteral("demo"), 2026),
                 LoginResult::Ok);
        QString message;
        try {
            dm.OpenSQL(dm.CDS_Temp(), kSlow);
        } catch (const ConnectionError& e) {
            QFAIL(qPrintable(QStringLiteral("the connection was given up: ") + e.message()));
        } catch (const StatementStopped& e) { // told apart from a statement with an error in it
            message = e.message();
        } catch (const DataError& e) {
            QFAIL(qPrintable(QStringLiteral("not known as stopped: ") + e.message()));
        }
        QCOMPARE(message, QStringLiteral("语句执行超过 0.5 秒，已被服务器取消"));
        QVERIFY(dm.connection().isConnected());
        dm.OpenSQL(dm.CDS_Temp(), kQuick);
        QCOMPARE(dm.CDS_Temp().rowCount(), 1);
    }

    // The wait window comes up while the statement runs; its "取消" stops it
    // and the statement ends with the server's message. Meanwhile no other
    // request goes into the waiting conversation (as the keep-alive would).
    void waitWindowCancels() {
        TDM dm(std::make_unique<SettingsStore>(settingsFile(QStringLiteral("velmor.ini"))));
        QCOMPARE(dm.logIn(m_patient.address(), QStringLiteral("admin"), QStringLiteral("demo"), 2026),
                 LoginResult::Ok);
        QWidget* window = nullptr;
        QString nested;
        bool waiting = true;
        // Runs in the wait window's events, again until the cancel is taken.
        std::function<void()> press = [&] {
            if (!waiting) return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"ServerWait" && w->isVisible()) window = w;
            if (window && nested.isEmpty()) {
                try {
                    dm.OpenSQL(dm.CDS_Temp2(), kQuick);
                } catch (const DataError& e) {
                    nested = e.message();
                }
            }
            auto* cancel = window ? window->findChild<QPushButton*>(QStringLiteral("btnCancel")) : nullptr;
            if (cancel && cancel->isEnabled()) cancel->click();
            if (!cancel || cancel->isEnabled()) QMetaObject::invokeMethod(qApp, press, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(qApp, press, Qt::QueuedConnection);
        QString message;
        bool stopped = false;
        try {
            dm.OpenSQL(dm.CDS_Temp(), kSlow);
        } catch (const DataError& e) {
            message = e.message();
            stopped = dynamic_cast<const StatementStopped*>(&e) != nullptr;
        }
        waiting = false;
        QCoreApplication::sendPostedEvents(); // nothing of press outlives this test
        QVERIFY(window);
        QCOMPARE(message, QStringLiteral("语句已按请求取消"));
        QVERIFY(stopped);
        QVERIFY(!window->isVisible());
        QCOMPARE(nested, QStringLiteral("上一个请求还在等待服务器的应答，请稍后再试"));
        QVERIFY(dm.connection().isConnected());
        dm.OpenSQL(dm.CDS_Temp(), kQuick);
        QCOMPARE(dm.CDS_Temp().rowCount(), 1);
    }

    // The connection waits in one thread; another stops its statement.
    void runningStatementIsCancelled() {
        QSemaphore ready, finished;
        ServerConnection* waiting = nullptr;
        QString message, failure;
        bool quickAfterwards = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            ServerConnection connection(10000);
            try {
                connection.connectTo(m_patient.address());
                if (connection.login(QStringLiteral("admin"), QStringLiteral("demo")) != LoginResult::Ok)
                    failure = QStringLiteral("login refused");
            } catch (const DataError& e) {
                failure = e.message();
            }
            waiting = &connection;
            ready.release();
            if (failure.isEmpty()) {
                try {
                    connection.open(QStringLiteral("DSP_Temp"), {}, kSlow);
                } catch (const DataError& e) {
                    message = e.message();
                }
                quickAfterwards =
                    connection.open(QStringLiteral("DSP_Temp"), {}, kQuick).rows.rows.size() == 1;
            }
            finished.acquire();
        }));
        worker->start();
        ready.acquire();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        bool cancelled = false;
        for (int attempt = 0; attempt < 400 && !cancelled; ++attempt) {
            cancelled = waiting->cancelRunningStatement();
            if (!cancelled) QTest::qWait(10);
        }
        finished.release();
        worker->wait();
        QVERIFY(cancelled);
        QCOMPARE(message, QStringLiteral("语句已按请求取消"));
        QVERIFY(quickAfterwards);
    }
};

QTEST_MAIN(TestSlowStatements)
#include "tst_slowstatements.moc"
