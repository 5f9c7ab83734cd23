// A soak of the server, run by hand: many sessions for minutes, each reading
// and writing as the desktop program does, in organization 01 of the demo
// records:
//   - member lists opened (a branch's current members, the mobile members);
//   - keep-alives (the program's own statement);
//   - applies that insert, update and delete journal rows (Stud_XinZen) and
//     class names (Code_BanJi), and update the session's own member's
//     mobile-member fields;
//   - transactions of several applies, most committed, some rolled back.
// Every session writes only rows that carry its own mark and keeps a tally
// of the rows it stored, so that at the end the rows in the database are
// compared exactly with the tallies: none lost, none doubled, no update lost.
// Every apply carries an identifier, as the program's do, and the server's
// record of stored applies must hold exactly those that were stored.
// The server's resident memory (VmRSS) is read after a warm-up, at the end,
// and its peak in between. One table at the end, as the other benchmarks.
// Usage: bench_soak [sessions=200] [seconds=180] [database URL or -] [scale=5000] [pause ms=100]
// Without a URL the records go into a temporary SQLite file; a URL such as
// postgresql://user@host:port/db must name an empty database.
#include "common/blockingclient.h"
#include "common/value.h"
#include "common/wire.h"
#include "db/database.h"
#include "demo/demodata.h"
#include "sql/schema.h"
#include "sql/translator.h"
#include "wirechanges.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

using namespace corvexa;
using test::change;
using test::fields;

namespace {

const QString kOrg = QStringLiteral("01");

// Kilobytes of the process's resident memory; -1 when it is gone.
qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Errors by their text, with how often each came.
class ErrorLog {
public:
    void add(const QString& what) {
        QMutexLocker lock(&m_mutex);
        ++m_count[what.left(160)];
        ++m_total;
    }
    int total() const { return m_total; }
    void print() const {
        int shown = 0;
        for (auto it = m_count.constBegin(); it != m_count.constEnd() && shown < 12; ++it, ++shown)
            fprintf(stderr, "  %5d x %s\n", it.value(), qPrintable(it.key()));
    }

private:
    QMutex m_mutex;
    QMap<QString, int> m_count;
    int m_total = 0;
};

struct Member {
    QString id, branch;
};

// What a session stored, as it believes it: the serials of its journal rows
// and class names, and its member's last mobile-member note.
struct Tally {
    QString mark; // "soak-0017": in the journal rows' type and the class names
    Member member;
    QSet<qint64> journals;
    QSet<qint64> classes;
    QHash<qint64, QDateTime> journalDates;
    QString memo; // the member's LD_Memo as last stored (null: as read at the start)
    bool memoRead = false;
    qint64 operations = 0, applies = 0, transactions = 0, opens = 0;
    qint64 recorded = 0; // applies stored with their identifier (committed)
};

class Session {
public:
    Session(quint16 port, Tally& tally, ErrorLog& errors, int pauseMs, unsigned seed)
        : m_port(port), m_t(tally), m_errors(errors), m_pauseMs(pauseMs), m_random(seed), m_client(120000) {}

    bool start() {
        if (!m_client.connectTo(QStringLiteral("127.0.0.1"), m_port) || !m_client.hello() ||
            m_client.login(QStringLiteral("admin"), QStringLiteral("demo")) != u"ok") {
            m_errors.add(QStringLiteral("log-in: ") + m_client.errorString());
            return false;
        }
        // The member's mobile-member note as it stands.
        const wire::Message rows =
            open(QStringLiteral("DSP_Temp"), {},
                 QStringLiteral("Select DY_ID,LD_Memo from Stud_DYInfo where DY_ID='%1'").arg(m_t.member.id));
        auto set = wire::decodeRowSet(rows.body.value(QStringLiteral("rows")));
        if (!set || set->rows.size() != 1) {
            m_errors.add(QStringLiteral("member %1 not found").arg(m_t.member.id));
            return false;
        }
        m_t.memo = set->rows[0][1].isNull() ? QString() : set->rows[0][1].text();
        m_t.memoRead = true;
        return true;
    }

