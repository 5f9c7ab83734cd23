// The transfer registration form filled into a copy of the shipped .docx
// template and read back: bookmarks, inserted rows and table cells.
#include "worddocument.h"
#include "zippackage.h"

#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace corvexa::office;

namespace {
// The .docx template is looked up beside the test executable, so the form file must be deployed
// with it. Every test here that opens the form starts from this path.
QString formTemplate() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/FixedReport/学院毕业生党员组织关系介绍信转移登记表.docx");
}

// One row of the registration table; the nine fields follow the table's nine columns from left to
// right.
struct Graduate {
    QString name, type, unit, party, region, id, tel, mobile, mail;
};

// Builds distinct, predictable data for graduate i. The type alternates with the parity of i, and
// the region cycles through four values with stray blanks, so callers must trim it. The identity
// number is a 16-digit prefix plus i+1 padded to two digits, 18 characters in all.
Graduate graduate(int i) {
    static const QStringList regions = {QStringLiteral("省外"), QStringLiteral(" 校内 "),
                                        QStringLiteral("省内"), QStringLiteral(" 省外")};
    const QString n = QString::number(i + 1);
    return {QStringLiteral("毕业生") + n,
            i % 2 ? QStringLiteral("预备") : QStringLiteral("正式"),
            QStringLiteral("接收单位") + n,
            QStringLiteral("上级党组织") + n,
            regions[i % regions.size()],
            QStringLiteral("1101011990010100") + n.rightJustified(2, QLatin1Char('0')),
            QStringLiteral("010-8888") + n,
            QStringLiteral("1380000") + n,
            QStringLiteral("g%1@example.com").arg(n)};
}
// The first table's rows of a written document.
QList<QDomElement> tableRows(const QString& path, QDomDocument& xml) {
    // Reads the written package back from disk. A read or XML parse failure gives an empty list,
    // which the callers' row-count checks then catch.
    ZipPackage package;
    QString error;
    if (!package.read(path, &error) || !xml.setContent(package.part(QStringLiteral("word/document.xml"))))
        return {};
    QList<QDomElement> rows;
    // elementsByTagName searches the whole document, so this is the first table in document order.
    // Only its direct w:tr children are collected.
    const QDomElement table = xml.elementsByTagName(QStringLiteral("w:tbl")).at(0).toElement();
    for (QDomElement r = table.firstChildElement(QStringLiteral("w:tr")); !r.isNull();
         r = r.nextSiblingElement(QStringLiteral("w:tr")))
        rows << r;
    return rows;
}

// Steps along the row's w:tc siblings to the 1-based column. A column past the last cell gives a
// null element, and 0 or 1 both give the first cell.
QDomElement cellOf(const QDomElement& row, int column) {
    QDomElement c = row.firstChildElement(QStringLiteral("w:tc"));
    for (int i = 1; i < column; ++i)
        c = c.nextSiblingElement(QStringLiteral("w:tc"));
    return c;
}

// Whether every paragraph of the row keeps with the next.
bool keepsWithNext(const QDomElement& row) {
    const QDomNodeList paragraphs = row.elementsByTagName(QStringLiteral("w:p"));
    for (int i = 0; i < paragraphs.size(); ++i)
        if (paragraphs.at(i).toElement().elementsByTagName(QStringLiteral("w:keepNext")).isEmpty())
            return false;
    // A row without any paragraph counts as not keeping with the next.
    return !paragraphs.isEmpty();
}
} // namespace

