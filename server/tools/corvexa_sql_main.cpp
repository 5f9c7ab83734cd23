// corvexa-sql: runs one statement of the records' dialect, through a running
// server (--host) or directly against a database file (--db).
// Prints a header line and one tab-separated line per row; errors go to stderr.
#include "common/blockingclient.h"
#include "common/wire.h"
#include "db/database.h"
#include "sql/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace corvexa;

namespace {

// Shared by both paths so remote and direct runs print the same cells: null is an empty cell,
// date-times use a fixed second-precision form, booleans print as 1 or 0, and anything else uses
// QVariant's own text.
QString cellText(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// Returns the process exit code: 0 on success, 1 after printing the reason to stderr when
// connecting, the hello exchange, login, opening or decoding fails.
int runRemote(const QString& host, quint16 port, const wire::TlsOptions& tls, const QString& user,
              const QString& password, const QString& text) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    wire::BlockingClient c(60000);
    if (!c.connectTo(host, port, tls)) {
        err << "cannot connect to " << host << ':' << port << ": " << c.errorString() << Qt::endl;
        return 1;
    }
    // For a reply of an unexpected kind: prints its "message" field and yields exit code 1.
    auto fail = [&](const wire::Message& m) {
        err << m.body.value(QStringLiteral("message")).toString() << Qt::endl;
        return 1;
    };
    QCborMap hello;
    hello.insert(QStringLiteral("version"), wire::kProtocolVersion);
    // The hello exchange must precede login; any reply kind other than "hello" means
    // kProtocolVersion was not accepted.
    if (const wire::Message answer = c.request(QStringLiteral("hello"), hello); answer.kind != u"hello") {
        err << "the server refused protocol version " << wire::kProtocolVersion << ": "
            << answer.body.value(QStringLiteral("message")).toString() << Qt::endl;
        return 1;
    }
    if (const QString result = c.login(user, password); result != u"ok") {
        err << "login refused: " << result << Qt::endl;
        return 1;
    }
    // The statement travels as the argument of opening the "DSP_SQLResult" set; a statement
    // without a result set answers "done", and then nothing is printed, not even a header.
    auto rows = c.open(QStringLiteral("DSP_SQLResult"), {}, text);
    if (rows.kind == u"done") return 0;
    if (rows.kind != u"rows") return fail(rows);
    QString error;
    // A failed decode gives an empty result and writes the reason into error.
    auto set = wire::decodeRowSet(rows.body.value(QStringLiteral("rows")), &error);
    if (!set) {
        err << error << Qt::endl;
        return 1;
    }
    QStringList header;
    for (const auto& col : set->columns)
        header << col.name;
    out << header.join(u'\t') << Qt::endl;
    for (const auto& row : set->rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << cellText(v.toVariant());
        out << cells.join(u'\t') << Qt::endl;
    }
    return 0;
}

} // namespace

