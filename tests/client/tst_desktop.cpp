// What every window relies on: Qt's own texts in Chinese, and editors that
// the mouse wheel changes only while they have the focus.
#include "data/desktopsetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace corvexa::client;

namespace {
// A turn of the wheel (one notch down) over the middle of a widget.
void turnWheel(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}
// Which editor the row tests: its value as text.
QString valueOf(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
    if (auto* date = qobject_cast<QDateEdit*>(editor)) return date->date().toString(Qt::ISODate);
    return QString::number(static_cast<QSpinBox*>(editor)->value());
}
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(setUpDesktop(*qApp)); }

    void wheelOverEditor_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("drop-down") << "combo";
        QTest::newRow("spin box") << "spin";
        QTest::newRow("date") << "date";
    }
    // Over an unfocused editor the wheel scrolls the page and leaves the
    // value; once the user works in the editor, the wheel changes it.
    void wheelOverEditor() {
        QFETCH(QString, kind);
        QScrollArea area;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* other = new QLineEdit(page);
        layout->addWidget(other);
        QWidget* editor = nullptr;
        if (kind == u"combo") {
            auto* combo = new QComboBox(page);
            combo->addItems(
                {QStringLiteral("计算机2301"), QStringLiteral("计算机2302"), QStringLiteral("计算机2303")});
            editor = combo;
        } else if (kind == u"spin") {
            auto* spin = new QSpinBox(page);
            spin->setValue(5);
            editor = spin;
        } else {
            editor = new QDateEdit(QDate(2006, 3, 15), page);
        }
        layout->addWidget(editor);
        layout->addSpacing(2000);
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        other->setFocus();
        QCOMPARE(editor->focusPolicy(), Qt::StrongFocus);

        const QString before = valueOf(editor);
        turnWheel(editor);
        QCOMPARE(valueOf(editor), before);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        QVERIFY(!editor->hasFocus());

        area.verticalScrollBar()->setValue(0);
        editor->setFocus();
        turnWheel(editor);
        QVERIFY(valueOf(editor) != before);
    }

    // Qt's own buttons and menus read in Chinese.
    void qtTextsInChinese() {
        QMessageBox box(QMessageBox::Question, QStringLiteral("请确认选择"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
        auto text = [&](QMessageBox::StandardButton b) { return box.button(b)->text().remove(u'&'); };
        QVERIFY2(text(QMessageBox::Ok).startsWith(QStringLiteral("确定")), qPrintable(text(QMessageBox::Ok)));
        QVERIFY2(text(QMessageBox::Yes).startsWith(QStringLiteral("是")), qPrintable(text(QMessageBox::Yes)));
        QVERIFY2(text(QMessageBox::No).startsWith(QStringLiteral("否")), qPrintable(text(QMessageBox::No)));
        QVERIFY2(text(QMessageBox::Cancel).startsWith(QStringLiteral("取消")),
                 qPrintable(text(QMessageBox::Cancel)));
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << a->text();
        QVERIFY2(items.join(u' ').contains(QStringLiteral("粘贴")), qPrintable(items.join(u' ')));
    }

    // No display name is set, which the platform would append to every
    // window title.
    void titlesAreTheCaptions() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("corvexa"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("corvexa"));
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