class TestWordDocument : public QObject {
    Q_OBJECT
private slots:
    // The template table has ten rows: the caption row and nine for graduates. Nine or fewer
    // graduates need no new rows, ten need one and twenty-five need sixteen.
    void registrationForm_data() {
        QTest::addColumn<int>("graduates");
        QTest::addColumn<int>("inserted");
        QTest::newRow("9 graduates") << 9 << 0;
        QTest::newRow("10 graduates") << 10 << 1;
        QTest::newRow("25 graduates") << 25 << 16;
        QTest::newRow("3 graduates") << 3 << 0;
    }
    void registrationForm() {
        QFETCH(int, graduates);
        QFETCH(int, inserted);
        QTemporaryDir dir;
        RecordingFileService files;
        WordDocument doc({dir.path(), &files});
        QVERIFY(doc.newDocument(formTemplate()));
        // The first table of the shipped template has ten rows before anything is inserted.
        QCOMPARE(doc.tableRowCount(1), 10);

        // The registration form's steps, in their order.
        QVERIFY(doc.fillBookmark(QStringLiteral("bk_XueYuan"), QStringLiteral("计算机学院")));
        QVERIFY(doc.fillBookmark(QStringLiteral("bk_BYDY"), QString::number(graduates)));
        QVERIFY(doc.fillBookmark(QStringLiteral("bk_Ins"), QString()));
        // Rows to add beyond the nine blank ones. For 10 graduates extra = 1 and for 25 extra =
        // 16; below ten it is 0, and insertRows must report 0 inserted.
        const int extra = graduates < 10 ? 0 : graduates - 9;
        QCOMPARE(doc.insertRows(extra), inserted);
        int outside = 0, inside = 0;
        for (int i = 0; i < graduates; ++i) {
            const Graduate g = graduate(i);
            const QStringList cells = {g.name, g.type, g.unit,   g.party, g.region.trimmed(),
                                       g.id,   g.tel,  g.mobile, g.mail};
            for (int c = 0; c < cells.size(); ++c)
                QVERIFY(doc.setCell(1, i + 2, c + 1, cells[c]));
            // Counts use trimmed regions. With 10 graduates, indices 0, 3, 4, 7 and 8 go outside
            // the province (5), and 1, 5 and 9 go to the school (3).
            outside += g.region.trimmed() == u"省外";
            inside += g.region.trimmed() == u"校内";
        }
        QVERIFY(doc.fillBookmark(QStringLiteral("bk_Wai"), QString::number(outside)));
        QVERIFY(doc.fillBookmark(QStringLiteral("bk_Xiao"), QString::number(inside)));
        // release writes the file and hands its path to the file service, which the recorder
        // captures; it comes after all filling.
        const OfficeResult result = doc.release(QStringLiteral("组织关系转移登记表"));
        QVERIFY2(result.ok, qPrintable(result.text()));
        // Exactly one path was opened, and it is the one returned.
        QCOMPARE(files.opened, QStringList{result.path});
        QVERIFY(result.path.endsWith(QStringLiteral(".docx")));

        // Reopens the saved file without a file service and reads it through the same WordDocument
        // calls.
        WordDocument back({dir.path(), nullptr});
        QVERIFY(back.newDocument(result.path));
        // The bookmark's text is inserted in front of the template's own wording in that
        // paragraph.
        QCOMPARE(back.bookmarkParagraphText(QStringLiteral("bk_XueYuan")),
                 QStringLiteral("计算机学院毕业生党员组织关系介绍信转移登记表"));
        // The counts filled at bk_BYDY, bk_Wai and bk_Xiao all land in one paragraph, in that
        // order.
        QCOMPARE(back.bookmarkParagraphText(QStringLiteral("bk_BYDY")),
                 QStringLiteral("毕业生党员总数：%1 人；其中组织关系转往省外：%2 人，转往校内：%3 人。")
                     .arg(graduates)
                     .arg(outside)
                     .arg(inside));
        QCOMPARE(back.tableRowCount(1), 10 + inserted);
        QCOMPARE(back.cellText(1, 1, 1), QStringLiteral("姓名"));
        QCOMPARE(back.cellText(1, 1, 9), QStringLiteral("电子邮件"));
        // Checks only the first and the last graduate; for 3 graduates that is i = 0 and i = 2.
        for (int i : {0, graduates - 1}) {
            const Graduate g = graduate(i);
            QCOMPARE(back.cellText(1, i + 2, 1), g.name);
            QCOMPARE(back.cellText(1, i + 2, 5), g.region.trimmed());
            QCOMPARE(back.cellText(1, i + 2, 9), g.mail);
        }
        // Rows left over stay empty, apart from the two blanks typed at bk_Ins.
        for (int row = graduates + 2; row <= 10; ++row)
            QCOMPARE(back.cellText(1, row, 1), row == 10 ? QStringLiteral("  ") : QString());

        // Every bookmark is still there once; copied rows carry none.
        ZipPackage package;
        QString error;
        // Opens the written package raw to count bookmark names in the XML. A bookmark copied into
        // an inserted row would make a count of 2.
        QVERIFY(package.read(result.path, &error));
        const QByteArray xml = package.part(QStringLiteral("word/document.xml"));
        for (const char* name : {"bk_XueYuan", "bk_BYDY", "bk_Ins", "bk_Wai", "bk_Xiao"})
            QCOMPARE(xml.count(QByteArray("w:name=\"") + name + '"'), 1);
        // The written settings part carries the flag that hides spelling marks.
        QVERIFY(package.part(QStringLiteral("word/settings.xml")).contains("<w:hideSpellingErrors/>"));
    }

