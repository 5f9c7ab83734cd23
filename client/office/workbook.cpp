/*
 * Keeps every sheet's cells in memory as text and writes nothing until release. A plain workbook
 * (newSheet) is written by writePlain through libxlsxwriter, with writePlainSheet laying out each
 * sheet. A template workbook (newBook, then addSheet) is handed with all its sheets to
 * TemplateBook::write. setCell, setNumber and setTitle act only on the current sheet, which
 * newSheet and addSheet set. discard resets all of this state. release always ends in discard,
 * except when the export folder cannot be prepared.
 */
#include "workbook.h"

#include "plainsheet.h"
#include "templatebook.h"
#include "zippackage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <xlsxwriter.h>

namespace corvexa::office {
namespace {
// The largest row and column a sheet may hold; setCell ignores any cell beyond them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
} // namespace

Workbook::Workbook(OutputTarget target) : target_(std::move(target)) {}
Workbook::~Workbook() = default;

OfficeResult Workbook::newSheet() {
    discard();
    open_ = true;
    // The plain sheet is named "Sheet1", has no number or title marks and no caption row
    // (headerRow 0), and is not from a template.
    sheets_.push_back({QStringLiteral("Sheet1"), false, {}, {}, {}, 0});
    current_ = 0;
    return OfficeResult::success();
}

OfficeResult Workbook::newBook() {
    // discard leaves current_ at -1, so setCell and the other setters are ignored until addSheet
    // gives the workbook a current sheet.
    discard();
    open_ = true;
    return OfficeResult::success();
}

OfficeResult Workbook::addSheet(const QString& templatePath, int index, const QString& name) {
    if (!open_) return OfficeResult::failure(kExcelOpenError, QStringLiteral("没有打开的工作簿"));
    // A workbook started with newSheet already holds its plain sheet and cannot mix in template
    // sheets; a fresh newBook has none, so its first addSheet passes this check.
    if (!template_ && !sheets_.empty())
        return OfficeResult::failure(kExcelOpenError, QStringLiteral("普通工作簿中不能加入模板工作表"));
    // QFileInfo equality compares the files the paths name, so two spellings of the same template
    // file count as one template.
    if (template_ && QFileInfo(template_->templatePath()) != QFileInfo(templatePath))
        return OfficeResult::failure(kExcelOpenError, QStringLiteral("一个工作簿只能使用一个模板"));
    // The template is loaded only by the first addSheet; a failed load leaves template_ empty, so
    // a later call may try to load again.
    if (!template_) {
        auto book = std::make_unique<TemplateBook>();
        QString reason;
        if (!book->load(templatePath, &reason)) return OfficeResult::failure(kExcelOpenError, reason);
        template_ = std::move(book);
    }
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    // The name rules of a spreadsheet sheet: not blank, at most 31 characters, and none of the
    // seven characters in forbidden.
    if (name.trimmed().isEmpty() || name.size() > 31 ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); }))
        return OfficeResult::failure(kExcelOpenError, QStringLiteral("工作表名称无效：%1").arg(name));
    // Names clash regardless of case, so "Data" and "DATA" cannot both be used.
    for (const auto& s : sheets_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return OfficeResult::failure(kExcelOpenError, QStringLiteral("工作表名称重复：%1").arg(name));
    // index is 1-based and clamped: with three sheets, index 0 or 1 inserts at the front, and
    // index 4 or 10 appends at position 3.
    int at = std::clamp(index - 1, 0, int(sheets_.size()));
    sheets_.insert(sheets_.begin() + at, Sheet{name, true, {}, {}, {}, 0});
    current_ = at;
    return OfficeResult::success();
}

void Workbook::setCell(int row, int column, const QString& text) {
    if (current_ < 0 || row < 1 || column < 1 || row > kMaxRows || column > kMaxColumns) return;
    Sheet& sheet = sheets_[current_];
    auto& rows = sheet.rows;
    // Rows and cells grow on demand and stay ragged: writing (3, 5) into an empty sheet makes
    // three rows, and only the third has five cells.
    if (int(rows.size()) < row) rows.resize(row);
    auto& cells = rows[row - 1];
    if (int(cells.size()) < column) cells.resize(column);
    cells[column - 1] = text;
    // A plain write clears any earlier number or title mark on the same cell, so the last setter
    // called decides how the cell is written.
    sheet.numbers.erase({row, column});
    sheet.titles.erase({row, column});
}

void Workbook::setNumber(int row, int column, const QString& text) {
    setCell(row, column, text);
    // The mark is added only when reading the cell back gives the text, so a cell that setCell
    // ignored, such as (0, 1) with "5", is not marked.
    if (current_ >= 0 && cell(row, column) == text) sheets_[current_].numbers.insert({row, column});
}

