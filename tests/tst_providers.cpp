// The named providers: every one translates, runs with its parameters and
// names a table and key that exist, so applies have somewhere to go.
#include "core/providers.h"
#include "db/sqlitedatabase.h"
#include "scratchdatabase.h"
#include "sql/schema.h"

#include <QtTest>

using namespace corvexa;

// One translator for the standard schema on test::backend() and one scratch database serve every
// slot; initTestCase must seed its rows first, since the order and column checks below expect
// exactly those rows.
class TestProviders : public QObject {
    Q_OBJECT
    sql::Translator m_tr{sql::Schema::standard(), test::backend()};
    test::ScratchDatabase m_scratch;
    std::unique_ptr<db::Database> m_db;

    // The translation's ok flag is not checked here; callers only look at the run result's ok and
    // error.
    db::QueryResult run(const QString& text, const std::vector<QVariant>& params = {}) {
        auto t = m_tr.translate(text, {true});
        return m_db->run(*t, params);
    }

private slots:
    void initTestCase() {
        m_db = m_scratch.open();
        QVERIFY2(m_db, qPrintable(m_scratch.error()));
        // The inserts run against the expected orders: branch S05-0002 goes in before S05-0001 but
        // has the higher ZB_Index, 3 against 2. The roster members go in as 000003 (index 1),
        // 000001 (index 2) and 000002 (no index). So a passing order comes from the ORDER BY, not
        // from insertion order. X05-000004 sits in the other branch, and the 2025 rows fall
        // outside the year 2026.
        const char* rows[] = {
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-0002','05',3,'第二支部')",
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S05-0001','05',2,'第一支部')",
            "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S06-0001','06',2,'别的组织')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X05-000001','张三')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X05-000002','李四')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X05-000003','王五')",
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES ('X05-000003','05','S05-0001',1)",
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES ('X05-000001','05','S05-0001',2)",
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID) VALUES ('X05-000002','05','S05-0001')",
            "Insert into Stud_DYInfo (DY_ID,Name) VALUES ('X05-000004','赵六')",
            "Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES ('X05-000004','05','S05-0002',0)",
            "Insert into Stud_YuSen (DY_ID,DZZ_ID,DZB_ID,YuSenRQ) VALUES "
            "('X05-000004','05','S05-0002','2026-01-05')",
            "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID,GZW_ID) VALUES "
            "('X05-000001','05','S05-0001',2026,'2026001','G01')",
            "Insert into Stud_BiYe (DY_ID,DZZ_ID,DZB_ID,NianDu,XiaoNeiID) VALUES "
            "('X05-000002','05','S05-0001',2025,'2025009')",
            "Insert into Stud_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
            "('X05-000001','05','S05-0001','2026-03-01','新发展')",
            "Insert into Stud_XinZen (DY_ID,DZZ_ID,DZB_ID,XinZenRQ,XinZenLX) VALUES "
            "('X05-000002','05','S05-0001','2025-03-01','新发展')",
        };
        // Any failed insert stops initTestCase, and with it every later slot.
        for (const char* r : rows) {
            auto res = run(QString::fromUtf8(r));
            QVERIFY2(res.ok, qPrintable(res.error));
        }
    }

    void everyProviderRuns() {
        const auto& catalogue = server::ProviderCatalogue::standard();
        // This pins the catalogue's size, so adding or dropping a provider means changing 52 here.
        QCOMPARE(catalogue.all().size(), size_t(52));
        for (const auto& p : catalogue.all()) {
            auto t = m_tr.translate(p.statement, {true});
            QVERIFY2(t->ok, qPrintable(p.name + QStringLiteral(": ") + t->error.describe(p.statement)));
            QVERIFY2(t->isQuery, qPrintable(p.name));
            // Applies write back to p.table by p.key, so the table must exist in the schema and so
            // must each key column.
            const sql::TableDef* table = sql::Schema::standard().table(p.table);
            QVERIFY2(table, qPrintable(p.name));
            for (const auto& k : p.key)
                QVERIFY2(table->column(k), qPrintable(p.name + QStringLiteral(": key ") + k));
            std::vector<QVariant> params;
            for (const auto& name : t->parameters) {
                // Only these seven parameter names are known; a provider with a new one fails here
                // until the name is listed.
                QVERIFY2(
                    QStringList({"ADZZ_ID", "ADZB_ID", "AYear", "AName", "AUserID", "ATempType", "ATabID"})
                        .contains(name),
                    qPrintable(p.name + QStringLiteral(": ") + name));
                // Integer-typed parameters get 2026 and all others get "05". ADZB_ID therefore
                // gets "05", which matches no branch, so the query only has to run, not return
                // rows.
                params.push_back(server::ProviderCatalogue::parameterType(name) == sql::SqlType::Integer
                                     ? QVariant(qint64(2026))
                                     : QVariant(QStringLiteral("05")));
            }
            auto r = m_db->run(*t, params);
            QVERIFY2(r.ok, qPrintable(p.name + QStringLiteral(": ") + r.error));
            for (const auto& c : t->columns)
                QVERIFY2(!c.name.isEmpty(), qPrintable(p.name));
            // A table holding LoginPSWD may not show a column named exactly LoginPSWD; the name
            // comparison here is case-sensitive.
            QVERIFY2(!table->column(QStringLiteral("LoginPSWD")) ||
                         std::none_of(t->columns.begin(), t->columns.end(),
                                      [](const sql::ResultColumn& c) { return c.name == u"LoginPSWD"; }),
                     "the password never leaves the server");
        }
    }

    // find returns a pointer, so two equal results mean the same catalogue entry. Mixed-case and
    // lower-case spellings must both reach it, and an unknown name gives null.
    void namesIgnoreCase() {
        const auto& catalogue = server::ProviderCatalogue::standard();
        QVERIFY(catalogue.find(QStringLiteral("DSP_XSXZ_LIst")));
        QCOMPARE(catalogue.find(QStringLiteral("dsp_xsxz_list")),
                 catalogue.find(QStringLiteral("DSP_XSXZ_List")));
        QVERIFY(!catalogue.find(QStringLiteral("DSP_Nothing")));
        // The command-provider check also ignores case.
        QVERIFY(server::ProviderCatalogue::isCommandProvider(QStringLiteral("dsp_temp2")));
    }

    // Branches in tree order; the roster by position, unplaced members first
    // (an empty position sorts first), then by identifier; journals of one year.
    void orders_data() {
        // expected is the ids in result order joined by commas.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("expected");
        QTest::newRow("branches by index") << "DSP_XS_DZB"
                                           << "S05-0001,S05-0002";
        QTest::newRow("roster by index") << "DSP_XSXY_List"
                                         << "X05-000002,X05-000003,X05-000001";
        QTest::newRow("roster records") << "DSP_XSXY_Info"
                                        << "X05-000002,X05-000003,X05-000001";
        QTest::newRow("added this year") << "DSP_XSXZ_Info"
                                         << "X05-000001";
        QTest::newRow("added list this year") << "DSP_XSXZ_LIst"
                                              << "X05-000001";
        // The organization's lists: branch after branch, each in its own order.
        QTest::newRow("organization's roster") << "DSP_XSXY_ALL"
                                               << "X05-000002,X05-000003,X05-000001,X05-000004";
        QTest::newRow("organization's added this year") << "DSP_XSXZ_ALL"
                                                        << "X05-000001";
        // Only X05-000001 has a graduate row for 2026; X05-000002's row is for 2025.
        QTest::newRow("organization's letter numbers of the year") << "DSP_XSJS_BiYe_ALL"
                                                                   << "X05-000001";
    }
    void orders() {
        QFETCH(QString, provider);
        QFETCH(QString, expected);
        const auto* p = server::ProviderCatalogue::standard().find(provider);
        QVERIFY(p);
        auto t = m_tr.translate(p->statement, {true});
        std::vector<QVariant> params;
        for (const auto& name : t->parameters) {
            // ADZB_ID gets S05-0001, so branch-scoped lists leave out X05-000004 from S05-0002.
            if (name == u"AYear")
                params.push_back(qint64(2026));
            else if (name == u"ADZB_ID")
                params.push_back(QStringLiteral("S05-0001"));
            else
                params.push_back(QStringLiteral("05"));
        }
        auto r = m_db->run(*t, params);
        QVERIFY2(r.ok, qPrintable(r.error));
        int idColumn = -1;
        // DY_ID always takes the column, even after a ZB_ID; ZB_ID is taken only while nothing is
        // chosen yet. So the branch list, which has no DY_ID, is read by ZB_ID.
        for (size_t i = 0; i < r.columns.size(); ++i) {
            if (r.columns[i].name == u"DY_ID" || (idColumn < 0 && r.columns[i].name == u"ZB_ID"))
                idColumn = int(i);
        }
        QVERIFY(idColumn >= 0);
        QStringList ids;
        for (const auto& row : r.rows)
            ids << row[size_t(idColumn)].toString();
        QCOMPARE(ids.join(u','), expected);
    }

    // The organization's sets carry the category row's columns the lists show.
    void organizationSetsCarryJournalColumns_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("firstRow");
        // The roster's first row is X05-000002, whose branch is S05-0001.
        QTest::newRow("roster") << "DSP_XSXY_ALL" << QStringList{"DZB_ID"} << QStringList{"S05-0001"};
        // Only X05-000004 has a pre-review row, in S05-0002 on 2026-01-05.
        QTest::newRow("pre-review") << "DSP_XSYS_ALL" << QStringList{"DZB_ID", "YuSenRQ"}
                                    << QStringList{"S05-0002", "2026-01-05"};
        QTest::newRow("added") << "DSP_XSXZ_ALL" << QStringList{"XinZenLX", "XinZenRQ"}
                               << QStringList{"新发展", "2026-03-01"};
        // No decrease rows are seeded, so only the columns' presence is checked, and the expected
        // first row is empty.
        QTest::newRow("decreased") << "DSP_ZGJS_ALL" << QStringList{"JianSaoLX", "JianSaoRQ", "XiaoNeiID"}
                                   << QStringList{};
    }
    void organizationSetsCarryJournalColumns() {
        QFETCH(QString, provider);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, firstRow);
        const auto* p = server::ProviderCatalogue::standard().find(provider);
        QVERIFY(p);
        auto t = m_tr.translate(p->statement, {true});
        QVERIFY2(t->ok, qPrintable(t->error.describe(p->statement)));
        std::vector<QVariant> params;
        for (const auto& name : t->parameters)
            params.push_back(name == u"AYear" ? QVariant(qint64(2026)) : QVariant(QStringLiteral("05")));
        auto r = m_db->run(*t, params);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList values;
        for (const QString& column : columns) {
            int index = -1;
            for (size_t i = 0; i < r.columns.size(); ++i)
                if (r.columns[i].name.compare(column, Qt::CaseInsensitive) == 0) index = int(i);
            QVERIFY2(index >= 0, qPrintable(column));
            // left(10) keeps just the yyyy-MM-dd part, so a date-time cell compares by date alone.
            // Nothing is collected when there are no rows.
            if (!r.rows.empty()) values << r.rows[0][size_t(index)].toString().left(10);
        }
        QCOMPARE(values, firstRow);
    }
};

QTEST_GUILESS_MAIN(TestProviders)
#include "tst_providers.moc"
