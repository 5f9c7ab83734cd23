// The base frame's shared helpers: list and record-set exports into the
// current sheet, the record-count pane, selecting by caption and the
// check-list menu.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/framebasic.h"
#include "office/fileservice.h"
#include "office/worddocument.h"
#include "office/workbook.h"

#include <QAbstractItemModelTester>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QPieSeries>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {
// Rows of a record set without a server.
class FixedRows : public RecordSource {
public:
    // Canned result handed back unchanged by every open call, so a test fills in columns and rows
    // before opening a record set on this source.
    OpenResult rows;
    OpenResult open(const QString&, const QCborMap&, const QString&) override { return rows; }
    // Writes are not exercised here; any apply call returns a default-constructed outcome.
    ApplyOutcome apply(const QString&, const QCborMap&, const QString&, const QCborArray&,
                       const QString&) override {
        return {};
    }
};
} // namespace

// Each slot uses the fixture's offline data module, its recorded messages and the recorded file
// openings, which init clears between slots.
class TestFrameBasic : public QObject, testing::ClientFixture {
    Q_OBJECT

    // Three members of one branch, by name.
    static ListView* list(QObject* owner) {
        // The tree has two columns: the name is shown as its own key, and the branch column is the
        // same fixed text for every key.
        auto* tree = new ListView;
        tree->setColumns(
            {{QStringLiteral("姓名"), [](const QString& name) { return name; }},
             {QStringLiteral("支部"), [](const QString&) { return QStringLiteral("第一支部"); }}});
        tree->setKeys({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")});
        // The tester is parented to the tree, so it checks the model for as long as the tree lives
        // and fails the running test on any inconsistency.
        auto* tester = new QAbstractItemModelTester(
            tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, tree);
        Q_UNUSED(tester);
        // The tree is tied to the caller's owner, so a tree made for one slot is disposed of when
        // that slot's owner goes out of scope.
        QObject::connect(owner, &QObject::destroyed, tree, &QObject::deleteLater);
        return tree;
    }
    // Columns are counted from 1, so sheetRow(6, 3) reads cells (6,1) to (6,3) of the current
    // sheet.
    QStringList sheetRow(int row, int columns) {
        QStringList out;
        for (int c = 1; c <= columns; ++c)
            out << m_dm->excel()->cell(row, c);
        return out;
    }

private slots:
    void initTestCase() { m_dm = offlineModule(); }
    // Cleared per slot so each slot's message counts start at zero.
    void init() { m_messages.clear(); }

    // One selected row exports them all; two export only those, numbered 1 and 2.
    void exportListView_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("names");
        // With one row selected the export behaves as if nothing were selected and writes all
        // three names; with rows 0 and 2 it writes only those, renumbered 1 and 2.
        QTest::newRow("one selected") << QList<int>{1} << QStringList{"张三", "李四", "王五"};
        QTest::newRow("two selected") << QList<int>{0, 2} << QStringList{"张三", "王五"};
    }
    void exportListView() {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, names);
        QObject owner;
        ListView* tree = list(&owner);
        for (int row : selected)
            tree->setRowSelected(row, true);
        QVERIFY(m_dm->ExcelNewSheet());
        // The second argument is the header row; data starts on the row below it, so a start of 6
        // puts the header on row 6 and the first name on row 7.
        TFrameBasic::ExportListView(tree, 6);
        QCOMPARE(sheetRow(6, 3), QStringList({"序号", "姓名", "支部"}));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(sheetRow(7 + i, 3), QStringList({QString::number(i + 1), names[i], "第一支部"}));
        // The row after the last written name stays empty, so unselected rows are not appended.
        QCOMPARE(m_dm->excel()->cell(7 + int(names.size()), 1), QString());
        QVERIFY(m_messages.shown().isEmpty()); // nothing is said before the file exists
        // Releasing with a name writes the workbook, shows the single success message and hands
        // the file to the user as the last opened path.
        m_dm->ExcelRelease(QStringLiteral("名单"));
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("数据已经成功导出到Excel！"));
        QVERIFY(m_dm->excel() == nullptr);
        QVERIFY(m_files.opened.last().endsWith(QStringLiteral(".xlsx")));
        QVERIFY(QFile::exists(m_files.opened.last()));
    }

    // Hidden fields leave no column; values as the export writes them.
    void exportDataSet() {
        FixedRows source;
        // The DY_ID column is hidden below, so only five data columns follow the sequence number.
        source.rows.rows.columns = {{QStringLiteral("DY_ID"), Value::Type::Text},
                                    {QStringLiteral("Name"), Value::Type::Text},
                                    {QStringLiteral("isLiuDong"), Value::Type::Bool},
                                    {QStringLiteral("RuDangRQ"), Value::Type::DateTime},
                                    {QStringLiteral("Per"), Value::Type::Double},
                                    {QStringLiteral("N"), Value::Type::Int}};
        source.rows.rows.rows = {
            {Value::fromText(QStringLiteral("X01-000001")), Value::fromText(QStringLiteral("张三")),
             Value::fromBool(false), Value(), Value::fromDouble(0.125), Value::fromInt(7)},
            {Value::fromText(QStringLiteral("X01-000002")), Value::fromText(QStringLiteral("李四")),
             Value::fromBool(true), Value::fromDateTime(QDateTime(QDate(2024, 5, 4), QTime(9, 30), Qt::UTC)),
             Value(), Value::fromInt(12)}};
        source.rows.hasRows = true;
        // One column info per data column, sized from the row columns so the two lists agree.
        source.rows.columns = QList<ColumnInfo>(source.rows.rows.columns.size());
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.setFieldVisible(QStringLiteral("DY_ID"), false);
        set.open();
        // The record set's current row is moved off the first row to check that the export
        // restores it afterwards.
        set.moveTo(1);
        QVERIFY(m_dm->ExcelNewSheet());
        TFrameBasic::ExportDataSet(set, 3);
        QCOMPARE(sheetRow(3, 6), QStringList({"序号", "Name", "isLiuDong", "RuDangRQ", "Per", "N"}));
        // The double 0.125 is written with two decimals as 0.13, false as 否, and the null date as
        // an empty cell.
        QCOMPARE(sheetRow(4, 6), QStringList({"1", "张三", "否", "", "0.13", "7"}));
        // The date-time is written as its date only.
        QCOMPARE(sheetRow(5, 6), QStringList({"2", "李四", "是", "2024-05-04", "", "12"}));
        QCOMPARE(set.currentRow(), 1);
        // Controls disabled during the export must be enabled again once it finishes.
        QVERIFY(!set.controlsDisabled());
        QVERIFY(m_messages.shown().isEmpty());
        m_dm->ExcelRelease();
    }

    // An export folder that cannot be written is told when the workbook is written.
    void unwritableFolderIsTold() {
        // A plain file where a folder is expected makes blocker/sub impossible to create as a
        // directory.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_dm->settings().setValue(QStringLiteral("ExportDir"), blocker.fileName() + QStringLiteral("/sub"));
        // Files opened so far, to check that the failed export hands no new file to the user.
        const qsizetype opened = m_files.opened.size();
        QObject owner;
        // The failure may surface as EAbort from any step, so the steps share one try and the
        // abort is swallowed to reach the checks.
        try {
            m_dm->ExcelNewSheet();
            TFrameBasic::ExportListView(list(&owner), 1);
            m_dm->ExcelRelease();
        } catch (const EAbort&) {
        }
        // The export folder is restored before any check, so a failing comparison cannot leave
        // later slots with the blocked folder.
        m_dm->settings().setValue(QStringLiteral("ExportDir"), m_dir.filePath(QStringLiteral("out")));
        QCOMPARE(m_files.opened.size(), opened);
        // The failure, and no word of success.
        QCOMPARE(m_messages.shown().size(), 1);
        QVERIFY(m_messages.shown().last().text.startsWith(QStringLiteral("打开Excel时出现错误！")));
    }

    // The data module's document operations: a missing template is told and
    // aborts; a filled form is written and handed to the user.
    void wordOperations() {
        // A template that does not exist throws EAbort after showing one error message, and a
        // later release reports that no document is open.
        QVERIFY_THROWS_EXCEPTION(EAbort, m_dm->WordNewDoc(m_dir.filePath(QStringLiteral("none.docx"))));
        QCOMPARE(m_messages.shown().size(), 1);
        QVERIFY(m_messages.shown()[0].text.startsWith(QStringLiteral("打开Word时出现错误！")));
        QVERIFY(!m_dm->WordRelease());

        const QString form = QCoreApplication::applicationDirPath() +
                             QStringLiteral("/FixedReport/学院毕业生党员组织关系介绍信转移登记表.docx");
        QVERIFY(m_dm->WordNewDoc(form));
        QVERIFY(m_dm->WordFillBookmark(QStringLiteral("bk_XueYuan"), QStringLiteral("计算机学院")));
        QVERIFY(m_dm->WordGotoBookmark(QStringLiteral("bk_Ins")));
        // WordInsertRows returns how many rows it inserted at the bookmark.
        QCOMPARE(m_dm->WordInsertRows(2), 2);
        QVERIFY(m_dm->WordSetCell(1, 2, 1, QStringLiteral("张三")));
        QVERIFY(m_dm->WordRelease(QStringLiteral("登记表")));
        QVERIFY(m_dm->word() == nullptr);
        const QString written = m_files.opened.last();
        QVERIFY(written.endsWith(QStringLiteral(".docx")));
        // The written file is reopened with a fresh document object, so the checks read what was
        // stored on disk, not the module's in-memory copy.
        office::WordDocument back({m_dir.path(), nullptr});
        QVERIFY(back.newDocument(written));
        // The form's first table counts 12 rows once the two inserted rows are included.
        QCOMPARE(back.tableRowCount(1), 12);
        QCOMPARE(back.cellText(1, 2, 1), QStringLiteral("张三"));
        // The bookmark's filled text is followed by the rest of its paragraph, so the school name
        // ends up prefixed to the form's title.
        QCOMPARE(back.bookmarkParagraphText(QStringLiteral("bk_XueYuan")),
                 QStringLiteral("计算机学院毕业生党员组织关系介绍信转移登记表"));
        // Still only the earlier template error: the successful steps add no message.
        QCOMPARE(m_messages.shown().size(), 1);
    }

    void selectionHelpers() {
        QObject owner;
        ListView* tree = list(&owner);
        QString pane;
        // The sink captures the local pane by reference, so it is reset at the end of the slot to
        // keep later writes away from a destroyed variable.
        setRecordCountSink([&](const QString& text) { pane = text; });
        tree->setRowSelected(0, true);
        tree->setRowSelected(2, true);
        TFrameBasic::ShowSelCount(tree);
        // The pane shows selected rows over total rows, two of three here.
        QCOMPARE(pane, QStringLiteral("选中记录条数：2/3"));
        TFrameBasic::SelectItemByCaption(QStringLiteral("李四"), tree);
        // Selecting by caption replaces the earlier selection of rows 0 and 2 with the one
        // matching row and makes it current.
        QCOMPARE(tree->selectedRows(), QList<int>{1});
        QCOMPARE(tree->currentRow(), 1);
        TFrameBasic::SelectItemByCaption(QStringLiteral("无此人"), tree);
        // An unknown caption leaves the selection as it was.
        QCOMPARE(tree->selectedRows(), QList<int>{1});
        setRecordCountSink({});
    }

    // Label styles on the slices of a chart, and the chart saved as a bitmap.
    void chartLabels_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("label");
        QTest::newRow("value") << int(TFrameBasic::LabelValue) << "3";
        // The male slice is 3 of a total of 4, so its percentage is 75.00%.
        QTest::newRow("percent") << int(TFrameBasic::LabelPercent) << "75.00%";
        QTest::newRow("title") << int(TFrameBasic::LabelTitle) << "男";
        QTest::newRow("title and percent") << int(TFrameBasic::LabelTitlePercent) << "男 75.00%";
        QTest::newRow("title and value") << int(TFrameBasic::LabelTitleValue) << "男 3";
    }
    void chartLabels() {
        QFETCH(int, style);
        QFETCH(QString, label);
        auto* series = new QPieSeries;
        series->append(QStringLiteral("男"), 3);
        series->append(QStringLiteral("女"), 1);
        QChartView view;
        view.chart()->addSeries(series);
        // A chart whose labels were never styled reports the value style.
        QCOMPARE(TFrameBasic::labelStyle(&view), int(TFrameBasic::LabelValue));
        // Applying a style that includes the title first checks that switching to another style
        // afterwards keeps the slice's title intact.
        TFrameBasic::applyLabelStyle(&view, TFrameBasic::LabelTitleValue); // the title is kept across styles
        TFrameBasic::applyLabelStyle(&view, style);
        QCOMPARE(series->slices().at(0)->label(), label);
        // The style read back from the chart matches the one applied.
        QCOMPARE(TFrameBasic::labelStyle(&view), style);
    }
    // Bars show the same texts, each over its own bar, titled by its category.
    void barLabels() {
        auto* set = new QBarSet(QStringLiteral("人数"));
        *set << 3 << 1;
        auto* series = new QBarSeries;
        series->append(set);
        QChartView view;
        // The view is given a size so that bars and their labels have room to be laid out.
        view.resize(400, 300);
        view.chart()->addSeries(series);
        auto* axis = new QBarCategoryAxis;
        axis->append({QStringLiteral("男"), QStringLiteral("女")});
        view.chart()->addAxis(axis, Qt::AlignBottom);
        series->attachAxis(axis);
        TFrameBasic::applyLabelStyle(&view, TFrameBasic::LabelTitlePercent);
        // The bar set totals 4, so the bars read 3/4 = 75.00% and 1/4 = 25.00%, each titled by its
        // axis category.
        QCOMPARE(TFrameBasic::barLabels(&view), QStringList({"男 75.00%", "女 25.00%"}));
        // A picture is saved only when the screenshot folder is set, and waiting a short while
        // lets the shown view paint first.
        if (const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS"); !shots.isEmpty()) {
            view.show();
            QTest::qWait(50);
            view.grab().save(shots + QStringLiteral("/barlabels.png"));
        }
        // Switching back to values drops both title and percentage.
        TFrameBasic::applyLabelStyle(&view, TFrameBasic::LabelValue);
        QCOMPARE(TFrameBasic::barLabels(&view), QStringList({"3", "1"}));
    }
    void chartPicture() {
        QChartView view;
        view.resize(300, 200);
        // The save dialog is answered with a path without suffix, which is saved as chart.bmp.
        m_files.saveAnswers = {m_dir.filePath(QStringLiteral("chart"))};
        QVERIFY(TFrameBasic::saveChartPicture(&view, nullptr));
        QCOMPARE(m_files.asked.last(), QStringLiteral("保存图片"));
        // The saved picture must load back as a bitmap.
        QImage saved(m_dir.filePath(QStringLiteral("chart.bmp")), "BMP");
        QVERIFY(!saved.isNull());
        // The file is the one the dialog named (and asked about), never
        // another name made up after it closed.
        m_files.saveAnswers = {m_dir.filePath(QStringLiteral("chart.bild"))};
        QVERIFY(TFrameBasic::saveChartPicture(&view, nullptr));
        QVERIFY(!QImage(m_dir.filePath(QStringLiteral("chart.bild")), "BMP").isNull());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("chart.bild.bmp"))));
        // An empty answer stands for a cancelled dialog, and the save then reports failure.
        m_files.saveAnswers = {QString()}; // cancelled
        QVERIFY(!TFrameBasic::saveChartPicture(&view, nullptr));
    }

    // 全选, 全不选, 反选, 勾选加亮的行.
    void checkListCommands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("checks");
        // Command 0 checks every row, 1 unchecks every row, 2 inverts the start state 101 into
        // 010, and 3 checks only the highlighted row 2 while unchecking the others.
        QTest::newRow("all") << 0 << "111";
        QTest::newRow("none") << 1 << "000";
        QTest::newRow("invert") << 2 << "010";
        QTest::newRow("highlighted") << 3 << "001";
    }
    void checkListCommands() {
        QFETCH(int, command);
        QFETCH(QString, checks);
        QObject owner;
        ListView* tree = list(&owner);
        // Check states can only be set once the model is made checkable.
        tree->listModel()->setCheckable(true);
        const Qt::CheckState start[] = {Qt::Checked, Qt::Unchecked, Qt::Checked};
        for (int i = 0; i < 3; ++i)
            tree->model()->setData(tree->model()->index(i, 0), start[i], Qt::CheckStateRole);
        // Row 2 is the only highlighted row, which the highlighted command uses.
        tree->setRowSelected(2, true);
        TFrameBasic::applyCheckListCommand(tree, command);
        QString got;
        for (int i = 0; i < 3; ++i)
            got += tree->model()->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? u'1' : u'0';
        QCOMPARE(got, checks);
    }
};

QTEST_MAIN(TestFrameBasic)
#include "tst_framebasic.moc"
