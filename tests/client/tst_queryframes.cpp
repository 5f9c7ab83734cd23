// The query and statistics frames against a real server: the list of the
// user's templates of one subject, running one (status panes, the error
// text), deleting and saving list edits that the server refuses, switching
// subjects, the wizard a subject opens, and the workbook of a result.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/recordset.h"
#include "data/services.h"
#include "office/fileservice.h"
#include "office/workbookreader.h"
#include "query/querywizard.h"
#include "query/templateframe.h"
#include "query/wizardparts.h"
#include "queryfixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

const char* const kExportSql = "Select A.Name AS 姓名,A.isLiuDong AS 流动党员,A.ChuShengRQ AS 出生日期,(Case "
                               "When A.Sex='男' Then 1.0 Else "
                               "NULL End) AS 系数 FROM Stud_DYInfo A, Stud_XianYou B WHERE A.DY_ID=B.DY_ID "
                               "AND B.DZZ_ID='05' ORDER BY A.DY_ID";

QString insertTemplate(int user, const char* type, const char* name, const QString& sql) {
    return QStringLiteral("Insert into Sys_SQL (TempType,TempName,SQLText,SQLComment,UserID) VALUES "
                          "('%1','%2','%3','注释',%4)")
        .arg(QLatin1String(type), QString::fromUtf8(name), QString(sql).replace(u'\'', QStringLiteral("''")))
        .arg(user);
}

QStringList fixture() {
    QStringList s = testing::queryFixture();
    s << insertTemplate(1, "XS", "全部学生", QString::fromUtf8(kExportSql))
      << insertTemplate(1, "XS", "写错的模版", QStringLiteral("Select Nothing from Nowhere"))
      << insertTemplate(2, "XS", "别人的模版", QStringLiteral("Select Name from Stud_DYInfo"))
      << insertTemplate(1, "ZG", "职工名单",
                        QStringLiteral("Select Name AS 姓名 from Staff_DYInfo order by Name"))
      << insertTemplate(
             1, "TJXS", "按性别",
             QStringLiteral("SELECT  A.Sex AS 性别, Count(A.DY_ID) AS 人数 FROM Stud_DYInfo A, DZB_XS B, "
                            "Stud_XianYou C WHERE  C.DY_ID=A.DY_ID AND C.DZB_ID=B.ZB_ID   AND "
                            "C.DZZ_ID='05' GROUP BY A.Sex ORDER BY A.Sex"))
      << insertTemplate(1, "TJXS", "写错的统计", QStringLiteral("SELECT Count( FROM"));
    return s;
}

} // namespace

// Every test builds its own frame through frameFor, but the server rows set up once in
// initTestCase are shared by all tests, so a test that adds or renames templates removes or
// restores them, or uses a template type no other test reads.
class TestQueryFrames : public QObject, testing::ClientFixture {
    Q_OBJECT

public:
    // The fixed day given to ClientFixture is the one excelOutput expects on the workbook's output
    // date line.
    TestQueryFrames() : ClientFixture(QDate(2026, 7, 5)) {}

private:
    // Reads TempName straight from the frame's RecordSet, so the list reflects unsaved renames and
    // pending deletes rather than what the server holds; refusedChangesStayPending depends on that
    // difference.
    static QStringList names(TFrameTemplates& frame) {
        QStringList out;
        RecordSet& set = frame.templates();
        for (int r = 0; r < set.rowCount(); ++r)
            out << set.value(r, set.fieldIndex(u"TempName")).text();
        return out;
    }
    // A name not in the list fails the test, but QVERIFY only returns from this helper, so the
    // caller goes on with the previous current row.
    static void select(TFrameTemplates& frame, const QString& name) {
        const int row = int(names(frame).indexOf(name));
        QVERIFY(row >= 0);
        frame.gridTemplates->setCurrentIndex(frame.gridTemplates->model()->index(row, 0));
    }
    // The frame of a kind, shown with a template type.
    std::unique_ptr<TFrameTemplates> frameFor(const TemplateFrameKind& kind, const QString& type) {
        // The type is stored in FrameKind before FrameInit is called, and the tests read the list
        // right after frameFor as that type's list. The unique_ptr ends the frame with the test
        // function.
        auto frame = std::make_unique<TFrameTemplates>(*m_dm, kind);
        frame->FrameKind = type;
        frame->FrameInit();
        return frame;
    }

private slots:
    // If the login or the fixture fails, m_error carries the reason, and a failing initTestCase
    // stops every test in the class.
    void initTestCase() {
        QVERIFY2(start(QStringLiteral("admin"), fixture(), kNoDemo, QStringLiteral("ABC")),
                 qPrintable(m_error));
    }
    // QtTest calls init before each test function and each data row, so the message counts checked
    // below start from zero.
    void init() { m_messages.clear(); }

