/*
 * Keeps Qt edit controls in step with the fields of a record set's current row, in both
 * directions. Each bind overload connects the control's user-edit signal to store, which starts
 * editing the record and writes the value. It also records a Binding, whose show copies the row's
 * value, text and editability back into the control. m_showing is set while show or a memo
 * rollback writes into a control, so the control's own change signals don't write back into the
 * set. Text fields are limited in GBK bytes: line edits by GbkWidthValidator, memos by rolling
 * back to the last text taken, both reporting through refuseWidth and markFull.
 */
#include "recordsetbinder.h"

#include "common/gbk.h"
#include "dateedit.h"
#include "errors.h"
#include "services.h"
#include "widgethelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>

namespace corvexa::client {

// The width is asked for on every call, so a set opened after the validator was made still limits
// it. Example: width 4, text "ab" plus one Chinese character is 2 + 2 = 4 bytes, accepted; one
// more "c" makes 5, refused.
QValidator::State GbkWidthValidator::validate(QString& input, int&) const {
    const int width = m_width();
    const int bytes = gbk::byteWidth(input);
    if (width <= 0 || bytes <= width) {
        m_accepted = input.size();
        return Acceptable;
    }
    // The constructor that takes a fixed width leaves m_refused empty, so a refusal is only
    // reported when a callback was given.
    if (m_refused) {
        // More than one character at once is a paste (or a text put in whole).
        const bool pasted = input.size() - m_accepted > 1;
        // Told after the editor has finished refusing, never from inside it.
        QTimer::singleShot(0, this, [refused = m_refused, bytes, pasted] { refused(bytes, pasted); });
    }
    // Invalid makes the line edit keep its previous text, and m_accepted stays at the length last
    // taken.
    return Invalid;
}

// The default error handler shows a warning box. Row moves and resets go through reshow, which
// also drops untaken date text, and state changes only refresh.
RecordSetBinder::RecordSetBinder(RecordSet* set, QObject* parent) : QObject(parent), m_set(set) {
    m_onError = [](const QString& text) { ShowWarning(text); };
    connect(set, &RecordSet::currentRowChanged, this, &RecordSetBinder::reshow);
    connect(set, &RecordSet::resetDone, this, &RecordSetBinder::reshow);
    connect(set, &RecordSet::stateChanged, this, &RecordSetBinder::refresh);
    // A negative row stands for every row, so it refreshes like a change to the current row;
    // changes to other rows leave the controls as they are.
    connect(set, &RecordSet::rowChanged, this, [this](int row) {
        if (row < 0 || row == m_set->currentRow()) refresh();
    });
}

// Shown at once, so a control bound after the set was opened starts with the current value.
void RecordSetBinder::add(QWidget* widget, const QString& field, Kind kind) {
    m_bindings.append({widget, field, kind});
    show(m_bindings.last());
}

// While show is writing into a control, the change it causes is not an edit, so nothing is stored
// and true is returned. On a DataError, every control whose field resolves to the same index,
// including ones bound under another letter case, is shown again with the record's value.
bool RecordSetBinder::store(const QString& field, const std::function<void()>& write) {
    if (m_showing || !m_set) return true;
    try {
        if (!m_set->isEditing()) m_set->edit();
        write();
        return true;
    } catch (const DataError& e) {
        m_onError(e.message());
        const int f = m_set->fieldIndex(field);
        for (const Binding& b : m_bindings) {
            if (m_set->fieldIndex(b.field) == f) show(b);
        }
        return false;
    }
}

// The width lambda calls widthOf on each validation instead of capturing a number. textEdited
// comes only from the user, so show's setText never stores, while textChanged follows every text
// so the full mark stays right.
void RecordSetBinder::bind(QLineEdit* edit, const QString& field) {
    // An editor with a rule of its own keeps it.
    if (!edit->validator())
        edit->setValidator(new GbkWidthValidator(
            [this, field] { return widthOf(field); },
            [this, field, edit](int bytes, bool pasted) { refuseWidth(field, edit, bytes, pasted); }, edit));
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { store(field, [&] { m_set->setText(field, text); }); });
    connect(edit, &QLineEdit::textChanged, this,
            [this, field, edit](const QString& text) { markFull(edit, field, text); });
    add(edit, field, Kind::Line);
}

// Only Text and Memo fields have a width; other types, unknown fields or a set that is gone give
// 0, which the validator and markFull treat as no limit.
int RecordSetBinder::widthOf(const QString& field) const {
    const int f = m_set ? m_set->fieldIndex(field) : -1;
    if (f < 0) return 0;
    const FieldDef& def = m_set->field(f);
    return def.type == FieldType::Text || def.type == FieldType::Memo ? def.width : 0;
}

