// The mobile members' frames against a real server with the demo records:
// the list and its title, the decrease (all or nothing), and the export's
// header rows, captions and column order. Students and staff run the same
// cases through their own data.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "office/fileservice.h"
#include "office/workbookreader.h"
#include "transfer/dlgjiansaody.h"
#include "transfer/framemobile.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

class TestMobileMembers : public QObject, testing::ClientFixture {
    Q_OBJECT

    static const MobilePopulation& population(bool staff) {
        return staff ? staffMobiles() : studentMobiles();
    }
    QString table(bool staff, const char* name) const {
        return QString::fromLatin1(staff ? "Staff_" : "Stud_") + QLatin1String(name);
    }
    int count(const QString& query) { return m_server.scalar(query).toInt(); }
    // The decrease dialog answered with a type.
    static std::function<int(QDialog&)> answer(const QString& type) {
        return [type](QDialog& dialog) {
            auto& d = static_cast<TDlgJianSaoDY&>(dialog);
            d.cmbType->setCurrentIndex(type.isEmpty() ? 0 : d.cmbType->findText(type));
            return d.cmbType->currentIndex() >= 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }

private slots:
    void initTestCase() { QVERIFY2(start(QStringLiteral("admin"), {}, kDemo), qPrintable(m_error)); }
    void init() { m_messages.clear(); }

    void population_data() {
        QTest::addColumn<bool>("staff");
        QTest::newRow("students") << false;
        QTest::newRow("staff") << true;
    }

    // Runs before the decreases take rows away.
    // Header rows, then "序号" and the listed captions in their order; hidden
    // fields leave no column.
    void exportColumns_data() { population_data(); }
    void exportColumns() {
        QFETCH(bool, staff);
        TFrameLD frame(*m_dm, population(staff));
        frame.FrameInit();
        QStringList header;
        frame.actExport->trigger();
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().last().text, QStringLiteral("数据已经成功导出到Excel！"));
        office::WorkbookReader reader;
        const office::OfficeResult read = reader.open(m_files.opened.last());
        QVERIFY2(read, qPrintable(read.text()));
        QCOMPARE(reader.cellText(1, 2), QStringLiteral("计算机学院党委"));
        QCOMPARE(reader.cellText(2, 2), QString::fromUtf8(population(staff).exportType));
        QCOMPARE(reader.cellText(3, 2), QStringLiteral("2026年7月10日"));
        QStringList expected{QStringLiteral("序号")};
        for (const MobileColumn& c : population(staff).columns)
            expected << QString::fromUtf8(c.caption);
        for (int c = 1; c <= expected.size() + 1; ++c)
            header << reader.cellText(6, c);
        QCOMPARE(header, expected + QStringList{QString()});
        QCOMPARE(reader.cellText(7, 1), QStringLiteral("1"));
    }

