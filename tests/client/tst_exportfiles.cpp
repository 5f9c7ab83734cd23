// Every file the program writes, made the way a user makes it — each export
// of every frame of both populations, the candidate sheets, the query and
// statistics outputs and the registration form — against a real server with
// the demo records, then opened with the office layer's readers: each sheet
// prints one page wide on A4 with its caption row on every page, counts and
// numeric columns are numbers, codes, identity numbers and shares are text;
// the form keeps its numbers on one line and its signature with the table.
// CORVEXA_SCREENSHOTS=DIR keeps a copy of the files written.
#include "app/formmain.h"
#include "clientfixture.h"
#include "data/listmodel.h"
#include "data/listview.h"
#include "data/services.h"
#include "frames/framebasic.h"
#include "members/memberframe.h"
#include "office/fileservice.h"
#include "office/printlayout.h"
#include "office/worddocument.h"
#include "office/workbookreader.h"
#include "office/zippackage.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QTreeWidget>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;

namespace {

// What a sheet of a subject holds beyond the rules every table follows.
struct Expected {
    const char* subject; // the file's name up to "_<time>"
    int files;           // how many such files the walk writes
    int headerRow;       // the table's caption row; 0: no table
    QStringList counts;  // cells that hold a count
};

const Expected kExpected[] = {
    {"现有党员", 2, 7, {"B5"}},
    {"预审党员", 2, 7, {"B5"}},
    {"本年度新增党员", 2, 7, {"B5"}},
    {"本年度减少党员", 2, 7, {"B5"}},
    {"支部基本信息", 2, 0, {"B7", "B8", "B9", "B10", "B11", "B12", "B13"}},
    {"预审表", 2, 0, {}},
    {"学生现有党员", 1, 6, {"B4"}},
    {"学生预审党员", 1, 6, {"B4"}},
    {"学生新增党员", 1, 6, {"B4"}},
    {"学生减少党员", 1, 6, {"B4"}},
    {"职工现有党员", 1, 6, {"B4"}},
    {"职工预审党员", 1, 6, {"B4"}},
    {"职工新增党员", 1, 6, {"B4"}},
    {"职工减少党员", 1, 6, {"B4"}},
    {"学生党员总体状况", 1, 0, {"B5", "B6", "B7", "B8", "B9", "B10", "B11"}},
    {"二级党组织基本信息", 1, 0, {"B13", "B14", "B15", "B16", "B17", "B18", "B19"}},
    {"各学生支部情况", 1, 3, {}},
    {"各职工支部情况", 1, 3, {}},
    {"各班级情况", 1, 3, {}},
    {"各年级情况", 1, 3, {}},
    {"查询结果", 1, 4, {}},
    {"统计结果", 1, 4, {}},
    {"毕业生党员信息", 2, 4, {}}, // the organization's and a branch's view
    {"学生流动党员", 1, 6, {}},
    {"职工流动党员", 1, 6, {}},
};

// Captions of columns that hold counts or numbers, and of columns whose
// digits are codes or whose values are shares: text.
bool countCaption(const QString& caption) {
    return caption.endsWith(u"人数") || caption == u"序号" || caption == u"编号" || caption == u"年龄";
}
bool textCaption(const QString& caption) {
    static const QStringList codes = {QStringLiteral("党员编号"),       QStringLiteral("身份证"),
                                      QStringLiteral("手机"),           QStringLiteral("家庭固定电话"),
                                      QStringLiteral("入党志愿书编号"), QStringLiteral("介绍信编号"),
                                      QStringLiteral("姓名"),           QStringLiteral("出生日期")};
    return caption.endsWith(u"比例") || codes.contains(caption);
}

QString subjectOf(const QString& path) {
    const QString name = QFileInfo(path).completeBaseName();
    return name.left(name.lastIndexOf(u'_'));
}

} // namespace

class TestExportFiles : public QObject, testing::ClientFixture {
    Q_OBJECT
    std::unique_ptr<TFormMain> m_window;
    QString folder() const { return exportDir(); }

    static bool hasRows(TFrameBasic* frame) {
        if (auto* members = qobject_cast<TFrameDY*>(frame)) return members->list(1)->rowCount() > 0;
        for (ListView* list : frame->findChildren<ListView*>())
            if (list->rowCount() > 0) return true;
        return false;
    }

