// Workbooks written through the office layer and read back: plain exports of
// item models, and candidate sheets filled into copies of the shipped template.
#include "printlayout.h"
#include "tableexport.h"
#include "workbook.h"
#include "workbookreader.h"
#include "zippackage.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace corvexa::office;

namespace {
// Templates are looked up in FixedReport beside the test executable.
QString templatePath(const QString& name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/FixedReport/") + name;
}
const QString kStudentSheet = QStringLiteral("学生党员发展对象基本情况一览表.xlsx");

// Three members as a list shows them: caption column plus two sub-columns.
std::unique_ptr<QStandardItemModel> memberList() {
    // Three rows and three columns; the second row's date item is empty and must export as an
    // empty cell.
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("党员编号"), QStringLiteral("姓名"), QStringLiteral("入党日期")});
    model->appendRow({new QStandardItem(QStringLiteral("X01-000001")),
                      new QStandardItem(QStringLiteral("张三")),
                      new QStandardItem(QStringLiteral("2008-05-15"))});
    model->appendRow({new QStandardItem(QStringLiteral("X01-000002")),
                      new QStandardItem(QStringLiteral("李四")), new QStandardItem()});
    model->appendRow({new QStandardItem(QStringLiteral("X01-000003")),
                      new QStandardItem(QStringLiteral("王五")),
                      new QStandardItem(QStringLiteral("2007-12-01"))});
    return model;
}

