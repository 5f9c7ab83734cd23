// The four member import windows against a real server with the demo records:
// the mapping and its refusals, the row checks with their rows, what is
// stored (trimmed, dates and numbers read as text), the remembered mapping,
// rollbacks, and the member frame's actions that open the windows.
#include "clientfixture.h"
#include "data/services.h"
#include "import/formimport.h"
#include "importfixtures.h"
#include "memberframefixture.h"
#include "members/memberoperations.h"
#include "office/fileservice.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTableWidget>
#include <QtTest>

using namespace corvexa;
using namespace corvexa::client;
using testing::SheetRow;

// Runs the four member import windows end to end against the demo server. Each test opens a
// TFormImport aimed at the lowest branch of organisation '01' for the window's kind, writes
// generated rows into a fresh workbook, maps every grid field to a column, scripts the answers to
// the message boxes and triggers the import action. It then checks the shown messages, the member
// and category tables, the number counter and how often the refresh callback ran. init clears the
// scripted messages and the remembered-mapping file before every test and data row, so no test
// sees another's state.
Q_DECLARE_METATYPE(ImportWindow)
Q_DECLARE_METATYPE(MessageAnswer)

class TestImport : public QObject, testing::ClientFixture {
    Q_OBJECT
    int m_refreshed = 0;
    // Numbers the workbook files: each prepareBook call writes book1, book2 and so on in m_dir, so
    // every call gets a fresh path.
    int m_book = 0;
    // Incremented before use, so after validRows it holds the number of the last row made; tests
    // predict the stored name as s("导入%1").arg(m_person) from it.
    int m_person = 0; // every row of the run is a new person (the import finds repeated ones)

    // The messages and field titles are written as UTF-8 literals, so every comparison text goes
    // through fromUtf8.
    static QString s(const char* text) { return QString::fromUtf8(text); }
    // The smallest ZB_ID under DZZ_ID '01' in the student or staff branch table. It is both the
    // target given to each window and the DZB_ID the imported category rows are expected to carry.
    QString branchOf(const ImportKind& kind) {
        return m_server.scalar(QStringLiteral("Select min(ZB_ID) from %1 where DZZ_ID='01'")
                                   .arg(QLatin1String(kind.students ? "DZB_XS" : "DZB_ZG")));
    }
    // The target passes the branch id, the caption that appears inside the confirm question, and a
    // callback that counts refreshes into m_refreshed, which init resets to 0.
    std::unique_ptr<TFormImport> open(ImportWindow which) {
        const ImportKind& kind = importKind(which);
        return std::make_unique<TFormImport>(
            *m_dm, which, ImportTarget{branchOf(kind), s("测试支部"), [this] { ++m_refreshed; }});
    }
    // Column 0 of each grid row holds the field name. The order returned is the grid order, which
    // mapAll, the writers and rememberedMapping all index by.
    static QStringList gridFields(const TFormImport& w) {
        QStringList out;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            out << w.grid()->item(r, 0)->text();
        return out;
    }
    // Field i of the grid read from column i + 1.
    static void mapAll(TFormImport& w) {
        const QStringList fields = gridFields(w);
        // The same gridFields list is handed to the workbook writers in prepareBook. So field 0
        // gets columnLetter(1), and field 2 gets columnLetter(3).
        for (int i = 0; i < fields.size(); ++i)
            w.setColumnEntry(fields[i], columnLetter(i + 1));
    }
    // Each row is made for a new person number, so no two generated rows describe the same person
    // unless a test copies one.
    QList<SheetRow> validRows(const ImportKind& kind, int count) {
        QList<SheetRow> rows;
        for (int i = 0; i < count; ++i)
            rows << testing::validImportRow(*m_dm, kind, ++m_person);
        return rows;
    }
    // The rows written into a new workbook the window then reads, mapped
    // field by field, over rows first … first + count − 1.
    enum class Book { Xlsx, Csv, InlineXlsx, GbkCsv, Utf16Csv };
    // The bool picks the plain CSV writer; otherwise the rows go to an .xlsx with shared strings.
    void prepare(TFormImport& w, const QList<SheetRow>& rows, bool csv = false) {
        prepareBook(w, rows, csv ? Book::Csv : Book::Xlsx);
    }
    void prepareBook(TFormImport& w, const QList<SheetRow>& rows, Book kind) {
        // Rows are written starting at the kind's first data row. For the students' current
        // window, firstRow is 8 and one row gives the range 8..8.
        const int first = w.kind().firstRow;
        // All three CSV variants take the .csv extension and the single sheet at index 0 below.
        const bool csv = kind == Book::Csv || kind == Book::GbkCsv || kind == Book::Utf16Csv;
        const QString path = m_dir.filePath(
            QStringLiteral("book%1.%2").arg(++m_book).arg(QLatin1String(csv ? "csv" : "xlsx")));
        // The GBK case encodes with GB18030, and the UTF-16 case writes little-endian with a byte
        // order mark. Each lambda turns the whole text into the file's bytes.
        if (kind == Book::GbkCsv)
            testing::writeImportCsv(path, gridFields(w), rows, first, [](const QString& t) -> QByteArray {
                return QStringEncoder("GB18030").encode(t);
            });
        else if (kind == Book::Utf16Csv)
            testing::writeImportCsv(path, gridFields(w), rows, first, [](const QString& t) {
                return QByteArray(
                    QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(t));
            });
        else if (csv)
            testing::writeImportCsv(path, gridFields(w), rows, first);
        else
            testing::writeImportXlsx(path, gridFields(w), rows, first, kind == Book::InlineXlsx);
        // A failing QVERIFY here only returns from this helper. The calling test is still marked
        // failed but carries on to its own checks.
        QVERIFY(w.chooseWorkbook(path));
        // The .xlsx books hold a sheet named 党员 among others (previewAndRoster shows a note sheet
        // at index 0), so it is looked up by name. A CSV has one sheet.
        w.sheets()->setCurrentIndex(csv ? 0 : w.sheets()->findText(s("党员")));
        mapAll(w);
        w.firstRow()->setValue(first);
        // The last row is first + count − 1. For example, a staff window (first row 2) with three
        // rows reads rows 2..4.
        w.lastRow()->setValue(first + int(rows.size()) - 1);
    }
    // Returned by reference so counter() can be read before and after an import to show whether
    // numbers were taken or given back.
    TAutoIncNo& numbers(const ImportKind& kind) { return kind.students ? m_dm->XSDYNo : m_dm->ZGDYNo; }
    // Predicts the id the nth new member takes: the prefix plus counter + n padded to six digits.
    // With counter 41 and n 2, the suffix is "000043".
    QString idAfter(const ImportKind& kind, int counter, int n) {
        return (kind.students ? m_dm->XSDYPrefix : m_dm->ZGDYPrefix) + ZeroPad(counter + n, 6);
    }
    // Reads one column of one member by DY_ID from the kind's member table; the field name is
    // spliced straight into the SQL.
    QString memberValue(const ImportKind& kind, const QString& id, const char* field) {
        return m_server.scalar(QStringLiteral("Select %1 from %2 where DY_ID='%3'")
                                   .arg(QLatin1String(field), QLatin1String(kind.memberTable()), id));
    }
    // Counts the whole table, so tests compare it with a count taken just before the import rather
    // than with a fixed number.
    int stored(const ImportKind& kind) {
        return m_server
            .scalar(QStringLiteral("Select Count(*) from %1").arg(QLatin1String(kind.memberTable())))
            .toInt();
    }
    // The texts of all shown messages, in the order they appeared.
    QStringList texts() const {
        QStringList out;
        for (const auto& shown : m_messages.shown())
            out << shown.text;
        return out;
    }

private slots:
    // The settings file lives in the test directory, so each remembered mapping is written there
    // and init can delete it. start logs in as admin on the demo data, and m_error carries the
    // reason if that fails.
    void initTestCase() {
        setImportSettingsPath(m_dir.filePath(QStringLiteral("corvexa.ini")));
        QVERIFY2(start(QStringLiteral("admin"), {}, kDemo), qPrintable(m_error));
    }
    // Runs before every test function and every data row: no messages recorded, no scripted
    // answers, no refreshes counted, no remembered mapping.
    void init() {
        m_messages.clear();
        m_messages.script({});
        m_refreshed = 0;
        QFile::remove(importSettingsPath()); // each test starts without a remembered mapping
    }

