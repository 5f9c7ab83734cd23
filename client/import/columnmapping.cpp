/*
 * Turns the column letters typed into a mapping grid into field-to-column pairs, finds the INI
 * file that import settings live in, and loads and saves each window's remembered mapping and
 * workbook there. collectMapping checks the rows in order and stops at the first refusal.
 * RememberedImport::merge folds the pairs it collected into columns before save writes them back.
 * Each window's columns sit in a group named after its section. Workbook, sheet and last row share
 * the ImportWorkbooks group under keys that start with the section name.
 */
#include "columnmapping.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace corvexa::client {
namespace {
// Empty means the default location; only setImportSettingsPath changes it.
QString g_settingsPath;
// The workbook each window read last, apart from the field sections.
const QString kWorkbooks = QStringLiteral("ImportWorkbooks");
} // namespace

CollectedMapping collectMapping(const QList<MappingRow>& rows) {
    CollectedMapping out;
    QSet<int> used;
    for (const MappingRow& row : rows) {
        // Trimmed and upper-cased first, so " b " reads as column 2.
        const QString entry = row.entry.trimmed().toUpper();
        if (entry.isEmpty()) {
            out.error = QStringLiteral("字段 '%1' 没有指定Excel对应列，不能继续导入！").arg(row.title);
            return out;
        }
        const QChar letter = entry.front();
        if (letter < u'A' || letter > u'Z') {
            out.error = QStringLiteral("字段 '%1' 指定的Excel列 %2 不是A到Z之间的字母，不能继续导入！")
                            .arg(row.title, row.entry.trimmed());
            return out;
        }
        // For example 'C' gives 67 - 65 + 1 = 3.
        const int column = letter.unicode() - 'A' + 1;
        // Compared after conversion, so "a" and "A" in two rows count as the same column.
        if (used.contains(column)) {
            out.error = QStringLiteral("指定的Excel列 %1 有重复，不能继续！").arg(letter);
            return out;
        }
        used.insert(column);
        out.entries.append({row.field, column});
    }
    return out;
}

QString columnLetter(int column) {
    if (column < 1 || column > 26) return {};
    return QString(QChar(u'A' + column - 1));
}

QString importSettingsPath() {
    if (!g_settingsPath.isEmpty()) return g_settingsPath;
    const QString name =
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
    const QString beside = QCoreApplication::applicationDirPath();
    // The program's own folder wins when writable; otherwise the per-user configuration folder
    // holds the file.
    if (QFileInfo(beside).isWritable()) return beside + QLatin1Char('/') + name;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') + name;
}

void setImportSettingsPath(const QString& path) {
    g_settingsPath = path;
}

void RememberedImport::load() {
    QSettings file(importSettingsPath(), QSettings::IniFormat);
    // Cleared first so a load replaces the map; stored values that are not integers are skipped.
    columns.clear();
    file.beginGroup(m_section);
    for (const QString& field : file.childKeys()) {
        bool ok = false;
        const int column = file.value(field).toInt(&ok);
        if (ok) columns.insert(field, column);
    }
    file.endGroup();
    file.beginGroup(kWorkbooks);
    workbook = file.value(m_section + QStringLiteral("File")).toString();
    sheet = file.value(m_section + QStringLiteral("Sheet")).toString();
    // A window with no stored row reads as 0.
    lastRow = file.value(m_section + QStringLiteral("LastRow"), 0).toInt();
}

void RememberedImport::save() const {
    QSettings file(importSettingsPath(), QSettings::IniFormat);
    // Dropping the whole group makes fields missing from columns disappear from the file; the
    // shared workbook keys are only overwritten.
    file.remove(m_section);
    file.beginGroup(m_section);
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        file.setValue(it.key(), it.value());
    file.endGroup();
    file.beginGroup(kWorkbooks);
    file.setValue(m_section + QStringLiteral("File"), workbook);
    file.setValue(m_section + QStringLiteral("Sheet"), sheet);
    file.setValue(m_section + QStringLiteral("LastRow"), lastRow);
    file.endGroup();
    file.sync();
}

// QMap::insert replaces an existing field's column, so later entries win.
void RememberedImport::merge(const QList<ColumnEntry>& entries) {
    for (const ColumnEntry& e : entries)
        columns.insert(e.field, e.column);
}

} // namespace corvexa::client
