/*
 * Reads the print setup back from a saved .xlsx file. The workbook part gives the sheets in order
 * along with their print-title rows, and the workbook relationships lead from each sheet's id to
 * its part. Each sheet part gives orientation, paper, fit-to-page, margins, merged ranges, column
 * widths and which cells hold numbers or text. The results come out as one SheetPrintLayout per
 * sheet, in workbook order.
 */
#include "printlayout.h"

#include "templatebook.h"
#include "zippackage.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace corvexa::office {
namespace {

// The sheets of a workbook part with their relationship ids, and the print
// titles by sheet index ("_xlnm.Print_Titles" = 'Sheet1'!$6:$6).
struct BookPart {
    // names gets one entry per sheet element and ids one per id attribute, in the same order;
    // titles maps a 0-based sheet index to its first and last repeated rows.
    QStringList names;
    QStringList ids;
    QHash<int, QPair<int, int>> titles;
};

BookPart readBook(const QByteArray& xml) {
    BookPart book;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == u"sheet") {
            book.names << r.attributes().value(QLatin1String("name")).toString();
            // The id is matched by local name, so the relationship id is found whatever namespace
            // prefix it carries.
            for (const auto& a : r.attributes())
                if (a.name() == u"id") book.ids << a.value().toString();
        } else if (r.name() == u"definedName" &&
                   r.attributes().value(QLatin1String("name")) == u"_xlnm.Print_Titles") {
            // A definedName without localSheetId reads as sheet 0.
            const int sheet = r.attributes().value(QLatin1String("localSheetId")).toInt();
            static const QRegularExpression rows(QStringLiteral("\\$(\\d+):\\$(\\d+)"));
            const auto m = rows.match(r.readElementText());
            // Takes the first $a:$b pair: "'Sheet1'!$6:$6" gives rows 6 to 6.
            if (m.hasMatch()) book.titles.insert(sheet, {m.captured(1).toInt(), m.captured(2).toInt()});
        }
    }
    return book;
}

QHash<QString, QString> readRelations(const QByteArray& xml) {
    QHash<QString, QString> targets;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Relationship")
            targets.insert(r.attributes().value(QLatin1String("Id")).toString(),
                           r.attributes().value(QLatin1String("Target")).toString());
    }
    return targets;
}

double inches(const QXmlStreamAttributes& a, const char* name) {
    // Returns -1 for a margin the sheet does not state, so it can be told apart from a margin of
    // 0.
    return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toDouble() : -1;
}

void readSheet(const QByteArray& xml, SheetPrintLayout& sheet) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"pageSetUpPr") {
            sheet.fitToPage =
                a.value(QLatin1String("fitToPage")) == u"1" || a.value(QLatin1String("fitToPage")) == u"true";
        } else if (r.name() == u"pageSetup") {
            sheet.landscape = a.value(QLatin1String("orientation")) == u"landscape";
            sheet.paperA4 = a.value(QLatin1String("paperSize")) == u"9";
            // Fit sizes change only when stated, so absent attributes keep the layout's own
            // values.
            if (a.hasAttribute(QLatin1String("fitToWidth")))
                sheet.fitWidth = a.value(QLatin1String("fitToWidth")).toInt();
            if (a.hasAttribute(QLatin1String("fitToHeight")))
                sheet.fitHeight = a.value(QLatin1String("fitToHeight")).toInt();
        } else if (r.name() == u"pageMargins") {
            sheet.left = inches(a, "left");
            sheet.right = inches(a, "right");
            sheet.top = inches(a, "top");
            sheet.bottom = inches(a, "bottom");
        } else if (r.name() == u"mergeCell") {
            sheet.merges << a.value(QLatin1String("ref")).toString();
        } else if (r.name() == u"col") {
            // Every column from min to max gets the width; for example, min 2, max 4 and width
            // 12.5 set columns 2, 3 and 4. The loop stops at column 16384.
            for (int c = a.value(QLatin1String("min")).toInt();
                 c >= 1 && c <= a.value(QLatin1String("max")).toInt() && c <= 16384; ++c)
                sheet.widths.insert(c, a.value(QLatin1String("width")).toDouble());
        } else if (r.name() == u"c") {
            const QString ref = a.value(QLatin1String("r")).toString();
            const QString type = a.value(QLatin1String("t")).toString();
            bool hasValue = false;
            // Reads the cell's children up to its end tag; IncludeChildElements gathers the text
            // that an inline string keeps in nested elements.
            while (r.readNextStartElement()) {
                if (r.name() == u"v" || r.name() == u"is")
                    hasValue = !r.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty();
                else
                    r.skipCurrentElement();
            }
            // Cells with no value element, or an empty one, go into neither set.
            if (!hasValue) continue;
            // No type or "n" counts as a number; shared, formula and inline strings count as text;
            // other types, such as booleans, go into neither set.
            if (type.isEmpty() || type == u"n")
                sheet.numbers.insert(ref);
            else if (type == u"s" || type == u"str" || type == u"inlineStr")
                sheet.texts.insert(ref);
        }
    }
}

} // namespace

QString cellName(int row, int column) {
    return columnLetters(column) + QString::number(row);
}

bool readPrintLayouts(const QString& path, std::vector<SheetPrintLayout>& out, QString* reason) {
    ZipPackage package;
    // If the read fails, out is left as it was; it is cleared only after the package opens.
    if (!package.read(path, reason)) return false;
    const BookPart book = readBook(package.part(QStringLiteral("xl/workbook.xml")));
    const auto targets = readRelations(package.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
    out.clear();
    for (int i = 0; i < book.names.size(); ++i) {
        SheetPrintLayout sheet;
        sheet.name = book.names[i];
        QString target = targets.value(book.ids.value(i));
        // Targets are relative to xl/ unless they start with '/': "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml" just loses its slash.
        if (target.startsWith(u'/'))
            target = target.mid(1);
        else
            target.prepend(QStringLiteral("xl/"));
        // A missing part stops the read, with the sheet named in reason; out keeps the sheets read
        // before it.
        if (!package.has(target)) {
            if (reason) *reason = QStringLiteral("工作表缺失：%1").arg(sheet.name);
            return false;
        }
        readSheet(package.part(target), sheet);
        // Print titles are keyed by the sheet's position, since localSheetId counts the workbook's
        // sheets from 0.
        if (book.titles.contains(i)) {
            sheet.repeatFirst = book.titles[i].first;
            sheet.repeatLast = book.titles[i].second;
        }
        out.push_back(sheet);
    }
    return true;
}

} // namespace corvexa::office
