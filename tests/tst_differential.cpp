// Both engines agree beyond the corpus: random statements of the dialect
// (joins, outer joins written in WHERE, grouping, text comparisons, dates,
// NULLs, sub-selects) over a random fixture, run on SQLite and on PostgreSQL.
// Both refuse a statement or both answer it with the same rows: as multisets,
// and in the same order where the statement orders by every output column
// (then a DISTINCT may take its first rows only).
// Where a group, DISTINCT, Max or Min may pick any one of texts that count
// as equal ('abc', 'ABC '), texts are compared the way the dialect compares them.
//
// ctest runs a short seeded run. By hand, for a long one:
//   QTEST_FUNCTION_TIMEOUT=900000 CORVEXA_DIFF_SECONDS=600 [CORVEXA_DIFF_SEED=n] tst_differential
// with CORVEXA_TEST_PG_URL set to a cluster (see scripts/pg-test-cluster.sh).
#include "scratchdatabase.h"
#include "sql/schema.h"
#include "sql/translator.h"

#include <QElapsedTimer>
#include <QtTest>
#include <random>

using namespace corvexa;

namespace {

// Generates a random fixture and random statements of the dialect, runs each statement on an
// SQLite and a PostgreSQL engine, and collects every statement whose answers differ. One seeded
// Random drives StatementMaker, and fill reseeds its own Random to store a fresh fixture in both
// engines every 200 statements. answer turns a statement into "refused", an engine error, or
// sorted row lines, with cellText rendering each cell by the translator's column type. run
// compares those lines and, for statements ordered by every output, also the folded lines in
// order. Both engines read the clock through fixedNow, so statements on GetDate() see the same
// instant.
QDateTime fixedNow() {
    return QDateTime(QDate(2026, 6, 15), QTime(10, 30), Qt::UTC);
}

// The dialect's text equivalence: case and trailing blanks do not count.
QString folded(const QString& text) {
    // Upper-cases first and then strips only trailing spaces, so 'abc ', 'ABC' and 'Abc' all
    // become 'ABC', while leading blanks still count.
    QString out = text.toUpper();
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

// Renders one cell so that equal values from the two engines give equal text; an invalid or null
// variant is "NULL" whatever the column type.
QString cellText(const QVariant& v, sql::SqlType type, bool fold) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (type) {
    case sql::SqlType::Boolean:
        // A boolean prints as 1 or 0, so an engine that returns a bool and one that returns an
        // integer print the same.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case sql::SqlType::Integer:
        return QString::number(v.toLongLong());
    case sql::SqlType::Float:
    case sql::SqlType::Decimal:
        // Twelve significant digits hide rounding noise between engines: 2.5 and 2.5000000000001
        // both print as 2.5.
        return QString::number(v.toDouble(), 'g', 12);
    case sql::SqlType::DateTime:
        // Converted to UTC and cut to whole seconds, so a timezone or sub-second part does not
        // make two equal instants differ.
        return v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        // Texts, and any column the translator gave no type for (typed Null), land here and are
        // folded only when the statement may pick any one of several equal texts.
        return fold ? folded(v.toString()) : v.toString();
    }
}

// Wraps one mt19937, so one seed always yields the same fixture and the same statements, and a
// failing seed can be rerun by hand.
class Random {
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // Uniform over 0..n-1, so n must be at least 1; pick therefore needs a non-empty list.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    // True for percent of the 100 values 0..99; chance(20) holds for 0..19.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const QList<T>& list) { return list[below(int(list.size()))]; }

private:
    std::mt19937 m_engine;
};

// Doubles each embedded single quote and wraps the text in quotes, so the literal stays one token
// for the dialect's parser.
QString quoted(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// Texts that meet the dialect's rules: case, trailing blanks, GBK order,
// LIKE's wildcards, the empty text.
const QList<QString>& texts() {
    // Built once and shared by the fixture and the statements, so literals in predicates can match
    // stored values, including texts that differ only by case or trailing blanks.
    static const QList<QString> pool = {
        QStringLiteral("abc"),  QStringLiteral("ABC"),  QStringLiteral("abc "), QStringLiteral("Abd"),
        QStringLiteral("b"),    QStringLiteral("B "),   QStringLiteral("张三"), QStringLiteral("张三 "),
        QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵"),   QStringLiteral("a%b"),
        QStringLiteral("a_b"),  QStringLiteral(""),     QStringLiteral("x y"),  QStringLiteral("2024")};
    return pool;
}

QString randomDate(Random& r, bool withTime) {
    // Adds 0 to 70*365-1 days to the start day; with withTime the text gains hours 00..23 and
    // minutes 00..59, padded to two digits, and seconds are always 00.
    const QDate d = QDate(1960, 1, 1).addDays(r.below(70 * 365));
    QString text = d.toString(Qt::ISODate);
    if (withTime)
        text += QStringLiteral(" %1:%2:00")
                    .arg(r.below(24), 2, 10, QChar(u'0'))
                    .arg(r.below(60), 2, 10, QChar(u'0'));
    return text;
}

// The fixture: branches, member records and their roster rows, some
// dangling, with NULLs everywhere a column allows them.
QStringList fixtureStatements(Random& r) {
    QStringList out;
    // The literal is built before maybe is called, so the same draws happen whether or not NULL is
    // chosen; 20 of 100 draws turn the literal into NULL.
    auto maybe = [&](const QString& literal) { return r.chance(20) ? QStringLiteral("NULL") : literal; };
    // Three to six branches, identified 'S01-0001' upward; b = 2 gives 'S01-0002'.
    const int branches = 3 + r.below(4);
    for (int b = 1; b <= branches; ++b)
        out << QStringLiteral(
                   "Insert into DZB_XS (ZB_ID,DZZ_ID,ZB_Index,ZB_Name) VALUES ('S01-%1','01',%2,%3)")
                   .arg(b, 4, 10, QChar(u'0'))
                   .arg(maybe(QString::number(r.below(10))))
                   .arg(quoted(r.pick(texts()).isEmpty() ? QStringLiteral("支部") : r.pick(texts())));
    // Ten to 39 members with six-digit identifiers; m = 7 gives 'X01-000007'.
    const int members = 10 + r.below(30);
    for (int m = 1; m <= members; ++m) {
        const QString id = QStringLiteral("X01-%1").arg(m, 6, 10, QChar(u'0'));
        QString name = r.pick(texts());
        // An empty pick is replaced, so Name never stores the empty text.
        if (name.isEmpty()) name = QStringLiteral("无名");
        out << QStringLiteral(
                   "Insert into Stud_DYInfo (DY_ID,Name,Sex,NianJi,BanJi,ChuShengRQ,RuDangRQ,HuiZhi) "
                   "VALUES ('%1',%2,%3,%4,%5,%6,%7,%8)")
                   .arg(id, quoted(name),
                        maybe(quoted(r.chance(50) ? QStringLiteral("男") : QStringLiteral("女"))),
                        maybe(quoted(QString::number(2020 + r.below(6)))), maybe(quoted(r.pick(texts()))),
                        maybe(quoted(randomDate(r, r.chance(20)))), maybe(quoted(randomDate(r, false))),
                        maybe(QString::number(r.below(2))));
        // About three in ten members get no roster row, so an outer join from A to B has rows
        // without a match.
        if (r.chance(70))
            out << QStringLiteral("Insert into Stud_XianYou (DY_ID,DZZ_ID,DZB_ID,DY_Index) VALUES "
                                  "('%1','01','S01-%2',%3)")
                       .arg(id)
                       .arg(1 + r.below(branches + 1), 4, 10, QChar(u'0')) // one past the last: dangling
                       .arg(maybe(QString::number(r.below(8))));
    }
    return out;
}

// Random statements over A = Stud_DYInfo, B = Stud_XianYou, C = DZB_XS.
class StatementMaker {
public:
    // Keeps a reference, so the Random must outlive the maker; run creates both on its stack in
    // that order.
    explicit StatementMaker(Random& r) : m_r(r) {}

    struct Made {
        QString text;
        bool ordered = false; // ordered by every output column
        bool fold = false;    // texts may stand for an equal one
    };

    // Builds one select: the tables and their joins, zero to two predicates, grouped or plain
    // outputs, then an optional distinct, having, order by and top.
    Made make() {
        Made made;
        // Reset on each call because column draws only from these aliases, so a column of B or C
        // appears only when that table is in FROM.
        m_aliases = {QStringLiteral("A")};
        QStringList from = {QStringLiteral("Stud_DYInfo A")};
        QStringList where;
        // 0 gives A alone, 1 gives A and B, 2 gives A, B and C; C is only ever reached through B.
        const int tables = m_r.below(3);
        if (tables >= 1) {
            from << QStringLiteral("Stud_XianYou B");
            m_aliases << QStringLiteral("B");
            where << join(QStringLiteral("A.DY_ID"), QStringLiteral("B.DY_ID"));
        }
        if (tables >= 2) {
            from << QStringLiteral("DZB_XS C");
            m_aliases << QStringLiteral("C");
            where << join(QStringLiteral("B.DZB_ID"), QStringLiteral("C.ZB_ID"));
        }
        for (int i = m_r.below(3); i > 0; --i)
            where << predicate(2);

        QStringList outputs, groups;
        // About a third of the statements group; with zero grouping expressions the aggregates run
        // over the whole set and no group by clause is written.
        const bool grouped = m_r.chance(35);
        if (grouped) {
            for (int i = m_r.below(3); i > 0; --i)
                groups << scalar(m_r.below(3));
            // Outputs start with the grouping expressions, so every output that is not an
            // aggregate is also a grouping key.
            outputs = groups;
            for (int i = 1 + m_r.below(2); i > 0; --i)
                outputs << aggregate();
            // A group of equal texts such as 'abc' and 'ABC ' may be shown by either of its texts,
            // so the comparison folds.
            made.fold = true;
        } else {
            for (int i = 1 + m_r.below(3); i > 0; --i)
                outputs << scalar(m_r.below(3));
        }
        // DISTINCT keeps one of texts equal but for case or trailing blanks,
        // which one is not said.
        const bool distinct = m_r.chance(15);
        made.fold = made.fold || distinct;
        QStringList named;
        // Naming the outputs c1, c2, ... lets order by refer to them by name, whatever the
        // expressions are.
        for (int i = 0; i < outputs.size(); ++i)
            named << QStringLiteral("%1 AS c%2").arg(outputs[i]).arg(i + 1);
        made.text = QStringLiteral("Select %1%2 from %3")
                        .arg(distinct ? QStringLiteral("distinct ") : QString(),
                             named.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")));
        if (!where.isEmpty()) made.text += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
        if (grouped && !groups.isEmpty())
            made.text += QStringLiteral(" group by ") + groups.join(QStringLiteral(", "));
        // Only a grouped statement gets a having clause, with a threshold of 0 to 2.
        if (grouped && m_r.chance(20)) made.text += QStringLiteral(" having Count(*) > %1").arg(m_r.below(3));
        // Orders by every output column in turn, each descending three times in ten, so rows with
        // different output values always have a fixed order.
        if (m_r.chance(40)) {
            QStringList keys;
            for (int i = 1; i <= outputs.size(); ++i)
                keys << QStringLiteral("c%1%2").arg(i).arg(m_r.chance(30) ? QStringLiteral(" desc")
                                                                          : QString());
            made.text += QStringLiteral(" order by ") + keys.join(QStringLiteral(", "));
            made.ordered = true;
            // No two rows of a DISTINCT tie, so its first rows are the same.
            if (distinct && m_r.chance(30))
                made.text.insert(QStringLiteral("Select distinct ").size(),
                                 QStringLiteral("top %1 ").arg(1 + m_r.below(4)));
        }
        // Max or Min over texts may return any one of several equal texts, so the comparison folds
        // whenever either appears anywhere in the text.
        made.fold = made.fold || made.text.contains(QStringLiteral("Max(")) ||
                    made.text.contains(QStringLiteral("Min("));
        return made;
    }

private:
    enum Type { Text, Int, Date };

    // One in four joins is written *=, one in four =*, and the other half as a plain equality.
    QString join(const QString& left, const QString& right) {
        switch (m_r.below(4)) {
        case 0:
            return left + QStringLiteral("*=") + right;
        case 1:
            return left + QStringLiteral("=*") + right;
        default:
            return left + u'=' + right;
        }
    }
    // Collects the columns of the requested type from the tables in FROM; A is always there and
    // has a column of each type, so the pool is never empty.
    QString column(Type type) {
        QList<QString> pool;
        for (const QString& a : m_aliases) {
            if (a == u"A") {
                if (type == Text)
                    pool << QStringLiteral("A.Name") << QStringLiteral("A.Sex") << QStringLiteral("A.NianJi")
                         << QStringLiteral("A.BanJi");
                if (type == Date) pool << QStringLiteral("A.ChuShengRQ") << QStringLiteral("A.RuDangRQ");
                if (type == Int) pool << QStringLiteral("A.HuiZhi");
            } else if (a == u"B") {
                if (type == Text) pool << QStringLiteral("B.DZB_ID");
                if (type == Int) pool << QStringLiteral("B.DY_Index");
            } else {
                if (type == Text) pool << QStringLiteral("C.ZB_Name") << QStringLiteral("C.ZB_ID");
                if (type == Int) pool << QStringLiteral("C.ZB_Index");
            }
        }
        return m_r.pick(pool);
    }
    // type 0, 1 or 2 maps to Text, Int or Date by enum order.
    QString scalar(int type) {
        switch (Type(type)) {
        case Text:
            // Cases 5 and 6 fall to the default, so a bare column comes two times in seven; Left
            // and Right take lengths 0 to 3, and Substring takes a start of 1 to 3 and a length of
            // 0 to 2.
            switch (m_r.below(7)) {
            case 0:
                return QStringLiteral("Left(%1,%2)").arg(column(Text)).arg(m_r.below(4));
            case 1:
                return QStringLiteral("Upper(%1)").arg(column(Text));
            case 3:
                return QStringLiteral("Right(%1,%2)").arg(column(Text)).arg(m_r.below(4));
            case 4:
                return QStringLiteral("Substring(%1,%2,%3)")
                    .arg(column(Text))
                    .arg(1 + m_r.below(3))
                    .arg(m_r.below(3));
            case 2:
                return QStringLiteral("Isnull(%1,%2)").arg(column(Text), quoted(m_r.pick(texts())));
            default:
                return column(Text);
            }
        case Int:
            switch (m_r.below(7)) {
            case 0:
                return QStringLiteral("Year(%1)").arg(column(Date));
            case 1:
                return QStringLiteral("Month(%1)").arg(column(Date));
            case 2:
                return QStringLiteral("Len(%1)").arg(column(Text));
            case 3:
                // Its value depends on the clock, which is why both engines use fixedNow.
                return QStringLiteral("Year(GetDate()-%1)-1900").arg(column(Date));
            case 4:
                return QStringLiteral("%1+%2").arg(column(Int)).arg(m_r.below(5));
            default:
                return column(Int);
            }
        case Date:
            switch (m_r.below(4)) {
            case 0:
                // Adds 0 to 399 to a date column, giving a date that can be compared with other
                // date expressions.
                return QStringLiteral("%1+%2").arg(column(Date)).arg(m_r.below(400));
            default:
                return column(Date);
            }
        }
        // Reached only for a value outside 0..2, which yields an empty expression.
        return {};
    }
    // Sum and Avg take only integer expressions; Count, Max, Min and Count(distinct) take an
    // expression of any of the three types.
    QString aggregate() {
        switch (m_r.below(7)) {
        case 0:
            return QStringLiteral("Count(*)");
        case 1:
            return QStringLiteral("Count(%1)").arg(scalar(m_r.below(3)));
        case 2:
            return QStringLiteral("Max(%1)").arg(scalar(m_r.below(3)));
        case 3:
            return QStringLiteral("Min(%1)").arg(scalar(m_r.below(3)));
        case 4:
            return QStringLiteral("Sum(%1)").arg(scalar(Int));
        case 5:
            return QStringLiteral("Avg(%1)").arg(scalar(Int));
        default:
            return QStringLiteral("Count(distinct %1)").arg(scalar(m_r.below(3)));
        }
    }
    QString comparison() {
        static const QList<QString> ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                           QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
        return m_r.pick(ops);
    }
    QString predicate(int depth) {
        // Depth 0 allows only kinds 0..8; a positive depth adds the two sub-selects and the
        // composite kind, whose halves recurse with depth-1, so nesting stops after two levels.
        const int kind = m_r.below(depth > 0 ? 12 : 9);
        switch (kind) {
        case 0:
            return QStringLiteral("%1 %2 %3").arg(scalar(Text), comparison(), quoted(m_r.pick(texts())));
        case 1: {
            static const QList<QString> patterns = {QStringLiteral("a%"),  QStringLiteral("%b%"),
                                                    QStringLiteral("_b%"), QStringLiteral("张%"),
                                                    QStringLiteral("%"),   QStringLiteral("ABC")};
            return QStringLiteral("%1 %2like %3")
                .arg(column(Text), m_r.chance(20) ? QStringLiteral("not ") : QString(),
                     quoted(m_r.pick(patterns)));
        }
        case 2:
            return QStringLiteral("%1 %2in (%3, %4)")
                .arg(scalar(Text), m_r.chance(20) ? QStringLiteral("not ") : QString(),
                     quoted(m_r.pick(texts())), quoted(m_r.pick(texts())));
        case 3:
            return QStringLiteral("%1 is %2null")
                .arg(column(Type(m_r.below(3))), m_r.chance(50) ? QStringLiteral("not ") : QString());
        case 4:
            return QStringLiteral("%1 %2 %3").arg(scalar(Int), comparison()).arg(m_r.below(2030));
        case 5:
            return QStringLiteral("%1 between %2 and %3")
                .arg(scalar(Int))
                .arg(m_r.below(5))
                .arg(m_r.below(2030));
        case 6:
            return QStringLiteral("%1 %2 %3")
                .arg(column(Date), comparison(), quoted(randomDate(m_r, m_r.chance(20))));
        case 7:
            // A day number, as the old dialect writes dates.
            return QStringLiteral("%1 %2 %3").arg(column(Date), comparison()).arg(20000 + m_r.below(30000));
        case 8:
            // Compares two date expressions, either of which may be shifted by up to 399.
            return QStringLiteral("%1 %2 %3").arg(scalar(Date), comparison(), scalar(Date));
        case 9:
            // Refers to A.DY_ID, which is valid because A is always in FROM.
            return QStringLiteral("A.DY_ID %1in (Select DY_ID from Stud_XianYou where DY_Index %2 %3)")
                .arg(m_r.chance(30) ? QStringLiteral("not ") : QString(), comparison())
                .arg(m_r.below(8));
        case 10:
            // The sub-select is correlated on A through its own alias X, so it stays apart from a
            // B in the outer FROM.
            return QStringLiteral(
                       "%1exists (Select * from Stud_XianYou X where X.DY_ID=A.DY_ID and X.DZB_ID %2 %3)")
                .arg(m_r.chance(30) ? QStringLiteral("not ") : QString(), comparison(),
                     quoted(QStringLiteral("S01-0002")));
        default:
            return QStringLiteral("(%1 %2 %3%4)")
                .arg(predicate(depth - 1), m_r.chance(50) ? QStringLiteral("or") : QStringLiteral("and"),
                     m_r.chance(20) ? QStringLiteral("not ") : QString(), predicate(depth - 1));
        }
    }

    Random& m_r;
    QStringList m_aliases;
};

// Members are destroyed in reverse order, so the translator and the database go before the scratch
// database that backs them.
struct Engine {
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<db::Database> db;
    std::unique_ptr<sql::Translator> translator;
};

} // namespace

class TestDifferential : public QObject {
    Q_OBJECT
    Engine m_sqlite, m_pg;

    // Fails with a warning when the scratch database is invalid, and without one when it cannot be
    // opened; the clock is set before any statement runs.
    bool prepare(Engine& e, sql::Backend backend) {
        e.scratch = std::make_unique<test::ScratchDatabase>(backend);
        if (!e.scratch->isValid()) {
            qWarning("%s", qPrintable(e.scratch->error()));
            return false;
        }
        e.db = e.scratch->open();
        if (!e.db) return false;
        e.db->setClock(fixedNow);
        e.translator = std::make_unique<sql::Translator>(sql::Schema::standard(), backend);
        return true;
    }
    // A translation failure is described against the statement; an engine failure is prefixed with
    // the statement itself.
    static bool execute(Engine& e, const QString& statement, QString* error) {
        const auto t = e.translator->translate(statement);
        if (!t->ok) {
            *error = t->error.describe(statement);
            return false;
        }
        const db::QueryResult r = e.db->run(*t);
        if (!r.ok) *error = statement + QStringLiteral(": ") + r.error;
        return r.ok;
    }
    // Clears the fixture's tables and fills them from the seed.
    bool fill(quint32 seed) {
        // A Random of its own, so the statement stream in run does not depend on how many draws
        // the fixture took.
        Random r(seed);
        const QStringList statements = fixtureStatements(r);
        for (Engine* e : {&m_sqlite, &m_pg}) {
            QString error;
            // Both engines run the same statements: roster rows are deleted before the member and
            // branch rows they name, then the fixture is inserted.
            for (const char* table : {"Stud_XianYou", "Stud_DYInfo", "DZB_XS"})
                if (!execute(*e, QStringLiteral("Delete from %1").arg(QLatin1String(table)), &error))
                    return false;
            for (const QString& s : statements) {
                if (!execute(*e, s, &error)) {
                    qWarning("%s", qPrintable(error));
                    return false;
                }
            }
        }
        return true;
    }

    // "ok", "refused", or the rows as sorted lines; ordered: also their order.
    static QStringList answer(Engine& e, const StatementMaker::Made& made, QStringList* inOrder) {
        const auto t = e.translator->translate(made.text);
        if (!t->ok) return {QStringLiteral("refused")};
        const db::QueryResult r = e.db->run(*t);
        if (!r.ok) return {QStringLiteral("error: ") + r.error};
        QStringList rows, keys;
        for (const auto& row : r.rows) {
            QStringList cells, folded;
            for (size_t c = 0; c < row.size(); ++c) {
                // A cell beyond the translator's column list is rendered with type Null, as text.
                const sql::SqlType type = c < t->columns.size() ? t->columns[c].type : sql::SqlType::Null;
                cells << cellText(row[c], type, made.fold);
                // Order keys are always folded: equal texts tie in the ordering, so their relative
                // order is not fixed, and folding makes them the same line.
                folded << cellText(row[c], type, true);
            }
            rows << cells.join(u'|');
            keys << folded.join(u'|');
        }
        // Taken before the sort, so it keeps the engine's order.
        if (inOrder) *inOrder = keys;
        rows.sort();
        return rows;
    }

    // The rows of a that b lacks, counting repeats.
    static QStringList onlyIn(const QStringList& a, QStringList b) {
        QStringList out;
        for (const QString& row : a)
            if (!b.removeOne(row)) out << row;
        return out;
    }

    // Runs statements until count are tried or the time is up; the differences.
    QStringList run(quint32 seed, int count, qint64 seconds, int* tried) {
        QStringList differences;
        QElapsedTimer timer;
        timer.start();
        Random r(seed);
        StatementMaker maker(r);
        *tried = 0;
        for (int i = 0; count < 0 || i < count; ++i) {
            if (seconds > 0 && timer.elapsed() > seconds * 1000) break;
            // A new fixture now and then.
            if (i % 200 == 0 && !fill(seed + quint32(i))) {
                differences << QStringLiteral("fixture %1 not stored").arg(seed + quint32(i));
                break;
            }
            const StatementMaker::Made made = maker.make();
            ++*tried;
            QStringList orderA, orderB;
            const QStringList a = answer(m_sqlite, made, made.ordered ? &orderA : nullptr);
            const QStringList b = answer(m_pg, made, made.ordered ? &orderB : nullptr);
            // The order lists stay empty unless the statement is ordered; a message shows up to
            // six rows from each side.
            if (a != b || orderA != orderB)
                differences << QStringLiteral("%1\n  only SQLite:     %2\n  only PostgreSQL: %3%4")
                                   .arg(made.text, onlyIn(a, b).mid(0, 6).join(QStringLiteral(" ; ")),
                                        onlyIn(b, a).mid(0, 6).join(QStringLiteral(" ; ")),
                                        a == b ? QStringLiteral("\n  (same rows, other order)") : QString());
        }
        return differences;
    }

private slots:
    void initTestCase() {
        // Without a cluster URL the whole test is skipped, not failed.
        if (test::clusterUrl().isEmpty()) QSKIP("no PostgreSQL test cluster");
        QVERIFY(prepare(m_sqlite, sql::Backend::SQLite));
        QVERIFY(prepare(m_pg, sql::Backend::PostgreSQL));
    }

    void sameRows() {
        // Unset gives 0, which means a fixed count of 600 statements; a positive value runs
        // statements until the time is up.
        const qint64 seconds = qEnvironmentVariableIntValue("CORVEXA_DIFF_SECONDS");
        const quint32 seed = qEnvironmentVariableIsSet("CORVEXA_DIFF_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("CORVEXA_DIFF_SEED"))
                                 : 20261212u;
        int tried = 0;
        const QStringList differences = run(seed, seconds > 0 ? -1 : 600, seconds, &tried);
        qInfo("seed %u: %d statements tried, %d differences", seed, tried, int(differences.size()));
        for (const QString& d : differences.mid(0, 20))
            qWarning("%s", qPrintable(d));
        // Ensures at least one statement ran, so a fixture that could not be stored at once still
        // fails through the difference it adds.
        QVERIFY(tried > 0);
        QCOMPARE(differences.size(), 0);
    }
};

QTEST_MAIN(TestDifferential)
#include "tst_differential.moc"