    // Shared data table: one row per window, reused by every test whose _data function calls it.
    void windows_data() {
        QTest::addColumn<ImportWindow>("window");
        QTest::newRow("students, current") << ImportWindow::XSImportEXL;
        QTest::newRow("students, pre-review") << ImportWindow::XSImportYS;
        QTest::newRow("staff, current") << ImportWindow::ZGImportEXL;
        QTest::newRow("staff, pre-review") << ImportWindow::ZGImportYS;
    }

    // The grid lists the dictionary's fields less those the window leaves out.
    void gridFromDictionary_data() { windows_data(); }
    // Opening alone fills the grid; no workbook is needed.
    void gridFromDictionary() {
        QFETCH(ImportWindow, window);
        auto w = open(window);
        const QStringList fields = gridFields(*w);
        QCOMPARE(fields.first(), QStringLiteral("Name"));
        // DY_ID is never offered because its value comes from the number counter (see idAfter).
        QVERIFY(!fields.contains(QStringLiteral("DY_ID")));
        // RuDangRQ is in the grid of both current windows and absent from both pre-review ones.
        QCOMPARE(fields.contains(QStringLiteral("RuDangRQ")), !w->kind().preReview);
        // Only the students' current window starts reading at row 8; the other three start at row
        // 2.
        QCOMPARE(w->firstRow()->value(), window == ImportWindow::XSImportEXL ? 8 : 2);
        QCOMPARE(w->windowTitle(), s(w->kind().caption));
    }

