// Server benchmarks, run by hand:
//   1. the organization-wide current-member set at --scale rows (default 20000),
//      fetched over loopback and read into rows as the desktop program does,
//      against the same statement run directly;
//   2. N concurrent sessions (default 100) doing keep-alives and queries:
//      errors and latency percentiles; then the same statements, as the
//      server writes them for the session's office, sent straight to the
//      database from N connections of its own: its percentiles and the
//      ratio of the two p99s;
//   3. H sessions (default 400) held open at once, each logged in and asking
//      three times, every few seconds, while all the others are connected:
//      errors, the server's memory and (PostgreSQL) its connections;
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
#include "db/pgdatabase.h"
#include "demo/demodata.h"
#include "sql/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

using namespace corvexa;

namespace {

// The benchmark's requests: logged in as the demo administrator, reading
// organization 01.
struct Client : wire::BlockingClient {
    using BlockingClient::BlockingClient;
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

// The server's resident memory in MB, from /proc.
double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

struct Held {
    int errors = 0;
    double residentMb = -1; // while all are in
    int databaseConnections = -1;
};

// Sessions that connect and log in, wait until all are in, then ask three
// times with a pause of up to three seconds before each.
Held heldSessions(quint16 port, int count, qint64 serverPid, db::Database* direct) {
    std::atomic<int> errors{0}, ready{0}, done{0};
    Held held;
    std::vector<std::thread> threads;
    for (int s = 0; s < count; ++s) {
        threads.emplace_back([&] {
            // Each login's password hash costs about 50 ms of a core, so
            // thousands logging in at once wait their turn for minutes.
            Client c(600000);
            const bool in = c.connectTo(port) && c.login();
            if (!in) ++errors;
            ++ready;
            while (ready.load() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int i = 0; in && i < 3; ++i) {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(QRandomGenerator::global()->bounded(3000)));
                if (c.open(QStringLiteral("DSP_XS_DZB")).kind != u"rows") ++errors;
            }
            ++done;
        });
    }
    while (ready.load() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // in the middle of the asking
    held.residentMb = residentMb(serverPid);
    if (auto* pg = dynamic_cast<db::PgDatabase*>(direct)) {
        const db::QueryResult r = pg->query(
            QStringLiteral("SELECT count(*) - 1 FROM pg_stat_activity WHERE datname = current_database()"));
        if (r.ok) held.databaseConnections = r.rows.at(0).at(0).toInt();
    }
    for (auto& th : threads)
        th.join();
    held.errors = errors.load();
    return held;
}

// One session's two requests of a round, through the server or straight to
// the database; each answers whether it succeeded.
struct Asker {
    std::function<bool()> keepAlive, query;
};

struct Rounds {
    std::vector<double> keepAlive, query, all;
    int errors = 0;
    qint64 ms = 0;
};

// sessions askers, made in their own threads, start together once all are
// made and ask rounds times each.
Rounds concurrentRounds(int sessions, int rounds, const std::function<std::optional<Asker>()>& make) {
    std::atomic<int> errors{0}, ready{0};
    std::vector<std::vector<double>> keepAlives(static_cast<size_t>(sessions)),
        queries(static_cast<size_t>(sessions));
    std::vector<std::thread> threads;
    QElapsedTimer timer;
    timer.start();
    for (int s = 0; s < sessions; ++s) {
        threads.emplace_back([&, s] {
            std::optional<Asker> asker = make();
            if (!asker) ++errors;
            ++ready;
            while (ready.load() < sessions)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!asker) return;
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer one;
                one.start();
                if (!asker->keepAlive()) ++errors;
                keepAlives[size_t(s)].push_back(one.nsecsElapsed() / 1e6);
                one.restart();
                if (!asker->query()) ++errors;
                queries[size_t(s)].push_back(one.nsecsElapsed() / 1e6);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    Rounds out;
    for (size_t s = 0; s < size_t(sessions); ++s) {
        out.keepAlive.insert(out.keepAlive.end(), keepAlives[s].begin(), keepAlives[s].end());
        out.query.insert(out.query.end(), queries[s].begin(), queries[s].end());
    }
    out.all = out.keepAlive;
    out.all.insert(out.all.end(), out.query.begin(), out.query.end());
    out.errors = errors.load();
    out.ms = timer.elapsed();
    return out;
}

const QString kKeepAlive = QStringLiteral("Update DZZ_Users Set UserOnline=1 where UserID=1");
const QString kQuery = QStringLiteral(
    "Select B.DZB_ID, Count(*) AS RS from Stud_XianYou B where B.DZZ_ID='01' group by B.DZB_ID");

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
    const int heldCount = argc > 5 ? atoi(argv[5]) : 400;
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
    // The server listens once its database is ready (a first start hashes
    // the demo users' passwords).
    for (int i = 0; i < 600; ++i) {
        Client probeClient;
        if (probeClient.connectTo(port)) break;
        QThread::msleep(100);
    }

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
    const Rounds served = concurrentRounds(sessions, rounds, [port]() -> std::optional<Asker> {
        auto c = std::make_shared<Client>();
        Asker asker{[c] { return c->open(QStringLiteral("DSP_KeepConnection"), kKeepAlive).kind == u"done"; },
                    [c] { return c->open(QStringLiteral("DSP_Temp"), kQuery).kind == u"rows"; }};
        if (!c->connectTo(port) || !c->login() || !asker.keepAlive()) return std::nullopt;
        return asker;
    });
    // The same statements as the server runs them for the demo administrator
    // of organization 01, each session on a database connection of its own.
    sql::TranslateOptions limited;
    limited.limit = {QStringLiteral("01"), 1};
    const auto keepAliveSql = translator.translate(kKeepAlive, limited);
    const auto querySql = translator.translate(kQuery, limited);
    const Rounds straight = concurrentRounds(sessions, rounds, [&]() -> std::optional<Asker> {
        std::shared_ptr<db::Database> d = db::openDatabase(url);
        if (!d) return std::nullopt;
        return Asker{[d, &keepAliveSql] { return d->run(*keepAliveSql).ok; },
                     [d, &querySql] { return d->run(*querySql).ok; }};
    });
    const Held held =
        heldCount > 0 ? heldSessions(port, heldCount, server.processId(), direct.get()) : Held{};
    server.terminate();
    server.waitForFinished(5000);
    const int errors = served.errors + straight.errors;

    const char* backend = direct->backend() == sql::Backend::PostgreSQL ? "PostgreSQL" : "SQLite";
    printf("\n| Figure | %s | Target |\n|---|---|---|\n", backend);
    printf(
        "| DSP_XSXY_ALL, %zu rows x %zu fields: over loopback / direct | %.2f (%.1f / %.1f ms, best of %d) "
        "| <= 1.5 |\n",
        rows, t->columns.size(), wireMs / directMs, wireMs, directMs, repeats);
    const auto line = [&](const char* how, const Rounds& r) {
        printf(
            "| %d sessions x %d rounds (keep-alive + query) %s: p99 | %.1f ms (p50 %.1f, p90 %.1f, max %.1f; "
            "keep-alive p50/p99 %.1f/%.1f, query %.1f/%.1f; %zu requests in %lld ms), %d errors | 0 errors "
            "|\n",
            sessions, rounds, how, percentile(r.all, 0.99), percentile(r.all, 0.5), percentile(r.all, 0.9),
            percentile(r.all, 1.0), percentile(r.keepAlive, 0.5), percentile(r.keepAlive, 0.99),
            percentile(r.query, 0.5), percentile(r.query, 0.99), r.all.size(), r.ms, r.errors);
    };
    line("through the server", served);
    line("straight to the database", straight);
    printf("| p99 through the server / p99 straight to the database | %.2f | <= 1.5 |\n",
           percentile(served.all, 0.99) / percentile(straight.all, 0.99));
    printf("| login / connect + hello, medians of 20 | %.1f (%.1f / %.2f ms) | - |\n",
           percentile(logins, 0.5) / percentile(greetings, 0.5), percentile(logins, 0.5),
           percentile(greetings, 0.5));
    if (heldCount > 0)
        printf("| %d sessions held at once, asking every few seconds | %d errors; server %.0f MB resident, "
               "%d database connections | 0 errors |\n",
               heldCount, held.errors, held.residentMb, held.databaseConnections);
    return errors == 0 && held.errors == 0 ? 0 : 1;
}