    // Identity numbers, telephones and e-mail addresses have no place to
    // break: where one is wider than its cell its size goes down until it
    // fits; the form's columns take the usual ones at the table's size.
    void unbreakableTextsStayOnOneLine_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smaller");
        // Columns 6 to 9 take the usual size for typical values. The same identity number in
        // narrow column 2 must shrink, and long Chinese text in column 3 keeps the table size.
        QTest::newRow("identity number") << 6 << "110101199001010011" << false;
        QTest::newRow("identity number with X") << 6 << "11010119900101001X" << false;
        QTest::newRow("telephone") << 7 << "0571-88886666" << false;
        QTest::newRow("mobile") << 8 << "13812345678" << false;
        QTest::newRow("e-mail") << 9 << "zhangsan2026@example.edu.cn" << false;
        QTest::newRow("long e-mail") << 9 << "zhang.sanfeng.graduate2026@mail.example.edu.cn" << true;
        QTest::newRow("identity number in a narrow cell") << 2 << "110101199001010011" << true;
        QTest::newRow("Chinese text wraps") << 3 << "浙江省杭州市西湖区某某科技有限公司研究开发中心" << false;
    }
    void unbreakableTextsStayOnOneLine() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, smaller);
        QTemporaryDir dir;
        WordDocument doc({dir.path(), nullptr});
        QVERIFY(doc.newDocument(formTemplate()));
        // Writes to row 2, the first graduate row, which is rows[1] below.
        QVERIFY(doc.setCell(1, 2, column, text));
        const OfficeResult result = doc.release(QStringLiteral("登记表"));
        QVERIFY2(result.ok, qPrintable(result.text()));
        QDomDocument xml;
        const QList<QDomElement> rows = tableRows(result.path, xml);
        // Ten rows, the template's own count, since nothing is inserted here.
        QVERIFY(rows.size() == 10);
        const QDomElement cell = cellOf(rows[1], column);
        // The cell's width from its w:tcW element, in twips.
        const int width = cell.elementsByTagName(QStringLiteral("w:tcW"))
                              .at(0)
                              .toElement()
                              .attribute(QStringLiteral("w:w"))
                              .toInt();
        // The font size w:sz of the cell's first run, in half-points. halfPoints is 0 when the run
        // has no size element.
        const QDomElement size = cell.elementsByTagName(QStringLiteral("w:r"))
                                     .at(0)
                                     .toElement()
                                     .elementsByTagName(QStringLiteral("w:sz"))
                                     .at(0)
                                     .toElement();
        const int halfPoints = size.attribute(QStringLiteral("w:val")).toInt();
        // 18 half-points is the table's usual 9 pt; smaller means shrunk below it, and 10
        // half-points is the floor.
        QCOMPARE(halfPoints < 18, smaller);
        QVERIFY(halfPoints >= 10);
        // At the size written, the text fits inside the cell's margins at
        // 0.55 em a Latin letter or digit and 0.9 em an '@' (SimSun draws
        // them half an em wide).
        if (smaller) {
            // An em at this size is halfPoints * 10 twips, since a point is 20 twips. The long
            // e-mail has 45 characters at 0.55 plus one '@' at 0.9, making 25.65 em, about 4617
            // twips at 18 half-points.
            double ems = 0;
            for (QChar c : text)
                ems += c == u'@' ? 0.9 : 0.55;
            // At the floor size the text may still overflow, so the fit is not required there.
            QVERIFY2(ems * halfPoints * 10 <= width - 216 || halfPoints == 10,
                     qPrintable(QStringLiteral("%1 half-points in %2 twips").arg(halfPoints).arg(width)));
        }
    }

    // The signature line below the table goes to a new page only with the
    // table's last rows: they and the line between keep with the next.
    void signatureStaysWithTheTable() {
        QTemporaryDir dir;
        WordDocument doc({dir.path(), nullptr});
        QVERIFY(doc.newDocument(formTemplate()));
        // bk_Ins is filled before rows are inserted, as in the full form.
        QVERIFY(doc.fillBookmark(QStringLiteral("bk_Ins"), QString()));
        QCOMPARE(doc.insertRows(20), 20);
        // Asks that the last two rows of table 1 keep with the next paragraph.
        QVERIFY(doc.keepTableEndWithNext(1, 2));
        const OfficeResult result = doc.release(QStringLiteral("登记表"));
        QVERIFY2(result.ok, qPrintable(result.text()));
        QDomDocument xml;
        const QList<QDomElement> rows = tableRows(result.path, xml);
        // 10 template rows plus 20 inserted.
        QCOMPARE(rows.size(), 30);
        for (int r = 0; r < rows.size(); ++r) {
            // Only indices 28 and 29, the last two rows, keep with the next.
            QCOMPARE(keepsWithNext(rows[r]), r >= 28);
            // No row is split across two pages.
            QVERIFY(!rows[r].elementsByTagName(QStringLiteral("w:cantSplit")).isEmpty());
        }
        // The row's parent is the w:tbl. Its next paragraph is the line between table and
        // signature, and the paragraph after that holds the signature text.
        const QDomElement after = rows.last().parentNode().nextSiblingElement(QStringLiteral("w:p"));
        QVERIFY(!after.elementsByTagName(QStringLiteral("w:keepNext")).isEmpty());
        QVERIFY(after.nextSiblingElement(QStringLiteral("w:p")).text().contains(QStringLiteral("经办人")));
    }

    // Word uses 宋体 only when the template names it in Chinese, and it reads
    // the settings only in the schema's order: the two proofing flags come
    // after the view settings, spelling before grammar, before the rest.
    void templateFontAndSettingsOrder() {
        // Reads the template package directly, not through WordDocument, to inspect its raw XML.
        ZipPackage form;
        QString error;
        QVERIFY2(form.read(formTemplate(), &error), qPrintable(error));
        const QString xml = QString::fromUtf8(form.part(QStringLiteral("word/document.xml")));
        QVERIFY(xml.contains(QStringLiteral("w:eastAsia=\"宋体\"")));
        QVERIFY(!xml.contains(QStringLiteral("w:eastAsia=\"å")));

        QTemporaryDir dir;
        // A copy of the template whose settings part holds view, zoom and default tab stop
        // settings. It shows where the writer puts the proofing flags among existing ones.
        const QString withView = dir.filePath(QStringLiteral("view.docx"));
        form.setPart(QStringLiteral("word/settings.xml"),
                     R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                     R"(<w:view w:val="print"/><w:zoom w:percent="100"/><w:defaultTabStop w:val="420"/>)"
                     R"(</w:settings>)");
        QVERIFY2(form.write(withView, &error), qPrintable(error));
        for (const QString& path : {formTemplate(), withView}) {
            RecordingFileService files;
            WordDocument doc({dir.path(), &files});
            QVERIFY(doc.newDocument(path));
            const OfficeResult saved = doc.release(QStringLiteral("设置"));
            QVERIFY2(saved.ok, qPrintable(saved.text()));
            ZipPackage back;
            QVERIFY(back.read(saved.path, &error));
            const QByteArray settings = back.part(QStringLiteral("word/settings.xml"));
            QStringList order;
            QXmlStreamReader reader(settings);
            // Starts inside w:settings and records each child's local name, skipping its contents
            // so nested elements are not listed. The atEnd test keeps the loop going past end tags
            // until the document ends.
            while (reader.readNextStartElement() || !reader.atEnd()) {
                if (reader.isStartElement() && reader.name() != u"settings")
                    order << reader.name().toString();
                if (reader.isStartElement() && reader.name() != u"settings") reader.skipCurrentElement();
            }
            const qsizetype spelling = order.indexOf(QStringLiteral("hideSpellingErrors"));
            QVERIFY2(spelling >= 0, qPrintable(order.join(u' ')));
            // The grammar flag must come directly after the spelling one.
            QCOMPARE(order.value(spelling + 1), QStringLiteral("hideGrammaticalErrors"));
            // With the shipped template the spelling flag comes first. In the built copy it
            // follows view and zoom at index 2, ahead of defaultTabStop.
            QCOMPARE(spelling, path == withView ? 2 : 0);
        }
    }

    // An empty name types at the current selection, as after going to a bookmark.
    void fillWithoutNameTypesAtSelection() {
        QTemporaryDir dir;
        WordDocument doc({dir.path(), nullptr});
        QVERIFY(doc.newDocument(formTemplate()));
        // Going to the bookmark sets the selection that fills without a name type at.
        QVERIFY(doc.gotoBookmark(QStringLiteral("bk_XueYuan")));
        // A name of blanks only counts as no name. The second fill goes in after the first, so the
        // paragraph reads 外语 then 学院 before the template text.
        QVERIFY(doc.fillBookmark(QStringLiteral("  "), QStringLiteral("外语")));
        QVERIFY(doc.fillBookmark(QString(), QStringLiteral("学院")));
        QCOMPARE(doc.bookmarkParagraphText(QStringLiteral("bk_XueYuan")),
                 QStringLiteral("外语学院毕业生党员组织关系介绍信转移登记表"));
        // An unknown bookmark fails both goto and fill; inserting zero rows reports zero.
        QVERIFY(!doc.gotoBookmark(QStringLiteral("bk_None")));
        QVERIFY(!doc.fillBookmark(QStringLiteral("bk_None"), QStringLiteral("x")));
        QCOMPARE(doc.insertRows(0), 0);
    }

    void failuresSayWhy() {
        QTemporaryDir dir;
        RecordingFileService files;
        WordDocument doc({dir.path(), &files});
        // A missing file fails with the fixed message and a reason naming the file.
        OfficeResult result = doc.newDocument(dir.filePath(QStringLiteral("没有.docx")));
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("打开Word时出现错误！"));
        QVERIFY(result.reason.contains(QStringLiteral("没有.docx")));

        // A file with a .docx name but content that is not a zip must fail the same way and leave
        // the document closed.
        QFile broken(dir.filePath(QStringLiteral("坏.docx")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a zip at all");
        broken.close();
        result = doc.newDocument(broken.fileName());
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("打开Word时出现错误！"));
        QVERIFY(!doc.isOpen());

        // Nothing is written when the folder cannot be.
        WordDocument blocked({broken.fileName() + QStringLiteral("/out"), &files});
        QVERIFY(blocked.newDocument(formTemplate()));
        result = blocked.release(QStringLiteral("登记表"));
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        QVERIFY(files.opened.isEmpty());
    }
};

QTEST_MAIN(TestWordDocument)
#include "tst_worddocument.moc"
