// What every window relies on: Qt's own texts in Chinese, and editors that
// the mouse wheel changes only while they have the focus.
#include "data/desktopsetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

using namespace corvexa::client;

namespace {
// A turn of the wheel (one notch down) over the middle of a widget.
void turnWheel(QWidget* widget) {
    // The middle is taken from a QRectF so an odd width or height keeps its half pixel.
    const QPointF at = QRectF(widget->rect()).center();
    // An angle delta of (0, -120) is one standard notch downward. The empty pixel delta leaves
    // widgets to act on the angle delta alone.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so callers can read the editor's value and the
    // scroll bar as soon as it returns.
    QApplication::sendEvent(widget, &wheel);
}
// Which editor the row tests: its value as text.
QString valueOf(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
    if (auto* date = qobject_cast<QDateEdit*>(editor)) return date->date().toString(Qt::ISODate);
    // Anything that is neither a combo box nor a date edit is read as a spin box; wheelOverEditor
    // only ever builds these three kinds.
    return QString::number(static_cast<QSpinBox*>(editor)->value());
}
// Asked last, for what no translation knows: records the English texts.
class MissingTexts : public QTranslator {
public:
    // The list is mutable because translate is const, and each "context::source" text is recorded
    // only once.
    mutable QStringList missing;
    // Reports itself as not empty, so it counts as a translator with contents even though it loads
    // nothing.
    bool isEmpty() const override { return false; }
    // Qt asks the most recently installed translator first. Installed before setUpDesktop adds the
    // others, this one is reached only when none of them gave a translation.
    QString translate(const char* context, const char* source, const char*, int) const override {
        // Only sources holding an English word of two or more letters count. "&Yes" is recorded,
        // while "?" or "%1" is not.
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
        const QString text = QLatin1String(context) + QStringLiteral("::") + QString::fromUtf8(source);
        if (QString::fromUtf8(source).contains(word) && !missing.contains(text)) missing << text;
        // An empty result makes Qt fall back to the source text, just as if no translation
        // existed.
        return {};
    }
};
} // namespace

// Checks the application state that setUpDesktop leaves behind. The recorder is a member, so it
// outlives every case that relies on it.
class TestDesktop : public QObject {
    Q_OBJECT
    MissingTexts m_missing;

private slots:
    void initTestCase() {
        // The recorder must be installed before setUpDesktop so it ends up last in Qt's search
        // order.
        QCoreApplication::installTranslator(&m_missing);
        QVERIFY(setUpDesktop(*qApp));
    }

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
        // The page is far taller than the 300×200 area because of its 2000-pixel spacing. A wheel
        // event the editor passes on therefore scrolls the area.
        QScrollArea area;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        // The line edit takes the focus, so the editor starts out unfocused.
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
        // setFocus only takes effect in the active window, which is why the test waits for
        // activation first.
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        other->setFocus();
        // StrongFocus takes the focus by Tab or click but not by the wheel. The first turn must
        // leave the editor unfocused, which WheelFocus would not.
        QCOMPARE(editor->focusPolicy(), Qt::StrongFocus);

        const QString before = valueOf(editor);
        turnWheel(editor);
        QCOMPARE(valueOf(editor), before);
        // A scroll position above zero shows the event reached the scroll area instead of the
        // editor.
        QVERIFY(area.verticalScrollBar()->value() > 0);
        QVERIFY(!editor->hasFocus());