    // A run fills the result and the two panes; a statement the server
    // refuses shows the frame's error text and leaves the panes as they were.
    void run_data() {
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("rows");
        // Both kinds expect a two-row result. The title checked further down differs by kind, as
        // does the tag (31 for a query frame, 41 for statistics).
        QTest::newRow("query") << false << "全部学生"
                               << "写错的模版"
                               << "学生党员查询" << 2;
        QTest::newRow("statistics") << true << "按性别"
                                    << "写错的统计"
                                    << "学生党员统计" << 2;
    }
    void run() {
        QFETCH(bool, statistics);
        QFETCH(QString, good);
        QFETCH(QString, bad);
        QFETCH(QString, title);
        QFETCH(int, rows);
        // The noun goes into the action text, the status label and the error text, which lets one
        // body check both frame kinds.
        const QString noun = statistics ? QStringLiteral("统计") : QStringLiteral("查询");
        auto frame = frameFor(statistics ? statsFrameKind() : queryFrameKind(),
                              statistics ? QStringLiteral("TJXS") : QStringLiteral("XS"));
        // Both testers watch their models for the whole test and report any broken model signal or
        // rule as a QtTest failure.
        QAbstractItemModelTester listTester(frame->gridTemplates->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester resultTester(frame->gridResult->model(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(frame->tag(), statistics ? 41 : 31);
        QCOMPARE(frame->title(), title);
        QCOMPARE(frame->actSQL->text(), QStringLiteral("执行") + noun);
        QCOMPARE(frame->gridTemplates->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("模版名称"));
        // Before any run there is no result to write out and no list edit to apply, and each
        // status pane shows only its label.
        QVERIFY(!frame->actExcel->isEnabled());
        QVERIFY(!frame->actApply->isEnabled());
        QCOMPARE(frame->statusQuery->text(), QStringLiteral("当前执行的") + noun + QStringLiteral("："));
        QCOMPARE(frame->statusCount->text(), QStringLiteral("记录条数："));

        select(*frame, good);
        // Selecting a row fills both memos from the current record: every fixture statement begins
        // with "S", and the comment is the one insertTemplate always writes.
        QVERIFY(frame->memoSQL->toPlainText().startsWith(QStringLiteral("S")));
        QCOMPARE(frame->memoComment->toPlainText(), QStringLiteral("注释"));
        frame->actSQL->trigger();
        // A successful run shows no message at all.
        QCOMPARE(m_messages.shown().size(), 0);
        QCOMPARE(frame->statusQuery->text(),
                 QStringLiteral("当前执行的") + noun + QStringLiteral("：") + good);
        QCOMPARE(frame->statusCount->text(), QStringLiteral("记录条数：%1").arg(rows));
        QCOMPARE(frame->gridResult->model()->rowCount(), rows);
        QVERIFY(frame->actExcel->isEnabled());

        // With the broken template current, the run must fail on the server, not in the frame.
        select(*frame, bad);
        frame->actSQL->trigger();
        QCOMPARE(m_messages.shown().size(), 1);
        // The prefix is 19 characters (the 2-character noun plus 17), so a length above 20 proves
        // that text follows it, which is the server's own error.
        QVERIFY2(m_messages.shown().first().text.startsWith(
                     noun + QStringLiteral("时出现错误，SQL语句有错误。\n\n")) &&
                     m_messages.shown().first().text.size() > 20,
                 qPrintable(m_messages.shown().first().text));
        // The failed run leaves no open result and output disabled, while statusQuery keeps naming
        // the last good template.
        QVERIFY(!frame->result().isOpen());
        QVERIFY(!frame->actExcel->isEnabled());
        QCOMPARE(frame->statusQuery->text(),
                 QStringLiteral("当前执行的") + noun + QStringLiteral("：") + good);

        // A double click in the list runs the template clicked.
        frame->actSQL->trigger();
        // The result is closed first, so that isOpen below can only be true if the double click
        // ran the template.
        frame->result().close();
        const QModelIndex goodRow = frame->gridTemplates->model()->index(int(names(*frame).indexOf(good)), 0);
        // The signal is emitted by hand, which does not move the current row as a real click
        // would, so the row is made current first.
        frame->gridTemplates->setCurrentIndex(goodRow);
        emit frame->gridTemplates->doubleClicked(goodRow);
        QVERIFY(frame->result().isOpen());
        QCOMPARE(frame->statusQuery->text(),
                 QStringLiteral("当前执行的") + noun + QStringLiteral("：") + good);

        // Leaving closes the result.
        select(*frame, good);
        frame->actSQL->trigger();
        // Leaving the frame closes the result and strips the template name from statusQuery.
        frame->FrameLeave();
        QVERIFY(!frame->result().isOpen());
        QCOMPARE(frame->statusQuery->text(), QStringLiteral("当前执行的") + noun + QStringLiteral("："));
    }

    // A statistics group without a value reads "（空）", not an empty cell; a
    // query's empty cell stays empty.
    void emptyGroupShown_data() {
        QTest::addColumn<bool>("statistics");
        QTest::newRow("statistics") << true;
        QTest::newRow("query") << false;
    }
    void emptyGroupShown() {
        QFETCH(bool, statistics);
        // The template is inserted under the type of the frame kind in use, so each row finds it
        // in its own list.
        const QString type = statistics ? QStringLiteral("TJZG") : QStringLiteral("ZG");
        // The statement uses the old outer-join operator *= and groups by JiGuan; with the shared
        // staff rows the test expects a single group, with an empty JiGuan and a count of 2.
        QVERIFY(m_server.exec(insertTemplate(
            1, statistics ? "TJZG" : "ZG", "按籍贯",
            QStringLiteral("SELECT  A.JiGuan AS 籍贯, Count(A.DY_ID) AS 人数 FROM Staff_DYInfo A, DZB_ZG B, "
                           "Staff_XianYou C WHERE  C.DY_ID=A.DY_ID AND C.DZB_ID*=B.ZB_ID   AND C.DZZ_ID='05' "
                           "GROUP BY A.JiGuan ORDER BY A.JiGuan"))));
        auto frame = frameFor(statistics ? statsFrameKind() : queryFrameKind(), type);
        select(*frame, QStringLiteral("按籍贯"));
        frame->actSQL->trigger();
        // The template is deleted right after the run and before any check, so a failing
        // comparison below cannot leave it behind for later tests; the frame already holds the
        // result.
        m_server.exec(QStringLiteral("Delete from Sys_SQL where TempName='按籍贯'"));
        QAbstractItemModel* model = frame->gridResult->model();
        QCOMPARE(model->rowCount(), 1);
        // Only the statistics frame writes （空） for the empty group; the query frame leaves the
        // cell empty.
        QCOMPARE(model->index(0, 0).data().toString(), statistics ? QStringLiteral("（空）") : QString());
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("2"));
    }

    // Only the user's own templates of the type; none: nothing to run or delete.
    void ownTemplatesOnly() {
        auto frame = frameFor(queryFrameKind(), QStringLiteral("XS"));
        // User 2's XS template is missing, though it has the same type.
        QCOMPARE(names(*frame), QStringList({"全部学生", "写错的模版"}));
        // Changing FrameKind and calling FrameShow reloads the list and the title; XSJS has no
        // templates.
        frame->FrameKind = QStringLiteral("XSJS");
        frame->FrameShow();
        QCOMPARE(frame->title(), QStringLiteral("学生减少党员查询"));
        QVERIFY(names(*frame).isEmpty());
        // With an empty list, running and deleting are off, but a new template can still be made.
        QVERIFY(!frame->actSQL->isEnabled());
        QVERIFY(!frame->actDelSQL->isEnabled());
        QVERIFY(frame->actNewSQL->isEnabled());
        // An invalid index from a double click runs nothing and shows no message.
        emit frame->gridTemplates->doubleClicked(QModelIndex());
        QVERIFY(!frame->result().isOpen());
        QCOMPARE(m_messages.shown().size(), 0);
        // A type outside the subjects keeps the title.
        frame->FrameKind = QStringLiteral("XYZ");
        frame->FrameShow();
        QCOMPARE(frame->title(), QStringLiteral("学生减少党员查询"));
    }

    // Another subject reopens the list with its type and clears the result.
    void switchSubject() {
        auto frame = frameFor(queryFrameKind(), QStringLiteral("XS"));
        select(*frame, QStringLiteral("全部学生"));
        frame->actSQL->trigger();
        QVERIFY(frame->result().isOpen());
        // The open result is checked first, so the asserts below prove that the switch closed it
        // and cleared the count pane.
        frame->FrameKind = QStringLiteral("ZG");
        frame->FrameShow();
        QCOMPARE(frame->title(), QStringLiteral("职工党员查询"));
        QCOMPARE(names(*frame), QStringList{"职工名单"});
        QVERIFY(!frame->result().isOpen());
        QCOMPARE(frame->statusCount->text(), QStringLiteral("记录条数："));
    }

    // Unsaved edits of the list are saved or dropped as the user answers
    // before another subject's list replaces them.
    void switchWithUnsavedEdits_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("dropped") << false;
    }
    void switchWithUnsavedEdits() {
        QFETCH(bool, save);
        auto frame = frameFor(queryFrameKind(), QStringLiteral("ZG"));
        const QString renamed = save ? QStringLiteral("职工名单二") : QStringLiteral("不要的名字");
        // Renaming through the grid model leaves an unsaved edit, which turns on 保存修改.
        QVERIFY(frame->gridTemplates->model()->setData(frame->gridTemplates->model()->index(0, 0), renamed));
        QVERIFY(frame->actApply->isEnabled());
        // The scripted answer replies to the save question the switch asks; Yes saves the edit, No
        // drops it.
        m_messages.script({save ? MessageAnswer::Yes : MessageAnswer::No});
        frame->FrameKind = QStringLiteral("XS");
        frame->FrameShow();
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("模版列表中有尚未保存的修改，是否保存？"));
        QCOMPARE(names(*frame), QStringList({"全部学生", "写错的模版"}));
        // The server is read directly, so the check does not depend on what the frame shows.
        QCOMPARE(m_server.scalar(QStringLiteral("Select TempName from Sys_SQL where TempType='ZG'")),
                 save ? renamed : QStringLiteral("职工名单"));
        // The saved name is put back because switchSubject and storedTemplateBecomesCurrent expect
        // a ZG template named 职工名单.
        if (save)
            QVERIFY(
                m_server.exec(QStringLiteral("Update Sys_SQL set TempName='职工名单' where TempType='ZG'")));
    }

