// Statements that run too long: the server stops them at its limit or when
// the session's client asks, answers with its message, and the connection
// goes on. The real server over the demo records, on each engine.
#include "common/blockingclient.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "serverprocess.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

using namespace corvexa;

namespace {

// Counts rows of a five-fold cross join of the dictionary: far more than any
// limit lets run, so only a stop ends it.
const QString kSlow = QStringLiteral(
    "Select Count(*) AS N from Sys_Fields A, Sys_Fields B, Sys_Fields C, Sys_Fields D, Sys_Fields E");
const QString kQuick = QStringLiteral("Select Count(*) AS N from DZZ_List");

QString text(const wire::Message& m) {
    return m.body.value(QStringLiteral("message")).toString();
}

bool loggedIn(wire::BlockingClient& c, quint16 port) {
    return c.connectTo(QStringLiteral("127.0.0.1"), port) && c.hello() &&
           c.login(QStringLiteral("admin"), QStringLiteral("demo")) == u"ok";
}

// Logs in as the program does and returns the cancel key the server gave.
QByteArray loginForKey(wire::BlockingClient& c, quint16 port) {
    if (!c.connectTo(QStringLiteral("127.0.0.1"), port) || !c.hello()) return {};
    QCborMap body;
    body.insert(QStringLiteral("user"), QStringLiteral("admin"));
    body.insert(QStringLiteral("password"), QStringLiteral("demo"));
    const wire::Message answer = c.request(QStringLiteral("login"), body);
    if (answer.body.value(QStringLiteral("result")).toString() != u"ok") return {};
    return answer.body.value(QStringLiteral("cancelKey")).toByteArray();
}

// A cancel for key sent to the server at port, as the program sends it.
bool cancelThrough(quint16 port, const QByteArray& key, QString* error) {
    wire::BlockingClient side(5000);
    if (!side.connectTo(QStringLiteral("127.0.0.1"), port) || !side.hello()) {
        *error = side.errorString();
        return false;
    }
    QCborMap body;
    body.insert(QStringLiteral("key"), key);
    const wire::Message answer = side.request(QStringLiteral("cancel"), body);
    *error = answer.kind == u"done" ? QString() : text(answer);
    return answer.body.value(QStringLiteral("cancelled")).toBool();
}

wire::Message run(wire::BlockingClient& c, const QString& statement) {
    return c.open(QStringLiteral("DSP_Temp"), {}, statement);
}

} // namespace

class TestStatementLimit : public QObject {
    Q_OBJECT
    test::ScratchDatabase m_scratch;