        area.verticalScrollBar()->setValue(0);
        editor->setFocus();
        turnWheel(editor);
        // One notch down moves the combo box to the second item and takes the spin box from 5 to
        // 4.
        QVERIFY(valueOf(editor) != before);
    }

    // Qt's own buttons and menus read in Chinese.
    void qtTextsInChinese() {
        QMessageBox box(QMessageBox::Question, QStringLiteral("请确认选择"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
        // The '&' mnemonic is removed before comparing, so "确定(&O)" becomes "确定(O)" and still
        // starts with "确定".
        auto text = [&](QMessageBox::StandardButton b) { return box.button(b)->text().remove(u'&'); };
        QVERIFY2(text(QMessageBox::Ok).startsWith(QStringLiteral("确定")), qPrintable(text(QMessageBox::Ok)));
        QVERIFY2(text(QMessageBox::Yes).startsWith(QStringLiteral("是")), qPrintable(text(QMessageBox::Yes)));
        QVERIFY2(text(QMessageBox::No).startsWith(QStringLiteral("否")), qPrintable(text(QMessageBox::No)));
        QVERIFY2(text(QMessageBox::Cancel).startsWith(QStringLiteral("取消")),
                 qPrintable(text(QMessageBox::Cancel)));
        QLineEdit edit;
        // The caller owns the menu createStandardContextMenu returns, and the unique_ptr deletes
        // it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << a->text();
        QVERIFY2(items.join(u' ').contains(QStringLiteral("粘贴")), qPrintable(items.join(u' ')));
    }

    // Every Qt dialog the program opens asks only for texts that have
    // Chinese; a file dialog's kinds and dates read in Chinese.
    void qtDialogsInChinese_data() {
        QTest::addColumn<QString>("dialog");
        for (const char* name : {"save", "open", "folder", "print", "page setup", "print preview", "message"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void qtDialogsInChinese() {
        QFETCH(QString, dialog);
        // The folder and the empty file give a file dialog's model one folder row and one file row
        // to check.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("导出")));
        QFile file(dir.filePath(QStringLiteral("名单.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Declared before the dialog, the printer is destroyed after it, so the print dialogs
        // never outlive it.
        QPrinter printer;
        std::unique_ptr<QDialog> shown;
        if (dialog == u"save" || dialog == u"open" || dialog == u"folder") {
            // As the file service opens them.
            auto* files =
                new QFileDialog(nullptr, QStringLiteral("保存"), dir.path(), QStringLiteral("PDF (*.pdf)"));
            files->setAcceptMode(dialog == u"save" ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            if (dialog == u"folder") files->setFileMode(QFileDialog::Directory);
            // Detail view shows the type and date columns checked below.
            files->setViewMode(QFileDialog::Detail);
            shown.reset(files);
        } else if (dialog == u"print") {
            shown = std::make_unique<QPrintDialog>(&printer);
        } else if (dialog == u"page setup") {
            shown = std::make_unique<QPageSetupDialog>(&printer);
        } else if (dialog == u"print preview") {
            shown = std::make_unique<QPrintPreviewDialog>(&printer);
        } else {
            shown = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("警告"),
                                                  QStringLiteral("?"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        }
        // Cleared just before the dialog is shown, so only texts that this dialog asks for are
        // counted.
        m_missing.missing.clear();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        auto* model = shown->findChild<QFileSystemModel*>();
        // QFileSystemModel fills itself asynchronously, so this waits until the folder has been
        // indexed. The model is null for dialogs that have none, and they skip these checks.
        if (model) QTRY_VERIFY(model->index(dir.filePath(QStringLiteral("导出"))).isValid());
        QTest::qWait(100);
        // Grabbing paints the dialog, so texts that are only asked for while drawing are also
        // recorded.
        shown->grab();
        if (model && dialog != u"folder") {
            const QModelIndex folder = model->index(dir.filePath(QStringLiteral("导出")));
            // Column 2 of QFileSystemModel is the type and column 3 is the modification date.
            QCOMPARE(model->index(folder.row(), 2, folder.parent()).data().toString(),
                     QStringLiteral("文件夹"));
            const QModelIndex pdf = model->index(file.fileName());
            const QString date = model->index(pdf.row(), 3, pdf.parent()).data().toString();
            QCOMPARE(date, QLocale(QLocale::Chinese, QLocale::China)
                               .toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
        }
        shown->close();
        // On failure, the message lists every text that had no translation, one per line.
        QVERIFY2(m_missing.missing.isEmpty(), qPrintable(m_missing.missing.join(u'\n')));
    }

    // No display name is set, which the platform would append to every
    // window title.
    void titlesAreTheCaptions() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("corvexa"));
        // When no display name is set, applicationDisplayName returns the application name.
        // Equality with "corvexa" therefore shows none was set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("corvexa"));
    }
};

// The system locale is read while the application is made.
int main(int argc, char** argv) {
    preferChineseSystemLocale();
    QApplication app(argc, argv);
    TestDesktop test;
    // A hand-written main needs this macro, which QTEST_MAIN would supply, so that QFINDTESTDATA
    // finds the source directory.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktop.moc"
