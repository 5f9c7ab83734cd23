/*
 * Implements RecordSet, an in-memory table filled from a RecordSource and edited row by row, plus
 * helpers for type names, date text and cutting text to a GBK width. open and load build the field
 * list (data fields from the result, then added computed and lookup fields, then hints) and
 * convert incoming values. Navigation, append, edit, post and cancel move a current row through
 * the Browse, Insert and Edit states, while each edit keeps a change log of row status, original
 * values and deleted rows. applyUpdates sends that log as delete, update and insert changes, and
 * markStored, cancelUpdates and restore clear it or roll it back. Views hear of changes through
 * signals that disableControls holds back and enableControls replays as one reset or data change.
 */
#include "recordset.h"

#include "common/dates.h"
#include "common/gbk.h"
#include "common/wire.h"
#include "errors.h"

#include <QUuid>
#include <cmath>
#include <utility>

namespace corvexa::client {
namespace {

QString folded(QStringView name) {
    // Field indexes and hints are keyed by case-folded names, so lookups ignore case.
    return name.toString().toCaseFolded();
}

FieldType typeFromWire(Value::Type type, const QString& schemaType) {
    // A schema type of memo or decimal overrides the wire type; other columns take their type from
    // the wire, and unknown wire types become Text.
    if (schemaType == u"memo") return FieldType::Memo;
    if (schemaType == u"decimal") return FieldType::Decimal;
    switch (type) {
    case Value::Type::Bool:
        return FieldType::Boolean;
    case Value::Type::Int:
        return FieldType::Integer;
    case Value::Type::Double:
        return FieldType::Float;
    case Value::Type::Decimal:
        return FieldType::Decimal;
    case Value::Type::DateTime:
        return FieldType::DateTime;
    default:
        return FieldType::Text;
    }
}

Value::Type wireTypeOf(FieldType type) {
    // Memo shares Text's wire type. The final Null is reached only for a value outside the enum.
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        return Value::Type::Text;
    case FieldType::Integer:
        return Value::Type::Int;
    case FieldType::Decimal:
        return Value::Type::Decimal;
    case FieldType::Float:
        return Value::Type::Double;
    case FieldType::Boolean:
        return Value::Type::Bool;
    case FieldType::DateTime:
        return Value::Type::DateTime;
    }
    return Value::Type::Null;
}

} // namespace

// "yyyy-mm-dd", written by hand: lists show thousands of dates at a time.
QString dateText(const QDate& date) {
    // An invalid date gives an empty text rather than digits.
    if (!date.isValid()) return {};
    QString text(10, Qt::Uninitialized);
    QChar* out = text.data();
    auto put = [&out](int n, int digits) {
        // Digits are written right to left into a fixed-width slot and padded with zeros: a year
        // of 987 becomes 0987, a month of 3 becomes 03.
        for (int i = digits - 1; i >= 0; --i, n /= 10)
            out[i] = QChar(u'0' + n % 10);
        out += digits;
    };
    put(date.year(), 4);
    *out++ = u'-';
    put(date.month(), 2);
    *out++ = u'-';
    put(date.day(), 2);
    return text;
}

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Text:
        // Names used in error messages; Decimal and Float share one name.
        return QStringLiteral("文本");
    case FieldType::Memo:
        return QStringLiteral("备注");
    case FieldType::Integer:
        return QStringLiteral("整数");
    case FieldType::Decimal:
        return QStringLiteral("数值");
    case FieldType::Float:
        return QStringLiteral("数值");
    case FieldType::Boolean:
        return QStringLiteral("逻辑");
    case FieldType::DateTime:
        return QStringLiteral("日期");
    }
    return {};
}

QString cutToGbkWidth(const QString& text, int width) {
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is measured and kept as one character, so it is never split.
        const qsizetype n = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int w = gbk::byteWidth(QStringView(text).mid(end, n));
        // Cutting stops at the first character that would overflow: at width 5 with characters of
        // width 2, two characters fit and the third is cut.
        if (used + w > width) break;
        used += w;
        end += n;
    }
    return text.left(end);
}

