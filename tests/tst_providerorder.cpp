// Every list a provider gives of a whole organization (parameters at most the
// organization and the year) comes in one order on every engine: the demo
// records are read on SQLite, on SQLite again with its scan order reversed
// (rows that the ORDER BY leaves tied then change places) and, when the test
// cluster is there, on PostgreSQL; the rows' keys must follow each other alike.
#include "core/providers.h"
#include "demo/demodata.h"
#include "scratchdatabase.h"
#include "sql/schema.h"

#include <QtTest>

using namespace corvexa;

namespace {

struct Engine {
    QString name;
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<db::Database> db;
    std::unique_ptr<sql::Translator> translator;
};

const QDate kToday(2026, 6, 30);

bool organizationWide(const QStringList& parameters) {
    for (const QString& p : parameters)
        if (p != u"ADZZ_ID" && p != u"AYear") return false;
    return true;
}

} // namespace

class TestProviderOrder : public QObject {
    Q_OBJECT
    std::vector<Engine> m_engines;

    bool prepare(const QString& name, sql::Backend backend, const char* pragma = nullptr) {
        Engine e{name, std::make_unique<test::ScratchDatabase>(backend), nullptr, nullptr};
        if (!e.scratch->isValid()) return false;
        e.db = e.scratch->open();
        if (!e.db) return false;
        QString error;
        if (!demo::populate(*e.db, {0, kToday}, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        if (pragma && !e.db->exec(QString::fromLatin1(pragma), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        e.translator = std::make_unique<sql::Translator>(sql::Schema::standard(), backend);
        m_engines.push_back(std::move(e));
        return true;
    }

    // The keys of the rows in the order given; an empty list when it fails.
    QStringList keys(Engine& e, const server::ProviderDef& p, const QString& organization) {
        auto t = e.translator->translate(p.statement, {true});
        if (!t->ok) return {QStringLiteral("translation failed: ") + t->error.message};
        std::vector<QVariant> params;
        for (const QString& name : t->parameters)
            params.push_back(name == u"AYear" ? QVariant(qint64(kToday.year())) : QVariant(organization));
        const db::QueryResult r = e.db->run(*t, params);
        if (!r.ok) return {QStringLiteral("failed: ") + r.error};
        std::vector<int> keyColumns;
        for (const QString& k : p.key)
            for (int c = 0; c < int(r.columns.size()); ++c)
                if (r.columns[size_t(c)].name.compare(k, Qt::CaseInsensitive) == 0) keyColumns.push_back(c);
        QStringList out;
        for (const auto& row : r.rows) {
            QStringList key;
            for (int c : keyColumns)
                key << row[size_t(c)].toString();
            out << key.join(u'|');
        }
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(prepare(QStringLiteral("SQLite"), sql::Backend::SQLite));
        QVERIFY(prepare(QStringLiteral("SQLite, scans reversed"), sql::Backend::SQLite,
                        "PRAGMA reverse_unordered_selects=ON"));
        if (!test::clusterUrl().isEmpty())
            QVERIFY(prepare(QStringLiteral("PostgreSQL"), sql::Backend::PostgreSQL));
        else
            qWarning("no PostgreSQL test cluster: SQLite's two scan orders only");
    }

    void everyOrganizationWideListHasOneOrder() {
        Engine& first = m_engines.front();
        auto t = first.translator->translate(QStringLiteral("Select DZZ_ID from DZZ_List order by DZZ_ID"),
                                             {true});
        const db::QueryResult orgs = first.db->run(*t);
        QVERIFY2(orgs.ok && orgs.rows.size() >= 2, qPrintable(orgs.error));
        int compared = 0;
        for (const auto& p : server::ProviderCatalogue::standard().all()) {
            auto translated = first.translator->translate(p.statement, {true});
            QVERIFY2(translated->ok, qPrintable(p.name));
            if (!organizationWide(translated->parameters)) continue;
            for (const auto& org : orgs.rows) {
                const QString organization = org[0].toString();
                const QStringList expected = keys(first, p, organization);
                for (size_t e = 1; e < m_engines.size(); ++e) {
                    const QStringList got = keys(m_engines[e], p, organization);
                    QVERIFY2(got == expected,
                             qPrintable(QStringLiteral("%1 for %2 on %3: %4 … against %5 …")
                                            .arg(p.name, organization, m_engines[e].name,
                                                 got.mid(0, 6).join(u' '), expected.mid(0, 6).join(u' '))));
                }
                if (expected.size() > 1) ++compared;
            }
        }
        // The member, graduate, branch, grade and code lists all had rows to order.
        QVERIFY2(compared >= 20, qPrintable(QString::number(compared)));
    }
};

QTEST_GUILESS_MAIN(TestProviderOrder)
#include "tst_providerorder.moc"
