// The program's date editor: what typed texts are read as, clearing, the
// latest date allowed, and where its calendar opens.
#include "data/dateedit.h"
#include "data/services.h"
#include "data/widgethelpers.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QtTest>

using namespace corvexa::client;

class TestDateEdit : public QObject {
    Q_OBJECT
    FixedClock m_clock{QDate(2026, 7, 10)};
    ScriptedMessageService m_messages;

    // Types the text into the field and leaves it with Enter.
    static void type(DateEdit& edit, const QString& text) {
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

private slots:
    void initTestCase() {
        installClock(&m_clock);
        installMessageService(&m_messages);
    }
    void init() { m_messages.clear(); }

    // Typed into an empty field; an unreadable text is refused with a word
    // and the field stays empty.
    void typing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("yyyy-mm-dd") << "2006-03-15" << QDate(2006, 3, 15);
        QTest::newRow("yyyy-m-d") << "2006-3-5" << QDate(2006, 3, 5);
        QTest::newRow("yyyy/m/d") << "2006/3/5" << QDate(2006, 3, 5);
        QTest::newRow("yyyymmdd") << "20060315" << QDate(2006, 3, 15);
        QTest::newRow("blanks around") << " 2006-03-15 " << QDate(2006, 3, 15);
        QTest::newRow("two digits, 49") << "49-12-31" << QDate(2049, 12, 31);
        QTest::newRow("two digits, 50") << "50-1-1" << QDate(1950, 1, 1);
        QTest::newRow("two digits, 06") << "06/3/15" << QDate(2006, 3, 15);
        QTest::newRow("no such day") << "2006-02-30" << QDate();
        QTest::newRow("month 13") << "2006-13-01" << QDate();
        QTest::newRow("three-digit year") << "206-3-15" << QDate();
        QTest::newRow("mixed separators") << "2006-3/15" << QDate();
        QTest::newRow("words") << "March 3" << QDate();
    }
    void typing() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        DateEdit edit;
        QSignalSpy edited(&edit, &DateEdit::dateEdited);
        type(edit, typed);
        QCOMPARE(edit.date(), date);
        // What was typed on the way may have read as a date; the last word counts.
        if (!edited.isEmpty()) QCOMPARE(edited.last().first().toDate(), date);
        if (date.isValid()) {
            QCOMPARE(edit.text(), date.toString(QStringLiteral("yyyy-MM-dd")));
            QVERIFY(!edited.isEmpty());
            QVERIFY(m_messages.shown().isEmpty());
        } else {
            // Kept as typed, marked, for the user to mend; no date taken.
            QCOMPARE(edit.text(), typed);
            QVERIFY(edit.isUnreadable());
            QCOMPARE(fieldMark(&edit), FieldMark::Unreadable);
            QCOMPARE(m_messages.shown().size(), 1);
            QVERIFY(m_messages.shown().first().text.contains(typed.trimmed()));
            edit.revert();
            QCOMPARE(edit.text(), QString());
            QCOMPARE(fieldMark(&edit), FieldMark::None);
        }
    }

    // Emptying the text is no date; a dialog's field refuses it.
    void clearing_data() {
        QTest::addColumn<bool>("required");
        QTest::newRow("bound field") << false;
        QTest::newRow("dialog field") << true;
    }
    void clearing() {
        QFETCH(bool, required);
        DateEdit edit(QDate(2006, 3, 15), nullptr);
        edit.setRequired(required);
        QSignalSpy edited(&edit, &DateEdit::dateEdited);
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Return);
        if (required) {
            QCOMPARE(edit.date(), QDate(2006, 3, 15));
            QCOMPARE(edit.text(), QStringLiteral("2006-03-15"));
            QCOMPARE(m_messages.shown().size(), 1);
        } else {
            QCOMPARE(edit.date(), QDate());
            QCOMPARE(edit.text(), QString());
            QCOMPARE(edited.size(), 1);
            QVERIFY(m_messages.shown().isEmpty());
        }
    }

    // The latest date holds for what the user types, not for what is shown.
    void latestDate() {
        DateEdit edit;
        edit.setMaximumDate(m_clock.today());
        edit.setDate(QDate(2030, 1, 1)); // stored before the limit came
        QCOMPARE(edit.text(), QStringLiteral("2030-01-01"));
        QCOMPARE(edit.date(), QDate(2030, 1, 1));
        edit.clear();
        type(edit, QStringLiteral("2026-07-11"));
        QCOMPARE(edit.date(), QDate(2030, 1, 1)); // refused: the stored date stays
        QCOMPARE(edit.text(), QStringLiteral("2026-07-11"));
        QVERIFY(edit.isUnreadable());
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("日期不能晚于2026-07-10。"));
        edit.clear();
        type(edit, QStringLiteral("2026-07-10"));
        QCOMPARE(edit.date(), QDate(2026, 7, 10));
    }

    // A field shown but not typed in neither clears nor opens its calendar.
    void readOnly() {
        DateEdit edit(QDate(2006, 3, 15), nullptr);
        QVERIFY(edit.isClearButtonEnabled());
        edit.setReadOnly(true);
        QVERIFY(!edit.isClearButtonEnabled());
        edit.showCalendar();
        QVERIFY(!edit.calendar() || !edit.calendar()->isVisible());
        edit.setReadOnly(false);
        QVERIFY(edit.isClearButtonEnabled());
    }

    // The calendar opens on the date shown, on today for an empty field,
    // and never after the latest date.
    void calendarStart_data() {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("latest");
        QTest::addColumn<QDate>("start");
        QTest::newRow("empty") << QDate() << QDate() << QDate(2026, 7, 10);
        QTest::newRow("a date") << QDate(1985, 4, 2) << QDate() << QDate(1985, 4, 2);
        QTest::newRow("empty, limited before today") << QDate() << QDate(2026, 1, 31) << QDate(2026, 1, 31);
    }
    void calendarStart() {
        QFETCH(QDate, shown);
        QFETCH(QDate, latest);
        QFETCH(QDate, start);
        DateEdit edit(shown, nullptr);
        edit.setMaximumDate(latest);
        edit.showCalendar();
        QVERIFY(edit.calendar());
        QCOMPARE(edit.calendar()->selectedDate(), start);
        QCOMPARE(edit.calendar()->yearShown(), start.year());
        QCOMPARE(edit.calendar()->monthShown(), start.month());
        // A day picked in the calendar is the user's date.
        QSignalSpy edited(&edit, &DateEdit::dateEdited);
        emit edit.calendar()->clicked(QDate(1999, 9, 9));
        QCOMPARE(edit.date(), QDate(1999, 9, 9));
        QCOMPARE(edit.text(), QStringLiteral("1999-09-09"));
        QCOMPARE(edited.size(), 1);
    }
};

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