RecordSet::RecordSet(QString name, QString provider, RecordSource* source, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_provider(std::move(provider)), m_source(source) {}

RecordSet::~RecordSet() = default;

void RecordSet::setParam(const QString& name, const QCborValue& value) {
    // Names compare case-insensitively, so setting a name again in another case replaces the value
    // and keeps the first spelling.
    for (auto& [key, v] : m_params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    m_params.append({name, value});
}

QCborValue RecordSet::param(const QString& name) const {
    for (const auto& [key, v] : m_params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    // A missing parameter is Undefined, which a caller can tell apart from a stored Null.
    return QCborValue(QCborValue::Undefined);
}

QCborMap RecordSet::params() const {
    QCborMap map;
    for (const auto& [key, v] : m_params)
        map.insert(key, v);
    return map;
}

// ---- opening and closing

void RecordSet::open() {
    // An open set ignores open, so it must be closed before it can be reopened with new
    // parameters.
    if (isOpen()) return;
    if (!m_source) throw DataError(QStringLiteral("数据集 %1 没有连接到服务器").arg(m_name));
    OpenResult result = m_source->open(m_provider, params(), m_command);
    // For open, a statement that returns no rows is an error; execute is the path for such
    // statements.
    if (!result.hasRows) throw DataError(QStringLiteral("数据集 %1 的语句没有返回记录").arg(m_name));
    load(std::move(result));
}

void RecordSet::execute() {
    if (!m_source) throw DataError(QStringLiteral("数据集 %1 没有连接到服务器").arg(m_name));
    // execute closes first and discards any result, so the set is left closed.
    close();
    m_source->open(m_provider, params(), m_command);
}

void RecordSet::close() {
    if (!isOpen()) return;
    // Closing forgets any change set still awaiting an answer.
    m_unanswered.reset();
    beginReset();
    m_rows.clear();
    m_deleted.clear();
    m_backup.clear();
    m_fields.clear();
    m_fieldIndex.clear();
    m_dataFields = 0;
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    // Cached key hashes refer to the old rows, so they are dropped.
    dropLookupIndex();
    endReset();
    emit stateChanged();
}

void RecordSet::load(OpenResult&& result) {
    // close empties everything and announces that; the new load is announced as its own reset.
    close();
    beginReset();
    buildFields(result);
    m_table = result.table;
    // Values arrive in their column's wire type; convert only the columns
    // whose field type is another (e.g. a decimal sent as a double).
    QList<int> convert;
    for (int i = 0; i < m_dataFields; ++i) {
        // Example: a decimal column sent as a double is listed here and coerced, while columns
        // already in their field's wire type are moved in without conversion.
        if (result.rows.columns[i].type != wireTypeOf(m_fields[i].type)) convert << i;
    }
    m_rows.reserve(result.rows.rows.size());
    for (auto& values : result.rows.rows) {
        for (int i : convert)
            values[i] = coerce(values[i], m_fields[i].type);
        m_rows.append(Row{std::move(values), {}, RowStatus::Unchanged});
    }
    result.rows.rows.clear();
    m_state = State::Browse;
    // The first row becomes current with bof set; an empty result leaves no current row and sets
    // eof as well.
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    endReset();
    emit stateChanged();
    emit currentRowChanged(m_current);
    emit opened();
}

void RecordSet::buildFields(const OpenResult& result) {
    m_fields.clear();
    m_fieldIndex.clear();
    // If any column carries a schema type, only described columns belong to the stored table; if
    // none does, every column does.
    const bool described = std::any_of(result.columns.begin(), result.columns.end(),
                                       [](const ColumnInfo& c) { return !c.schemaType.isEmpty(); });
    for (qsizetype i = 0; i < result.rows.columns.size(); ++i) {
        const wire::Column& column = result.rows.columns[i];
        const ColumnInfo info = i < result.columns.size() ? result.columns[i] : ColumnInfo{};
        FieldDef f;
        f.name = column.name;
        f.type = typeFromWire(column.type, info.schemaType);
        // Only text fields keep a width, and checkWidth limits their GBK byte length to it.
        f.width = f.type == FieldType::Text ? info.width : 0;
        f.required = info.required;
        f.inTable = !described || !info.schemaType.isEmpty();
        f.serial = info.schemaType == u"serial";
        // A float field whose name contains Per_, in any case, is shown as a percentage.
        if (f.type == FieldType::Float && f.name.contains(QLatin1String("Per_"), Qt::CaseInsensitive))
            f.displayFormat = QStringLiteral("0.00%");
        m_fields.append(f);
    }
    // Data fields come first, so any index at or above m_dataFields is an added field evaluated on
    // demand.
    m_dataFields = int(m_fields.size());
    for (const FieldDef& extra : m_extraFields)
        m_fields.append(extra);
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef& f = m_fields[i];
        m_fieldIndex.insert(folded(f.name), i);
        // Hints are applied after all fields exist, so they also reach added fields; each hint
        // member overrides only when it is set.
        auto hint = m_hints.constFind(folded(f.name));
        if (hint == m_hints.constEnd()) continue;
        if (!hint->caption.isEmpty()) f.caption = hint->caption;
        if (hint->type) f.type = *hint->type;
        if (hint->width) f.width = *hint->width;
        if (hint->required) f.required = *hint->required;
        if (hint->readOnly) f.readOnly = true;
        if (!hint->displayFormat.isEmpty()) f.displayFormat = hint->displayFormat;
        if (hint->visible) f.visible = *hint->visible;
    }
    // Source names are resolved only now, after every field including the extras is indexed; a
    // missing source resolves to -1.
    resolveSources();
}

void RecordSet::resolveSources() {
    for (FieldDef& f : m_fields) {
        f.sourceIndexes.clear();
        for (const QString& s : f.sources)
            f.sourceIndexes << fieldIndex(s);
    }
}

void RecordSet::setFieldHint(const QString& name, FieldHint hint) {
    m_hints.insert(folded(name), std::move(hint));
}

void RecordSet::setFieldVisible(const QString& name, bool visible) {
    // The setting is also stored as a hint, so it survives the next open, which rebuilds the
    // fields.
    m_hints[folded(name)].visible = visible;
    const int index = fieldIndex(name);
    if (index >= 0) m_fields[index].visible = visible;
}

QList<int> RecordSet::displayFields() const {
    QList<int> out;
    for (const QString& name : m_displayOrder) {
        const int f = fieldIndex(name);
        // Named fields come first, in the listed order, with hidden, unknown and repeated names
        // skipped; then every remaining visible field follows in field order.
        if (f >= 0 && m_fields[f].visible && !out.contains(f)) out << f;
    }
    for (int f = 0; f < fieldCount(); ++f)
        if (m_fields[f].visible && !out.contains(f)) out << f;
    return out;
}

void RecordSet::setFieldCaption(const QString& name, const QString& caption) {
    m_hints[folded(name)].caption = caption;
    const int index = fieldIndex(name);
    if (index >= 0) m_fields[index].caption = caption;
}

void RecordSet::addComputedField(FieldDef def) {
    // Added fields are never sent to the table, and a field still marked Data becomes Calculated.
    if (def.kind == FieldKind::Data) def.kind = FieldKind::Calculated;
    def.inTable = false;
    // Extras take effect at the next buildFields, which runs on the next load.
    m_extraFields.append(std::move(def));
}

void RecordSet::addLookupField(const QString& name, int width, const QString& keyField,
                               const RecordSet* lookupSet, const QString& lookupKey,
                               const QString& resultField) {
    FieldDef f;
    f.name = name;
    f.type = FieldType::Text;
    f.width = width;
    f.kind = FieldKind::Lookup;
    f.sources = {keyField};
    f.compute = [lookupSet, lookupKey, resultField](const RecordSet& set, int row,
                                                    const QList<int>& sources) {
        // The lookup gives null when the key field was not found, the other set is closed, the key
        // is null, or no row matches.
        if (sources.value(0, -1) < 0 || !lookupSet->isOpen()) return Value();
        const Value key = set.value(row, sources[0]);
        if (key.isNull()) return Value();
        const int keyIndex = lookupSet->fieldIndex(lookupKey);
        const int resultIndex = lookupSet->fieldIndex(resultField);
        if (keyIndex < 0 || resultIndex < 0) return Value();
        const int match = lookupSet->rowByKeyText(keyIndex, key.text());
        return match < 0 ? Value() : lookupSet->value(match, resultIndex);
    };
    addComputedField(std::move(f));
}

int RecordSet::rowByKeyText(int field, const QString& key) const {
    auto it = m_lookupIndex.find(field);
    if (it == m_lookupIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_rows.size());
        // Rows go in from last to first, so for a duplicate key the lowest row overwrites: rows 2
        // and 5 both holding A map A to 2.
        for (int r = int(m_rows.size()) - 1; r >= 0; --r)
            index.insert(m_rows[r].values[field].text(), r);
        // The hash is built once per field and kept until dropLookupIndex discards it.
        it = m_lookupIndex.insert(field, std::move(index));
    }
    return it->value(key, -1);
}

int RecordSet::fieldIndex(QStringView name) const {
    return m_fieldIndex.value(folded(name), -1);
}

int RecordSet::requireField(QStringView name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw DataError(QStringLiteral("数据集 %1 中没有字段 %2").arg(m_name, name.toString()));
    return i;
}

// ---- values

Value RecordSet::value(int row, int field) const {
    if (row < 0 || row >= m_rows.size()) return {};
    // Data values come straight from the row; other fields are computed from their source fields
    // for this row on every call.
    if (field < m_dataFields) return m_rows[row].values[field];
    const FieldDef& f = m_fields[field];
    return f.compute ? f.compute(*this, row, f.sourceIndexes) : Value();
}

Value RecordSet::value(QStringView name) const {
    return value(m_current, requireField(name));
}

Value RecordSet::originalValue(int row, int field) const {
    const Row& r = m_rows[row];
    // Added fields, and rows without a saved original, give their current value.
    if (field >= m_dataFields || r.original.isEmpty()) return value(row, field);
    return r.original[field];
}

QString RecordSet::displayText(int row, int field) const {
    const Value v = value(row, field);
    switch (v.type()) {
    case Value::Type::Null:
        return {};
    case Value::Type::DateTime:
        return dateText(v.dateTime().date());
    case Value::Type::Double:
        // Shares are stored as percentages (count × 100 / population):
        // the format adds the sign, it does not scale.
        if (m_fields[field].displayFormat == u"0.00%") return QString::number(v.toDouble(), 'f', 2) + u'%';
        // 'g' with 15 significant digits drops trailing zeros: 2.50 shows as 2.5.
        return QString::number(v.toDouble(), 'g', 15);
    case Value::Type::Bool:
        // Booleans show as the yes/no words that coerce accepts back for Boolean fields.
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case Value::Type::Int:
        return QString::number(v.toInt());
    default:
        return v.text();
    }
}

QString RecordSet::text(QStringView name) const {
    return displayText(m_current, requireField(name));
}

Value RecordSet::coerce(const Value& value, FieldType type) {
    if (value.isNull()) return value;
    if (value.type() == wireTypeOf(type)) {
        // Empty text becomes null, so text fields never hold an empty string.
        if ((type == FieldType::Text || type == FieldType::Memo) && value.text().isEmpty()) return {};
        return value;
    }
    const QVariant v = value.toVariant();
    bool ok = false;
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: {
        // A date turned into text keeps only the day, in the same form dateText writes.
        const QString t = value.type() == Value::Type::DateTime
                              ? value.dateTime().toString(QStringLiteral("yyyy-MM-dd"))
                              : v.toString();
        return t.isEmpty() ? Value() : Value::fromText(t);
    }
    case FieldType::Integer: {
        if (value.type() == Value::Type::Double) {
            const double d = value.toDouble();
            // llround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3; NaN or
            // infinity gives null.
            return std::isfinite(d) ? Value::fromInt(qint64(std::llround(d))) : Value();
        }
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? Value::fromInt(n) : Value();
    }
    case FieldType::Float: {
        const double d =
            value.type() == Value::Type::Bool ? double(value.toBool()) : v.toString().trimmed().toDouble(&ok);
        // true becomes 1.0 and false 0.0; unparsable text gives null.
        return ok || value.type() == Value::Type::Bool ? Value::fromDouble(d) : Value();
    }
    case FieldType::Decimal: {
        QString t = value.type() == Value::Type::Double ? QString::number(value.toDouble(), 'f', 4)
                                                        : v.toString().trimmed();
        // Example: 12.5 is formatted as 12.5000 and trimmed to 12.5; 3.0 becomes 3.0000, then 3.,
        // then 3.
        if (value.type() == Value::Type::Double && t.contains(u'.')) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.')) t.chop(1);
        }
        // Text that is not a valid decimal becomes null.
        return Value::fromDecimal(t).value_or(Value());
    }
    case FieldType::Boolean:
        if (value.type() == Value::Type::Int) return Value::fromBool(value.toInt() != 0);
        if (value.type() == Value::Type::Text) {
            const QString t = value.text().trimmed();
            // Ints convert by non-zero; texts accept 1, true and the yes word displayText writes,
            // or their opposites. Anything else becomes null.
            if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"是")
                return Value::fromBool(true);
            if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"否")
                return Value::fromBool(false);
        }
        return {};
    case FieldType::DateTime:
        if (value.type() == Value::Type::Text) {
            // Only text converts to a date; other types give null.
            auto d = dates::parseDateText(value.text());
            return d ? Value::fromDateTime(*d) : Value();
        }
        return {};
    }
    return {};
}

