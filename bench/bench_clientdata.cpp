// Client data-core benchmark, run by hand: the organization-wide current
// student members (about 20,000 rows by default) read through the record-set
// layer and shown, timed in steps:
//   wire    request sent until the last byte of the answer is in (the
//           server's query and encoding included),
//   decode  the answer's frames parsed and their rows typed into the record set,
//   open    both as the program does them: the connection decodes each part of
//           the answer while the server still sends the rest,
//   fill    the program's list view filled with the members' keys (its
//           columns fitted to their first rows), as the member frames fill it,
//   shown   the list's first paint at a window's size (the texts of the rows
//           in sight computed),
//   sort    a header click on the name column (all texts read, reordered),
//   and, for comparison, every cell's display text through the grids' model.
// The figures are printed as one table beside their targets.
// Usage: bench_clientdata [rows]
#include "data/catalogue.h"
#include "data/connection.h"
#include "data/listview.h"
#include "data/recordsetmodel.h"
#include "db/sqlitedatabase.h"
#include "demo/demodata.h"
#include "sql/schema.h"
#include "sql/translator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cstdio>

using namespace corvexa;
using namespace corvexa::client;

namespace {

qint64 organizationRows(const QString& path) {
    db::SqliteDatabase d;
    d.open(path);
    sql::Translator tr(sql::Schema::standard(), sql::Backend::SQLite);
    auto r = d.run(*tr.translate(QStringLiteral("Select Count(*) from Stud_XianYou where DZZ_ID='01'")));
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

// The bytes of one answer, its parts included: frames are read until one
// that is not a part (whose payload begins {"kind": "part", ...}).
QByteArray answerBytes(QTcpSocket& socket) {
    static const QByteArray partStart = QByteArray("\xa3\x64kind\x64") + wire::kPartKind.data();
    QByteArray received;
    qsizetype frameStart = 0;
    for (;;) {
        while (received.size() - frameStart >= wire::kHeaderBytes) {
            const qsizetype end =
                frameStart + wire::kHeaderBytes + qFromBigEndian<quint32>(received.constData() + frameStart);
            if (received.size() < end) break;
            const bool part = received.mid(frameStart + wire::kHeaderBytes, partStart.size()) == partStart;
            if (!part) return received;
            frameStart = end;
        }
        if (!socket.waitForReadyRead(60000)) return {};
        received += socket.readAll();
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    // The demo shares its scale out over five organizations; scale it so that
    // organization 01 alone has the wanted rows.
    if (!writeDemo(path, wanted)) return 1;
    const qint64 first = organizationRows(path);
    if (first > 0 && first < wanted) {
        if (!writeDemo(path, int(qint64(wanted) * wanted / first) + 10)) return 1;
    }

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

    ServerConnection connection;
    try {
        connection.connectTo(QStringLiteral("127.0.0.1:%1").arg(port));
        if (connection.login(QStringLiteral("admin"), QStringLiteral("demo")) != LoginResult::Ok) {
            fprintf(stderr, "cannot log in\n");
            return 1;
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Catalogue catalogue(&connection, [] { return QStringLiteral("01"); });
    RecordSet& branches = catalogue[u"CDS_XS_DZB"];
    branches.setParam(QStringLiteral("ADZZ_ID"), QStringLiteral("01"));
    branches.open();
    RecordSet& members = catalogue[u"CDS_XSXY_ALL"];
    RecordSetModel model(&members,
                         {QStringLiteral("DY_ID"), QStringLiteral("Name"), QStringLiteral("Sex"),
                          QStringLiteral("ChuShengRQ"), QStringLiteral("Age"), QStringLiteral("DangYuanLX"),
                          QStringLiteral("RuDangRQ"), QStringLiteral("ZuanYe"), QStringLiteral("BanJi"),
                          QStringLiteral("ZB_Name")});
    QCborMap params;
    params.insert(QStringLiteral("ADZZ_ID"), QStringLiteral("01"));

    const int repeats = 5;
    double wireMs = 1e300, decodeMs = 1e300, openMs = 1e300, modelMs = 1e300, listMs = 1e300, shownMs = 1e300,
           sortMs = 1e300;
    qsizetype bytes = 0;
    int rows = 0;
    QElapsedTimer timer;
    ListView list;
    list.resize(1000, 700);
    for (int i = 0; i < repeats; ++i) {
        // The request written straight to the connection's socket, so that
        // the bytes' arrival and their decoding are timed apart.
        QCborMap body;
        body.insert(QStringLiteral("provider"), QStringLiteral("DSP_XSXY_ALL"));
        body.insert(QStringLiteral("params"), params);
        QTcpSocket& socket = connection.client().socket();
        timer.restart();
        socket.write(wire::encodeFrame({QStringLiteral("open"), 1000 + i, body}));
        socket.flush();
        const QByteArray received = answerBytes(socket);
        if (received.isEmpty()) {
            fprintf(stderr, "no answer\n");
            return 1;
        }
        wireMs = std::min(wireMs, timer.nsecsElapsed() / 1e6);
        bytes = received.size();

        timer.restart();
        wire::FrameDecoder decoder;
        decoder.feed(received);
        wire::Message answer;
        std::optional<wire::RowSet> gathered;
        for (;;) {
            std::optional<wire::RowSet> part;
            if (!decoder.next(answer, part) || !part || !wire::appendPart(gathered, std::move(*part))) {
                fprintf(stderr, "bad frame: %s\n", qPrintable(decoder.errorText()));
                return 1;
            }
            if (answer.kind != wire::kPartKind) break;
        }
        members.load(ServerConnection::decodeRows(answer, std::move(gathered)));
        decodeMs = std::min(decodeMs, timer.nsecsElapsed() / 1e6);

        timer.restart();
        members.load(connection.open(QStringLiteral("DSP_XSXY_ALL"), params, {}));
        openMs = std::min(openMs, timer.nsecsElapsed() / 1e6);
        rows = members.rowCount();
        if (list.model()->columnCount() == 0) {
            // The columns of the list: the model's, once the set has its fields.
            QList<ListViewColumn> columns;
            for (int c = 0; c < model.columnCount(); ++c) {
                const QString field = members.field(model.fieldOfColumn(c)).name;
                columns << ListViewColumn::ofField(field, members, QStringLiteral("DY_ID"), field,
                                                   field == u"Age");
            }
            list.setColumns(columns);
        }

        timer.restart();
        qsizetype chars = 0;
        for (int r = 0; r < model.rowCount(); ++r) {
            for (int c = 0; c < model.columnCount(); ++c)
                chars += model.data(model.index(r, c)).toString().size();
        }
        modelMs = std::min(modelMs, timer.nsecsElapsed() / 1e6);
        if (chars == 0) fprintf(stderr, "no text\n");

        timer.restart();
        const int idField = members.requireField(u"DY_ID");
        QStringList ids;
        ids.reserve(members.rowCount());
        for (int r = 0; r < members.rowCount(); ++r)
            ids << members.displayText(r, idField);
        list.setKeys(ids);
        listMs = std::min(listMs, timer.nsecsElapsed() / 1e6);
        if (list.rowCount() != rows || list.model()->columnCount() != model.columnCount())
            fprintf(stderr, "list has %d rows, %d columns\n", list.rowCount(), list.model()->columnCount());

        timer.restart();
        const QPixmap shown = list.grab();
        shownMs = std::min(shownMs, timer.nsecsElapsed() / 1e6);
        if (shown.isNull()) fprintf(stderr, "nothing shown\n");

        timer.restart();
        list.sortBy(1);
        sortMs = std::min(sortMs, timer.nsecsElapsed() / 1e6);
    }
    printf("\n| Figure (best of %d) | SQLite | Target |\n|---|---|---|\n", repeats);
    printf("| CDS_XSXY_ALL, %d rows x %d fields, %lld bytes: wire | %.1f ms | |\n", rows,
           members.fieldCount(), qlonglong(bytes), wireMs);
    printf("| decode into the record set | %.1f ms | |\n", decodeMs);
    printf("| wire + decode as the program reads it (parts decoded while the rest comes) | %.1f ms | as "
           "small as "
           "possible |\n",
           openMs);
    printf("| fill: the list view filled with %d members' keys | %.1f ms | |\n", rows, listMs);
    printf("| shown: the list's first paint at 1000 x 700 | %.1f ms | |\n", shownMs);
    printf("| end to end (open + fill + shown) | %.1f ms | <= 300 ms |\n", openMs + listMs + shownMs);
    printf("| for comparison: a header click sorting the %d rows by name | %.1f ms | |\n", rows, sortMs);
    printf("| for comparison: display text of all %d cells through the grids' item model | %.1f ms | |\n",
           rows * model.columnCount(), modelMs);
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
