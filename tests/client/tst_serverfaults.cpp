// The program when its server goes away and when the database is full: the
// loss is told once, the changes stay in the record sets and reach the
// server once it is back, without a new start of the program; a write that
// finds no space fails whole with a clear message and the server serves on.
#include "clientfixture.h"
#include "data/errors.h"
#include "data/listview.h"
#include "data/services.h"
#include "db/database.h"
#include "memberframefixture.h"
#include "scratchdatabase.h"

#include <QLineEdit>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

class TestServerFaults : public QObject, testing::ClientFixture {
    Q_OBJECT

    std::unique_ptr<TDM> startedModule() { return ClientFixture::startedModule(QStringLiteral("admin")); }
    int boxesSaying(const QString& text) const {
        int n = 0;
        for (const auto& shown : m_messages.shown())
            n += shown.text.contains(text) ? 1 : 0;
        return n;
    }
    // A raw statement of the backend, straight on the database.
    bool execRaw(const QString& statement) {
        QString error;
        auto db = db::openDatabase(m_server.url(), &error);
        if (!db || !db->exec(statement, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() { QVERIFY2(startServer({}, kDemo), qPrintable(m_error)); }
    void init() {
        m_messages.clear();
        QString error;
        if (!m_server.isRunning()) QVERIFY2(m_server.restart(&error), qPrintable(error));
    }

    // Numbers typed in the member panel while the server is away: each save
    // on leaving the row fails, the loss is told once, the row and what was
    // typed stay; with the server back the next save sends all of it.
    void typedChangeWaitsForTheServer() {
        auto dm = startedModule();
        QVERIFY(dm);
        auto f = testing::memberFrameOn(*dm, false, 2);
        TFrameDY& frame = *f->frame;
        ListView* list = frame.list(Current);
        QVERIFY(list->rowCount() >= 3);
        list->setCurrentRow(1);
        const QString id = list->text(1, 0);
        auto* phone = qobject_cast<QLineEdit*>(frame.panel(Current)->editor(QStringLiteral("LX_TEL")));
        phone->setText(QStringLiteral("0551-2222222"));
        emit phone->textEdited(phone->text());

        auto* mobile = qobject_cast<QLineEdit*>(frame.panel(Current)->editor(QStringLiteral("LX_Mobile")));
        QVERIFY(phone && mobile);
        m_server.stop();
        for (const char* typed : {"13900000001", "13900000002"}) {
            list->setCurrentRow(2);
            QCOMPARE(list->text(list->currentRow(), 0), id); // the row with the unsent change stays
            // Typing again, as a user would, to save once more.
            mobile->setText(QString::fromLatin1(typed));
            emit mobile->textEdited(mobile->text());
        }
        list->setCurrentRow(2);
        QCOMPARE(list->text(list->currentRow(), 0), id);
        QCOMPARE(m_messages.shown().size(), 3);
        QCOMPARE(boxesSaying(QStringLiteral("与服务器的连接已断开")), 1);
        QCOMPARE(boxesSaying(QStringLiteral("没有保存的修改仍然保留")), 3);
        QVERIFY(frame.infoSet(Current).hasChanges());
        mobile->setText(QStringLiteral("13900000003"));
        emit mobile->textEdited(mobile->text());

        QString error;
        QVERIFY2(m_server.restart(&error), qPrintable(error));
        m_messages.clear();
        list->setCurrentRow(2);
        QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.shown().value(0).text));
        QCOMPARE(list->text(list->currentRow(), 0), list->text(2, 0));
        QCOMPARE(m_server.scalar(QStringLiteral("Select LX_TEL from Stud_DYInfo where DY_ID='%1'").arg(id)),
                 QStringLiteral("0551-2222222"));
        QCOMPARE(
            m_server.scalar(QStringLiteral("Select LX_Mobile from Stud_DYInfo where DY_ID='%1'").arg(id)),
            QStringLiteral("13900000003"));
        QVERIFY(!frame.infoSet(Current).hasChanges());
        // The new connection is the same login: its organization's rows, the
        // user's own row.
        dm->OpenSQL(dm->CDS_Temp(), QStringLiteral("Select Distinct DZZ_ID from DZB_XS"));
        QCOMPARE(dm->CDS_Temp().rowCount(), 1);
        QCOMPARE(dm->CDS_Temp().value(u"DZZ_ID").text(), QStringLiteral("01"));
        dm->OpenSQL(dm->CDS_Temp(), QStringLiteral("Select LoginName from DZZ_Users where UserID>0"));
        QCOMPARE(dm->CDS_Temp().value(u"LoginName").text(), QStringLiteral("admin"));
    }

    // The server restarted while a transaction was open: the rest of the
    // transaction must not run on a new connection without it.
    void noNewConnectionInsideATransaction() {
        auto dm = startedModule();
        QVERIFY(dm);
        RecordSet& branches = dm->set(u"CDS_XS_DZB");
        const QString before = branches.value(u"ZB_Name").text();
        QString error;
        bool stored = dm->inTransaction([&] {
            QVERIFY2(m_server.restart(&error), qPrintable(error));
            branches.edit();
            branches.setText(u"ZB_Name", QStringLiteral("事务外"));
            TDM::applyOrRaise(branches);
        });
        QVERIFY(!stored);
        QCOMPARE(boxesSaying(QStringLiteral("与服务器的连接已断开")), 1);
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from DZB_XS where ZB_Name='事务外'")),
                 QStringLiteral("0"));
        // Outside a transaction the change kept in the set goes through.
        QVERIFY(branches.hasChanges());
        QCOMPARE(branches.applyUpdates(), 0);
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from DZB_XS where ZB_Name='事务外'")),
                 QStringLiteral("1"));
        branches.edit();
        branches.setText(u"ZB_Name", before);
        TDM::applyOrRaise(branches);
    }

    // The server stores the rows and dies before its answer goes out: after
    // an apply of its own, or after the commit of the transaction the apply
    // was in (the set then shows its changes unsent again). Sent again once
    // the server is back, the same changes are stored once, and the set
    // gets the serials the server gave them the first time.
    void lostAnswerStoresOnce_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("apply") << false;
        QTest::newRow("transaction") << true;
    }
    void lostAnswerStoresOnce() {
        QFETCH(bool, inTransaction);
        const QString mark = inTransaction ? QStringLiteral("事务班") : QStringLiteral("单独班");
        const QString stored =
            QStringLiteral("Select SN from Code_BanJi where BanJi like '%1%' order by SN").arg(mark);
        auto dm = startedModule();
        QVERIFY(dm);
        // Set to die after the first commit from now on; the restart cost
        // the connection, and the next request makes a new one.
        QString error;
        QVERIFY2(m_server.restart(&error, {QStringLiteral("CORVEXA_TEST_KILL_AFTER_COMMIT=1")}),
                 qPrintable(error));
        RecordSet& set = dm->CDS_Temp();
        const QString classes = QStringLiteral("Select * from Code_BanJi where DZZ_ID='01'");
        QVERIFY_THROWS_EXCEPTION(ConnectionError, dm->OpenSQL(set, classes));
        dm->OpenSQL(set, classes);
        for (int i = 1; i <= 2; ++i) {
            set.append();
            set.setText(u"BanJi", mark + QString::number(i));
            set.setText(u"DZZ_ID", QStringLiteral("01"));
            set.post();
        }
        const RecordSet::Snapshot pending = set.snapshot();
        auto store = [&] {
            if (!inTransaction) return set.applyUpdates();
            dm->BeginTrans();
            const int failed = set.applyUpdates();
            dm->CommitTrans();
            return failed;
        };
        QVERIFY_THROWS_EXCEPTION(ConnectionError, store());
        QVERIFY(m_server.waitForEnd());
        const QStringList serials = m_server.column(stored);
        QCOMPARE(serials.size(), 2);
        if (inTransaction) set.restore(pending); // as the program does when the commit fails
        QVERIFY(set.hasChanges());

        QVERIFY2(m_server.restart(&error), qPrintable(error));
        QCOMPARE(store(), 0);
        QVERIFY(!set.hasChanges());
        QCOMPARE(m_server.column(stored), serials);
        QStringList given;
        for (int r = 0; r < set.rowCount(); ++r) {
            if (set.value(r, set.requireField(u"BanJi")).text().startsWith(mark))
                given << QString::number(set.value(r, set.requireField(u"SN")).toInt());
        }
        QCOMPARE(given, serials); // appended in the order of their serials
    }

    // Rows that do not fit into the database any more: the apply fails as a
    // whole with the reason, the server goes on answering, and once there is
    // space the same pending rows are stored.
    void fullDatabase() {
        const int rows = 1500;
        QString error;
        if (test::onPostgres()) {
            // A refused write: the last row hits a full disk.
            QVERIFY(
                execRaw(QStringLiteral(
                            "CREATE FUNCTION cx_test_full() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF NEW.\"ZuanYe\" = '专业%1' THEN RAISE EXCEPTION 'could not extend file' USING "
                            "ERRCODE = 'disk_full'; END IF; RETURN NEW; END $$")
                            .arg(rows)));
            QVERIFY(execRaw(QStringLiteral("CREATE TRIGGER cx_test_full BEFORE INSERT ON \"Code_ZuanYe\" "
                                           "FOR EACH ROW EXECUTE FUNCTION cx_test_full()")));
        } else {
            // The database may not grow beyond its present size.
            QVERIFY2(m_server.restart(&error, {QStringLiteral("CORVEXA_TEST_MAX_PAGES=1")}),
                     qPrintable(error));
        }
        const QString count = QStringLiteral("Select Count(*) from Code_ZuanYe");
        const QString present = m_server.scalar(count);
        auto dm = startedModule();
        QVERIFY(dm);
        RecordSet& set = dm->CDS_Temp();
        dm->OpenSQL(set, QStringLiteral("Select * from Code_ZuanYe where DZZ_ID='01'"));
        for (int i = 1; i <= rows; ++i) {
            set.append();
            set.setText(u"ZuanYe", QStringLiteral("专业%1").arg(i));
            set.setText(u"DZZ_ID", QStringLiteral("01"));
            set.post();
        }
        QVERIFY(set.applyUpdates() > 0);
        QVERIFY2(
            set.applyMessages().join(u'\n').contains(QStringLiteral("数据库的存储空间已满，修改没有保存")),
            qPrintable(set.applyMessages().join(u'\n')));
        QCOMPARE(m_server.scalar(count), present);
        QVERIFY(m_server.isRunning());
        dm->OpenSQL(dm->CDS_Temp2(), QStringLiteral("Select Count(*) as N from DZB_XS"));
        QVERIFY(dm->CDS_Temp2().value(u"N").toInt() > 0);

        if (test::onPostgres()) {
            QVERIFY(execRaw(QStringLiteral("DROP TRIGGER cx_test_full ON \"Code_ZuanYe\"")));
        } else {
            QVERIFY2(m_server.restart(&error), qPrintable(error));
            // The restart cost the connection: told once, the rows stay pending.
            QVERIFY_THROWS_EXCEPTION(ConnectionError, set.applyUpdates());
            QVERIFY(set.hasChanges());
        }
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(m_server.scalar(count).toInt(), present.toInt() + rows);
    }
};

QTEST_MAIN(TestServerFaults)
#include "tst_serverfaults.moc"