// ---- navigation

void RecordSet::setCurrent(int row) {
    if (row == m_current) return;
    m_current = row;
    // While controls are disabled the move is silent, and enableControls announces the current row
    // at the end.
    if (!controlsDisabled()) emit currentRowChanged(row);
}

void RecordSet::checkBrowse() {
    // Every navigation first posts a pending edit, so a failing post stops the move with its
    // error.
    if (isEditing()) post();
}

void RecordSet::first() {
    checkBrowse();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void RecordSet::last() {
    checkBrowse();
    // On an empty set this gives -1 with both bof and eof set.
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void RecordSet::next() {
    checkBrowse();
    m_bof = false;
    // At the last row next only sets eof and stays put, so a loop can test eof after each step.
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    setCurrent(m_current + 1);
    m_eof = false;
}

void RecordSet::prior() {
    checkBrowse();
    m_eof = false;
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrent(m_current - 1);
    m_bof = false;
}

void RecordSet::moveTo(int row) {
    // Out-of-range rows are ignored, and moving to the current row does not post the edit.
    if (row < 0 || row >= m_rows.size()) return;
    if (row != m_current) checkBrowse();
    setCurrent(row);
    m_bof = m_eof = false;
}

// ---- editing

void RecordSet::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    emit stateChanged();
}

void RecordSet::requireEditing() const {
    if (!isEditing()) throw DataError(QStringLiteral("数据集 %1 不在编辑状态，不能修改字段值").arg(m_name));
}

void RecordSet::append() {
    if (!isOpen()) throw DataError(QStringLiteral("数据集 %1 没有打开").arg(m_name));
    checkBrowse();
    // Kept so that cancel can return to this row.
    m_beforeInsert = m_current;
    const int row = int(m_rows.size());
    notifyInsertBegin(row);
    // The new row has every data field null and is marked Inserted.
    m_rows.append(Row{QList<Value>(m_dataFields), {}, RowStatus::Inserted});
    dropLookupIndex();
    notifyInsertEnd(row);
    setCurrent(row);
    m_bof = m_eof = false;
    setState(State::Insert);
    // The after-insert callback runs in Insert state, so it can set values on the new row.
    if (m_afterInsert) m_afterInsert(*this);
}

void RecordSet::edit() {
    if (isEditing()) return;
    if (!isOpen()) throw DataError(QStringLiteral("数据集 %1 没有打开").arg(m_name));
    if (m_current < 0) throw DataError(QStringLiteral("数据集 %1 没有记录可以修改").arg(m_name));
    // The values are kept before editing so cancel can put them back and post can compare against
    // them.
    m_backup = m_rows[m_current].values;
    setState(State::Edit);
}

void RecordSet::checkWidth(const FieldDef& field, const Value& value) const {
    // Only text fields with a positive width are checked; null always passes.
    if (field.type != FieldType::Text || field.width <= 0 || value.isNull()) return;
    const int width = gbk::byteWidth(value.text());
    if (width > field.width)
        throw DataError(
            QStringLiteral("“%1”的内容“%2”有%3个字节，超出了%4个字节的宽度（一个汉字占两个字节），"
                           "请缩短后再保存。")
                .arg(field.label(), value.text())
                .arg(width)
                .arg(field.width));
}

void RecordSet::setValue(QStringView name, const Value& value) {
    setValue(requireField(name), value);
}

void RecordSet::setValue(int field, const Value& value) {
    requireEditing();
    // Negative indexes and added fields cannot be set.
    if (field < 0 || field >= m_dataFields)
        throw DataError(QStringLiteral("字段“%1”是计算得出的，不能修改").arg(m_fields.value(field).label()));
    const FieldDef& f = m_fields[field];
    Value v = coerce(value, f.type);
    // With cutting on, an overlong text is shortened to the width instead of failing checkWidth.
    if (m_cutOverlong && f.type == FieldType::Text && f.width > 0 && !v.isNull() &&
        gbk::byteWidth(v.text()) > f.width)
        v = Value::fromText(cutToGbkWidth(v.text(), f.width));
    // A value that coerce turned into null was invalid unless it started as null or empty text:
    // abc for an integer field throws, while empty text clears the field.
    if (v.isNull() && !value.isNull() && !(value.type() == Value::Type::Text && value.text().isEmpty()))
        throw DataError(QStringLiteral("“%1”不是%2字段“%3”的有效值")
                            .arg(value.debugText(), fieldTypeName(f.type), f.label()));
    checkWidth(f, v);
    Value& slot = m_rows[m_current].values[field];
    // An equal value changes nothing and announces nothing.
    if (slot == v) return;
    slot = v;
    dropLookupIndex();
    notifyRowChanged(m_current);
}

void RecordSet::setText(QStringView name, const QString& text) {
    const int field = requireField(name);
    const FieldDef& f = m_fields[field];
    // Blank text clears a non-text field; text fields keep it, and coerce then turns empty text
    // into null.
    if (text.trimmed().isEmpty() && f.type != FieldType::Text && f.type != FieldType::Memo) {
        setValue(field, Value());
        return;
    }
    Value typed = Value::fromText(text);
    // Dates are parsed here so that a bad date gets its own message.
    if (f.type == FieldType::DateTime) {
        auto d = dates::parseDateText(text);
        if (!d) throw DataError(QStringLiteral("“%1”不是有效的日期，请按“年-月-日”输入").arg(text));
        typed = Value::fromDateTime(*d);
    }
    setValue(field, typed);
}

void RecordSet::post() {
    if (!isEditing()) return;
    Row& row = m_rows[m_current];
    for (int i = 0; i < m_dataFields; ++i) {
        const FieldDef& f = m_fields[i];
        // Serial fields may stay null; applyUpdates fills them from the source's serials.
        if (f.required && !f.serial && row.values[i].isNull())
            throw DataError(QStringLiteral("“%1”必须填写").arg(f.label()));
        checkWidth(f, row.values[i]);
    }
    // Only the first edit of an Unchanged row saves its original, so a Modified row keeps its
    // first original and an Inserted row stays Inserted. An edit that put every value back leaves
    // the row Unchanged.
    if (m_state == State::Edit && row.status == RowStatus::Unchanged && row.values != m_backup) {
        row.original = m_backup;
        row.status = RowStatus::Modified;
    }
    m_backup.clear();
    setState(State::Browse);
    notifyRowChanged(m_current);
}

void RecordSet::cancel() {
    if (m_state == State::Insert) {
        const int row = m_current;
        notifyRemoveBegin(row);
        m_rows.removeAt(row);
        dropLookupIndex();
        notifyRemoveEnd(row);
        // Back to the row that was current before the append.
        m_current = -1;
        // m_current was set to -1 so that setCurrent always announces, even for the same index.
        // Example: appending row 5 from row 2 and cancelling returns to row 2; from an empty set
        // it returns to -1.
        setCurrent(std::min(m_beforeInsert, int(m_rows.size()) - 1));
        setState(State::Browse);
    } else if (m_state == State::Edit) {
        m_rows[m_current].values = m_backup;
        m_backup.clear();
        dropLookupIndex();
        setState(State::Browse);
        notifyRowChanged(m_current);
    }
}

void RecordSet::remove() {
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending edit is undone before deleting, so the row holds its last posted values.
    cancel();
    if (m_current < 0) throw DataError(QStringLiteral("数据集 %1 没有记录可以删除").arg(m_name));
    const int row = m_current;
    Row& r = m_rows[row];
    if (r.status != RowStatus::Inserted)
        m_deleted.append({row, r.status == RowStatus::Modified ? r.original : r.values});
    notifyRemoveBegin(row);
    m_rows.removeAt(row);
    dropLookupIndex();
    notifyRemoveEnd(row);
    m_current = -1;
    // The row that moved up into the place becomes current; deleting the last row makes the
    // previous one current.
    setCurrent(std::min(row, int(m_rows.size()) - 1));
    m_eof = m_rows.isEmpty();
}

// ---- change log

bool RecordSet::hasChanges() const {
    return changeCount() > 0;
}

int RecordSet::changeCount() const {
    int n = int(m_deleted.size());
    // Each changed row counts once, plus one per deletion.
    for (const Row& r : m_rows)
        n += r.status != RowStatus::Unchanged ? 1 : 0;
    return n;
}

void RecordSet::markStored() {
    if (!isOpen()) return;
    // A pending edit is posted, then every change is accepted as stored without being sent.
    checkBrowse();
    m_unanswered.reset();
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.status == RowStatus::Unchanged) continue;
        r.original.clear();
        r.status = RowStatus::Unchanged;
        emit rowChanged(i);
    }
    m_deleted.clear();
    emit stateChanged();
}

