// Failed logins pause a key for a minute: one name from one address after 5
// failures within a minute, one address after 30, one name from everywhere
// after 100. Counted in the database, so servers sharing it share the counts.
#include "core/loginthrottle.h"
#include "db/database.h"
#include "scratchdatabase.h"

#include <QtTest>

using namespace corvexa;
using server::LoginThrottle;

class TestLoginThrottle : public QObject {
    Q_OBJECT
    qint64 m_now = 0;
    std::unique_ptr<test::ScratchDatabase> m_scratch;
    std::unique_ptr<db::Database> m_db;

    LoginThrottle throttle() {
        return LoginThrottle([this] { return m_now; });
    }

private slots:
    void init() {
        m_now = 1765600000000;
        m_scratch = std::make_unique<test::ScratchDatabase>();
        QVERIFY2(m_scratch->isValid(), qPrintable(m_scratch->error()));
        m_db = m_scratch->open();
        QVERIFY(m_db);
    }
    void cleanup() {
        m_db.reset();
        m_scratch.reset();
    }

    // failures × (name%1, address%2): the names and addresses numbered by the
    // failure when they contain %1 / %2. Then whether each attempt is allowed.
    void eachKeyHasItsLimit_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("one name from one address")
            << 5 << "admin"
            << "10.0.0.7" << QStringList{"admin@10.0.0.9", "other@10.0.0.7"}
            << QStringList{"admin@10.0.0.7", " ADMIN @10.0.0.7"};
        QTest::newRow("four are not yet five")
            << 4 << "admin"
            << "10.0.0.7" << QStringList{"admin@10.0.0.7"} << QStringList{};
        QTest::newRow("many names from one address")
            << 30 << "guess%1"
            << "10.0.0.7" << QStringList{"guess1@10.0.0.9", "admin@10.0.0.8"}
            << QStringList{"admin@10.0.0.7", "guess1@10.0.0.7"};
        QTest::newRow("29 names from one address")
            << 29 << "guess%1"
            << "10.0.0.7" << QStringList{"admin@10.0.0.7"} << QStringList{};
        QTest::newRow("one name from many addresses")
            << 100 << "admin"
            << "10.0.%2" << QStringList{"other@10.0.0.200", "other@10.0.0.1"}
            << QStringList{"admin@10.0.0.200", "admin@10.0.0.1"};
        QTest::newRow("99 for one name from many addresses")
            << 99 << "admin"
            << "10.0.%2" << QStringList{"admin@10.0.0.200"} << QStringList{};
    }
    void eachKeyHasItsLimit() {
        QFETCH(int, failures);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, refused);
        LoginThrottle t = throttle();
        for (int i = 0; i < failures; ++i) {
            const QString n = name.contains(u"%1") ? name.arg(i) : name;
            const QString a = address.contains(u"%2")
                                  ? address.arg(QStringLiteral("%1.%2").arg(i / 200).arg(i % 200))
                                  : address;
            QVERIFY(t.allows(*m_db, n, a));
            t.failed(*m_db, n, a);
            m_now += 100;
        }
        for (const QString& attempt : allowed)
            QVERIFY2(t.allows(*m_db, attempt.section(u'@', 0, 0), attempt.section(u'@', 1)),
                     qPrintable(attempt));
        for (const QString& attempt : refused)
            QVERIFY2(!t.allows(*m_db, attempt.section(u'@', 0, 0), attempt.section(u'@', 1)),
                     qPrintable(attempt));
    }

    // The pause lasts a minute from the failure that started it.
    void pauseLastsAMinute() {
        LoginThrottle t = throttle();
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(!t.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
            m_now += 1000;
        }
        QVERIFY(t.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        m_now += 59000;
        QVERIFY(!t.allows(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        m_now += 1001;
        QVERIFY(t.allows(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        // After the pause the count starts again.
        QVERIFY(!t.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        QVERIFY(t.allows(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
    }

    // Failures more than a minute apart never add up to a pause.
    void slowFailuresNeverPause() {
        LoginThrottle t = throttle();
        for (int i = 0; i < 20; ++i) {
            QVERIFY(!t.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
            m_now += 15001;
        }
        QVERIFY(t.allows(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
    }

    // A good login forgets the name's failures, not the address's: guessing
    // other names from one computer still pauses it.
    void goodLoginClearsTheName() {
        LoginThrottle t = throttle();
        for (int i = 0; i < 4; ++i)
            t.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7"));
        t.succeeded(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7"));
        QVERIFY(!t.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        for (int i = 0; i < 25; ++i)
            t.failed(*m_db, QStringLiteral("guess%1").arg(i), QStringLiteral("10.0.0.7"));
        QVERIFY(!t.allows(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7"))); // the address's 30th
        QVERIFY(t.allows(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.8")));
    }

    // Two servers on one database: failures counted by one pause the other.
    void serversShareTheCounts() {
        LoginThrottle first = throttle(), second = throttle();
        auto otherConnection = m_scratch->open();
        QVERIFY(otherConnection);
        for (int i = 0; i < 5; ++i)
            first.failed(*m_db, QStringLiteral("admin"), QStringLiteral("10.0.0.7"));
        QVERIFY(!second.allows(*otherConnection, QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
    }
};

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