void Workbook::setTitle(int row, int column, const QString& text) {
    setCell(row, column, text);
    if (current_ >= 0 && cell(row, column) == text) sheets_[current_].titles.insert({row, column});
}

void Workbook::setTableHeader(int row) {
    // A negative row is stored as 0, meaning no caption row.
    if (current_ >= 0) sheets_[current_].headerRow = std::max(row, 0);
}

QString Workbook::cell(int row, int column) const {
    if (current_ < 0 || row < 1 || column < 1) return {};
    const auto& rows = sheets_[current_].rows;
    // A cell never written reads as empty text, and so does any position beyond the end of its
    // row.
    if (int(rows.size()) < row || int(rows[row - 1].size()) < column) return {};
    return rows[row - 1][column - 1];
}

QString Workbook::sheetName(int index) const {
    return index >= 1 && index <= int(sheets_.size()) ? sheets_[index - 1].name : QString();
}

void Workbook::discard() {
    open_ = false;
    sheets_.clear();
    current_ = -1;
    template_.reset();
}

OfficeResult Workbook::release(const QString& subject) {
    if (!open_) return OfficeResult::failure(kExcelOpenError, QStringLiteral("没有打开的工作簿"));
    // A workbook without sheets (newBook with no addSheet) is closed and reports a failure, since
    // there is nothing to write.
    if (sheets_.empty()) {
        discard();
        return OfficeResult::failure(kExcelOpenError, QStringLiteral("工作簿中没有工作表"));
    }
    QString reason;
    // The workbook stays open: it may still go into another folder.
    if (!prepareFolder(target_.folder, &reason)) return OfficeResult::folderFailure(kExcelOpenError, reason);
    const QString path = exportPath(target_.folder, subject, QStringLiteral(".xlsx"));
    OfficeResult result = OfficeResult::success(path);
    if (template_) {
        if (!template_->write(path, sheets_, current_, &reason))
            result = OfficeResult::failure(kExcelOpenError, reason);
    } else {
        result = writePlain(path);
    }
    // The workbook is closed whether or not the write succeeded; the file is opened for the user
    // only when the write succeeded and a file service is set.
    discard();
    if (result && target_.files) result.opened = target_.files->openForUser(path);
    return result;
}

OfficeResult Workbook::writePlain(const QString& path) const {
    QString reason;
    // The lambda writes the whole workbook to the temporary path it is given and reports its
    // failure through error; written tells whether writeThroughTemporary succeeded, with the
    // reason in reason.
    bool written = writeThroughTemporary(path, &reason, [this](const QString& temporary, QString* error) {
        // Strings go into the shared string table (not inline), which every
        // reader handles.
        const QByteArray tmp = QFile::encodeName(temporary);
        lxw_workbook* book = workbook_new(tmp.constData());
        if (!book) {
            *error = QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(temporary));
            return false;
        }
        // Sheets are written in the order of sheets_, which is the order newSheet and addSheet
        // built.
        for (const Sheet& sheet : sheets_) {
            const QByteArray name = sheet.name.toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(book, name.constData());
            if (!ws) {
                // The book is closed before returning, so libxlsxwriter frees it even though the
                // write fails.
                workbook_close(book);
                *error = QStringLiteral("工作表名称无效：%1").arg(sheet.name);
                return false;
            }
            writePlainSheet(book, ws, sheet);
        }
        // libxlsxwriter writes the file out in workbook_close, so an error from it is the error of
        // the write itself.
        lxw_error err = workbook_close(book);
        if (err != LXW_NO_ERROR) {
            *error = QStringLiteral("写入文件时出错：%1").arg(QString::fromUtf8(lxw_strerror(err)));
            return false;
        }
        return true;
    });
    return written ? OfficeResult::success(path) : OfficeResult::failure(kExcelOpenError, reason);
}

// The digit count is the whole part plus the fraction: "1234567890.12345" has 15 digits and reads
// as a number, while "1234567890.123456" has 16 and stays text. "007", "1.", "+5" and "1e3" fail
// the pattern outright.
bool readsAsNumber(const QString& text, double* value, int* decimals) {
    // Sign, whole part without leading zeros, optional fraction.
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch()) return false;
    const qsizetype digits = m.capturedLength(1) + m.capturedLength(3);
    if (digits > 15) return false;
    if (value) *value = text.toDouble();
    if (decimals) *decimals = int(m.capturedLength(3));
    return true;
}

} // namespace corvexa::office