void RecordSet::cancelUpdates() {
    if (!isOpen()) return;
    m_unanswered.reset();
    cancel();
    beginReset();
    // Walking backwards keeps removeAt from shifting rows that are still to be visited.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        Row& r = m_rows[i];
        if (r.status == RowStatus::Inserted) {
            m_rows.removeAt(i);
        } else if (r.status == RowStatus::Modified) {
            r.values = std::move(r.original);
            r.original.clear();
            r.status = RowStatus::Unchanged;
        }
    }
    // Deleted rows go back where they were, latest deletion first.
    for (qsizetype i = m_deleted.size() - 1; i >= 0; --i) {
        DeletedRow& d = m_deleted[i];
        // Each position is clamped to the current length.
        m_rows.insert(std::min(qsizetype(d.position), m_rows.size()),
                      Row{std::move(d.original), {}, RowStatus::Unchanged});
    }
    m_deleted.clear();
    dropLookupIndex();
    // The current row keeps its index, clamped into the restored rows.
    m_current = m_rows.isEmpty() ? -1 : std::clamp(m_current, 0, int(m_rows.size()) - 1);
    endReset();
    emit currentRowChanged(m_current);
}

RecordSet::Snapshot RecordSet::snapshot() {
    if (isOpen()) checkBrowse();
    // A pending edit is posted first, so the snapshot includes it.
    return Snapshot{m_rows, m_deleted, m_current, isOpen(), m_answeredCount};
}

