#pragma once
// The program's one date editor: a text field that is empty for no date,
// reads what is typed (yyyy-mm-dd, yyyy-m-d, yyyy/m/d, yyyymmdd, and two-digit
// years in the 1950–2049 window), shows dates as yyyy-mm-dd and opens a
// calendar that starts on the date shown, or near today when there is none.
//
// A typed text is taken as soon as it reads as a date. While the text cannot
// be read (or is after the latest date allowed) the field keeps the date it
// held before the typing; leaving it says why, and the text stays in the
// field, marked, until the user mends it or the record is shown again
// (revert). Nothing typed is replaced by another date.
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace corvexa::client {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    DateEdit(QDate date, QWidget* parent);

    // The date shown; null when the field is empty.
    QDate date() const { return m_date; }
    // Shows a date (null: empty) without announcing it as the user's.
    void setDate(QDate date);

    // The latest date the user may type or pick; null for none. A later date
    // that is set is still shown as it is.
    void setMaximumDate(QDate last);
    QDate maximumDate() const { return m_maximum; }

    // A field that must hold a date (a dialog's): emptying it is refused.
    void setRequired(bool required);
    bool isRequired() const { return m_required; }

    // The typed text is not a date the field takes: it is kept, marked.
    bool isUnreadable() const { return m_unreadable; }
    // Why the typed text is not taken (empty while it is).
    QString unreadableReason() const;
    // Drops an unreadable text and shows the date held.
    void revert();

    // The calendar, shown under the field.
    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }

    // The date a text stands for; null when it reads as none.
    static QDate parse(const QString& text);

signals:
    // The user typed, cleared or picked another date (null: none).
    void dateEdited(QDate date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void typed(const QString& text);
    void finished();
    // Takes the date as the user's when it differs from the one held.
    void take(QDate date);
    bool allowed(QDate date) const { return !m_maximum.isValid() || date <= m_maximum; }
    void showDate();
    // Marks the field while its text is not a date it takes.
    void setUnreadable(bool unreadable);
    // The calendar and clear buttons and the hint only on a field to type in.
    void showButtons();

    QDate m_date;
    QDate m_kept; // the date before the present typing
    QDate m_maximum;
    QAction* m_open = nullptr;
    QWidget* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    bool m_required = false;
    bool m_refusing = false;
    bool m_unreadable = false;
    bool m_typing = false; // typed since the date was last shown or taken
    QString m_warned;      // the unreadable text last said
};

} // namespace corvexa::client