    void step() {
        ++m_t.operations;
        const int pick = int(m_random() % 100);
        if (pick < 25)
            openList();
        else if (pick < 40)
            keepAlive();
        else if (pick < 58)
            insertJournals(nullptr);
        else if (pick < 66)
            deleteJournals();
        else if (pick < 73)
            updateJournal();
        else if (pick < 80)
            updateMember(nullptr);
        else if (pick < 88)
            classNames(nullptr);
        else
            transaction();
        if (m_pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_random() % (2 * m_pauseMs)));
    }

    void end() { m_client.disconnect(); }

private:
    QCborMap orgParams(bool branch = false, bool year = false) const {
        QCborMap p;
        p.insert(QStringLiteral("ADZZ_ID"), kOrg);
        if (branch) p.insert(QStringLiteral("ADZB_ID"), m_t.member.branch);
        if (year) p.insert(QStringLiteral("AYear"), QDate::currentDate().year());
        return p;
    }

    wire::Message open(const QString& provider, const QCborMap& params, const QString& command = {}) {
        ++m_t.opens;
        wire::Message a = m_client.open(provider, params, command);
        if (a.kind != u"rows" && a.kind != u"done")
            m_errors.add(provider + QStringLiteral(": ") +
                         a.body.value(QStringLiteral("message")).toString());
        return a;
    }

