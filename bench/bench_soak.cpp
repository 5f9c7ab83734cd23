// A soak of the server, run by hand: many sessions for minutes, each reading
// and writing as the desktop program does (tests/soaksession.h), and at the
// end the rows in the database compared exactly with the sessions' tallies.
// The server's resident memory (VmRSS) is read after a warm-up, at the end,
// and its peak in between. One table at the end, as the other benchmarks.
// Usage: bench_soak [sessions=200] [seconds=180] [database URL or -] [scale=5000] [pause ms=100]
// Without a URL the records go into a temporary SQLite file; a URL such as
// postgresql://user@host:port/db must name an empty database.
#include "demo/demodata.h"
#include "soaksession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>

using namespace corvexa;
using namespace corvexa::test::soak;

namespace {

// Kilobytes of the process's resident memory; -1 when it is gone.
qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int sessions = argc > 1 ? atoi(argv[1]) : 200;
    const int seconds = argc > 2 ? atoi(argv[2]) : 180;
    QTemporaryDir dir;
    const bool givenUrl = argc > 3 && strcmp(argv[3], "-") != 0;
    const QString url = givenUrl ? QString::fromLocal8Bit(argv[3])
                                 : QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("soak.sqlite"));
    const int scale = argc > 4 ? atoi(argv[4]) : 5000;
    const int pauseMs = argc > 5 ? atoi(argv[5]) : 100;
    const int warmUp = std::min(20, seconds / 3);

    std::vector<Member> members;
    {
        QString error;
        auto d = db::openDatabase(url, &error);
        if (!d || !d->createSchema(sql::Schema::standard(), &error) ||
            !demo::populate(*d, {scale, QDate::currentDate()}, &error)) {
            fprintf(stderr, "demo data: %s\n", qPrintable(error));
            return 1;
        }
        if (d->backend() == sql::Backend::PostgreSQL) d->exec(QStringLiteral("ANALYZE"));
        sql::Translator translator(sql::Schema::standard(), d->backend());
        const auto t = translator.translate(
            QStringLiteral("Select DY_ID,DZB_ID from Stud_XianYou where DZZ_ID='01' order by DY_ID"));
        for (const auto& row : d->run(*t).rows)
            members.push_back({row[0].toString(), row[1].toString()});
    }
    if (int(members.size()) < sessions) {
        fprintf(stderr,
                "organization 01 has %zu current members, fewer than the %d sessions: raise the scale\n",
                members.size(), sessions);
        return 1;
    }

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    // The server's log, to look into when there are errors.
    const QString log = QDir::temp().filePath(QStringLiteral("bench_soak_server.log"));
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(log);
    // SOAK_SERVER_WRAPPER="heaptrack -o FILE" runs the server under a memory
    // profiler (the VmRSS figures are then the wrapper's).
    QStringList command = qEnvironmentVariable("SOAK_SERVER_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    const bool wrapped = !command.isEmpty();
    command << QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server")
            << QStringLiteral("--db") << url << QStringLiteral("--listen") << QStringLiteral("127.0.0.1")
            << QStringLiteral("--port")
            << QString::number(port)
            // Every session comes from this one address and logs in at once.
            << QStringLiteral("--unauthenticated-per-address") << QStringLiteral("0");
    server.start(command.takeFirst(), command);
    server.waitForStarted();
    const qint64 pid = server.processId();
    QThread::msleep(wrapped ? 5000 : 500);
    // The server listens once its database is ready (a first start hashes
    // the demo users' passwords).
    for (int i = 0; i < 600; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (probe.waitForConnected(100)) break;
        QThread::msleep(100);
    }
    const qint64 rssBefore = residentKb(pid);

    std::vector<Tally> tallies(static_cast<size_t>(sessions));
    ErrorLog errors;
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < sessions; ++s) {
        Tally& t = tallies[size_t(s)];
        t.mark = QStringLiteral("soak-%1").arg(s, 4, 10, QLatin1Char('0'));
        t.member = members[size_t(s) * members.size() / size_t(sessions)];
        threads.emplace_back([&, s] {
            Session session(port, tallies[size_t(s)], errors, pauseMs, unsigned(s) * 7919u + 17u);
            const bool in = session.start();
            ++started;
            if (!in) return;
            while (!stop.load())
                session.step();
            session.end();
        });
    }
    QElapsedTimer clock;
    clock.start();
    qint64 rssWarm = -1, rssMid = -1, rssPeak = rssBefore, rssEnd = -1;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        QThread::msleep(1000);
        const qint64 rss = residentKb(pid);
        rssPeak = std::max(rssPeak, rss);
        if (rssWarm < 0 && clock.elapsed() >= qint64(warmUp) * 1000) rssWarm = rss;
        if (rssMid < 0 && clock.elapsed() >= qint64(seconds) * 500) rssMid = rss;
        if (rss < 0) {
            fprintf(stderr, "the server is gone\n");
            break;
        }
    }
    rssEnd = residentKb(pid);
    stop = true;
    for (auto& th : threads)
        th.join();
    const qint64 ranMs = clock.elapsed();
    const qint64 rssAfter = residentKb(pid);
    server.terminate();
    server.waitForFinished(10000);

    auto d = db::openDatabase(url);
    qint64 journalRows = 0, classRows = 0;
    const int differences = compareWithTallies(*d, tallies, &journalRows, &classRows);
    qint64 operations = 0, applies = 0, transactions = 0, opens = 0, expectedJournals = 0,
           expectedClasses = 0;
    for (const Tally& t : tallies) {
        operations += t.operations;
        applies += t.applies;
        transactions += t.transactions;
        opens += t.opens;
        expectedJournals += t.journals.size();
        expectedClasses += t.classes.size();
    }
    if (errors.total()) {
        fprintf(stderr, "errors (the server's log: %s):\n", qPrintable(log));
        errors.print();
    }
    const char* backend = d->backend() == sql::Backend::PostgreSQL ? "PostgreSQL" : "SQLite";
    printf("\n| Figure | %s | Target |\n|---|---|---|\n", backend);
    printf("| %d sessions for %.0f s (pause 0-%d ms): operations | %lld (%lld opens, %lld applies, %lld "
           "transactions; %.0f/s) | — |\n",
           sessions, ranMs / 1000.0, 2 * pauseMs, qlonglong(operations), qlonglong(opens), qlonglong(applies),
           qlonglong(transactions), operations * 1000.0 / double(ranMs));
    printf("| errors | %d | 0 |\n", errors.total());
    printf("| rows at the end: journal rows, class names (stored / tallied) | %lld / %lld, %lld / %lld; %d "
           "differences | equal, 0 differences |\n",
           qlonglong(journalRows), qlonglong(expectedJournals), qlonglong(classRows),
           qlonglong(expectedClasses), differences);
    printf("| server VmRSS: started, after %d s, half-way, end, peak (idle after the sessions) | %.1f, %.1f, "
           "%.1f, %.1f, %.1f MB (%.1f) | flat after warm-up |\n",
           warmUp, rssBefore / 1024.0, rssWarm / 1024.0, rssMid / 1024.0, rssEnd / 1024.0, rssPeak / 1024.0,
           rssAfter / 1024.0);
    return errors.total() == 0 && differences == 0 ? 0 : 1;
}
