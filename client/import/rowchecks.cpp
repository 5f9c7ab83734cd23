/*
 * Checks the sheet rows of an import before anything is stored, and reads cells the way the store
 * reads them. checkRows makes two passes: each FieldRule from ruleFor is applied down the whole
 * range (empty cell, code list, readable date), then every mapped cell is checked for numbers in
 * exponent form and dates out of range. The first message found is returned. importText normalizes
 * each cell before any check, and importDate is the single date reader for checks and stored
 * values. repeatedRows finds sheet rows whose person already exists or appears earlier in the
 * range.
 */
#include "rowchecks.h"

#include "common/dates.h"
#include "data/datamodule.h"
#include "data/dateedit.h"

#include <QRegularExpression>
#include <algorithm>

namespace corvexa::client {
namespace {

// Every message template takes the column title as %1 and the row as %2, in that order.
QString failure(const char* format, const QString& title, int row) {
    return QString::fromUtf8(format).arg(title).arg(row);
}

const char kEmpty[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行数据为空！";
const char kNotCode[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行的数据不是代码表的规范数据！";
const char kNotDate[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行不是一个规范的日期！";

// Empty when the text passes.
QString breaks(const FieldRule& rule, const QString& text, const QString& title, int row) {
    // Every rule kind refuses an empty cell first, so Code and Date fields are required as well.
    if (text.isEmpty()) return failure(kEmpty, title, row);
    switch (rule.kind) {
    case RuleKind::Required:
        return {};
    case RuleKind::Code:
        // The cell is case-folded to match the set, which ruleFor built from trimmed, case-folded
        // entries; importText has already trimmed the cell.
        return rule.codes.contains(text.toCaseFolded()) ? QString() : failure(kNotCode, title, row);
    case RuleKind::Date:
        return importDate(text) ? QString() : failure(kNotDate, title, row);
    }
    // Reached only for a kind outside the enum; the cell then passes.
    return {};
}

} // namespace

// A field ending in "RQ" becomes a date rule without looking for a code list. Otherwise a field
// with no code list keeps the Required rule.
FieldRule ruleFor(TDM& dm, const QString& field, bool preReview) {
    FieldRule rule{field, RuleKind::Required, {}};
    if (field.endsWith(QStringLiteral("RQ"), Qt::CaseInsensitive)) {
        rule.kind = RuleKind::Date;
        return rule;
    }
    const auto list = Catalogue::codeListFor(field, preReview);
    if (!list) return rule;
    rule.kind = RuleKind::Code;
    // A list's fixed items take precedence; only a list without them reads its entries from a
    // record set, one per row of the column list->field.
    QStringList codes = list->fixedItems;
    if (codes.isEmpty()) {
        RecordSet& set = dm.set(list->set);
        // A set opened here stays open afterwards.
        if (!set.isOpen()) set.open();
        const int column = set.requireField(list->field);
        for (int r = 0; r < set.rowCount(); ++r)
            codes << set.value(r, column).text();
    }
    for (const QString& code : codes)
        rule.codes.insert(code.trimmed().toCaseFolded());
    return rule;
}

std::optional<QDateTime> importDate(const QString& text) {
    // The record sets' own parser is tried first, so a date that passes the check is read the same
    // way when stored.
    if (auto stored = dates::parseDateText(text)) return stored;
    // "2001年9月1日", "2001年09月01日", "2001. 9. 1": the program itself writes
    // dates with 年月日, and people type them with points.
    static const QRegularExpression chinese(
        QStringLiteral(R"(^(\d{4})\s*(?:年|\.)\s*(\d{1,2})\s*(?:月|\.)\s*(\d{1,2})\s*日?$)"));
    // Matches a four-digit year, 年 or a point, a one- or two-digit month, 月 or a point, a day and
    // an optional 日; "2001. 9. 1" gives QDate(2001, 9, 1). "2001年2月30日" matches but gives an
    // invalid date, so null is returned without trying DateEdit.
    if (const auto m = chinese.match(text); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return date.isValid() ? std::optional(date.startOfDay()) : std::nullopt;
    }
    // The last reader; if it also fails, the text is not a date.
    const QDate typed = DateEdit::parse(text);
    if (typed.isValid()) return typed.startOfDay();
    return std::nullopt;
}

namespace {

bool isDateField(const QString& field) {
    return field.endsWith(QStringLiteral("RQ"), Qt::CaseInsensitive);
}

// Fields that hold digits (and the check letter of an identity number).
bool isNumberField(const QString& field) {
    static const QStringList fields = {QStringLiteral("SFZ_ID"),    QStringLiteral("LX_TEL"),
                                       QStringLiteral("LX_Mobile"), QStringLiteral("ZYS_No"),
                                       QStringLiteral("XiaoNeiID"), QStringLiteral("GZW_ID")};
    // Compared case-insensitively, so mapped field names in any case match.
    return fields.contains(field, Qt::CaseInsensitive);
}

// Birth and joining have happened: the entry screens refuse them after today.
bool isPastDate(const QString& field) {
    return field.compare(QStringLiteral("ChuShengRQ"), Qt::CaseInsensitive) == 0 ||
           field.compare(QStringLiteral("RuDangRQ"), Qt::CaseInsensitive) == 0;
}

// A number a spreadsheet kept in a numeric cell shows at most 15 digits; a
// longer one (an 18-digit identity number) arrives in exponent form.
bool lostDigits(const QString& text) {
    // Matches forms like "1.23456789012345E+17" or "4E5": one leading digit, an optional fraction,
    // and an exponent without a minus sign.
    static const QRegularExpression exponent(QStringLiteral(R"(^[+-]?\d(\.\d+)?[eE][+]?\d+$)"));
    return exponent.match(text).hasMatch();
}

const char kLostDigits[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行是数值 %3，超过15位的数字已经丢失！\n\n"
                           "请把该列设为文本格式，重新输入这些数字后再导入。";
const char kTooEarly[] =
    "数据检查错误：\n\nExcel表的 '%1' 列第%2行的日期 %3 早于1900年，不是一个规范的日期！";
const char kTooLate[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行的日期 %3 晚于今天，不是一个规范的日期！";

QString cellFault(const QString& field, const QString& text, const QString& title, int row,
                  const QDate& today) {
    // This test runs for every mapped field, not only number fields, and before the date checks.
    if (lostDigits(text)) return QString::fromUtf8(kLostDigits).arg(title).arg(row).arg(text);
    // Empty or unreadable dates pass here; the rule pass has already reported them for checked
    // fields.
    if (!isDateField(field) || text.isEmpty()) return {};
    const auto date = importDate(text);
    if (!date) return {};
    // The message shows the parsed date, so "2001年9月1日" is reported as 2001-09-01.
    const QString shown = date->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (date->date() < QDate(1900, 1, 1)) return QString::fromUtf8(kTooEarly).arg(title).arg(row).arg(shown);
    // Only birth and joining dates are bounded by today; other dates may lie in the future.
    if (isPastDate(field) && date->date() > today)
        return QString::fromUtf8(kTooLate).arg(title).arg(row).arg(shown);
    return {};
}

// Returns the first entry whose field matches case-insensitively, as a pointer into `mapping`.
const ColumnEntry* entryOf(const QList<ColumnEntry>& mapping, const QString& field) {
    for (const ColumnEntry& e : mapping)
        if (e.field.compare(field, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

} // namespace

QString importText(const QString& field, const QString& cell) {
    // Any other field is only trimmed, and its full-width characters are kept.
    if (!isNumberField(field) && !isDateField(field)) return cell.trimmed();
    QString text = cell;
    for (QChar& c : text) {
        // Full-width forms U+FF01–U+FF5E lie 0xFEE0 above ASCII 0x21–0x7E; for example, full-width
        // '１' (U+FF11) becomes '1' (U+0031). The ideographic space U+3000 becomes a plain space,
        // so trimmed() can remove it.
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
        else if (c.unicode() == 0x3000)
            c = u' ';
    }
    // The check letter of an identity number is the capital X.
    if (field.compare(QStringLiteral("SFZ_ID"), Qt::CaseInsensitive) == 0) return text.trimmed().toUpper();
    return text.trimmed();
}

QString checkRows(const QList<FieldRule>& rules, const QList<ColumnEntry>& mapping,
                  const QHash<QString, QString>& titles, const CellText& cell, int first, int last,
                  const QDate& today) {
    // Rules run in the outer loop and rows in the inner one, so an earlier rule's fault in row 50
    // is reported before a later rule's fault in row 2.
    for (const FieldRule& rule : rules) {
        const ColumnEntry* entry = entryOf(mapping, rule.field);
        // A rule whose field has no mapped column is skipped.
        if (!entry) continue;
        for (int row = first; row <= last; ++row) {
            const QString message = breaks(rule, importText(entry->field, cell(row, entry->column)),
                                           titles.value(entry->field), row);
            if (!message.isEmpty()) return message;
        }
    }
    // The second pass covers every mapped column, checked or not, and runs only after all rules
    // have passed.
    for (const ColumnEntry& e : mapping) {
        for (int row = first; row <= last; ++row) {
            const QString message = cellFault(e.field, importText(e.field, cell(row, e.column)),
                                              titles.value(e.field), row, today);
            if (!message.isEmpty()) return message;
        }
    }
    return {};
}

QList<RepeatedRow> repeatedRows(const QList<PersonKey>& existing, const QList<ColumnEntry>& mapping,
                                const CellText& cell, int first, int last) {
    // Any of these columns may be unmapped; that part of the key then stays empty or invalid.
    const ColumnEntry* identity = entryOf(mapping, QStringLiteral("SFZ_ID"));
    const ColumnEntry* name = entryOf(mapping, QStringLiteral("Name"));
    const ColumnEntry* birth = entryOf(mapping, QStringLiteral("ChuShengRQ"));
    // The key is "I:" plus the identity number when there is one, else "N:name|birth". A row with
    // an identity number is matched by identity only.
    auto personKey = [](const PersonKey& p) {
        return p.identity.isEmpty() ? QStringLiteral("N:%1|%2").arg(p.name, p.birth.toString(Qt::ISODate))
                                    : QStringLiteral("I:") + p.identity;
    };
    QHash<QString, const PersonKey*> known;
    for (const PersonKey& p : existing) {
        // An existing person with both an identity number and a name with a birth date is indexed
        // under both keys. A sheet row without an identity number can therefore still match that
        // member. When two people share a key, the later one in `existing` holds it.
        if (!p.identity.isEmpty()) known.insert(QStringLiteral("I:") + p.identity, &p);
        if (!p.name.isEmpty() && p.birth.isValid())
            known.insert(QStringLiteral("N:%1|%2").arg(p.name, p.birth.toString(Qt::ISODate)), &p);
    }
    QHash<QString, int> seen; // key → the first row that had it
    QList<RepeatedRow> out;
    for (int row = first; row <= last; ++row) {
        PersonKey p;
        if (identity) p.identity = importText(identity->field, cell(row, identity->column)).toUpper();
        if (name) p.name = cell(row, name->column).trimmed();
        if (birth) {
            const auto date = importDate(importText(birth->field, cell(row, birth->column)));
            if (date) p.birth = date->date();
        }
        // A row with no identity number that lacks a name or a readable birth date cannot be
        // matched, so it is neither listed nor recorded as a first row.
        if (p.identity.isEmpty() && (p.name.isEmpty() || !p.birth.isValid())) continue;
        const QString key = personKey(p);
        const QString who =
            p.identity.isEmpty()
                ? QStringLiteral("%1（出生日期 %2）").arg(p.name, p.birth.toString(Qt::ISODate))
                : QStringLiteral("%1（身份证号 %2）").arg(p.name, p.identity);
        // A match with an existing member is reported before the in-range check, and that row is
        // not recorded in `seen`. A later row for the same person is therefore also reported
        // against the existing member.
        if (const PersonKey* old = known.value(key)) {
            out.append(
                {row,
                 QStringLiteral("第%1行 %2 已是本单位的党员 %3 %4").arg(row).arg(who, old->id, old->name)});
        } else if (seen.contains(key)) {
            out.append(
                {row, QStringLiteral("第%1行 %2 与第%3行重复").arg(row).arg(who).arg(seen.value(key))});
        } else {
            // Only the first row of each key is recorded. If rows 3, 7 and 9 share an identity
            // number, rows 7 and 9 are listed, both naming row 3.
            seen.insert(key, row);
        }
    }
    return out;
}

} // namespace corvexa::client
