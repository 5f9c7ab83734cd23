// Two servers on one PostgreSQL database behind a balancer (HAProxy in TCP
// mode, started here): the soak's sessions spread over both, one server is
// killed half-way, its sessions connect again through the balancer to the
// other and go on, and at the end every row is as the sessions tallied; a
// cancel through either server stops the statement; failed logins through
// one server count at the other; the desktop program's
// connection finds the other server after its own went away. Short here; a long run by hand (QtTest's own
// limit of five minutes a test function raised):
//   export QTEST_FUNCTION_TIMEOUT=1200000 CORVEXA_TWO_SERVERS_SESSIONS=60 CORVEXA_TWO_SERVERS_SECONDS=300
//   ctest -R tst_twoservers --timeout 0 -V
#include "data/connection.h"
#include "data/errors.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "serverprocess.h"
#include "soaksession.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace corvexa;
using namespace corvexa::test::soak;

namespace {

int fromEnvironment(const char* name, int otherwise) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : otherwise;
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QString kSlow = QStringLiteral(
    "Select Count(*) AS N from Sys_Fields A, Sys_Fields B, Sys_Fields C, Sys_Fields D, Sys_Fields E");

} // namespace

class TestTwoServers : public QObject {
    Q_OBJECT
    test::ScratchDatabase m_scratch{sql::Backend::PostgreSQL};
    QTemporaryDir m_dir;
    QProcess m_servers[2];
    quint16 m_ports[2] = {0, 0};
    QProcess m_balancer;
    quint16 m_spread = 0; // round robin over both servers
    quint16 m_first = 0;  // the first server while it is up, then the second

    bool startServer(int i) {
        // Their logs go to files: the soak's sessions make many lines.
        m_servers[i].setProcessChannelMode(QProcess::MergedChannels);
        m_servers[i].setStandardOutputFile(m_dir.filePath(QStringLiteral("server%1.log").arg(i)),
                                           QIODevice::Append);
        const QStringList options{QStringLiteral("--db"), m_scratch.url(),
                                  QStringLiteral("--statement-timeout"), QStringLiteral("60")};
        // Again on its port, as a service manager would start it; the
        // balancer looks every second whether it is back.
        if (m_ports[i]) {
            const bool started = test::startServerOn(m_servers[i], m_ports[i], options);
            QTest::qWait(2500);
            return started;
        }
        return test::startServerWith(m_servers[i], m_ports[i], options);
    }