void RecordSet::restore(const Snapshot& snapshot) {
    if (!snapshot.open) {
        close(); // opened after the snapshot: what it holds was not stored
        return;
    }
    if (!isOpen()) return;
    // If applyUpdates was answered after the snapshot, the changes it sent become unanswered
    // again, so sending the restored changes unchanged reuses their id.
    if (m_answeredCount != snapshot.answeredCount && !m_lastAnswered.id.isEmpty())
        m_unanswered = m_lastAnswered;
    cancel();
    beginReset();
    m_rows = snapshot.rows;
    m_deleted = snapshot.deleted;
    dropLookupIndex();
    m_current = m_rows.isEmpty() ? -1 : std::clamp(snapshot.current, 0, int(m_rows.size()) - 1);
    m_bof = m_eof = m_rows.isEmpty();
    endReset();
    emit currentRowChanged(m_current);
}

QCborMap RecordSet::tableFields(const QList<Value>& values, bool skipNullsAndSerials) const {
    QCborMap map;
    for (int i = 0; i < m_dataFields; ++i) {
        const FieldDef& f = m_fields[i];
        if (!f.inTable) continue;
        // Inserts leave out nulls and serial fields; deletes and update originals carry every
        // table field.
        if (skipNullsAndSerials && (f.serial || values[i].isNull())) continue;
        map.insert(f.name, wire::encodeValue(values[i]));
    }
    return map;
}

