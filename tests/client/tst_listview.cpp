// The program's list mechanism: the key model with computed cells, sorting
// by the model (directions, kept selection), rows added, removed, refreshed
// and dragged, check boxes, marks, and columns over a record set.
#include "data/listview.h"
#include "data/recordset.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

// The texts of a small list, by key; columns read them when shown.
struct Table {
    QHash<QString, QStringList> rows;
    int reads = 0;

    QList<ListViewColumn> columns(QSet<int> numeric = {}) {
        QList<ListViewColumn> out;
        for (int c = 0; c < 2; ++c)
            out.push_back({QStringLiteral("列%1").arg(c),
                           [this, c](const QString& key) {
                               ++reads;
                               return rows.value(key).value(c);
                           },
                           numeric.contains(c)});
        return out;
    }
};

QStringList column(const ListView& list, int c) {
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.text(r, c);
    return out;
}

// A list over the table, filled with its keys in the given order.
void fill(ListView& list, Table& table, const QList<std::pair<const char*, const char*>>& rows,
          QSet<int> numeric = {}) {
    QStringList keys;
    for (const auto& [first, second] : rows) {
        const QString key = QString::fromLatin1(first);
        table.rows.insert(key, {key, QString::fromLatin1(second)});
        keys << key;
    }
    list.setColumns(table.columns(std::move(numeric)));
    list.setKeys(keys);
}

} // namespace