// Keyed by the case-folded name, so captions set for "Memo" and "MEMO" are the same entry.
void RecordSetBinder::setCaption(const QString& field, const QString& caption) {
    m_captions.insert(field.toCaseFolded(), caption);
}

// A given caption wins, then the field's label, then the name exactly as passed when the set
// doesn't know the field.
QString RecordSetBinder::caption(const QString& field) const {
    const QString given = m_captions.value(field.toCaseFolded());
    if (!given.isEmpty()) return given;
    const int f = m_set ? m_set->fieldIndex(field) : -1;
    return f < 0 ? field : m_set->field(f).label();
}

// Compares names, not field indices; the first binding in bind order wins, nullptr when there is
// none.
QWidget* RecordSetBinder::editorOf(const QString& field) const {
    for (const Binding& b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0) return b.widget;
    return nullptr;
}

// A keystroke that would overfill the field is refused as it is typed (the
// field is marked full already); a longer text pasted is refused whole, and
// said with the field's caption and width.
void RecordSetBinder::refuseWidth(const QString& field, QWidget* editor, int bytes, bool pasted) {
    const int width = widthOf(field);
    // A single keystroke only beeps and shows the editor's own tooltip just below it; the width is
    // only put into words for a paste.
    if (!pasted) {
        QApplication::beep();
        if (editor)
            QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), editor->toolTip(), editor);
        return;
    }
    ShowWarning(
        QStringLiteral("“%1”最多可容纳%2个字节（一个汉字占两个字节），粘贴的内容有%3个字节，未被接受。")
            .arg(caption(field))
            .arg(width)
            .arg(bytes));
}

// Only an editable line or memo with a positive width can be full, and the mark comes at reaching
// the width, not at passing it: width 10 and five Chinese characters is 10 bytes, marked full.
// Other widgets and read-only editors get FieldMark::None.
void RecordSetBinder::markFull(QWidget* editor, const QString& field, const QString& text) {
    const int width = widthOf(field);
    const bool editable = [&] {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) return !line->isReadOnly();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) return !memo->isReadOnly();
        return false;
    }();
    const bool full = editable && width > 0 && gbk::byteWidth(text) >= width;
    markField(editor, full ? FieldMark::Full : FieldMark::None,
              QStringLiteral("“%1”已满：最多%2个字节（一个汉字占两个字节）").arg(caption(field)).arg(width));
}

// The static_cast relies on Kind::Date being added only by bind(DateEdit*). The first unreadable
// date in bind order is reported.
QString RecordSetBinder::untakenText() const {
    for (const Binding& b : m_bindings) {
        if (b.kind != Kind::Date || !b.widget) continue;
        const auto* date = static_cast<const DateEdit*>(b.widget.data());
        if (date->isUnreadable())
            return QStringLiteral("%1：%2").arg(caption(b.field), date->unreadableReason());
    }
    return {};
}

void RecordSetBinder::bind(QComboBox* combo, const QString& field) {
    // activated comes only from the user's choice, so show's setCurrentIndex stores nothing.
    connect(combo, &QComboBox::activated, this, [this, field, combo](int index) {
        store(field, [&] { m_set->setText(field, combo->itemText(index)); });
    });
    add(combo, field, Kind::Combo);
}

void RecordSetBinder::bind(DateEdit* edit, const QString& field) {
    connect(edit, &DateEdit::dateEdited, this, [this, field](QDate date) {
        // An invalid date, the empty editor, stores a null Value; a valid one is stored as
        // midnight UTC of that day, and show reads back just its date part.
        const Value v = date.isValid() ? Value::fromDateTime(QDateTime(date, QTime(0, 0), Qt::UTC)) : Value();
        store(field, [&] { m_set->setValue(field, v); });
    });
    add(edit, field, Kind::Date);
}

void RecordSetBinder::bind(QCheckBox* box, const QString& field) {
    connect(box, &QCheckBox::clicked, this, [this, field](bool checked) {
        store(field, [&] { m_set->setValue(field, Value::fromBool(checked)); });
    });
    add(box, field, Kind::Check);
}

void RecordSetBinder::bind(QPlainTextEdit* edit, const QString& field) {
    // textChanged also fires for setPlainText, so texts put in by show or by limitMemo's rollback
    // return here without being limited or stored.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, field, edit] {
        if (m_showing) return;
        limitMemo(edit, field);
    });
    add(edit, field, Kind::Memo);
}

