// Data-check benchmark, run by hand: the checks of every category of both
// populations for organization 01 with about 50,000 current student members
// (demo records scaled up), run through the real windows against a server on
// SQLite: every statement, its rows and the report lines included.
// Usage: bench_datacheck [members]
#include "data/services.h"
#include "import/dlgdatacheck.h"
#include "loggedinmodule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

using namespace corvexa;
using namespace corvexa::client;

namespace {

qint64 count(testing::ServerFixture& server, const char* table) {
    return server
        .scalar(QStringLiteral("Select Count(*) from %1 where DZZ_ID='01'").arg(QLatin1String(table)))
        .toLongLong();
}

// A server on demo records whose organization 01 has at least the wanted
// current student members; the demo shares its scale out over five
// organizations, so a first try tells how far to scale it.
std::unique_ptr<testing::ServerFixture> serverWith(int wanted) {
    auto server = std::make_unique<testing::ServerFixture>();
    QString error;
    if (!server->start({}, &error, wanted)) {
        fprintf(stderr, "server: %s\n", qPrintable(error));
        return nullptr;
    }
    const qint64 first = count(*server, "Stud_XianYou");
    if (first <= 0 || first >= wanted) return server;
    server = std::make_unique<testing::ServerFixture>();
    if (!server->start({}, &error, int(qint64(wanted) * wanted / first) + 10)) {
        fprintf(stderr, "server: %s\n", qPrintable(error));
        return nullptr;
    }
    return server;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? atoi(argv[1]) : 50000;
    auto server = serverWith(wanted);
    if (!server) return 1;
    ScriptedMessageService messages;
    installMessageService(&messages);
    QTemporaryDir settings;
    auto dm =
        testing::startedModule(*server, settings.filePath(QStringLiteral("s.ini")), QStringLiteral("admin"));
    if (!dm) {
        fprintf(stderr, "cannot log in\n");
        return 1;
    }

    printf("organization 01: %lld current, %lld pre-review, %lld added, %lld left students; "
           "%lld current staff\n",
           count(*server, "Stud_XianYou"), count(*server, "Stud_YuSen"), count(*server, "Stud_XinZen"),
           count(*server, "Stud_JianSao"), count(*server, "Staff_XianYou"));
    const char* const categories[] = {"current", "pre-review", "added", "left"};
    const int repeats = 3;
    TDlgDataCheck students(*dm);
    TDlgDataCheckZG staff(*dm);
    for (DataCheckDialog* dialog :
         {static_cast<DataCheckDialog*>(&students), static_cast<DataCheckDialog*>(&staff)}) {
        for (int c = 0; c < 4; ++c) {
            double best = 1e300;
            for (int i = 0; i < repeats; ++i) {
                QElapsedTimer timer;
                timer.start();
                dialog->runChecks(CheckCategory(c));
                best = std::min(best, timer.nsecsElapsed() / 1e6);
            }
            printf("  %-9s %-10s %8.1f ms  (best of %d; report of %d lines)\n",
                   dialog == &staff ? "staff" : "students", categories[c], best, repeats,
                   dialog->memoResult->blockCount());
        }
    }
    // Where the time of the largest run goes: each statement with its rows
    // read, against the lines written into the window.
    printf("students, current, per check (statement and rows, no window):\n");
    const FieldTitles titles = readFieldTitles(*dm, dm->login.StudTabID);
    const DataCheckRun run(*dm, studentChecks(), CheckCurrent, titles);
    for (int step = 0; step < run.stepCount(); ++step) {
        int lines = 0;
        QElapsedTimer timer;
        timer.start();
        run.run(step, [&lines](const QString&) { ++lines; });
        printf("  %2d %8.1f ms  %5d lines\n", step + 1, timer.nsecsElapsed() / 1e6, lines);
    }
    return 0;
}
