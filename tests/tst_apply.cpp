// Applies: inserted, changed and deleted rows of a record set reach their table
// atomically, and a row changed by someone else in between is not overwritten.
#include "common/dates.h"
#include "core/appliedrequests.h"
#include "core/apply.h"
#include "db/sqlitedatabase.h"
#include "scratchdatabase.h"
#include "sql/schema.h"

#include <QtTest>
#include <numeric>

using namespace corvexa;
using Kind = server::RowChange::Kind;

// Each test gets a fresh scratch database from init, seeded with two DZB_XS rows.
class TestApply : public QObject {
    Q_OBJECT
    sql::Translator m_tr{sql::Schema::standard(), test::backend()};
    // m_scratch owns the scratch database and m_db is the connection opened on it.
    std::unique_ptr<test::ScratchDatabase> m_scratch;
    std::unique_ptr<db::Database> m_db;

    // Renders a result as cells joined by commas and rows by '|', with NULL spelled out and
    // datetimes cut to the date. A failed statement returns "ERROR " and its message, so
    // comparisons show the error.
    QString query(const QString& text) {
        auto r = m_db->run(*m_tr.translate(text));
        if (!r.ok) return QStringLiteral("ERROR ") + r.error;
        QStringList rows;
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const auto& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL")
                          : v.typeId() == QMetaType::QDateTime
                              ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                              : v.toString());
            rows << cells.join(u',');
        }
        return rows.join(u'|');
    }
    // An insert has no original values to match against.
    static server::RowChange insert(QHash<QString, QVariant> values) {
        return {Kind::Insert, std::move(values), {}};
    }

