// Server benchmarks, run by hand:
//   1. the organization-wide current-member set at --scale rows (default 20000),
//      fetched over loopback and read into rows as the desktop program does,
//      against the same statement run directly;
//   2. N concurrent sessions (default 100) doing keep-alives and queries:
//      errors and latency percentiles;
//   3. H sessions (default 400) held open at once, each logged in and asking
//      once while all the others are connected: errors;
//   4. what one login costs, beside a connection's greeting alone.
// The figures are printed as one table beside their targets.
// Usage: bench_server [scale] [sessions] [rounds] [database URL] [held sessions]
//                     [server options, e.g. --workers 8]
// Without a URL (or with "-") the records go into a temporary SQLite file; a
// URL such as postgresql://user@host:port/db must name an empty database.
#include "common/blockingclient.h"
#include "common/wire.h"
#include "core/providers.h"
#include "db/database.h"
#include "demo/demodata.h"
#include "sql/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace corvexa;

namespace {

// The benchmark's requests: logged in as the demo administrator, reading
// organization 01.
struct Client : wire::BlockingClient {
    bool connectTo(quint16 port) { return BlockingClient::connectTo(QStringLiteral("127.0.0.1"), port); }
    bool login() {
        return hello() && BlockingClient::login(QStringLiteral("admin"), QStringLiteral("demo")) == u"ok";
    }
    wire::Message open(const QString& provider, const QString& command = {}) {
        QCborMap params;
        params.insert(QStringLiteral("ADZZ_ID"), QStringLiteral("01"));
        return BlockingClient::open(provider, params, command);
    }
    // Rows read straight from the frames, as the desktop program reads them.
    qsizetype openRows(const QString& provider) {
        QCborMap body, params;
        params.insert(QStringLiteral("ADZZ_ID"), QStringLiteral("01"));
        body.insert(QStringLiteral("provider"), provider);
        body.insert(QStringLiteral("params"), params);
        std::optional<wire::RowSet> rows;
        const wire::Message answer = request(QStringLiteral("open"), body, rows);
        return answer.kind == u"rows" && rows ? rows->rows.size() : -1;
    }
};

// Sessions that connect and log in, wait until all are in, then ask once.
int heldSessionErrors(quint16 port, int count) {
    std::atomic<int> errors{0}, ready{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < count; ++s) {
        threads.emplace_back([&] {
            Client c;
            const bool in = c.connectTo(port) && c.login();
            if (!in) ++errors;
            ++ready;
            while (ready.load() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (in && c.open(QStringLiteral("DSP_XS_DZB")).kind != u"rows") ++errors;
        });
    }
    for (auto& th : threads)
        th.join();
    return errors.load();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? atoi(argv[1]) : 20000;
    const int sessions = argc > 2 ? atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? atoi(argv[3]) : 20;
    QTemporaryDir dir;
    const bool givenUrl = argc > 4 && strcmp(argv[4], "-") != 0;
    const QString url = givenUrl ? QString::fromLocal8Bit(argv[4])
                                 : QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.sqlite"));
    const int held = argc > 5 ? atoi(argv[5]) : 400;
    {
        QString error;
        QElapsedTimer t;
        t.start();
        auto d = db::openDatabase(url, &error);
        if (!d || !d->createSchema(sql::Schema::standard(), &error) ||
            !demo::populate(*d, {scale, QDate::currentDate()}, &error)) {
            fprintf(stderr, "demo data: %s\n", qPrintable(error));
            return 1;
        }
        printf("demo data at scale %d written in %lld ms\n", scale, t.elapsed());
        if (d->backend() == sql::Backend::PostgreSQL) d->exec(QStringLiteral("VACUUM (ANALYZE)"));
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(qEnvironmentVariableIsSet("XLOG") ? QString::fromLocal8Bit(qgetenv("XLOG"))
                                                                   : QProcess::nullDevice());
    QStringList serverOptions = {QStringLiteral("--db"),     url,
                                 QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"),   QString::number(port)};
    for (int i = 6; i < argc; ++i)
        serverOptions << QString::fromLocal8Bit(argv[i]);
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"), serverOptions);
    server.waitForStarted();
    QThread::msleep(500);

    // 1. The whole organization's current student members.
    const auto* provider = server::ProviderCatalogue::standard().find(QStringLiteral("DSP_XSXY_ALL"));
    auto direct = db::openDatabase(url);
    sql::Translator translator(sql::Schema::standard(), direct->backend());
    auto t = translator.translate(provider->statement, {true});
    const int repeats = 5;
    QElapsedTimer timer;
    size_t rows = 0;
    double directMs = 1e300, wireMs = 1e300;
    for (int i = 0; i < repeats; ++i) {
        timer.restart();
        auto r = direct->run(*t, {QStringLiteral("01")});
        directMs = std::min(directMs, timer.nsecsElapsed() / 1e6);
        rows = r.rows.size();
    }
    Client client;
    if (!client.connectTo(port) || !client.login()) {
        fprintf(stderr, "cannot log in to the server\n");
        return 1;
    }
    // A login (its password checked against the stored hash) beside its anchor,
    // a connection's greeting alone: medians of 20, one after the other.
    std::vector<double> greetings, logins;
    for (int i = 0; i < 20; ++i) {
        Client c;
        timer.restart();
        if (!c.connectTo(port) || !c.hello()) return 1;
        greetings.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        if (c.BlockingClient::login(QStringLiteral("admin"), QStringLiteral("demo")) != u"ok") return 1;
        logins.push_back(timer.nsecsElapsed() / 1e6);
    }
    qsizetype wireRows = 0;
    for (int i = 0; i < repeats; ++i) {
        timer.restart();
        wireRows = client.openRows(QStringLiteral("DSP_XSXY_ALL"));
        wireMs = std::min(wireMs, timer.nsecsElapsed() / 1e6);
    }
    if (wireRows != qsizetype(rows)) {
        fprintf(stderr, "the server sent %lld rows, the statement gives %zu\n", qlonglong(wireRows), rows);
        return 1;
    }

    // 2. Concurrent sessions. All log in first, marking their user on line as
    // the program does when it starts, and start their rounds together, so the
    // figure is the requests' latency while 100 sessions are busy at once (a
    // storm of logins is measured by the held sessions below).
    std::atomic<int> errors{0}, loggedIn{0};
    std::vector<std::vector<double>> keepAlives(static_cast<size_t>(sessions)),
        queries(static_cast<size_t>(sessions));
    std::vector<std::thread> threads;
    timer.restart();
    for (int s = 0; s < sessions; ++s) {
        threads.emplace_back([&, s] {
            Client c;
            const auto keepAlive = [&c] {
                return c.open(QStringLiteral("DSP_KeepConnection"),
                              QStringLiteral("Update DZZ_Users Set UserOnline=1 where UserID=1"));
            };
            const bool in = c.connectTo(port) && c.login() && keepAlive().kind == u"done";
            if (!in) ++errors;
            ++loggedIn;
            while (loggedIn.load() < sessions)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!in) return;
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer one;
                one.start();
                if (keepAlive().kind != u"done") ++errors;
                keepAlives[size_t(s)].push_back(one.nsecsElapsed() / 1e6);
                one.restart();
                auto b = c.open(QStringLiteral("DSP_Temp"),
                                QStringLiteral("Select B.DZB_ID, Count(*) AS RS from Stud_XianYou B where "
                                               "B.DZZ_ID='01' group by B.DZB_ID"));
                if (b.kind != u"rows") ++errors;
                queries[size_t(s)].push_back(one.nsecsElapsed() / 1e6);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    auto joined = [](const std::vector<std::vector<double>>& perSession) {
        std::vector<double> out;
        for (const auto& l : perSession)
            out.insert(out.end(), l.begin(), l.end());
        return out;
    };
    const std::vector<double> keepAlive = joined(keepAlives), query = joined(queries);
    std::vector<double> all = keepAlive;
    all.insert(all.end(), query.begin(), query.end());
    const qint64 concurrentMs = timer.elapsed();
    const int heldErrors = held > 0 ? heldSessionErrors(port, held) : 0;
    server.terminate();
    server.waitForFinished(5000);

    const char* backend = direct->backend() == sql::Backend::PostgreSQL ? "PostgreSQL" : "SQLite";
    printf("\n| Figure | %s | Target |\n|---|---|---|\n", backend);
    printf(
        "| DSP_XSXY_ALL, %zu rows x %zu fields: over loopback / direct | %.2f (%.1f / %.1f ms, best of %d) "
        "| <= 1.5 |\n",
        rows, t->columns.size(), wireMs / directMs, wireMs, directMs, repeats);
    printf("| %d sessions x %d rounds (keep-alive + query): p99 | %.1f ms (p50 %.1f, p90 %.1f, max %.1f; "
           "keep-alive p50/p99 %.1f/%.1f, query %.1f/%.1f; %zu requests in %lld ms with the logins), %d "
           "errors | <= 50 ms, 0 errors |\n",
           sessions, rounds, percentile(all, 0.99), percentile(all, 0.5), percentile(all, 0.9),
           percentile(all, 1.0), percentile(keepAlive, 0.5), percentile(keepAlive, 0.99),
           percentile(query, 0.5), percentile(query, 0.99), all.size(), concurrentMs, errors.load());
    printf("| login / connect + hello, medians of 20 | %.1f (%.1f / %.2f ms) | - |\n",
           percentile(logins, 0.5) / percentile(greetings, 0.5), percentile(logins, 0.5),
           percentile(greetings, 0.5));
    if (held > 0) printf("| %d sessions held at once | %d errors | 0 errors |\n", held, heldErrors);
    return errors.load() == 0 && heldErrors == 0 ? 0 : 1;
}
