// Reading the user's workbooks for the import: the same small table as .xlsx,
// .ods, .csv and legacy .xls comes back as the import expects it.
#include "workbookreader.h"
#include "zippackage.h"

#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

using namespace corvexa::office;

namespace {
// The header row every fixture shares. readsAsTheImportExpects compares row 1, columns 1 to 5,
// against it in order, so each writer must put these five texts first and in this order.
const QStringList kHeader = {QStringLiteral("姓名"), QStringLiteral("出生日期"), QStringLiteral("年龄"),
                             QStringLiteral("身高"), QStringLiteral("手机")};

// Dates with a built-in format in one row and a format of the workbook's own in the other.
QString writeXlsx(const QString& path) {
    // The path is turned into the local 8-bit file name encoding because libxlsxwriter takes a C
    // string and the file name holds Chinese characters.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    // The first sheet carries the table. The second gets no cells, so the reader must still list
    // it and report no rows after selectSheet(1).
    lxw_worksheet* sheet = workbook_add_worksheet(book, "党员");
    workbook_add_worksheet(book, "空表");
    lxw_format* builtinDate = workbook_add_format(book);
    // Index 14 is one of the spreadsheet format's built-in number formats, so the file stores only
    // the index and no format code. The reader must know the date from the index alone to give
    // 1990-01-15.
    format_set_num_format_index(builtinDate, 14);
    lxw_format* ownDate = workbook_add_format(book);
    // A format code of the workbook's own, with quoted literal text. The reader must see from the
    // code that this is a date, and it must return ISO text rather than what the format would
    // show.
    format_set_num_format(ownDate, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* decimals = workbook_add_format(book);
    // A format that is not a date: the cell must still come back as the plain number 1.75.
    format_set_num_format(decimals, "0.00");
    // libxlsxwriter counts rows and columns from zero, while cellText counts from one. Cell (0, c)
    // here is read back as cellText(1, c + 1).
    for (int c = 0; c < kHeader.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kHeader[c].toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, 1, 0, "张三", nullptr);
    // Written with a date format, the cell holds a date serial number rather than text, so the
    // reader has to turn the number back into a date.
    lxw_datetime born{1990, 1, 15, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 1, &born, builtinDate);
    worksheet_write_number(sheet, 1, 2, 18, nullptr);
    worksheet_write_number(sheet, 1, 3, 1.75, decimals);
    // Eleven digits fit exactly in a double. The reader must print this number with no exponent
    // and no fraction.
    worksheet_write_number(sheet, 1, 4, 13812345678.0, nullptr);
    // This row fills only its first two columns. Columns 3 to 5 of row 3 therefore read back
    // empty, and the used range stays 3 rows by 5 columns.
    worksheet_write_string(sheet, 2, 0, "李四", nullptr);
    lxw_datetime joined{2008, 5, 15, 0, 0, 0};
    worksheet_write_datetime(sheet, 2, 1, &joined, ownDate);
    // workbook_close writes the file. Its return code is not checked, so a failed write shows up
    // only later, as a failed open with its reason.
    workbook_close(book);
    return path;
}

// Builds a minimal OpenDocument spreadsheet by hand from a mimetype part, a manifest and
// content.xml, holding the same table and the same empty second sheet as writeXlsx.
QString writeOds(const QString& path) {
    // String cells carry only their text paragraph. Date cells put the machine value in
    // office:date-value, other kinds put it in office:value, and the paragraph holds the shown
    // text. The test expects the value, e.g. 1990-01-15 and not the shown 1990/1/15.
    auto cell = [](const QString& type, const QString& value, const QString& shown) {
        if (type == u"string")
            return QStringLiteral("<table:table-cell "
                                  "office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
                .arg(shown);
        const QString attribute =
            type == u"date" ? QStringLiteral("office:date-value") : QStringLiteral("office:value");
        // The multi-argument arg fills %1 to %4 in one pass, so a % inside a cell's text is not
        // scanned again as a placeholder.
        return QStringLiteral("<table:table-cell office:value-type=\"%1\" "
                              "%2=\"%3\"><text:p>%4</text:p></table:table-cell>")
            .arg(type, attribute, value, shown);
    };
    QString header;
    for (const QString& h : kHeader)
        header += cell(QStringLiteral("string"), {}, h);
    // The three rows fill %1 to %3. The second table is self-closing with no rows, matching the
    // empty second sheet of the xlsx.
    const QString content =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
            "<office:body><office:spreadsheet><table:table table:name=\"党员\">"
            "<table:table-row>%1</table:table-row><table:table-row>%2</table:table-row>"
            "<table:table-row>%3</table:table-row></table:table><table:table table:name=\"空表\"/>"
            "</office:spreadsheet></office:body></office:document-content>")
            .arg(header,
                 cell(QStringLiteral("string"), {}, QStringLiteral("张三")) +
                     cell(QStringLiteral("date"), QStringLiteral("1990-01-15"), QStringLiteral("1990/1/15")) +
                     cell(QStringLiteral("float"), QStringLiteral("18"), QStringLiteral("18")) +
                     cell(QStringLiteral("float"), QStringLiteral("1.75"), QStringLiteral("1.75")) +
                     cell(QStringLiteral("float"), QStringLiteral("13812345678"),
                          QStringLiteral("13812345678")),
                 cell(QStringLiteral("string"), {}, QStringLiteral("李四")) +
                     cell(QStringLiteral("date"), QStringLiteral("2008-05-15"),
                          QStringLiteral("2008年5月15日")));
    ZipPackage ods;
    ods.setPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    ods.setPart(
        QStringLiteral("META-INF/manifest.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
        "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>");
    // content.xml is stored as UTF-8, the encoding its XML declaration names.
    ods.setPart(QStringLiteral("content.xml"), content.toUtf8());
    QString error;
    // A failed write is only warned about. The test then fails at open, and that failure's text
    // says why.
    if (!ods.write(path, &error)) qWarning() << error;
    return path;
}

// Plain UTF-8 with no byte-order mark. The last row ends in three empty fields, so columns 3 to 5
// of row 3 read empty and the column count stays 5. If the file cannot be opened, nothing is
// written and the later open reports the missing file.
QString writeCsv(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("姓名,出生日期,年龄,身高,手机\n张三,1990-01-15,18,1.75,13812345678\n李四,2008-05-15,,,\n");
    return path;
}
} // namespace

// Each private slot is a test. A slot whose name ends in _data supplies the rows its namesake
// reads with QFETCH.
class TestWorkbookReader : public QObject {
    Q_OBJECT
private slots:
    // Each row names a file kind and the sheet names the reader must report. A CSV holds one sheet
    // named after the file's base name, here 党员, the same name the target file gets.
    void readsAsTheImportExpects_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("sheets");
        const QStringList two = {QStringLiteral("党员"), QStringLiteral("空表")};
        QTest::newRow("xlsx") << "xlsx" << two;
        QTest::newRow("ods") << "ods" << two;
        QTest::newRow("csv") << "csv" << QStringList{QStringLiteral("党员")};
        // The xls row reads a prepared fixture instead of writing a file during the test.
        QTest::newRow("xls") << "xls" << two;
    }
    // A damaged workbook that makes a reading library crash ends only the
    // reader process, whichever kind it is: the reader says so and the
    // program goes on. The workbooks of the table above were read through it.
    void crashingReaderIsContained_data() {
        QTest::addColumn<QString>("kind");
        // One row per kind, so the crash is checked for CSV as well as for the binary formats.
        for (const char* kind : {"xlsx", "ods", "csv", "xls"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void crashingReaderIsContained() {
        QFETCH(QString, kind);
        // The default reader process must be the corvexa-readbook program. On failure, the message
        // shows the path that is set instead.
        QVERIFY2(WorkbookReader::readerProcess().endsWith(QStringLiteral("/corvexa-readbook")),
                 qPrintable(WorkbookReader::readerProcess()));
        QTemporaryDir dir;
        const QString crashing = dir.filePath(QStringLiteral("crashing-reader"));
        {
            QFile script(crashing);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script sends SIGSEGV to its own shell, so the reader process dies by a signal
            // whatever file it is given.
            script.write("#!/bin/sh\nkill -SEGV $$\n");
        }
        // Without the owner execute bit the script could not start, and the test would exercise a
        // start failure instead of a crash.
        QFile::setPermissions(crashing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = dir.filePath(QStringLiteral("党员.") + kind);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("damaged");
        }
        // The old reader process is put back right after open and before any QVERIFY can return
        // early, so the later tests still run the real reader.
        const QString before = WorkbookReader::readerProcess();
        WorkbookReader::setReaderProcess(crashing);
        WorkbookReader reader;
        const OfficeResult opened = reader.open(path);
        WorkbookReader::setReaderProcess(before);
        QVERIFY(!opened.ok);
        // The user-facing message is one fixed text for every failure; the details go into reason.
        QCOMPARE(opened.message, QStringLiteral("启动EXCEL错误，可能EXCEL没有安装!"));
        // The reason must report a damaged file, not just the signal.
        QVERIFY2(opened.reason.contains(QStringLiteral("文件已损坏")), qPrintable(opened.text()));
        // A failed open leaves the reader with no sheets.
        QVERIFY(reader.sheetNames().isEmpty());
    }

    // A real one: an .ods the fuzzer made, on which liborcus 0.17 fails an
    // assertion and aborts. Read in this process, it would end this test.
    void libraryAbortIsContained() {
        WorkbookReader reader;
        // CORVEXA_OFFICE_FIXTURES is a compile-time string literal joined to the file name by
        // literal concatenation.
        const OfficeResult opened = reader.open(QStringLiteral(CORVEXA_OFFICE_FIXTURES "/orcus-abort.ods"));
        QVERIFY(!opened.ok);
        // The reason must name the file that could not be read.
        QVERIFY2(opened.reason.contains(QStringLiteral("orcus-abort.ods")), qPrintable(opened.text()));
        QVERIFY(reader.sheetNames().isEmpty());
    }

    void readsAsTheImportExpects() {
        QFETCH(QString, kind);
        QFETCH(QStringList, sheets);
        QTemporaryDir dir;
        // The base name 党员 becomes the CSV's sheet name, and the extension is the only sign of the
        // file's kind given to the reader.
        const QString target = dir.filePath(QStringLiteral("党员.") + kind);
        QString path;
        if (kind == u"xlsx")
            path = writeXlsx(target);
        else if (kind == u"ods")
            path = writeOds(target);
        else if (kind == u"csv")
            path = writeCsv(target);
        else
            path = QStringLiteral(CORVEXA_OFFICE_FIXTURES "/import.xls"); // made by fixtures/make_xls.pl

        WorkbookReader reader;
        const OfficeResult opened = reader.open(path);
        QVERIFY2(opened.ok, qPrintable(opened.text()));
        QCOMPARE(reader.sheetNames(), sheets);
        // A successful open selects the first sheet, index 0.
        QCOMPARE(reader.currentSheet(), 0);
        // cellText counts both rows and columns from one, so column c holds kHeader[c - 1].
        for (int c = 1; c <= kHeader.size(); ++c)
            QCOMPARE(reader.cellText(1, c), kHeader[c - 1]);
        QCOMPARE(reader.cellText(2, 1), QStringLiteral("张三"));
        // Both the serial-number dates of xlsx and the date values of ods must come back in one
        // ISO form.
        QCOMPARE(reader.cellText(2, 2), QStringLiteral("1990-01-15"));
        QCOMPARE(reader.cellText(2, 3), QStringLiteral("18"));
        QCOMPARE(reader.cellText(2, 4), QStringLiteral("1.75"));
        QCOMPARE(reader.cellText(2, 5), QStringLiteral("13812345678"));
        QCOMPARE(reader.cellText(3, 1), QStringLiteral("李四"));
        QCOMPARE(reader.cellText(3, 2), QStringLiteral("2008-05-15"));
        QCOMPARE(reader.cellText(3, 3), QString());
        // Reading past the last row or at row 0 gives an empty string instead of failing.
        QCOMPARE(reader.cellText(4, 1), QString());
        QCOMPARE(reader.cellText(0, 1), QString());
        // The used range is the header's 5 columns and the 3 written rows; the empty trailing
        // fields of row 3 do not shrink it.
        QCOMPARE(reader.rowCount(), 3);
        QCOMPARE(reader.columnCount(), 5);
        if (sheets.size() > 1) {
            // Selecting the empty second sheet succeeds, and that sheet reports no rows and empty
            // cells.
            QVERIFY(reader.selectSheet(1));
            QCOMPARE(reader.cellText(1, 1), QString());
            QCOMPARE(reader.rowCount(), 0);
        }
        // An index equal to the sheet count is out of range, so selectSheet returns false: index 1
        // for CSV, index 2 for the others.
        QVERIFY(!reader.selectSheet(sheets.size()));
    }

    void attachAsksThroughTheFileService() {
        QTemporaryDir dir;
        RecordingFileService files;
        WorkbookReader reader;
        // With no answer queued, the file service returns no path. attachWorkbook treats this as a
        // cancel: not ok, and with no message to show.
        OfficeResult result = attachWorkbook(reader, files);
        QVERIFY(!result.ok);
        QVERIFY(result.message.isEmpty()); // cancelled: nothing to show
        // The next call receives this CSV path and opens it. The sheet takes the file's base name
        // 名单.
        files.openAnswers << writeCsv(dir.filePath(QStringLiteral("名单.csv")));
        result = attachWorkbook(reader, files);
        QVERIFY2(result.ok, qPrintable(result.text()));
        QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("名单")});
        QCOMPARE(reader.cellText(2, 1), QStringLiteral("张三"));
        // Each attachWorkbook call asked the file service once, the cancelled one included.
        QCOMPARE(files.asked.size(), 2);
    }

    // Some tools write texts inline in the cells instead of in the shared table.
    void inlineStringsAreRead() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("inline.xlsx")));
        // The value-initialised options leave every other field at zero, which is the library's
        // default.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // writes inline strings
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
        worksheet_write_string(sheet, 0, 0, "姓名", nullptr);
        worksheet_write_number(sheet, 0, 1, 7, nullptr);
        // & and < must be escaped in the worksheet XML and must come back unchanged.
        worksheet_write_string(sheet, 1, 0, "A&B <王五>", nullptr);
        // Leading spaces must survive the read and must not be trimmed.
        worksheet_write_string(sheet, 1, 1, "  两个空格", nullptr);
        workbook_close(book);

