#include "rowchecks.h"

#include "common/dates.h"
#include "data/datamodule.h"
#include "data/dateedit.h"

#include <algorithm>

namespace corvexa::client {
namespace {

QString failure(const char* format, const QString& title, int row) {
    return QString::fromUtf8(format).arg(title).arg(row);
}

const char kEmpty[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行数据为空！";
const char kNotCode[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行的数据不是代码表的规范数据！";
const char kNotDate[] = "数据检查错误：\n\nExcel表的 '%1' 列第%2行不是一个规范的日期！";

// Empty when the text passes.
QString breaks(const FieldRule& rule, const QString& text, const QString& title, int row) {
    if (text.isEmpty()) return failure(kEmpty, title, row);
    switch (rule.kind) {
    case RuleKind::Required:
        return {};
    case RuleKind::Code:
        return rule.codes.contains(text.toCaseFolded()) ? QString() : failure(kNotCode, title, row);
    case RuleKind::Date:
        return importDate(text) ? QString() : failure(kNotDate, title, row);
    }
    return {};
}

} // namespace

FieldRule ruleFor(TDM& dm, const QString& field, bool preReview) {
    FieldRule rule{field, RuleKind::Required, {}};
    if (field.endsWith(QStringLiteral("RQ"), Qt::CaseInsensitive)) {
        rule.kind = RuleKind::Date;
        return rule;
    }
    const auto list = Catalogue::codeListFor(field, preReview);
    if (!list) return rule;
    rule.kind = RuleKind::Code;
    QStringList codes = list->fixedItems;
    if (codes.isEmpty()) {
        RecordSet& set = dm.set(list->set);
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
    if (auto stored = dates::parseDateText(text)) return stored;
    const QDate typed = DateEdit::parse(text);
    if (typed.isValid()) return typed.startOfDay();
    return std::nullopt;
}

QString checkRows(const QList<FieldRule>& rules, const QList<ColumnEntry>& mapping,
                  const QHash<QString, QString>& titles, const CellText& cell, int first, int last) {
    for (const FieldRule& rule : rules) {
        const auto entry = std::find_if(mapping.begin(), mapping.end(), [&](const ColumnEntry& e) {
            return e.field.compare(rule.field, Qt::CaseInsensitive) == 0;
        });
        if (entry == mapping.end()) continue;
        for (int row = first; row <= last; ++row) {
            const QString message =
                breaks(rule, cell(row, entry->column).trimmed(), titles.value(entry->field), row);
            if (!message.isEmpty()) return message;
        }
    }
    return {};
}

} // namespace corvexa::client