class TestListView : public QObject {
    Q_OBJECT
private slots:
    void sortingAndFinding() {
        ListView list;
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Table table;
        fill(list, table, {{"beta", "10"}, {"Alpha", "9"}, {"gamma", ""}, {"alpha2", "2"}}, {1});
        list.sortBy(1); // the first click sorts descending
        QCOMPARE(column(list, 1), QStringList({"10", "9", "2", ""}));
        QCOMPARE(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        list.sortBy(1); // the same header again: the other way
        QCOMPARE(column(list, 1), QStringList({"", "2", "9", "10"}));
        QCOMPARE(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
        list.sortBy(0); // each column keeps its own direction
        QCOMPARE(column(list, 0), QStringList({"gamma", "beta", "alpha2", "Alpha"}));
        list.sortBy(0);
        QCOMPARE(column(list, 0), QStringList({"Alpha", "alpha2", "beta", "gamma"}));
        // Sorting keeps the selected rows and the current one, unannounced.
        list.setCurrentRow(2); // beta
        list.setRowSelected(3, true);
        QSignalSpy changes(&list, &ListView::selectedRowsChanged);
        QSignalSpy moves(&list, &ListView::currentRowChanged);
        list.sortBy(0);
        QCOMPARE(column(list, 0), QStringList({"gamma", "beta", "alpha2", "Alpha"}));
        QCOMPARE(list.key(list.currentRow()), QStringLiteral("beta"));
        QCOMPARE(list.selectedRows(), QList<int>({0, 1}));
        QCOMPARE(changes.size() + moves.size(), 0);
        list.sortBy(0);
        QCOMPARE(FindListItem(&list, QStringLiteral(" beta ")), 2);
        QCOMPARE(FindListItem(&list, QStringLiteral("BETA")), -1);
    }

    // A header click sorts; numbers that read the same keep their order (a
    // text "1.0" is neither before nor after "1"), so a sort is repeatable.
    void headerClickSortsByNumber() {
        ListView list;
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Table table;
        fill(list, table, {{"a", "1.0"}, {"b", " 3"}, {"c", "1"}, {"d", "x"}, {"e", ""}, {"f", "-2"}}, {1});
        QHeaderView* header = list.header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(column(list, 0), QStringList({"b", "a", "c", "d", "e", "f"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 1);
        list.sortBy(1);
        QCOMPARE(column(list, 0), QStringList({"f", "d", "e", "a", "c", "b"}));
        // A list filled anew shows no sort mark.
        list.setKeys({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")});
        QVERIFY(!header->isSortIndicatorShown());
        // A list that keeps its order ignores header clicks.
        list.setSortable(false);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        QCOMPARE(column(list, 0), QStringList({"a", "c", "b"}));
        QVERIFY(!header->isSortIndicatorShown());
    }

    // The sort mark points up for ascending and down for descending, as the
    // desktops do. The mark is what a sorted header draws beyond an unsorted
    // one; an upward triangle widens from its tip at the top.
    void sortArrowPointsUpWhenAscending() {
        ListView list;
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Table table;
        fill(list, table, {{"a", "1"}, {"b", "2"}});
        QHeaderView* header = list.header();
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter); // the caption stays put
        const QRect section(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());
        header->setSortIndicatorShown(false);
        const QImage plain = header->grab(section).toImage();
        // Widths of the mark's rows, from top to bottom.
        const auto markRows = [&] {
            const QImage sorted = header->grab(section).toImage();
            QList<int> widths;
            for (int y = 0; y < sorted.height(); ++y) {
                int width = 0;
                for (int x = 0; x < sorted.width(); ++x)
                    width += sorted.pixel(x, y) != plain.pixel(x, y);
                if (width > 0) widths << width;
            }
            return widths;
        };
        list.sortBy(1); // descending
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        const QList<int> descending = markRows();
        QVERIFY2(descending.size() >= 2, "no sort mark drawn");
        QVERIFY2(descending.first() > descending.last(), "descending mark does not point down");
        list.sortBy(1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        const QList<int> ascending = markRows();
        QVERIFY2(ascending.size() >= 2, "no sort mark drawn");
        QVERIFY2(ascending.first() < ascending.last(), "ascending mark does not point up");
    }

    // After a sort the list shows the row the user chose, where it went, else
    // its top: a row that is only current (the first one after loading) does
    // not pull the list away from the top, nor does where the user had scrolled.
    void sortShowsTheChosenRowOrTheTop_data() {
        QTest::addColumn<int>("current"); // -1: none
        QTest::addColumn<bool>("chosen"); // the current row is selected
        QTest::newRow("no current row") << -1 << false;
        QTest::newRow("current, not chosen") << 0 << false;
        QTest::newRow("chosen at the top") << 0 << true;
        QTest::newRow("chosen further down") << 150 << true;
    }
    void sortShowsTheChosenRowOrTheTop() {
        QFETCH(int, current);
        QFETCH(bool, chosen);
        ListView list;
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Table table;
        QList<QByteArray> texts;
        for (int i = 0; i < 200; ++i)
            texts << QByteArray::number(i) + ' ' + QByteArray::number(i * 37 % 200);
        QList<std::pair<const char*, const char*>> rows;
        for (const QByteArray& t : std::as_const(texts))
            rows.push_back(std::make_pair(t.constData(), t.constData() + t.indexOf(" ") + 1));
        fill(list, table, rows, {1});
        const QString key = current < 0 ? QString() : list.key(current);
        if (current >= 0)
            list.setCurrentRow(current,
                               chosen ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
        list.sortBy(1);
        if (chosen)
            QVERIFY(list.viewport()->rect().contains(list.rowRect(list.rowOfKey(key))));
        else
            QCOMPARE(list.verticalScrollBar()->value(), 0);
    }

    // A sorted column shows its whole caption beside the sort mark, whether
    // it was fitted to short values or given a narrow width.
    void sortedHeaderShowsItsCaption() {
        ListView list;
        list.resize(500, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Table table;
        QList<ListViewColumn> columns = table.columns({0});
        columns[0].caption = QStringLiteral("年龄");
        columns[1].caption = QStringLiteral("出生日期");
        columns[1].width = 12;
        table.rows = {{QStringLiteral("a"), {QStringLiteral("9"), QString()}},
                      {QStringLiteral("b"), {QStringLiteral("12"), QString()}}};
        list.setColumns(columns);
        list.setKeys({QStringLiteral("a"), QStringLiteral("b")});
        QHeaderView* header = list.header();
        for (int c = 0; c < 2; ++c) {
            list.sortBy(c);
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(columns[c].caption)
                                    .arg(header->sectionSize(c))
                                    .arg(header->sectionSizeHint(c))));
        }
    }

    // Lists built anew for every use share their directions for the run.
    void sharedDirectionsOutliveTheList() {
        QSet<int> directions;
        Table table;
        {
            ListView first;
            first.shareSortDirections(&directions);
            fill(first, table, {{"b", ""}, {"a", ""}, {"c", ""}});
            first.sortBy(0);
            QCOMPARE(column(first, 0), QStringList({"c", "b", "a"}));
        }
        ListView second;
        second.shareSortDirections(&directions);
        fill(second, table, {{"b", ""}, {"a", ""}, {"c", ""}});
        QVERIFY(second.sortsAscending(0));
        second.sortBy(0);
        QCOMPARE(column(second, 0), QStringList({"a", "b", "c"}));
        ListView own; // a list with its own directions starts descending
        fill(own, table, {{"b", ""}, {"a", ""}});
        QVERIFY(!own.sortsAscending(0));
    }

    // Filling hands over keys: the cells of rows that are not shown are not
    // computed, and a refreshed row is computed again when shown.
    void cellsAreComputedWhenShown() {
        ListView list;
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Table table;
        QStringList keys;
        for (int i = 0; i < 20000; ++i) {
            const QString key = QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
            table.rows.insert(key, {key, QString::number(i % 97)});
            keys << key;
        }
        list.setColumns(table.columns({1}));
        table.reads = 0;
        list.setKeys(keys);
        QCOMPARE(list.rowCount(), 20000);
        QVERIFY2(table.reads <= 2 * 1000, qPrintable(QString::number(table.reads)));

        QSignalSpy changed(list.listModel(), &QAbstractItemModel::dataChanged);
        table.rows[QStringLiteral("K00005")][1] = QStringLiteral("changed");
        list.listModel()->refreshRow(5);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 5);
        QCOMPARE(changed[0][1].toModelIndex().row(), 5);
        QCOMPARE(changed[0][1].toModelIndex().column(), 1);
        QCOMPARE(list.text(5, 1), QStringLiteral("changed"));
    }

    void rowsAddedAndRemoved() {
        ListView list;
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Table table;
        fill(list, table, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
        list.selectOnly(2);
        table.rows.insert(QStringLiteral("n"), {QStringLiteral("n"), QStringLiteral("9")});
        QCOMPARE(list.listModel()->appendKey(QStringLiteral("n")), 3);
        list.listModel()->insertKey(0, QStringLiteral("n"));
        QCOMPARE(column(list, 1), QStringList({"9", "1", "2", "3", "9"}));
        QCOMPARE(list.selectedRows(), QList<int>{3}); // the selection stays on its row
        QCOMPARE(list.rowOfKey(QStringLiteral("n")), 0);
        list.listModel()->removeRowAt(0);
        list.listModel()->removeRowAt(list.rowOfKey(QStringLiteral("b")));
        QCOMPARE(list.listModel()->keys(), QStringList({"a", "c", "n"}));
        QCOMPARE(list.key(list.currentRow()), QStringLiteral("c"));
        list.listModel()->removeRowAt(7); // out of range: nothing
        QCOMPARE(list.rowCount(), 3);
    }

    // The roster's drag: the dragged row lands before the target and is the
    // one selected row; refused unless exactly one row is selected.
    void moveRow_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("landed");
        QTest::newRow("down") << QList<int>{0} << 0 << 3 << true << "bcade" << 2;
        QTest::newRow("up") << QList<int>{4} << 4 << 1 << true << "aebcd" << 1;
        QTest::newRow("onto the next row") << QList<int>{1} << 1 << 2 << true << "abcde" << 1;
        QTest::newRow("onto itself") << QList<int>{2} << 2 << 2 << false << "abcde" << -1;
        QTest::newRow("two selected") << QList<int>{0, 1} << 0 << 3 << false << "abcde" << -1;
        QTest::newRow("none selected") << QList<int>{} << 0 << 3 << false << "abcde" << -1;
    }
    void moveRow() {
        QFETCH(QList<int>, selected);
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(bool, moved);
        QFETCH(QString, order);
        QFETCH(int, landed);
        ListView list;
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setRowDragEnabled(true);
        Table table;
        fill(list, table, {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}});
        for (int r : selected)
            list.setRowSelected(r, true);
        QSignalSpy rowMoved(&list, &ListView::rowMoved);
        QCOMPARE(list.moveRow(dragged, target), moved);
        QCOMPARE(list.listModel()->keys().join(QString()), order);
        QCOMPARE(rowMoved.size(), moved ? 1 : 0);
        if (moved) {
            QCOMPARE(list.selectedRows(), QList<int>{landed});
            QCOMPARE(list.currentRow(), landed);
        }
    }

    // Check boxes and marks are the rows' own, and follow them in a sort.
    void checksAndMarks() {
        ListView list;
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Table table;
        fill(list, table, {{"b", ""}, {"a", ""}, {"c", ""}});
        ListModel* model = list.listModel();
        model->setMark([](const QString& key) { return key == u"a"; });
        QCOMPARE(model->index(1, 0).data(ListModel::MarkRole).toBool(), true);
        QVERIFY(!model->index(1, 0).data(Qt::CheckStateRole).isValid());
        model->setCheckable(true);
        QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        list.sortBy(0);
        list.sortBy(0); // ascending: a b c
        QCOMPARE(model->keys(), QStringList({"a", "b", "c"}));
        QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!model->isChecked(0) && !model->isChecked(2));
        QVERIFY(model->isMarked(0) && !model->isMarked(1));
        QCOMPARE(model->index(2, 1).data(ListModel::KeyRole).toString(), QStringLiteral("c"));
    }

    // Columns over a record set find the row by its key field, and show
    // nothing once the set is closed.
    void columnsOverARecordSet() {
        struct Source : RecordSource {
            OpenResult open(const QString&, const QCborMap&, const QString&) override {
                OpenResult r;
                r.hasRows = true;
                r.rows.columns = {{QStringLiteral("DY_ID"), Value::Type::Text},
                                  {QStringLiteral("Name"), Value::Type::Text}};
                r.columns = {{QStringLiteral("text"), 10, true}, {QStringLiteral("text"), 10, true}};
                r.rows.rows = {
                    {Value::fromText(QStringLiteral("X1")), Value::fromText(QStringLiteral("张三"))},
                    {Value::fromText(QStringLiteral("X2")), Value::fromText(QStringLiteral("李四"))}};
                return r;
            }
            ApplyOutcome apply(const QString&, const QCborMap&, const QString&, const QCborArray&,
                               const QString&) override {
                return {};
            }
        } source;
        RecordSet set(QStringLiteral("CDS_T"), QStringLiteral("DSP_T"), &source);
        set.open();
        ListView list;
        QAbstractItemModelTester tester(list.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setColumns({ListViewColumn::ofField(QStringLiteral("编号"), set, QStringLiteral("DY_ID"),
                                                 QStringLiteral("DY_ID")),
                         ListViewColumn::ofField(QStringLiteral("姓名"), set, QStringLiteral("DY_ID"),
                                                 QStringLiteral("Name"))});
        list.setKeys({QStringLiteral("X2"), QStringLiteral("X9"), QStringLiteral("X1")});
        QCOMPARE(column(list, 1), QStringList({"李四", "", "张三"}));
        QCOMPARE(list.listModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
        set.close();
        QCOMPARE(list.text(0, 1), QString());
    }
};

QTEST_MAIN(TestListView)
#include "tst_listview.moc"