    // Runs every export of the frame in front: ticks every row of its check
    // lists first, runs its first template when it has templates.
    void exportAll(const QString& where) {
        TFrameBasic* frame = m_window->currentFrame();
        QVERIFY2(frame, qPrintable(where));
        for (ListView* list : frame->findChildren<ListView*>())
            if (list->listModel() && list->listModel()->isCheckable())
                list->listModel()->setCheckedRows(QList<bool>(list->rowCount(), true));
        const QList<QAction*> actions = frame->findChildren<QAction*>();
        for (QAction* a : actions)
            if ((a->text() == u"执行查询" || a->text() == u"执行统计") && a->isEnabled()) a->trigger();
        for (QAction* a : actions) {
            static const QStringList exports = {QStringLiteral("数据导出"), QStringLiteral("输出Excel"),
                                                QStringLiteral("预审表"), QStringLiteral("登记表")};
            if (!exports.contains(a->text()) || !a->isEnabled()) continue;
            if (a->text() == u"登记表") m_messages.script({MessageAnswer::Yes});
            a->trigger();
            m_messages.script({});
        }
    }

    void checkWorkbook(const QString& path) {
        const QString subject = subjectOf(path);
        const Expected* expected = nullptr;
        for (const Expected& e : kExpected)
            if (subject == QString::fromUtf8(e.subject)) expected = &e;
        QVERIFY2(expected, qPrintable(subject));
        std::vector<office::SheetPrintLayout> sheets;
        QString error;
        QVERIFY2(office::readPrintLayouts(path, sheets, &error), qPrintable(error));
        office::WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(path));
        for (int s = 0; s < int(sheets.size()); ++s) {
            const office::SheetPrintLayout& sheet = sheets[size_t(s)];
            const QString at = subject + QLatin1Char('/') + sheet.name;
            QVERIFY(reader.selectSheet(s));
            // Every page one page wide on A4, within set margins.
            QVERIFY2(sheet.paperA4 && sheet.fitToPage && sheet.fitWidth == 1, qPrintable(at));
            QVERIFY2(sheet.left > 0 && sheet.top > 0, qPrintable(at));
            if (subject == u"预审表") {
                // The template's own set-up: one landscape page per five candidates.
                QVERIFY2(sheet.landscape && sheet.fitHeight == 1, qPrintable(at));
                continue;
            }
            QVERIFY2(sheet.fitHeight == 0, qPrintable(at));
            QCOMPARE(sheet.repeatFirst, expected->headerRow);
            QCOMPARE(sheet.repeatLast, expected->headerRow);
            for (const QString& cell : expected->counts)
                QVERIFY2(sheet.numbers.contains(cell), qPrintable(at + QLatin1Char(' ') + cell));
            if (!expected->headerRow) continue;
            int checked = 0;
            for (int c = 1; c <= reader.columnCount(); ++c) {
                const QString caption = reader.cellText(expected->headerRow, c);
                const bool number = countCaption(caption);
                if (!number && !textCaption(caption)) continue;
                for (int r = expected->headerRow + 1; r <= reader.rowCount(); ++r) {
                    const QString cell = office::cellName(r, c);
                    if (reader.cellText(r, c).isEmpty()) continue;
                    QVERIFY2(number ? sheet.numbers.contains(cell) : sheet.texts.contains(cell),
                             qPrintable(at + QLatin1Char(' ') + cell + QLatin1Char(' ') + caption));
                    ++checked;
                }
            }
            QVERIFY2(checked > 0 || reader.rowCount() <= expected->headerRow, qPrintable(at));
        }
    }

    // The form: no row splits, the last rows keep with the signature line,
    // and every number and e-mail fits its cell at the size it is written.
    void checkForm(const QString& path) {
        office::ZipPackage package;
        QString error;
        QVERIFY2(package.read(path, &error), qPrintable(error));
        QDomDocument xml;
        QVERIFY(xml.setContent(package.part(QStringLiteral("word/document.xml"))));
        const QDomElement table = xml.elementsByTagName(QStringLiteral("w:tbl")).at(0).toElement();
        QList<QDomElement> rows;
        for (QDomElement r = table.firstChildElement(QStringLiteral("w:tr")); !r.isNull();
             r = r.nextSiblingElement(QStringLiteral("w:tr")))
            rows << r;
        QVERIFY(rows.size() >= 10);
        int fitted = 0;
        for (int r = 0; r < rows.size(); ++r) {
            QVERIFY(!rows[r].elementsByTagName(QStringLiteral("w:cantSplit")).isEmpty());
            QCOMPARE(!rows[r].elementsByTagName(QStringLiteral("w:keepNext")).isEmpty(),
                     r >= rows.size() - 2);
            if (r == 0) continue;
            QDomElement cell = rows[r].firstChildElement(QStringLiteral("w:tc"));
            for (int c = 1; c <= 9 && !cell.isNull();
                 ++c, cell = cell.nextSiblingElement(QStringLiteral("w:tc"))) {
                const QString text = cell.text();
                if (c < 6 || text.trimmed().isEmpty()) continue;
                const int width = cell.elementsByTagName(QStringLiteral("w:tcW"))
                                      .at(0)
                                      .toElement()
                                      .attribute(QStringLiteral("w:w"))
                                      .toInt();
                const int size = cell.elementsByTagName(QStringLiteral("w:r"))
                                     .at(0)
                                     .toElement()
                                     .elementsByTagName(QStringLiteral("w:sz"))
                                     .at(0)
                                     .toElement()
                                     .attribute(QStringLiteral("w:val"))
                                     .toInt();
                double ems = 0;
                for (QChar ch : text)
                    ems += ch == u'@' ? 0.9 : 0.55;
                QVERIFY2(ems * size * 10 <= width - 216 || size == 10, qPrintable(text));
                ++fitted;
            }
        }
        QVERIFY(fitted > 0);
    }