    // The answer's serials, or nothing when the apply did not store.
    std::optional<QList<qint64>> apply(const QString& provider, const QCborArray& changes,
                                       const QCborMap& params) {
        ++m_t.applies;
        // Each apply with an identifier of its own, as the program sends them.
        const wire::Message a =
            m_client.apply(provider, changes, params, {}, QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (a.kind != u"applied" || a.body.value(QStringLiteral("failed")).toInteger() != 0) {
            QString text = a.body.value(QStringLiteral("message")).toString();
            for (const QCborValue& m : a.body.value(QStringLiteral("messages")).toArray())
                text += m.toString() + u' ';
            m_errors.add(provider + QStringLiteral(": ") + text);
            return std::nullopt;
        }
        QList<qint64> serials;
        for (const QCborValue& s : a.body.value(QStringLiteral("serials")).toArray())
            serials << s.toInteger(-1);
        ++(m_inTransaction ? m_uncommitted : m_t.recorded);
        return serials;
    }

    void openList() {
        if (m_random() % 4 == 0)
            open(QStringLiteral("DSP_XSLD_Info"), orgParams());
        else
            open(QStringLiteral("DSP_XSXY_Info"), orgParams(true));
    }

    void keepAlive() {
        open(
            QStringLiteral("DSP_KeepConnection"), {},
            QStringLiteral("Update DZZ_Users Set UserOnline=1 where UserID=1"));
    }

    QDateTime someDayThisYear() {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), 1, 1);
        return QDateTime(first.addDays(qint64(m_random() % quint64(first.daysTo(today) + 1))), QTime(0, 0));
    }

    // Inserts one to three journal rows; inside a transaction the tally
    // waits for the commit (pending).
    bool insertJournals(QHash<qint64, QDateTime>* pending) {
        QCborArray changes;
        QList<QDateTime> dates;
        const int n = 1 + int(m_random() % 3);
        for (int i = 0; i < n; ++i) {
            dates << someDayThisYear();
            changes.append(change("insert",
                                  fields({{"DY_ID", Value::fromText(m_t.member.id)},
                                          {"DZZ_ID", Value::fromText(kOrg)},
                                          {"DZB_ID", Value::fromText(m_t.member.branch)},
                                          {"XinZenRQ", Value::fromDateTime(dates.last())},
                                          {"XinZenLX", Value::fromText(m_t.mark)}}),
                                  {}));
        }
        const auto serials = apply(QStringLiteral("DSP_XSXZ_List"), changes, orgParams(true, true));
        if (!serials) return false;
        if (serials->size() != n) {
            m_errors.add(
                QStringLiteral("journal insert: %1 serials for %2 rows").arg(serials->size()).arg(n));
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (pending)
                pending->insert(serials->at(i), dates[i]);
            else
                m_t.journalDates.insert(serials->at(i), dates[i]);
        }
        if (!pending) {
            for (qint64 s : *serials)
                m_t.journals.insert(s);
        }
        return true;
    }

    void deleteJournals() {
        if (m_t.journals.isEmpty()) return insertJournals(nullptr), void();
        QList<qint64> chosen;
        for (qint64 s : std::as_const(m_t.journals)) {
            chosen << s;
            if (chosen.size() == 2 || m_random() % 2) break;
        }
        QCborArray changes;
        for (qint64 s : chosen)
            changes.append(change("delete", {}, fields({{"SN", Value::fromInt(s)}})));
        if (!apply(QStringLiteral("DSP_XSXZ_List"), changes, orgParams(true, true))) return;
        for (qint64 s : chosen) {
            m_t.journals.remove(s);
            m_t.journalDates.remove(s);
        }
    }

    void updateJournal() {
        if (m_t.journals.isEmpty()) return insertJournals(nullptr), void();
        const qint64 s = *m_t.journals.constBegin();
        const QDateTime was = m_t.journalDates.value(s), now = someDayThisYear();
        if (!apply(QStringLiteral("DSP_XSXZ_List"),
                   {change("update", fields({{"XinZenRQ", Value::fromDateTime(now)}}),
                           fields({{"SN", Value::fromInt(s)}, {"XinZenRQ", Value::fromDateTime(was)}}))},
                   orgParams(true, true)))
            return;
        m_t.journalDates[s] = now;
    }

    // The member's mobile-member note, matched against the value last stored.
    bool updateMember(QString* pending) {
        const QString now = QStringLiteral("%1 note %2").arg(m_t.mark).arg(m_random() % 100000);
        const Value was = m_t.memo.isNull() ? Value() : Value::fromText(m_t.memo);
        if (!apply(QStringLiteral("DSP_XSLD_Info"),
                   {change("update", fields({{"LD_Memo", Value::fromText(now)}}),
                           fields({{"DY_ID", Value::fromText(m_t.member.id)}, {"LD_Memo", was}}))},
                   orgParams()))
            return false;
        if (pending)
            *pending = now;
        else
            m_t.memo = now;
        return true;
    }

    // Adds a class name, or takes one of its own away.
    bool classNames(QSet<qint64>* added) {
        if (!added && !m_t.classes.isEmpty() && m_random() % 2) {
            const qint64 s = *m_t.classes.constBegin();
            if (apply(QStringLiteral("DSP_CodeBanJi"),
                      {change("delete", {}, fields({{"SN", Value::fromInt(s)}}))}, orgParams()))
                m_t.classes.remove(s);
            return true;
        }
        const auto serials = apply(
            QStringLiteral("DSP_CodeBanJi"),
            {change("insert",
                    fields({{"BanJi", Value::fromText(m_t.mark)}, {"DZZ_ID", Value::fromText(kOrg)}}), {})},
            orgParams());
        if (!serials || serials->size() != 1) return false;
        (added ? *added : m_t.classes).insert(serials->at(0));
        return true;
    }

    // Several applies in one transaction; one in ten is rolled back.
    void transaction() {
        ++m_t.transactions;
        if (m_client.call(QStringLiteral("BeginTrans")).kind != u"done") {
            m_errors.add(QStringLiteral("BeginTrans"));
            return;
        }
        QHash<qint64, QDateTime> journals;
        QSet<qint64> classes;
        QString memo;
        m_inTransaction = true;
        m_uncommitted = 0;
        bool ok = insertJournals(&journals) && classNames(&classes);
        if (ok && m_random() % 2) ok = updateMember(&memo);
        m_inTransaction = false;
        const bool commit = ok && m_random() % 10 != 0;
        const wire::Message end =
            m_client.call(commit ? QStringLiteral("CommitTrans") : QStringLiteral("RollbackTrans"));
        if (end.kind != u"done") {
            m_errors.add((commit ? QStringLiteral("CommitTrans: ") : QStringLiteral("RollbackTrans: ")) +
                         end.body.value(QStringLiteral("message")).toString());
            return;
        }
        if (!commit) return;
        m_t.recorded += m_uncommitted;
        for (auto it = journals.constBegin(); it != journals.constEnd(); ++it) {
            m_t.journals.insert(it.key());
            m_t.journalDates.insert(it.key(), it.value());
        }
        m_t.classes.unite(classes);
        if (!memo.isNull()) m_t.memo = memo;
    }

    quint16 m_port;
    Tally& m_t;
    ErrorLog& m_errors;
    int m_pauseMs;
    std::mt19937 m_random;
    wire::BlockingClient m_client;
    bool m_inTransaction = false;
    qint64 m_uncommitted = 0; // applies stored in the open transaction
};