    // A save or delete the server refuses stays pending: 保存修改 and 取消修改
    // stay on, and 取消修改 brings back what is stored.
    void refusedChangesStayPending() {
        // The XSYS type is used only here, so these two rows cannot show up in another test's
        // list.
        QVERIFY(
            m_server.exec(insertTemplate(1, "XSYS", "甲", QStringLiteral("Select Name from Stud_DYInfo"))));
        QVERIFY(
            m_server.exec(insertTemplate(1, "XSYS", "乙", QStringLiteral("Select Name from Stud_DYInfo"))));
        auto frame = frameFor(queryFrameKind(), QStringLiteral("XSYS"));
        QCOMPARE(names(*frame), QStringList({"甲", "乙"}));
        // Someone else removes 甲 behind the frame's back.
        QVERIFY(m_server.exec(QStringLiteral("Delete from Sys_SQL where TempName='甲'")));
        select(*frame, QStringLiteral("甲"));
        // Yes answers the delete question; the second message shown is the save error that follows
        // it.
        m_messages.script({MessageAnswer::Yes});
        frame->actDelSQL->trigger();
        QCOMPARE(m_messages.shown().size(), 2);
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Delete);
        QVERIFY(m_messages.shown().last().text.startsWith(QStringLiteral("数据保存时出现错误")));
        QVERIFY(frame->actApply->isEnabled());
        QVERIFY(frame->actCancel->isEnabled());
        // The refused delete is kept: 甲 is still missing from the frame's list until 取消修改 brings
        // it back.
        QCOMPARE(names(*frame), QStringList{"乙"});
        frame->actCancel->trigger();
        QCOMPARE(names(*frame), QStringList({"甲", "乙"}));
        QVERIFY(!frame->actApply->isEnabled());

