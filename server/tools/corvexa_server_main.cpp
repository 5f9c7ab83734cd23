// corvexa-server: the application server of the records system.
//   corvexa-server [--config FILE] [--db URL] [--listen ADDRESS] [--port 211] [--statement-timeout 30]
//                  [--workers N] [--db-connections N] [--idle-transaction-timeout 60] [--login-timeout 10]
//                  [--unauthenticated-per-address 32] [--memory-budget 256]
//                  [--tls-cert FILE --tls-key FILE [--require-tls]]
//   corvexa-server init --db URL [--demo] [--demo-scale N] [--demo-offices K]
//   corvexa-server migrate --from URL --to URL
//   corvexa-server backup --db URL --to FILE|FOLDER [--keep N]
//   corvexa-server audit --db URL [--since DATE] [--org ID] [--table T]
//   corvexa-server users --db URL list|add|disable|enable|grant|revoke|reset-password ...
// URL is sqlite:PATH or postgresql://user@host:port/database.
#include "configfile.h"
#include "core/passwords.h"
#include "core/useraccounts.h"
#include "db/audit.h"
#include "db/backup.h"
#include "db/migrate.h"
#include "demo/demodata.h"
#include "net/tcpserver.h"
#include "sql/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>

using namespace corvexa;

namespace {
// Writes each message as one line on standard error: ISO time with milliseconds, the level, then
// the text. Info messages keep the default "info", and fatal messages are logged as "error". The
// stream is flushed after every line so each line appears at once, even when standard error is
// redirected to a file.
void logLine(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const char* level = "info";
    switch (type) {
    case QtWarningMsg:
        level = "warning";
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        level = "error";
        break;
    case QtDebugMsg:
        level = "debug";
        break;
    case QtInfoMsg:
        break;
    }
    fprintf(stderr, "%s %s %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)), level,
            qPrintable(message));
    fflush(stderr);
}

// Opens the database, creates the standard schema, then converts stored passwords, stopping at the
// first failure. The failure is logged with the URL and the caller gets null. init, the target of
// migrate, users and the server itself start through here. The plain openers in audit and
// migrate's source do not create or change the schema.
std::unique_ptr<db::Database> openWithSchema(const QString& url) {
    QString error;
    auto database = db::openDatabase(url, &error);
    if (!database || !database->createSchema(sql::Schema::standard(), &error) ||
        !server::convertPasswords(*database, &error)) {
        qCritical("database %s: %s", qPrintable(url), qPrintable(error));
        return nullptr;
    }
    return database;
}

int init(const QString& url, bool demo, const demo::DemoOptions& options) {
    auto database = openWithSchema(url);
    if (!database) return 1;
    if (demo) {
        // A translator for the database's own backend turns the dialect's Count statement into
        // that backend's SQL.
        sql::Translator translator(sql::Schema::standard(), database->backend());
        auto count =
            database->run(*translator.translate(QStringLiteral("Select Count(*) as N from DZZ_List")));
        // Demo data goes only into an empty database: a failed count is refused just like a
        // non-zero one. For example, a database already holding one DZZ_List row gives 1 and the
        // command exits 1.
        if (!count.ok || count.rows.at(0).at(0).toLongLong() != 0) {
            qCritical("database %s already holds records; demo data goes into a new database only",
                      qPrintable(url));
            return 1;
        }
        QString error;
        if (!demo::populate(*database, options, &error)) {
            qCritical("demo data: %s", qPrintable(error));
            return 1;
        }
        // After a bulk load, PostgreSQL's VACUUM (ANALYZE) refreshes the planner's statistics.
        // SQLite gets no such step here.
        if (database->backend() == sql::Backend::PostgreSQL)
            database->exec(QStringLiteral("VACUUM (ANALYZE)"));
        qInfo("demo records written");
    }
    qInfo("database %s ready", qPrintable(url));
    return 0;
}

// Opens the database without openWithSchema, so printing the audit never creates tables. An open
// failure and a print failure share one message built from error.
int printAudit(const QString& url, const db::AuditFilter& filter) {
    QString error;
    auto database = db::openDatabase(url, &error);
    QTextStream out(stdout);
    if (!database || !db::printAudit(*database, filter, out, &error)) {
        qCritical("audit: %s", qPrintable(error));
        return 1;
    }
    return 0;
}

int migrate(const QString& fromUrl, const QString& toUrl) {
    QString error;
    // The source is opened as it is, while the target goes through openWithSchema so its tables
    // exist before copyDatabase writes rows into them.
    auto from = db::openDatabase(fromUrl, &error);
    if (!from) {
        qCritical("database %s: %s", qPrintable(fromUrl), qPrintable(error));
        return 1;
    }
    auto to = openWithSchema(toUrl);
    if (!to) return 1;
    qint64 total = 0;
    const bool ok =
        db::copyDatabase(*from, *to, sql::Schema::standard(), &error, [&](const QString& table, qint64 rows) {
            total += rows;
            if (rows) qInfo("%s: %lld rows", qPrintable(table), rows);
        });
    if (!ok) {
        qCritical("migration failed, nothing was written: %s", qPrintable(error));
        return 1;
    }
    qInfo("%lld rows copied from %s to %s", total, qPrintable(fromUrl), qPrintable(toUrl));
    return 0;
}
// corvexa-server users ACTION [NAME [ORG] [RIGHT...]] [--password P]: the
// password, where one is needed, from --password or else the first line of
// standard input (so that it need not show in the list of processes).
int users(const QString& url, const QStringList& args, const QString& givenPassword, bool passwordGiven) {
    auto database = openWithSchema(url);
    if (!database) return 1;
    server::UserAccounts accounts(*database);
    const QString action = args.value(0);
    const QString name = args.value(1);
    // The password is read only when an action calls this, so list, disable, enable, grant and
    // revoke never wait on standard input. Only the first line of input is taken.
    const auto password = [&] {
        if (passwordGiven) return givenPassword;
        QTextStream in(stdin);
        return in.readLine();
    };
    bool ok = false;
    // list is the one action that needs no login name. It returns before the name check.
    if (action == u"list") {
        QTextStream out(stdout);
        accounts.list(out);
        return 0;
    }
    // Exit code 2 marks wrong usage and 1 a failed action, here and in the other commands.
    if (name.isEmpty()) {
        qCritical("users %s needs a login name", qPrintable(action));
        return 2;
    }
    if (action == u"add") {
        if (args.size() < 3) {
            qCritical("users add NAME ORG [RIGHT...] (rights: %s)",
                      qPrintable(server::UserAccounts::rightNames().join(u", ")));
            return 2;
        }
        // args[2] is the organization, and any further words are rights, possibly none.
        ok = accounts.add(name, args[2], args.mid(3), password());
    } else if (action == u"disable" || action == u"enable") {
        // One call serves both actions, and the flag says which: enable gives true, disable gives
        // false.
        ok = accounts.setUsable(name, action == u"enable");
    } else if (action == u"grant" || action == u"revoke") {
        ok = accounts.setRights(name, args.mid(2), action == u"grant");
    } else if (action == u"reset-password") {
        ok = accounts.resetPassword(name, password());
    } else {
        qCritical("users list|add|disable|enable|grant|revoke|reset-password");
        return 2;
    }
    if (!ok) {
        qCritical("users %s: %s", qPrintable(action), qPrintable(accounts.error()));
        return 1;
    }
    qInfo("users %s %s: done", qPrintable(action), qPrintable(name));
    return 0;
}

// Into a file, or into a folder where only the newest copies are kept.
int backup(const QString& url, const QString& to, const QString& keepText) {
    // keepText defaults to "0". A non-number or a negative count is a usage error, and so is a
    // missing --to.
    bool keepOk = false;
    const int keep = keepText.toInt(&keepOk);
    if (to.isEmpty() || !keepOk || keep < 0) {
        qCritical("backup needs --to FILE or --to FOLDER [--keep N]");
        return 2;
    }
    // Folder mode is chosen only when --to names an existing folder. Any other path is taken as
    // the new backup file.
    const bool intoFolder = QFileInfo(to).isDir();
    // --keep 0 means keep every copy, so it is allowed with a file. Any positive count needs a
    // folder.
    if (keep > 0 && !intoFolder) {
        qCritical("--keep needs --to FOLDER, an existing folder");
        return 2;
    }
    // written starts as the target file. In folder mode backupIntoFolder can replace it with the
    // file it made, which the success line then names.
    QString error, written = to;
    const bool ok = intoFolder ? db::backupIntoFolder(url, to, keep, &written, &error)
                               : db::backupDatabase(url, to, &error);
    if (!ok) {
        qCritical("backup failed: %s", qPrintable(error));
        return 1;
    }
    qInfo("%s copied into %s", qPrintable(url), qPrintable(written));
    return 0;
}

// Each session holds its socket and its database files (SQLite: the file,
// its write-ahead log and shared memory), so 400 sessions need more than the
// usual soft limit of 1024 descriptors: take what the system allows.
void raiseDescriptorLimit() {
    // Raises the soft limit to the hard one. Nothing is done when the limits cannot be read or the
    // soft limit is already at or above the hard one. A failed raise only warns, and the server
    // still starts.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qWarning("cannot raise the limit of open files: %s", strerror(errno));
}

} // namespace

