// Statements the dialect layer must refuse with a message that says what and
// where, and shapes of translations that carry the user's text safely.
#include "db/sqlitedatabase.h"
#include "sql/schema.h"

#include <QtTest>

using namespace corvexa;

class TestSqlErrors : public QObject {
    Q_OBJECT
    sql::Translator m_tr{sql::Schema::standard(), sql::Backend::SQLite};

    // Builds count copies of term with op between each pair, so count-1 separators appear; for
    // example chain("1", u"+", 3) gives "1+1+1". An empty op simply concatenates the copies.
    static QString chain(const QString& term, QStringView op, int count) {
        QStringList terms(count, term);
        return terms.join(op);
    }

private slots:
    // Each row gives text the translator must refuse, a fragment its message must contain, and a
    // zero-based character offset for the error, or -1 to leave the offset unchecked.
    void refused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fragment"); // part of the message
        QTest::addColumn<int>("position");     // -1: not checked
        // A null QString is used, so nothing at all is parsed and no offset is checked.
        QTest::newRow("empty") << QString() << QStringLiteral("空") << -1;
        // The offset counts from zero: "Select * from " is 14 characters, so the table name starts
        // at 14.
        QTest::newRow("unknown table")
            << QStringLiteral("Select * from Stud_DYInf") << QStringLiteral("Stud_DYInf") << 14;
        // The offset 7 is where "A.Nam" begins, just after "Select ", not where "Nam" begins.
        QTest::newRow("unknown column")
            << QStringLiteral("Select A.Nam from Stud_DYInfo A") << QStringLiteral("Nam") << 7;
        QTest::newRow("unknown alias")
            << QStringLiteral("Select X.Name from Stud_DYInfo A") << QStringLiteral("X") << 7;
        QTest::newRow("ambiguous column") << QStringLiteral("Select DY_ID from Stud_DYInfo A, Stud_XianYou B")
                                          << QStringLiteral("不明确") << 7;
        // Counting through "Select * from DZB_XS where ZB_ID=", the offset 33 falls on the opening
        // quote of the unclosed literal.
        QTest::newRow("unterminated text")
            << QStringLiteral("Select * from DZB_XS where ZB_ID='S01") << QStringLiteral("单引号") << 33;
        // After "DZB_XS" come " x y"; x is read as an alias, and the offset 23 lands on y.
        QTest::newRow("trailing garbage")
            << QStringLiteral("Select * from DZB_XS x y") << QStringLiteral("多出") << 23;
        // The text is 13 characters long, so the expected offset 13 is its very end, where the
        // table name should be.
        QTest::newRow("missing from table")
            << QStringLiteral("Select * from") << QStringLiteral("表名") << 13;
        // As with the width row below, the offset points at the literal's opening quote: 39 here
        // and 28 there.
        QTest::newRow("not a date") << QStringLiteral("Select * from Stud_YuSen where YuSenRQ='abc'")
                                    << QStringLiteral("日期") << 39;
        QTest::newRow("too wide") << QStringLiteral(
                                         "Update Stud_DYInfo Set Name='一二三四五六' where DY_ID='X'")
                                  << QStringLiteral("宽度") << 28;
        QTest::newRow("serial written")
            << QStringLiteral("Update DZB_XS Set SN=5") << QStringLiteral("SN") << -1;
        QTest::newRow("required missing") << QStringLiteral("Insert into Stud_XianYou (DY_ID) VALUES ('X')")
                                          << QStringLiteral("DZZ_ID") << -1;
        QTest::newRow("values count") << QStringLiteral("Insert into Code_Sex (Sex_ID, Sex) VALUES ('1')")
                                      << QStringLiteral("个数") << -1;
        QTest::newRow("password read")
            << QStringLiteral("Select LoginPSWD from DZZ_Users") << QStringLiteral("LoginPSWD") << 7;
        QTest::newRow("password in where of query")
            << QStringLiteral("Select LoginName from DZZ_Users where LoginPSWD like 'a%'")
            << QStringLiteral("LoginPSWD") << -1;
        QTest::newRow("outer join under or")
            << QStringLiteral("Select * from Stud_XianYou B, DZB_XS C where B.DZB_ID*=C.ZB_ID or B.DY_ID='x'")
            << QStringLiteral("AND") << -1;
        QTest::newRow("outer join two kept tables")
            << QStringLiteral("Select * from Stud_XianYou B, DZB_XS C, Stud_YuSen Y where B.DZB_ID*=C.ZB_ID "
                              "and Y.DZB_ID*=C.ZB_ID")
            << QStringLiteral("两个表") << -1;
        QTest::newRow("outer join cycle")
            << QStringLiteral(
                   "Select * from Stud_XianYou B, DZB_XS C where B.DZB_ID*=C.ZB_ID and C.ZB_ID*=B.DZB_ID")
            << QStringLiteral("外连接") << -1;
        QTest::newRow("ungrouped column")
            << QStringLiteral("Select A.Name, A.Sex, Count(*) from Stud_DYInfo A group by A.Name")
            << QStringLiteral("Sex") << -1;
        QTest::newRow("aggregate in where") << QStringLiteral("Select Name from Stud_DYInfo where Count(*)>1")
                                            << QStringLiteral("聚合") << -1;
        QTest::newRow("unknown function")
            << QStringLiteral("Select Foo(Name) from Stud_DYInfo") << QStringLiteral("Foo") << 7;
        QTest::newRow("value as condition")
            << QStringLiteral("Select Name from Stud_DYInfo where 1") << QStringLiteral("条件") << -1;
        QTest::newRow("distinct order by other")
            << QStringLiteral("Select Distinct Name from Stud_DYInfo order by Sex")
            << QStringLiteral("DISTINCT") << -1;
        QTest::newRow("parameter in user text")
            << QStringLiteral("Select Name from Stud_DYInfo where DY_ID=:A") << QStringLiteral("参数") << -1;
        QTest::newRow("second statement")
            << QStringLiteral("Select 1; Delete from Stud_DYInfo") << QStringLiteral("多出") << -1;
        // The digit is written as UTF-8 bytes, so the test does not depend on the source file's
        // encoding.
        QTest::newRow("arabic-indic digit")
            << QString::fromUtf8("Select * from DZB_XS where ZB_ID in (\xd9\xa7)")
            << QStringLiteral("未知的字段") << -1;
        // Five thousand opening parentheses, a 1, then five thousand closing ones.
        QTest::newRow("deep nesting")
            << QStringLiteral("Select ") + QString(5000, u'(') + u'1' + QString(5000, u')')
            << QStringLiteral("太深") << -1;
        // Chains parsed in a loop still make a tree as high as they are long.
        QTest::newRow("long sum") << QStringLiteral("Select ") + chain(QStringLiteral("1"), u"+", 12000) +
                                         QStringLiteral(" as A")
                                  << QStringLiteral("太深") << -1;
        // Fourteen thousand terms give 13,999 Or operators, far beyond the 400-term chain that
        // longChainTranslates expects to pass.
        QTest::newRow("long or chain") << QStringLiteral("Select Name from Stud_DYInfo where ") +
                                              chain(QStringLiteral("DY_ID='X'"), u" Or ", 14000)
                                       << QStringLiteral("太深") << -1;
        // An empty op joins 3000 copies of " is null" directly, so the tests stack one after
        // another on a single operand.
        QTest::newRow("long comparison chain")
            << QStringLiteral("Select Name from Stud_DYInfo where Name is null") +
                   chain(QStringLiteral(" is null"), u"", 3000)
            << QStringLiteral("太深") << -1;
        // Six hundred "(1+1)" groups are joined by "*", and a closing parenthesis is added to end
        // the IN list, so the depth sits inside a sub-select.
        QTest::newRow("deep sum in a sub-select")
            << QStringLiteral("Select Name from Stud_DYInfo where DY_ID in (Select DY_ID from Stud_XianYou "
                              "where DY_Index=") +
                   chain(QStringLiteral("(1+1)"), u"*", 600) + u')'
            << QStringLiteral("太深") << -1;
    }
    // A chain just below the limit translates on both engines.
    void longChainTranslates() {
        // Four hundred terms with 399 Or operators must stay under the depth limit.
        const QString text = QStringLiteral("Select Name from Stud_DYInfo where ") +
                             chain(QStringLiteral("DY_ID='X'"), u" Or ", 400);
        for (sql::Backend b : {sql::Backend::SQLite, sql::Backend::PostgreSQL}) {
            // A separate translator is built for each backend, because m_tr only targets SQLite.
            sql::Translator tr(sql::Schema::standard(), b);
            sql::Translation t = tr.translateUncached(text);
            QVERIFY2(t.ok, qPrintable(t.error.message));
        }
    }
    void refused() {
        QFETCH(QString, text);
        QFETCH(QString, fragment);
        QFETCH(int, position);
        sql::Translation t = m_tr.translateUncached(text);
        // If the text is wrongly accepted, the failure prints the SQL that was generated.
        QVERIFY2(!t.ok, qPrintable(t.sql));
        QVERIFY2(t.error.message.contains(fragment), qPrintable(t.error.message));
        // Rows marked -1 skip only this comparison; the message check above still applies.
        if (position >= 0) QCOMPARE(t.error.position, position);
        // Whenever an offset is known, the described error must contain this fixed fragment.
        // Errors with no offset are excused.
        QVERIFY(t.error.describe(text).contains(QStringLiteral("第1行")) || t.error.position < 0);
    }

    // The user's text reaches the database only as literals and schema names.
    void literalsStayLiterals() {
        db::SqliteDatabase d;
        QVERIFY(d.open(QStringLiteral(":memory:")));
        QVERIFY(d.createSchema(sql::Schema::standard()));
        const QString name = QStringLiteral("O'Brien'); Delete from Code_Sex; --");
        QString quoted = name;
        quoted.replace(u'\'', QStringLiteral("''"));
        auto ins =
            m_tr.translateUncached(QStringLiteral("Insert into Code_Sex (Sex_ID, Sex) VALUES ('1', '男')"));
        // One Code_Sex row is inserted first so the final count can show whether any Delete ran.
        QVERIFY(d.run(ins).ok);
        auto q = m_tr.translateUncached(
            QStringLiteral("Select Count(*) as N from Stud_DYInfo where Name='%1'").arg(quoted));
        QVERIFY2(q.ok, qPrintable(q.error.message));
        QVERIFY(d.run(q).ok);
        auto left = d.run(m_tr.translateUncached(QStringLiteral("Select Count(*) as N from Code_Sex")));
        // The count is still 1, so the Delete inside the literal was never executed.
        QCOMPARE(left.rows.at(0).at(0).toLongLong(), 1);
    }

    void translationsAreCached() {
        auto a = m_tr.translate(QStringLiteral("Select Year(GetDate()) as Y"));
        auto b = m_tr.translate(QStringLiteral("Select Year(GetDate()) as Y"));
        QVERIFY(a->ok);
        // Two calls with identical text must return the same shared object, and the object is
        // compared by address rather than by content.
        QCOMPARE(a.get(), b.get());
    }
};

QTEST_GUILESS_MAIN(TestSqlErrors)
#include "tst_sqlerrors.moc"
