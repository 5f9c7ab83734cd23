/*
 * Holds helpers for input fields and grids. NumKeyFilter routes both input-method commits and key
 * presses through accepted(), which returns the text to insert or null to refuse it. markField
 * keeps a widget's own palette and tool tip in dynamic properties while it is marked, so that None
 * restores them. FillComboFromSet walks a RecordSet into a combo box. GridCellDelegate::paint
 * looks up its per-column flags and hands the drawing to the static DrawGridCell, which other
 * painters can also call.
 */
#include "widgethelpers.h"

#include "helpers.h"
#include "recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QVariant>

namespace corvexa::client {

bool NumKeyFilter::passes(QChar c) {
    // Only ASCII digits count, so full-width digits fail here.
    return c == u'\t' || c == u'\r' || c == u'\n' || c == u'\b' || c == u'.' || (c >= u'0' && c <= u'9');
}

bool NumKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        // Chinese characters and full-width digits arrive here, not as keys.
        auto* input = static_cast<QInputMethodEvent*>(event);
        // An event that only updates the pre-edit text commits nothing and passes untouched.
        if (input->commitString().isEmpty()) return false;
        const QString text = accepted(watched, input->commitString());
        if (text.isNull()) QApplication::beep();
        // A refused commit is replaced by an empty one with the same replacement range, so the
        // composition still ends but nothing is inserted.
        input->setCommitString(text.isNull() ? QString() : text, input->replacementStart(),
                               input->replacementLength());
        return false; // the pre-edit text still has to be cleared
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text (arrows, Delete, function keys) and the editing
    // shortcuts (Ctrl+A, Ctrl+C, Ctrl+Z...) move and edit as usual.
    const QString typed = key->text();
    // These go to the widget unfiltered; the Other_Control test also lets through keys such as
    // Escape whose text is a control character.
    if (typed.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
        (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) ||
        typed.at(0).category() == QChar::Other_Control)
        return false;
    const QString text = accepted(watched, typed);
    if (text.isNull()) {
        QApplication::beep();
        return true;
    }
    // Only the x-to-X case changes the text; everything else that is accepted keeps the original
    // event.
    if (text == typed) return false;
    // An x goes in as X: the same key again, with the text to store.
    QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
    // The new event passes through this filter again. Its "X" is accepted unchanged at the same
    // place, so it reaches the widget.
    QCoreApplication::sendEvent(watched, &upper);
    return true;
}

QString NumKeyFilter::accepted(QObject* watched, const QString& typed) const {
    QString text = typed;
    const auto* edit = qobject_cast<const QLineEdit*>(watched);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (passes(text[i])) continue;
        // Any other refused character rejects the whole text. An X is allowed only as the last
        // character, with a letter place set, and in a QLineEdit.
        if (text[i].toUpper() != u'X' || m_letterPlace <= 0 || !edit || i != text.size() - 1) return {};
        // The letter ends the text, in its place.
        const qsizetype selected = edit->hasSelectedText() ? edit->selectedText().size() : 0;
        const qsizetype start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const qsizetype after = edit->text().size() - selected + text.size();
        // The X must land at index m_letterPlace-1 and make the text exactly m_letterPlace long.
        // With place 18, 17 characters and the cursor at the end: start 17+0 = 17 and after 17-0+1
        // = 18, so it is accepted; with the cursor at 10, it is refused.
        if (start + i != m_letterPlace - 1 || after != m_letterPlace) return {};
        text[i] = u'X';
    }
    return text;
}

namespace {
const char* const kMarkProperty = "corvexaFieldMark";
const char* const kPaletteProperty = "corvexaFieldPalette";
const char* const kTipProperty = "corvexaFieldTip";
} // namespace

void markField(QWidget* field, FieldMark mark, const QString& tip) {
    // A null field is ignored. Repeating the same mark only refreshes the tip, and repeating None
    // changes nothing.
    if (!field || fieldMark(field) == mark) {
        if (field && mark != FieldMark::None) field->setToolTip(tip);
        return;
    }
    // The field's own palette and tip (a read-only field is painted) come back unmarked.
    if (fieldMark(field) == FieldMark::None) {
        field->setProperty(kPaletteProperty, QVariant::fromValue(field->palette()));
        field->setProperty(kTipProperty, field->toolTip());
    }
    field->setProperty(kMarkProperty, int(mark));
    if (mark == FieldMark::None) {
        field->setPalette(field->property(kPaletteProperty).value<QPalette>());
        field->setToolTip(field->property(kTipProperty).toString());
        return;
    }
    // Starting from the saved palette, not the current one, keeps one mark from showing through
    // another.
    QPalette palette = field->property(kPaletteProperty).value<QPalette>();
    palette.setColor(QPalette::Base, mark == FieldMark::Full ? QColor(255, 236, 160) : QColor(255, 200, 200));
    field->setPalette(palette);
    field->setToolTip(tip);
}

FieldMark fieldMark(const QWidget* field) {
    // An unset property converts to 0, which is None.
    return FieldMark(field->property(kMarkProperty).toInt());
}

void FillComboFromSet(QComboBox* combo, RecordSet& set, const QString& field) {
    combo->clear();
    if (!set.isOpen()) set.open();
    const int f = set.requireField(field);
    // The texts are gathered first and added in one call.
    QStringList items;
    items.reserve(set.rowCount());
    set.disableControls();
    for (set.first(); !set.eof(); set.next())
        items << set.displayText(set.currentRow(), f);
    set.enableControls();
    combo->addItems(items);
}

void GridCellDelegate::DrawGridCell(QPainter* painter, int row, const QRect& rect, bool editable,
                                    const QString& alignmentCode, QStyle::State state, bool striped,
                                    const QString& text, const QPalette& palette) {
    // Striping hits odd zero-based rows (1, 3, …). A read-only cell overrides the stripe,
    // selection overrides both, and focus is applied last, so it wins over selection.
    QColor background = striped && row % 2 == 1 ? kStripeGreen : palette.color(QPalette::ToolTipBase);
    if (!editable) background = Qt::yellow;
    QColor foreground = palette.color(QPalette::Text);
    if (state & QStyle::State_Selected) {
        background = palette.color(QPalette::Highlight);
        foreground = palette.color(QPalette::HighlightedText);
    }
    if (state & QStyle::State_HasFocus) {
        background = palette.color(QPalette::Highlight).lighter(130); // the theme's hot-light tone
        foreground = palette.color(QPalette::HighlightedText);
    }
    painter->save();
    painter->fillRect(rect, background);
    const Qt::Alignment align = alignmentCode == u"0"   ? Qt::AlignLeft
                                : alignmentCode == u"1" ? Qt::AlignHCenter
                                                        : Qt::AlignRight;
    painter->setPen(foreground);
    // The text is inset 4 pixels on each side and always centred vertically.
    painter->drawText(rect.adjusted(4, 0, -4, 0), int(align | Qt::AlignVCenter), text);
    if (state & QStyle::State_HasFocus) {
        QPen pen(foreground, 1, Qt::DotLine);
        painter->setPen(pen);
        // The rectangle is shrunk by one pixel so the dotted border's right and bottom edges stay
        // inside the cell.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // save/restore keeps the pen changes from leaking into the view's later painting.
    painter->restore();
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Without a flag, only column 0 is read-only; without a code, a column aligns left.
    const bool editable = m_editable.value(index.column(), index.column() != 0);
    DrawGridCell(painter, index.row(), option.rect, editable,
                 m_alignment.value(index.column(), QStringLiteral("0")), option.state, m_striped,
                 index.data(Qt::DisplayRole).toString(), option.palette);
}

} // namespace corvexa::client
