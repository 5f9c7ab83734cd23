// Many-offices benchmark, run by hand: one office's work in a database that
// holds many organizations, against the same kind of office alone in a
// database of its own, both served at once and measured in alternation. For
// each: the member lists the program opens (current, pre-review, added and
// left members of both populations for the work year), a member found by
// name, two statistics wizards' statements (current members, and the year's
// added members, by sex per branch) and the data check of current students,
// all through the program's own data module.
// Usage: bench_offices BIG_URL BIG_LOGIN ALONE_URL ALONE_LOGIN [rounds=5]
//   (logins are the offices' users, password "demo")
#include "data/services.h"
#include "import/datachecks.h"
#include "loggedinmodule.h"
#include "query/templatesql.h"
#include "query/wizardparts.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace corvexa;
using namespace corvexa::client;

namespace {

// A server on the database; the address to log in to, empty on failure.
QString serve(const QString& url, QProcess& server) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                 {QStringLiteral("--db"), url, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("--port"), QString::number(port)});
    for (int i = 0; i < 600; ++i) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (s.waitForConnected(100)) return QStringLiteral("127.0.0.1:%1").arg(port);
        QThread::msleep(50);
    }
    return {};
}

struct Office {
    QString name;
    QProcess server;
    std::unique_ptr<TDM> dm;
    QString someName; // a member's name to look for
};

qint64 rowsOf(RecordSet& set) {
    return set.rowCount();
}

// The operations measured, each answering the rows it read.
struct Operation {
    const char* name;
    std::function<qint64(Office&)> run;
};

qint64 openLists(Office& o) {
    qint64 rows = 0;
    for (const char* name : {"CDS_XSXY_ALL", "CDS_XSYS_ALL", "CDS_XSXZ_ALL", "CDS_XSJS_ALL", "CDS_ZGXY_ALL",
                             "CDS_ZGYS_ALL", "CDS_ZGXZ_ALL", "CDS_ZGJS_ALL"}) {
        RecordSet& s = o.dm->set(QString::fromLatin1(name));
        s.close();
        s.setParam(QStringLiteral("ADZZ_ID"), o.dm->login.DZZ_ID);
        s.open();
        rows += rowsOf(s);
    }
    return rows;
}

qint64 findByName(Office& o) {
    // The find dialog's statement, the name matched in part.
    RecordSet& s = o.dm->CDS_Temp();
    o.dm->OpenSQL(
        s, QStringLiteral("Select A.DY_ID,A.Name,A.Sex,A.JiGuan,B.DZZ_ID,B.DZB_ID,C.DZZ_Name,D.ZB_Name  "
                          "from Stud_DYInfo A, Stud_XianYou B, DZZ_List C, DZB_XS D  where "
                          "A.DY_ID=B.DY_ID and B.DZZ_ID=C.DZZ_ID and B.DZB_ID=D.ZB_ID and  B.DZZ_ID=") +
               TDM::quoted(o.dm->login.DZZ_ID) + QStringLiteral(" and  A.Name Like ") +
               TDM::quoted(u'%' + o.someName + u'%'));
    return rowsOf(s);
}

qint64 statistics(Office& o, const char* code) {
    using namespace query;
    const MemberSubject* subject = memberSubject(QString::fromLatin1(code));
    const FieldMap map = memberStatsMap(*subject, readCatalogue(*o.dm, subject->population));
    StatsChoices c;
    c.group = QStringLiteral("性别");
    c.perBranch = true;
    c.scope.state = Scope::All;
    c.today = QDate::currentDate();
    c.dzzId = o.dm->login.DZZ_ID;
    RecordSet& s = o.dm->CDS_Temp();
    o.dm->OpenSQL(s, memberStatistics(*subject, map, c).sql);
    return rowsOf(s);
}

qint64 dataCheck(Office& o) {
    const FieldTitles titles = readFieldTitles(*o.dm, o.dm->login.StudTabID);
    const DataCheckRun run(*o.dm, studentChecks(), CheckCurrent, titles);
    qint64 lines = 0;
    for (int step = 0; step < run.stepCount(); ++step)
        run.run(step, [&lines](const QString&) { ++lines; });
    return lines;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5) {
        fprintf(stderr, "usage: bench_offices BIG_URL BIG_LOGIN ALONE_URL ALONE_LOGIN [rounds=5]\n");
        return 2;
    }
    const int rounds = argc > 5 ? atoi(argv[5]) : 5;
    ScriptedMessageService messages;
    installMessageService(&messages);
    QTemporaryDir dir;
    Office offices[2];
    for (int i = 0; i < 2; ++i) {
        Office& o = offices[i];
        o.name = QString::fromLocal8Bit(argv[1 + 2 * i]);
        const QString address = serve(o.name, o.server);
        o.dm = testing::dataModule(dir.filePath(QStringLiteral("s%1.ini").arg(i)));
        DirectLogin login(address, QString::fromLocal8Bit(argv[2 + 2 * i]), QStringLiteral("demo"),
                          QDate::currentDate().year());
        testing::NoShell shell;
        if (address.isEmpty() || !o.dm->startUp(login, shell)) {
            fprintf(stderr, "cannot log in to %s: %s\n", qPrintable(o.name), qPrintable(login.error()));
            for (const auto& shown : messages.shown())
                fprintf(stderr, "  %s\n", qPrintable(shown.text));
            return 1;
        }
        RecordSet& s = o.dm->CDS_Temp();
        o.dm->OpenSQL(s, QStringLiteral("Select Name from Stud_DYInfo where DY_ID=(Select Max(DY_ID) from "
                                        "Stud_XianYou where DZZ_ID=%1)")
                             .arg(TDM::quoted(o.dm->login.DZZ_ID)));
        o.someName = s.value(u"Name").text().left(2);
    }
    const Operation operations[] = {
        {"member lists (8 sets)", openLists},
        {"find a member by name", findByName},
        {"statistics: current students by sex", [](Office& o) { return statistics(o, "XS"); }},
        {"statistics: the year's added students", [](Office& o) { return statistics(o, "XSXZ"); }},
        {"data check, current students", dataCheck},
    };
    printf("| Operation | rows, office among many | rows, office alone | many (ms) | alone (ms) | ratio |\n"
           "|---|---|---|---|---|---|\n");
    bool all = true;
    for (const Operation& op : operations) {
        std::vector<double> times[2];
        qint64 rows[2] = {0, 0};
        try {
            for (int r = 0; r <= rounds; ++r) {
                for (int i = 0; i < 2; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    rows[i] = op.run(offices[i]);
                    if (r > 0) times[i].push_back(timer.nsecsElapsed() / 1e6); // the first warms up
                }
            }
        } catch (const std::exception& e) {
            fprintf(stderr, "%s: %s\n", op.name, e.what());
            return 1;
        }
        const double many = median(times[0]), alone = median(times[1]);
        all = all && many <= 1.2 * alone;
        printf("| %s | %lld | %lld | %.1f | %.1f | %.2f |\n", op.name, rows[0], rows[1], many, alone,
               many / alone);
    }
    printf("target: every ratio <= 1.2: %s\n", all ? "met" : "missed");
    for (Office& o : offices) {
        o.dm.reset();
        o.server.terminate();
        o.server.waitForFinished(5000);
    }
    return 0;
}
