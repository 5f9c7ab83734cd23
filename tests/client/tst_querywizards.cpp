// The query and statistics wizards driven through their widgets against a
// real server: every statement and comment compared byte for byte with the
// texts the corpus runs on both engines (tests/querytemplates.h), the
// refusals that keep a broken template from being stored, the saving, and
// the lists, tree and grids on their own.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/services.h"
#include "query/querywizard.h"
#include "query/statswizard.h"
#include "query/wizardparts.h"
#include "queryfixture.h"
#include "querytemplates.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;
using namespace corvexa::client::query;

namespace {

// Scans the shared template corpus for an exact name match and returns its SQL decoded from UTF-8;
// an unknown name aborts the whole run through qFatal, so a misspelt row name fails loudly instead
// of comparing against an empty statement.
QString statement(const char* name) {
    for (const test::TemplateStatement& t : test::templateStatements())
        if (qstrcmp(t.name, name) == 0) return QString::fromUtf8(t.sql);
    qFatal("no statement %s", name);
}

// Condition rows as "field|op|value|relation", ordering rows as "field|direction".
void fillGrid(RowGrid* grid, const QStringList& rows) {
    // clearContents empties the cells but keeps the row count, so the count is then set to the
    // number of rows given, with at least one, which leaves a single blank row for an empty list.
    // Each row is split on '|' keeping empty parts: "年龄|>|25|" gives four cells, "年龄", ">", "25"
    // and "", written to columns 0 to 3, so the relation column is set blank rather than left
    // over.
    grid->clearContents();
    grid->setRowCount(std::max(1, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows[r].split(u'|');
        for (int c = 0; c < cells.size(); ++c)
            grid->setCellText(r, c, cells[c]);
    }
}

// Moves each title from the source list to the output list, one trigger per title. A check that
// fails inside this helper returns from the helper only; the calling test goes on but is already
// marked failed.
void chooseOutput(FieldLists* lists, const QStringList& titles) {
    for (const QString& title : titles) {
        const QList<QListWidgetItem*> found = lists->ListBoxTabFlds->findItems(title, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(title));
        // Clearing first makes each trigger move exactly the one title just found, and the enabled
        // check confirms the move action follows the selection.
        lists->ListBoxTabFlds->clearSelection();
        lists->ListBoxTabFlds->setCurrentItem(found.first());
        found.first()->setSelected(true);
        QVERIFY(lists->act2_SelOne->isEnabled());
        lists->act2_SelOne->trigger();
    }
}

// Checks the branches in the order given; an empty list checks the root.
void checkScope(ScopeTree* tree, const QStringList& ids) {
    // Checking the root is how the tree selects every branch (see scopeTree), so an empty list
    // means the whole scope.
    if (ids.isEmpty()) {
        tree->root()->setCheckState(0, Qt::Checked);
        return;
    }
    // Ids are matched against the root's direct children only; an id that matches no child is
    // silently ignored. The order of checking does not decide the order of the names the wizard
    // writes: the "branches in tree order" row checks in reverse and expects the names in tree
    // order.
    for (const QString& id : ids)
        for (int i = 0; i < tree->root()->childCount(); ++i)
            if (ScopeTree::nodeId(tree->root()->child(i)) == id)
                tree->root()->child(i)->setCheckState(0, Qt::Checked);
}

// Joins with newlines and adds a final one, matching the memo text: {"a", "", "b"} gives
// "a\n\nb\n", so empty entries become the blank lines between comment sections.
QString lines(const QStringList& l) {
    return l.join(u'\n') + u'\n';
}

// Item texts from top to bottom, so comparisons check order as well as content.
QStringList listTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// m_dm, m_server, m_messages, m_error and start() are not declared in this class and come from
// ClientFixture. The fixture is started once in initTestCase, so the server data, including
// templates saved by earlier tests, is shared by every test function in declaration order.
class TestQueryWizards : public QObject, testing::ClientFixture {
    Q_OBJECT

    QStringList errors() const {
        // Texts of every message shown since the last clear, of any kind, confirmations included.
        // Tests compare against exact lists, so one unexpected extra message fails them.
        QStringList out;
        for (const auto& s : m_messages.shown())
            out << s.text;
        return out;
    }
    // The statement runs on the server.
    void runs(const QString& sql) {
        // Runs the statement in the data module's temporary record set. A std::exception becomes a
        // test failure that shows the SQL and the server's text; QFAIL returns from here, so
        // close() is reached only on success.
        RecordSet& t = m_dm->CDS_Temp();
        try {
            m_dm->OpenSQL(t, sql);
        } catch (const std::exception& e) {
            QFAIL(qPrintable(sql + QStringLiteral("\n") + QString::fromUtf8(e.what())));
        }
        t.close();
    }
    // Sets the name, triggers the given save action and expects the dialog to be accepted. It then
    // reads back the TempType stored under that name for UserID 1 and requires it to equal the
    // wizard type, so the row must really be on the server.
    void saveAs(QDialog& wizard, QAction* save, QLineEdit* name, const QString& type, const QString& text) {
        name->setText(text);
        save->trigger();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(
            m_server.scalar(
                QStringLiteral("Select TempType from Sys_SQL where TempName='%1' and UserID=1").arg(text)),
            type);
    }

private slots:
    // Started once for the class; if start fails, m_error carries the reason into the failure
    // text.
    void initTestCase() {
        QVERIFY2(start(QStringLiteral("admin"), testing::queryFixture(), kNoDemo, QStringLiteral("ABC")),
                 qPrintable(m_error));
    }
    // Runs before each test function and before each data row, so errors() sees only the messages
    // of the current case.
    void init() { m_messages.clear(); }

    // ---- member query wizards ---------------------------------------------
    void memberQueries_data() {
        // type is the subject code given to QueryWizard; branches are ids to check, empty meaning
        // the root; conditions and order use fillGrid's '|' format.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("sql");
        // The expected comment text that follows the scope header; for chosen branches it is the
        // header line followed by one name per line.
        QTest::addColumn<QString>("scopeLines"); // the comment after [查询范围]
        // The scope line expected whenever the root of a student tree is checked.
        const QString allXS = QStringLiteral("本二级党组织所有的学生党支部");
        QTest::newRow("worked example")
            << "XS" << QStringList{"党支部", "年龄"} << QStringList() << QStringList{"年龄|>|25|"}
            << QStringList{"年龄|降序"} << statement("query example") << allXS;
        // The first row's "Or" joins the two conditions. The second ordering row has no direction,
        // so it uses the default.
        QTest::newRow("or group") << "XS" << QStringList{"姓名", "党支部"} << QStringList()
                                  << QStringList{"党支部|=|'第一支部'|Or", "党支部|=|'第二支部'|"}
                                  << QStringList{"党支部|升序", "党员编号|"} << statement("query or group")
                                  << allXS;
        // Ids are listed in reverse on purpose; the expected comment still names the branches in
        // tree order.
        QTest::newRow("branches in tree order")
            << "ZG" << QStringList{"姓名", "党支部"} << QStringList{"G05-0003", "G05-0001"} << QStringList()
            << QStringList{"姓名|"} << statement("query chosen staff branches")
            << QStringLiteral("本二级党组织部分选定的职工党支部：\n机关支部\n教工第一支部");
        QTest::newRow("added") << "XSXZ" << QStringList{"姓名", "新增时间", "新增类型", "党支部"}
                               << QStringList() << QStringList{"新增时间|>=|'2026-01-01'|"}
                               << QStringList{"新增时间|"} << statement("query added") << allXS;
        // With no condition and no ordering, the statement is built from the output fields and the
        // scope alone.
        QTest::newRow("left, nothing more")
            << "XSJS" << QStringList{"二级党组织", "姓名", "减少类型"} << QStringList() << QStringList()
            << QStringList() << statement("query left") << allXS;
        // The first condition's field is only spaces, so that row is skipped together with its
        // "Or" and the second condition stands alone. The direction "降序 " with a trailing blank is
        // still taken as descending.
        QTest::newRow("blank field skipped with its relation, 降序 with a blank")
            << "XS" << QStringList{"姓名"} << QStringList() << QStringList{"   |=|'男'|Or", "性别|=|'女'|"}
            << QStringList{"党员编号|降序 "} << statement("query blank field skipped") << allXS;
        // The compound relations "And Not" and "Or Not" must reach the statement as written.
        QTest::newRow("and not") << "XS" << QStringList{"姓名"} << QStringList()
                                 << QStringList{"性别|=|'男'|And Not", "1年级|=|'2022'|"} << QStringList()
                                 << statement("query and not") << allXS;
        QTest::newRow("or not") << "XS" << QStringList{"姓名"} << QStringList()
                                << QStringList{"性别|=|'女'|Or Not", "1年级|=|'2023'|"} << QStringList()
                                << statement("query or not") << allXS;
        QTest::newRow("like") << "XS" << QStringList{"党员编号"} << QStringList()
                              << QStringList{"姓名|Like|'王%'|"} << QStringList() << statement("query like")
                              << allXS;
        QTest::newRow("in") << "XS" << QStringList{"姓名"} << QStringList()
                            << QStringList{"1年级|In|('2022','2024')|"} << QStringList()
                            << statement("query in") << allXS;
        QTest::newRow("is") << "XS" << QStringList{"姓名"} << QStringList() << QStringList{"籍贯|Is|NULL|"}
                            << QStringList() << statement("query is") << allXS;
        // A quoted value for a numeric field is accepted without any question.
        // misleadingConditions covers the reverse case, an unquoted number against a text field.
        QTest::newRow("number typed as text")
            << "XS" << QStringList{"姓名"} << QStringList() << QStringList{"年龄|>|'25'|"} << QStringList()
            << statement("query number typed as text") << allXS;
        // Titles that start with a digit or contain parentheses become column aliases; runs()
        // below checks that the server accepts them as the wizard writes them.
        QTest::newRow("aliases that are not plain words")
            << "XS" << QStringList{"姓名", "1年级", "入党日期(正式)"} << QStringList()
            << QStringList{"姓名|=|'张三'|"} << QStringList()
            << statement("query aliases that are not plain words") << allXS;
    }
    // Drives the full path: fields page, then act2_Next to conditions, then act3_Next to the
    // finish page. It compares the statement and comment exactly, runs the statement, saves it,
    // and confirms the stored text matches.
    void memberQueries() {
        QFETCH(QString, type);
        QFETCH(QStringList, output);
        QFETCH(QStringList, branches);
        QFETCH(QStringList, conditions);
        QFETCH(QStringList, order);
        QFETCH(QString, sql);
        QFETCH(QString, scopeLines);
        QueryWizard wizard(*m_dm, type);
        wizard.show();
        // A member wizard opens directly on the fields page; the branch wizard has an extra scope
        // page in front (see branchWizard).
        QCOMPARE(wizard.pages->currentIndex(), wizard.fieldsPage());
        chooseOutput(wizard.fields, output);
        wizard.act2_Next->trigger();
        QCOMPARE(wizard.pages->currentIndex(), wizard.conditionsPage());
        checkScope(wizard.TreeViewDZB, branches);
        fillGrid(wizard.gridCondition, conditions);
        fillGrid(wizard.gridOrder, order);
        wizard.act3_Next->trigger();
        // No message of any kind may appear on a valid entry; a refusal would also keep the
        // conditions page, which the next check catches.
        QCOMPARE(errors(), QStringList());
        QCOMPARE(wizard.pages->currentIndex(), wizard.finishPage());
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), sql);
        // The subject found for the type supplies the title line written under the query-type
        // header.
        const MemberSubject* subject = memberSubject(type);
        QCOMPARE(wizard.finish->memoComment->toPlainText(),
                 lines({"[查询类型]", queryTitle(*subject), "", "[模版建立日期]", "2026-07-10", "",
                        "[查询范围]", scopeLines}));
        runs(sql);
        // Each row stores under a name made from the prefix and the first 10 characters of its
        // data tag, so the rows stay distinct. "worked example" becomes "模版worked exa", and
        // "branches in tree order" becomes "模版branches i".
        saveAs(wizard, wizard.act5_SaveTemp, wizard.finish->editName, type,
               QStringLiteral("模版") + QString::fromUtf8(QTest::currentDataTag()).left(10));
        // Single quotes are doubled to embed the statement in a SQL literal. A count of exactly
        // one shows that the text was stored unchanged and that no two rows produce the same
        // statement.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Sys_SQL where SQLText='%1'")
                                     .arg(QString(sql).replace(u'\'', QStringLiteral("''")))),
                 QStringLiteral("1"));
    }

    // Root unchecked: the message, page 2 stays and the texts keep their
    // previous values.
    void rootUnchecked() {
        // The first pass with the root checked succeeds and records the statement, so the refusal
        // that follows can be shown to leave it untouched.
        QueryWizard wizard(*m_dm, QStringLiteral("ZGYS"));
        chooseOutput(wizard.fields, {"姓名", "预审时间"});
        wizard.act2_Next->trigger();
        checkScope(wizard.TreeViewDZB, {});
        wizard.act3_Next->trigger();
        const QString first = wizard.finish->memoSQL->toPlainText();
        // The pre-review date title must reach the statement through its field-map expression,
        // under its title as alias.
        QVERIFY(first.contains(QStringLiteral("B.YuSenRQ AS 预审时间")));
        // act5_Prior returns from the finish page to the conditions page, where the scope can be
        // changed.
        wizard.act5_Prior->trigger();
        wizard.TreeViewDZB->root()->setCheckState(0, Qt::Unchecked);
        wizard.act3_Next->trigger();
        QCOMPARE(errors(), QStringList{"请选择要查询的党支部范围！"});
        QCOMPARE(wizard.pages->currentIndex(), wizard.conditionsPage());
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), first);
    }

    // Rows that would store a template that can never run are refused on
    // 下一步 with the row named; a relation on the last row is left out.
    void brokenConditions_data() {
        // Each row either names the exact message expected on 下一步 or, when the message is empty,
        // must pass and produce a statement that runs.
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("message"); // empty: accepted
        // The second row names a field missing from the map; the message gives the row number
        // counted from 1.
        QTest::newRow("field not in map") << QStringList{"性别|=|'男'|And", "班级|=|'1'|"} << QStringList()
                                          << "第2行查询条件的字段“班级”不是可选的字段，请从下拉列表中选择。";
        // The message quotes the operator and value joined by a space, as in "= '张三".
        QTest::newRow("unbalanced quote")
            << QStringList{"姓名|=|'张三|"} << QStringList()
            << "第1行查询条件的条件值“= '张三”中引号或括号不配对，或含有不能用在条件中的符号。";
        // A value that closes a parenthesis and adds its own clause is refused with the same
        // message as an unbalanced quote.
        QTest::newRow("closing parenthesis breaks out")
            << QStringList{"姓名|=|'张三') Or (1=1|"} << QStringList()
            << "第1行查询条件的条件值“= '张三') Or (1=1”中引号或括号不配对，或含有不能用在条件中的符号。";
        QTest::newRow("comment ends the statement")
            << QStringList{"姓名|=|'x' --|"} << QStringList()
            << "第1行查询条件的条件值“= 'x' --”中引号或括号不配对，或含有不能用在条件中的符号。";
        // When another condition follows, a row with no relation is refused instead of being
        // joined silently.
        QTest::newRow("missing relation between rows")
            << QStringList{"性别|=|'男'|", "姓名|=|'张三'|"} << QStringList()
            << "第1行查询条件后面还有条件，请选择条件关系（And、Or、And Not、Or Not）。";
        // The relation must be exactly one of the four listed; anything else, however it is spelt,
        // is refused.
        QTest::newRow("relation that is none")
            << QStringList{"性别|=|'男'|Or 1=1 Or", "姓名|=|'张三'|"} << QStringList()
            << "第1行查询条件的条件关系“Or 1=1 Or”无效，只能是 And、Or、And Not 或 Or Not。";
        QTest::newRow("no operator") << QStringList{"性别|||"} << QStringList()
                                     << "第1行查询条件没有填写条件（=、<>、>、<、>=、<= 等）。";
        // Ordering rows are checked against the same map, and their row number is reported
        // separately.
        QTest::newRow("ordering field not in map")
            << QStringList() << QStringList{"姓名|", "班级|降序"}
            << "第2行排序原则的字段“班级”不是可选的字段，请从下拉列表中选择。";
        // A doubled quote and an unmatched parenthesis inside a quoted text are accepted, so the
        // balance check skips quoted content.
        QTest::newRow("quotes inside a text are fine")
            << QStringList{"姓名|=|'O''Neil (x'|"} << QStringList() << QString();
        // The last row has a blank field and a relation. The case passes and its statement must
        // run, so no dangling relation reaches the SQL.
        QTest::newRow("relation on the last row left out")
            << QStringList{"性别|=|'男'|And", "  |=|'x'|Or"} << QStringList() << QString();
    }
    // Uses the XS subject with one output field and the whole scope, so only the grids can cause a
    // refusal.
    void brokenConditions() {
        QFETCH(QStringList, conditions);
        QFETCH(QStringList, order);
        QFETCH(QString, message);
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        chooseOutput(wizard.fields, {"姓名"});
        wizard.act2_Next->trigger();
        checkScope(wizard.TreeViewDZB, {});
        fillGrid(wizard.gridCondition, conditions);
        fillGrid(wizard.gridOrder, order);
        wizard.act3_Next->trigger();
        if (!message.isEmpty()) {
            QCOMPARE(errors(), QStringList{message});
            QCOMPARE(wizard.pages->currentIndex(), wizard.conditionsPage());
            // A refusal on the first try never reaches the finish page, so the statement memo is
            // still empty.
            QVERIFY(wizard.finish->memoSQL->toPlainText().isEmpty());
            return;
        }
        QCOMPARE(errors(), QStringList());
        // An accepted case must still produce a statement that the server executes.
        runs(wizard.finish->memoSQL->toPlainText());
    }

    // An empty name or a refused save keeps the wizard open with the work
    // done; nothing is stored and the template list is as it was.
    void saveRefused() {
        QueryWizard wizard(*m_dm, QStringLiteral("ZG"));
        wizard.show();
        chooseOutput(wizard.fields, {"姓名"});
        wizard.act2_Next->trigger();
        checkScope(wizard.TreeViewDZB, {});
        wizard.act3_Next->trigger();
        const QString sql = wizard.finish->memoSQL->toPlainText();
        // The template list kept by the data module; if it is not open it counts as zero rows, and
        // it is compared after each refused save.
        RecordSet& list = m_dm->set(u"CDS_SQL");
        const int before = list.isOpen() ? list.rowCount() : 0;
        const QString stored = m_server.scalar(QStringLiteral("Select Count(*) from Sys_SQL"));
        // A name made only of blanks counts as empty and gives the required-name message without
        // any server call.
        wizard.finish->editName->setText(QStringLiteral("   "));
        wizard.act5_SaveTemp->trigger();
        QCOMPARE(errors(), QStringList{"“模版名称”必须填写"});
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.pages->currentIndex(), wizard.finishPage());
        // Focus moves to the name editor. This needs the wizard shown, which is why show() is
        // called above.
        QCOMPARE(wizard.focusWidget(), wizard.finish->editName);
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), sql);
        QCOMPARE(list.rowCount(), before);
        QVERIFY(!list.hasChanges());

        // The server refuses a template of another user.
        m_messages.clear();
        const qint32 user = m_dm->login.UserID;
        // Switches the login to another user so that the server refuses the save. It is restored
        // right after the trigger and before any check, so a failing check cannot leave later
        // tests logged in as someone else.
        m_dm->login.UserID = 2;
        wizard.finish->editName->setText(QStringLiteral("别人的模版"));
        wizard.act5_SaveTemp->trigger();
        m_dm->login.UserID = user;
        QCOMPARE(m_messages.shown().size(), 1);
        // The server refusal arrives as one message starting with the save-error text. The record
        // set keeps its row count and has no pending change, and the server count is unchanged.
        QVERIFY(m_messages.shown().first().text.startsWith(QStringLiteral("数据保存时出现错误")));
        QVERIFY(wizard.isVisible());
        QCOMPARE(list.rowCount(), before);
        QVERIFY(!list.hasChanges());
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Sys_SQL")), stored);

        // Once the name is given it is stored.
        m_messages.clear();
        // The same wizard, still open after both refusals, now saves normally, leaving the local
        // list with no pending change.
        saveAs(wizard, wizard.act5_SaveTemp, wizard.finish->editName, QStringLiteral("ZG"),
               QStringLiteral("职工名单"));
        QCOMPARE(errors(), QStringList());
        QVERIFY(!list.hasChanges());
    }

    // The branch wizard: its own first page; the radio rebuilds tree, lists
    // and map and keeps the grids.
    void branchWizard() {
        // The DZB type opens the branch wizard, with a scope page at index 0 before the fields
        // page.
        QueryWizard wizard(*m_dm, QStringLiteral("DZB"));
        QVERIFY(wizard.isBranchWizard());
        QVERIFY(wizard.RadioZG->isChecked());
        QCOMPARE(wizard.TreeViewDZB->root()->child(0)->text(0), QStringLiteral("机关支部"));
        // With staff chosen by default, the branch nodes have type 3; openOnAllowedPopulation
        // shows student branch nodes with type 2.
        QCOMPARE(ScopeTree::nodeType(wizard.TreeViewDZB->root()->child(0)), 3);
        // Leaving page 0 without any branch checked is refused, and the page stays at 0.
        wizard.act1_Next->trigger();
        QCOMPARE(errors(), QStringList{"请选择要查询的支部范围"});
        QCOMPARE(wizard.pages->currentIndex(), 0);
        m_messages.clear();
        // The grids are filled before switching populations so that the switch can be shown to
        // keep them.
        fillGrid(wizard.gridCondition, {"性别|=|'男'|"});
        fillGrid(wizard.gridOrder, {"党支部|"});
        // Switching to students rebuilds the tree, the field list and the map. The grid rows
        // survive, as the two cell checks below show.
        wizard.RadioXS->click();
        QCOMPARE(wizard.TreeViewDZB->root()->child(0)->text(0), QStringLiteral("第一支部"));
        QCOMPARE(ScopeTree::nodeType(wizard.TreeViewDZB->root()->child(0)), 2);
        // The branch map lists its own branch-level fields first, followed by the member fields
        // such as 党员编号 and 1年级.
        QCOMPARE(listTexts(wizard.fields->ListBoxTabFlds).mid(0, 8),
                 QStringList({"党总支编号", "党总支", "党支部编号", "党支部", "书记", "副书记", "换届日期",
                              "党员编号"}));
        QVERIFY(wizard.fields->ListBoxTabFlds->findItems(QStringLiteral("1年级"), Qt::MatchExactly).size() ==
                1);
        QCOMPARE(wizard.gridCondition->cellText(0, 0), QStringLiteral("性别"));
        QCOMPARE(wizard.gridOrder->cellText(0, 0), QStringLiteral("党支部"));
        checkScope(wizard.TreeViewDZB, {});
        wizard.act1_Next->trigger();
        QCOMPARE(wizard.pages->currentIndex(), wizard.fieldsPage());
        wizard.act2_Next->trigger();
        // Checking the scope unlocks the fields page, but an empty output list is refused there.
        QCOMPARE(errors(), QStringList{"请至少选择一个输出字段！"});
        chooseOutput(wizard.fields, {"党支部", "姓名"});
        wizard.act2_Next->trigger();
        // The conditions page still holds the 性别 condition and the 党支部 ordering typed before the
        // switch.
        wizard.act3_Next->trigger();
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), statement("branch students"));
        // The branch wizard's comment adds an object section, 书记个人信息 under the default radio, and
        // a scope section worded for a whole 党总支.
        QCOMPARE(wizard.finish->memoComment->toPlainText(),
                 lines({"[查询类型]", "学生党支部设置情况查询", "", "[查询对象]", "书记个人信息", "",
                        "[模版建立日期]", "2026-07-10", "", "[查询党总支范围]", "下属全部学生党支部"}));
        runs(wizard.finish->memoSQL->toPlainText());

        // Deputies of two branches: no scope line in the comment.
        wizard.act5_Prior->trigger();
        wizard.act3_Prior->trigger();
        wizard.radioFuShuJi->click();
        wizard.act2_Prior->trigger();
        wizard.TreeViewDZB->root()->setCheckState(0, Qt::Unchecked);
        checkScope(wizard.TreeViewDZB, {"S05-0002", "S05-0001"});
        wizard.act1_Next->trigger();
        wizard.act2_Next->trigger();
        // An empty list leaves one blank condition row, so the deputy statement has no condition.
        fillGrid(wizard.gridCondition, {});
        wizard.act3_Next->trigger();
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), statement("branch deputies"));
        // With some branches chosen, the scope header is the last line and no branch names follow
        // it.
        QCOMPARE(wizard.finish->memoComment->toPlainText(),
                 lines({"[查询类型]", "学生党支部设置情况查询", "", "[查询对象]", "副书记个人信息", "",
                        "[模版建立日期]", "2026-07-10", "", "[查询党总支范围]"}));
        saveAs(wizard, wizard.act5_SaveTemp, wizard.finish->editName, QStringLiteral("DZB"),
               QStringLiteral("副书记"));
    }

    // The branch and secretary wizards open on the population the user may see.
    void openOnAllowedPopulation_data() {
        // Each row allows exactly one of the two populations.
        QTest::addColumn<bool>("students");
        QTest::newRow("students only") << true;
        QTest::newRow("staff only") << false;
    }
    void openOnAllowedPopulation() {
        QFETCH(bool, students);
        // The login is restored right after both wizards are built. All checks that follow read
        // state fixed at construction, and a failing check cannot leak the changed flags.
        const LoginValues saved = m_dm->login;
        m_dm->login.GL_XueSheng = students;
        m_dm->login.GL_ZhiGong = !students;
        QueryWizard query(*m_dm, QStringLiteral("DZB"));
        StatsWizard stats(*m_dm, QStringLiteral("TJDZB"));
        m_dm->login = saved;
        // The allowed population's radio is checked and enabled, and the other is disabled.
        QCOMPARE(query.RadioXS->isChecked(), students);
        QCOMPARE(query.RadioXS->isEnabled(), students);
        QCOMPARE(query.RadioZG->isEnabled(), !students);
        QCOMPARE(ScopeTree::nodeType(query.TreeViewDZB->root()->child(0)), students ? 2 : 3);
        QCOMPARE(stats.rBtnXS->isChecked(), students);
        QCOMPARE(stats.rBtnZG->isChecked(), !students);
        // The group list follows the population's map: 1年级 for students, 学历 for staff.
        QVERIFY(stats.cBoxGroupFlds->findText(students ? QStringLiteral("1年级") : QStringLiteral("学历")) >=
                0);
    }

    // ---- the lists, the tree and the grids ----------------------------------
    void fieldLists() {
        // XSYS lists twelve titles in map order.
        QueryWizard wizard(*m_dm, QStringLiteral("XSYS"));
        FieldLists* f = wizard.fields;
        const QStringList all = listTexts(f->ListBoxTabFlds);
        QCOMPARE(all, QStringList({"二级党组织", "党支部编号", "党支部", "党员编号", "姓名", "性别", "1年级",
                                   "入党日期(正式)", "籍贯", "流动党员", "预审时间", "年龄"}));
        // fieldMap().lines() holds "title=expression" entries in the same order. Index 10 is the
        // eleventh title, 预审时间, matching its list position.
        QCOMPARE(wizard.fieldMap().lines().at(10), QStringLiteral("预审时间=B.YuSenRQ"));
        // Column 0 of both grids offers exactly the full title list as its choices.
        QCOMPARE(wizard.gridCondition->items(0), all);
        QCOMPARE(wizard.gridOrder->items(0), all);
        // Remove-all stays disabled while the output list is empty.
        QVERIFY(!f->act2_RemALL->isEnabled());
        // Two picked at once come over in list order; removed ones go to the end.
        f->ListBoxTabFlds->item(4)->setSelected(true);
        f->ListBoxTabFlds->item(1)->setSelected(true);
        f->ListBoxTabFlds->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        f->act2_SelOne->trigger();
        QCOMPARE(f->output(), QStringList({"党支部编号", "姓名"}));
        // On the last output row Up is enabled and Down is not; after Up the cursor follows the
        // item to row 0, where Up disables.
        f->ListBoxOutFlds->setCurrentRow(1);
        QVERIFY(f->act2_Up->isEnabled());
        QVERIFY(!f->act2_Down->isEnabled());
        f->act2_Up->trigger();
        QCOMPARE(f->output(), QStringList({"姓名", "党支部编号"}));
        QCOMPARE(f->ListBoxOutFlds->currentRow(), 0);
        QVERIFY(!f->act2_Up->isEnabled());
        f->ListBoxOutFlds->clearSelection();
        f->ListBoxOutFlds->item(0)->setSelected(true);
        // A removed title is appended to the end of the source list instead of returning to its
        // old position 4.
        f->act2_RemOne->trigger();
        QCOMPARE(listTexts(f->ListBoxTabFlds).last(), QStringLiteral("姓名"));
        // Source now ends ...年龄, 姓名. Remove-all then appends 党支部编号 after them, and select-all
        // copies all 12 in source order. That puts 年龄, 姓名 and 党支部编号 at output positions 9 to 11,
        // and mid(9) returns exactly those.
        f->act2_RemALL->trigger();
        f->act2_SelALL->trigger();
        QCOMPARE(f->output().mid(9), QStringList({"年龄", "姓名", "党支部编号"}));
        QCOMPARE(f->ListBoxTabFlds->count(), 0);
        QVERIFY(!f->act2_SelALL->isEnabled());
        // A double click on the output list removes.
        f->ListBoxOutFlds->clearSelection();
        f->ListBoxOutFlds->item(0)->setSelected(true);
        // Emitting the signal directly stands in for a double click; the selected first output
        // item, 二级党组织, goes back to the emptied source list.
        emit f->ListBoxOutFlds->itemDoubleClicked(f->ListBoxOutFlds->item(0));
        QCOMPARE(listTexts(f->ListBoxTabFlds), QStringList{"二级党组织"});
    }

    // A catalogue without rows: nothing offered, and 下一步 says so.
    void emptyCatalogue() {
        // The table id is pointed at a catalogue with no rows only while the two wizards are
        // built, then restored.
        const int id = m_dm->login.StudTabID;
        m_dm->login.StudTabID = 99;
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        StatsWizard stats(*m_dm, QStringLiteral("TJXS"));
        m_dm->login.StudTabID = id;
        QCOMPARE(wizard.fields->ListBoxTabFlds->count(), 0);
        QVERIFY(wizard.gridCondition->items(0).isEmpty());
        QVERIFY(wizard.fieldMap().isEmpty());
        // The refusal keeps index 0, which is the fields page for a member wizard.
        wizard.act2_Next->trigger();
        QCOMPARE(errors(), QStringList{"请至少选择一个输出字段！"});
        QCOMPARE(wizard.pages->currentIndex(), 0);
        QCOMPARE(stats.cBoxGroupFlds->count(), 0);
    }

    // Checking the root checks every branch; some checked shows it partly checked.
    void scopeTree() {
        // The root is the organisation node, with id "05" and node type 1, and it starts expanded.
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        ScopeTree* tree = wizard.TreeViewDZB;
        QCOMPARE(tree->root()->text(0), QStringLiteral("经济学院党委"));
        QCOMPARE(ScopeTree::nodeId(tree->root()), QStringLiteral("05"));
        QCOMPARE(ScopeTree::nodeType(tree->root()), 1);
        QVERIFY(tree->root()->isExpanded());
        // None while nothing is checked; checking one child makes the root show PartiallyChecked.
        QCOMPARE(tree->scope().state, Scope::None);
        tree->root()->child(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(tree->root()->checkState(0), Qt::PartiallyChecked);
        tree->root()->child(0)->setCheckState(0, Qt::Checked);
        // Child 2 was checked before child 0, yet the ids and names come out in tree order, child
        // 0 first.
        const Scope some = tree->scope();
        QCOMPARE(some.state, Scope::Some);
        QCOMPARE(some.ids, QStringList({"S05-0001", "S05-0003"}));
        QCOMPARE(some.names, QStringList({"第一支部", "研究生支部"}));
        // With every child checked the state is All, which the wizards write as the whole-scope
        // line instead of listing names.
        tree->root()->child(1)->setCheckState(0, Qt::Checked);
        QCOMPARE(tree->scope().state, Scope::All);
        // Unchecking the root clears every child as well.
        tree->root()->setCheckState(0, Qt::Unchecked);
        QCOMPARE(tree->root()->child(1)->checkState(0), Qt::Unchecked);
    }

    // Row actions and keys of the grids.
    void gridRows() {
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        wizard.show();
        RowGrid* g = wizard.gridCondition;
        // A new grid starts with one row.
        QCOMPARE(g->rowCount(), 1);
        g->setCellText(0, 0, QStringLiteral("性别"));
        g->setCurrentCell(0, 1);
        // Deleting the only row empties it instead of removing it, so the grid never has zero
        // rows.
        g->deleteRow(); // the only row is emptied
        QCOMPARE(g->rowCount(), 1);
        QCOMPARE(g->cellText(0, 0), QString());
        // Appending adds a row at the end and leaves the cursor on row 0.
        g->appendRow();
        QCOMPARE(g->rowCount(), 2);
        QCOMPARE(g->currentRow(), 0); // the cursor stays
        g->setCellText(0, 0, QStringLiteral("A"));
        g->setCellText(1, 0, QStringLiteral("B"));
        g->setCurrentCell(1, 0);
        // A blank row is inserted above the current row 1, pushing "B" down to row 2.
        g->insertRow();
        QCOMPARE(g->rowCount(), 3);
        QCOMPARE(g->cellText(1, 0), QString());
        QCOMPARE(g->cellText(2, 0), QStringLiteral("B"));
        g->setCurrentCell(2, 0);
        g->setFocus();
        // Down on the last row appends a row and moves onto it: 3 rows become 4, with the cursor
        // on row 3.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->rowCount(), 4);
        QCOMPARE(g->currentRow(), 3);
        // Column 3 is the last column, the relation in fillGrid's layout, so Tab there on the last
        // row appends a fifth row.
        g->setCurrentCell(3, 3);
        QTest::keyClick(g, Qt::Key_Tab);
        QCOMPARE(g->rowCount(), 5);
        // Deleting row 0 ("A") shifts every row up, so "B" moves from row 2 to row 1.
        g->setCurrentCell(0, 0);
        g->deleteRow();
        QCOMPARE(g->cellText(1, 0), QStringLiteral("B"));

        // The statistics grid keeps its single row as it is.
        StatsWizard stats(*m_dm, QStringLiteral("TJXS"));
        stats.gridCondition->setCellText(0, 0, QStringLiteral("性别"));
        stats.gridCondition->setCurrentCell(0, 0);
        stats.gridCondition->deleteRow();
        QCOMPARE(stats.gridCondition->rowCount(), 1);
        QCOMPARE(stats.gridCondition->cellText(0, 0), QStringLiteral("性别"));
    }

    // What is typed or picked in a cell is in the cell at once; the value
    // cell's button writes the picked value, already quoted, unchanged.
    void cellEditors() {
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        wizard.show();
        RowGrid* g = wizard.gridCondition;
        // Replacing the picker with a lambda avoids opening a dialog; whatever it returns must be
        // written as is, quotes included.
        g->pickValue = [] { return QStringLiteral("'女'"); };
        g->setCurrentCell(0, 2);
        // The cell editor is created inside the viewport, so the value column's button is found
        // there.
        g->edit(g->model()->index(0, 2));
        auto* button = g->viewport()->findChild<QToolButton*>();
        QVERIFY(button);
        button->click();
        QCOMPARE(g->cellText(0, 2), QStringLiteral("'女'"));
        g->setCurrentCell(0, 0);
        g->edit(g->model()->index(0, 0));
        // The field column's editor is an editable combo listing every map title. Both picking and
        // typing change the cell immediately, before the editor closes.
        auto* combo = g->viewport()->findChild<QComboBox*>();
        QVERIFY(combo && combo->isEditable());
        QCOMPARE(combo->count(), wizard.fieldMap().titles().size());
        combo->setCurrentIndex(combo->findText(QStringLiteral("性别")));
        QCOMPARE(g->cellText(0, 0), QStringLiteral("性别"));
        combo->setEditText(QStringLiteral("姓"));
        QCOMPARE(g->cellText(0, 0), QStringLiteral("姓"));
        // A cancelled picker leaves the cell alone.
        g->pickValue = [] { return QString(); };
        g->setCurrentCell(0, 2);
        g->edit(g->model()->index(0, 2));
        g->viewport()->findChild<QToolButton*>()->click();
        QCOMPARE(g->cellText(0, 2), QStringLiteral("'女'"));
    }

    // ---- statistics wizards ---------------------------------------------------
    void memberStatistics_data() {
        // group is the combo text to select; perBranch picks rBtnPerDZB over rBtnSelDZB and sets
        // the 分别统计 or 总体统计 comment line.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("perBranch");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("scopeLines");
        QTest::newRow("worked example") << "TJXS"
                                        << "年龄" << true << QStringList() << QStringList()
                                        << statement("statistics example") << "本二级党组织全部学生支部";
        QTest::newRow("staff added, chosen branches")
            << "TJZGXZ"
            << "新增类型" << false << QStringList{"G05-0003", "G05-0001"} << QStringList{"性别|=|'女'|"}
            << statement("statistics staff added") << "本二级党组织选定的职工支部\n机关支部\n教工第一支部";
        QTest::newRow("per branch by branch number")
            << "TJZGXZ"
            << "党支部编号" << true << QStringList() << QStringList()
            << statement("statistics per branch number") << "本二级党组织全部职工支部";
        QTest::newRow("empty value counted")
            << "TJXS"
            << "性别" << false << QStringList() << QStringList() << statement("statistics empty sex counted")
            << "本二级党组织全部学生支部";
    }
    void memberStatistics() {
        QFETCH(QString, type);
        QFETCH(QString, group);
        QFETCH(bool, perBranch);
        QFETCH(QStringList, branches);
        QFETCH(QStringList, conditions);
        QFETCH(QString, sql);
        QFETCH(QString, scopeLines);
        StatsWizard wizard(*m_dm, type);
        wizard.show();
        // The wizard opens with no group selected and per-branch counting checked, so the first
        // 下一步 fails on the group.
        QCOMPARE(wizard.cBoxGroupFlds->currentIndex(), -1);
        QVERIFY(wizard.rBtnPerDZB->isChecked());
        wizard.act2_Next->trigger();
        QCOMPARE(errors(), QStringList{"请选择统计字段，否则无法进行统计！"});
        m_messages.clear();
        wizard.cBoxGroupFlds->setCurrentIndex(wizard.cBoxGroupFlds->findText(group));
        (perBranch ? wizard.rBtnPerDZB : wizard.rBtnSelDZB)->click();
        wizard.act2_Next->trigger();
        // With a group set but no scope checked, the next refusal is about the scope, and the page
        // stays at 0.
        QCOMPARE(errors(), QStringList{"请选择单位范围！"});
        QCOMPARE(wizard.pages->currentIndex(), 0);
        m_messages.clear();
        checkScope(wizard.TreeView1, branches);
        fillGrid(wizard.gridCondition, conditions);
        wizard.act2_Next->trigger();
        QCOMPARE(errors(), QStringList());
        // The statistics wizard has two pages, so success means index 1.
        QCOMPARE(wizard.pages->currentIndex(), 1);
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), sql);
        // mid(2) drops the two-letter statistics prefix to find the member subject: "TJZGXZ"
        // becomes "ZGXZ".
        const MemberSubject* subject = memberSubject(type.mid(2));
        QCOMPARE(wizard.finish->memoComment->toPlainText(),
                 lines({"[统计类型]", statsTitle(*subject), "", "[模版建立日期]", "2026-07-10", "",
                        "[统计字段]", group, "", "[统计方式]", perBranch ? "分别统计" : "总体统计", "",
                        "[统计范围]", scopeLines}));
        runs(sql);
        // Statistics saves through act3_SaveTemp; the name prefix 统计 keeps these names apart from
        // the query rows.
        saveAs(wizard, wizard.act3_SaveTemp, wizard.finish->editName, type,
               QStringLiteral("统计") + QString::fromUtf8(QTest::currentDataTag()).left(10));
    }

    void secretaryStatistics_data() {
        QTest::addColumn<bool>("students");
        QTest::addColumn<bool>("deputy");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("sql");
        // The staff secretary defaults need no radio clicks; the other row switches both the
        // population and the person.
        QTest::newRow("worked example") << false << false << "年龄" << statement("statistics secretaries");
        QTest::newRow("student deputies")
            << true << true << "性别" << statement("statistics student deputies");
    }
    void secretaryStatistics() {
        QFETCH(bool, students);
        QFETCH(bool, deputy);
        QFETCH(QString, group);
        QFETCH(QString, sql);
        StatsWizard wizard(*m_dm, QStringLiteral("TJDZB"));
        wizard.show();
        // TJDZB opens in secretary mode, with staff and secretary checked and the staff-only 学历
        // offered.
        QVERIFY(wizard.isSecretaryWizard());
        QVERIFY(wizard.rBtnZG->isChecked());
        QVERIFY(wizard.rBtnShuJi->isChecked());
        QVERIFY(wizard.cBoxGroupFlds->findText(QStringLiteral("学历")) >= 0);
        wizard.cBoxGroupFlds->setCurrentIndex(wizard.cBoxGroupFlds->findText(group));
        if (students) {
            // Switching to students rebuilds the map: the selection is reset to -1 and 学历
            // disappears, so the group must be chosen again.
            wizard.rBtnXS->click(); // the map is rebuilt and the choice lost
            QCOMPARE(wizard.cBoxGroupFlds->currentIndex(), -1);
            QVERIFY(wizard.cBoxGroupFlds->findText(QStringLiteral("学历")) < 0);
            wizard.cBoxGroupFlds->setCurrentIndex(wizard.cBoxGroupFlds->findText(group));
        }
        if (deputy) wizard.rBtnFuShuJi->click();
        wizard.act2_Next->trigger();
        QCOMPARE(errors(), QStringList());
        QCOMPARE(wizard.finish->memoSQL->toPlainText(), sql);
        QCOMPARE(wizard.finish->memoComment->toPlainText(),
                 lines({"[统计类型]", "党支部书记统计", "", "[模版建立日期]", "2026-07-10", "", "[支部类型]",
                        students ? "学生党支部" : "职工党支部", "", "[统计对象]",
                        deputy ? "副书记个人信息" : "书记个人信息", "", "[统计字段]", group}));
        runs(sql);
        // A cleared name is refused: the dialog is not accepted, and the focus goes to the name
        // editor.
        wizard.finish->editName->clear();
        wizard.act3_SaveTemp->trigger();
        QVERIFY(wizard.result() != QDialog::Accepted);
        QCOMPARE(wizard.focusWidget(), wizard.finish->editName);
    }

    // A condition that would run but read wrongly is caught on 下一步: a date
    // without quotes, text without quotes, a missing value (refused, naming
    // the row), and a text field against a number (said, for the user to
    // confirm). Query and statistics wizards alike.
    void misleadingConditions_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("message");
        // true: a confirmation answered 否 first, keeping the page, then 是, moving on one page.
        QTest::addColumn<bool>("asks"); // a question (answered 否, then 是) instead of a refusal
        QTest::newRow("date without quotes")
            << "XSXZ"
            << "新增时间|>=|2026-01-01|"
            << "第1行查询条件的“新增时间”是日期：日期要写在引号中，例如 '2026-01-01'。" << false;
        QTest::newRow("date without quotes, statistics")
            << "TJZGXZ"
            << "新增时间|<|2026|"
            << "第1行查询条件的“新增时间”是日期：日期要写在引号中，例如 '2026-01-01'。" << false;
        QTest::newRow("text without quotes")
            << "XS"
            << "姓名|=|张玲|"
            << "第1行查询条件的条件值 张玲 是文字，文字要写在引号中，例如 '张玲'。" << false;
        QTest::newRow("text without quotes, statistics")
            << "TJXS"
            << "性别|=|女|"
            << "第1行查询条件的条件值 女 是文字，文字要写在引号中，例如 '女'。" << false;
        QTest::newRow("no value") << "XS"
                                  << "姓名|=| |"
                                  << "第1行查询条件没有填写条件值。" << false;
        QTest::newRow("no value, statistics") << "TJZG"
                                              << "姓名|<>||"
                                              << "第1行查询条件没有填写条件值。" << false;
        QTest::newRow("text field against a number")
            << "XS"
            << "1年级|>|2023|"
            << "第1行查询条件把文字字段“1年级”与数值 2023 "
               "比较：只有内容是数字的记录按数值比较，其他内容（例如“2023级”）的记录都不符合条件。\n\n如果要"
               "按文字比较，请把值写在引号中，例如 '2023'。\n\n是否按数值比较继续？"
            << true;
        QTest::newRow("text field against a number, statistics")
            << "TJXS"
            << "1年级|=|2022|"
            << "第1行查询条件把文字字段“1年级”与数值 2022 "
               "比较：只有内容是数字的记录按数值比较，其他内容（例如“2022级”）的记录都不符合条件。\n\n如果要"
               "按文字比较，请把值写在引号中，例如 '2022'。\n\n是否按数值比较继续？"
            << true;
    }
    void misleadingConditions() {
        QFETCH(QString, type);
        QFETCH(QString, condition);
        QFETCH(QString, message);
        QFETCH(bool, asks);
        // Both wizards are QDialog subclasses, so one owner serves either; the actions and widgets
        // needed are taken out before ownership passes to it.
        std::unique_ptr<QDialog> dialog;
        QAction* next = nullptr;
        RowGrid* grid = nullptr;
        QStackedWidget* pages = nullptr;
        if (type.startsWith(u"TJ")) {
            auto* w = new StatsWizard(*m_dm, type);
            // The first group and the whole scope are set, so only the condition can stop 下一步.
            w->cBoxGroupFlds->setCurrentIndex(0);
            checkScope(w->TreeView1, {});
            next = w->act2_Next;
            grid = w->gridCondition;
            pages = w->pages;
            dialog.reset(w);
        } else {
            auto* w = new QueryWizard(*m_dm, type);
            // One output field lets the query wizard reach its conditions page before the
            // condition is entered.
            chooseOutput(w->fields, {"姓名"});
            w->act2_Next->trigger();
            checkScope(w->TreeViewDZB, {});
            next = w->act3_Next;
            grid = w->gridCondition;
            pages = w->pages;
            dialog.reset(w);
        }
        // Saved so the checks can require the page to stay after a refusal and to move on by
        // exactly one after a yes.
        const int page = pages->currentIndex();
        fillGrid(grid, {condition});
        // A queued No answers the confirmation in the asking rows; refusals never ask, so it goes
        // unused there.
        m_messages.script({MessageAnswer::No});
        next->trigger();
        QCOMPARE(errors(), QStringList{message});
        // Asking rows must show a confirmation, and refusals an error.
        QCOMPARE(m_messages.shown().first().kind, asks ? MessageKind::Confirm : MessageKind::Error);
        QCOMPARE(pages->currentIndex(), page);
        if (!asks) return;
        m_messages.clear();
        // The second attempt answers Yes: statistics moves from 0 to 1, and the query from the
        // conditions page to the finish page.
        m_messages.script({MessageAnswer::Yes});
        next->trigger();
        QCOMPARE(pages->currentIndex(), page + 1);
    }

    // What is typed in the condition grid stays as typed: "<" is not made
    // "<>", "党支部" not "党支部编号"; operators come from the list.
    void typedConditionStays() {
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        wizard.show();
        // Real key events need the window exposed so that focus and the cell editors work.
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        chooseOutput(wizard.fields, {"姓名"});
        wizard.act2_Next->trigger();
        RowGrid* g = wizard.gridCondition;
        g->setFocus();
        // Keys as a keyboard (or an input method) sends them: the first opens the editor.
        auto type = [&](int column, const QString& keys) {
            g->setCurrentCell(0, column);
            for (int i = 0; i < keys.size(); ++i)
                QTest::sendKeyEvent(QTest::Click,
                                    i == 0 ? static_cast<QWidget*>(g) : QApplication::focusWidget(),
                                    Qt::Key_unknown, QString(keys[i]), Qt::NoModifier);
            // Moving to another column commits what the editor shows: column 0 moves to 2, other
            // columns to 0.
            g->setCurrentCell(0, column == 0 ? 2 : 0); // leaving the cell keeps what it shows
        };
        type(0, QStringLiteral("党支部"));
        QCOMPARE(g->cellText(0, 0), QStringLiteral("党支部"));
        type(1, QStringLiteral("<"));
        QCOMPARE(g->cellText(0, 1), QStringLiteral("<"));
        type(1, QStringLiteral(">="));
        QCOMPARE(g->cellText(0, 1), QStringLiteral(">="));
        // No operator in the list starts with "x", so the cell keeps ">=" instead of taking the
        // typed text.
        type(1, QStringLiteral("x"));
        QCOMPARE(g->cellText(0, 1),
                 QStringLiteral(">=")); // no operator starts with x: the cell keeps its own
    }

    // Esc with entries asks before the wizard is left; comment edits on the
    // last page survive going back and forth.
    void escapeAndComment() {
        QueryWizard wizard(*m_dm, QStringLiteral("ZG"));
        wizard.show();
        // With nothing entered, Esc closes at once without asking anything.
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(!wizard.isVisible()); // nothing entered: closes at once
        QVERIFY(m_messages.shown().isEmpty());
        wizard.show();
        chooseOutput(wizard.fields, {"姓名"});
        // Once a field is chosen, Esc asks first; answering No keeps the wizard open.
        m_messages.script({MessageAnswer::No});
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Confirm);
        QVERIFY(wizard.isVisible());
        wizard.act2_Next->trigger();
        checkScope(wizard.TreeViewDZB, {});
        wizard.act3_Next->trigger();
        // A line is appended to the generated comment; going back to conditions and forward again
        // must keep it.
        const QString edited = wizard.finish->memoComment->toPlainText() + QStringLiteral("只看在职的\n");
        wizard.finish->memoComment->setPlainText(edited);
        wizard.act5_Prior->trigger();
        wizard.act3_Next->trigger();
        QCOMPARE(wizard.finish->memoComment->toPlainText(), edited);
        // A Yes to the Esc question closes the wizard with Rejected.
        m_messages.script({MessageAnswer::Yes});
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
    }

    // A second template of the same name for the same user and subject is
    // refused, naming it; the wizard stays open and nothing is stored.
    void sameNameRefused() {
        const QString name = QStringLiteral("同名模版");
        // Each round uses a fresh wizard on the shared server. Round 0 stores the name; round 1
        // uses it with two trailing blanks, which still counts as the same name.
        for (int round = 0; round < 2; ++round) {
            m_messages.clear();
            StatsWizard wizard(*m_dm, QStringLiteral("TJZGYS"));
            wizard.show();
            wizard.cBoxGroupFlds->setCurrentIndex(0);
            checkScope(wizard.TreeView1, {});
            wizard.act2_Next->trigger();
            wizard.finish->editName->setText(round == 0 ? name : name + QStringLiteral("  "));
            wizard.act3_SaveTemp->trigger();
            if (round == 0) {
                QCOMPARE(wizard.result(), int(QDialog::Accepted));
                continue;
            }
            // The message names the trimmed name, and the wizard is not accepted.
            QCOMPARE(errors(),
                     QStringList{QStringLiteral("已经有名为“%1”的模版，请换一个模版名称。").arg(name)});
            QVERIFY(wizard.result() != QDialog::Accepted);
        }
        // Exactly one row of that name and type shows that the second save stored nothing.
        QCOMPARE(m_server.scalar(
                     QStringLiteral("Select Count(*) from Sys_SQL where TempName='%1' and TempType='TJZGYS'")
                         .arg(name)),
                 QStringLiteral("1"));
    }

    // At the wizards' own size the condition grid's 条件值 column holds a
    // quoted date and its button.
    void conditionValueWideEnough_data() {
        QTest::addColumn<QString>("type");
        // The branch query reaches its condition grid on a different page, so it is checked
        // separately.
        QTest::newRow("query") << "XS";
        QTest::newRow("branch query") << "DZB";
        QTest::newRow("statistics") << "TJXS";
    }
    void conditionValueWideEnough() {
        QFETCH(QString, type);
        std::unique_ptr<QDialog> wizard;
        RowGrid* grid = nullptr;
        if (type.startsWith(u"TJ")) {
            auto* w = new StatsWizard(*m_dm, type);
            grid = w->gridCondition;
            wizard.reset(w);
        } else {
            auto* w = new QueryWizard(*m_dm, type);
            grid = w->gridCondition;
            // The query wizard is put straight on its conditions page so that the grid is laid out
            // and visible when measured.
            w->pages->setCurrentIndex(w->conditionsPage());
            wizard.reset(w);
        }
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
        // The width of a sample quoted date and a sample quoted text in the grid's font, plus 30
        // pixels beyond the text, must fit in column 2.
        const int needed =
            grid->fontMetrics().horizontalAdvance(QStringLiteral("'2026-01-01' 或 '党员'")) + 30;
        QVERIFY2(grid->columnWidth(2) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(grid->columnWidth(2)).arg(needed)));
    }

    // ---- screenshots, when asked for ----------------------------------------
    void screenshots() {
        // Runs only when the environment variable names a directory; the images are written there.
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        QueryWizard wizard(*m_dm, QStringLiteral("XS"));
        wizard.resize(860, 600);
        wizard.show();
        chooseOutput(wizard.fields, {"党支部", "姓名", "年龄"});
        wizard.fields->ListBoxTabFlds->setCurrentRow(2);
        // A short wait lets pending layout and paint events run before grab() captures the widget.
        QTest::qWait(20);
        wizard.grab().save(shots + QStringLiteral("/querywizard-1.png"));
        wizard.act2_Next->trigger();
        // Two branches are checked directly so that the tree shows a partial scope in the image.
        wizard.TreeViewDZB->root()->child(0)->setCheckState(0, Qt::Checked);
        wizard.TreeViewDZB->root()->child(1)->setCheckState(0, Qt::Checked);
        fillGrid(wizard.gridCondition, {"年龄|>|25|Or", "性别|=|'女'|"});
        fillGrid(wizard.gridOrder, {"党支部|升序", "年龄|降序"});
        QTest::qWait(20);
        wizard.grab().save(shots + QStringLiteral("/querywizard-2.png"));
        wizard.act3_Next->trigger();
        wizard.finish->editName->setText(QStringLiteral("两个支部的年龄"));
        QTest::qWait(20);
        wizard.grab().save(shots + QStringLiteral("/querywizard-3.png"));

        // The branch wizard is shown on page 0 with one staff branch checked; the statistics shot
        // follows with its group, scope and condition set.
        QueryWizard branches(*m_dm, QStringLiteral("DZB"));
        branches.resize(860, 600);
        branches.show();
        checkScope(branches.TreeViewDZB, {"G05-0002"});
        QTest::qWait(20);
        branches.grab().save(shots + QStringLiteral("/branchwizard-1.png"));
        StatsWizard stats(*m_dm, QStringLiteral("TJZGXZ"));
        stats.resize(860, 560);
        stats.show();
        stats.cBoxGroupFlds->setCurrentIndex(stats.cBoxGroupFlds->findText(QStringLiteral("新增类型")));
        checkScope(stats.TreeView1, {});
        fillGrid(stats.gridCondition, {"性别|=|'女'|"});
        QTest::qWait(20);
        stats.grab().save(shots + QStringLiteral("/statswizard-1.png"));
    }
};

// Creates the application and runs the private slots in declaration order; the moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestQueryWizards)
#include "tst_querywizards.moc"