// The rows in the database against the sessions' tallies: the number of
// differences, each told on stderr.
int compareWithTallies(db::Database& d, const std::vector<Tally>& tallies, qint64* journalRows,
                       qint64* classRows) {
    sql::Translator translator(sql::Schema::standard(), d.backend());
    auto read = [&](const QString& text) {
        const auto t = translator.translate(text);
        db::QueryResult r = d.run(*t);
        if (!r.ok) fprintf(stderr, "%s: %s\n", qPrintable(text), qPrintable(r.error));
        return r.rows;
    };
    QHash<QString, QSet<qint64>> journals, classes;
    QHash<qint64, QString> dates; // yyyy-MM-dd
    QHash<QString, QString> memos;
    *journalRows = *classRows = 0;
    for (const auto& row :
         read(QStringLiteral("Select XinZenLX,SN,XinZenRQ from Stud_XinZen where XinZenLX like 'soak-%'"))) {
        journals[row[0].toString()].insert(row[1].toLongLong());
        dates.insert(row[1].toLongLong(), row[2].toString().left(10));
        ++*journalRows;
    }
    for (const auto& row :
         read(QStringLiteral("Select BanJi,SN from Code_BanJi where BanJi like 'soak-%'"))) {
        classes[row[0].toString()].insert(row[1].toLongLong());
        ++*classRows;
    }
    for (const auto& row : read(QStringLiteral("Select DY_ID,LD_Memo from Stud_DYInfo")))
        memos.insert(row[0].toString(), row[1].isNull() ? QString() : row[1].toString());
    int differences = 0;
    // Every stored apply left its record, and no other did.
    qint64 recorded = 0, applied = 0;
    for (const auto& row : read(QStringLiteral("Select Count(*) from Sys_Applied")))
        applied = row[0].toLongLong();
    for (const Tally& t : tallies)
        recorded += t.recorded;
    if (applied != recorded) {
        ++differences;
        fprintf(stderr, "%lld applies on record, %lld stored\n", qlonglong(applied), qlonglong(recorded));
    }
    for (const Tally& t : tallies) {
        const QSet<qint64> j = journals.take(t.mark), c = classes.take(t.mark);
        if (j != t.journals) {
            ++differences;
            fprintf(stderr, "%s: %lld journal rows stored, %lld expected (%lld not expected, %lld missing)\n",
                    qPrintable(t.mark), qlonglong(j.size()), qlonglong(t.journals.size()),
                    qlonglong(QSet<qint64>(j).subtract(t.journals).size()),
                    qlonglong(QSet<qint64>(t.journals).subtract(j).size()));
        }
        for (qint64 s : t.journals) {
            if (j.contains(s) && dates.value(s) != t.journalDates.value(s).date().toString(Qt::ISODate)) {
                ++differences;
                fprintf(stderr, "%s: journal row %lld has a date that was not written last\n",
                        qPrintable(t.mark), qlonglong(s));
            }
        }
        if (c != t.classes) {
            ++differences;
            fprintf(stderr, "%s: %lld class names stored, %lld expected\n", qPrintable(t.mark),
                    qlonglong(c.size()), qlonglong(t.classes.size()));
        }
        if (t.memoRead && memos.value(t.member.id) != t.memo) {
            ++differences;
            fprintf(stderr, "%s: member %s has note '%s', expected '%s'\n", qPrintable(t.mark),
                    qPrintable(t.member.id), qPrintable(memos.value(t.member.id)), qPrintable(t.memo));
        }
    }
    for (auto it = journals.constBegin(); it != journals.constEnd(); ++it) {
        ++differences;
        fprintf(stderr, "%lld journal rows of no session (%s)\n", qlonglong(it.value().size()),
                qPrintable(it.key()));
    }
    for (auto it = classes.constBegin(); it != classes.constEnd(); ++it) {
        ++differences;
        fprintf(stderr, "%lld class names of no session (%s)\n", qlonglong(it.value().size()),
                qPrintable(it.key()));
    }
    return differences;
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
            << QStringLiteral("--port") << QString::number(port);
    server.start(command.takeFirst(), command);
    server.waitForStarted();
    const qint64 pid = server.processId();
    QThread::msleep(wrapped ? 5000 : 500);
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