// --host chooses the remote path and ignores --db, --limit and --translate there; otherwise the
// statement is translated locally and, unless --translate is given, run on the database. Exit
// codes: 0 success, 1 for a translation, open or run failure, 2 for a missing required option.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvexa-sql"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs a statement against a Corvexa database."));
    parser.addHelpOption();
    QCommandLineOption dbOption(QStringLiteral("db"),
                                QStringLiteral("Database: sqlite:PATH or postgresql://user@host:port/db."),
                                QStringLiteral("db"));
    QCommandLineOption execOption(QStringList{QStringLiteral("e"), QStringLiteral("execute")},
                                  QStringLiteral("Statement to run."), QStringLiteral("sql"));
    QCommandLineOption showOption(QStringLiteral("translate"), QStringLiteral("Print the backend SQL only."));
    QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server host."),
                                  QStringLiteral("host"));
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Server port (211)."),
                                  QStringLiteral("port"), QStringLiteral("211"));
    QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Login name."),
                                  QStringLiteral("user"));
    QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Password."),
                                      QStringLiteral("password"));
    // Direct access is the administrator's and unlimited; this shows what a session would get.
    QCommandLineOption limitOption(
        QStringLiteral("limit"),
        QStringLiteral("With --db: limit the statement as the server limits a session of this organization "
                       "and user (e.g. 02,6)."),
        QStringLiteral("dzz,user"));
    QCommandLineOption tlsOption(QStringLiteral("tls"),
                                 QStringLiteral("With --host: encrypt, trusting the system's authorities."));
    QCommandLineOption caOption(QStringLiteral("tls-ca"),
                                QStringLiteral("With --host: encrypt; the server's certificate is signed by "
                                               "one of these authorities (PEM)."),
                                QStringLiteral("file"));
    QCommandLineOption pinOption(QStringLiteral("tls-cert"),
                                 QStringLiteral("With --host: encrypt; the server must show this very "
                                                "certificate (PEM)."),
                                 QStringLiteral("file"));
    parser.addOptions({dbOption, execOption, showOption, hostOption, portOption, userOption, passwordOption,
                       limitOption, tlsOption, caOption, pinOption});
    parser.process(app);
    if (parser.isSet(hostOption)) {
        wire::TlsOptions tls;
        tls.caFile = parser.value(caOption);
        tls.pinFile = parser.value(pinOption);
        // Giving a CA file or a certificate to match turns encryption on even without --tls.
        tls.enabled = parser.isSet(tlsOption) || !tls.caFile.isEmpty() || !tls.pinFile.isEmpty();
        // The port text goes through toUInt, so non-numeric text becomes 0, and the cast keeps
        // only the low 16 bits.
        return runRemote(parser.value(hostOption), quint16(parser.value(portOption).toUInt()), tls,
                         parser.value(userOption), parser.value(passwordOption), parser.value(execOption));
    }

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString text = parser.value(execOption);
    const QString url = parser.value(dbOption);
    // Chosen from the URL's form alone, before anything is opened; an empty --db therefore
    // translates for SQLite, which is why --translate needs no database.
    const sql::Backend backend = db::isPostgresUrl(url) ? sql::Backend::PostgreSQL : sql::Backend::SQLite;
    sql::Translator translator(sql::Schema::standard(), backend);
    sql::TranslateOptions options;
    if (parser.isSet(limitOption)) {
        // "--limit 02,6" gives organization "02" and user 6; a missing user part defaults to -1,
        // and a non-numeric one becomes 0 through toLongLong.
        const QStringList parts = parser.value(limitOption).split(u',');
        options.limit = {parts.value(0).trimmed(),
                         parts.value(1, QStringLiteral("-1")).trimmed().toLongLong()};
        if (!options.limit.active()) {
            err << "--limit needs an organization, e.g. --limit 02,6" << Qt::endl;
            return 2;
        }
    }
    // Translation precedes any opening, so dialect errors are reported, and --translate answered,
    // without a database; describe gets the text so it can refer into the statement.
    sql::Translation t = translator.translateUncached(text, options);
    if (!t.ok) {
        err << t.error.describe(text) << Qt::endl;
        return 1;
    }
    if (parser.isSet(showOption)) {
        out << t.sql << Qt::endl;
        return 0;
    }
    if (url.isEmpty()) {
        err << "--db sqlite:PATH or --db postgresql://... is required" << Qt::endl;
        return 2;
    }
    QString error;
    auto database = db::openDatabase(url, &error);
    // The standard schema is created on every run before the statement; createSchema is skipped
    // when opening failed, and either failure prints the reason written into error.
    if (!database || !database->createSchema(sql::Schema::standard(), &error)) {
        err << error << Qt::endl;
        return 1;
    }
    db::QueryResult r = database->run(t);
    if (!r.ok) {
        err << r.error << Qt::endl;
        return 1;
    }
    // Only statements translated as queries print a header and rows; other statements succeed
    // silently, as "done" does on the remote path.
    if (t.isQuery) {
        QStringList header;
        for (const auto& c : r.columns)
            header << c.name;
        out << header.join(u'\t') << Qt::endl;
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const auto& v : row)
                cells << cellText(v);
            out << cells.join(u'\t') << Qt::endl;
        }
    }
    return 0;
}
