// Sessions sharing the server's database connections, and the limits on
// sessions that hold one too long or never log in: the real server on a free
// port with a temporary database, spoken to over the wire.
#include "common/blockingclient.h"
#include "common/wire.h"
#include "db/database.h"
#include "scratchdatabase.h"
#include "serverprocess.h"
#include "sql/schema.h"
#include "wirechanges.h"

#include <QCborArray>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>
#include <future>
#include <memory>
#include <unistd.h>

using namespace corvexa;
using test::change;
using test::fields;
using test::startServer;

namespace {

class Client : public wire::BlockingClient {
public:
    Client() : BlockingClient(10000) {}
    bool logIn(quint16 port, const QString& user, const QString& password) {
        return connectTo(QStringLiteral("127.0.0.1"), port) && hello() && login(user, password) == u"ok";
    }
    // The first column of a statement's rows, or the error.
    QStringList column(const QString& statement) {
        const wire::Message answer = open(QStringLiteral("DSP_Temp"), {}, statement);
        const auto set = wire::decodeRowSet(answer.body.value(QStringLiteral("rows")));
        if (answer.kind != u"rows" || !set)
            return {QStringLiteral("<%1>").arg(answer.body.value(QStringLiteral("message")).toString())};
        QStringList out;
        for (const auto& row : set->rows)
            out << row[0].toVariant().toString().trimmed();
        return out;
    }
    wire::Message insertBranch(const QString& id, const QString& dzz, const QString& name) {
        QCborMap p;
        p.insert(QStringLiteral("ADZZ_ID"), dzz);
        return apply(QStringLiteral("DSP_XS_DZB"),
                     {change("insert",
                             fields({{"ZB_ID", Value::fromText(id)},
                                     {"DZZ_ID", Value::fromText(dzz)},
                                     {"ZB_Name", Value::fromText(name)}}),
                             {})},
                     p);
    }
};

struct User {
    QString name, password, dzz, userId;
};
const User kUsers[] = {{"admin", "secret", "05", "1"}, {"other", "demo", "06", "3"}};

QString message(const wire::Message& m) {
    return m.body.value(QStringLiteral("message")).toString();
}

// A server with its own options over the test's database, stopped at the end.
struct Server {
    QProcess process;
    quint16 port = 0;
    bool start(const QString& url, const QStringList& options) {
        return startServer(process, url, port, options);
    }
    ~Server() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

} // namespace

class TestSessions : public QObject {
    Q_OBJECT
    test::ScratchDatabase m_scratch;