    bool startBalancer(QString* error) {
        m_spread = freePort();
        m_first = freePort();
        QFile config(m_dir.filePath(QStringLiteral("haproxy.cfg")));
        if (!config.open(QIODevice::WriteOnly)) return false;
        QString servers;
        for (int i = 0; i < 2; ++i)
            servers += QStringLiteral("    server s%1 127.0.0.1:%2 check inter 1s fall 1 rise 1\n")
                           .arg(i)
                           .arg(m_ports[i]);
        config.write(QStringLiteral("defaults\n"
                                    "    mode tcp\n"
                                    "    retries 3\n"
                                    "    option redispatch\n"
                                    "    timeout connect 2s\n"
                                    "    timeout client 10m\n"
                                    "    timeout server 10m\n"
                                    "listen spread\n"
                                    "    bind 127.0.0.1:%1\n"
                                    "    balance roundrobin\n%3"
                                    "listen first\n"
                                    "    bind 127.0.0.1:%2\n"
                                    "    balance first\n%3")
                         .arg(m_spread)
                         .arg(m_first)
                         .arg(servers)
                         .toUtf8());
        config.close();
        m_balancer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_balancer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_balancer.start(QStringLiteral("haproxy"),
                         {QStringLiteral("-db"), QStringLiteral("-f"), config.fileName()});
        if (!m_balancer.waitForStarted()) {
            *error = QStringLiteral("haproxy: ") + m_balancer.errorString();
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), m_first);
            if (s.waitForConnected(100)) return true;
            QTest::qWait(50);
        }
        *error = QStringLiteral("haproxy does not listen");
        return false;
    }

    // The result a server gives a login.
    QString loginResult(int server, const QString& user, const QString& password) {
        wire::BlockingClient c(5000);
        if (!c.connectTo(QStringLiteral("127.0.0.1"), m_ports[server]) || !c.hello())
            return QStringLiteral("no connection");
        QCborMap body;
        body.insert(QStringLiteral("user"), user);
        body.insert(QStringLiteral("password"), password);
        return c.request(QStringLiteral("login"), body).body.value(QStringLiteral("result")).toString();
    }

    // The server log's lines, for a failure.
    QString logs() const {
        QString text;
        for (int i = 0; i < 2; ++i) {
            QFile f(m_dir.filePath(QStringLiteral("server%1.log").arg(i)));
            if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll().right(4000));
        }
        return text;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.error()));
        {
            auto db = m_scratch.open();
            QString error;
            QVERIFY2(db && demo::populate(*db, {400, QDate::currentDate()}, &error), qPrintable(error));
        }
        QVERIFY(startServer(0) && startServer(1));
        QString error;
        QVERIFY2(startBalancer(&error), qPrintable(error));
    }

    void cleanupTestCase() {
        for (QProcess* p : {&m_balancer, &m_servers[0], &m_servers[1]}) {
            p->terminate();
            p->waitForFinished();
        }
    }

    // Sessions through the balancer while the first server is killed
    // half-way; it comes back afterwards for the tests that follow.
    void sessionsGoOnWhenAServerIsKilled() {
        const int sessions = fromEnvironment("CORVEXA_TWO_SERVERS_SESSIONS", 12);
        const int seconds = fromEnvironment("CORVEXA_TWO_SERVERS_SECONDS", 16);
        std::vector<Member> members;
        {
            auto db = m_scratch.open();
            sql::Translator tr(sql::Schema::standard(), sql::Backend::PostgreSQL);
            for (const auto& row :
                 db->run(*tr.translate(QStringLiteral(
                             "Select DY_ID,DZB_ID from Stud_XianYou where DZZ_ID='01' order by DY_ID")))
                     .rows)
                members.push_back({row[0].toString(), row[1].toString()});
        }
        QVERIFY2(int(members.size()) >= sessions, "too few members in organization 01");
        std::vector<Tally> tallies(static_cast<size_t>(sessions));
        ErrorLog errors;
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int s = 0; s < sessions; ++s) {
            Tally& t = tallies[size_t(s)];
            t.mark = QStringLiteral("soak-%1").arg(s, 4, 10, QLatin1Char('0'));
            t.member = members[size_t(s) * members.size() / size_t(sessions)];
            threads.emplace_back([&, s] {
                Session session(m_spread, tallies[size_t(s)], errors, 100, unsigned(s) * 7919u + 17u);
                if (!session.start()) return;
                while (!stop.load())
                    session.step();
                session.end();
            });
        }
        QTest::qWait(seconds * 500);
        m_servers[0].kill();
        QVERIFY(m_servers[0].waitForFinished());
        QTest::qWait(seconds * 500);
        stop = true;
        for (auto& th : threads)
            th.join();
        QVERIFY(startServer(0));

        auto db = m_scratch.open();
        qint64 journals = 0, classes = 0;
        const int differences = compareWithTallies(*db, tallies, &journals, &classes);
        qint64 operations = 0, reconnects = 0, moved = 0;
        for (const Tally& t : tallies) {
            operations += t.operations;
            reconnects += t.reconnects;
            moved += t.reconnects > 0;
        }
        qInfo("%d sessions, %lld operations, %lld journal rows and %lld class names stored; %lld sessions "
              "connected again (%lld steps done again)",
              sessions, qlonglong(operations), qlonglong(journals), qlonglong(classes), qlonglong(moved),
              qlonglong(reconnects));
        if (errors.total()) errors.print();
        QVERIFY2(errors.total() == 0, qPrintable(logs()));
        QCOMPARE(differences, 0);
        // The balancer had given sessions to both servers: some lost theirs.
        QVERIFY(moved > 0 && moved < sessions);
        QVERIFY(journals > 0 && classes > 0);
    }

    // A statement on one server, stopped by a cancel sent to the other one.
    void cancelThroughEitherServer_data() {
        QTest::addColumn<int>("statementOn");
        QTest::newRow("statement on the first, cancel through the second") << 0;
        QTest::newRow("statement on the second, cancel through the first") << 1;
    }
    void cancelThroughEitherServer() {
        QFETCH(int, statementOn);
        QByteArray key;
        wire::Message stopped;
        QSemaphore ready;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            wire::BlockingClient c(5000);
            if (c.connectTo(QStringLiteral("127.0.0.1"), m_ports[statementOn]) && c.hello()) {
                QCborMap body;
                body.insert(QStringLiteral("user"), QStringLiteral("admin"));
                body.insert(QStringLiteral("password"), QStringLiteral("demo"));
                key = c.request(QStringLiteral("login"), body)
                          .body.value(QStringLiteral("cancelKey"))
                          .toByteArray();
            }
            ready.release();
            if (!key.isEmpty()) stopped = c.open(QStringLiteral("DSP_Temp"), {}, kSlow);
        }));
        worker->start();
        ready.acquire();
        QVERIFY(!key.isEmpty());
        bool cancelled = false;
        for (int attempt = 0; attempt < 400 && !cancelled; ++attempt) {
            wire::BlockingClient side(5000);
            QVERIFY(side.connectTo(QStringLiteral("127.0.0.1"), m_ports[1 - statementOn]) && side.hello());
            QCborMap body;
            body.insert(QStringLiteral("key"), key);
            cancelled =
                side.request(QStringLiteral("cancel"), body).body.value(QStringLiteral("cancelled")).toBool();
            if (!cancelled) QTest::qWait(25);
        }
        worker->wait();
        QVERIFY(cancelled);
        QCOMPARE(stopped.body.value(QStringLiteral("message")).toString(),
                 QStringLiteral("语句已按请求取消"));
    }

    // Failed logins through both servers add up: with five allowed a minute,
    // three through one and two through the other pause the name at both,
    // where neither server alone has seen five.
    void loginThrottleCountsAcrossServers_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("lastFailureOn");
        QTest::newRow("fifth failure through the second") << QStringLiteral("zhigong") << 1;
        QTest::newRow("fifth failure through the first") << QStringLiteral("biye") << 0;
    }
    void loginThrottleCountsAcrossServers() {
        QFETCH(QString, user);
        QFETCH(int, lastFailureOn);
        for (int i = 0; i < 5; ++i) {
            const int server = (i % 2 == 0) == (lastFailureOn == 0) ? 0 : 1;
            QCOMPARE(loginResult(server, user, QStringLiteral("wrong")), QStringLiteral("wrong-password"));
        }
        for (int server : {0, 1})
            QCOMPARE(loginResult(server, user, QStringLiteral("demo")), QStringLiteral("throttled"));
        // Another name from the same address still logs in.
        QCOMPARE(loginResult(1 - lastFailureOn, QStringLiteral("xuesheng"), QStringLiteral("demo")),
                 QStringLiteral("ok"));
    }

    // The program's connection through the balancer, on the first server;
    // that server goes away: the loss is told once, and the next request
    // logs in again through the balancer, on the second.
    void programFindsTheOtherServer() {
        client::ServerConnection connection(5000);
        connection.connectTo(QStringLiteral("127.0.0.1:%1").arg(m_first));
        QCOMPARE(connection.login(QStringLiteral("admin"), QStringLiteral("demo")), client::LoginResult::Ok);
        const QString count = QStringLiteral("Select Count(*) AS N from DZZ_List");
        QVERIFY(!connection.open(QStringLiteral("DSP_Temp"), {}, count).rows.rows.empty());
        m_servers[0].kill();
        QVERIFY(m_servers[0].waitForFinished());
        QVERIFY_THROWS_EXCEPTION(client::ConnectionError,
                                 connection.open(QStringLiteral("DSP_Temp"), {}, count));
        QVERIFY(!connection.open(QStringLiteral("DSP_Temp"), {}, count).rows.rows.empty());
        QVERIFY(startServer(0));
    }
};

QTEST_GUILESS_MAIN(TestTwoServers)
#include "tst_twoservers.moc"