    // One row (students' current: rows 8–8) becomes one member of the branch,
    // stored as checked: " 男 " as "男", a date cell and date texts as dates,
    // a number as its text. The name's entry "ab" reads column A.
    void importsOneRow_data() { windows_data(); }
    void importsOneRow() {
        QFETCH(ImportWindow, window);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        prepare(*w, validRows(kind, 1));
        // Name is grid field 0, so mapAll already gave it columnLetter(1). The stored name matches
        // only if "ab" resolves to that same column.
        w->setColumnEntry(QStringLiteral("Name"), QStringLiteral("ab"));
        // Taken before the trigger, so idAfter(kind, counter, 1) is the id the imported row
        // receives.
        const int counter = numbers(kind).counter();
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();

        const QString question =
            kind.preReview
                ? s("确定要将这些数据导入到  测试支部 作为预审党员吗？\n\n共 1 名预审党员将被导入。")
                : s("确定要将这些党员导入到  测试支部 作为现有党员吗？\n\n共 1 名党员将被导入。");
        // Exactly two messages: the question naming the branch caption and count, then the success
        // text prefixed by the number stored.
        QCOMPARE(texts(), QStringList({question, s("1") + s(kind.successText)}));
        const QString id = idAfter(kind, counter, 1);
        QCOMPARE(memberValue(kind, id, "Name"), s("导入%1").arg(m_person));
        QCOMPARE(memberValue(kind, id, "Sex"), s("男"));
        QVERIFY(memberValue(kind, id, "ChuShengRQ").startsWith(QStringLiteral("2004-05-06")));
        QCOMPARE(memberValue(kind, id, "LX_Mobile"), QStringLiteral("13812345678"));
        // The member type the window stores differs by window: pre-review windows store 预审, the
        // current ones 预备.
        QCOMPARE(memberValue(kind, id, "DangYuanLX"), kind.preReview ? s("预审") : s("预备"));
        if (kind.students) QVERIFY(memberValue(kind, id, "BiYeRQ").startsWith(QStringLiteral("2028-07-01")));
        if (!kind.preReview)
            QVERIFY(memberValue(kind, id, "RuDangRQ").startsWith(QStringLiteral("2025-06-01")));
        // The category table links the new id to the branch the window was opened on.
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZB_ID from %1 where DY_ID='%2'")
                                     .arg(QLatin1String(kind.categoryTable), id)),
                 branchOf(kind));
        // Pre-review windows also give the category row a YuSenRQ date.
        if (kind.preReview)
            QVERIFY(m_server
                        .scalar(QStringLiteral("Select YuSenRQ from %1 where DY_ID='%2'")
                                    .arg(QLatin1String(kind.categoryTable), id))
                        .startsWith(QStringLiteral("2026-07-10")));
        // The refresh callback runs once after a successful import.
        QCOMPARE(m_refreshed, 1);
    }

    // A .csv sheet: dates typed as "yyyy-m-d", "yyyy/m/d" and "yyyymmdd",
    // numbers as typed.
    void importsCsv_data() { windows_data(); }
    void importsCsv() {
        QFETCH(ImportWindow, window);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        QList<SheetRow> rows = validRows(kind, 3);
        // Row 0 keeps the generated birth date written as "yyyy-m-d"; rows 1 and 2 use the slash
        // and eight-digit forms.
        rows[1].insert(QStringLiteral("ChuShengRQ"), QStringLiteral("2003/12/9"));
        rows[2].insert(QStringLiteral("ChuShengRQ"),
                       QStringLiteral("20011231")); // as the date editor reads it
        prepare(*w, rows, true);
        const int counter = numbers(kind).counter();
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        // Three rows give the success text prefixed by "3".
        QCOMPARE(texts().last(), s("3") + s(kind.successText));
        QVERIFY(memberValue(kind, idAfter(kind, counter, 1), "ChuShengRQ")
                    .startsWith(QStringLiteral("2004-05-06")));
        QVERIFY(memberValue(kind, idAfter(kind, counter, 2), "ChuShengRQ")
                    .startsWith(QStringLiteral("2003-12-09")));
        // The phone of a CSV row is stored exactly as typed.
        QCOMPARE(memberValue(kind, idAfter(kind, counter, 2), "LX_Mobile"), QStringLiteral("13812345678"));
        QVERIFY(memberValue(kind, idAfter(kind, counter, 3), "ChuShengRQ")
                    .startsWith(QStringLiteral("2001-12-31")));
    }

    // Refusals of the mapping and the rows: one error, no question, nothing
    // read, nothing stored, no number taken.
    void mappingRefused_data() {
        QTest::addColumn<ImportWindow>("window");
        // Each entry is split at the first '=' into the field name and the text put into its
        // letter cell.
        QTest::addColumn<QStringList>("entries"); // "field=entry"
        QTest::addColumn<int>("lastRowShift");    // last row = first row + shift
        QTest::addColumn<QString>("message");
        // Letters are compared without case, so C and c are the same column and count as a repeat.
        QTest::newRow("C and c") << ImportWindow::XSImportEXL << QStringList{"Sex=C", "MinZhu=c"} << 0
                                 << s("指定的Excel列 C 有重复，不能继续！");
        QTest::newRow("not a letter") << ImportWindow::ZGImportEXL << QStringList{"JiGuan=1"} << 0
                                      << s("字段 '籍贯' 指定的Excel列 1 不是A到Z之间的字母，不能继续导入！");
        QTest::newRow("full-width letter")
            << ImportWindow::XSImportYS << QStringList{"Sex=Ａ"} << 0
            << s("字段 '性别' 指定的Excel列 Ａ 不是A到Z之间的字母，不能继续导入！");
        QTest::newRow("no letter") << ImportWindow::ZGImportYS << QStringList{"Name= "} << 0
                                   << s("字段 '姓名' 没有指定Excel对应列，不能继续导入！");
        QTest::newRow("rows 9-8") << ImportWindow::XSImportEXL << QStringList{} << -1
                                  << s("数据起始行不能大于数据结束行！");
    }
    void mappingRefused() {
        QFETCH(ImportWindow, window);
        QFETCH(QStringList, entries);
        QFETCH(int, lastRowShift);
        QFETCH(QString, message);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        prepare(*w, validRows(kind, 1));
        for (const QString& e : entries)
            w->setColumnEntry(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        // The range is moved one row past the single written row. The expected text can only match
        // if the refusal comes before any row content is read.
        w->firstRow()->setValue(kind.firstRow + 1);
        // A shift of -1 makes the last row smaller than the first, e.g. 9..8 for the students'
        // current window.
        w->lastRow()->setValue(kind.firstRow + 1 + lastRowShift);
        const int before = stored(kind);
        const int counter = numbers(kind).counter();
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        QCOMPARE(texts(), QStringList{message});
        // The one message must be an error. No question is asked before it, since texts() holds
        // nothing else.
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Error);
        QCOMPARE(stored(kind), before);
        // A refusal takes no number from the counter.
        QCOMPARE(numbers(kind).counter(), counter);
    }

    // Without a workbook, with one that is gone since it was chosen, and with
    // a dictionary that lists no field, the import stops with its message.
    void stopsBeforeReading_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // "none" maps the fields but never chooses a workbook; "gone" deletes the chosen file
        // before importing.
        QTest::newRow("no workbook") << "none" << s("请选择要导入的Excel文件。");
        // Compared with startsWith, because the shown text may carry more after this prefix.
        QTest::newRow("workbook gone") << "gone" << office::kExcelAttachError;
        QTest::newRow("no fields") << "dictionary" << s("请指定字段对应的Excel列。");
    }
    void stopsBeforeReading() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // For "dictionary", the student table id is set to one the dictionary does not list, but
        // only while the window is built. It is restored at once so later tests use the real
        // fields.
        const int studentTable = m_dm->login.StudTabID;
        if (setup == u"dictionary") m_dm->login.StudTabID = 9999;
        auto w = open(ImportWindow::XSImportYS);
        m_dm->login.StudTabID = studentTable;
        const ImportKind& kind = w->kind();
        // With no fields in the grid, mapAll maps nothing, and prepare would write an empty sheet;
        // "none" skips choosing a workbook either way.
        if (setup == u"none")
            mapAll(*w);
        else
            prepare(*w, validRows(kind, 1));
        if (setup == u"gone") QVERIFY(QFile::remove(w->workbookPath()));
        const int before = stored(kind);
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        // Only one message: the stop comes before the question.
        QCOMPARE(m_messages.shown().size(), 1);
        QVERIFY2(texts().first().startsWith(message), qPrintable(texts().first()));
        QCOMPARE(stored(kind), before);
    }

    // Each rule in its order over three rows; the first broken cell names its
    // field's title and its row.
    void rowChecks_data() {
        QTest::addColumn<ImportWindow>("window");
        // Rows 0–2 of the edits land on sheet rows firstRow..firstRow+2. "1:Name" in the students'
        // current window is row 8 + 1 = 9; "2:Sex" in the staff current window is row 2 + 2 = 4.
        QTest::addColumn<QStringList>("edits"); // "row:field=value", row 0–2 of the range; "row:*" blanks it
        QTest::addColumn<QString>("message");
        const QString empty = s("数据检查错误：\n\nExcel表的 '%1' 列第%2行数据为空！");
        const QString code = s("数据检查错误：\n\nExcel表的 '%1' 列第%2行的数据不是代码表的规范数据！");
        const QString date = s("数据检查错误：\n\nExcel表的 '%1' 列第%2行不是一个规范的日期！");
        QTest::newRow("name required")
            << ImportWindow::XSImportEXL << QStringList{"1:Name= "} << empty.arg(s("姓名")).arg(9);
        QTest::newRow("sex code") << ImportWindow::ZGImportEXL << QStringList{"2:Sex=公"}
                                  << code.arg(s("性别")).arg(4);
        QTest::newRow("empty code") << ImportWindow::XSImportYS << QStringList{"0:MinZhu="}
                                    << empty.arg(s("民族")).arg(2);
        QTest::newRow("impossible date") << ImportWindow::XSImportYS << QStringList{"1:ChuShengRQ=2004-13-01"}
                                         << date.arg(s("出生日期")).arg(3);
        QTest::newRow("text for a date")
            << ImportWindow::ZGImportYS << QStringList{"1:GongZuoRQ=去年"} << date.arg(s("工作时间")).arg(3);
        // A cleared row is reported at its first checked field, Name, which is field 0.
        QTest::newRow("blank row") << ImportWindow::XSImportEXL << QStringList{"1:*"}
                                   << empty.arg(s("姓名")).arg(9);
        // Row 0 has a bad Sex and row 2 an empty Name, yet the Name error at row 4 is reported.
        // The checks run field by field down all rows, and Name comes before Sex.
        QTest::newRow("fields in order")
            << ImportWindow::ZGImportEXL << QStringList{"0:Sex=公", "2:Name="} << empty.arg(s("姓名")).arg(4);
        // The 党员类型 code allowed depends on the window: 预审 is refused in the current windows, and
        // 正式 in the pre-review ones.
        QTest::newRow("预审 as students' current")
            << ImportWindow::XSImportEXL << QStringList{"1:DangYuanLX=预审"}
            << code.arg(s("党员类型")).arg(9);
        QTest::newRow("预审 as staff's current")
            << ImportWindow::ZGImportEXL << QStringList{"0:DangYuanLX=预审"}
            << code.arg(s("党员类型")).arg(2);
        QTest::newRow("正式 as students' candidate")
            << ImportWindow::XSImportYS << QStringList{"1:DangYuanLX=正式"} << code.arg(s("党员类型")).arg(3);
        QTest::newRow("正式 as staff's candidate")
            << ImportWindow::ZGImportYS << QStringList{"2:DangYuanLX=正式"} << code.arg(s("党员类型")).arg(4);
    }
    void rowChecks() {
        QFETCH(ImportWindow, window);
        QFETCH(QStringList, edits);
        QFETCH(QString, message);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        QList<SheetRow> rows = validRows(kind, 3);
        for (const QString& e : edits) {
            // "row:change" is split at the first ':'; "*" clears the whole row, and anything else
            // replaces one field.
            const int row = e.section(QLatin1Char(':'), 0, 0).toInt();
            const QString change = e.section(QLatin1Char(':'), 1);
            if (change == u"*")
                rows[row].clear();
            else
                rows[row].insert(change.section(QLatin1Char('='), 0, 0), change.section(QLatin1Char('='), 1));
        }
        prepare(*w, rows);
        const int before = stored(kind);
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        // Only the check's message: no question and no success text.
        QCOMPARE(texts(), QStringList{message});
        QCOMPARE(stored(kind), before);
    }

    // No to the question: nothing stored, no number taken, nothing refreshed.
    void answerNo_data() { windows_data(); }
    void answerNo() {
        QFETCH(ImportWindow, window);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        prepare(*w, validRows(kind, 2));
        const int before = stored(kind);
        const int counter = numbers(kind).counter();
        // The single scripted answer is the No to the confirm question.
        m_messages.script({MessageAnswer::No});
        w->actImport->trigger();
        // The question is the only message: no error or success text follows a No.
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Confirm);
        QCOMPARE(stored(kind), before);
        QCOMPARE(numbers(kind).counter(), counter);
        QCOMPARE(m_refreshed, 0);
    }

    // Reopening shows the letters, the workbook and the sheet last used; an
    // attempt that stopped at a field without a letter changes the fields it
    // reached and keeps the letters of the rest.
    void rememberedMapping_data() { windows_data(); }
    // Three windows are opened in turn. Each inner block destroys its window before the next one
    // opens, so each reopen reads only what was remembered.
    void rememberedMapping() {
        QFETCH(ImportWindow, window);
        QString path;
        QStringList fields;
        {
            auto w = open(window);
            prepare(*w, validRows(w->kind(), 1));
            path = w->workbookPath();
            fields = gridFields(*w);
            // The first attempt is answered No; the mapping, workbook and sheet are still
            // remembered when the window is reopened.
            m_messages.script({MessageAnswer::No});
            w->actImport->trigger();
            w->actClose->trigger();
        }
        {
            auto w = open(window);
            for (int i = 0; i < fields.size(); ++i)
                QCOMPARE(w->columnEntry(fields[i]), columnLetter(i + 1));
            QCOMPARE(w->workbookPath(), path);
            QCOMPARE(w->sheets()->currentText(), s("党员"));
            // Lowercase "z" is remembered as "Z", as the final check shows.
            w->setColumnEntry(fields[0], QStringLiteral("z"));
            // fields[2] is left without a letter, so the import stops there. fields[3] is never
            // reached, and its "Y" is not saved.
            w->setColumnEntry(fields[2], QString());
            w->setColumnEntry(fields[3], QStringLiteral("Y")); // not reached
            w->actImport->trigger();
            QCOMPARE(texts().last(),
                     s("字段 '%1' 没有指定Excel对应列，不能继续导入！").arg(w->grid()->item(2, 1)->text()));
            w->actClose->trigger();
        }
        auto w = open(window);
        QCOMPARE(w->columnEntry(fields[0]), QStringLiteral("Z"));
        // The emptied field keeps its earlier letter C, and the unreached field keeps D, not Y.
        QCOMPARE(w->columnEntry(fields[2]), columnLetter(3));
        QCOMPARE(w->columnEntry(fields[3]), columnLetter(4));
        QCOMPARE(w->columnEntry(fields.last()), columnLetter(int(fields.size())));
    }

    // The category rows are refused (a number already has one): the member
    // records stored before them in the transaction go too.
    void serverRejection_data() { windows_data(); }
    void serverRejection() {
        QFETCH(ImportWindow, window);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        prepare(*w, validRows(kind, 3));
        const int counter = numbers(kind).counter();
        // The second new member's id is claimed in the category table beforehand, so that row's
        // insert fails after the first member and category rows are already written.
        const QString taken = idAfter(kind, counter, 2);
        QVERIFY(m_server.exec(
            QStringLiteral("Insert into %1 (DY_ID,DZZ_ID,DZB_ID%2) VALUES ('%3','01','%4'%5)")
                .arg(QLatin1String(kind.categoryTable),
                     kind.preReview ? QStringLiteral(",YuSenRQ") : QString(), taken, branchOf(kind),
                     kind.preReview ? QStringLiteral(",'2026-07-01'") : QString())));
        const int before = stored(kind);
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        // The blocking row is removed before any QCOMPARE, because a failed comparison returns at
        // once and would leave it for later tests.
        m_server.exec(
            QStringLiteral("Delete from %1 where DY_ID='%2'").arg(QLatin1String(kind.categoryTable), taken));
        // The question, then a transaction error.
        QCOMPARE(m_messages.shown().size(), 2);
        QCOMPARE(m_messages.shown().last().kind, MessageKind::TransError);
        // The member count returns to its earlier value, so the records written before the failure
        // were rolled back as well.
        QCOMPARE(stored(kind), before);
        QCOMPARE(m_refreshed, 1); // the list shows what the server holds
    }

    // A name wider than its field stops before anything is stored, naming the
    // row and the field; the numbers are given back.
    void tooWideValue_data() { windows_data(); }
    void tooWideValue() {
        QFETCH(ImportWindow, window);
        auto w = open(window);
        const ImportKind& kind = w->kind();
        QList<SheetRow> rows = validRows(kind, 3);
        // Row 1 of the range is sheet row firstRow + 1, the row the message must name.
        rows[1].insert(QStringLiteral("Name"), s("欧阳诸葛长名字"));
        prepare(*w, rows);
        const int before = stored(kind);
        const int counter = numbers(kind).counter();
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        QCOMPARE(m_messages.shown().last().kind, MessageKind::Error);
        QVERIFY2(
            texts().last().startsWith(
                s("导入数据时出现错误，导入过程中断!\n\nExcel表第%1行的 '姓名' 列：").arg(kind.firstRow + 1)),
            qPrintable(texts().last()));
        QCOMPARE(stored(kind), before);
        // The counter ends where it started, so the numbers taken for the run are given back.
        QCOMPARE(numbers(kind).counter(), counter);
        // Nothing is refreshed, unlike the server rejection above.
        QCOMPARE(m_refreshed, 0);
    }

    // Cancelling while the rows are read stores nothing and says nothing.
    void cancel() {
        auto w = open(ImportWindow::ZGImportEXL);
        const ImportKind& kind = w->kind();
        prepare(*w, validRows(kind, 4));
        QList<int> seen;
        // Records the total on each progress report and returns false once done reaches 2. With
        // done counting up from 0, the third report stops the run, which gives three entries of 4.
        w->progress = [&seen](int done, int total) {
            seen << total;
            return done < 2;
        };
        const int before = stored(kind);
        const int counter = numbers(kind).counter();
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        QCOMPARE(seen, QList<int>({4, 4, 4}));
        // Cancelling shows nothing after the question.
        QCOMPARE(m_messages.shown().size(), 1); // the question only
        QCOMPARE(stored(kind), before);
        QCOMPARE(numbers(kind).counter(), counter);
    }

    // The member frame's 数据导入 opens its page's window on its branch; the
    // page shows the imported member afterwards.
    void frameOpensWindow_data() { windows_data(); }
    void frameOpensWindow() {
        QFETCH(ImportWindow, window);
        const ImportKind& kind = importKind(window);
        // TFrameDY comes from the frame fixture; the student flag is inverted to pick the frame
        // for this kind.
        auto f = testing::memberFrameOn(*m_dm, !kind.students, 0);
        TFrameDY& frame = *f->frame;
        const int category = kind.memberCategory();
        // Pages are numbered 1 + the kind's member category.
        frame.openPage(1 + category);
        QAction* action =
            frame.action(kind.preReview ? QStringLiteral("actYS_Import") : QStringLiteral("actXY_Import"));
        QVERIFY(action && action->isEnabled());
        const int counter = numbers(kind).counter();
        QString shownName;
        // Stands in for the modal exec. The hook imports inside the dialog and then reports
        // Rejected, so any refresh of the list comes from the import itself, not from the dialog's
        // result.
        frame.operations().execDialog = [&](QDialog& d) {
            auto& w = dynamic_cast<TFormImport&>(d);
            shownName = w.objectName();
            prepare(w, validRows(kind, 1));
            w.actImport->trigger();
            return int(QDialog::Rejected);
        };
        m_messages.script({MessageAnswer::Yes});
        action->trigger();
        // The window's objectName must equal the kind's className.
        QCOMPARE(shownName, QString::fromLatin1(kind.className));
        const QString id = idAfter(kind, counter, 1);
        QCOMPARE(m_server.scalar(QStringLiteral("Select DZB_ID from %1 where DY_ID='%2'")
                                     .arg(QLatin1String(kind.categoryTable), id)),
                 frame.branchId());
        ListView* list = frame.list(category);
        bool listed = false;
        for (int i = 0; i < list->rowCount(); ++i)
            listed = listed || list->text(i, 0) == id;
        QVERIFY(listed);
        // After the import, the page is not marked stale.
        QVERIFY(!frame.isStale(category));
    }

    // Workbooks as other programs and machines write them: texts inline in
    // the cells, and comma-separated text in GBK and in UTF-16.
    void workbookKinds_data() {
        QTest::addColumn<int>("book");
        QTest::newRow("inline strings") << int(Book::InlineXlsx);
        QTest::newRow("gbk csv") << int(Book::GbkCsv);
        QTest::newRow("utf-16 csv") << int(Book::Utf16Csv);
    }
    void workbookKinds() {
        // The data column holds an int, cast back to Book for prepareBook.
        QFETCH(int, book);
        auto w = open(ImportWindow::XSImportEXL);
        const ImportKind& kind = w->kind();
        prepareBook(*w, validRows(kind, 2), Book(book));
        const int counter = numbers(kind).counter();
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        QCOMPARE(texts().last(), s("2") + s(kind.successText));
        // The second row's id holds the last person made, so m_person names it.
        QCOMPARE(memberValue(kind, idAfter(kind, counter, 2), "Name"), s("导入%1").arg(m_person));
        QCOMPARE(memberValue(kind, idAfter(kind, counter, 2), "Sex"), s("男"));
    }

    // Identity numbers and phones: a number cell of 15 digits is read as its
    // digits; 18 digits in a number cell lost their last digits, which the
    // checks say (row, field, text format); full-width digits become half-width.
    void numbersInCells_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("15 digits in a number cell")
            << "SFZ_ID" << QVariant(320505850723201.0) << "320505850723201";
        QTest::newRow("18 digits in a text cell")
            << "SFZ_ID" << QVariant(s("32050520050723201X")) << "32050520050723201X";
        QTest::newRow("18 digits in a number cell") << "SFZ_ID" << QVariant(320505200507232017.0) << "";
        QTest::newRow("full-width identity number")
            << "SFZ_ID" << QVariant(s("３２０５０５２００５０７２３２０２ｘ")) << "32050520050723202X";
        QTest::newRow("full-width phone")
            << "LX_Mobile" << QVariant(s("１３８１２３４５６７８")) << "13812345678";
    }
    void numbersInCells() {
        QFETCH(QString, field);
        QFETCH(QVariant, cell);
        QFETCH(QString, stored);
        auto w = open(ImportWindow::ZGImportEXL);
        const ImportKind& kind = w->kind();
        QList<SheetRow> rows = validRows(kind, 2);
        rows[1].insert(field, cell);
        prepare(*w, rows);
        const int counter = numbers(kind).counter();
        // The data column named stored hides the member function, so the count is reached through
        // this->.
        const int before = this->stored(kind);
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        if (stored.isEmpty()) {
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(m_messages.shown().first().kind, MessageKind::Error);
            // Row 3 is the staff current window's first row 2 plus one.
            QVERIFY2(texts().first().contains(s("Excel表的 '身份证' 列第3行是数值")),
                     qPrintable(texts().first()));
            QVERIFY(texts().first().contains(s("文本格式")));
            QCOMPARE(this->stored(kind), before);
            return;
        }
        QCOMPARE(texts().last(), s("2") + s(kind.successText));
        QCOMPARE(memberValue(kind, idAfter(kind, counter, 2), qPrintable(field)), stored);
    }

    // Date texts the program itself writes or people type are taken; dates
    // the entry screens refuse are refused with the row.
    void dateTexts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // An empty stored value means the row must be refused, with the refusal text inside the
        // error.
        QTest::addColumn<QString>("stored"); // empty: refused with `refusal`
        QTest::addColumn<QString>("refusal");
        QTest::newRow("年月日") << "ChuShengRQ" << s("2001年9月1日") << "2001-09-01"
                                << "";
        QTest::newRow("年月日 with zeros") << "ChuShengRQ" << s("2001年09月01日") << "2001-09-01"
                                           << "";
        QTest::newRow("points and blanks") << "RuDangRQ" << s("2021. 9. 1") << "2021-09-01"
                                           << "";
        QTest::newRow("full-width digits") << "ChuShengRQ" << s("２００１-９-１") << "2001-09-01"
                                           << "";
        // Row 9 is the students' current window's first row 8 plus one.
        QTest::newRow("year one") << "ChuShengRQ" << s("0001-01-01") << ""
                                  << s("'出生日期' 列第9行的日期 0001-01-01 早于1900年");
        QTest::newRow("birth ahead") << "ChuShengRQ" << s("2031-05-01") << ""
                                     << s("'出生日期' 列第9行的日期 2031-05-01 晚于今天");
        QTest::newRow("joining ahead")
            << "RuDangRQ" << s("2026年7月11日") << "" << s("'入党时间' 列第9行的日期 2026-07-11 晚于今天");
        // A graduation date later than today is taken, while birth and joining dates later than
        // today are refused.
        QTest::newRow("graduation ahead") << "BiYeRQ" << s("2031-07-01") << "2031-07-01"
                                          << "";
        QTest::newRow("impossible day")
            << "BiYeRQ" << s("2001年2月30日") << "" << s("'毕业时间' 列第9行不是一个规范的日期");
    }
    void dateTexts() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        auto w = open(ImportWindow::XSImportEXL);
        const ImportKind& kind = w->kind();
        QList<SheetRow> rows = validRows(kind, 2);
        // Only row 1 carries the tested text; row 0 stays valid so any refusal names row 9.
        rows[1].insert(field, text);
        prepare(*w, rows);
        const int counter = numbers(kind).counter();
        const int before = this->stored(kind);
        m_messages.script({MessageAnswer::Yes});
        w->actImport->trigger();
        if (stored.isEmpty()) {
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(m_messages.shown().first().kind, MessageKind::Error);
            QVERIFY2(texts().first().contains(refusal), qPrintable(texts().first()));
            QCOMPARE(this->stored(kind), before);
            return;
        }
        QCOMPARE(texts().last(), s("2") + s(kind.successText));
        // Compared with startsWith, since the stored date may carry a time part after the day.
        QVERIFY(memberValue(kind, idAfter(kind, counter, 2), qPrintable(field)).startsWith(stored));
    }

    // The same people again: rows whose identity number (or, without one, name
    // and birth date) is a member's already, or an earlier row's, are listed
    // before the question; "否" stops, "是" imports the others only.
    void repeatedPeople_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("skip them") << MessageAnswer::Yes;
        QTest::newRow("stop") << MessageAnswer::No;
    }
    void repeatedPeople() {
        QFETCH(MessageAnswer, answer);
        const ImportKind& kind = importKind(ImportWindow::ZGImportEXL);
        QList<SheetRow> first = validRows(kind, 2);
        // Gives row 0 an identity number ending in the person number padded to four digits, so it
        // is unique in the run.
        first[0].insert(QStringLiteral("SFZ_ID"),
                        QStringLiteral("11010119900101%1").arg(m_person, 4, 10, QChar(u'0')));
        {
            auto w = open(ImportWindow::ZGImportEXL);
            prepare(*w, first);
            m_messages.script({MessageAnswer::Yes});
            w->actImport->trigger();
            QCOMPARE(texts().last(), s("2") + s(kind.successText));
        }
        // Clears the first import's messages, so texts().first() is the repeated-rows listing.
        m_messages.clear();
        QList<SheetRow> again = validRows(kind, 2); // two new people
        // again becomes five rows at sheet rows 2–6: rows 2 and 3 are new people, row 4 copies
        // first[0], row 5 copies first[1], and row 6 copies again[0].
        again << first[0] << first[1] << again[0]; // rows 4–6: known by number, by name and birth, repeated
        // Renaming row 4 leaves its identity number as the only match with the stored member.
        again[2].insert(QStringLiteral("Name"), s("改名"));
        auto w = open(ImportWindow::ZGImportEXL);
        prepare(*w, again);
        const int counter = numbers(kind).counter();
        const int before = stored(kind);
        // The first answer goes to the listing. The second, Yes, goes to the usual question when
        // the listing is answered Yes.
        m_messages.script({answer, MessageAnswer::Yes});
        w->actImport->trigger();
        const QString listed = texts().first();
        QCOMPARE(m_messages.shown().first().kind, MessageKind::Confirm);
        QVERIFY2(
            listed.contains(
                s("第4行 改名（身份证号 %1） 已是本单位的党员").arg(first[0].value("SFZ_ID").toString())),
            qPrintable(listed));
        QVERIFY2(
            listed.contains(
                s("第5行 %1（出生日期 2004-05-06） 已是本单位的党员").arg(first[1].value("Name").toString())),
            qPrintable(listed));
        QVERIFY2(listed.contains(
                     s("第6行 %1（出生日期 2004-05-06） 与第2行重复").arg(again[0].value("Name").toString())),
                 qPrintable(listed));
        // Row 3 is new and must not be listed.
        QVERIFY(!listed.contains(s("第3行")));
        if (answer == MessageAnswer::No) {
            QCOMPARE(m_messages.shown().size(), 1);
            QCOMPARE(stored(kind), before);
            return;
        }
        // Of five rows, only rows 2 and 3 remain, so the question counts 2.
        QVERIFY2(texts()[1].endsWith(s("共 2 名党员将被导入。")), qPrintable(texts()[1]));
        QCOMPARE(texts().last(), s("2") + s(kind.successText));
        QCOMPARE(stored(kind), before + 2);
        // The second new id belongs to row 3 (again[1]), so the remaining rows are imported in
        // sheet order.
        QCOMPARE(memberValue(kind, idAfter(kind, counter, 2), "Name"), again[1].value("Name").toString());
    }

    // The window shows the chosen sheet's first rows under their column
    // letters and its row count; the end row follows the last filled row
    // and is remembered; imported members take roster places after the
    // branch's members, in sheet order.
    void previewAndRoster() {
        const ImportKind& kind = importKind(ImportWindow::ZGImportEXL);
        const QList<SheetRow> rows = validRows(kind, 3);
        QString path;
        {
            auto w = open(ImportWindow::ZGImportEXL);
            prepare(*w, rows);
            path = w->workbookPath();
            // Index 0 is the note sheet, which has one row. Switching sheets updates the row count
            // label.
            w->sheets()->setCurrentIndex(0); // the note sheet
            QCOMPARE(w->rowCountLabel()->text(), s("工作表“说明”共 1 行"));
            w->sheets()->setCurrentIndex(1);
            QTableWidget* preview = w->preview();
            QCOMPARE(preview->horizontalHeaderItem(0)->text(), QStringLiteral("A"));
            QCOMPARE(preview->horizontalHeaderItem(1)->text(), QStringLiteral("B"));
            QCOMPARE(preview->item(kind.firstRow - 1, 0)->text(), rows[0].value("Name").toString());
            // Preview rows are sheet rows from 1, capped at kPreviewRows; the data sits at
            // zero-based preview row firstRow − 1.
            QCOMPARE(preview->rowCount(), std::min(kind.firstRow + 2, int(TFormImport::kPreviewRows)));
            QCOMPARE(w->rowCountLabel()->text(), s("工作表“党员”共 %1 行").arg(kind.firstRow + 2));
            // Selecting the data sheet sets the last row to the last filled row, firstRow + 2.
            QCOMPARE(w->lastRow()->value(), kind.firstRow + 2);
            // Narrowing the range to two rows is what reopening must remember.
            w->lastRow()->setValue(kind.firstRow + 1);
            const QString branch = branchOf(kind);
            auto rosterFigure = [&](const char* what) {
                return m_server
                    .scalar(QStringLiteral("Select %1 from Staff_XianYou where DZB_ID='%2'")
                                .arg(QLatin1String(what), branch))
                    .toInt();
            };
            // The expected next place follows both the highest DY_Index and the branch's member
            // count, whichever is larger.
            const int lastPlace = std::max(rosterFigure("Max(DY_Index)"), rosterFigure("Count(*)"));
            const int counter = numbers(kind).counter();
            m_messages.script({MessageAnswer::Yes});
            w->actImport->trigger();
            QVERIFY2(texts().first().endsWith(s("共 2 名党员将被导入。")), qPrintable(texts().first()));
            // The two members take the next two places in sheet order: lastPlace + 1, then
            // lastPlace + 2.
            for (int n = 1; n <= 2; ++n)
                QCOMPARE(m_server
                             .scalar(QStringLiteral("Select DY_Index from Staff_XianYou where DY_ID='%1'")
                                         .arg(idAfter(kind, counter, n)))
                             .toInt(),
                         lastPlace + n);
            w->actClose->trigger();
        }
        auto w = open(ImportWindow::ZGImportEXL);
        QCOMPARE(w->workbookPath(), path);
        // The narrowed last row comes back, and the preview is refilled from the remembered
        // workbook.
        QCOMPARE(w->lastRow()->value(), kind.firstRow + 1);
        QCOMPARE(w->preview()->item(kind.firstRow - 1, 0)->text(), rows[0].value("Name").toString());
    }

    // A letter typed into a filled cell of the mapping replaces its letter.
    void typingReplacesLetter() {
        auto w = open(ImportWindow::ZGImportYS);
        // The window is shown and exposed so the grid can open a real editor in its viewport.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTableWidget* grid = w->grid();
        // Column 3 of the mapping grid holds the letters; row 0 starts filled with H.
        grid->item(0, 3)->setText(QStringLiteral("H"));
        grid->setCurrentCell(0, 3);
        grid->edit(grid->currentIndex());
        // The editor is a QComboBox in the viewport, and typing goes to its line edit.
        auto* box = grid->viewport()->findChild<QComboBox*>();
        QVERIFY(box && box->lineEdit());
        QTest::keyClicks(box->lineEdit(), QStringLiteral("I"));
        grid->setCurrentCell(1, 3); // leaving the cell keeps what was typed
        // One typed letter gives "I", not "HI".
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("I"));
    }

    // The window with a sheet chosen, and the repeated-rows question, to look
    // at (CORVEXA_SCREENSHOTS=DIR).
    void screenshots() {
        const QString shots = qEnvironmentVariable("CORVEXA_SCREENSHOTS");
        // Skipped unless the variable names a directory for the picture.
        if (shots.isEmpty()) QSKIP("CORVEXA_SCREENSHOTS not set");
        auto w = open(ImportWindow::XSImportEXL);
        prepare(*w, validRows(w->kind(), 3));
        w->show();
        // A short wait lets the shown window paint before it is grabbed.
        QTest::qWait(50);
        w->grab().save(shots + QStringLiteral("/import-window.png"));
    }
};

// Generates main, which creates the QApplication that the widgets and the window tests need.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
