// The record-set layer on rows of a scripted source: fields, the edit cycle,
// the change log and what it sends, locating, bound views and controls.
#include "data/catalogue.h"
#include "data/dateedit.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "data/recordsetbinder.h"
#include "data/recordsetmodel.h"
#include "data/services.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

// Wraps UTF-8 literals so test rows and expected values can be written with Chinese text directly.
Value text(const char* t) {
    return Value::fromText(QString::fromUtf8(t));
}
// Builds a midnight UTC date-time, the form that stored dates and typed dates are compared
// against.
Value day(int y, int m, int d) {
    return Value::fromDateTime(QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC));
}

// Answers opens with a fixed member table and records what is applied,
// with the identifier; while lose is set, the answer never comes.
class ScriptedSource : public RecordSource {
public:
    // The answer to every open. rows.rows holds the column names, the value types and three data
    // rows. rows.columns gives table info for each column in the same order: type name, width and
    // required. The empty last entry leaves DZB_ID without table info, which fieldsAndDisplay
    // checks as not in the table.
    OpenResult rows;
    // Each apply call appends its batch here, including calls that then throw, so tests can index
    // batches by call order.
    QList<QCborArray> applied;
    // Runs parallel to applied: ids[i] is the identifier that came with applied[i].
    QStringList ids;
    // Returned by every apply that does not throw. Tests assign it before applyUpdates to script
    // row failures and values handed back.
    ApplyOutcome outcome;
    bool lose = false;

    ScriptedSource() {
        // Seven columns. The width of 10 on DY_ID and Name is what the byte-length tests measure
        // against.
        rows.rows.columns = {{QStringLiteral("SN"), Value::Type::Int},
                             {QStringLiteral("DY_ID"), Value::Type::Text},
                             {QStringLiteral("Name"), Value::Type::Text},
                             {QStringLiteral("ChuShengRQ"), Value::Type::DateTime},
                             {QStringLiteral("XSPer_YuSen"), Value::Type::Double},
                             {QStringLiteral("isLiuDong"), Value::Type::Bool},
                             {QStringLiteral("DZB_ID"), Value::Type::Text}};
        rows.columns = {{QStringLiteral("serial"), 0, false},
                        {QStringLiteral("text"), 10, true},
                        {QStringLiteral("text"), 10, true},
                        {QStringLiteral("datetime"), 0, false},
                        {QStringLiteral("float"), 0, false},
                        {QStringLiteral("boolean"), 0, false},
                        {}};
        // Row 1 has a null date and share, and row 2 a null flag and branch. These give the
        // empty-value cases for display, age, lookup and binding.
        rows.rows.rows = {
            {Value::fromInt(1), text("X01-000001"), text("张三"), day(2000, 1, 1), Value::fromDouble(12.34),
             Value::fromBool(false), text("S01-0001")},
            {Value::fromInt(2), text("X01-000002"), text("李四"), Value(), Value(), Value::fromBool(true),
             text("S01-0002")},
            {Value::fromInt(3), text("X01-000003"), text("Wang"), day(1990, 6, 15), Value::fromDouble(100),
             Value(), Value()},
        };
        rows.hasRows = true;
        rows.table = QStringLiteral("Stud_DYInfo");
        rows.key = {QStringLiteral("DY_ID")};
    }
    // Ignores every argument, so any set opened on this source gets the same rows whatever its own
    // name or parameters.
    OpenResult open(const QString&, const QCborMap&, const QString&) override { return rows; }
    ApplyOutcome apply(const QString&, const QCborMap&, const QString&, const QCborArray& changes,
                       const QString& applyId) override {
        // Recording comes before the possible throw, so a batch whose answer is lost still shows
        // up in applied and ids.
        applied << changes;
        ids << applyId;
        // Simulates a connection that drops after the batch was handed over, the case
        // identifierFollowsTheChanges depends on.
        if (lose) throw ConnectionError(QStringLiteral("与服务器的连接已断开"));
        return outcome;
    }
};