private slots:
    void init() {
        // The old connection is released before the scratch database it was opened on is replaced
        // and destroyed.
        m_db.reset();
        m_scratch = std::make_unique<test::ScratchDatabase>();
        m_db = m_scratch->open();
        QVERIFY2(m_db, qPrintable(m_scratch->error()));
        server::ApplyEngine engine(*m_db, m_tr);
        // Seeds S05-0001 and S05-0002, which take serials 1 and 2; later inserts therefore start
        // at 3. Only the second gets ZB_HuanJieRQ, which datesAndNullsMatch matches on.
        auto r = engine.apply(
            QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
            {insert({{"ZB_ID", "S05-0001"}, {"DZZ_ID", "05"}, {"ZB_Index", 2}, {"ZB_Name", "第一支部"}}),
             insert({{"ZB_ID", "S05-0002"},
                     {"DZZ_ID", "05"},
                     {"ZB_Index", 3},
                     {"ZB_Name", "第二支部"},
                     {"ZB_HuanJieRQ", dates::makeDateTime(2025, 9, 1)}})});
        QCOMPARE(r.failed, 0);
    }

    void insertUpdateDelete() {
        server::ApplyEngine engine(*m_db, m_tr);
        // The update matches on ZB_ID together with the old ZB_Name, the delete on the key alone.
        auto r = engine.apply(
            QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
            {insert({{"ZB_ID", "S05-0003"}, {"DZZ_ID", "05"}, {"ZB_Index", 4}, {"ZB_Name", "第三支部"}}),
             {Kind::Update, {{"ZB_Name", "一支部"}}, {{"ZB_ID", "S05-0001"}, {"ZB_Name", "第一支部"}}},
             {Kind::Delete, {}, {{"ZB_ID", "S05-0002"}}}});
        QCOMPARE(r.failed, 0);
        // insertedSerials holds one entry per insert in the batch, here only S05-0003.
        QCOMPARE(r.insertedSerials.size(), size_t(1));
        QCOMPARE(r.insertedSerials[0], 3); // serials are the server's
        // S05-0002 is gone, S05-0001 is renamed and S05-0003 holds serial 3.
        QCOMPARE(query(QStringLiteral("Select SN,ZB_ID,ZB_Name from DZB_XS order by ZB_ID")),
                 QStringLiteral("1,S05-0001,一支部|3,S05-0003,第三支部"));
    }

    // A second session changed the row after this one read it: the stale
    // update fails and the other session's value stays.
    void conflictLosesNothing() {
        server::ApplyEngine engine(*m_db, m_tr);
        QCOMPARE(
            engine
                .apply(
                    QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
                    {{Kind::Update, {{"ZB_Name", "甲"}}, {{"ZB_ID", "S05-0001"}, {"ZB_Name", "第一支部"}}}})
                .failed,
            0);
        // Same original as the first update, but the stored name has since changed, so no row
        // matches.
        auto stale = engine.apply(
            QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
            {{Kind::Update, {{"ZB_Name", "乙"}}, {{"ZB_ID", "S05-0001"}, {"ZB_Name", "第一支部"}}}});
        QCOMPARE(stale.failed, 1);
        QVERIFY(stale.messages.at(0).contains(QStringLiteral("其他用户")));
        // A delete of a key that does not exist counts as a failure just like a stale one.
        auto staleDelete = engine.apply(QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
                                        {{Kind::Delete, {}, {{"ZB_ID", "S05-0009"}}}});
        QCOMPARE(staleDelete.failed, 1);
        QCOMPARE(query(QStringLiteral("Select ZB_Name from DZB_XS where ZB_ID='S05-0001'")),
                 QStringLiteral("甲"));
    }

    // Any failed row leaves the table as it was, and each failure says why.
    void failuresStoreNothing_data() {
        // Each row gives the value, the field it is put into, and a fragment the failure message
        // must contain.
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("too wide") << QVariant(QStringLiteral("一二三四五六七八九十一二三四五六")) << "ZB_Name"
                                  << "超出宽度";
        QTest::newRow("required") << QVariant() << "ZB_Name"
                                  << "不能为空";
        // A misspelt field name, not a bad value.
        QTest::newRow("unknown field") << QVariant(QStringLiteral("x")) << "ZB_Nam"
                                       << "没有字段";
        // S05-0001 already exists from init.
        QTest::newRow("duplicate key") << QVariant(QStringLiteral("S05-0001")) << "ZB_ID"
                                       << "表 DZB_XS 中已有 ZB_ID 相同的记录";
    }
    void failuresStoreNothing() {
        QFETCH(QVariant, name);
        QFETCH(QString, field);
        QFETCH(QString, message);
        server::ApplyEngine engine(*m_db, m_tr);
        // The bad row starts valid and then has one field overridden by the test row.
        QHash<QString, QVariant> bad = {{"ZB_ID", "S05-0004"}, {"DZZ_ID", "05"}, {"ZB_Name", "好"}};
        bad.insert(field, name);
        // The bad change is third, after a valid insert and a valid update. The message must name
        // row 3, and the first two changes must be undone with it.
        auto r = engine.apply(QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
                              {insert({{"ZB_ID", "S05-0003"}, {"DZZ_ID", "05"}, {"ZB_Name", "第三支部"}}),
                               {Kind::Update, {{"ZB_Index", 9}}, {{"ZB_ID", "S05-0001"}}},
                               insert(bad)});
        QCOMPARE(r.failed, 1);
        QVERIFY2(r.messages.at(0).startsWith(QStringLiteral("第3行")), qPrintable(r.messages.join(u';')));
        QVERIFY2(r.messages.at(0).contains(message), qPrintable(r.messages.join(u';')));
        // Exactly the seeded state: no S05-0003, and S05-0001 still has index 2.
        QCOMPARE(query(QStringLiteral("Select ZB_ID,ZB_Index from DZB_XS order by ZB_ID")),
                 QStringLiteral("S05-0001,2|S05-0002,3"));
    }

    // The record of an apply is written with its rows: recorded when they
    // are stored, and when it cannot be written the rows are not stored
    // either (the same identifier taken by a resend at the same time).
    void recordGoesWithTheRows() {
        server::ApplyEngine engine(*m_db, m_tr);
        server::AppliedRequests applied(*m_db, m_tr);
        auto third = [](int index) {
            return std::vector<server::RowChange>{insert(
                {{"ZB_ID", "S05-0003"}, {"DZZ_ID", "05"}, {"ZB_Index", index}, {"ZB_Name", "第三支部"}})};
        };
        // Writes the record under "apply-1" for user 7 with the serials the apply stored. apply is
        // given this as its last argument.
        auto record = [&](const server::ApplyResult& stored) {
            return applied.record(QStringLiteral("apply-1"), 7, stored.insertedSerials);
        };
        QCOMPARE(engine.apply(QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")}, third(4), record).failed,
                 0);
        QString error;
        // find returns the serials recorded for that identifier and user: here the single serial
        // 3.
        const auto found = applied.find(QStringLiteral("apply-1"), 7, &error);
        QVERIFY2(found, qPrintable(error));
        QCOMPARE(*found, std::vector<qint64>{3});
        // The same identifier under user 8 is simply absent; that is no error, so error stays
        // empty.
        QVERIFY(!applied.find(QStringLiteral("apply-1"), 8, &error)); // another login's
        QVERIFY(error.isEmpty());

        // "apply-1" for user 7 is already recorded, so this apply's record cannot be written. The
        // update from index 4 to 5 must then fail too.
        QCOMPARE(engine
                     .apply(QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
                            {{Kind::Update, {{"ZB_Index", 5}}, {{"ZB_ID", "S05-0003"}, {"ZB_Index", 4}}}},
                            record)
                     .failed,
                 1);
        QCOMPARE(query(QStringLiteral("Select ZB_Index from DZB_XS where ZB_ID='S05-0003'")),
                 QStringLiteral("4"));
    }

    // Records older than a day are forgotten, later ones kept.
    void oldRecordsArePruned() {
        server::AppliedRequests applied(*m_db, m_tr);
        // A parameterised insert straight into Sys_Applied, bypassing AppliedRequests, so the
        // times can be set freely.
        const auto put = m_tr.translate(
            QStringLiteral("Insert into Sys_Applied (ApplyID,UserID,AppliedAt) VALUES (:AID,1,:AAt)"),
            {true});
        const QDateTime now = QDateTime::currentDateTime();
        // One record 25 hours old and one 23 hours old, on either side of the one-day limit.
        for (const auto& [id, at] :
             {std::pair{"old", now.addSecs(-25 * 3600)}, std::pair{"new", now.addSecs(-23 * 3600)}})
            QVERIFY(m_db->run(*put, {QString::fromLatin1(id), at}).ok);
        applied.pruneNow();
        QCOMPARE(query(QStringLiteral("Select ApplyID from Sys_Applied")), QStringLiteral("new"));
    }

    // An apply of thousands of rows goes to the database in batches; it
    // stores exactly its rows, each insert with its own serial, and one
    // refused row anywhere (checked here, or refused by the database in a
    // later batch) refuses all of it with that row named, leaving the open
    // transaction usable.
    void manyRowsGoTogether_data() {
        QTest::addColumn<int>("badRow"); // 1-based; 0 for none
        QTest::addColumn<QString>("message");
        QTest::newRow("all stored") << 0 << QString();
        // Row 600 is an update of SN 600. Its original DY_Index becomes 7 while the stored value
        // is 1, so it matches nothing.
        QTest::newRow("stale update, first batch") << 600 << "记录已被其他用户修改或删除";
        // Row 2451 is the insert of member 2551 (updates fill rows 1–1200, deletes 1201–2400,
        // inserts 2401–2500). Its DY_ID is set to member 1's, which already exists.
        QTest::newRow("duplicate key, last batch") << 2451 << "表 Stud_XianYou 中已有 DY_ID 相同的记录";
        // Row 2480 inserts a DZB_ID one character longer than the others.
        QTest::newRow("too wide, checked first") << 2480 << "超出宽度";
    }
    void manyRowsGoTogether() {
        QFETCH(int, badRow);
        QFETCH(QString, message);
        const QString table = QStringLiteral("Stud_XianYou");
        const QStringList key{QStringLiteral("SN")};
        // X05- plus six zero-padded digits, e.g. 42 gives "X05-000042".
        auto member = [](int n) { return QStringLiteral("X05-%1").arg(n, 6, 10, QLatin1Char('0')); };
        auto row = [&](int n) {
            return insert({{"DY_ID", member(n)}, {"DZZ_ID", "05"}, {"DZB_ID", "S05-0001"}, {"DY_Index", 1}});
        };
        server::ApplyEngine engine(*m_db, m_tr);
        std::vector<server::RowChange> first;
        // 2500 inserts must receive serials 1 to 2500 in order, as checked below.
        for (int n = 1; n <= 2500; ++n)
            first.push_back(row(n));
        auto r = engine.apply(table, key, first);
        QVERIFY2(r.failed == 0, qPrintable(r.messages.join(u';')));
        std::vector<qint64> serials(2500);
        std::iota(serials.begin(), serials.end(), 1);
        QCOMPARE(r.insertedSerials, serials);

        // Updates of 1..1200, deletes of 1201..2400, 100 new members.
        std::vector<server::RowChange> second;
        // Each update carries DY_Index 1 as its original, the value every first-apply row holds.
        for (int n = 1; n <= 1200; ++n)
            second.push_back({Kind::Update, {{"DY_Index", 2}}, {{"SN", n}, {"DY_Index", 1}}});
        for (int n = 1201; n <= 2400; ++n)
            second.push_back({Kind::Delete, {}, {{"SN", n}}});
        for (int n = 2501; n <= 2600; ++n)
            second.push_back(row(n));
        if (badRow == 600) second[599].original.insert(QStringLiteral("DY_Index"), 7);
        if (badRow == 2451) second[2450].values.insert(QStringLiteral("DY_ID"), member(1));
        if (badRow == 2480) second[2479].values.insert(QStringLiteral("DZB_ID"), QStringLiteral("S05-00001"));

        // The big apply runs inside an open outer transaction that first stores S05-0009. COMMIT
        // must still succeed afterwards, and S05-0009 must survive even when the big apply fails.
        QVERIFY(m_db->beginTransaction());
        QCOMPARE(engine
                     .apply(QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
                            {insert({{"ZB_ID", "S05-0009"}, {"DZZ_ID", "05"}, {"ZB_Name", "第九支部"}})})
                     .failed,
                 0);
        r = engine.apply(table, key, second);
        QVERIFY(m_db->exec(QStringLiteral("COMMIT")));
        QCOMPARE(query(QStringLiteral("Select Count(*) from DZB_XS where ZB_ID='S05-0009'")),
                 QStringLiteral("1"));
        // Count, sum of DY_Index and highest SN summarise the table in one line.
        const QString stored =
            query(QStringLiteral("Select Count(*),Sum(DY_Index),Max(SN) from Stud_XianYou"));
        if (!badRow) {
            QVERIFY2(r.failed == 0, qPrintable(r.messages.join(u';')));
            QCOMPARE(r.insertedSerials.size(), size_t(100));
            QCOMPARE(r.insertedSerials.front(), 2501);
            QCOMPARE(r.insertedSerials.back(), 2600);
            // 2500 − 1200 deleted + 100 new = 1400 rows. The sum is 1200 updated rows × 2 + 100
            // untouched rows (2401–2500) + 100 new rows = 2600. The highest SN is 2600.
            QCOMPARE(stored, QStringLiteral("1400,2600,2600"));
            QCOMPARE(query(QStringLiteral("Select Count(*) from Stud_XianYou where DY_Index=2 and SN<=1200")),
                     QStringLiteral("1200"));
            return;
        }
        QCOMPARE(r.failed, 1);
        QVERIFY2(r.messages.at(0).startsWith(QStringLiteral("第%1行：").arg(badRow)),
                 qPrintable(r.messages.join(u';')));
        QVERIFY2(r.messages.at(0).contains(message), qPrintable(r.messages.join(u';')));
        // Every insert of the refused apply reports −1 instead of a serial.
        QCOMPARE(r.insertedSerials, std::vector<qint64>(100, -1));
        // As the first apply left it: 2500 rows, each with index 1, up to SN 2500.
        QCOMPARE(stored, QStringLiteral("2500,2500,2500"));
    }

    // Dates and NULL originals take part in matching.
    void datesAndNullsMatch() {
        server::ApplyEngine engine(*m_db, m_tr);
        // The originals include the seeded date and a NULL ZB_ShuJi, which S05-0002 never had set.
        // The update must match on both.
        auto r = engine.apply(QStringLiteral("DZB_XS"), {QStringLiteral("ZB_ID")},
                              {{Kind::Update,
                                {{"ZB_HuanJieRQ", dates::makeDateTime(2026, 9, 1)}, {"ZB_ShuJi", "张三"}},
                                {{"ZB_ID", "S05-0002"},
                                 {"ZB_HuanJieRQ", dates::makeDateTime(2025, 9, 1)},
                                 {"ZB_ShuJi", QVariant()}}}});
        QVERIFY2(r.failed == 0, qPrintable(r.messages.join(u';')));
        QCOMPARE(query(QStringLiteral("Select ZB_HuanJieRQ,ZB_ShuJi from DZB_XS where ZB_ID='S05-0002'")),
                 QStringLiteral("2026-09-01,张三"));
    }
};

QTEST_GUILESS_MAIN(TestApply)
#include "tst_apply.moc"
