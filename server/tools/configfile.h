#pragma once
// The server's configuration file: one option a line as "name = value", the
// names those of the command line without their dashes ("port = 211"), "#"
// starting a comment line; a switch takes true/false (yes/no, on/off, 1/0).
// Its lines become command-line arguments placed before the real ones, so
// that an option given on the command line wins.
#include <QStringList>
#include <optional>

namespace corvexa::server {

struct ConfigOptions {
    QStringList valued;   // options that take a value
    QStringList switches; // options without a value
};

// The arguments the file stands for, or nothing with the reason in error
// (an unreadable file, an unknown name, a line that is no option).
std::optional<QStringList> configArguments(const QString& path, const ConfigOptions& known, QString* error);

// The value of --config FILE (or --config=FILE) among the arguments; empty when
// there is none.
QString configPath(const QStringList& arguments);

} // namespace corvexa::server