int main(int argc, char** argv) {
    // The handler is installed before QCoreApplication is built, so every message from then on
    // gets the time-and-level format.
    qInstallMessageHandler(logLine);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvexa-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvexa application server."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("init: create the database and exit; "
                       "migrate: copy --from into an empty --to and exit; "
                       "backup: copy --db into a new SQLite file --to while it is in use; "
                       "audit: print the changes sessions made; "
                       "users: list|add|disable|enable|grant|revoke|reset-password login accounts."));
    // Without --db, every command uses the SQLite file corvexa.sqlite in the working directory.
    QCommandLineOption dbOption(QStringLiteral("db"),
                                QStringLiteral("Database: sqlite:PATH or postgresql://user@host:port/db."),
                                QStringLiteral("url"), QStringLiteral("sqlite:corvexa.sqlite"));
    QCommandLineOption fromOption(QStringLiteral("from"), QStringLiteral("migrate: the database to copy."),
                                  QStringLiteral("url"));
    QCommandLineOption toOption(QStringLiteral("to"),
                                QStringLiteral("migrate: the new, empty database; backup: the new file."),
                                QStringLiteral("url"));
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (211)."),
                                  QStringLiteral("port"), QStringLiteral("211"));
    QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("address"), QStringLiteral("0.0.0.0"));
    QCommandLineOption demoOption(QStringLiteral("demo"),
                                  QStringLiteral("init: fill a new database with demo records."));
    QCommandLineOption scaleOption(
        QStringLiteral("demo-scale"),
        QStringLiteral("init: demo records with N current student members (benchmarks)."),
        QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption officesOption(
        QStringLiteral("demo-offices"),
        QStringLiteral("init: demo records of K organizations, each like one of the five colleges in turn "
                       "(benchmarks of many offices; 0: the five)."),
        QStringLiteral("K"), QStringLiteral("0"));
    QCommandLineOption failuresOption(
        QStringLiteral("login-failures"),
        QStringLiteral("Failed logins within a minute that pause a login name or address for a minute "
                       "(5; 0: never)."),
        QStringLiteral("N"), QStringLiteral("5"));
    QCommandLineOption timeoutOption(
        QStringLiteral("statement-timeout"),
        QStringLiteral("Seconds a client's statement may run before it is stopped (30; 0: no limit)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    QCommandLineOption workersOption(
        QStringLiteral("workers"),
        QStringLiteral("Threads that answer requests (0: per core, 1 with SQLite and 4 with PostgreSQL); "
                       "more are added while statements run long."),
        QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption connectionsOption(
        QStringLiteral("db-connections"),
        QStringLiteral("Database connections the sessions share (0: four per core); a session holds one "
                       "only while a request of it runs or its transaction is open."),
        QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption idleTransactionOption(
        QStringLiteral("idle-transaction-timeout"),
        QStringLiteral("Seconds a transaction may wait for its client's next request before it is rolled "
                       "back (60; 0: never)."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    QCommandLineOption loginTimeoutOption(
        QStringLiteral("login-timeout"),
        QStringLiteral("Seconds a connection may take to log in before it is closed (10; 0: never)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    QCommandLineOption unauthenticatedOption(
        QStringLiteral("unauthenticated-per-address"),
        QStringLiteral("Connections from one address that may be open without a login (32; 0: any number)."),
        QStringLiteral("N"), QStringLiteral("32"));
    QCommandLineOption budgetOption(
        QStringLiteral("memory-budget"),
        QStringLiteral("MiB the server may hold for all clients together in frames read in part and answers "
                       "not yet read (256)."),
        QStringLiteral("MiB"), QStringLiteral("256"));
    QCommandLineOption certOption(QStringLiteral("tls-cert"),
                                  QStringLiteral("PEM certificate (chain) for encrypted connections."),
                                  QStringLiteral("file"));
    QCommandLineOption keyOption(QStringLiteral("tls-key"),
                                 QStringLiteral("PEM private key of --tls-cert, unencrypted."),
                                 QStringLiteral("file"));
    QCommandLineOption requireTlsOption(QStringLiteral("require-tls"),
                                        QStringLiteral("Refuse connections that are not encrypted."));
    QCommandLineOption sinceOption(QStringLiteral("since"),
                                   QStringLiteral("audit: changes on or after this day (yyyy-mm-dd)."),
                                   QStringLiteral("date"));
    QCommandLineOption orgOption(QStringLiteral("org"), QStringLiteral("audit: one organization's changes."),
                                 QStringLiteral("id"));
    QCommandLineOption tableOption(QStringLiteral("table"), QStringLiteral("audit: one table's changes."),
                                   QStringLiteral("name"));
    QCommandLineOption passwordOption(
        QStringLiteral("password"),
        QStringLiteral("users add, reset-password: the password (else read from standard input)."),
        QStringLiteral("password"));
    QCommandLineOption keepOption(QStringLiteral("keep"),
                                  QStringLiteral("backup into a folder: keep the newest N copies (0: all)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Read options from FILE, one \"name = value\" a line; the command line wins."),
        QStringLiteral("file"));
    // --config is left out of this list and added separately below. The set of names a
    // configuration file may use is built from this list only, so a file cannot name another file.
    const QList<QCommandLineOption> options = {dbOption,           fromOption,
                                               toOption,           portOption,
                                               listenOption,       demoOption,
                                               scaleOption,        failuresOption,
                                               timeoutOption,      workersOption,
                                               certOption,         keyOption,
                                               requireTlsOption,   sinceOption,
                                               orgOption,          tableOption,
                                               keepOption,         officesOption,
                                               connectionsOption,  idleTransactionOption,
                                               loginTimeoutOption, unauthenticatedOption,
                                               budgetOption,       passwordOption};
    parser.addOptions(options);
    parser.addOption(configOption);
    QStringList arguments = app.arguments();
    if (const QString config = server::configPath(arguments); !config.isEmpty()) {
        server::ConfigOptions known;
        for (const QCommandLineOption& option : options)
            (option.valueName().isEmpty() ? known.switches : known.valued) << option.names();
        QString error;
        const auto fromFile = server::configArguments(config, known, &error);
        if (!fromFile) {
            qCritical("configuration file %s", qPrintable(error));
            return 2;
        }
        // The file's arguments go right after the program name, ahead of the real ones. For an
        // option given twice QCommandLineParser::value returns the last occurrence, so the command
        // line wins over the file.
        for (qsizetype i = 0; i < fromFile->size(); ++i)
            arguments.insert(1 + i, fromFile->at(i));
    }
    // process prints help or an error and ends the program itself when the arguments are wrong.
    parser.process(arguments);

    // The first positional argument picks the command, and no command means running the server.
    // migrate is handled before --db is read because it uses --from and --to instead.
    const QString command = parser.positionalArguments().value(0);
    if (command == u"migrate") {
        if (!parser.isSet(fromOption) || !parser.isSet(toOption)) {
            qCritical("migrate needs --from URL and --to URL");
            return 2;
        }
        return migrate(parser.value(fromOption), parser.value(toOption));
    }
    const QString url = parser.value(dbOption);
    if (command == u"backup") return backup(url, parser.value(toOption), parser.value(keepOption));
    if (command == u"audit") {
        db::AuditFilter filter;
        if (parser.isSet(sinceOption)) {
            // Only yyyy-mm-dd is accepted. An invalid day such as 2023-02-30 also gives an invalid
            // date and is refused.
            filter.since = QDate::fromString(parser.value(sinceOption), Qt::ISODate);
            if (!filter.since.isValid()) {
                qCritical("--since takes a day as yyyy-mm-dd");
                return 2;
            }
        }
        // Organization and table filters are trimmed, and empty values pass through when the
        // options are absent.
        filter.dzzId = parser.value(orgOption).trimmed();
        filter.table = parser.value(tableOption).trimmed();
        return printAudit(url, filter);
    }
    if (command == u"users")
        return users(url, parser.positionalArguments().mid(1), parser.value(passwordOption),
                     parser.isSet(passwordOption));
    if (command == u"init") {
        // The demo data is built with the scale and today's date. A scale that is not a number
        // reads as 0.
        demo::DemoOptions options{parser.value(scaleOption).toInt(), QDate::currentDate()};
        bool officesOk = false;
        options.offices = parser.value(officesOption).toInt(&officesOk);
        // 36 * 36 - 1 is 1295, the upper bound the message gives.
        if (!officesOk || options.offices < 0 || options.offices > 36 * 36 - 1) {
            qCritical("--demo-offices takes 0 to 1295");
            return 2;
        }
        // Giving --demo-scale or --demo-offices alone also asks for demo data, so "init
        // --demo-scale 1000" needs no --demo.
        return init(url, parser.isSet(demoOption) || parser.isSet(scaleOption) || parser.isSet(officesOption),
                    options);
    }
    // Any other word is refused, instead of being taken as a server run.
    if (!command.isEmpty()) {
        qCritical("unknown command %s (init, migrate, backup, audit or users)", qPrintable(command));
        return 2;
    }
    // The schema is created and passwords are converted before the server listens. A database that
    // cannot be prepared ends the program with 1.
    auto database = openWithSchema(url);
    if (!database) return 1;
    raiseDescriptorLimit();
    server::ServerConfig config;
    config.databaseUrl = url;
    bool ok = false;
    // An unparsable port leaves ok false, which the check below reports.
    config.port = quint16(parser.value(portOption).toUInt(&ok));
    bool failuresOk = false;
    config.loginFailures = parser.value(failuresOption).toInt(&failuresOk);
    bool timeoutOk = false;
    const double timeoutSeconds = parser.value(timeoutOption).toDouble(&timeoutOk);
    bool workersOk = false;
    config.workers = parser.value(workersOption).toInt(&workersOk);
    // Checked ranges: login failures 0 or more, statement timeout 0 to 86400 seconds, and workers
    // 0 to 1024. A listen address QHostAddress cannot parse is also rejected.
    if (!ok || !failuresOk || config.loginFailures < 0 || !timeoutOk || timeoutSeconds < 0 ||
        timeoutSeconds > 86400 || !workersOk || config.workers < 0 || config.workers > 1024 ||
        !config.address.setAddress(parser.value(listenOption))) {
        qCritical("bad --port, --listen, --login-failures, --statement-timeout or --workers");
        return 2;
    }
    // A tiny limit is worth its millisecond: 0.0004 would be no limit at all.
    config.statementTimeoutMs = timeoutSeconds > 0 ? qMax(1, qRound(timeoutSeconds * 1000)) : 0;
    // The same seconds-to-milliseconds rule as the statement timeout, from 0 to 86400 seconds: 60
    // gives 60000, 0.0002 is raised to 1, and 0 stays 0 for no limit.
    const auto milliseconds = [&](const QCommandLineOption& option, int* ms) {
        bool ok = false;
        const double seconds = parser.value(option).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 86400) return false;
        *ms = seconds > 0 ? qMax(1, qRound(seconds * 1000)) : 0;
        return true;
    };
    bool connectionsOk = false, unauthenticatedOk = false, budgetOk = false;
    config.dbConnections = parser.value(connectionsOption).toInt(&connectionsOk);
    config.unauthenticatedPerAddress = parser.value(unauthenticatedOption).toInt(&unauthenticatedOk);
    const qint64 budgetMiB = parser.value(budgetOption).toLongLong(&budgetOk);
    // Connections may be 0 to 4096, unauthenticated connections 0 or more, and the memory budget 1
    // MiB to 1 << 20 MiB.
    if (!connectionsOk || config.dbConnections < 0 || config.dbConnections > 4096 || !unauthenticatedOk ||
        config.unauthenticatedPerAddress < 0 || !budgetOk || budgetMiB < 1 || budgetMiB > (1 << 20) ||
        !milliseconds(idleTransactionOption, &config.idleTransactionTimeoutMs) ||
        !milliseconds(loginTimeoutOption, &config.loginTimeoutMs)) {
        qCritical("bad --db-connections, --unauthenticated-per-address, --memory-budget, "
                  "--idle-transaction-timeout or --login-timeout");
        return 2;
    }
    // Shifting by 20 turns MiB into bytes: the default 256 gives 268435456. The shift is done in
    // qint64, so the largest budget allowed, 1 << 20 MiB, is 2^40 bytes and does not overflow.
    config.memoryBudgetBytes = budgetMiB << 20;
    // A certificate without its key, or the reverse, is a usage error.
    if (parser.isSet(certOption) != parser.isSet(keyOption)) {
        qCritical("--tls-cert and --tls-key go together");
        return 2;
    }
    if (parser.isSet(certOption)) {
        QString error;
        if (!server::loadTlsFiles(parser.value(certOption), parser.value(keyOption), config.tls, &error)) {
            qCritical("TLS: %s", qPrintable(error));
            return 1;
        }
    }
    config.requireTls = parser.isSet(requireTlsOption);
    // servesTls decides; a plain server refusing every unencrypted connection could serve no one.
    if (config.requireTls && !config.servesTls()) {
        qCritical("--require-tls needs --tls-cert and --tls-key");
        return 2;
    }
    sql::Translator translator(sql::Schema::standard(), database->backend());
    // The opened handle is released before serving. TcpServer is given only the configuration,
    // which carries the URL, and the translator.
    database.reset();
    server::TcpServer server(config, translator);
    if (!server.listen(config.address, config.port)) {
        qCritical("cannot listen on %s:%u: %s", qPrintable(config.address.toString()), config.port,
                  qPrintable(server.errorString()));
        return 1;
    }
    // serverPort reports the port actually bound. The suffix tells whether clients must use TLS,
    // may use it, or neither.
    qInfo("listening on %s:%u%s, database %s", qPrintable(config.address.toString()), server.serverPort(),
          config.requireTls    ? " (TLS only)"
          : config.servesTls() ? " (TLS or plain)"
                               : "",
          qPrintable(url));
    // The event loop runs the server until the application quits, and its result is the exit code.
    return app.exec();
}
