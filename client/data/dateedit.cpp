#include "dateedit.h"

#include "services.h"
#include "widgethelpers.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace corvexa::client {

namespace {
const QString kShown = QStringLiteral("yyyy-MM-dd");

// Two-digit years fall in 1950–2049.
int fullYear(int year, qsizetype digits) {
    if (digits != 2) return year;
    return year < 50 ? 2000 + year : 1900 + year;
}
} // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    m_open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_open->setObjectName(QStringLiteral("OpenCalendar"));
    connect(m_open, &QAction::triggered, this, &DateEdit::showCalendar);
    showButtons();
    connect(this, &QLineEdit::textEdited, this, &DateEdit::typed);
    connect(this, &QLineEdit::editingFinished, this, &DateEdit::finished);
}

DateEdit::DateEdit(QDate date, QWidget* parent) : DateEdit(parent) {
    setDate(date);
}

void DateEdit::setRequired(bool required) {
    m_required = required;
    showButtons();
}

void DateEdit::showButtons() {
    const bool typed = !isReadOnly() && isEnabled();
    // A read-only field's clear button would still empty it.
    setClearButtonEnabled(typed && !m_required);
    m_open->setVisible(typed);
    setPlaceholderText(typed ? QStringLiteral("年-月-日") : QString());
}

void DateEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange) showButtons();
}

QDate DateEdit::parse(const QString& text) {
    static const QRegularExpression separated(
        QStringLiteral(R"(^(\d{4}|\d{2})([-/.])(\d{1,2})\2(\d{1,2})$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})$)"));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch m = separated.match(trimmed);
    if (m.hasMatch()) {
        const QString year = m.captured(1);
        return QDate(fullYear(year.toInt(), year.size()), m.captured(3).toInt(), m.captured(4).toInt());
    }
    m = compact.match(trimmed);
    if (m.hasMatch()) return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

void DateEdit::setDate(QDate date) {
    if (!date.isValid()) date = QDate();
    // The same date again (a bound record showing what was just typed) leaves
    // the date to go back to, and an unreadable text, as they are.
    if (date != m_date) {
        m_date = date;
        // While the user types, the record may show passing values (editing
        // starts); the date to go back to stays the one before the typing.
        if (!m_typing) {
            m_kept = date;
            setUnreadable(false);
        }
    }
    if (m_unreadable) return;
    // A text being typed that already stands for the date stays as it is.
    if (parse(text()) != m_date || (m_date.isNull() && !text().trimmed().isEmpty())) showDate();
}

QString DateEdit::unreadableReason() const {
    if (!m_unreadable) return {};
    const QDate date = parse(text());
    if (date.isValid()) return QStringLiteral("日期不能晚于%1。").arg(m_maximum.toString(kShown));
    return QStringLiteral("“%1”不是有效的日期，请按“年-月-日”输入，例如2006-03-15。").arg(text().trimmed());
}

void DateEdit::revert() {
    m_typing = false;
    m_kept = m_date;
    setUnreadable(false);
    showDate();
}

void DateEdit::setUnreadable(bool unreadable) {
    m_unreadable = unreadable;
    if (!unreadable) m_warned.clear();
    markField(this, unreadable ? FieldMark::Unreadable : FieldMark::None, unreadableReason());
}

void DateEdit::setMaximumDate(QDate last) {
    m_maximum = last;
    if (m_calendar) m_calendar->setMaximumDate(last.isValid() ? last : QDate(9999, 12, 31));
}

void DateEdit::showDate() {
    setText(m_date.isValid() ? m_date.toString(kShown) : QString());
}

void DateEdit::take(QDate date) {
    if (date == m_date) return;
    m_date = date;
    emit dateEdited(date);
}

// A text that reads as an allowed date is taken at once, so the record starts
// editing while the user types; while it does not, the field holds the date it
// had before the typing (a part of the text may have read as a date on the way).
void DateEdit::typed(const QString& text) {
    m_typing = true;
    const QDate date = parse(text);
    if (text.trimmed().isEmpty()) {
        m_unreadable = false;
        if (!m_required) take(QDate());
        return;
    }
    if (date.isValid() && allowed(date)) {
        if (m_unreadable) setUnreadable(false);
        take(date);
        return;
    }
    m_unreadable = true;
    take(m_kept);
}

void DateEdit::finished() {
    if (m_refusing) return;
    const QString text = this->text();
    const QDate date = parse(text);
    const bool empty = text.trimmed().isEmpty();
    if ((empty && !m_required) || (date.isValid() && allowed(date))) {
        take(date);
        m_typing = false;
        m_kept = date;
        setUnreadable(false);
        showDate();
        return;
    }
    // The box takes the focus, which would end the editing a second time.
    m_refusing = true;
    take(m_kept);
    if (empty) {
        m_typing = false;
        showDate();
        ShowWarning(QStringLiteral("请输入日期，例如2006-03-15。"));
    } else {
        // The text stays, marked, for the user to mend; said once per text.
        setUnreadable(true);
        if (m_warned != text) {
            m_warned = text;
            ShowWarning(unreadableReason());
        }
    }
    m_refusing = false;
}

void DateEdit::showCalendar() {
    if (isReadOnly() || !isEnabled()) return;
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        layout->addWidget(m_calendar);
        setMaximumDate(m_maximum);
        auto picked = [this](QDate date) {
            m_popup->hide();
            if (!allowed(date)) return;
            take(date);
            m_typing = false;
            m_kept = date;
            setUnreadable(false);
            showDate();
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, picked);
        connect(m_calendar, &QCalendarWidget::activated, this, picked);
    }
    // An empty field opens on today, not on the calendar's first day.
    const QDate today = clock().today();
    QDate start = m_date.isValid() ? m_date : today;
    if (m_maximum.isValid() && start > m_maximum) start = m_maximum;
    m_calendar->setSelectedDate(start);
    m_calendar->setCurrentPage(start.year(), start.month());
    m_popup->adjustSize();
    // Under the field, or above it where the screen ends.
    QPoint at = mapToGlobal(rect().bottomLeft());
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + m_popup->height() > room.bottom())
            at.ry() = mapToGlobal(QPoint(0, 0)).y() - m_popup->height();
        at.rx() = std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - m_popup->width()));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus();
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace corvexa::client