    // The decrease acts on the member the grid shows as current and selected,
    // named in the dialog: on opening and after a refresh there is one (the
    // first row), a chosen row is the one decreased, and with no current row
    // the action is off and nothing is decreased.
    void decreaseActsOnTheChosenMember_data() { population_data(); }
    void decreaseActsOnTheChosenMember() {
        QFETCH(bool, staff);
        TFrameLD frame(*m_dm, population(staff));
        frame.FrameInit();
        RecordSet& set = frame.members();
        QVERIFY(set.rowCount() >= 2);
        QTableView* grid = frame.grid();
        auto shown = [&] {
            const QModelIndex current = grid->currentIndex();
            return current.isValid() && grid->selectionModel()->isRowSelected(current.row(), {}) &&
                           current.row() == set.currentRow()
                       ? grid->model()->index(current.row(), 0).data().toString()
                       : QString();
        };
        QCOMPARE(shown(), set.text(u"DY_ID"));
        QCOMPARE(grid->currentIndex().row(), 0);
        const int last = set.rowCount() - 1;
        grid->selectionModel()->setCurrentIndex(
            grid->model()->index(last, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        frame.actRefresh->trigger();
        QCOMPARE(shown(), grid->model()->index(0, 0).data().toString());
        QVERIFY(frame.actDelete->isEnabled());

        grid->selectionModel()->setCurrentIndex(
            grid->model()->index(last, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QString chosen = grid->model()->index(last, 0).data().toString();
        const QString next = grid->model()->index(last - 1, 0).data().toString();
        QString named;
        frame.execDialog = [&](QDialog& dialog) {
            named = dialog.findChild<QLabel*>(QStringLiteral("member"))->text();
            return answer({})(dialog);
        };
        // The statements are kept, not sent: the other tests need the members.
        QStringList sent;
        frame.execStatement = [&](const QString& statement) { sent << statement; };
        frame.decrease();
        QVERIFY2(named.contains(chosen), qPrintable(named));
        QCOMPARE(sent.size(), 3);
        for (const QString& statement : sent)
            QVERIFY2(statement.contains(QLatin1Char('\'') + chosen + QLatin1Char('\'')),
                     qPrintable(statement));
        // The grid shows a current member again.
        QVERIFY(!shown().isEmpty());
        QVERIFY(shown() == next || set.rowCount() == 0);

        grid->selectionModel()->clear();
        grid->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
        QVERIFY(!frame.actDelete->isEnabled());
        bool asked = false;
        frame.execDialog = [&](QDialog&) {
            asked = true;
            return int(QDialog::Accepted);
        };
        const int rows = set.rowCount();
        frame.decrease();
        QVERIFY(!asked);
        QCOMPARE(set.rowCount(), rows);
        frame.refresh(); // the row taken locally comes back for the next tests
    }

    // The list holds the organization's mobile members; a decrease takes the
    // one shown off the current members, the title keeps its count until the
    // list is read again.
    void decrease_data() { population_data(); }
    void decrease() {
        QFETCH(bool, staff);
        TFrameLD frame(*m_dm, population(staff));
        frame.FrameInit();
        RecordSet& set = frame.members();
        const int mobiles = count(QStringLiteral("Select Count(*) from %1 A, %2 B where A.DY_ID=B.DY_ID and "
                                                 "B.DZZ_ID='01' and A.isLiuDong=1")
                                      .arg(table(staff, "DYInfo"), table(staff, "XianYou")));
        QVERIFY(mobiles > 0);
        QCOMPARE(set.rowCount(), mobiles);
        QCOMPARE(frame.title(), QString::fromUtf8(population(staff).title).arg(mobiles));
        QVERIFY(frame.actDelete->isEnabled());
        QCOMPARE(frame.grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("党支部"));
        // Number and name stay in view: the overlay shows exactly those two.
        auto* frozen = frame.grid()->findChild<QTableView*>(QStringLiteral("frozenColumns"));
        QVERIFY(frozen);
        QCOMPARE(frozen->width(), frame.grid()->columnWidth(0) + frame.grid()->columnWidth(1));
        for (int c = 0; c < frozen->model()->columnCount(); ++c)
            QCOMPARE(frozen->isColumnHidden(c), c >= 2);
        QVERIFY(!frame.grid()->model()->index(0, 2).data().toString().isEmpty());

        frame.grid()->setCurrentIndex(frame.grid()->model()->index(0, 0));
        const QString id = set.text(u"DY_ID");
        frame.execDialog = answer({});
        frame.decrease();
        QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.shown().value(0).text));
        QCOMPARE(
            count(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "JianSao"), id)),
            1);
        QCOMPARE(
            count(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "XianYou"), id)),
            0);
        QCOMPARE(
            m_server.scalar(
                QStringLiteral("Select isLiuDong from %1 where DY_ID='%2'").arg(table(staff, "DYInfo"), id)),
            QStringLiteral("false"));
        QCOMPARE(set.rowCount(), mobiles - 1);
        QVERIFY(!set.hasChanges()); // the row leaves the grid only
        QCOMPARE(frame.title(), QString::fromUtf8(population(staff).title).arg(mobiles));
        frame.actRefresh->trigger();
        QCOMPARE(frame.title(), QString::fromUtf8(population(staff).title).arg(mobiles - 1));
    }

    // A statement that fails after others ran leaves the server as it was,
    // with the transaction-error box, and the member in the list.
    void failedDecreaseChangesNothing_data() { population_data(); }
    void failedDecreaseChangesNothing() {
        QFETCH(bool, staff);
        TFrameLD frame(*m_dm, population(staff));
        frame.FrameInit();
        RecordSet& set = frame.members();
        const int rows = set.rowCount();
        QVERIFY(rows > 0);
        frame.grid()->setCurrentIndex(frame.grid()->model()->index(0, 0));
        const QString id = set.text(u"DY_ID");
        const auto real = frame.execStatement;
        int sent = 0;
        frame.execStatement = [&](const QString& statement) {
            if (++sent == 3) throw DataError(QStringLiteral("连接中断"));
            real(statement);
        };
        frame.execDialog = answer({});
        frame.decrease();
        QCOMPARE(sent, 3);
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].kind, MessageKind::TransError);
        QCOMPARE(
            count(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "JianSao"), id)),
            0);
        QCOMPARE(
            count(
                QStringLiteral("Select Count(*) from %1 where DY_ID='%2'").arg(table(staff, "XianYou"), id)),
            1);
        QCOMPARE(set.rowCount(), rows);
        // The decrease type goes into the statement quoted as it stands.
        QVERIFY(
            m_server.exec(QStringLiteral("Insert into Code_JianSaoLX (JSLX_ID,JSLX) VALUES ('99','O''型')")));
        m_dm->set(u"CDS_JianSaoLX").close();
        TFrameLD again(*m_dm, population(staff));
        again.FrameInit();
        again.grid()->setCurrentIndex(again.grid()->model()->index(0, 0));
        QCOMPARE(again.members().text(u"DY_ID"), id);
        again.execDialog = answer(QStringLiteral("O'型"));
        m_messages.clear();
        again.decrease();
        QVERIFY2(m_messages.shown().isEmpty(), qPrintable(m_messages.shown().value(0).text));
        QVERIFY(m_server.exec(QStringLiteral("Delete from Code_JianSaoLX where JSLX_ID='99'")));
        m_dm->set(u"CDS_JianSaoLX").close();
        QCOMPARE(
            m_server.scalar(
                QStringLiteral("Select JianSaoLX from %1 where DY_ID='%2'").arg(table(staff, "JianSao"), id)),
            QStringLiteral("O'型"));
    }
};

QTEST_MAIN(TestMobileMembers)
#include "tst_mobilemembers.moc"
