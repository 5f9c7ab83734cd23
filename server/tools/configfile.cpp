/*
 * Turns a configuration file into command-line arguments, line by line. A valued option becomes
 * "--name" followed by its value, a switch that is on becomes "--name" alone, and a switch that is
 * off adds nothing. Blank lines and lines starting with '#' are skipped. The first bad line stops
 * reading and reports path:line and the reason. configPath finds which file to read among the real
 * arguments.
 */
#include "configfile.h"

#include <QFile>

namespace corvexa::server {

namespace {
std::optional<bool> switchValue(const QString& text) {
    const QString v = text.toLower();
    // Comparison is case-insensitive through toLower. Any other word, including an empty value,
    // gives nullopt.
    if (v == u"true" || v == u"yes" || v == u"on" || v == u"1") return true;
    if (v == u"false" || v == u"no" || v == u"off" || v == u"0") return false;
    return std::nullopt;
}
} // namespace

std::optional<QStringList> configArguments(const QString& path, const ConfigOptions& known, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QStringList arguments;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Skipped lines are counted too, so the number in an error is the line's number in the
        // file.
        ++number;
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals).trimmed(), value = line.mid(equals + 1).trimmed();
        auto fail = [&](const QString& why) {
            *error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(why);
            return std::nullopt;
        };
        // A line without '=', such as "port", is rejected. The name and value computed above are
        // not used in that case.
        if (equals < 0) return fail(QStringLiteral("not \"name = value\""));
        if (known.valued.contains(name)) {
            // The value may be empty: "tls-cert =" gives "--tls-cert" followed by "".
            arguments << QStringLiteral("--") + name << value;
        } else if (known.switches.contains(name)) {
            const auto on = switchValue(value);
            if (!on) return fail(QStringLiteral("%1 takes true or false").arg(name));
            // An off switch adds nothing, so the file cannot switch off something given on the
            // command line.
            if (*on) arguments << QStringLiteral("--") + name;
        } else {
            return fail(QStringLiteral("unknown option %1").arg(name));
        }
    }
    return arguments;
}

QString configPath(const QStringList& arguments) {
    // The search starts at 1 to skip the program name and stops at "--", after which arguments are
    // positional. A trailing "--config" with no value is passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--") break;
        if (a == u"--config" && i + 1 < arguments.size()) return arguments[i + 1];
        // "--config=" is 9 characters, so the rest is the path. "--config=" alone gives an empty
        // path, which callers treat as no file.
        if (a.startsWith(u"--config=")) return a.mid(9);
    }
    return {};
}

} // namespace corvexa::server