int RecordSet::applyUpdates() {
    if (!isOpen()) return 0;
    checkBrowse();
    m_applyMessages.clear();
    QCborArray changes;
    auto change = [](const char* kind, QCborMap values, QCborMap original) {
        QCborMap m;
        m.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
        m.insert(QStringLiteral("values"), values);
        m.insert(QStringLiteral("original"), original);
        return m;
    };
    // Deletions first, so a row deleted and appended again with the same key stores.
    for (const DeletedRow& d : m_deleted)
        changes.append(change("delete", {}, tableFields(d.original, false)));
    QList<int> inserted;
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        if (row.status != RowStatus::Modified) continue;
        QCborMap values;
        for (int i = 0; i < m_dataFields; ++i) {
            // Only table fields whose value differs from the original are sent, and an update with
            // no such field is left out.
            if (m_fields[i].inTable && !(row.values[i] == row.original[i]))
                values.insert(m_fields[i].name, wire::encodeValue(row.values[i]));
        }
        if (!values.isEmpty()) changes.append(change("update", values, tableFields(row.original, false)));
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].status != RowStatus::Inserted) continue;
        changes.append(change("insert", tableFields(m_rows[r].values, true), {}));
        inserted << r;
    }
    if (changes.isEmpty()) {
        // Nothing to send, as when modified rows differ only in fields outside the table: every
        // row is simply marked Unchanged. The deletion log is empty here, because each deletion
        // yields a change.
        for (Row& row : m_rows) {
            row.status = RowStatus::Unchanged;
            row.original.clear();
        }
        return 0;
    }
    if (!m_source) throw DataError(QStringLiteral("数据集 %1 没有连接到服务器").arg(m_name));
    // A repeat of the same changes while the last send is unanswered keeps its id; any other
    // change set gets a new one.
    if (!m_unanswered || m_unanswered->changes != changes)
        m_unanswered = SentChanges{QUuid::createUuid().toString(QUuid::WithoutBraces), changes};
    const ApplyOutcome outcome = m_source->apply(m_provider, params(), m_command, changes, m_unanswered->id);
    // Once the source answers, the id moves to m_lastAnswered for restore to bring back; if apply
    // throws, it stays unanswered for the next try.
    m_lastAnswered = *std::exchange(m_unanswered, std::nullopt);
    ++m_answeredCount;
    m_applyMessages = outcome.messages;
    // On failures the log is kept, so the changes can be corrected and sent again.
    if (outcome.failed > 0) return outcome.failed;
    int serialField = -1;
    for (int i = 0; i < m_dataFields; ++i) {
        // If there are several serial fields, the last one wins.
        if (m_fields[i].serial) serialField = i;
    }
    for (int k = 0; k < inserted.size(); ++k) {
        // Serials pair with inserted rows by order: the k-th insert sent gets the k-th serial, and
        // a negative serial leaves the field as it is.
        if (serialField >= 0 && k < outcome.serials.size() && outcome.serials[k] >= 0)
            m_rows[inserted[k]].values[serialField] =
                coerce(Value::fromInt(outcome.serials[k]), m_fields[serialField].type);
    }
    if (serialField >= 0 && !inserted.isEmpty()) dropLookupIndex(); // the serials are keys too
    for (int r = 0; r < m_rows.size(); ++r) {
        Row& row = m_rows[r];
        if (row.status == RowStatus::Unchanged) continue;
        row.status = RowStatus::Unchanged;
        row.original.clear();
        notifyRowChanged(r);
    }
    // Deletions are forgotten only after a send without failures.
    m_deleted.clear();
    return 0;
}