// Types text as key presses, one character at a time (also where no key
// code exists for it).
void type(QWidget* widget, const QString& text) {
    // Sends key presses with key code 0 that carry the character only as event text, so Chinese
    // characters reach the widget the same way ASCII does; no release events are sent.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Reduces a sent batch to its "kind" strings in order, so tests can check which deletes, updates
// and inserts went out and in what sequence.
QStringList kinds(const QCborArray& changes) {
    QStringList out;
    for (const QCborValue& c : changes)
        out << c.toMap().value(QStringLiteral("kind")).toString();
    return out;
}

} // namespace

// Each slot builds its own source and set. Only the clock and the message service are shared,
// installed once for the whole run.
class TestRecordSet : public QObject {
    Q_OBJECT
    FixedClock m_clock{QDate(2020, 1, 2)};
    ScriptedMessageService m_messages;

private slots:
    // The fixed clock makes today 2020-01-02 for every test. catalogueAgeAndLookup moves it and
    // puts it back, so later tests see the same date.
    void initTestCase() {
        installClock(&m_clock);
        installMessageService(&m_messages);
    }

    void fieldsAndDisplay() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.setFieldHint(QStringLiteral("Name"), [] {
            FieldHint h;
            h.caption = QStringLiteral("姓名");
            return h;
        }());
        set.open();
        // Field names match regardless of case: "name" finds Name at column 2.
        QCOMPARE(set.rowCount(), 3);
        QCOMPARE(set.fieldIndex(u"name"), 2);
        const FieldDef& name = set.field(2);
        // Width and required come from the source's table info for the column, not from the hint.
        QCOMPARE(name.width, 10);
        QVERIFY(name.required);
        // The hint's caption becomes the field's label.
        QCOMPARE(name.label(), QStringLiteral("姓名"));
        QVERIFY(set.field(0).serial);
        QVERIFY(!set.field(6).inTable); // a joined column
        // Dates show as year-month-day. The share column shows two decimals and a percent sign, so
        // 12.34 gives "12.34%" and 100 gives "100.00%". A null value shows as an empty string.
        QCOMPARE(set.displayText(0, 3), QStringLiteral("2000-01-01"));
        QCOMPARE(set.displayText(0, 4), QStringLiteral("12.34%"));
        QCOMPARE(set.displayText(2, 4), QStringLiteral("100.00%"));
        QCOMPARE(set.displayText(1, 3), QString());
        // value with only a name reads the current row, which is row 0 right after open.
        QCOMPARE(set.value(u"DY_ID"), text("X01-000001"));
    }

    // Values that do not fit are refused, never cut; required fields block Post.
    void editRules_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // Name has width 10. Five double-byte characters are exactly 10 bytes and are accepted;
        // one more ASCII letter makes 11 and is refused; ten ASCII letters fit exactly.
        QTest::newRow("ten bytes of GBK") << "Name"
                                          << "欧阳修文字" << true;
        QTest::newRow("eleven bytes") << "Name"
                                      << "欧阳修文字a" << false;
        QTest::newRow("ascii at the width") << "Name"
                                            << "abcdefghij" << true;
        QTest::newRow("a date") << "ChuShengRQ"
                                << "2001-2-3" << true;
        // February 30 is no date, so the text is refused rather than rolled over into March.
        QTest::newRow("no date") << "ChuShengRQ"
                                 << "2001-02-30" << false;
        QTest::newRow("a share") << "XSPer_YuSen"
                                 << "0.5" << true;
        QTest::newRow("not a number") << "XSPer_YuSen"
                                      << "half" << false;
    }
    // Each row checks that setText either stores the value or throws a DataError carrying a
    // message, and that a refused value leaves the field as it was.
    void editRules() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        set.edit();
        const Value before = set.value(field);
        bool refused = false;
        try {
            set.setText(field, typed);
        } catch (const DataError& e) {
            refused = true;
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(!refused, accepted);
        if (refused) QCOMPARE(set.value(field), before);
    }

    // The letter record cuts what does not fit, at whole characters.
    void cutsOverlongTextWhereAsked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("fits") << "欧阳修文字"
                              << "欧阳修文字";
        // Six double-byte characters are 12 bytes; the cut keeps the first five, which is 10
        // bytes.
        QTest::newRow("two bytes over") << "欧阳修文字多"
                                        << "欧阳修文字";
        // The nine letters are 9 bytes and the character after them takes 2 more, making 11. The
        // cut stops at 9 bytes rather than split that character.
        QTest::newRow("a double-byte character is not split") << "abcdefghi欧"
                                                              << "abcdefghi";
    }
    void cutsOverlongTextWhereAsked() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ScriptedSource source;
        // Same source, but this set is told to cut overlong text instead of refusing it.
        RecordSet set(QStringLiteral("CDS_Report"), QStringLiteral("DSP_Report"), &source);
        set.setCutsOverlongText(true);
        set.open();
        set.edit();
        set.setText(u"Name", typed);
        QCOMPARE(set.value(u"Name").text(), stored);
    }

    void requiredFieldBlocksPost() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        set.append();
        set.setValue(u"DY_ID", text("X01-000009"));
        try {
            // DY_ID is set but the required Name is not, so post must throw with a message naming
            // the field.
            set.post();
            QFAIL("posted without a name");
        } catch (const DataError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Name")), qPrintable(e.message()));
        }
        // After the failed post the new row is still in insert state and can be completed.
        QCOMPARE(set.state(), RecordSet::State::Insert);
        // An empty text is no value.
        set.setText(u"Name", QString());
        QVERIFY_THROWS_EXCEPTION(DataError, set.post());
        set.setText(u"Name", QStringLiteral("赵六"));
        set.post();
        QCOMPARE(set.state(), RecordSet::State::Browse);
        // A successful post adds the row to the set, making 4, before anything is applied.
        QCOMPARE(set.rowCount(), 4);
        // The serial is the server's: not required of a new row.
        QVERIFY(set.value(u"SN").isNull());
    }

    void cancelRestores() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        set.moveTo(1);
        set.edit();
        set.setText(u"Name", QStringLiteral("改名"));
        // cancel drops the unposted edit: the name returns to the value read and no change is
        // logged.
        set.cancel();
        QCOMPARE(set.value(u"Name"), text("李四"));
        QVERIFY(!set.hasChanges());
        set.append();
        // Cancelling an append removes the new row again and moves back to the previous current
        // row.
        set.cancel();
        QCOMPARE(set.rowCount(), 3);
        QCOMPARE(set.currentRow(), 1); // where it was before the append
        QVERIFY(!set.hasChanges());
    }

    // Each kind of change goes out with what the server needs to find the row
    // as it was read; the log stays when any row fails.
    void changeLogAndApply() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        set.moveTo(0);
        set.edit();
        set.setText(u"Name", QStringLiteral("张三丰"));
        set.next(); // moving on posts the edit
        QCOMPARE(set.rowStatus(0), RecordSet::RowStatus::Modified);
        // The value as read is kept beside the edited one. It is what the update later sends as
        // "original".
        QCOMPARE(set.originalValue(0, 2), text("张三"));
        set.moveTo(2);
        set.remove();
        set.append();
        set.setValue(u"DY_ID", text("X01-000004"));
        set.setValue(u"Name", text("新人"));
        set.post();
        // Three changes in the log: one update, one delete and one insert.
        QCOMPARE(set.changeCount(), 3);

        // The test reads the first member as the number of failed rows and the second as their
        // messages. applyUpdates returns that count.
        source.outcome = {1, {QStringLiteral("第1行：记录已被其他用户修改或删除")}, {}};
        QCOMPARE(set.applyUpdates(), 1);
        // With one row failing, the whole log stays, including the changes that did not fail.
        QCOMPARE(set.changeCount(), 3);
        QCOMPARE(set.applyMessages().size(), 1);
        const QCborArray sent = source.applied.last();
        // The batch goes out grouped by kind: delete, then update, then insert. The changes were
        // made in the order update, delete, insert.
        QCOMPARE(kinds(sent), QStringList({"delete", "update", "insert"}));
        const QCborMap update = sent.at(1).toMap();
        QCOMPARE(update.value(QStringLiteral("values")).toMap().keys().size(), 1); // only the changed field
        QCOMPARE(update.value(QStringLiteral("original")).toMap().value(QStringLiteral("Name")).toString(),
                 QStringLiteral("张三"));
        const QCborMap insert = sent.at(2).toMap().value(QStringLiteral("values")).toMap();
        QVERIFY(!insert.contains(QStringLiteral("SN")));         // the server's serial
        QVERIFY(!insert.contains(QStringLiteral("DZB_ID")));     // not a column of the table
        QVERIFY(!insert.contains(QStringLiteral("ChuShengRQ"))); // null

        // No failures this time. The third member holds 77, which ends up as the SN of the
        // appended row, the last row of the set.
        source.outcome = {0, {}, {77}};
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(set.changeCount(), 0);
        QCOMPARE(set.value(set.rowCount() - 1, 0), Value::fromInt(77));
        // The log is empty after success, so this apply returns 0 without calling the source. That
        // is why only 2 batches were recorded.
        QCOMPARE(set.applyUpdates(), 0); // nothing left to send
        QCOMPARE(source.applied.size(), 2);
    }

    // Changes whose answer never came go out again with the identifier they
    // had, so the server can tell it stored them already; changed further,
    // cancelled, or once answered, the same changes are a batch of their own.
    // A snapshot restored after an apply gives its changes back with that
    // apply's identifier: the commit that took them may have gone through.
    void identifierFollowsTheChanges() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        // Appends a row with the same DY_ID each time and only the name varying, so batches come
        // out identical whenever the name repeats.
        auto appendRow = [&](const QString& name) {
            set.append();
            set.setText(u"DY_ID", QStringLiteral("X01-000009"));
            set.setText(u"Name", name);
            set.post();
        };
        // Makes the source throw during one apply and expects applyUpdates to pass the
        // ConnectionError on.
        auto lost = [&] {
            source.lose = true;
            QVERIFY_THROWS_EXCEPTION(ConnectionError, set.applyUpdates());
            source.lose = false;
        };
        appendRow(QStringLiteral("甲"));
        lost();
        lost();
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(source.ids.size(), 3);
        // The row with 甲 is lost twice and then answered. All three calls carry the same,
        // non-empty identifier.
        QVERIFY(!source.ids[0].isEmpty());
        QCOMPARE(source.ids[1], source.ids[0]);
        QCOMPARE(source.ids[2], source.ids[0]);

        appendRow(QStringLiteral("乙"));
        lost();
        appendRow(QStringLiteral("丙"));
        QCOMPARE(set.applyUpdates(), 0);
        // The batch holding only 乙 was lost. Adding 丙 changes the pending changes, so the next
        // apply carries a new identifier.
        QVERIFY(source.ids[4] != source.ids[3]);

        appendRow(QStringLiteral("丁"));
        lost();
        // cancelUpdates drops the lost 丁 row. Recreating it gives identical changes, applied[6]
        // equal to applied[5], but under a new identifier.
        set.cancelUpdates();
        appendRow(QStringLiteral("丁"));
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(source.applied[6], source.applied[5]);
        QVERIFY(source.ids[6] != source.ids[5]);
        appendRow(QStringLiteral("丁")); // the same row once more, on purpose
        // After an answered apply, identical changes again go out under a fresh identifier.
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(source.applied[7], source.applied[6]);
        QVERIFY(source.ids[7] != source.ids[6]);

        set.moveTo(0);
        set.edit();
        set.setText(u"Name", QStringLiteral("戊"));
        // The snapshot holds the pending name change. It is applied as ids[8], then restored, and
        // the next apply reuses ids[8].
        const RecordSet::Snapshot pending = set.snapshot();
        QCOMPARE(set.applyUpdates(), 0);
        set.restore(pending);
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(source.ids[9], source.ids[8]);
    }

    void cancelUpdatesRestoresEverything() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        // Reads Name, column 2, of every row in the current order.
        auto names = [&] {
            QStringList out;
            for (int r = 0; r < set.rowCount(); ++r)
                out << set.value(r, 2).text();
            return out;
        };
        const QStringList before = names();
        set.moveTo(1);
        set.edit();
        set.setText(u"Name", QStringLiteral("甲"));
        set.post();
        set.moveTo(0);
        set.remove();
        set.moveTo(1);
        set.remove();
        set.append();
        set.setText(u"DY_ID", QStringLiteral("X01-000005"));
        set.setText(u"Name", QStringLiteral("乙"));
        // One call undoes a posted edit, two deletes and an unposted append. Rows come back in
        // their read order with their read values.
        set.cancelUpdates();
        QCOMPARE(names(), before);
        QVERIFY(!set.hasChanges());
    }

    // A snapshot taken with changes pending comes back whole after the set
    // applied more (as a rolled-back transaction leaves it); a set that was
    // closed at the snapshot is closed again.
    void snapshotRestoresRowsAndChangeLog() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        set.moveTo(0);
        set.edit();
        set.setText(u"Name", QStringLiteral("甲"));
        const RecordSet::Snapshot before = set.snapshot(); // posts the edit
        // A change count of 1 shows that taking the snapshot put the edit into the log.
        QCOMPARE(set.changeCount(), 1);
        set.moveTo(2);
        set.remove();
        set.append();
        set.setText(u"DY_ID", QStringLiteral("X01-000009"));
        set.setText(u"Name", QStringLiteral("乙"));
        // The update, the delete and the insert are applied together, leaving the log empty.
        QCOMPARE(set.applyUpdates(), 0);
        QVERIFY(!set.hasChanges());
        // restore brings back the rows, values, change log and current row of the snapshot,
        // dropping the applied delete and insert.
        set.restore(before);
        QCOMPARE(set.rowCount(), 3);
        QCOMPARE(set.value(0, 2).text(), QStringLiteral("甲"));
        QCOMPARE(set.value(2, 2).text(), QStringLiteral("Wang"));
        QCOMPARE(set.changeCount(), 1);
        QCOMPARE(set.currentRow(), 0);
        source.applied.clear();
        QCOMPARE(set.applyUpdates(), 0); // the edit goes out again, alone
        QCOMPARE(kinds(source.applied.value(0)), QStringList{QStringLiteral("update")});

        // A second set on the same source, snapshotted before it was ever opened.
        RecordSet closed(QStringLiteral("CDS_Other"), QStringLiteral("DSP_Test"), &source);
        const RecordSet::Snapshot unopened = closed.snapshot();
        closed.open();
        closed.append();
        // Restoring the unopened snapshot closes the set again, dropping its appended row.
        closed.restore(unopened);
        QVERIFY(!closed.isOpen());
    }

    // Rows stored by a statement of their own stay as shown and never ride
    // along with a later apply; a later edit goes out alone, matched against
    // the stored values.
    void markStoredAfterAStatement() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        set.moveTo(0);
        set.edit();
        set.setText(u"Name", QStringLiteral("甲"));
        // markStored treats the posted values as stored: no change is logged and the row keeps
        // showing the new value.
        set.markStored(); // posts the edit
        QVERIFY(!set.isEditing());
        QVERIFY(!set.hasChanges());
        QCOMPARE(set.value(0, 2).text(), QStringLiteral("甲"));
        set.moveTo(1);
        set.edit();
        set.setText(u"Name", QStringLiteral("乙"));
        set.post();
        // Only row 1's update is sent; row 0's marked edit is not in the batch.
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(source.applied.size(), 1);
        QCOMPARE(kinds(source.applied[0]), QStringList{QStringLiteral("update")});
        set.moveTo(0);
        set.edit();
        set.setText(u"Name", QStringLiteral("丙"));
        set.post();
        source.applied.clear();
        QCOMPARE(set.applyUpdates(), 0);
        QCOMPARE(source.applied.size(), 1);
        const QCborMap change = source.applied[0].at(0).toMap();
        // The later update's "original" is the marked value 甲, not the value first read from the
        // source.
        QCOMPARE(change.value(QStringLiteral("original")).toMap().value(QStringLiteral("Name")).toString(),
                 QStringLiteral("甲"));
    }

    void locate_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<int>("row");
        QTest::newRow("text") << "Name"
                              << "李四" << false << 1;
        // Locate compares text case-sensitively unless told otherwise. So "WANG" misses "Wang"
        // here and finds row 2 in the next case.
        QTest::newRow("case differs") << "Name"
                                      << "WANG" << false << -1;
        QTest::newRow("case ignored") << "Name"
                                      << "WANG" << true << 2;
        // The wanted value is always text, yet it matches date and integer columns too.
        QTest::newRow("date") << "ChuShengRQ"
                              << "1990-06-15" << false << 2;
        QTest::newRow("integer") << "SN"
                                 << "2" << false << 1;
        // The computed Age column can be searched like a stored one. 2020 − 2000 gives 20 on row
        // 0, 2020 − 1990 gives 30 on row 2, and row 1 has no date.
        QTest::newRow("calculated age") << "Age"
                                        << "20" << false << 0;
        QTest::newRow("none") << "DY_ID"
                              << "X99-000001" << false << -1;
    }
    void locate() {
        QFETCH(QString, field);
        QFETCH(QString, wanted);
        QFETCH(bool, caseInsensitive);
        QFETCH(int, row);
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        // Age is computed from the birth date. Its sources list is what compute receives in src,
        // as column indexes.
        FieldDef age;
        age.name = QStringLiteral("Age");
        age.type = FieldType::Integer;
        age.sources = {QStringLiteral("ChuShengRQ")};
        age.compute = [](const RecordSet& s, int r, const QList<int>& src) {
            const Value born = s.value(r, src[0]);
            // Uses the fixed year 2020, not the clock. A null birth date gives a null age.
            return born.isNull() ? Value() : Value::fromInt(2020 - born.dateTime().date().year());
        };
        set.addComputedField(age);
        set.open();
        set.moveTo(0);
        const bool found = set.locate(field, Value::fromText(wanted),
                                      caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        QCOMPARE(found, row >= 0);
        // A miss leaves the current row where it was, which is row 0 after moveTo(0).
        QCOMPARE(set.currentRow(), row >= 0 ? row : 0);
    }

    // The catalogue's member sets: the age from the clock's today and the
    // branch name looked up in the population's branch set.
    void catalogueAgeAndLookup() {
        ScriptedSource members;
        ScriptedSource branches;
        // The branch source has two columns and no table info. Its rows are stored in the reverse
        // order of their ids, so a match must come from the id and not from the position.
        branches.rows.rows.columns = {{QStringLiteral("ZB_ID"), Value::Type::Text},
                                      {QStringLiteral("ZB_Name"), Value::Type::Text}};
        branches.rows.columns = {};
        branches.rows.rows.rows = {{text("S01-0002"), text("第二支部")},
                                   {text("S01-0001"), text("第一支部")}};
        Catalogue catalogue(&members, [] { return QStringLiteral("01"); });
        catalogue[u"CDS_XS_DZB"].setSource(&branches);
        // The branch set gets its own source and is opened. The member set's ZB_Name is then shown
        // from it.
        catalogue[u"CDS_XS_DZB"].open();
        RecordSet& all = catalogue[u"CDS_XSXY_ALL"];
        all.open();
        // requireField returns the index of the named field. Age and ZB_Name are not columns of
        // the source; they come from the catalogue's definition of this set.
        const int age = all.requireField(u"Age");
        const int zb = all.requireField(u"ZB_Name");
        // Born 2000-01-01, today 2020-01-02, the test expects 20. With today moved to 2020-01-01
        // it expects 19, pinning the rule on that boundary day.
        QCOMPARE(all.value(0, age), Value::fromInt(20)); // born 2000-01-01, today 2020-01-02
        m_clock.setToday(QDate(2020, 1, 1));
        QCOMPARE(all.value(0, age), Value::fromInt(19));
        // Puts the clock back for the remaining checks and for later tests.
        m_clock.setToday(QDate(2020, 1, 2));
        QCOMPARE(all.displayText(1, age), QString()); // no birth date
        // Row 0's DZB_ID S01-0001 matches the second branch row and row 1's S01-0002 the first.
        // Row 2 has no branch id and shows empty.
        QCOMPARE(all.displayText(0, zb), QStringLiteral("第一支部"));
        QCOMPARE(all.displayText(1, zb), QStringLiteral("第二支部"));
        QCOMPARE(all.displayText(2, zb), QString()); // no branch
        QCOMPARE(all.field(age).label(), QStringLiteral("年龄"));
        QCOMPARE(all.field(all.requireField(u"Name")).label(), QStringLiteral("姓名"));
        // DY_ID is not editable in the catalogue's member set.
        QVERIFY(!all.field(all.requireField(u"DY_ID")).isEditable());
        // The student and staff twins are the same sets by other names.
        QVERIFY(catalogue.find(u"CDS_ZGXY_ALL") && catalogue.find(u"CDS_ZGJS_List") &&
                catalogue.find(u"cds_xsxz_list"));
        QCOMPARE(catalogue[u"CDS_XSXZ_List"].providerName(), QStringLiteral("DSP_XSXZ_LIst"));
        QCOMPARE(catalogue[u"CDS_ZGXZ_List"].providerName(), QStringLiteral("DSP_ZGXZ_List"));
    }

    // The model follows every change of the set; while controls are disabled
    // it sees nothing and catches up once.
    void modelFollowsTheSet() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        // The model shows only the three listed fields, as its columns 0, 1 and 2.
        RecordSetModel model(
            &set, {QStringLiteral("Name"), QStringLiteral("ChuShengRQ"), QStringLiteral("XSPer_YuSen")});
        // The tester checks the model's indexes and signals against Qt's item model rules for the
        // whole test and reports through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        set.open();
        QCOMPARE(model.rowCount(), 3);
        // Without a hint, the header is the field name.
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("2000-01-01"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("12.34%"));
        // setData on a row in browse state starts editing that row of the set.
        QVERIFY(model.setData(model.index(1, 0), QStringLiteral("王五")));
        QCOMPARE(set.state(), RecordSet::State::Edit);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("王五"));
        // Six double-byte characters are 12 bytes, over Name's width of 10. setData returns false
        // and keeps the message in lastError.
        QVERIFY(!model.setData(model.index(1, 0), QStringLiteral("一二三四五六"))); // 12 bytes
        QVERIFY(!model.lastError().isEmpty());
        set.post();
        set.append();
        QCOMPARE(model.rowCount(), 4);
        set.cancel();
        QCOMPARE(model.rowCount(), 3);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // While controls are disabled the model gets neither data changes nor row removals. After
        // three edits and a delete it still reports 3 rows and no dataChanged.
        set.disableControls();
        for (set.first(); !set.eof(); set.next()) {
            set.edit();
            set.setText(u"Name", set.text(u"Name") + u'!');
            set.post();
        }
        set.moveTo(0);
        set.remove();
        QCOMPARE(model.rowCount(), 3); // not told yet
        QCOMPARE(changes.size(), 0);
        // Enabling controls again sends one reset, after which the model reads the 2 remaining
        // rows.
        set.enableControls();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        set.close();
        // Closing the set leaves the model with no rows.
        QCOMPARE(model.rowCount(), 0);
    }

    // Typing in a bound edit starts editing the current record; a refused
    // value is reported and the edit shows the record's value again.
    void binderEditsTheCurrentRecord() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        QLineEdit name;
        QCheckBox mobile;
        QComboBox branch;
        // The combo box holds branch ids, so DZB_ID is shown by selecting the item with that text.
        branch.addItems({QStringLiteral("S01-0001"), QStringLiteral("S01-0002")});
        RecordSetBinder binder(&set);
        QStringList errors;
        binder.setErrorHandler([&](const QString& e) { errors << e; });
        binder.bind(&name, QStringLiteral("Name"));
        binder.bind(&mobile, QStringLiteral("isLiuDong"));
        binder.bind(&branch, QStringLiteral("DZB_ID"));
        // Binding shows the current row, row 0, at once.
        QCOMPARE(name.text(), QStringLiteral("张三"));
        QCOMPARE(branch.currentText(), QStringLiteral("S01-0001"));
        // Moving the set refreshes every bound control.
        set.moveTo(1);
        QCOMPARE(name.text(), QStringLiteral("李四"));
        QVERIFY(mobile.isChecked());
        // Showing a row does not start editing.
        QCOMPARE(set.state(), RecordSet::State::Browse);
        name.setFocus();
        // With focus in the edit, a typed key puts the set into edit state and writes the edit's
        // whole text to Name.
        type(&name, QStringLiteral("甲"));
        QCOMPARE(set.state(), RecordSet::State::Edit);
        QCOMPARE(set.value(u"Name"), text("李四甲"));
        // The validator refuses what would not fit: 8 bytes, then 10, then no more.
        type(&name, QStringLiteral("乙丙"));
        QCOMPARE(set.value(u"Name"), text("李四甲乙丙"));
        QCOMPARE(name.text(), QStringLiteral("李四甲乙丙"));
        // 丁 would make 12 bytes, so the edit refuses it and keeps its text.
        type(&name, QStringLiteral("丁"));
        QCOMPARE(name.text(), QStringLiteral("李四甲乙丙"));
        // Clicking the check box writes its new state, false, to the flag at once.
        mobile.click();
        QCOMPARE(set.value(u"isLiuDong"), Value::fromBool(false));
        set.post();
        QCOMPARE(set.rowStatus(1), RecordSet::RowStatus::Modified);
        // A value refused by the set is reported, the edit shows the stored one.
        set.edit();
        // This setText is called on the set directly and throws to the caller.
        QVERIFY_THROWS_EXCEPTION(DataError, set.setText(u"Name", QStringLiteral("太长太长太长")));
        set.cancel();
        // After cancel the edit shows the posted name again.
        QCOMPARE(name.text(), QStringLiteral("李四甲乙丙"));
        // The error handler was not called at any point in this test.
        QVERIFY(errors.isEmpty());
    }

    // A date editor shows an empty date as an empty field and stores what is
    // picked or typed; emptying the field stores no value.
    void binderDateEditor() {
        ScriptedSource source;
        RecordSet set(QStringLiteral("CDS_Test"), QStringLiteral("DSP_Test"), &source);
        set.open();
        DateEdit born;
        RecordSetBinder binder(&set);
        binder.bind(&born, QStringLiteral("ChuShengRQ"));
        // Row 0's date is shown both as the editor's date and as its text.
        QCOMPARE(born.date(), QDate(2000, 1, 1));
        QCOMPARE(born.text(), QStringLiteral("2000-01-01"));
        set.moveTo(1); // no birth date
        // A null date shows as an invalid QDate with empty text.
        QCOMPARE(born.date(), QDate());
        QCOMPARE(born.text(), QString());
        QCOMPARE(set.state(), RecordSet::State::Browse);
        // keyClicks types character by character, and the first key starts editing.
        QTest::keyClicks(&born, QStringLiteral("2001-2-3"));
        QCOMPARE(set.state(), RecordSet::State::Edit); // typing starts editing
        // Return commits the typed text. It is stored as midnight UTC and shown again in the
        // padded form.
        QTest::keyClick(&born, Qt::Key_Return);
        QCOMPARE(set.value(u"ChuShengRQ"), day(2001, 2, 3));
        QCOMPARE(born.text(), QStringLiteral("2001-02-03"));
        born.selectAll();
        // Clearing the text stores a null value rather than an invalid date.
        QTest::keyClick(&born, Qt::Key_Delete);
        QVERIFY(set.value(u"ChuShengRQ").isNull());
        set.post();
        // The null survives the post and the editor stays empty.
        QVERIFY(set.value(u"ChuShengRQ").isNull());
        QCOMPARE(born.text(), QString());
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs the private slots in
// declaration order.
QTEST_MAIN(TestRecordSet)
#include "tst_recordset.moc"