        WorkbookReader reader;
        const OfficeResult opened = reader.open(QFile::decodeName(path));
        QVERIFY2(opened.ok, qPrintable(opened.text()));
        QCOMPARE(reader.cellText(1, 1), QStringLiteral("姓名"));
        // The number 7 comes back as the default text "7", with no ".0".
        QCOMPARE(reader.cellText(1, 2), QStringLiteral("7"));
        QCOMPARE(reader.cellText(2, 1), QStringLiteral("A&B <王五>"));
        QCOMPARE(reader.cellText(2, 2), QStringLiteral("  两个空格"));
    }

    // Every kind of cell a worksheet part may hold, written by hand as other
    // programs write them: shared strings (plain and rich), inline strings
    // (plain and rich), booleans, errors, formulas with their cached results,
    // ISO dates, and numbers of 15 and 18 digits.
    void everyCellKindOfXlsx() {
        QTemporaryDir dir;
        // The package is spelled out part by part: content types, the root relationship to the
        // workbook, the workbook with its one sheet, the workbook's relationships to the sheet and
        // to the shared strings, then the strings and the sheet.
        ZipPackage book;
        book.setPart(
            QStringLiteral("[Content_Types].xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
            "</Types>");
        book.setPart(
            QStringLiteral("_rels/.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"xl/workbook.xml\"/></Relationships>");
        book.setPart(QStringLiteral("xl/workbook.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<sheets><sheet name=\"名单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        book.setPart(
            QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/></Relationships>");
        // String 0 is plain text. String 1 is rich text in two runs, the second one bold, and the
        // reader must join the runs into 富文本.
        book.setPart(QStringLiteral("xl/sharedStrings.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" "
                     "uniqueCount=\"2\"><si><t>共享</t></si><si><r><t>富</t></r><r><rPr><b/></rPr>"
                     "<t>文本</t></r></si></sst>");
        // Each pair holds a cell's XML and the text cellText must return. All cells sit in row 1
        // in column order, so the pair at index c belongs to column c + 1.
        const QList<QPair<QString, QString>> cells = {
            {"<c r=\"A1\" t=\"s\"><v>0</v></c>", "共享"},
            {"<c r=\"B1\" t=\"s\"><v>1</v></c>", "富文本"},
            {"<c r=\"C1\" t=\"inlineStr\"><is><t>内联</t></is></c>", "内联"},
            {"<c r=\"D1\" t=\"inlineStr\"><is><r><t>王</t></r><r><rPr><i/></rPr><t xml:space=\"preserve\"> 五"
             "</t></r></is></c>",
             "王 五"},
            {"<c r=\"E1\" t=\"inlineStr\"><is><t>A&amp;B</t></is></c>", "A&B"},
            {"<c r=\"F1\" t=\"b\"><v>1</v></c>", "TRUE"},
            {"<c r=\"G1\" t=\"e\"><v>#N/A</v></c>", "#N/A"},
            {"<c r=\"H1\" t=\"str\"><f>A1&amp;\"号\"</f><v>共享号</v></c>", "共享号"},
            {"<c r=\"I1\"><f>1+1</f><v>2</v></c>", "2"},
            {"<c r=\"J1\" t=\"b\"><f>TRUE()</f><v>0</v></c>", "FALSE"},
            {"<c r=\"K1\"><v>320505850723201</v></c>", "320505850723201"},
            {"<c r=\"L1\"><v>3.20505200507232E+17</v></c>", "3.20505200507232e+17"},
            {"<c r=\"M1\" t=\"d\"><v>2001-09-01T00:00:00</v></c>", "2001-09-01"},
            {"<c r=\"N1\" t=\"n\"><v>13812345678</v></c>", "13812345678"},
        };
        QString row;
        for (const auto& cell : cells)
            row += cell.first;
        // The sheet part has no dimension element, so the reader must place cells by their r
        // references alone.
        book.setPart(QStringLiteral("xl/worksheets/sheet1.xml"),
                     ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                      "<row r=\"1\">" +
                      row + "</row></sheetData></worksheet>")
                         .toUtf8());
        const QString path = dir.filePath(QStringLiteral("kinds.xlsx"));
        QString error;
        QVERIFY2(book.write(path, &error), qPrintable(error));

        WorkbookReader reader;
        const OfficeResult opened = reader.open(path);
        QVERIFY2(opened.ok, qPrintable(opened.text()));
        // Collecting every cell first lets one comparison cover the whole row.
        QStringList got, want;
        for (int c = 0; c < cells.size(); ++c) {
            got << reader.cellText(1, c + 1);
            want << cells[c].second;
        }
        QCOMPARE(got, want);
    }

    // A comma-separated text as Excel and other programs save it: UTF-8 with
    // and without its mark, UTF-16 with its mark, and GBK on a Chinese
    // Windows machine.
    void csvEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("姓名,性别\n张三,男\n");
        QTest::newRow("utf-8") << text.toUtf8();
        // EF BB BF is the UTF-8 byte-order mark. It must not end up at the front of the first
        // header cell.
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        // FF FE and FE FF are the UTF-16 byte-order marks for little- and big-endian. Each
        // character of the text is one code unit, so the loop writes its low and high bytes in the
        // matching order; the comma U+002C gives 2C 00 in little-endian.
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (QChar c : text) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("utf-16 le") << le;
        QTest::newRow("utf-16 be") << be;
        // 姓名,性别 / 张三,男 in GBK
        QTest::newRow("gbk") << QByteArray("\xD0\xD5\xC3\xFB,\xD0\xD4\xB1\xF0\n\xD5\xC5\xC8\xFD,\xC4\xD0\n");
    }
    void csvEncodings() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("名单.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        WorkbookReader reader;
        const OfficeResult opened = reader.open(path);
        QVERIFY2(opened.ok, qPrintable(opened.text()));
        QCOMPARE(reader.cellText(1, 1), QStringLiteral("姓名"));
        QCOMPARE(reader.cellText(1, 2), QStringLiteral("性别"));
        QCOMPARE(reader.cellText(2, 1), QStringLiteral("张三"));
        QCOMPARE(reader.cellText(2, 2), QStringLiteral("男"));
        // The final newline must not add an empty third row.
        QCOMPARE(reader.rowCount(), 2);
        QCOMPARE(reader.columnCount(), 2);
    }

    void numbersInTheirDefaultText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 18.0 << "18";
        QTest::newRow("negative") << -3.0 << "-3";
        QTest::newRow("fraction") << 0.1 << "0.1";
        // 0.1 + 0.2 is not exactly 0.3 as a double, so the default text must drop the last digits
        // rather than show the full binary value.
        QTest::newRow("sum with rounding error") << 0.1 + 0.2 << "0.3";
        QTest::newRow("mobile number") << 13812345678.0 << "13812345678";
        // Zero gives a bare "0", with no fraction and no sign.
        QTest::newRow("zero") << 0.0 << "0";
    }
    void numbersInTheirDefaultText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberText(value), text);
    }

    void failuresSayWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // An empty content means no file is written, so this row opens a missing path.
        QTest::newRow("missing") << "没有.xlsx" << QByteArray();
        QTest::newRow("not a workbook") << "坏.xlsx" << QByteArray("this is not a zip");
        // Content of that length with none of the legacy workbook's structure, so the legacy
        // reader itself must reject it.
        QTest::newRow("not a legacy workbook") << "坏.xls" << QByteArray(600, 'x');
        // An extension the reader does not handle, whatever the content.
        QTest::newRow("unknown kind") << "名单.doc" << QByteArray("text");
    }
    void failuresSayWhy() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Writing is skipped for empty content, so the missing row really has no file.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        WorkbookReader reader;
        const OfficeResult result = reader.open(path);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("启动EXCEL错误，可能EXCEL没有安装!"));
        // Every reason names the file that failed, whatever the cause.
        QVERIFY(result.reason.contains(name));
        QVERIFY(reader.sheetNames().isEmpty());
        // After a failed open, cellText gives empty text instead of stale cells.
        QCOMPARE(reader.cellText(1, 1), QString());
    }
};

// QTEST_MAIN makes the main function that runs every test slot. The moc include that follows is
// needed because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