// ---- locating

int RecordSet::find(int field, const Value& value, Qt::CaseSensitivity cs) const {
    if (field < 0 || field >= m_fields.size()) return -1;
    const FieldDef& f = m_fields[field];
    // The wanted value is coerced to the field's type first, so the text 12 finds the integer 12.
    const Value wanted = coerce(value, f.type);
    // Text fields compare as text with the given case sensitivity; other fields need equal coerced
    // values, so a null finds the first null.
    const bool isText = f.type == FieldType::Text || f.type == FieldType::Memo;
    for (int r = 0; r < m_rows.size(); ++r) {
        const Value v = this->value(r, field);
        if (isText && !v.isNull() && !wanted.isNull()) {
            if (v.text().compare(wanted.text(), cs) == 0) return r;
        } else if (v == wanted) {
            return r;
        }
    }
    return -1;
}

bool RecordSet::locate(QStringView field, const Value& value, Qt::CaseSensitivity cs) {
    checkBrowse();
    const int row = find(requireField(field), value, cs);
    if (row < 0) return false;
    moveTo(row);
    return true;
}

// ---- bound views

void RecordSet::disableControls() {
    ++m_disabled;
}

void RecordSet::enableControls() {
    // Calls are counted, and only the call matching the outermost disableControls announces; a
    // call at zero is ignored.
    if (m_disabled == 0 || --m_disabled > 0) return;
    // A missed insert, removal or reset is replayed as one full reset, which also covers missed
    // row changes; otherwise missed row changes become rowChanged(-1).
    if (m_missedStructure) {
        emit aboutToReset();
        emit resetDone();
    } else if (m_missedData) {
        emit rowChanged(-1);
    }
    m_missedStructure = m_missedData = false;
    // The current row is always announced, because setCurrent stayed silent while controls were
    // disabled.
    emit currentRowChanged(m_current);
}

void RecordSet::beginReset() {
    // Begin and end announcements pair up: a missed begin sets the flag, and the matching end is
    // skipped as well.
    if (controlsDisabled())
        m_missedStructure = true;
    else
        emit aboutToReset();
}

void RecordSet::endReset() {
    if (!controlsDisabled()) emit resetDone();
}

void RecordSet::notifyInsertBegin(int row) {
    if (controlsDisabled())
        m_missedStructure = true;
    else
        emit rowAboutToBeInserted(row);
}

void RecordSet::notifyInsertEnd(int row) {
    if (!controlsDisabled()) emit rowInserted(row);
}

void RecordSet::notifyRemoveBegin(int row) {
    if (controlsDisabled())
        m_missedStructure = true;
    else
        emit rowAboutToBeRemoved(row);
}

void RecordSet::notifyRemoveEnd(int row) {
    if (!controlsDisabled()) emit rowRemoved(row);
}

void RecordSet::notifyRowChanged(int row) {
    if (controlsDisabled())
        m_missedData = true;
    else
        emit rowChanged(row);
}

} // namespace corvexa::client