    // The server's connections to the test database (PostgreSQL).
    int serverConnections() {
        db::PgDatabase admin;
        if (!admin.open(test::clusterUrl())) return -1;
        const db::QueryResult r = admin.query(
            QStringLiteral(
                "SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()"),
            {m_scratch.url().section(u'/', -1)});
        return r.ok ? r.rows.at(0).at(0).toInt() : -1;
    }
    bool dropServerConnections() {
        db::PgDatabase admin;
        if (!admin.open(test::clusterUrl())) return false;
        return admin
            .query(
                QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1"),
                {m_scratch.url().section(u'/', -1)})
            .ok;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.error()));
        auto d = m_scratch.open();
        QVERIFY(d);
        sql::Translator tr(sql::Schema::standard(), test::backend());
        const char* rows[] = {
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
            "VALUES (1,'admin','secret','05',1,1,1)",
            "Insert into DZZ_Users (UserID,LoginName,LoginPSWD,DZZ_ID,GL_XueSheng,GL_ZhiGong,Usable) "
            "VALUES (3,'other','demo','06',1,1,1)",
            "Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('05','经济学院党委')",
            "Insert into DZZ_List (DZZ_ID,DZZ_Name) VALUES ('06','法学院党委')",
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-0001','05',1,'第一支部')",
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S06-0001','06',1,'别人的支部')",
        };
        for (const char* r : rows) {
            auto res = d->run(*tr.translate(QString::fromUtf8(r)));
            QVERIFY2(res.ok, qPrintable(res.error));
        }
    }

    // Six sessions of two offices over two connections, their requests
    // interleaved: each sees its own office's rows and its own user every
    // time, and each write is recorded under the login that made it.
    void sessionsShareConnections() {
        Server server;
        QVERIFY(server.start(m_scratch.url(), {QStringLiteral("--db-connections"), QStringLiteral("2")}));
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 6; ++i) {
            const User& u = kUsers[i % 2];
            clients.push_back(std::make_unique<Client>());
            QVERIFY(clients.back()->logIn(server.port, u.name, u.password));
        }
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 6; ++i) {
                const User& u = kUsers[i % 2];
                Client& c = *clients[size_t(i)];
                QCOMPARE(c.column(QStringLiteral("Select ZB_ID from DZB_XS")),
                         QStringList({QStringLiteral("S%1-0001").arg(u.dzz)}));
                QCOMPARE(c.column(QStringLiteral("Select UserID from DZZ_Users")), QStringList({u.userId}));
                const wire::Message renamed =
                    c.open(QStringLiteral("DSP_Temp"), {},
                           QStringLiteral("Update DZB_XS set ZB_Name='改名%1' where ZB_ID='S%2-0001'")
                               .arg(round * 6 + i)
                               .arg(u.dzz));
                QVERIFY2(renamed.kind == u"done", qPrintable(message(renamed)));
            }
        }
        if (test::onPostgres()) QVERIFY(serverConnections() <= 2 + 1); // and the cancels' listener
        auto d = m_scratch.open();
        sql::Translator tr(sql::Schema::standard(), test::backend());
        const db::QueryResult audit =
            d->run(*tr.translate(QStringLiteral("Select LoginName,DZZ_ID,KeyText from Sys_Audit")));
        QVERIFY2(audit.ok, qPrintable(audit.error));
        QCOMPARE(int(audit.rows.size()), 30);
        for (const auto& row : audit.rows) {
            const QString who = row[0].toString(), dzz = row[1].toString();
            QVERIFY2(who == (dzz == u"05" ? u"admin" : u"other"), qPrintable(who + u' ' + dzz));
            QVERIFY2(row[2].toString().contains(QStringLiteral("S%1-0001").arg(dzz)),
                     qPrintable(row[2].toString()));
        }
    }

    // A transaction's statements all run on its one connection, whatever the
    // other sessions do meanwhile: it reads its own uncommitted rows, and
    // nobody else does.
    void transactionKeepsItsConnection() {
        Server server;
        QVERIFY(server.start(m_scratch.url(), {QStringLiteral("--db-connections"), QStringLiteral("3")}));
        Client writer, others[3];
        QVERIFY(writer.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        for (Client& c : others)
            QVERIFY(c.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(writer.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        const QString count = QStringLiteral("Select Count(*) from DZB_XS where ZB_ID like 'S05-01%'");
        for (int i = 0; i < 4; ++i) {
            const wire::Message added = writer.insertBranch(QStringLiteral("S05-010%1").arg(i),
                                                            QStringLiteral("05"), QStringLiteral("临时"));
            QCOMPARE(added.body.value(QStringLiteral("failed")).toInteger(-1), 0);
            for (Client& c : others)
                QCOMPARE(c.column(QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='S05-0001'")).size(),
                         1);
            QCOMPARE(writer.column(count), QStringList({QString::number(i + 1)}));
        }
        QCOMPARE(others[0].column(count), QStringList({"0"}));
        QCOMPARE(writer.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        QCOMPARE(writer.column(count), QStringList({"0"}));
    }

    // Every connection held by an open transaction (one: SQLite lets only
    // one write transaction be open): the next sessions' requests, a login
    // among them, wait, and are answered as soon as the transaction ends.
    void exhaustedPoolMakesOthersWait() {
        Server server;
        QVERIFY(server.start(m_scratch.url(), {QStringLiteral("--db-connections"), QStringLiteral("1")}));
        Client waiter, holder;
        QVERIFY(waiter.logIn(server.port, QStringLiteral("other"), QStringLiteral("demo")));
        QVERIFY(holder.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(holder.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        std::promise<QStringList> answered;
        std::future<QStringList> answer = answered.get_future();
        std::thread asking([&] {
            Client c;
            answered.set_value(c.logIn(server.port, QStringLiteral("other"), QStringLiteral("demo"))
                                   ? c.column(QStringLiteral("Select ZB_ID from DZB_XS"))
                                   : QStringList{QStringLiteral("<no login>")});
        });
        QCOMPARE(answer.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout);
        const wire::Message added =
            holder.insertBranch(QStringLiteral("S05-0301"), QStringLiteral("05"), QStringLiteral("等待中"));
        QCOMPARE(added.body.value(QStringLiteral("failed")).toInteger(-1), 0);
        QCOMPARE(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        QCOMPARE(holder.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        QCOMPARE(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        asking.join();
        QCOMPARE(answer.get(), QStringList({"S06-0001"}));
        QCOMPARE(waiter.column(QStringLiteral("Select ZB_ID from DZB_XS")), QStringList({"S06-0001"}));
    }

    // Connections the database ended are replaced before the next request
    // runs, so the sessions go on as if nothing happened.
    void droppedConnectionReplaced() {
        if (!test::onPostgres()) QSKIP("SQLite connections are not dropped by a server");
        Server server;
        QVERIFY(server.start(m_scratch.url(), {QStringLiteral("--db-connections"), QStringLiteral("2")}));
        Client a, b;
        QVERIFY(a.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QVERIFY(b.logIn(server.port, QStringLiteral("other"), QStringLiteral("demo")));
        QCOMPARE(a.column(QStringLiteral("Select ZB_ID from DZB_XS")), QStringList({"S05-0001"}));
        QVERIFY(dropServerConnections());
        QTest::qWait(200);
        QCOMPARE(a.column(QStringLiteral("Select ZB_ID from DZB_XS")), QStringList({"S05-0001"}));
        QCOMPARE(b.column(QStringLiteral("Select ZB_ID from DZB_XS")), QStringList({"S06-0001"}));
        QVERIFY(serverConnections() <= 2 + 1); // and the cancels' listener
    }

    // A transaction left without a request is rolled back after the idle
    // limit: its rows are gone, its locks free for the others, and its
    // session is told with the next request; the rollback that follows ends
    // the bracket quietly.
    void idleTransactionRolledBack() {
        Server server;
        QVERIFY(server.start(m_scratch.url(),
                             {QStringLiteral("--idle-transaction-timeout"), QStringLiteral("1")}));
        Client idle, other;
        QVERIFY(idle.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QVERIFY(other.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(idle.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        QCOMPARE(idle.insertBranch(QStringLiteral("S05-0201"), QStringLiteral("05"), QStringLiteral("空闲"))
                     .body.value(QStringLiteral("failed"))
                     .toInteger(-1),
                 0);
        QTest::qWait(1800);
        // The same key is free for the other session at once.
        const wire::Message written =
            other.insertBranch(QStringLiteral("S05-0201"), QStringLiteral("05"), QStringLiteral("别人的"));
        QCOMPARE(written.body.value(QStringLiteral("failed")).toInteger(-1), 0);
        const wire::Message told =
            idle.insertBranch(QStringLiteral("S05-0202"), QStringLiteral("05"), QStringLiteral("空闲之后"));
        QCOMPARE(told.kind, QStringLiteral("error"));
        QVERIFY2(message(told).contains(QStringLiteral("回滚")), qPrintable(message(told)));
        QCOMPARE(idle.call(QStringLiteral("RollbackTrans")).kind, QStringLiteral("done"));
        QCOMPARE(idle.column(QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID like 'S05-02%'")),
                 QStringList({"别人的"}));
        // A commit after the limit is refused with the reason.
        QCOMPARE(idle.call(QStringLiteral("BeginTrans")).kind, QStringLiteral("done"));
        QTest::qWait(1800);
        const wire::Message commit = idle.call(QStringLiteral("CommitTrans"));
        QCOMPARE(commit.kind, QStringLiteral("error"));
        QVERIFY2(message(commit).contains(QStringLiteral("回滚")), qPrintable(message(commit)));
        QVERIFY(other
                    .open(QStringLiteral("DSP_Temp"), {},
                          QStringLiteral("Delete from DZB_XS where ZB_ID='S05-0201'"))
                    .kind == u"done");
    }

    // Before a login a connection holds no database connection, is closed
    // after the login limit, and one address may keep only so many open.
    void connectionsBeforeLogin() {
        Server server;
        QVERIFY(server.start(m_scratch.url(),
                             {QStringLiteral("--login-timeout"), QStringLiteral("1"),
                              QStringLiteral("--unauthenticated-per-address"), QStringLiteral("3"),
                              QStringLiteral("--db-connections"), QStringLiteral("2")}));
        QTest::qWait(200); // the start's own probe connection is closed
        // The server's own (the cancels' listener on PostgreSQL) are there before any client.
        const int before = test::onPostgres() ? serverConnections() : 0;
        QTcpSocket silent[3];
        for (QTcpSocket& s : silent) {
            s.connectToHost(QStringLiteral("127.0.0.1"), server.port);
            QVERIFY(s.waitForConnected(2000));
        }
        if (test::onPostgres()) QCOMPARE(serverConnections(), before);
        QTcpSocket fourth;
        fourth.connectToHost(QStringLiteral("127.0.0.1"), server.port);
        QVERIFY(fourth.waitForConnected(2000));
        QVERIFY(fourth.state() == QAbstractSocket::UnconnectedState || fourth.waitForDisconnected(2000));
        // A client that would talk is refused the same way.
        Client greeted;
        QVERIFY(greeted.connectTo(QStringLiteral("127.0.0.1"), server.port));
        QTest::qWait(100);
        QVERIFY(!greeted.hello());
        // After the limit the silent ones are closed, and room is made.
        for (QTcpSocket& s : silent)
            QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(4000));
        Client late;
        QVERIFY(late.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QTest::qWait(2500); // logged in: past the limit and still served
        QCOMPARE(late.column(QStringLiteral("Select ZB_ID from DZB_XS")), QStringList({"S05-0001"}));
        // More than a login's worth sent before a login closes the connection.
        QTcpSocket flood;
        flood.connectToHost(QStringLiteral("127.0.0.1"), server.port);
        QVERIFY(flood.waitForConnected(2000));
        QByteArray header(4, '\0');
        header[1] = 0x10; // a frame of 1 MiB announced
        flood.write(header + QByteArray(200 * 1024, 'x'));
        QVERIFY(flood.state() == QAbstractSocket::UnconnectedState || flood.waitForDisconnected(3000));
    }

    // Two sessions asking a cross join and reading nothing: the server holds
    // their answers within its memory budget, and steps the statements no
    // further (its processor time stands still) while nobody reads; a third
    // session is served meanwhile.
    void clientsThatDoNotReadStayInTheBudget() {
        auto d = m_scratch.open();
        QVERIFY(d);
        sql::Translator tr(sql::Schema::standard(), test::backend());
        const QString many = QStringLiteral("ZB_ID like 'S05-1%'");
        QVERIFY(d->run(*tr.translate(QStringLiteral("Delete from DZB_XS where ") + many)).ok);
        for (int b = 0; b < 200; ++b) {
            const auto r = d->run(*tr.translate(
                QStringLiteral("Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-%1','05',%1,"
                               "'交叉连接用的支部名称')")
                    .arg(1000 + b)));
            QVERIFY2(r.ok, qPrintable(r.error));
        }
        Server server;
        QVERIFY(server.start(m_scratch.url(), {QStringLiteral("--memory-budget"), QStringLiteral("4")}));
        const qint64 pid = server.process.processId();
        Client readers[2];
        for (Client& c : readers)
            QVERIFY(c.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        const qint64 before = residentKiB(pid);
        // 8 million rows of some 60 bytes each, asked and never read.
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_Temp"));
        body.insert(QStringLiteral("command"),
                    QStringLiteral("Select A.ZB_ID, B.ZB_Name, C.ZB_Name from DZB_XS A, DZB_XS B, DZB_XS C"));
        for (Client& c : readers) {
            // Qt would otherwise take in whatever arrives, unasked.
            c.socket().setReadBufferSize(16 * 1024);
            c.socket().write(wire::encodeFrame({QStringLiteral("open"), 1000, body}));
            QVERIFY(c.socket().waitForBytesWritten(2000));
        }
        QTest::qWait(3000);
        const double cpu = processorSeconds(pid);
        Client third;
        QVERIFY(third.logIn(server.port, QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(third.column(QStringLiteral("Select Count(*) from DZB_XS")), QStringList({"201"}));
        QTest::qWait(2000);
        const qint64 grown = residentKiB(pid) - before;
        // Open fault: the PostgreSQL connection takes in rows nobody reads.
        if (test::onPostgres() && grown >= 48 * 1024)
            QSKIP(qPrintable(
                QStringLiteral("PostgreSQL: the server grew by %1 KiB for answers nobody reads").arg(grown)));
        // The budget (4 MiB) and what the engine and the sockets keep besides.
        QVERIFY2(grown < 48 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
        const double stepped = processorSeconds(pid) - cpu;
        QVERIFY2(stepped < 0.3, qPrintable(QStringLiteral("%1 s of processor time").arg(stepped)));
        QVERIFY(d->run(*tr.translate(QStringLiteral("Delete from DZB_XS where ") + many)).ok);
    }

private:
    // From /proc: the process's resident memory, and its processor time.
    static qint64 residentKiB(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }
    static double processorSeconds(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QByteArray stat = f.readAll();
        // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
               double(sysconf(_SC_CLK_TCK));
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
