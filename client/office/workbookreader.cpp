/*
 * Reads a workbook file into sheets of non-empty cell texts, keyed by 1-based row and column, and
 * serves them through WorkbookReader. .xls files go through FreeXL. .xlsx, .xlsm, .ods, .csv and
 * .txt files go through liborcus; the sinks here implement its import interfaces to collect raw
 * cell values, shared strings and number formats, and each value is rendered to text only after
 * the whole file is read. open reads either in this process or, when a reader program is set, in a
 * helper process; the helper's standard output carries the sheets serialised by sheetsToBytes,
 * which sheetsFromBytes decodes. cellText, rowCount and columnCount return something only after
 * open has succeeded.
 */
#include "workbookreader.h"

#include "common/dates.h"
#include "zippackage.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <freexl.h>
#include <memory>
#include <orcus/orcus_csv.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <stdexcept>

namespace corvexa::office {
namespace ss = orcus::spreadsheet;

// The key puts the row above bit 16 and the column in the low 16 bits, so row 3, column 2 becomes
// (3 << 16) | 2. Empty texts are not stored and do not widen the sheet, so rows and columns are
// the highest row and column that hold text.
void WorkbookReader::Sheet::set(int row, int column, const QString& text) {
    if (row < 1 || column < 1 || column > 0xFFFF || text.isEmpty()) return;
    cells.insert((quint64(row) << 16) | quint64(column), text);
    rows = std::max(rows, row);
    columns = std::max(columns, column);
}

// Whole numbers below 10^15 in magnitude print without a fraction, so 3.0 prints as "3". Other
// values use 15 significant digits, so 0.1 + 0.2 prints as "0.3" and 1e20 as "1e+20". Infinities
// and NaN give an empty text, which Sheet::set drops.
QString numberText(double value) {
    if (!std::isfinite(value)) return {};
    if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
    QString text = QString::number(value, 'g', 15);
    return text;
}

namespace {

QString dateText(const QDateTime& value) {
    if (!value.isValid()) return {};
    // A value at exactly midnight prints as a date alone; any other time of day adds hours,
    // minutes and seconds.
    if (value.time() == QTime(0, 0)) return value.toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Whether a number format shows a date or a time: the built-in date formats,
// or a format code with date or time letters outside quotes and brackets.
bool isDateFormat(std::optional<size_t> id, const QString& code) {
    if (id) {
        const size_t n = *id;
        // Built-in number format ids in these ranges are date or time formats, whatever code comes
        // with them.
        if ((n >= 14 && n <= 22) || (n >= 27 && n <= 36) || (n >= 45 && n <= 47) || (n >= 50 && n <= 58))
            return true;
        // Any other built-in id (below 164) without a code of its own is a number format.
        if (n < 164 && code.isEmpty()) return false;
    }
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Quoted literal text such as "Total" is skipped. A backslash, underscore or star also
        // skips the character after it, which is shown literally or used for spacing or filling.
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            --bracket;
        else if (bracket == 0 && QStringLiteral("yYdDhHsS").contains(c))
            return true;
        else if (bracket == 0 && c == u';')
            break; // the first section decides
    }
    return false;
}

// Collects the string table in order: the id that append, add or commit_segments returns to
// liborcus is the index into pool, which set_string later looks up.
class Strings : public ss::iface::import_shared_strings {
public:
    std::vector<QString> pool;
    QString segments;
    size_t append(std::string_view s) override {
        return push(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    // Rich text arrives in segments whose formatting is ignored; their texts are joined until
    // commit_segments adds them to the pool as one string and starts afresh.
    void append_segment(std::string_view s) override {
        segments += QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_segments() override {
        size_t id = push(segments);
        segments.clear();
        return id;
    }

private:
    size_t push(const QString& s) {
        pool.push_back(s);
        return pool.size() - 1;
    }
};

// Only the number formats matter here: they tell dates from numbers.
class Styles : public ss::iface::import_styles {
public:
    struct NumberFormat {
        std::optional<size_t> id;
        QString code;
    };
    std::vector<NumberFormat> numberFormats;
    std::vector<size_t> xfNumberFormat; // per cell format: the number format given to it

    // For example, a cell format whose number format is 14, with no format committed under id 14,
    // falls through to isDateFormat(14, {}), and 14 is a built-in date format.
    bool isDate(size_t xf) const {
        if (xf >= xfNumberFormat.size()) return false;
        const size_t n = xfNumberFormat[xf];
        // The format is named by its number format id; the committed formats
        // carry their ids, the built-in ones have none committed.
        for (const auto& f : numberFormats)
            if (f.id && *f.id == n) return isDateFormat(f.id, f.code);
        // A committed format that has no id, as an ods file gives, is found by its position in
        // numberFormats instead.
        if (n < numberFormats.size() && !numberFormats[n].id) return isDateFormat({}, numberFormats[n].code);
        return isDateFormat(n, {});
    }

    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                  ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    // The commits that are not recorded only count, so each still returns a new id, increasing
    // from 0.
    size_t commit_font() override { return fonts_++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return fills_++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return borders_++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return protections_++; }
    void set_number_format_count(size_t) override {}
    // The identifier and code fill pending_ until commit_number_format stores it and clears it for
    // the next format.
    void set_number_format_identifier(size_t id) override { pending_.id = id; }
    void set_number_format_code(std::string_view s) override {
        pending_.code = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_number_format() override {
        numberFormats.push_back(pending_);
        pending_ = {};
        return numberFormats.size() - 1;
    }
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    // The number format set here belongs to the cell format being built; commit_cell_xf records it
    // in commit order, so cell format n uses number format xfNumberFormat[n].
    void set_xf_number_format(size_t index) override { xfFormat_ = index; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    size_t commit_cell_xf() override {
        xfNumberFormat.push_back(xfFormat_);
        xfFormat_ = 0;
        return xfNumberFormat.size() - 1;
    }
    size_t commit_cell_style_xf() override {
        // Style and differential formats are counted but not recorded; resetting xfFormat_ keeps
        // their number format from passing into the next cell format.
        xfFormat_ = 0;
        return styleXfs_++;
    }
    size_t commit_dxf() override {
        xfFormat_ = 0;
        return dxfs_++;
    }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return cellStyles_++; }

private:
    NumberFormat pending_;
    size_t xfFormat_ = 0;
    size_t fonts_ = 0, fills_ = 0, borders_ = 0, protections_ = 0, styleXfs_ = 0, dxfs_ = 0, cellStyles_ = 0;
};

class Settings : public ss::iface::import_global_settings {
public:
    // The day that serial number 0 stands for, unless the file sets another origin.
    QDate origin{1899, 12, 30};
    void set_origin_date(int year, int month, int day) override { origin = QDate(year, month, day); }
    void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar_ = g; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
    void set_character_set(orcus::character_set_t) override {}

private:
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::xlsx;
};

// The largest sheet a workbook can have.
constexpr int kMaxRows = 1048576, kMaxColumns = 16384;

// Cell references such as "B7", "$B$7" or "Sheet1!A1:C3"; the sheet part is not needed.
class References : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override {
        // Anything up to the last '!'-free part is dropped: "Sheet1!A1" keeps "A1".
        std::string_view a =
            address.substr(address.find('!') == std::string_view::npos ? 0 : address.find('!') + 1);
        ss::src_address_t out{0, 0, 0};
        int column = 0, row = 0;
        // '$' signs are skipped, letters build the column in base 26 and digits the row: "$B$7"
        // gives column 2 and row 7, returned zero-based as column 1 and row 6.
        for (char c : a) {
            if (c == '$') continue;
            if (c >= 'A' && c <= 'Z')
                column = column * 26 + (c - 'A' + 1);
            else if (c >= 'a' && c <= 'z')
                column = column * 26 + (c - 'a' + 1);
            else if (c >= '0' && c <= '9')
                row = row * 10 + (c - '0');
            else
                throw std::invalid_argument("not a cell reference");
            // Beyond any sheet (and before the numbers overflow): a damaged file.
            if (column > kMaxColumns || row > kMaxRows) throw std::invalid_argument("not a cell reference");
        }
        // A reference without letters or without digits, such as "B" or "7", is refused as well.
        if (column < 1 || row < 1) throw std::invalid_argument("not a cell reference");
        out.row = row - 1;
        out.column = column - 1;
        return out;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const size_t colon = range.find(':');
        // A single address stands for a range of one cell, which starts and ends at it.
        if (colon == std::string_view::npos) {
            const auto one = resolve_address(range);
            return {one, one};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// The workbook-wide sinks that liborcus fills, shared by every sheet of one read; renderCell reads
// the styles and settings from here once reading has ended.
struct Collected {
    References references;
    Strings strings;
    Styles styles;
    Settings settings;
};

// A cell's value arrives in pieces (value, then format); it is rendered as
// text once the workbook is read.
struct RawCell {
    // kind decides how renderCell renders the cell: Text and Date use text, Bool and Number use
    // number, and a Number prints as a date when its cell format's number format is one.
    enum Kind { Text, Number, Bool, Date } kind = Text;
    QString text;
    double number = 0;
    // The index of the cell format; cell format 0 is used when no format arrives.
    size_t xf = 0;
};

class SheetSink;

// Formula cells are read by their cached results only. set_position names the cell, and each
// result is stored through the owning sheet just as the matching plain value would be; the formula
// text is ignored.
class FormulaSink : public ss::iface::import_formula {
public:
    explicit FormulaSink(SheetSink& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override;
    void set_result_value(double value) override;
    void set_result_bool(bool value) override;
    void set_result_empty() override {}
    void commit() override {}

private:
    SheetSink& sheet_;
    ss::row_t row_ = 0;
    ss::col_t col_ = 0;
};

class SheetSink : public ss::iface::import_sheet {
public:
    SheetSink(QString name, Collected& shared) : name(std::move(name)), shared_(shared), formula_(*this) {}
    QString name;
    QHash<quint64, RawCell> cells;

    // Shifts liborcus's zero-based row and column to 1-based numbers in the same layout that
    // Sheet::set uses, so readWithOrcus can split the key back apart.
    static quint64 key(ss::row_t row, ss::col_t col) { return (quint64(row + 1) << 16) | quint64(col + 1); }
    // Looking a cell up creates it as a default Text cell the first time it is touched.
    RawCell& at(ss::row_t row, ss::col_t col) { return cells[key(row, col)]; }

    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        RawCell& c = at(row, col);
        c.kind = RawCell::Text;
        c.text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override {
        RawCell& c = at(row, col);
        c.kind = RawCell::Text;
        // An id outside the string table gives an empty text, which Sheet::set later drops.
        c.text = id < shared_.strings.pool.size() ? shared_.strings.pool[id] : QString();
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        RawCell& c = at(row, col);
        // A cell already set as a date stays a date, and its date text is kept; only its number
        // changes.
        if (c.kind != RawCell::Date) c.kind = RawCell::Number;
        c.number = value;
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        RawCell& c = at(row, col);
        c.kind = RawCell::Bool;
        c.number = value ? 1 : 0;
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        RawCell& c = at(row, col);
        c.kind = RawCell::Date;
        c.text = dateText(dates::makeDateTime(year, month, day, hour, minute, int(second)));
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override {
        // A format that arrives for a cell not seen yet is kept in formats_ until
        // applyPendingFormats joins it to the cell.
        auto it = cells.find(key(row, col));
        if (it != cells.end())
            it->xf = xf;
        else
            formats_.insert(key(row, col), xf);
    }
    // Formats given to a whole range of cells are ignored.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t size) override {
        auto it = cells.constFind(key(row, col));
        if (it == cells.constEnd()) return;
        // The cell is copied into the size rows beneath it: row 2 with size 3 also fills rows 3, 4
        // and 5.
        RawCell copy = *it;
        for (ss::row_t r = 1; r <= size; ++r)
            cells.insert(key(row + r, col), copy);
    }
    // Reports the largest possible sheet rather than the size actually used.
    ss::range_size_t get_sheet_size() const override { return {kMaxRows, kMaxColumns}; }

    // Formats may arrive before the value (ods); join them up.
    void applyPendingFormats() {
        for (auto it = formats_.constBegin(); it != formats_.constEnd(); ++it) {
            auto c = cells.find(it.key());
            // A format kept for a cell that never got a value is dropped here.
            if (c != cells.end()) c->xf = it.value();
        }
    }

private:
    Collected& shared_;
    FormulaSink formula_;
    QHash<quint64, size_t> formats_;
};

void FormulaSink::set_result_string(std::string_view value) {
    sheet_.set_auto(row_, col_, value);
}
void FormulaSink::set_result_value(double value) {
    sheet_.set_value(row_, col_, value);
}
void FormulaSink::set_result_bool(bool value) {
    sheet_.set_bool(row_, col_, value);
}

class Factory : public ss::iface::import_factory {
public:
    Collected shared;
    std::vector<std::unique_ptr<SheetSink>> sheets;

    ss::iface::import_global_settings* get_global_settings() override { return &shared.settings; }
    ss::iface::import_shared_strings* get_shared_strings() override { return &shared.strings; }
    ss::iface::import_styles* get_styles() override { return &shared.styles; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &shared.references;
    }
    // Sheets are kept in the order liborcus appends them, which becomes the order of the sheets
    // that are read.
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        sheets.push_back(
            std::make_unique<SheetSink>(QString::fromUtf8(name.data(), qsizetype(name.size())), shared));
        return sheets.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
        // Looked up by exact name; null when no sheet has it.
        for (auto& s : sheets)
            if (s->name == wanted) return s.get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && size_t(index) < sheets.size() ? sheets[index].get() : nullptr;
    }
    void finalize() override {}
};

// Example: the number 1.5 with a date format becomes the origin plus one day, with the fraction
// 0.5 turning into 43200000 milliseconds, so it prints with the time 12:00:00.
QString renderCell(const RawCell& cell, const Collected& shared) {
    switch (cell.kind) {
    case RawCell::Text:
    case RawCell::Date:
        return cell.text;
    case RawCell::Bool:
        return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case RawCell::Number:
        if (shared.styles.isDate(cell.xf)) {
            QDate origin = shared.settings.origin;
            double whole = std::floor(cell.number);
            // The whole part counts days from the origin, and the fraction becomes milliseconds,
            // rounded to the nearest one.
            qint64 ms = std::llround((cell.number - whole) * 86400000.0);
            // Built in UTC, so adding the milliseconds is not shifted by any local time-zone
            // change.
            QDateTime value(origin.addDays(qint64(whole)), QTime(0, 0), Qt::UTC);
            return dateText(value.addMSecs(ms));
        }
        return numberText(cell.number);
    }
    return {};
}

// The .xlsx reader skips cells stored as inline strings (t="inlineStr"), which
// some exporting tools write, error values (t="e", "#N/A"), ISO dates (t="d")
// and the cached truth value of a formula (t="b"). Such workbooks are read from a copy whose
// inline strings, errors and truth values ("TRUE", "FALSE", as a plain truth
// value reads) are moved into the shared string table. Returns the copy's path, or an empty text when the
// workbook has none (or is no package we can copy).
QString sharedStringCopy(const QString& path, const QTemporaryDir& scratch) {
    ZipPackage package;
    QString error;
    // Without a scratch directory or a readable package, the caller reads the original file.
    if (!scratch.isValid() || !package.read(path, &error)) return {};
    QStringList sheets;
    // Only worksheet parts whose raw text contains one of the four cell types are rewritten; a
    // part that matches only elsewhere is rewritten without any cell changing.
    for (const QString& name : package.names())
        if (name.startsWith(QStringLiteral("xl/worksheets/")) && name.endsWith(QStringLiteral(".xml")) &&
            (package.part(name).contains("inlineStr") || package.part(name).contains("t=\"e\"") ||
             package.part(name).contains("t=\"b\"") || package.part(name).contains("t=\"d\"")))
            sheets << name;
    if (sheets.isEmpty()) return {};

    // The string table: the workbook's own, or a new one.
    QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString rels = QString::fromUtf8(package.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
    static const QRegularExpression stringsRel(
        QStringLiteral(R"(<Relationship\b[^>]*/sharedStrings"[^>]*>)"));
    static const QRegularExpression target(QStringLiteral(R"re(Target="/?(?:xl/)?([^"]+)")re"));
    // The relationships name the string table. Target is relative to xl/, with or without a
    // leading "/" or "xl/": both "sharedStrings.xml" and "/xl/sharedStrings.xml" give
    // "xl/sharedStrings.xml".
    const auto rel = stringsRel.match(rels);
    if (rel.hasMatch()) {
        stringsPart = QStringLiteral("xl/") + target.match(rel.captured(0)).captured(1);
    } else {
        // Without a string table, one is registered in the relationships and the content types, at
        // xl/sharedStrings.xml, which is the default stringsPart.
        rels.replace(
            QStringLiteral("</Relationships>"),
            QStringLiteral("<Relationship Id=\"rIdCorvexaStrings\" Type=\"http://schemas.openxmlformats.org/"
                           "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                           "</Relationships>"));
        package.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8());
        QString types = QString::fromUtf8(package.part(QStringLiteral("[Content_Types].xml")));
        types.replace(
            QStringLiteral("</Types>"),
            QStringLiteral("<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"));
        package.setPart(QStringLiteral("[Content_Types].xml"), types.toUtf8());
    }
    QString strings = QString::fromUtf8(package.part(stringsPart));
    // A part that is missing reads as empty, and the table starts out with no items.
    if (strings.isEmpty())
        strings =
            QStringLiteral("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"></sst>");
    static const QRegularExpression emptyRoot(QStringLiteral(R"(<((?:\w+:)?)sst\b([^>]*?)/>)"));
    // An empty root such as "<sst count="0"/>" is opened into a start tag and an end tag, so that
    // items can go in before the end tag.
    strings.replace(emptyRoot, QStringLiteral("<\\1sst\\2></\\1sst>"));
    static const QRegularExpression item(QStringLiteral(R"(<(?:\w+:)?si[ >/])"));
    // New items are numbered after the existing ones: with 3 items already in the table, the first
    // moved cell gets index 3.
    const int existing = int(strings.count(item));

    static const QRegularExpression inlineCell(
        QStringLiteral(R"re(<((?:\w+:)?)c\b([^>]*?)\st="(inlineStr|e|b|d)"([^>]*?)(?<!/)>(.*?)</\1c>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression errorValue(QStringLiteral(R"(<(?:\w+:)?v>(.*?)</(?:\w+:)?v>)"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression textRun(QStringLiteral(R"(<(?:\w+:)?t(?:\s[^>]*)?>(.*?)</(?:\w+:)?t>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression phonetic(QStringLiteral(R"(<(?:\w+:)?rPh\b.*?</(?:\w+:)?rPh>)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString items; // the moved texts, still escaped as they stood
    int moved = 0;
    for (const QString& name : sheets) {
        const QString xml = QString::fromUtf8(package.part(name));
        QString out;
        qsizetype last = 0;
        for (auto it = inlineCell.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            QString content = m.captured(5);
            // Phonetic runs are removed, so their reading text is not joined into the cell's text.
            content.remove(phonetic);
            QString text;
            if (m.captured(3) == u"e")
                text = errorValue.match(content).captured(1);
            else if (m.captured(3) == u"d") // an ISO date: as a date cell reads
                text = dateText(QDateTime::fromString(
                    errorValue.match(content).captured(1).trimmed().left(19), Qt::ISODate));
            else if (m.captured(3) == u"b") // the reader drops a formula's cached truth value
                text = errorValue.match(content).captured(1).trimmed() == u"1" ? QStringLiteral("TRUE")
                                                                               : QStringLiteral("FALSE");
            else
                for (auto t = textRun.globalMatch(content); t.hasNext();)
                    text += t.next().captured(1);
            // The text goes in as it stood in the sheet's XML, so escaped characters stay escaped;
            // the date and truth texts made above are plain digits and letters.
            items += QStringLiteral("<si><t xml:space=\"preserve\">") + text + QStringLiteral("</t></si>");
            out += QStringView(xml).mid(last, m.capturedStart() - last);
            // The cell keeps its prefix and its other attributes but becomes a shared-string cell
            // pointing at its new item.
            out += QStringLiteral("<%1c%2 t=\"s\"%3><%1v>%4</%1v></%1c>")
                       .arg(m.captured(1), m.captured(2), m.captured(4))
                       .arg(existing + moved++);
            last = m.capturedEnd();
        }
        // Everything after the last matched cell is copied unchanged.
        out += QStringView(xml).mid(last);
        package.setPart(name, out.toUtf8());
    }
    // The items go just before the table's closing tag: the last "sst>" lies in that tag, and the
    // last "<" before it is where the tag begins, with or without a prefix.
    const qsizetype end = strings.lastIndexOf(QStringLiteral("sst>"));
    const qsizetype close = strings.lastIndexOf(QLatin1Char('<'), end);
    // A table with no closing tag gives no copy, so the original file is read.
    if (close < 0) return {};
    strings.insert(close, items);
    package.setPart(stringsPart, strings.toUtf8());
    // The copy lies in the scratch directory and lasts only as long as scratch.
    const QString copy = scratch.filePath(QStringLiteral("workbook.xlsx"));
    return package.write(copy, &error) ? copy : QString();
}

} // namespace

// Returns the bytes as UTF-8. A UTF-8 byte order mark is stripped, UTF-16 text with its mark is
// converted, and valid UTF-8 passes unchanged. Other bytes are read as GB18030 when the platform
// has that codec and are passed unchanged when it does not.
QByteArray csvAsUtf8(const QByteArray& bytes) {
    auto decoded = [&](QStringConverter::Encoding encoding, qsizetype skip) {
        QStringDecoder decode(encoding);
        return QString(decode(QByteArrayView(bytes).sliced(skip))).toUtf8();
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE")) return decoded(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF")) return decoded(QStringConverter::Utf16BE, 2);
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString asUtf8 = utf8(bytes);
    // The decoder reports an error when any byte sequence is not valid UTF-8; only then is another
    // encoding tried.
    if (!utf8.hasError()) return bytes;
    // Not UTF-8: what Excel saves on a Chinese Windows machine (GBK, of which
    // GB18030 is the superset).
    QStringDecoder chinese("GB18030");
    if (!chinese.isValid()) return bytes;
    return QString(chinese(bytes)).toUtf8();
}

namespace {

bool readWithOrcus(const QString& path, const QString& suffix, std::vector<WorkbookReader::Sheet>& out,
                   QString* reason) {
    // liborcus believes a package's directory: a part said to be 4 GiB long
    // is given 4 GiB before reading fails.
    QString error;
    // csv and txt files are plain text, not packages, and skip the check.
    if (suffix != u"csv" && suffix != u"txt" && !ZipPackage::check(path, &error)) {
        *reason = QStringLiteral("无法读取工作簿 %1：文件已损坏（文件包的目录与内容不符）")
                      .arg(QDir::toNativeSeparators(path));
        return false;
    }
    Factory factory;
    try {
        const std::string file = QFile::encodeName(path).toStdString();
        if (suffix == u"xlsx" || suffix == u"xlsm") {
            // scratch must outlive read_file, because the copy sits inside it; it is removed when
            // this branch ends.
            QTemporaryDir scratch;
            const QString copy = sharedStringCopy(path, scratch);
            orcus::orcus_xlsx filter(&factory);
            // Without a copy (nothing to move, or the copy failed) the original file is read.
            filter.read_file(copy.isEmpty() ? file : QFile::encodeName(copy).toStdString());
        } else if (suffix == u"ods") {
            orcus::orcus_ods filter(&factory);
            filter.read_file(file);
        } else {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
            // liborcus gets the text already converted by csvAsUtf8, not the raw bytes of the
            // file.
            const QByteArray text = csvAsUtf8(in.readAll());
            orcus::orcus_csv filter(&factory);
            filter.read_stream(std::string_view(text.constData(), size_t(text.size())));
            // A csv is one sheet, named after the file.
            if (!factory.sheets.empty()) factory.sheets.front()->name = QFileInfo(path).completeBaseName();
        }
    } catch (const std::exception& e) {
        *reason = QStringLiteral("无法读取工作簿 %1：%2")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(e.what()));
        return false;
    }
    for (auto& sink : factory.sheets) {
        // Pending formats are joined before rendering, because renderCell needs each cell's final
        // format and the complete style table.
        sink->applyPendingFormats();
        WorkbookReader::Sheet sheet;
        sheet.name = sink->name;
        for (auto it = sink->cells.constBegin(); it != sink->cells.constEnd(); ++it)
            sheet.set(int(it.key() >> 16), int(it.key() & 0xFFFF), renderCell(*it, factory.shared));
        out.push_back(std::move(sheet));
    }
    return true;
}

bool readWithFreexl(const QString& path, std::vector<WorkbookReader::Sheet>& out, QString* reason) {
    const void* handle = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // Every failure goes through fail, which sets the reason and closes the handle if there is
    // one.
    auto fail = [&](const QString& why) {
        *reason = QStringLiteral("无法读取工作簿 %1：%2").arg(QDir::toNativeSeparators(path), why);
        if (handle) freexl_close(handle);
        return false;
    };
    // A failed open leaves a handle to close too.
    int rc = freexl_open(file.constData(), &handle);
    if (rc != FREEXL_OK) return fail(QStringLiteral("不是有效的Excel 97-2003工作簿（错误 %1）").arg(rc));
    unsigned int password = 0;
    // A workbook that is protected with a password is refused.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("工作簿有密码保护"));
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return fail(QStringLiteral("读取工作表失败"));
    // Each sheet is selected in turn, and its dimensions and cells are then read from the active
    // sheet.
    for (unsigned short s = 0; s < count; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(handle, s, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            return fail(QStringLiteral("读取工作表失败"));
        WorkbookReader::Sheet sheet;
        sheet.name = QString::fromUtf8(name);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                // A cell that cannot be read is skipped, just like an empty one.
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) continue;
                QString text;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // FreeXL already hands dates and times over as text.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATETIME:
                    text = QString::fromUtf8(value.value.text_value);
                    // A date-time at midnight loses " 00:00:00", matching how dateText prints
                    // midnight on the liborcus side.
                    if (text.endsWith(QStringLiteral(" 00:00:00"))) text.chop(9);
                    break;
                // Any other type gives an empty text, which Sheet::set drops.
                default:
                    break;
                }
                // FreeXL counts rows and columns from 0; the sheets here count from 1.
                sheet.set(int(r) + 1, int(c) + 1, text);
            }
        }
        out.push_back(std::move(sheet));
    }
    freexl_close(handle);
    return true;
}

bool isOrcusKind(const QString& suffix) {
    return suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"ods" || suffix == u"csv" || suffix == u"txt";
}

// The kinds read at all; false with the reason for any other.
bool isWorkbookKind(const QString& path, QString* reason) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The check is on the lower-cased suffix, so "DATA.XLSX" counts as xlsx.
    if (suffix == u"xls" || isOrcusKind(suffix)) return true;
    *reason = QStringLiteral("不支持的文件类型：%1").arg(QFileInfo(path).fileName());
    return false;
}

} // namespace

bool readWorkbook(const QString& path, std::vector<WorkbookReader::Sheet>& out, QString* reason) {
    if (!isWorkbookKind(path, reason)) return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // .xls goes to FreeXL and every other accepted kind goes to liborcus.
    return suffix == u"xls" ? readWithFreexl(path, out, reason) : readWithOrcus(path, suffix, out, reason);
}

// Plain QDataStream, cell after cell: no tree of a large workbook's cells is
// built on either side of the pipe.
QByteArray sheetsToBytes(const std::vector<WorkbookReader::Sheet>& sheets) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Both sides set the same stream version, so the bytes read the same in the helper process and
    // here.
    out.setVersion(QDataStream::Qt_6_0);
    // Layout: the sheet count, then for each sheet its name, its cell count, and that many key and
    // text pairs.
    out << quint32(sheets.size());
    for (const auto& sheet : sheets) {
        out << sheet.name << quint32(sheet.cells.size());
        for (auto it = sheet.cells.constBegin(); it != sheet.cells.constEnd(); ++it)
            out << it.key() << it.value();
    }
    return bytes;
}

bool sheetsFromBytes(const QByteArray& bytes, std::vector<WorkbookReader::Sheet>& out) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    in >> count;
    // Reading stops at the first stream error, and the final check then fails.
    for (quint32 s = 0; s < count && in.status() == QDataStream::Ok; ++s) {
        WorkbookReader::Sheet sheet;
        quint32 cells = 0;
        in >> sheet.name >> cells;
        for (quint32 i = 0; i < cells && in.status() == QDataStream::Ok; ++i) {
            quint64 key = 0;
            QString text;
            in >> key >> text;
            const quint64 row = key >> 16, column = key & 0xFFFF;
            // A key without a row or a column cannot come from Sheet::set, so the bytes are
            // refused; a row above INT_MAX would not fit set's int.
            if (row < 1 || row > quint64(INT_MAX) || column < 1) return false;
            sheet.set(int(row), int(column), text);
        }
        out.push_back(std::move(sheet));
    }
    // The stream must be intact and fully read: truncated output fails on the status, and trailing
    // bytes fail on atEnd.
    return in.status() == QDataStream::Ok && in.atEnd();
}

namespace {

QString& readerProgram() {
    // Decided once, on first use: the helper program beside the application when it is executable,
    // otherwise empty, which means reading in this process. setReaderProcess replaces the value.
    static QString program = [] {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-readbook");
        return QFileInfo(beside).isExecutable() ? beside : QString();
    }();
    return program;
}

bool readInReaderProcess(const QString& path, std::vector<WorkbookReader::Sheet>& out, QString* reason) {
    const QString failed = QStringLiteral("无法读取工作簿 %1：").arg(QDir::toNativeSeparators(path));
    QProcess helper;
    // The helper gets the workbook's path as its only argument.
    helper.start(readerProgram(), {path});
    // The helper has 10 seconds to start and 2 minutes to finish; a helper still running then is
    // killed and waited on for up to 2 more seconds.
    if (!helper.waitForStarted(10000)) {
        *reason = failed + QStringLiteral("读取程序不能启动（%1）").arg(helper.errorString());
        return false;
    }
    if (!helper.waitForFinished(120000)) {
        helper.kill();
        helper.waitForFinished(2000);
        *reason = failed + QStringLiteral("读取超时");
        return false;
    }
    // A crash of the helper is reported as a damaged file.
    if (helper.exitStatus() == QProcess::CrashExit) {
        *reason = failed + QStringLiteral("文件已损坏，读取时出错");
        return false;
    }
    if (helper.exitCode() != 0) {
        *reason = QString::fromUtf8(helper.readAllStandardError()).trimmed();
        if (reason->isEmpty()) *reason = failed + QStringLiteral("读取时出错");
        return false;
    }
    if (!sheetsFromBytes(helper.readAllStandardOutput(), out)) {
        // Sheets decoded before the failure are dropped, so a failed open leaves no sheets.
        out.clear();
        *reason = failed + QStringLiteral("读取程序的结果不完整");
        return false;
    }
    return true;
}

} // namespace

void WorkbookReader::setReaderProcess(const QString& program) {
    readerProgram() = program;
}

QString WorkbookReader::readerProcess() {
    return readerProgram();
}

OfficeResult WorkbookReader::open(const QString& path) {
    // Any earlier workbook is closed first, so a failed open leaves no workbook open.
    close();
    QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return OfficeResult::failure(kExcelAttachError,
                                     QStringLiteral("无法打开文件：%1").arg(QDir::toNativeSeparators(path)));
    QString reason;
    bool ok = false;
    if (readerProcess().isEmpty())
        ok = readWorkbook(path, sheets_, &reason);
    else if (isWorkbookKind(path, &reason)) // no process started for a file it would refuse
        ok = readInReaderProcess(path, sheets_, &reason);
    // A workbook that is read without any sheets counts as a failure.
    if (ok && sheets_.empty()) {
        ok = false;
        reason = QStringLiteral("工作簿中没有工作表：%1").arg(QDir::toNativeSeparators(path));
    }
    if (!ok) {
        sheets_.clear();
        return OfficeResult::failure(kExcelAttachError, reason);
    }
    // The first sheet is current after every successful open.
    current_ = 0;
    return OfficeResult::success(path);
}

void WorkbookReader::close() {
    sheets_.clear();
    current_ = -1;
}

QStringList WorkbookReader::sheetNames() const {
    QStringList names;
    for (const auto& s : sheets_)
        names << s.name;
    return names;
}

bool WorkbookReader::selectSheet(int index) {
    // index is 0-based here, unlike the 1-based rows and columns of cellText.
    if (index < 0 || index >= int(sheets_.size())) return false;
    current_ = index;
    return true;
}

QString WorkbookReader::cellText(int row, int column) const {
    // A column above 16 bits cannot be in a key, so it reads as empty, like any cell never stored.
    if (current_ < 0 || row < 1 || column < 1 || column > 0xFFFF) return {};
    return sheets_[current_].cells.value((quint64(row) << 16) | quint64(column));
}

OfficeResult attachWorkbook(WorkbookReader& reader, FileService& files, QWidget* parent) {
    const QString path =
        files.openFileName(parent, QStringLiteral("选择要导入的Excel工作簿"),
                           QStringLiteral("Excel 工作簿 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)"));
    // A cancelled dialog gives an empty path and a failure with neither a code nor a message.
    if (path.isEmpty()) return OfficeResult::failure({}, {});
    return reader.open(path);
}

int WorkbookReader::rowCount() const {
    // The highest row holding text in the current sheet, or 0 when no workbook is open.
    return current_ < 0 ? 0 : sheets_[current_].rows;
}
int WorkbookReader::columnCount() const {
    return current_ < 0 ? 0 : sheets_[current_].columns;
}

} // namespace corvexa::office