// A memo has no validator: a text over the width goes back to the last one
// taken, as a line refuses the keystroke.
void RecordSetBinder::limitMemo(QPlainTextEdit* edit, const QString& field) {
    // Example: width 6 and last text taken "abcd" (4 bytes). Typing one Chinese character makes 6
    // bytes and is taken. Typing "e" after it makes 7 bytes, so the text goes back, and with one
    // character more, refuseWidth beeps. Pasting "xyz" instead is three characters more, so it
    // warns.
    const QString text = edit->toPlainText();
    const int width = widthOf(field);
    const int bytes = gbk::byteWidth(text);
    if (width > 0 && bytes > width) {
        const QString before = m_memoTexts.value(edit);
        {
            // The guard makes the rollback's own textChanged return early; the cursor is then put
            // at the end of the restored text.
            QScopedValueRollback guard(m_showing, true);
            edit->setPlainText(before);
            QTextCursor end = edit->textCursor();
            end.movePosition(QTextCursor::End);
            edit->setTextCursor(end);
        }
        refuseWidth(field, edit, bytes, text.size() - before.size() > 1);
        markFull(edit, field, before);
        return;
    }
    // Recorded before storing: a refused store re-shows the field, and show then records the
    // record's text, which must not be overwritten afterwards.
    m_memoTexts.insert(edit, text);
    markFull(edit, field, text);
    store(field, [&] { m_set->setText(field, text); });
}

void RecordSetBinder::refresh() {
    for (const Binding& b : m_bindings)
        show(b);
}

// Date editors are reverted first, so the untaken text they hold is dropped and the following
// refresh shows the record's value in them.
void RecordSetBinder::reshow() {
    for (const Binding& b : m_bindings)
        if (b.kind == Kind::Date && b.widget) static_cast<DateEdit*>(b.widget.data())->revert();
    refresh();
}

// The flag is kept in each binding of the field (matched case-insensitively), so later refreshes
// keep the control read-only until it is cleared here.
void RecordSetBinder::setReadOnly(const QString& field, bool readOnly) {
    for (Binding& b : m_bindings) {
        if (b.field.compare(field, Qt::CaseInsensitive) != 0) continue;
        b.forcedReadOnly = readOnly;
        show(b);
    }
}

// has is false when the set is closed, has no current row or lacks the field; the control is then
// emptied and made read-only. The guard covers the whole switch so the controls' signal handlers
// skip these writes.
void RecordSetBinder::show(const Binding& b) {
    if (!b.widget || !m_set) return;
    const bool has = m_set->isOpen() && m_set->currentRow() >= 0 && m_set->fieldIndex(b.field) >= 0;
    const int f = has ? m_set->fieldIndex(b.field) : -1;
    const Value v = has ? m_set->value(m_set->currentRow(), f) : Value();
    const QString text = has ? m_set->displayText(m_set->currentRow(), f) : QString();
    const bool readOnly = !has || !m_set->field(f).isEditable() || b.forcedReadOnly;
    QScopedValueRollback guard(m_showing, true);
    switch (b.kind) {
    case Kind::Line: {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        // A stored edit comes back through rowChanged and refresh with the same text; setting it
        // only when it differs leaves the user's cursor where it was.
        if (e->text() != text) e->setText(text);
        e->setReadOnly(readOnly);
        markFull(e, b.field, text);
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(b.widget.data());
        // findText gives -1 for a text not in the list, which leaves no item selected.
        c->setCurrentIndex(c->findText(text));
        c->setEnabled(!readOnly);
        break;
    }
    case Kind::Date: {
        auto* e = static_cast<DateEdit*>(b.widget.data());
        e->setDate(v.isNull() ? QDate() : v.dateTime().date());
        e->setReadOnly(readOnly);
        break;
    }
    case Kind::Check: {
        auto* c = static_cast<QCheckBox*>(b.widget.data());
        c->setChecked(v.toBool());
        c->setEnabled(!readOnly);
        break;
    }
    case Kind::Memo: {
        auto* e = static_cast<QPlainTextEdit*>(b.widget.data());
        if (e->toPlainText() != text) e->setPlainText(text);
        e->setReadOnly(readOnly);
        // The shown text becomes the memo's last text taken, the one limitMemo goes back to.
        m_memoTexts.insert(e, text);
        markFull(e, b.field, text);
        break;
    }
    }
}

} // namespace corvexa::client