    QString templateCount() {
        auto db = m_scratch.open();
        sql::Translator tr(sql::Schema::standard(), test::backend());
        auto r =
            db->run(*tr.translate(QStringLiteral("Select Count(*) from Sys_SQL where TempName='限时测试'")));
        return r.ok ? r.rows.at(0).at(0).toString() : r.error;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.error()));
        auto db = m_scratch.open();
        QString error;
        QVERIFY2(db && demo::populate(*db, {0, QDate(2026, 7, 10)}, &error), qPrintable(error));
    }

    // The server tells its limit in hello; the client waits 30 s longer than
    // it, and never less than its own time.
    void helloTellsTheLimit_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("told");
        QTest::addColumn<int>("clientWait");
        QTest::newRow("default 30 s") << QStringList{} << 30000 << 60000;
        QTest::newRow("tiny") << QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("0.05")}
                              << 50 << 30050;
        QTest::newRow("ten minutes") << QStringList{QStringLiteral("--statement-timeout"),
                                                    QStringLiteral("600")}
                                     << 600000 << 630000;
        QTest::newRow("none") << QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("0")} << 0
                              << 5000;
    }
    void helloTellsTheLimit() {
        QFETCH(QStringList, options);
        QFETCH(int, told);
        QFETCH(int, clientWait);
        QProcess server;
        quint16 port = 0;
        QVERIFY(test::startServer(server, m_scratch.url(), port, options));
        wire::BlockingClient c(5000);
        QVERIFY(c.connectTo(QStringLiteral("127.0.0.1"), port));
        QCborMap hello;
        hello.insert(QStringLiteral("version"), wire::kProtocolVersion);
        const wire::Message answer = c.request(QStringLiteral("hello"), hello);
        QCOMPARE(answer.body.value(QStringLiteral("statementTimeoutMs")).toInteger(), told);
        QCOMPARE(c.timeoutMs(), clientWait);
        server.terminate();
        server.waitForFinished();
    }

    // A statement past the limit ends with the server's message, on the
    // connection that sent it, which then answers the next statement. Inside
    // a transaction the stop rolls the transaction back on both engines: the
    // write before it is not stored, a commit says so, a rollback just ends.
    void slowStatementIsStopped_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("end");
        QTest::newRow("alone") << false << QString();
        QTest::newRow("in a transaction, then commit") << true << QStringLiteral("CommitTrans");
        QTest::newRow("in a transaction, then rollback") << true << QStringLiteral("RollbackTrans");
    }
    void slowStatementIsStopped() {
        QFETCH(bool, inTransaction);
        QFETCH(QString, end);
        QProcess server;
        quint16 port = 0;
        // Short, yet long enough for the quick statements on a busy machine.
        QVERIFY(test::startServer(server, m_scratch.url(), port,
                                  {QStringLiteral("--statement-timeout"), QStringLiteral("0.5")}));
        wire::BlockingClient c(5000);
        QVERIFY(loggedIn(c, port));
        if (inTransaction) {
            QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
            const wire::Message insert =
                run(c, QStringLiteral("Insert into Sys_SQL (TempType,TempName,SQLText,UserID) "
                                      "values ('QUERY','限时测试','Select 1',1)"));
            QVERIFY2(insert.kind == u"done", qPrintable(text(insert)));
        }
        const wire::Message stopped = run(c, kSlow);
        QCOMPARE(stopped.kind, QStringLiteral("error"));
        QVERIFY2(text(stopped).startsWith(QStringLiteral("语句执行超过 0.5 秒，已被服务器取消")),
                 qPrintable(text(stopped)));
        QVERIFY(!c.lostConnection());
        QCOMPARE(text(stopped).contains(QStringLiteral("事务已经回滚")), inTransaction);
        if (!end.isEmpty()) {
            const wire::Message ended = c.call(end);
            QCOMPARE(ended.kind, end == u"CommitTrans" ? QStringLiteral("error") : QStringLiteral("done"));
        }
        QCOMPARE(templateCount(), QStringLiteral("0"));
        const wire::Message next = run(c, kQuick);
        QVERIFY2(next.kind == u"rows", qPrintable(text(next)));
        // A new bracket starts afresh.
        QCOMPARE(c.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        QCOMPARE(c.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        server.terminate();
        server.waitForFinished();
    }

    // With no limit that ends it, the client stops its statement from a
    // second connection with the key it was given at login; the statement's
    // own connection gets the server's message and goes on. Servers sharing
    // a PostgreSQL database pass the cancel to the one that gave the key.
    void clientCancelsItsStatement_data() {
        QTest::addColumn<bool>("otherServer");
        QTest::newRow("through its own server") << false;
        QTest::newRow("through another server of the database") << true;
    }
    void clientCancelsItsStatement() {
        QFETCH(bool, otherServer);
        if (otherServer && !test::onPostgres()) QSKIP("servers share one database on PostgreSQL only");
        QProcess server, other;
        quint16 port = 0, otherPort = 0;
        // The limit ends the statement only if the cancel does not.
        const QStringList options{QStringLiteral("--statement-timeout"), QStringLiteral("60")};
        QVERIFY(test::startServer(server, m_scratch.url(), port, options));
        if (otherServer) QVERIFY(test::startServer(other, m_scratch.url(), otherPort, options));
        const quint16 cancelPort = otherServer ? otherPort : port;
        QSemaphore ready, finished;
        const wire::BlockingClient* waiting = nullptr;
        QByteArray key;
        wire::Message stopped, next;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            wire::BlockingClient c(5000);
            key = loginForKey(c, port);
            waiting = &c;
            ready.release();
            if (!key.isEmpty()) {
                stopped = run(c, kSlow);
                next = run(c, kQuick);
            }
            finished.acquire(); // c stays while the test still asks through it
        }));
        worker->start();
        ready.acquire();
        QVERIFY(!key.isEmpty());
        // Asked before the statement reaches the server, nothing is stopped:
        // ask again until it was running.
        bool cancelled = false;
        QString error;
        for (int attempt = 0; attempt < 400 && !cancelled; ++attempt) {
            // The program's own way to its server, or a plain cancel to the other.
            cancelled = otherServer ? cancelThrough(cancelPort, key, &error)
                                    : waiting->cancelRunningStatement(&error);
            if (!cancelled) QTest::qWait(25);
        }
        finished.release();
        worker->wait();
        QVERIFY2(cancelled, qPrintable(error));
        QCOMPARE(stopped.kind, QStringLiteral("error"));
        QCOMPARE(text(stopped), QStringLiteral("语句已按请求取消"));
        QVERIFY2(next.kind == u"rows", qPrintable(text(next)));

        // A key nobody was given stops nothing; nor does a client not logged in.
        QVERIFY(!cancelThrough(cancelPort, QByteArray(16, 'x'), &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        wire::BlockingClient stranger(5000);
        QVERIFY(stranger.connectTo(QStringLiteral("127.0.0.1"), cancelPort) && stranger.hello());
        QVERIFY(!stranger.cancelRunningStatement());
        for (QProcess* p : {&server, &other}) {
            p->terminate();
            p->waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestStatementLimit)
#include "tst_statementlimit.moc"
