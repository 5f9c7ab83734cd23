#pragma once
// Spreadsheets for the import tests, written by the tests themselves: rows of
// cells by field, laid out in the columns the test maps the fields to.
#include "data/datamodule.h"
#include "import/importkinds.h"
#include "office/workbookreader.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <xlsxwriter.h>

namespace corvexa::testing {

// One sheet row: field → cell (text, number or date); absent fields stay empty.
using SheetRow = QHash<QString, QVariant>;

inline QString firstCode(client::TDM& dm, const QString& field) {
    const auto list = client::Catalogue::codeListFor(field);
    client::RecordSet& set = dm.set(list->set);
    if (!set.isOpen()) set.open();
    return set.value(0, set.requireField(list->field)).text();
}

// A row every rule of the window passes: codes padded with blanks, dates as
// date cells and as texts, a mobile number as a number cell.
inline SheetRow validImportRow(client::TDM& dm, const client::ImportKind& kind, int n) {
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    SheetRow row{{"Name", s("导入%1").arg(n)},
                 {"Sex", s(" 男 ")},
                 {"MinZhu", firstCode(dm, QStringLiteral("MinZhu"))},
                 {"JiGuan", s("安徽合肥")},
                 {"ChuShengRQ", QDate(2004, 5, 6)},
                 {"DangYuanLX", kind.preReview ? s("预审") : s("预备")},
                 {"RuDangRQ", QStringLiteral("2025-6-1")},
                 {"XueLi", firstCode(dm, QStringLiteral("XueLi"))},
                 {"LX_Mobile", 13812345678.0}};
    const QStringList codes = kind.students ? QStringList{"ZuanYe", "NianJi", "BanJi"}
                                            : QStringList{"JiShuJB", "DangZhengJB", "ZhiYeZK", "ZhiYeLX"};
    for (const QString& c : codes)
        row.insert(c, firstCode(dm, c));
    if (kind.students)
        row.insert(QStringLiteral("BiYeRQ"), QStringLiteral("2028/7/1"));
    else
        row.insert(QStringLiteral("GongZuoRQ"), QDate(2020, 9, 1));
    return row;
}

// A workbook whose first sheet is a note and whose sheet "党员" holds the
// rows from firstRow on, field i of `columns` in column i + 1.
// With inlineStrings the texts stand in the cells themselves, as many
// programs write them, instead of in the shared table.
inline void writeImportXlsx(const QString& path, const QStringList& columns, const QList<SheetRow>& rows,
                            int firstRow, bool inlineStrings = false) {
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* note = workbook_add_worksheet(book, "说明");
    worksheet_write_string(note, 0, 0, "党员名单见下一张工作表", nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "党员");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, lxw_row_t(firstRow - 2), lxw_col_t(c), columns[c].toUtf8().constData(),
                               nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        const auto row = lxw_row_t(firstRow - 1 + r);
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = rows[r].value(columns[c]);
            if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, lxw_col_t(c), &when, date);
            } else if (v.typeId() == QMetaType::Double) {
                worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), nullptr);
            } else if (!v.toString().isEmpty()) {
                worksheet_write_string(sheet, row, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    workbook_close(book);
}

// The same as comma-separated text (one sheet); numbers and dates as typed,
// in the encoding given (UTF-8 by default).
inline void writeImportCsv(const QString& path, const QStringList& columns, const QList<SheetRow>& rows,
                           int firstRow, const std::function<QByteArray(const QString&)>& encode = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QString text;
    for (int r = 1; r < firstRow; ++r)
        text += r == firstRow - 1 ? columns.join(QLatin1Char(',')) + u'\n' : QStringLiteral("\n");
    for (const SheetRow& row : rows) {
        QStringList cells;
        for (const QString& c : columns) {
            const QVariant v = row.value(c);
            cells << (v.typeId() == QMetaType::QDate    ? v.toDate().toString(QStringLiteral("yyyy-M-d"))
                      : v.typeId() == QMetaType::Double ? office::numberText(v.toDouble())
                                                        : v.toString());
        }
        text += cells.join(QLatin1Char(',')) + u'\n';
    }
    file.write(encode ? encode(text) : text.toUtf8());
}

} // namespace corvexa::testing