        // A rename of a template changed elsewhere is refused and kept.
        m_messages.clear();
        // After this update the row the frame loaded as 乙 no longer matches the stored one, so the
        // frame's rename is refused.
        QVERIFY(m_server.exec(QStringLiteral("Update Sys_SQL set TempName='乙二' where TempName='乙'")));
        QVERIFY(frame->gridTemplates->model()->setData(frame->gridTemplates->model()->index(1, 0),
                                                       QStringLiteral("丙")));
        frame->actApply->trigger();
        QCOMPARE(m_messages.shown().size(), 1);
        QVERIFY(frame->actApply->isEnabled());
        // The frame keeps the refused rename, and 取消修改 goes back to the copy the frame last loaded
        // (甲 and 乙), not to the server's rows.
        QCOMPARE(names(*frame), QStringList({"甲", "丙"}));
        frame->actCancel->trigger();
        QCOMPARE(names(*frame), QStringList({"甲", "乙"}));

        // A delete the server accepts is gone for good.
        m_messages.clear();
        // FrameShow reloads from the server, which now holds only 乙二.
        frame->FrameShow();
        QCOMPARE(names(*frame), QStringList{"乙二"});
        select(*frame, QStringLiteral("乙二"));
        m_messages.script({MessageAnswer::Yes});
        frame->actDelSQL->trigger();
        // An accepted delete shows only its question, leaves nothing to save, and empties XSYS on
        // the server.
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("确定要删除查询模版“乙二”吗？"));
        QVERIFY(!frame->actApply->isEnabled());
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Sys_SQL where TempType='XSYS'")),
                 QStringLiteral("0"));
    }

    // The highlighted row is the template every action acts on: a template a
    // wizard stored becomes the current, highlighted row; a delete asks and
    // 否 keeps it.
    void storedTemplateBecomesCurrent() {
        TemplateFrameKind kind = queryFrameKind();
        // The wizard is replaced by a lambda that appends a row to CDS_SQL and applies it, then
        // returns true, the way a wizard that stored a template does.
        kind.openWizard = [](TDM& dm, const QString& type, QWidget*) {
            RecordSet& list = dm.set(u"CDS_SQL");
            list.append();
            list.setValue(u"TempType", Value::fromText(type));
            list.setValue(u"TempName", Value::fromText(QStringLiteral("新模版")));
            list.setValue(u"SQLText", Value::fromText(QStringLiteral("Select Name from Staff_DYInfo")));
            list.setValue(u"UserID", Value::fromInt(1));
            TDM::applyOrRaise(list);
            return true;
        };
        auto frame = frameFor(kind, QStringLiteral("ZG"));
        QCOMPARE(names(*frame), QStringList{"职工名单"});
        // A freshly loaded list starts with its first row current.
        QCOMPARE(frame->gridTemplates->currentIndex().row(), 0);
        frame->actNewSQL->trigger();
        const int added = int(names(*frame).indexOf(QStringLiteral("新模版")));
        QVERIFY(added >= 0);
        // After the wizard, the grid's current index, its selection and the RecordSet's current
        // row all point at the new row; the actions act on that row.
        QCOMPARE(frame->gridTemplates->currentIndex().row(), added);
        QVERIFY(frame->gridTemplates->selectionModel()->isRowSelected(added, {}));
        QCOMPARE(frame->templates().currentRow(), added);

        // The other row highlighted: the run and the delete act on it.
        select(*frame, QStringLiteral("职工名单"));
        frame->actSQL->trigger();
        QVERIFY2(frame->statusQuery->text().endsWith(QStringLiteral("职工名单")),
                 qPrintable(frame->statusQuery->text()));
        // No to the delete question keeps both rows.
        m_messages.script({MessageAnswer::No});
        frame->actDelSQL->trigger();
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Delete);
        QCOMPARE(names(*frame).size(), 2);
        // The answer is queued before the row is selected; it is used only when the delete asks.
        m_messages.script({MessageAnswer::Yes});
        select(*frame, QStringLiteral("新模版"));
        frame->actDelSQL->trigger();
        QCOMPARE(names(*frame), QStringList{"职工名单"});
        // The server shows that only the highlighted 新模版 was deleted and 职工名单 was left.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Sys_SQL where TempName='职工名单'")),
                 QStringLiteral("1"));
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Sys_SQL where TempName='新模版'")),
                 QStringLiteral("0"));
    }

    // 新建 opens the wizard of the type shown, and of no type outside the subjects.
    void newOpensWizardOfType() {
        TemplateFrameKind kind = statsFrameKind();
        QStringList opened;
        // The lambda only records the type it was opened with, and returns false so nothing is
        // stored.
        kind.openWizard = [&opened](TDM&, const QString& type, QWidget*) {
            opened << type;
            return false;
        };
        auto frame = frameFor(kind, QStringLiteral("TJDZB"));
        frame->actNewSQL->trigger();
        // In a statistics frame XS is no subject, so the second 新建 must not open the wizard, and
        // opened keeps one entry.
        frame->FrameKind = QStringLiteral("XS"); // a query type is no statistics subject
        frame->FrameShow();
        frame->actNewSQL->trigger();
        QCOMPARE(opened, QStringList{"TJDZB"});
    }

    // A wizard opened from the frame stores into the frame's list: the new
    // template is in the list at once, stored, and runs.
    void wizardAddsToList() {
        TemplateFrameKind kind = queryFrameKind();
        // The real QueryWizard is driven step by step: 姓名 is moved into the chosen fields, the
        // whole tree is checked, the template is named and saved, and the lambda reports whether
        // the dialog was accepted.
        kind.openWizard = [](TDM& dm, const QString& type, QWidget*) {
            query::QueryWizard wizard(dm, type);
            auto* available = wizard.fields->ListBoxTabFlds;
            available->setCurrentItem(available->findItems(QStringLiteral("姓名"), Qt::MatchExactly).first());
            available->currentItem()->setSelected(true);
            wizard.fields->act2_SelOne->trigger();
            wizard.act2_Next->trigger();
            wizard.TreeViewDZB->root()->setCheckState(0, Qt::Checked);
            wizard.act3_Next->trigger();
            wizard.finish->editName->setText(QStringLiteral("新模版"));
            wizard.act5_SaveTemp->trigger();
            return wizard.result() == QDialog::Accepted;
        };
        // XSXZ has no templates at the start and is used only here.
        auto frame = frameFor(kind, QStringLiteral("XSXZ"));
        QVERIFY(names(*frame).isEmpty());
        QVERIFY(!frame->actSQL->isEnabled());
        frame->actNewSQL->trigger();
        QCOMPARE(m_messages.shown().size(), 0);
        QCOMPARE(names(*frame), QStringList{"新模版"});
        // The wizard has already stored the row, so the list has nothing left to save and the new
        // template can be run at once.
        QVERIFY(!frame->actApply->isEnabled());
        QVERIFY(frame->actSQL->isEnabled());
        frame->actSQL->trigger();
        QCOMPARE(frame->statusCount->text(), QStringLiteral("记录条数：1"));
        // One XSXZ row for user 1 on the server confirms the template was stored, not only listed.
        QCOMPARE(m_server.scalar(
                     QStringLiteral("Select Count(*) from Sys_SQL where TempType='XSXZ' and UserID=1")),
                 QStringLiteral("1"));
    }

    // The workbook: template name, date (day without a leading zero),
    // headings in row 4, numbered rows; empty values leave empty cells,
    // booleans 是/否, dates yyyy-mm-dd; floating point is a number shown with
    // two decimals (read back in its plain text).
    void excelOutput() {
        auto frame = frameFor(queryFrameKind(), QStringLiteral("XS"));
        select(*frame, QStringLiteral("全部学生"));
        frame->actSQL->trigger();
        // The current row is moved before the output and checked after it, to show that writing
        // the workbook leaves the cursor where it was.
        frame->result().moveTo(1);
        frame->actExcel->trigger();
        QCOMPARE(frame->result().currentRow(), 1);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("数据输出成功！"));
        office::WorkbookReader reader;
        // The workbook is read from the last path that the file service's record shows was opened.
        const office::OfficeResult read = reader.open(m_files.opened.last());
        QVERIFY2(read, qPrintable(read.text()));
        // Column 1 is blank except for the heading and the row numbers, and the titles sit in
        // column 2. The 1.0 of the CASE reads back as 1, and the NULL the CASE gives for the
        // second row becomes an empty cell. The last, empty row shows that nothing follows the
        // data.
        const QList<QStringList> expected = {
            {"", "查询模版：全部学生", "", "", ""},
            {"", "数据输出日期：2026年7月5日", "", "", ""},
            {"", "", "", "", ""},
            {"编号", "姓名", "流动党员", "出生日期", "系数"},
            {"1", "张三", "否", "2000-03-10", "1"},
            {"2", "李四", "是", "", ""},
            {"", "", "", "", ""},
        };
        // cellText counts rows and columns from 1, hence the +1 on both.
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c)
                QCOMPARE(reader.cellText(r + 1, c + 1), expected[r][c]);
    }

    // A result without rows still writes the titles and the headings.
    void excelOutputWithoutRows() {
        // The always-false WHERE gives a result with columns but no rows. ZGJS has no other
        // template, so it is the current row when the frame opens, and no select is needed.
        QVERIFY(m_server.exec(insertTemplate(
            1, "ZGJS", "没有人", QStringLiteral("Select Name AS 姓名 from Staff_DYInfo where 1=0"))));
        auto frame = frameFor(statsFrameKind(), QStringLiteral("ZGJS"));
        frame->actSQL->trigger();
        QCOMPARE(frame->statusCount->text(), QStringLiteral("记录条数：0"));
        frame->actExcel->trigger();
        office::WorkbookReader reader;
        QVERIFY(reader.open(m_files.opened.last()));
        // The title names the statistics kind because the frame was built from statsFrameKind,
        // even for this statement.
        QCOMPARE(reader.cellText(1, 2), QStringLiteral("统计模版：没有人"));
        QCOMPARE(reader.cellText(4, 1), QStringLiteral("编号"));
        QCOMPARE(reader.cellText(4, 2), QStringLiteral("姓名"));
        // Row 5 stays empty: no numbered rows are written for an empty result.
        QCOMPARE(reader.cellText(5, 1), QString());
    }

    void screenshot() {
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        // Screenshots are made only when the variable names a folder; otherwise the test is
        // reported as skipped.
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        auto frame = frameFor(statsFrameKind(), QStringLiteral("TJXS"));
        frame->resize(1100, 700);
        frame->show();
        select(*frame, QStringLiteral("按性别"));
        frame->actSQL->trigger();
        // The short wait lets pending paint events run before the frame is grabbed.
        QTest::qWait(20);
        frame->grab().save(shots + QStringLiteral("/statisticsframe.png"));
    }
};

// QTEST_MAIN makes the application object and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestQueryFrames)
#include "tst_queryframes.moc"
