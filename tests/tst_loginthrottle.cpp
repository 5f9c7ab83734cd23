// Failed logins pause a name or an address for a minute: counted within a
// minute, shared by both keys, cleared for the name by a good login.
#include "core/loginthrottle.h"

#include <QtTest>

using namespace corvexa::server;

class TestLoginThrottle : public QObject {
    Q_OBJECT
    qint64 m_now = 0;

private slots:
    void init() { m_now = 1000000; }

    // Five failures within the minute pause the name and the address; the
    // sixth attempt is refused whatever its password; a minute later a good
    // login works again.
    void fifthFailurePauses() {
        LoginThrottle t([this] { return m_now; });
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
            QVERIFY(!t.failed(QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
            m_now += 1000;
        }
        QVERIFY(t.failed(QStringLiteral(" ADMIN "), QStringLiteral("10.0.0.7"))); // the name without case
        QVERIFY(!t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.9")));  // by name, anywhere
        QVERIFY(!t.allows(QStringLiteral("other"), QStringLiteral("10.0.0.7")));  // by address, any name
        QVERIFY(t.allows(QStringLiteral("other"), QStringLiteral("10.0.0.9")));
        m_now += 59000;
        QVERIFY(!t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.9")));
        m_now += 1001;
        QVERIFY(t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        t.succeeded(QStringLiteral("admin"));
        QVERIFY(!t.failed(QStringLiteral("admin"), QStringLiteral("10.0.0.8")));
    }

    // Failures more than a minute apart never add up to a pause.
    void slowFailuresNeverPause() {
        LoginThrottle t([this] { return m_now; });
        for (int i = 0; i < 20; ++i) {
            QVERIFY(!t.failed(QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
            m_now += 15001;
        }
        QVERIFY(t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
    }

    // A good login forgets the name's failures, not the address's: guessing
    // other names from one computer still pauses it.
    void goodLoginClearsTheName() {
        LoginThrottle t([this] { return m_now; });
        for (int i = 0; i < 4; ++i)
            t.failed(QStringLiteral("admin"), QStringLiteral("10.0.0.7"));
        t.succeeded(QStringLiteral("admin"));
        QVERIFY(!t.failed(QStringLiteral("admin"), QStringLiteral("10.0.0.8")));
        QVERIFY(t.failed(QStringLiteral("guess"), QStringLiteral("10.0.0.7"))); // the address's fifth
        QVERIFY(!t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.7")));
        QVERIFY(t.allows(QStringLiteral("admin"), QStringLiteral("10.0.0.8")));
    }
};

QTEST_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
