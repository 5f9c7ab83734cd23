// Import benchmark, run by hand: a workbook of current student members
// (5,000 rows by default) imported end to end through the import window
// against a real server on SQLite: the workbook read, the rows checked, the
// records filled and stored in one transaction. Prints the reading alone (in
// the reader process, and in this one) and the whole import. With a
// PostgreSQL URL of an empty database, the demo records are migrated there and
// the server runs on it instead; its log (slow applies) shows where the time
// goes.
// Usage: bench_import [rows [postgresql://…]]
#include "data/services.h"
#include "import/formimport.h"
#include "importfixtures.h"
#include "loggedinmodule.h"
#include "office/workbookreader.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>

using namespace corvexa;
using namespace corvexa::client;

namespace {

QString serverProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-server");
}

// The fixture's records copied into the PostgreSQL database and a server on
// it; the address to log in to, empty on failure.
QString serveOnPostgres(testing::ServerFixture& fixture, const QString& url, QProcess& server) {
    fixture.stop();
    const QString from = QStringLiteral("sqlite:") + fixture.dir() + QStringLiteral("/records.sqlite");
    if (QProcess::execute(serverProgram(), {QStringLiteral("migrate"), QStringLiteral("--from"), from,
                                            QStringLiteral("--to"), url}) != 0)
        return {};
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(serverProgram(),
                 {QStringLiteral("--db"), url, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("--port"), QString::number(port)});
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (s.waitForConnected(100)) return QStringLiteral("127.0.0.1:%1").arg(port);
        QThread::msleep(50);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 5000;
    QTemporaryDir dir;
    testing::ServerFixture server;
    QString error;
    if (!server.start({}, &error, 0)) {
        fprintf(stderr, "server: %s\n", qPrintable(error));
        return 1;
    }
    ScriptedMessageService messages;
    installMessageService(&messages);
    setImportSettingsPath(dir.filePath(QStringLiteral("import.ini")));
    QString address = server.address();
    QProcess pgServer;
    if (argc > 2) address = serveOnPostgres(server, QString::fromLocal8Bit(argv[2]), pgServer);
    auto dm = testing::dataModule(dir.filePath(QStringLiteral("s.ini")));
    client::DirectLogin login(address, QStringLiteral("admin"), QStringLiteral("demo"), 2026);
    testing::NoShell shell;
    if (address.isEmpty() || !dm->startUp(login, shell)) {
        fprintf(stderr, "no server to import into\n");
        return 1;
    }

    const ImportWindow which = ImportWindow::XSImportEXL;
    const ImportKind& kind = importKind(which);
    TFormImport window(*dm, which,
                       {server.scalar(QStringLiteral("Select min(ZB_ID) from DZB_XS where DZZ_ID='01'")),
                        QStringLiteral("测试支部"),
                        {}});
    QStringList fields;
    for (int r = 0; r < window.grid()->rowCount(); ++r) {
        fields << window.grid()->item(r, 0)->text();
        window.setColumnEntry(fields.last(), columnLetter(r + 1));
    }
    QList<testing::SheetRow> sheet;
    for (int i = 1; i <= rows; ++i)
        sheet << testing::validImportRow(*dm, kind, i);
    const QString path = dir.filePath(QStringLiteral("members.xlsx"));
    testing::writeImportXlsx(path, fields, sheet, kind.firstRow);
    window.chooseWorkbook(path);
    window.sheets()->setCurrentIndex(window.sheets()->findText(QStringLiteral("党员")));
    window.firstRow()->setValue(kind.firstRow);
    window.lastRow()->setValue(kind.firstRow + rows - 1);

    // Read as the import reads it (in the reader process) and, for the
    // difference, in this process.
    QElapsedTimer timer;
    timer.start();
    office::WorkbookReader reader;
    reader.open(path);
    const qint64 reading = timer.elapsed();
    const QString readerProcess = office::WorkbookReader::readerProcess();
    office::WorkbookReader::setReaderProcess({});
    timer.restart();
    reader.open(path);
    const qint64 readingHere = timer.elapsed();
    office::WorkbookReader::setReaderProcess(readerProcess);

    messages.script({MessageAnswer::Yes});
    timer.restart();
    window.actImport->trigger();
    const qint64 whole = timer.elapsed();
    const QString said = messages.shown().isEmpty() ? QString() : messages.shown().last().text;
    printf("rows %d: workbook read %lld ms (in this process %lld ms), whole import %lld ms\n%s\n", rows,
           reading, readingHere, whole, qPrintable(said));
    pgServer.terminate();
    pgServer.waitForFinished(5000);
    return said.startsWith(QString::number(rows)) ? 0 : 1;
}
