// The code-table window and the code-value picker against a real server.
#include "clientfixture.h"
#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/recordsetmodel.h"
#include "data/services.h"
#include "frames/dlgcodevalue.h"
#include "frames/formcode.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

// Uses the shared module m_dm and server from ClientFixture, so rows stored by one test are still
// there for the later ones.
class TestCodeTables : public QObject, testing::ClientFixture {
    Q_OBJECT

private slots:
    // Logs in once and loads the demo records, before any test builds its window.
    void initTestCase() { QVERIFY2(start(QStringLiteral("jingguan"), {}, kDemo), qPrintable(m_error)); }

    // A new speciality is stored with the organization; cancelling brings back
    // two rows deleted without saving.
    void specialities() {
        TFormCode form(*m_dm);
        // Tab 1 shows the speciality table; its record set name is checked before any edit.
        form.tabs()->setCurrentIndex(1);
        RecordSet& set = form.current();
        QCOMPARE(set.name(), QStringLiteral("CDS_ZuanYe"));
        const int before = set.rowCount();
        QVERIFY(form.actNew->isEnabled());
        QVERIFY(!form.actSave->isEnabled());
        // While the new row is unsaved, 新建 is off and 保存 is on.
        form.actNew->trigger();
        QVERIFY(!form.actNew->isEnabled());
        QVERIFY(form.actSave->isEnabled());
        QTableView* grid = form.grid(1);
        QVERIFY(
            grid->model()->setData(grid->model()->index(set.currentRow(), 0), QStringLiteral("数据科学")));
        form.actSave->trigger();
        QVERIFY(!set.hasChanges());
        // The organization column is filled in from the module, not typed, so the stored row
        // carries 02.
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZZ_ID from Code_ZuanYe where ZuanYe='数据科学'")),
                 QStringLiteral("02"));

        // Two rows deleted from the top: with before+1 rows after the insert this leaves before-1.
        set.moveTo(0);
        form.actDelete->trigger();
        set.moveTo(0);
        form.actDelete->trigger();
        QCOMPARE(set.rowCount(), before - 1);
        QVERIFY(form.actCancel->isEnabled());
        // Cancel brings both rows back and turns itself off again.
        form.actCancel->trigger();
        QCOMPARE(set.rowCount(), before + 1);
        QVERIFY(!form.actCancel->isEnabled());
        // The server count equals the form's rows, so the two deletes never reached the server.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Code_ZuanYe where DZZ_ID='02'")),
                 QString::number(before + 1));
    }

    // Text still being typed in a cell is taken by 保存修改; a value too wide
    // for the field is said, not silently dropped.
    void openCellCommittedBySave() {
        TFormCode form(*m_dm);
        // Shown, so the grid opens a real cell editor for the new row.
        form.show();
        RecordSet& set = form.current();
        QTableView* grid = form.grid(0);
        form.actNew->trigger();
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        QVERIFY(editor);
        editor->setText(QStringLiteral("计算机2399"));
        // Saving first commits the editor's text, so the class name reaches the server with no
        // separate commit.
        form.actSave->trigger();
        QVERIFY(!set.hasChanges());
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Code_BanJi where BanJi='计算机2399'")),
                 QStringLiteral("1"));

        m_messages.clear();
        grid->edit(grid->currentIndex());
        editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        QVERIFY(editor);
        QVERIFY(!form.actSave->isEnabled());
        // 21 characters are wider than the field allows, so the save must fail with one error that
        // names the field.
        QTest::keyClicks(editor, QString(21, u'x')); // typing offers 保存修改
        QVERIFY(form.actSave->isEnabled());
        form.actSave->trigger();
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown()[0].kind, MessageKind::Error);
        QVERIFY2(m_messages.shown()[0].text.contains(QStringLiteral("班级")),
                 qPrintable(m_messages.shown()[0].text));
        // The row stored earlier is unchanged on the server.
        QCOMPARE(m_server.scalar(QStringLiteral("Select Count(*) from Code_BanJi where BanJi='计算机2399'")),
                 QStringLiteral("1"));
    }

    // Values come back quoted; nothing chosen gives ''.
    void pickedValues() {
        {
            TDlgCodeValue dialog(*m_dm);
            // With nothing chosen the value is two quotes, an empty quoted literal.
            dialog.accept();
            QCOMPARE(dialog.CodeValue, QStringLiteral("''"));
        }
        {
            TDlgCodeValue dialog(*m_dm);
            QList<QListWidgetItem*> sex =
                dialog.lstTables->findItems(QStringLiteral("性别"), Qt::MatchExactly);
            QCOMPARE(sex.size(), 1);
            dialog.lstTables->setCurrentItem(sex[0]);
            QCOMPARE(dialog.grdValues->rowCount(), 2);
            QCOMPARE(dialog.grdValues->item(1, 1)->text(), QStringLiteral("女"));
            // Choosing the code column moves the cursor to the value column, so the value, not the
            // code, is taken.
            dialog.grdValues->setCurrentCell(1, 0); // the code column cannot be chosen
            QCOMPARE(dialog.grdValues->currentColumn(), 1);
            dialog.accept();
            QCOMPARE(dialog.CodeValue, QStringLiteral("'女'"));
        }
        {
            TDlgCodeValue dialog(*m_dm);
            dialog.PageControl->setCurrentIndex(1);
            // The date page starts at the module's today.
            QCOMPARE(dialog.edtDate->date(), QDate(2026, 7, 10));
            dialog.edtDate->setDate(QDate(2025, 3, 9));
            dialog.accept();
            QCOMPARE(dialog.CodeValue, QStringLiteral("'2025-03-09'"));
        }
    }

    // A code table without records shows one empty row; a quote in a value is doubled.
    void emptyTableAndQuotes() {
        // Emptied, so the picker must still show one blank row instead of none.
        QVERIFY(m_server.exec(QStringLiteral("Delete from Code_LiuDongLX")));
        QVERIFY(
            m_server.exec(QStringLiteral("Insert into Code_DWQY (QY_ID,DWQuYu) VALUES ('99','O''Brien县')")));
        TDlgCodeValue dialog(*m_dm);
        dialog.lstTables->setCurrentItem(
            dialog.lstTables->findItems(QStringLiteral("流动类型"), Qt::MatchExactly)[0]);
        QCOMPARE(dialog.grdValues->rowCount(), 1);
        QVERIFY(!dialog.grdValues->item(0, 1) || dialog.grdValues->item(0, 1)->text().isEmpty());
        dialog.lstTables->setCurrentItem(
            dialog.lstTables->findItems(QStringLiteral("单位所在地区"), Qt::MatchExactly)[0]);
        QTableWidget* grid = dialog.grdValues;
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == u"99") row = r;
        QVERIFY(row >= 0);
        grid->setCurrentCell(row, 1);
        dialog.accept();
        QCOMPARE(dialog.CodeValue, QStringLiteral("'O''Brien县'"));
    }
};

// A widget application, because the form and the dialogs are widgets.
QTEST_MAIN(TestCodeTables)
#include "tst_codetables.moc"
