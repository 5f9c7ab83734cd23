// Data-check benchmark, run by hand: the checks of every category of both
// populations for organization 01 with about 50,000 current student members
// (demo records scaled up), run through the real windows against a server on
// SQLite: every statement, its rows and the report lines included.
// Usage: bench_datacheck [members]
#include "data/datamodule.h"
#include "data/services.h"
#include "db/sqlitedatabase.h"
#include "demo/demodata.h"
#include "import/dlgdatacheck.h"
#include "sql/schema.h"
#include "sql/translator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace corvexa;
using namespace corvexa::client;

namespace {

qint64 count(const QString& path, const char* table) {
    db::SqliteDatabase d;
    d.open(path);
    sql::Translator tr(sql::Schema::standard(), sql::Backend::SQLite);
    auto r = d.run(
        *tr.translate(QStringLiteral("Select Count(*) from %1 where DZZ_ID='01'").arg(QLatin1String(table))));
    return r.ok && !r.rows.empty() ? r.rows.front().front().toLongLong() : 0;
}

bool writeDemo(const QString& path, int scale) {
    QFile::remove(path);
    db::SqliteDatabase d;
    QString error;
    if (!d.open(path, &error) || !d.createSchema(sql::Schema::standard(), &error) ||
        !demo::populate(d, {scale, QDate::currentDate()}, &error)) {
        fprintf(stderr, "demo data: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

class NoShell : public ShellStep {
public:
    void createMainWindow(TDM&) override {}
    void setStatus(const QString&, const QString&, const QString&) override {}
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    // The demo shares its scale out over five organizations; scale it so that
    // organization 01 alone has the wanted current student members.
    if (!writeDemo(path, wanted)) return 1;
    const qint64 first = count(path, "Stud_XianYou");
    if (first > 0 && first < wanted && !writeDemo(path, int(qint64(wanted) * wanted / first) + 10)) return 1;

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server"),
                 {QStringLiteral("--db"), QStringLiteral("sqlite:") + path, QStringLiteral("--listen"),
                  QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)});
    server.waitForStarted();
    QThread::msleep(500);

    ScriptedMessageService messages;
    installMessageService(&messages);
    QTemporaryDir settings;
    TDM dm(std::make_unique<SettingsStore>(settings.filePath(QStringLiteral("s.ini"))));
    DirectLogin login(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("admin"),
                      QStringLiteral("demo"), QDate::currentDate().year());
    NoShell shell;
    if (!dm.startUp(login, shell)) {
        fprintf(stderr, "cannot log in: %s\n", qPrintable(login.error()));
        return 1;
    }

    printf("organization 01: %lld current, %lld pre-review, %lld added, %lld left students; "
           "%lld current staff\n",
           count(path, "Stud_XianYou"), count(path, "Stud_YuSen"), count(path, "Stud_XinZen"),
           count(path, "Stud_JianSao"), count(path, "Staff_XianYou"));
    const char* const categories[] = {"current", "pre-review", "added", "left"};
    const int repeats = 3;
    TDlgDataCheck students(dm);
    TDlgDataCheckZG staff(dm);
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
    const FieldTitles titles = readFieldTitles(dm, dm.login.StudTabID);
    const DataCheckRun run(dm, studentChecks(), CheckCurrent, titles);
    for (int step = 0; step < run.stepCount(); ++step) {
        int lines = 0;
        QElapsedTimer timer;
        timer.start();
        run.run(step, [&lines](const QString&) { ++lines; });
        printf("  %2d %8.1f ms  %5d lines\n", step + 1, timer.nsecsElapsed() / 1e6, lines);
    }
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