// The column widths of a worksheet's part, in order.
QStringList columnWidths(const QByteArray& sheet) {
    // Matches the width attribute inside each <col> tag. Lower-case 'width' does not match a
    // customWidth attribute, and values come back as written, not as numbers.
    static const QRegularExpression width(QStringLiteral("<col [^>]*width=\"([0-9.]+)\""));
    QStringList out;
    for (auto it = width.globalMatch(QString::fromUtf8(sheet)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// The style index of one cell in a worksheet's part.
QString styleOf(const QByteArray& sheet, const QString& ref) {
    // Finds the opening <c> tag carrying r="ref", then its s attribute. A missing cell, or one
    // with no s attribute, gives an empty string.
    const QRegularExpression cell(QStringLiteral("<c [^>]*r=\"%1\"[^>]*>").arg(ref));
    static const QRegularExpression style(QStringLiteral(" s=\"(\\d+)\""));
    return style.match(cell.match(QString::fromUtf8(sheet)).captured(0)).captured(1);
}

// Cell texts of one row, columns 1 to the given count, through the reader's 1-based cellText.
QStringList rowTexts(const WorkbookReader& reader, int row, int columns) {
    QStringList out;
    for (int c = 1; c <= columns; ++c)
        out << reader.cellText(row, c);
    return out;
}
} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and each data row, so every case gets a fresh
    // export folder and an empty record of opened files. The file-count checks depend on this.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        files_ = RecordingFileService();
    }

    void plainExportReadsBack() {
        auto model = memberList();
        // The tester checks the model's consistency while it is used and reports failures through
        // QtTest.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Workbook book({dir_->path(), &files_});
        QVERIFY(book.newSheet());
        // Header cells written before the export must stay in place after it.
        book.setCell(1, 1, QStringLiteral("二级党组织："));
        book.setCell(1, 2, QStringLiteral("计算机学院党委"));
        // Captions at row 7 and data from row 8; the return is the number of data rows written, 3.
        QCOMPARE(exportModel(book, *model, {7, {}, {}}), 3);
        const OfficeResult result = book.release(QStringLiteral("现有党员"));
        QVERIFY2(result.ok, qPrintable(result.text()));
        // release also closes the workbook.
        QVERIFY(!book.isOpen());

        // Written once into the export folder under a telling name, then opened for the user.
        QCOMPARE(files_.opened, QStringList{result.path});
        QCOMPARE(QFileInfo(result.path).absolutePath(), QFileInfo(dir_->path()).absoluteFilePath());
        QVERIFY(QFileInfo(result.path).fileName().startsWith(QStringLiteral("现有党员_")));
        QVERIFY(result.path.endsWith(QStringLiteral(".xlsx")));
        // A single file in the folder, so no temporary file is left beside the export.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        WorkbookReader reader;
        const OfficeResult opened = reader.open(result.path);
        QVERIFY2(opened.ok, qPrintable(opened.text()));
        QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("Sheet1")});
        QCOMPARE(rowTexts(reader, 1, 2),
                 (QStringList{QStringLiteral("二级党组织："), QStringLiteral("计算机学院党委")}));
        // The export puts a running-number column A before the model's columns.
        QCOMPARE(rowTexts(reader, 7, 4), (QStringList{QStringLiteral("序号"), QStringLiteral("党员编号"),
                                                      QStringLiteral("姓名"), QStringLiteral("入党日期")}));
        QCOMPARE(rowTexts(reader, 8, 4), (QStringList{QStringLiteral("1"), QStringLiteral("X01-000001"),
                                                      QStringLiteral("张三"), QStringLiteral("2008-05-15")}));
        QCOMPARE(rowTexts(reader, 9, 4), (QStringList{QStringLiteral("2"), QStringLiteral("X01-000002"),
                                                      QStringLiteral("李四"), QString()}));
        QCOMPARE(reader.cellText(10, 3), QStringLiteral("王五"));
        // The last used row is 10: the captions at 7 plus three data rows.
        QCOMPARE(reader.rowCount(), 10);
    }

    // A selection exports only its rows, numbered from 1; a column list picks and orders columns.
    void exportsChosenRowsAndColumns() {
        auto model = memberList();
        Workbook book({dir_->path(), nullptr});
        QVERIFY(book.newSheet());
        // The second field lists model columns, the third model rows. Columns {1,0} put the name
        // in B and the code in C, and rows {2,0} put model row 2 in sheet row 5 and model row 0 in
        // row 6. The return is 2.
        QCOMPARE(exportModel(book, *model, {4, {1, 0}, QList<int>{2, 0}}), 2);
        QCOMPARE(book.cell(4, 2), QStringLiteral("姓名"));
        QCOMPARE(book.cell(4, 3), QStringLiteral("党员编号"));
        QCOMPARE(book.cell(5, 1), QStringLiteral("1"));
        QCOMPARE(book.cell(5, 2), QStringLiteral("王五"));
        QCOMPARE(book.cell(6, 1), QStringLiteral("2"));
        QCOMPARE(book.cell(6, 3), QStringLiteral("X01-000001"));
        // Row 7 stays empty since only two rows were chosen.
        QCOMPARE(book.cell(7, 1), QString());
    }

    // A plain sheet prints one page wide on A4 with its caption row on every
    // page, its title centred over the table and out of the widths; counts
    // and numeric columns are numbers, codes, names, dates and shares text.
    void plainSheetsAreSetUpForPrinting_data() {
        QTest::addColumn<int>("extraColumns");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("narrow list: portrait, title in its cell") << 0 << false;
        QTest::newRow("wide list: landscape, title over columns") << 12 << true;
    }
    void plainSheetsAreSetUpForPrinting() {
        QFETCH(int, extraColumns);
        QFETCH(bool, landscape);
        // Four base columns plus the extra ones that make the list wide enough to turn landscape.
        QStandardItemModel model(0, 4 + extraColumns);
        QStringList captions = {QStringLiteral("党员编号"), QStringLiteral("年龄"),
                                QStringLiteral("党员比例"), QStringLiteral("志愿书编号")};
        for (int c = 0; c < extraColumns; ++c)
            captions << QStringLiteral("转往单位隶属上级党组织%1").arg(c);
        model.setHorizontalHeaderLabels(captions);
        // Model columns 1 and 2 are flagged numeric through NumberColumnRole and column 3 is
        // flagged false. Only values that read as numbers become numeric cells.
        for (int c : {1, 2, 3})
            model.setHeaderData(c, Qt::Horizontal, c != 3, NumberColumnRole);
        // The third age is empty, so C7 gets no cell at all.
        const QStringList ages = {QStringLiteral("21"), QStringLiteral("9"), QString()};
        for (int r = 0; r < 3; ++r) {
            QList<QStandardItem*> row = {new QStandardItem(QStringLiteral("X01-00000%1").arg(r)),
                                         new QStandardItem(ages[r]),
                                         new QStandardItem(QStringLiteral("12.50%")),
                                         new QStandardItem(QStringLiteral("00%1").arg(r + 7))};
            for (int c = 0; c < extraColumns; ++c)
                row << new QStandardItem(QStringLiteral("某某大学党委"));
            model.appendRow(row);
        }
        Workbook book({dir_->path(), nullptr});
        QVERIFY(book.newSheet());
        // The title sits at row 1 column 3 and a count at row 2. The captions follow at row 4 and
        // the data in rows 5 to 7.
        book.setTitle(1, 3, QStringLiteral("计算机科学与技术学院党委各学生支部情况一览"));
        book.setCell(2, 1, QStringLiteral("人数"));
        book.setNumber(2, 2, QStringLiteral("3"));
        QCOMPARE(exportModel(book, model, {4, {}, {}}), 3);
        const OfficeResult result = book.release(QStringLiteral("支部"));
        QVERIFY2(result.ok, qPrintable(result.text()));

        std::vector<SheetPrintLayout> sheets;
        QString error;
        // Parses the saved package's print settings into one layout per sheet.
        QVERIFY2(readPrintLayouts(result.path, sheets, &error), qPrintable(error));
        QCOMPARE(sheets.size(), size_t(1));
        const SheetPrintLayout& sheet = sheets.front();
        QVERIFY(sheet.paperA4);
        QCOMPARE(sheet.landscape, landscape);
        QVERIFY(sheet.fitToPage);
        // Fit to one page wide and 0 pages tall, meaning any number of pages down.
        QCOMPARE(sheet.fitWidth, 1);
        QCOMPARE(sheet.fitHeight, 0);
        QVERIFY(sheet.left >= 0.4 && sheet.right >= 0.4 && sheet.top >= 0.5 && sheet.bottom >= 0.5);
        // Rows 4 to 4 repeat: the caption row alone.
        QCOMPARE(sheet.repeatFirst, 4);
        QCOMPARE(sheet.repeatLast, 4);
        // The title stays in its cell, spanning to the right as far as puts
        // its middle nearest the table's; its column is as wide as the
        // caption and values below it need.
        QCOMPARE(sheet.merges.size(), landscape ? 1 : 0);
        int end = 3;
        if (landscape) {
            QVERIFY2(sheet.merges.first().startsWith(QStringLiteral("C1:")),
                     qPrintable(sheet.merges.first()));
            // The end column comes from the merge's end letter: "C1:J1" gives 'J' - 'A' + 1 = 10.
            // Only single-letter references are read, which is enough for the 17 columns here.
            end = sheet.merges.first().section(u':', 1).at(0).unicode() - u'A' + 1;
            QVERIFY(end > 3);
        }
        // Columns with no width of their own count as 8.43.
        auto width = [&sheet](int c) { return sheet.widths.value(c, 8.43); };
        double left = 0, span = 0, total = 0;
        // The running-number column plus the model's, 5 + extraColumns in all.
        for (int c = 1; c <= 4 + 1 + extraColumns; ++c) {
            total += width(c);
            if (c < 3)
                left += width(c);
            else if (c <= end)
                span += width(c);
        }
        // The title's span, columns 3 to end, must be centred on the table within 20 width units;
        // in portrait the span is column C alone.
        QVERIFY2(std::abs(left + span / 2 - total / 2) < 20, qPrintable(sheet.merges.join(u' ')));
        // A long title must not widen its own column.
        QVERIFY2(sheet.widths.value(3) < 14, qPrintable(QString::number(sheet.widths.value(3))));
        QVERIFY(sheet.widths.value(2) >= 6); // "党员编号" is 8 wide at least
        // Numbers: the count, the running numbers, the ages; the shares and
        // codes written in digits stay text.
        for (const char* cell : {"B2", "A5", "A6", "A7", "C5", "C6"})
            QVERIFY2(sheet.numbers.contains(QLatin1String(cell)), cell);
        // The caption A4, code B5, share D5 and the zero-led codes E5 and E7 are written as text.
        for (const char* cell : {"A4", "B5", "D5", "E5", "E7"})
            QVERIFY2(sheet.texts.contains(QLatin1String(cell)), cell);
        QVERIFY(!sheet.numbers.contains(QStringLiteral("C7"))); // no value, no cell

        WorkbookReader reader;
        QVERIFY(reader.open(result.path));
        QCOMPARE(reader.cellText(1, 3), QStringLiteral("计算机科学与技术学院党委各学生支部情况一览"));
        // The second age reads back as 9, and the code keeps its leading zeros as 009.
        QCOMPARE(reader.cellText(6, 3), QStringLiteral("9"));
        QCOMPARE(reader.cellText(7, 5), QStringLiteral("009"));
    }

    void numbersAreTold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<int>("decimals");
        // Integers up to 15 digits, negatives and decimals are numbers, and places counts the
        // decimals ("1.00" gives 2). Sixteen digits, a leading zero, %, exponents, blanks around,
        // empty text and dates are not numbers.
        QTest::newRow("count") << "12" << true << 0;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("negative") << "-3" << true << 0;
        QTest::newRow("two decimals") << "1.00" << true << 2;
        QTest::newRow("fraction") << "0.5" << true << 1;
        QTest::newRow("fifteen digits") << "123456789012345" << true << 0;
        QTest::newRow("sixteen digits") << "1234567890123456" << false << 0;
        QTest::newRow("identity number") << "110101199001010011" << false << 0;
        QTest::newRow("code with a leading zero") << "007" << false << 0;
        QTest::newRow("share") << "12.50%" << false << 0;
        QTest::newRow("exponent") << "1e5" << false << 0;
        QTest::newRow("blank around") << " 12" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("date") << "2008-05-15" << false << 0;
    }
    void numbersAreTold() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(int, decimals);
        // Starts at -1, so a number whose places are never set fails the comparison.
        int places = -1;
        QCOMPARE(readsAsNumber(text, nullptr, &places), number);
        if (number) QCOMPARE(places, decimals);
    }

    void candidateSheetsFromTemplate_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("branchColumn");
        QTest::addColumn<int>("dateColumn");
        QTest::addColumn<QString>("lastHeading");
        // Per template: the branch and date columns, and the last column letter of the title and
        // note merges (N for students, M for staff).
        QTest::newRow("students") << kStudentSheet << "学生党员发展对象基本情况一览表" << 7 << 14 << "N";
        QTest::newRow("staff") << "教工党员发展对象基本情况一览表.xlsx"
                               << "教工党员发展对象基本情况一览表" << 6 << 13 << "M";
    }
    // Eleven candidates, five per sheet, as the pre-review page writes them.
    void candidateSheetsFromTemplate() {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(int, branchColumn);
        QFETCH(int, dateColumn);
        QFETCH(QString, lastHeading);
        Workbook book({dir_->path(), &files_});
        // newBook starts a workbook to which template sheets are added one by one.
        QVERIFY(book.newBook());
        // Writes the header cells of the sheet added last. It runs after every addSheet, so each
        // sheet carries them.
        auto writeHeader = [&] {
            book.setCell(2, 1, QStringLiteral("计算机学院党委"));
            book.setCell(2, branchColumn, QStringLiteral("本科生第一党支部"));
            book.setCell(9, 1,
                         QStringLiteral("注：党支部现有申请入党人员  40 人，党员  12   人, 学生  300  人"));
            book.setCell(11, dateColumn, QStringLiteral("2008年5月15日"));
        };
        QVERIFY(book.addSheet(templatePath(file), 1, QStringLiteral("第1页")));
        writeHeader();
        // n counts candidates on the current sheet, and at 5 a new sheet starts. written = 5 gives
        // k = 2 and written = 10 gives k = 3, so eleven candidates fill 5, 5 and 1 rows.
        int n = 0;
        for (int written = 0; written < 11; ++written) {
            if (n == 5) {
                const int k = written / 5 + 1;
                QVERIFY(book.addSheet(templatePath(file), k, QStringLiteral("第%1页").arg(k)));
                writeHeader();
                n = 0;
            }
            ++n;
            const QString id = QString::number(written + 1);
            // Candidate n goes in row 3 + n, rows 4 to 8.
            book.setCell(3 + n, 1, QStringLiteral("2008-") + id);
            book.setCell(3 + n, 3, QStringLiteral("学生") + id);
            book.setCell(3 + n, 8, QStringLiteral("本科"));
        }
        const OfficeResult result = book.release(QStringLiteral("预审表"));
        QVERIFY2(result.ok, qPrintable(result.text()));

        WorkbookReader reader;
        const OfficeResult opened = reader.open(result.path);
        QVERIFY2(opened.ok, qPrintable(opened.text()));
        QCOMPARE(reader.sheetNames(),
                 (QStringList{QStringLiteral("第1页"), QStringLiteral("第2页"), QStringLiteral("第3页")}));
        // Each sheet keeps the template's fixed texts, including the labels left of the branch and
        // date cells.
        for (int s = 0; s < 3; ++s) {
            QVERIFY(reader.selectSheet(s));
            // The template's own texts stay; the header cells are ours.
            QCOMPARE(reader.cellText(1, 1), title);
            QCOMPARE(reader.cellText(3, 1), QStringLiteral("入党志愿书编号"));
            QCOMPARE(reader.cellText(3, 3), QStringLiteral("姓名"));
            QCOMPARE(reader.cellText(2, 1), QStringLiteral("计算机学院党委"));
            QCOMPARE(reader.cellText(2, branchColumn - 1), QStringLiteral("党支部："));
            QCOMPARE(reader.cellText(2, branchColumn), QStringLiteral("本科生第一党支部"));
            QVERIFY(reader.cellText(9, 1).startsWith(QStringLiteral("注：党支部现有申请入党人员  40 人")));
            QCOMPARE(reader.cellText(11, dateColumn - 1), QStringLiteral("填表日期："));
            QCOMPARE(reader.cellText(11, dateColumn), QStringLiteral("2008年5月15日"));
            // Sheet 3 holds only candidate 11, and unused rows must read as empty. For s = 1 and r
            // = 3 the expected name is 学生8.
            const int rows = s < 2 ? 5 : 1;
            for (int r = 1; r <= 5; ++r) {
                const QString expected = r <= rows ? QStringLiteral("学生%1").arg(s * 5 + r) : QString();
                QCOMPARE(reader.cellText(3 + r, 3), expected);
            }
        }

        // Borders, merged cells and widths come from the template: the copies
        // keep its merges, column widths and each cell's style.
        ZipPackage written, original;
        QString error;
        QVERIFY(written.read(result.path, &error));
        QVERIFY(original.read(templatePath(file), &error));
        // The third written sheet is compared with the template's first worksheet.
        const QByteArray sheet3 = written.part(QStringLiteral("xl/worksheets/sheet3.xml"));
        const QByteArray model = original.part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // For the students template these merges are A1:N1 and A9:N9.
        for (const QString& merge : {QStringLiteral("A1:%1").arg(lastHeading + u'1'),
                                     QStringLiteral("A9:%1").arg(lastHeading + u'9')})
            QVERIFY(sheet3.contains(QStringLiteral("<mergeCell ref=\"%1\"/>").arg(merge).toUtf8()));
        QCOMPARE(columnWidths(sheet3), columnWidths(model));
        // Both checks stop empty-equals-empty passes: the template has widths, and its C4 has a
        // style.
        QVERIFY(!columnWidths(model).isEmpty());
        QVERIFY(!styleOf(model, QStringLiteral("C4")).isEmpty());
        for (const QString& ref :
             {QStringLiteral("A1"), QStringLiteral("C4"), lastHeading + u'8', QStringLiteral("A9")})
            QCOMPARE(styleOf(sheet3, ref), styleOf(model, ref));
        // Three sheets only, with no fourth worksheet part.
        QVERIFY(!written.has(QStringLiteral("xl/worksheets/sheet4.xml")));
        // Every part is well-formed, and the package lists exactly our three sheets.
        for (const QString& name : written.names()) {
            // Only .xml and .rels parts are parsed; other parts are skipped.
            if (!name.endsWith(QStringLiteral(".xml")) && !name.endsWith(QStringLiteral(".rels"))) continue;
            QXmlStreamReader xml(written.part(name));
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(name + QStringLiteral(": ") + xml.errorString()));
        }
        const QByteArray types = written.part(QStringLiteral("[Content_Types].xml"));
        // Three worksheet content types, and no entry naming app.xml.
        QCOMPARE(types.count("worksheet+xml"), 3);
        QVERIFY(!types.contains("app.xml"));
    }

    void failuresSayWhy_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing template") << "template";
        QTest::newRow("folder not writable") << "folder";
        QTest::newRow("no sheet") << "empty";
        QTest::newRow("template into plain book") << "mixed";
        QTest::newRow("sheet name Excel refuses") << "name";
    }
    void failuresSayWhy() {
        QFETCH(QString, failure);
        // A file where the folder should be: the folder cannot be made.
        QFile blocker(dir_->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Only the folder row points the workbook below the regular file.
        const QString folder =
            failure == u"folder" ? blocker.fileName() + QStringLiteral("/out") : dir_->path();
        Workbook book({folder, &files_});
        OfficeResult result;
        if (failure == u"template") {
            QVERIFY(book.newBook());
            // A template path that does not exist; the reason must name it.
            result = book.addSheet(dir_->filePath(QStringLiteral("没有这个模板.xlsx")), 1,
                                   QStringLiteral("第1页"));
            QVERIFY(result.reason.contains(QStringLiteral("没有这个模板.xlsx")));
        } else if (failure == u"folder") {
            QVERIFY(book.newSheet());
            book.setCell(1, 1, QStringLiteral("x"));
            result = book.release(QStringLiteral("导出"));
        } else if (failure == u"empty") {
            // A new book with no sheets added has nothing to write.
            QVERIFY(book.newBook());
            result = book.release(QStringLiteral("导出"));
        } else if (failure == u"mixed") {
            QVERIFY(book.newSheet());
            // Adding a template sheet to a book begun with newSheet is refused.
            result = book.addSheet(templatePath(kStudentSheet), 1, QStringLiteral("第1页"));
        } else {
            QVERIFY(book.newBook());
            // A sheet name containing '/' is refused.
            result = book.addSheet(templatePath(kStudentSheet), 1, QStringLiteral("第1/2页"));
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("打开Excel时出现错误！"));
        QVERIFY(!result.reason.isEmpty());
        // text() puts the message first, then a newline and the reason.
        QVERIFY(result.text().startsWith(QStringLiteral("打开Excel时出现错误！\n")));
        // No failure hands a file to the file service.
        QVERIFY(files_.opened.isEmpty());
        // Nothing half-written is left in the export folder.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("blocked")});
    }

    void exportNamesDoNotCollide() {
        const QDateTime when(QDate(2008, 5, 15), QTime(9, 30));
        // The '/' in the stem becomes '_', and the fixed time is appended as date and time digits
        // before the extension.
        const QString first =
            exportPath(dir_->path(), QStringLiteral("现有/党员"), QStringLiteral(".xlsx"), when);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("现有_党员_20080515-093000.xlsx"));
        // An empty file now takes the first name.
        QFile(first).open(QIODevice::WriteOnly);
        // The same stem and time now get (2) before the extension, so the first file is not
        // overwritten.
        QCOMPARE(
            QFileInfo(exportPath(dir_->path(), QStringLiteral("现有/党员"), QStringLiteral(".xlsx"), when))
                .fileName(),
            QStringLiteral("现有_党员_20080515-093000(2).xlsx"));
    }

private:
    // Recreated in init for each test and each data row.
    std::unique_ptr<QTemporaryDir> dir_;
    RecordingFileService files_;
};

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
