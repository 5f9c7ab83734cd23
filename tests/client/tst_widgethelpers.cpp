// Helpers for the screens' controls: the numeric key filter and the
// grid-cell painter.
#include "data/helpers.h"
#include "data/widgethelpers.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

using namespace corvexa::client;

class TestWidgetHelpers : public QObject {
    Q_OBJECT
private slots:
    // Uses the filter as constructed with no arguments. The typed run "43a0-1.5x" must come out as
    // "4301.5": letters, the minus sign and the trailing x are held back, while digits and the
    // point pass.
    void numKeyFilter() {
        QLineEdit edit;
        NumKeyFilter filter;
        edit.installEventFilter(&filter);
        QTest::keyClicks(&edit, QStringLiteral("43a0-1.5x"));
        QCOMPARE(edit.text(), QStringLiteral("4301.5"));
        // Backspace is not a digit but must still reach the edit and remove the last character.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("4301."));
        // The editing shortcuts work: select all, then typing replaces.
        edit.setText(QStringLiteral("7"));
        // Ctrl+A, Ctrl+X and Ctrl+Z carry letter keys. These steps check that presses with the
        // Control modifier get through the filter as editing shortcuts and are not dropped as
        // letters.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, QStringLiteral("80"));
        QCOMPARE(edit.text(), QStringLiteral("80"));
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit.text(), QString());
        // Undo brings back the text the cut removed, so the cut went through the edit's own undo
        // stack.
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.text(), QStringLiteral("80"));
    }

    // What the filter lets into a line edit, typed or committed by an input
    // method; with a letter place an identity card's check letter X ends it.
    void numKeyFilterCases_data() {
        QTest::addColumn<int>("letterPlace");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        // Seventeen digits, so the next character lands in the eighteenth place, the one a letter
        // place of 18 opens to the check letter.
        const QString seventeen = QStringLiteral("34010219900101123");
        QTest::newRow("digits and point") << 0 << "" << false << "12.5"
                                          << "12.5";
        QTest::newRow("letters and signs") << 0 << "" << false << "1a-2 "
                                           << "12";
        QTest::newRow("X without a letter place") << 0 << seventeen << false << "X" << seventeen;
        // With a letter place of 18, X is taken only as the eighteenth character, and a lower-case
        // x is stored upper-case. An x typed earlier, as in "x5" after "3401", is dropped while
        // the 5 still goes in.
        QTest::newRow("X in the last place") << 18 << seventeen << false << "X" << seventeen + u'X';
        QTest::newRow("x in the last place") << 18 << seventeen << false << "x" << seventeen + u'X';
        QTest::newRow("x before the last place") << 18 << "3401" << false << "x5"
                                                 << "34015";
        // These rows take the input-method path instead of key presses. ASCII digits are let
        // through, while Chinese characters and full-width digits leave the text as it was.
        QTest::newRow("input method digits") << 0 << "1" << true << "23"
                                             << "123";
        QTest::newRow("input method Chinese") << 0 << "1" << true << "张三"
                                              << "1";
        QTest::newRow("input method full-width digits") << 0 << "1" << true << "２３"
                                                        << "1";
        QTest::newRow("input method x in the last place")
            << 18 << seventeen << true << "x" << seventeen + u'X';
        QTest::newRow("input method X too early") << 18 << "3401" << true << "X"
                                                  << "3401";
    }
    void numKeyFilterCases() {
        QFETCH(int, letterPlace);
        QFETCH(QString, before);
        QFETCH(bool, inputMethod);
        QFETCH(QString, input);
        QFETCH(QString, after);
        // The edit starts with the row's text, and the filter is built with no parent and the
        // row's letter place.
        QLineEdit edit(before);
        NumKeyFilter filter(nullptr, letterPlace);
        edit.installEventFilter(&filter);
        // The cursor goes after the existing text so the input appends, which the expected values
        // assume.
        edit.setCursorPosition(int(before.size()));
        if (inputMethod) {
            // A commit-only event with no preedit text, sent straight to the edit so the installed
            // filter sees it first.
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QCoreApplication::sendEvent(&edit, &commit);
        } else {
            QTest::keyClicks(&edit, input);
        }
        QCOMPARE(edit.text(), after);
    }

    // Backgrounds of grid cells: stripes, the read-only column, selection.
    void gridCellBackground_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("striped");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("colour");
        // Expected colours other than the fixed stripe green and yellow come from the running
        // application's palette, so no one style's values are hard-wired.
        const QPalette palette = QApplication::palette();
        // Cases: an odd striped row gets the fixed stripe colour, and even or unstriped rows get
        // ToolTipBase. A read-only cell is yellow even on a striped odd row, and selection wins
        // over read-only with Highlight.
        QTest::newRow("odd row, striped") << 1 << true << true << false << QColor(192, 220, 192);
        QTest::newRow("even row") << 2 << true << true << false << palette.color(QPalette::ToolTipBase);
        QTest::newRow("odd row, not striped")
            << 1 << true << false << false << palette.color(QPalette::ToolTipBase);
        QTest::newRow("read-only column") << 1 << false << true << false << QColor(Qt::yellow);
        QTest::newRow("selected") << 1 << false << true << true << palette.color(QPalette::Highlight);
    }
    void gridCellBackground() {
        QFETCH(int, row);
        QFETCH(bool, editable);
        QFETCH(bool, striped);
        QFETCH(bool, selected);
        QFETCH(QColor, colour);
        // Filled black first, so a pixel the painter leaves untouched cannot match any expected
        // colour.
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        GridCellDelegate::DrawGridCell(&painter, row, image.rect(), editable, QStringLiteral("2"),
                                       selected ? QStyle::State_Selected : QStyle::State_None, striped,
                                       QStringLiteral("12"), QApplication::palette());
        painter.end();
        // Only the pixel one in from the top-left corner is compared with the row's expected
        // background colour.
        QCOMPARE(image.pixelColor(1, 1), colour);
    }
};

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