private slots:
    void initTestCase() {
        QVERIFY2(start(QStringLiteral("admin")), qPrintable(m_error));
        m_dm->settings().setValue(QStringLiteral("ExportDir"), folder());
        m_dm->login.ReportDir = QCoreApplication::applicationDirPath() + QStringLiteral("/FixedReport/");
        m_window = std::make_unique<TFormMain>(*m_dm);
        m_window->setAskBeforeClose(false);
        m_window->show();
    }
    void cleanupTestCase() { m_window.reset(); }

    void everyExportPrintsWell() {
        // Both populations' organization and branch frames, the graduates'
        // branch and organization views, the mobile members.
        for (QTreeWidget* tree :
             {m_window->TreeViewStud(), m_window->TreeViewStaff(), m_window->TreeViewBYS()}) {
            QTreeWidgetItem* root = tree->topLevelItem(0);
            QVERIFY(root && root->childCount() > 0);
            tree->setCurrentItem(root);
            exportAll(root->text(0));
            // A branch with rows to export (candidates for the candidate sheets).
            QTreeWidgetItem* branch = root->child(0);
            for (int i = 0; i < root->childCount(); ++i) {
                tree->setCurrentItem(root->child(i));
                if (hasRows(m_window->currentFrame())) {
                    branch = root->child(i);
                    break;
                }
            }
            tree->setCurrentItem(branch);
            exportAll(branch->text(0));
        }
        for (const char* action : {"actQT_LDXS", "actQT_LDZG", "actSQL_XS", "actTJ_XS"}) {
            m_window->action(action)->trigger();
            exportAll(QString::fromLatin1(action));
        }
        // Notices and the form's question only: no export failed.
        for (const auto& shown : m_messages.shown())
            QVERIFY2(shown.kind == MessageKind::Info || shown.kind == MessageKind::Confirm,
                     qPrintable(shown.text));

        const QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
        // CORVEXA_SCREENSHOTS=DIR keeps a copy of every file, to be looked at.
        const QString keep = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        for (const QString& name : files)
            if (!keep.isEmpty()) QFile::copy(QDir(folder()).filePath(name), QDir(keep).filePath(name));
        QHash<QString, int> seen;
        for (const QString& name : files) {
            const QString path = QDir(folder()).filePath(name);
            seen[subjectOf(path)] += 1;
            if (name.endsWith(u".docx"))
                checkForm(path);
            else
                checkWorkbook(path);
            if (QTest::currentTestFailed()) return;
        }
        for (const Expected& e : kExpected)
            QVERIFY2(seen.value(QString::fromUtf8(e.subject)) == e.files,
                     qPrintable(QStringLiteral("%1: %2")
                                    .arg(QString::fromUtf8(e.subject))
                                    .arg(seen.value(QString::fromUtf8(e.subject)))));
        // Every file was told with its path and handed to the desktop.
        QCOMPARE(m_files.opened.size(), files.size());
    }

    // The notice of a written file says where it is and offers its folder; a
    // file no program opened is told even when the export asked for no notice.
    void writtenFileIsTold_data() {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("canOpen");
        QTest::addColumn<bool>("askFolder");
        QTest::addColumn<bool>("told");
        QTest::newRow("opened") << "数据已经成功导出！" << true << false << true;
        QTest::newRow("opened, folder asked for") << "数据已经成功导出！" << true << true << true;
        QTest::newRow("no program for it") << "数据已经成功导出！" << false << false << true;
        QTest::newRow("no program, no notice asked") << "" << false << true << true;
        QTest::newRow("opened, no notice asked") << "" << true << false << false;
    }
    void writtenFileIsTold() {
        QFETCH(QString, notice);
        QFETCH(bool, canOpen);
        QFETCH(bool, askFolder);
        QFETCH(bool, told);
        m_messages.clear();
        m_files.foldersShown.clear();
        m_files.canOpen = canOpen;
        m_dm->ExcelNewSheet();
        m_dm->ExcelCell(1, 1, QStringLiteral("x"));
        m_dm->ExcelSuccessMessage(notice);
        m_messages.script({askFolder ? MessageAnswer::Yes : MessageAnswer::Ok});
        m_dm->ExcelRelease(QStringLiteral("通知"));
        m_messages.script({});
        m_files.canOpen = true;
        const QString path = m_files.opened.last();
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(m_messages.shown().size(), told ? 1 : 0);
        if (!told) return;
        const auto& shown = m_messages.shown().first();
        QCOMPARE(shown.kind, MessageKind::Info);
        QCOMPARE(shown.text, notice.isEmpty() ? QStringLiteral("文件已经导出。") : notice);
        QVERIFY2(shown.detail.contains(QDir::toNativeSeparators(path)), qPrintable(shown.detail));
        QCOMPARE(shown.detail.contains(QStringLiteral("没有能打开此文件的程序")), !canOpen);
        QCOMPARE(m_files.foldersShown,
                 askFolder ? QStringList{QFileInfo(path).absolutePath()} : QStringList());
    }

    // An export folder that cannot be written offers another: the same
    // workbook goes there and the setting keeps it; declined, nothing is
    // written and nothing more is said.
    void unwritableFolderOffersAnother_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("another folder chosen") << true;
        QTest::newRow("declined") << false;
    }
    void unwritableFolderOffersAnother() {
        QFETCH(bool, choose);
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_dm->settings().setValue(QStringLiteral("ExportDir"), blocker.fileName() + QStringLiteral("/sub"));
        const QString other = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        m_files.folderAnswers = {other};
        m_messages.clear();
        m_messages.script({choose ? MessageAnswer::Yes : MessageAnswer::No});
        const qsizetype opened = m_files.opened.size();
        m_dm->ExcelNewSheet();
        m_dm->ExcelCell(1, 1, QStringLiteral("x"));
        m_dm->ExcelSuccessMessage(QStringLiteral("数据已经成功导出！"));
        m_dm->ExcelRelease(QStringLiteral("换文件夹"));
        m_messages.script({});
        const QString now = m_dm->exportFolder();
        m_dm->settings().setValue(QStringLiteral("ExportDir"), folder());
        QCOMPARE(m_messages.shown().size(), choose ? 2 : 1);
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Confirm);
        QVERIFY(m_messages.shown().first().text.startsWith(QStringLiteral("打开Excel时出现错误！")));
        QVERIFY(m_messages.shown().first().text.endsWith(QStringLiteral("是否选择其他导出文件夹？")));
        QCOMPARE(m_files.opened.size(), opened + (choose ? 1 : 0));
        QCOMPARE(QDir(other).entryList(QDir::Files).size(), choose ? 1 : 0);
        QCOMPARE(now, choose ? other : blocker.fileName() + QStringLiteral("/sub"));
        QVERIFY(!m_dm->excel());
        m_files.folderAnswers.clear();
    }

    // "导出文件夹..." in the 系统 menu sets the folder; a cancelled choice or
    // a folder that cannot be written leaves it as it was.
    void exportFolderFromSystemMenu() {
        QAction* choose = m_window->action("actSys_ExportDir");
        QVERIFY(choose);
        QFile blocker(m_dir.filePath(QStringLiteral("blocker2")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
        m_files.folderAnswers = {QString(), blocker.fileName() + QStringLiteral("/sub"), chosen};
        m_messages.clear();
        choose->trigger(); // cancelled
        QCOMPARE(m_dm->exportFolder(), folder());
        choose->trigger(); // not writable
        QCOMPARE(m_dm->exportFolder(), folder());
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Error);
        choose->trigger();
        QCOMPARE(m_dm->exportFolder(), chosen);
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Info);
        QVERIFY(m_messages.shown().last().text.contains(QDir::toNativeSeparators(chosen)));
        m_dm->settings().setValue(QStringLiteral("ExportDir"), folder());
    }
};

QTEST_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
