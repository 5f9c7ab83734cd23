#pragma once
// Sessions that read and write as the desktop program does, for the soak
// benchmark and the two-server test, in organization 01 of the demo records:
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
// A session whose connection breaks connects again and does its step once
// more from where the step began, with the same identifiers: what the server
// stored before the break is answered from its record, not stored twice.
#include "common/blockingclient.h"
#include "common/value.h"
#include "common/wire.h"
#include "db/database.h"
#include "sql/schema.h"
#include "sql/translator.h"
#include "wirechanges.h"

#include <QCborArray>
#include <QDate>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

namespace corvexa::test::soak {

inline const QString kOrg = QStringLiteral("01");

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
    qint64 recorded = 0;   // applies stored with their identifier (committed)
    qint64 reconnects = 0; // steps done again after the connection broke
};

class Session {
public:
    Session(quint16 port, Tally& tally, ErrorLog& errors, int pauseMs, unsigned seed)
        : m_port(port), m_t(tally), m_errors(errors), m_pauseMs(pauseMs), m_random(seed), m_client(120000) {}

    bool start() {
        if (!logIn()) {
            m_errors.add(QStringLiteral("log-in: ") + m_client.errorString());
            return false;
        }
        // The member's mobile-member note as it stands.
        wire::Message rows;
        try {
            rows = open(
                QStringLiteral("DSP_Temp"), {},
                QStringLiteral("Select DY_ID,LD_Memo from Stud_DYInfo where DY_ID='%1'").arg(m_t.member.id));
        } catch (const ConnectionLost&) {
            m_errors.add(QStringLiteral("connection lost at the start"));
            return false;
        }
        auto set = wire::decodeRowSet(rows.body.value(QStringLiteral("rows")));
        if (!set || set->rows.size() != 1) {
            m_errors.add(QStringLiteral("member %1 not found").arg(m_t.member.id));
            return false;
        }
        m_t.memo = set->rows[0][1].isNull() ? QString() : set->rows[0][1].text();
        m_t.memoRead = true;
        return true;
    }

    // One operation; a broken connection is mended and the operation done
    // again from its start, with the same choices and apply identifiers.
    void step() {
        const std::mt19937 random = m_random;
        const Tally tally = m_t;
        const qint64 number = m_steps++;
        while (true) {
            m_applyInStep = 0;
            m_step = number;
            m_inTransaction = false;
            try {
                operation();
                break;
            } catch (const ConnectionLost&) {
                m_random = random;
                m_t = tally;
                ++m_t.reconnects;
                if (!reconnect()) {
                    m_errors.add(QStringLiteral("no server to connect to again: ") + m_client.errorString());
                    return;
                }
            }
        }
        if (m_pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_random() % (2 * m_pauseMs)));
    }

    void end() { m_client.disconnect(); }

private:
    struct ConnectionLost {};

    bool logIn() {
        return m_client.connectTo(QStringLiteral("127.0.0.1"), m_port) && m_client.hello() &&
               m_client.login(QStringLiteral("admin"), QStringLiteral("demo")) == u"ok";
    }

    // Through a balancer, to whichever server is there; for up to a minute.
    bool reconnect() {
        for (int attempt = 0; attempt < 300; ++attempt) {
            m_client.disconnect();
            if (logIn()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    void checkConnection() {
        if (m_client.lostConnection()) throw ConnectionLost{};
    }

    void operation() {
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
    }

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
        checkConnection();
        if (a.kind != u"rows" && a.kind != u"done")
            m_errors.add(provider + QStringLiteral(": ") +
                         a.body.value(QStringLiteral("message")).toString());
        return a;
    }

    // The answer's serials, or nothing when the apply did not store.
    std::optional<QList<qint64>> apply(const QString& provider, const QCborArray& changes,
                                       const QCborMap& params) {
        ++m_t.applies;
        // Each apply with an identifier of its own, as the program sends them;
        // the same again when the step is done again.
        const QString applyId = QStringLiteral("%1-%2-%3").arg(m_t.mark).arg(m_step).arg(m_applyInStep++);
        const wire::Message a = m_client.apply(provider, changes, params, {}, applyId);
        checkConnection();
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
        open(QStringLiteral("DSP_KeepConnection"), {},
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
        const wire::Message begun = m_client.call(QStringLiteral("BeginTrans"));
        checkConnection();
        if (begun.kind != u"done") {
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
        checkConnection();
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
    qint64 m_steps = 0, m_step = 0;
    int m_applyInStep = 0;
};

// The rows in the database against the sessions' tallies: the number of
// differences, each told on stderr.
inline int compareWithTallies(db::Database& d, const std::vector<Tally>& tallies, qint64* journalRows,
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

} // namespace corvexa::test::soak
