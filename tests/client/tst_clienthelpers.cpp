// The small rules shared by the screens: numbering, names, list comparison,
// ages and overdue markers, the server address typed at login.
#include "data/connection.h"
#include "data/helpers.h"

#include <QtTest>

using namespace corvexa::client;

// Pure helper rules, with no server or fixture.
class TestClientHelpers : public QObject {
    Q_OBJECT
private slots:
    // counter is the last number used; the next one is counter+1, left-padded to the width but
    // never cut, e.g. 12345 at width 4 gives 12346.
    void nextNo_data() {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("next");
        QTest::newRow("padded") << 7 << 4 << "0008";
        QTest::newRow("longer than the width is not cut") << 12345 << 4 << "12346";
        QTest::newRow("member serial") << 123 << 6 << "000124";
        QTest::newRow("fresh") << 0 << 4 << "0001";
    }
    void nextNo() {
        QFETCH(int, counter);
        QFETCH(int, width);
        QFETCH(QString, next);
        TAutoIncNo no(counter);
        QCOMPARE(no.NextNo(width), next);
        // A cancelled record gives its number back; the same one comes again.
        no.UndoNo();
        QCOMPARE(no.NextNo(width), next);
    }

    // The text from the committee marker on is removed, else the text from the general-branch
    // marker on; the committee is looked for first even when the other marker comes earlier, and a
    // name with neither stays whole.
    void orgUnitName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("committee") << "计算机学院党委"
                                   << "计算机学院";
        QTest::newRow("general branch") << "图书馆党总支"
                                        << "图书馆";
        QTest::newRow("neither") << "机关直属支部"
                                 << "机关直属支部";
        QTest::newRow("committee comes first") << "甲党总支乙党委丙"
                                               << "甲党总支乙";
        QTest::newRow("empty") << ""
                               << "";
    }
    void orgUnitName() {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QCOMPARE(OrgUnitName(name), unit);
    }

    // Texts compare as numbers, with blank or empty counting as zero, so 10 comes after 9; equal
    // numbers written differently fall back to a non-zero text order (1.0 before 1), and a
    // trailing percent sign still compares by number.
    void compareNumText_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("empty and zero") << ""
                                        << "0" << 0;
        QTest::newRow("blank and zero") << "  "
                                        << "0" << 0;
        QTest::newRow("10 > 9") << "10"
                                << "9" << 1;
        QTest::newRow("2 < 10") << "2"
                                << "10" << -1;
        QTest::newRow("equal numbers, other texts") << "1.0"
                                                    << "1" << -1;
        QTest::newRow("identical") << "3.5"
                                   << "3.5" << 0;
        QTest::newRow("shares by number") << "120.00%"
                                          << "33.33%" << 1;
    }
    void compareNumText() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(CompareNumText(a, b), result);
    }

    // Lists sort text as the server does: pinyin order for common characters,
    // letter case and trailing blanks ignored.
    void compareListText_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("surnames") << QStringList{"徐", "林", "何", "姚", "潘"}
                                  << QStringList{"何", "林", "潘", "徐", "姚"};
        QTest::newRow("names") << QStringList{"张三", "王五", "李四", "赵六"}
                               << QStringList{"李四", "王五", "张三", "赵六"};
        QTest::newRow("letters before characters, case ignored")
            << QStringList{"阿", "b", "A"} << QStringList{"A", "b", "阿"};
    }
    void compareListText() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        // A stable sort, so texts the comparison finds equal keep their input order.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return CompareListText(a, b) < 0; });
        QCOMPARE(names, sorted);
        // Trailing blanks and letter case make no difference: both sides compare equal.
        QCOMPARE(CompareListText(QStringLiteral("abc  "), QStringLiteral("ABC")), 0);
    }

    // One trailing character goes, including a CJK one, while a text of blanks only comes back
    // unchanged.
    void dropLastChar_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("trailing comma") << "a,b,"
                                        << "a,b";
        QTest::newRow("two blanks") << "  "
                                    << "  ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("chinese") << "张三、"
                                 << "张三";
    }
    void dropLastChar() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(DropLastChar(text), result);
    }

    // Padding never shortens: a value wider than the width comes back in full.
    void zeroPad() {
        QCOMPARE(ZeroPad(7, 4), QStringLiteral("0007"));
        QCOMPARE(ZeroPad(123456, 4), QStringLiteral("123456"));
    }

    // On the birthday itself the age has not gone up yet; it goes up on the following day. An
    // invalid birth date still gives a number rather than failing.
    void age_data() {
        QTest::addColumn<QDate>("born");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::newRow("the day of the 20th birthday") << QDate(2000, 1, 1) << QDate(2020, 1, 1) << 19;
        QTest::newRow("one day later") << QDate(2000, 1, 1) << QDate(2020, 1, 2) << 20;
        QTest::newRow("summer birthday") << QDate(1990, 6, 15) << QDate(2008, 6, 15) << 17;
        QTest::newRow("summer, a day later") << QDate(1990, 6, 15) << QDate(2008, 6, 16) << 18;
        QTest::newRow("no birth date") << QDate() << QDate(2026, 7, 10) << 126;
    }
    void age() {
        QFETCH(QDate, born);
        QFETCH(QDate, today);
        QFETCH(int, age);
        QCOMPARE(memberAge(born, today), age);
    }

    // Pre-review is overdue from 123 days on and probation from 366 days on; probation only counts
    // for the member type in the first rows.
    void overdue_data() {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("memberType");
        QTest::addColumn<bool>("probationOverdue");
        QTest::addColumn<bool>("preReviewOverdue");
        QTest::newRow("122 days") << 122 << "预备" << false << false;
        QTest::newRow("123 days") << 123 << "预备" << false << true;
        QTest::newRow("365 days") << 365 << "预备" << false << true;
        QTest::newRow("366 days") << 366 << "预备" << true << true;
        QTest::newRow("366 days, full member") << 366 << "正式" << false << true;
    }
    void overdue() {
        QFETCH(int, daysAgo);
        QFETCH(QString, memberType);
        QFETCH(bool, probationOverdue);
        QFETCH(bool, preReviewOverdue);
        // Fixed today, so the day counts span a leap day and each limit is checked in days, not in
        // calendar years.
        const QDate today(2024, 3, 1); // a leap year's February lies in between
        const QDate since = today.addDays(-daysAgo);
        QCOMPARE(isProbationOverdue(since, memberType, today), probationOverdue);
        QCOMPARE(isPreReviewOverdue(since, today), preReviewOverdue);
        // Without a date nobody is overdue.
        QVERIFY(!isProbationOverdue(QDate(), memberType, today));
        QVERIFY(!isPreReviewOverdue(QDate(), today));
    }

    // Without a port the default 211 is used, an empty text means the loopback host, surrounding
    // blanks are trimmed, and a port that is not a number or lies above 65535 gives no address; -1
    // marks those rows.
    void serverAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host only") << "10.1.2.3"
                                   << "10.1.2.3" << 211;
        QTest::newRow("host and port") << " server:2110 "
                                       << "server" << 2110;
        QTest::newRow("empty") << ""
                               << "127.0.0.1" << 211;
        QTest::newRow("bad port") << "server:x"
                                  << "" << -1;
        QTest::newRow("port out of range") << "server:70000"
                                           << "" << -1;
    }
    void serverAddress() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto address = parseServerAddress(text);
        // A positive expected port means the text must parse; the other rows must give no value at
        // all.
        QCOMPARE(address.has_value(), port > 0);
        if (!address) return;
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }
};

// No widgets are built, so a core application is enough.
QTEST_GUILESS_MAIN(TestClientHelpers)
#include "tst_clienthelpers.moc"
