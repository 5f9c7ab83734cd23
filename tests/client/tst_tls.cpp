// Encrypted connections: the real server with a certificate made for the
// test, and the desktop program's connection, its settings and corvexa-sql
// checking it against a CA or a pinned certificate.
#include "app/dlglogin.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "data/settings.h"
#include "serverfixture.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

// Runs three servers that differ only in their TLS options: m_either and m_tlsOnly share the
// test's certificate and key, while m_plainOnly has none. Each test connects to one of them and
// checks either a successful login or the text of the refusal. The certificates are kept in m_dir
// and made once, before any server starts.
class TestTls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testing::ServerFixture m_either;    // TLS or plain
    testing::ServerFixture m_tlsOnly;   // --require-tls
    testing::ServerFixture m_plainOnly; // no certificate
    // Installed in initTestCase, so messages from the login dialog are recorded here rather than
    // shown; loginDialogNamesTheCause clears it and reads it back.
    ScriptedMessageService m_messages;

    // Gives the absolute path of a name inside the temporary directory, e.g. "ca.pem" becomes
    // m_dir's path plus "/ca.pem".
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Runs the openssl command-line tool inside m_dir, so relative names such as "ca.key" land
    // beside the other files. It succeeds only when the process finishes within 60 seconds, exits
    // normally and returns code 0. Otherwise *error gets the joined arguments and whatever openssl
    // wrote to stderr.
    bool openssl(const QStringList& arguments, QString* error) {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), arguments);
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        *error = QStringLiteral("openssl %1: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }

    // A CA, a server certificate it signed for 127.0.0.1, and a stranger's
    // self-signed certificate for the same address.
    bool makeCertificates(QString* error) {
        // These options are shared by every req call: a fresh P-256 EC key, written without a
        // passphrase (-nodes) so the server can load its key unattended.
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(file("server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
        ext.close();
        // The steps must run in this order: the self-signed CA, then the server key and CSR, then
        // the CA signing that CSR, which needs both ca.pem and ca.key. The stranger is self-signed
        // with the same name and address, so only its key and signer differ from the server's. The
        // && chain stops at the first failing command and keeps that command's error text. Each
        // certificate is valid for two days.
        return openssl(QStringList{"req", "-x509"} + ec +
                           QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                       "/CN=Test CA"},
                       error) &&
               openssl(
                   QStringList{"req"} + ec +
                       QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                   error) &&
               openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                       error) &&
               openssl(QStringList{"req", "-x509"} + ec +
                           QStringList{"-keyout", "stranger.key", "-out", "stranger.pem", "-days", "2",
                                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                       error);
    }

    // With both ca and pin empty, only the system's authorities can vouch for the server; the
    // "only the system's authorities" row relies on this.
    static wire::TlsOptions tls(bool enabled, const QString& ca = {}, const QString& pin = {}) {
        wire::TlsOptions options;
        options.enabled = enabled;
        options.caFile = ca;
        options.pinFile = pin;
        return options;
    }

private slots:
    // The message service is installed before any dialog can show a message. The certificates must
    // exist before the servers start, because the servers are given them through --tls-cert and
    // --tls-key. m_plainOnly is started with no options at all.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        installMessageService(&m_messages);
        QString error;
        QVERIFY2(makeCertificates(&error), qPrintable(error));
        const QStringList certificate = {QStringLiteral("--tls-cert"), file("server.pem"),
                                         QStringLiteral("--tls-key"), file("server.key")};
        m_either.setServerOptions(certificate);
        m_tlsOnly.setServerOptions(certificate + QStringList{QStringLiteral("--require-tls")});
        QVERIFY2(m_either.start({}, &error, 0), qPrintable(error));
        QVERIFY2(m_tlsOnly.start({}, &error, 0), qPrintable(error));
        QVERIFY2(m_plainOnly.start({}, &error, 0), qPrintable(error));
    }

    // What the client's settings say decides whether it talks to the server,
    // encrypted or not; a certificate that does not pass is refused with a
    // message, never accepted.
    void certificateChecked_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("refusal"); // empty: logs in
        const QString ca = file("ca.pem"), own = file("server.pem"), stranger = file("stranger.pem");
        QTest::newRow("plain to a TLS server") << "either" << false << QString() << QString() << QString();
        QTest::newRow("signed by the CA") << "either" << true << ca << QString() << QString();
        QTest::newRow("pinned") << "either" << true << QString() << own << QString();
        // stranger.pem used as the CA did not sign server.pem, so the chain check fails even
        // though the address matches.
        QTest::newRow("another CA") << "either" << true << stranger << QString() << "服务器的证书未通过检查";
        QTest::newRow("another pinned")
            << "either" << true << QString() << stranger << "服务器的证书与设置中指定的证书不符";
        QTest::newRow("only the system's authorities")
            << "either" << true << QString() << QString() << "服务器的证书未通过检查";
        // A plain client is turned away by --require-tls before any login takes place.
        QTest::newRow("plain to a TLS-only server")
            << "tlsOnly" << false << QString() << QString() << "服务器只接受加密连接";
        QTest::newRow("TLS to a TLS-only server") << "tlsOnly" << true << ca << QString() << QString();
        // Here the server offers no TLS at all, so the handshake itself cannot start.
        QTest::newRow("TLS to a plain server")
            << "plainOnly" << true << ca << QString() << "不能与服务器建立加密连接";
        QTest::newRow("unreadable CA file")
            << "either" << true << file("missing.pem") << QString() << "不能读取证书文件";
    }
    void certificateChecked() {
        QFETCH(QString, server);
        QFETCH(bool, enabled);
        QFETCH(QString, ca);
        QFETCH(QString, pin);
        QFETCH(QString, refusal);
        // Any server tag other than "either" or "tlsOnly" selects m_plainOnly.
        const testing::ServerFixture& fixture = server == u"either"    ? m_either
                                                : server == u"tlsOnly" ? m_tlsOnly
                                                                       : m_plainOnly;
        ServerConnection connection(10000);
        connection.setTls(tls(enabled, ca, pin));
        QString message;
        try {
            // A failing QCOMPARE inside the try returns from the test at once. A refusal shows up
            // as a DataError, and its text is compared below.
            connection.connectTo(fixture.address());
            QCOMPARE(connection.login(QStringLiteral("admin"), QStringLiteral("demo")), LoginResult::Ok);
            // The link is encrypted exactly when the settings ask for it, even on m_either, which
            // would accept either kind.
            QCOMPARE(connection.client().isEncrypted(), enabled);
        } catch (const DataError& e) {
            message = e.message();
        }
        // Refusals are matched with contains, so the message may carry further detail around the
        // expected phrase.
        if (refusal.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(refusal), qPrintable(message));
    }

    // The data module reads the settings' TLS values: the login is refused
    // when the pinned certificate is not the server's.
    void settingsReachTheConnection_data() {
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the server's") << file("server.pem") << false;
        QTest::newRow("a stranger's") << file("stranger.pem") << true;
    }
    void settingsReachTheConnection() {
        QFETCH(QString, pinned);
        QFETCH(bool, refused);
        // Each row gets its own ini file, named by its data tag, e.g. "velmor-a stranger's.ini",
        // so the rows never see each other's settings.
        const QString path = m_dir.filePath(QStringLiteral("velmor-%1.ini").arg(QTest::currentDataTag()));
        {
            // The inner block ends the store after sync, so the values are on disk before the TDM
            // below opens the same path.
            SettingsStore store(path);
            store.setValue(QStringLiteral("TLS"), 1);
            store.setValue(QStringLiteral("TLSCertFile"), pinned);
            store.sync();
        }
        TDM dm(std::make_unique<SettingsStore>(path));
        QString message;
        try {
            // Only ConnectionError is caught here; any other DataError would escape and fail the
            // test.
            QCOMPARE(dm.logIn(m_tlsOnly.address(), QStringLiteral("admin"), QStringLiteral("demo"), 2026),
                     LoginResult::Ok);
        } catch (const ConnectionError& e) {
            message = e.message();
        }
        // Both checks together require a refusal to carry the pin message, and a success to carry
        // no message at all.
        QCOMPARE(message.contains(QStringLiteral("服务器的证书与设置中指定的证书不符")), refused);
        QCOMPARE(message.isEmpty(), !refused);
    }

    // The login dialog says a refused certificate is the cause, without the
    // hint to check the address typed; a server not there keeps that hint.
    void loginDialogNamesTheCause_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("prefix");
        const QString refused = QStringLiteral("服务器的证书没有通过检查，为安全起见没有连接。");
        const QString address =
            QStringLiteral("连接数据库服务器时出现错误，请确认输入的数据库服务器IP地址是否正确。");
        QTest::newRow("another CA") << "TLSCAFile" << file("stranger.pem") << true << refused;
        QTest::newRow("another pinned") << "TLSCertFile" << file("stranger.pem") << true << refused;
        QTest::newRow("no server there") << "TLSCAFile" << file("ca.pem") << false << address;
    }
    void loginDialogNamesTheCause() {
        QFETCH(QString, setting);
        QFETCH(QString, certificate);
        QFETCH(bool, reachable);
        QFETCH(QString, prefix);
        const QString path = m_dir.filePath(QStringLiteral("login-%1.ini").arg(QTest::currentDataTag()));
        {
            SettingsStore store(path);
            store.setValue(QStringLiteral("TLS"), 1);
            store.setValue(setting, certificate);
            store.sync();
        }
        TDM dm(std::make_unique<SettingsStore>(path));
        TDlgLogin dialog(dm);
        dialog.show();
        dialog.edtUser->setText(QStringLiteral("admin"));
        dialog.edtPSWD->setText(QStringLiteral("demo"));
        dialog.EditIP->setText(reachable ? m_tlsOnly.address() : QStringLiteral("127.0.0.1:1"));
        // The messages are cleared just before the click, so the count below covers only this
        // login attempt.
        m_messages.clear();
        dialog.BitBtn1->click();
        // After a failed login the dialog stays open, with exactly one message explaining why.
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_messages.shown().size(), 1);
        const QString shown = m_messages.shown().at(0).text;
        QVERIFY2(shown.startsWith(prefix), qPrintable(shown));
        // "IP地址" belongs only to the address hint, so it must appear exactly when the server is
        // unreachable.
        QCOMPARE(shown.contains(QStringLiteral("IP地址")), !reachable);
    }

    // corvexa-sql takes the same choices.
    void commandLineClient_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        // "N" is the column alias from the query, which appears in the output only when the
        // statement ran.
        QTest::newRow("CA") << QStringList{QStringLiteral("--tls-ca"), file("ca.pem")} << 0 << "N";
        QTest::newRow("pinned") << QStringList{QStringLiteral("--tls-cert"), file("server.pem")} << 0 << "N";
        QTest::newRow("a stranger pinned") << QStringList{QStringLiteral("--tls-cert"), file("stranger.pem")}
                                           << 1 << "服务器的证书与设置中指定的证书不符";
        // With no TLS option the tool connects in plain text, which m_tlsOnly refuses.
        QTest::newRow("plain") << QStringList{} << 1 << "服务器只接受加密连接";
    }
    void commandLineClient() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess p;
        // corvexa-sql is expected in the same directory as this test executable.
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvexa-sql"),
                QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                            QString::number(m_tlsOnly.port()), QStringLiteral("--user"),
                            QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("demo"),
                            QStringLiteral("-e"), QStringLiteral("Select Count(*) AS N from DZZ_List")} +
                    options);
        QVERIFY(p.waitForFinished(60000));
        // stdout and stderr are joined, so the expected text is found whichever stream the tool
        // used.
        const QString printed = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QCOMPARE(p.exitCode(), exitCode);
        QVERIFY2(printed.contains(output), qPrintable(printed));
    }
};

// QTEST_MAIN creates the application object that the login dialog's widgets need.
QTEST_MAIN(TestTls)
#include "tst_tls.moc"
