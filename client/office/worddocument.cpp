/*
 * Fills a Word template in memory. newDocument reads the .docx package and parses
 * word/document.xml into a DOM; release writes the DOM back into the package and saves it to the
 * target folder. Between those calls, gotoBookmark and fillBookmark keep a selection made of an
 * anchor bookmark, a w:t element and an offset into its text, and type over placeholders.
 * insertRows copies the table row holding that selection, and the table calls address cells of
 * top-level tables by 1-based numbers. fillBookmark, insertRows and the table calls do nothing
 * until newDocument has succeeded; release and discard end that state.
 */
#include "worddocument.h"

#include "xmlblanks.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace corvexa::office {
namespace {

// Parsed without namespace processing, so that writing the document back
// keeps its prefixes and declarations exactly; names are matched by their
// local part and new elements take the prefix of the document's root.
QStringView localPart(const QString& name) {
    // "w:t" gives "t"; a name without a colon is returned whole.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

bool is(const QDomNode& node, const char* localName) {
    return node.isElement() && localPart(node.toElement().tagName()) == QLatin1String(localName);
}

// Includes the colon, as in "w:". Attribute names are built the same way, e.g. prefix + "name"
// gives "w:name".
QString prefixOf(const QDomDocument& doc) {
    const QString root = doc.documentElement().tagName();
    const qsizetype colon = root.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : root.left(colon + 1);
}

// The node itself counts, so an element of that name is its own ancestor; a null node gives a null
// element.
QDomElement ancestor(QDomNode node, const char* localName) {
    for (; !node.isNull(); node = node.parentNode())
        if (is(node, localName)) return node.toElement();
    return {};
}

// Direct children only; deeper elements of the same name are not returned.
QList<QDomElement> children(const QDomElement& parent, const char* localName) {
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (is(e, localName)) out << e;
    return out;
}

// The settings that come before hideSpellingErrors in a settings part, in
// the schema's order; every other one comes after hideGrammaticalErrors.
const char* const kBeforeProofingFlags[] = {"writeProtection",
                                            "view",
                                            "zoom",
                                            "removePersonalInformation",
                                            "removeDateAndTime",
                                            "doNotDisplayPageBoundaries",
                                            "displayBackgroundShape",
                                            "printPostScriptOverText",
                                            "printFractionalCharacterWidth",
                                            "printFormsData",
                                            "embedTrueTypeFonts",
                                            "embedSystemFonts",
                                            "saveSubsetFonts",
                                            "saveFormsData",
                                            "mirrorMargins",
                                            "alignBordersAndEdges",
                                            "bordersDoNotSurroundHeader",
                                            "bordersDoNotSurroundFooter",
                                            "gutterAtTop"};

// Adds hideSpellingErrors and hideGrammaticalErrors where missing, each at its
// place in the schema's sequence, which Word insists on.
void hideProofingMarks(QDomDocument& settings) {
    // With settings holding only defaultTabStop and compat, no listed setting is present, so
    // hideSpellingErrors goes first and hideGrammaticalErrors right after it, ahead of both.
    QSet<QString> before;
    for (const char* name : kBeforeProofingFlags)
        before.insert(QLatin1String(name));
    QDomElement root = settings.documentElement();
    for (const char* flag : {"hideSpellingErrors", "hideGrammaticalErrors"}) {
        if (children(root, flag).isEmpty()) {
            QDomElement last; // the last sibling that must precede the flag
            for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                if (before.contains(localPart(e.tagName()).toString())) last = e;
            const QDomElement added = settings.createElement(prefixOf(settings) + QLatin1String(flag));
            if (last.isNull())
                root.insertBefore(added, root.firstChild());
            else
                root.insertAfter(added, last);
        }
        // Added to the set even when it was already present, so the second flag always lands after
        // the first.
        before.insert(QLatin1String(flag));
    }
}

// True also when node is outer itself.
bool inside(const QDomNode& outer, QDomNode node) {
    for (; !node.isNull(); node = node.parentNode())
        if (node == outer) return true;
    return false;
}

// The next node in document order that is not inside `node`.
QDomNode nextOutside(QDomNode node) {
    // Climbs to the first ancestor that has a next sibling; past the document's last node the
    // result is null.
    while (!node.isNull()) {
        if (!node.nextSibling().isNull()) return node.nextSibling();
        node = node.parentNode();
    }
    return {};
}

// A pre-order walk: children first, then the following nodes.
QDomNode nextInOrder(const QDomNode& node) {
    if (!node.firstChild().isNull()) return node.firstChild();
    return nextOutside(node);
}

// All children are replaced by a single text node. preserve keeps leading and trailing blanks,
// such as the two spaces fillBookmark types for an empty value.
void setText(QDomElement& t, const QString& text) {
    while (!t.firstChild().isNull())
        t.removeChild(t.firstChild());
    t.appendChild(t.ownerDocument().createTextNode(text));
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
}

// Walks every descendant in document order and joins the w:t texts. The inside() test ends the
// walk once it leaves the paragraph, and a null paragraph gives an empty string.
QString paragraphText(const QDomElement& paragraph) {
    QString text;
    if (paragraph.isNull()) return text;
    for (QDomNode n = paragraph.firstChild(); !n.isNull() && inside(paragraph, n); n = nextInOrder(n))
        if (is(n, "t")) text += n.toElement().text();
    return restoreBlanks(text);
}

// A run carrying the text, in the character format of the paragraph mark.
QDomElement makeRun(QDomDocument& doc, const QDomElement& paragraph, const QString& text) {
    // Every rPr under the paragraph's pPr is copied in before w:t, since a run's properties must
    // come first.
    QDomElement run = doc.createElement(prefixOf(doc) + QStringLiteral("r"));
    for (const QDomElement& pPr : children(paragraph, "pPr"))
        for (const QDomElement& rPr : children(pPr, "rPr"))
            run.appendChild(rPr.cloneNode(true));
    QDomElement t = doc.createElement(prefixOf(doc) + QStringLiteral("t"));
    setText(t, text);
    run.appendChild(t);
    return run;
}
// The width a run of text without break opportunities takes, in twips at
// the size in half-points: Latin letters, digits and signs as a sans-serif
// font draws them, a little generous, so what is estimated to fit does. No
// sign counts less than half an em: SimSun, the forms' font, draws every one
// that wide.
int unbreakableWidth(const QString& text, int halfPoints) {
    // Break points reset the current stretch, and the widest stretch wins. For example,
    // "13800138000" has 11 digits at 0.58 em, giving 6.38 em; at 18 half-points that is 1148.4,
    // rounded up to 1149 twips.
    double widest = 0, current = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSpace() || u >= 0x2e80) { // a blank or a Chinese character: a line may break here
            widest = std::max(widest, current);
            current = 0;
            continue;
        }
        double em = 0.58;
        if (QStringView(u"ijlft.,;:!|'").contains(c))
            em = 0.5;
        else if (u == u'@')
            em = 1.0;
        else if (u == u'm' || u == u'w' || u == u'W' || u == u'M')
            em = 0.9;
        else if (c.isUpper())
            em = 0.7;
        current += em;
    }
    widest = std::max(widest, current);
    // An em at h half-points is h/2 points, which is h × 10 twips at 20 twips a point.
    return int(std::ceil(widest * halfPoints * 10));
}

// Returns the first direct child of that name. A new one is made only when there is none and
// create is set; first puts it at the front, where pPr and rPr belong.
QDomElement child(QDomElement parent, const char* localName, bool create, bool first = false) {
    const QList<QDomElement> found = children(parent, localName);
    if (!found.isEmpty() || !create) return found.value(0);
    QDomElement e =
        parent.ownerDocument().createElement(prefixOf(parent.ownerDocument()) + QLatin1String(localName));
    if (first)
        parent.insertBefore(e, parent.firstChild());
    else
        parent.appendChild(e);
    return e;
}

// A number, identity card or e-mail address never breaks across lines: a
// run whose longest unbroken stretch is wider than its cell gets a font
// size at which it fits (at least 5 points).
void fitRunToCell(QDomElement run, const QDomElement& cell, const QString& text) {
    const QDomElement width = child(child(cell, "tcPr", false), "tcW", false);
    const QString w = prefixOf(run.ownerDocument());
    // A missing type counts as twips; a pct or auto width leaves the run unchanged.
    if (width.isNull() || width.attribute(w + QStringLiteral("type"), QStringLiteral("dxa")) != u"dxa")
        return;
    // 108 twips per side.
    const int available = width.attribute(w + QStringLiteral("w")).toInt() - 2 * 108; // the cell's margins
    QDomElement rPr = child(run, "rPr", true, true);
    QDomElement size = child(rPr, "sz", false);
    // Without an sz element the size counts as 21 half-points.
    const int halfPoints = size.isNull() ? 21 : size.attribute(w + QStringLiteral("val")).toInt();
    if (available <= 0 || halfPoints <= 0) return;
    const int needed = unbreakableWidth(text, halfPoints);
    if (needed <= available) return;
    // Integer division rounds down, so the result fits. For example, 18 × 2984 / 4000 gives 13
    // half-points; the floor of 10 (5 pt) can still leave a very long text too wide.
    const int fitting = std::max(10, halfPoints * available / needed);
    // szCs is set as well, so the size holds for complex-script text too.
    for (const char* name : {"sz", "szCs"}) {
        QDomElement e = child(rPr, name, true);
        e.setAttribute(w + QStringLiteral("val"), fitting);
    }
}
} // namespace

WordDocument::WordDocument(OutputTarget target) : target_(std::move(target)) {}

OfficeResult WordDocument::newDocument(const QString& templatePath) {
    // Earlier state is dropped first, so a failed open leaves the object closed.
    discard();
    QString reason;
    if (!QFileInfo::exists(templatePath))
        return OfficeResult::failure(
            kWordOpenError, QStringLiteral("找不到模板文件：%1").arg(QDir::toNativeSeparators(templatePath)));
    if (!package_.read(templatePath, &reason)) return OfficeResult::failure(kWordOpenError, reason);
    // false means no namespace processing, so localPart and prefixOf handle the prefixes.
    if (!document_.setContent(protectBlankRuns(package_.part(QStringLiteral("word/document.xml"))), false))
        return OfficeResult::failure(
            kWordOpenError,
            QStringLiteral("模板不是有效的Word文档：%1").arg(QDir::toNativeSeparators(templatePath)));
    // No spelling or grammar marks over the filled-in names and numbers.
    QDomDocument settings;
    // A missing or unreadable settings part is left as it is. toByteArray(-1) adds no indentation.
    if (settings.setContent(package_.part(QStringLiteral("word/settings.xml")), false)) {
        hideProofingMarks(settings);
        package_.setPart(QStringLiteral("word/settings.xml"), settings.toByteArray(-1));
    }
    open_ = true;
    return OfficeResult::success();
}

// Takes the first bookmarkStart whose name attribute matches, matching tag and attribute by the
// root's prefix.
QDomElement WordDocument::bookmark(const QString& name) const {
    const QDomNodeList starts = const_cast<QDomDocument&>(document_).elementsByTagName(
        prefixOf(document_) + QStringLiteral("bookmarkStart"));
    for (int i = 0; i < starts.size(); ++i) {
        QDomElement e = starts.at(i).toElement();
        if (e.attribute(prefixOf(document_) + QStringLiteral("name")) == name) return e;
    }
    return {};
}

// The selection becomes the bookmark with offset 0 and the first non-empty w:t after it in the
// same paragraph. For a bookmark made like the templates' mark(), that is the "＿" run. A bookmark
// outside any paragraph searches on to the end of the document.
bool WordDocument::gotoBookmark(const QString& name) {
    QDomElement start = bookmark(name);
    if (start.isNull()) return false;
    selectionAnchor_ = start;
    selectionText_ = QDomElement();
    selectionOffset_ = 0;
    const QDomElement paragraph = ancestor(start, "p");
    for (QDomNode n = nextOutside(start); !n.isNull(); n = nextInOrder(n)) {
        if (!paragraph.isNull() && !inside(paragraph, n)) break;
        if (is(n, "t") && !n.toElement().text().isEmpty()) {
            selectionText_ = n.toElement();
            break;
        }
    }
    return true;
}

bool WordDocument::fillBookmark(const QString& name, const QString& text) {
    if (!open_) return false;
    // An empty or blank name keeps the current selection, so typing continues where the previous
    // call left off.
    if (!name.trimmed().isEmpty() && !gotoBookmark(name.trimmed())) return false;
    if (selectionAnchor_.isNull()) return false;
    // An empty value is typed as two spaces, which still replaces the placeholder.
    const QString typed = text.isEmpty() ? QStringLiteral("  ") : text;
    if (!selectionText_.isNull()) {
        QString current = restoreBlanks(selectionText_.text());
        // Replaces one character at the offset; right after gotoBookmark, "＿" becomes the text.
        current.replace(selectionOffset_, 1, typed);
        setText(selectionText_, current);
    } else {
        // Nothing follows the bookmark: the text goes right after it.
        QDomElement paragraph = ancestor(selectionAnchor_, "p");
        QDomElement run = makeRun(document_, paragraph, typed);
        // The new run goes directly after the bookmarkStart and becomes the selection.
        selectionAnchor_.parentNode().insertAfter(run, selectionAnchor_);
        selectionText_ = run.lastChildElement();
        selectionOffset_ = 0;
    }
    // Like typing: the selection collapses behind the text.
    selectionOffset_ += int(typed.size());
    return true;
}

int WordDocument::insertRows(int n) {
    if (!open_ || n < 1) return 0;
    // Uses the text's row when there is one, otherwise the bookmark's.
    QDomNode at = selectionText_.isNull() ? QDomNode(selectionAnchor_) : QDomNode(selectionText_);
    QDomElement row = ancestor(at, "tr");
    if (row.isNull()) return 0;
    // The copy is emptied as follows: each cell keeps only its first paragraph and that
    // paragraph's pPr, so cell widths, row properties and paragraph format carry over.
    QDomElement empty = row.cloneNode(true).toElement();
    // The copies are empty: no text, and no second copy of a bookmark.
    for (QDomElement cell : children(empty, "tc")) {
        QList<QDomElement> paragraphs = children(cell, "p");
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) {
                cell.removeChild(paragraphs[i]);
                continue;
            }
            for (QDomNode c = paragraphs[i].firstChild(); !c.isNull();) {
                QDomNode next = c.nextSibling();
                if (!is(c, "pPr")) paragraphs[i].removeChild(c);
                c = next;
            }
        }
    }
    QDomNode after = row;
    // Advancing `after` keeps the n copies in order directly below the original row. The return
    // value is n, or 0 when the selection is not in a table.
    for (int i = 0; i < n; ++i)
        after = row.parentNode().insertAfter(empty.cloneNode(true), after);
    return n;
}

// Tables are counted 1-based in document order, skipping tables nested in cells. Rows and cells
// are direct children, and column counts w:tc elements, so a cell spanning several grid columns
// counts once. Any number out of range gives a null element.
QDomElement WordDocument::tableCell(int table, int row, int column) const {
    if (!open_ || table < 1 || row < 1 || column < 1) return {};
    const QDomNodeList tables =
        const_cast<QDomDocument&>(document_).elementsByTagName(prefixOf(document_) + QStringLiteral("tbl"));
    int seen = 0;
    for (int i = 0; i < tables.size(); ++i) {
        QDomElement t = tables.at(i).toElement();
        if (!ancestor(t.parentNode(), "tbl").isNull()) continue; // tables inside cells do not count
        if (++seen != table) continue;
        const auto rows = children(t, "tr");
        if (row > rows.size()) return {};
        const auto cells = children(rows[row - 1], "tc");
        return column <= cells.size() ? cells[column - 1] : QDomElement();
    }
    return {};
}

// The cell is left with one paragraph that keeps its format and bookmarks. Empty text leaves it
// without runs; any other text becomes one run in the paragraph mark's format, shrunk to fit the
// cell when needed.
bool WordDocument::setCell(int table, int row, int column, const QString& text) {
    QDomElement cell = tableCell(table, row, column);
    if (cell.isNull()) return false;
    const QList<QDomElement> paragraphs = children(cell, "p");
    QDomElement paragraph;
    if (paragraphs.isEmpty()) {
        paragraph = document_.createElement(prefixOf(document_) + QStringLiteral("p"));
        cell.appendChild(paragraph);
    } else {
        paragraph = paragraphs.first();
        for (int i = 1; i < paragraphs.size(); ++i)
            cell.removeChild(paragraphs[i]);
    }
    // Runs go; paragraph format and bookmarks stay.
    for (QDomNode c = paragraph.firstChild(); !c.isNull();) {
        QDomNode next = c.nextSibling();
        if (!is(c, "pPr") && !is(c, "bookmarkStart") && !is(c, "bookmarkEnd")) paragraph.removeChild(c);
        c = next;
    }
    if (!text.isEmpty())
        fitRunToCell(paragraph.appendChild(makeRun(document_, paragraph, text)).toElement(), cell, text);
    return true;
}

bool WordDocument::keepTableEndWithNext(int table, int rows) {
    const QDomElement first = tableCell(table, 1, 1);
    const QDomElement body = ancestor(first, "tbl");
    if (body.isNull()) return false;
    const QList<QDomElement> all = children(body, "tr");
    // The last `rows` rows, or all of them if the table is shorter; zero or a negative count
    // changes nothing but still returns true.
    for (qsizetype r = std::max<qsizetype>(0, all.size() - rows); r < all.size(); ++r) {
        for (const QDomElement& cell : children(all[r], "tc")) {
            for (QDomElement paragraph : children(cell, "p")) {
                QDomElement pPr = child(paragraph, "pPr", true, true);
                // Already there: skipped, so repeated calls add no duplicates.
                if (!child(pPr, "keepNext", false).isNull()) continue;
                // keepNext follows only a paragraph style in the format's order.
                QDomElement keep = document_.createElement(prefixOf(document_) + QStringLiteral("keepNext"));
                const QDomElement style = child(pPr, "pStyle", false);
                if (style.isNull())
                    pPr.insertBefore(keep, pPr.firstChild());
                else
                    pPr.insertAfter(keep, style);
            }
        }
    }
    return true;
}

QString WordDocument::cellText(int table, int row, int column) const {
    QDomElement cell = tableCell(table, row, column);
    QStringList lines;
    for (const QDomElement& p : children(cell, "p"))
        lines << paragraphText(p);
    return lines.join(QLatin1Char('\n'));
}

int WordDocument::tableRowCount(int table) const {
    int rows = 0;
    // Counts rows by probing column 1, so a row without cells ends the count; a missing table
    // gives 0.
    while (!tableCell(table, rows + 1, 1).isNull())
        ++rows;
    return rows;
}

QString WordDocument::bookmarkParagraphText(const QString& name) const {
    return paragraphText(ancestor(bookmark(name), "p"));
}

OfficeResult WordDocument::release(const QString& subject) {
    if (!open_) return OfficeResult::failure(kWordOpenError, QStringLiteral("没有打开的文档"));
    QString reason;
    // The document stays open: it may still go into another folder.
    if (!prepareFolder(target_.folder, &reason)) return OfficeResult::folderFailure(kWordOpenError, reason);
    // toString(-1) adds no whitespace between elements.
    package_.setPart(QStringLiteral("word/document.xml"), restoreBlanks(document_.toString(-1)).toUtf8());
    const QString path = exportPath(target_.folder, subject, QStringLiteral(".docx"));
    const bool written = package_.write(path, &reason);
    // Discarded whether or not the write succeeded, so another file needs a new newDocument.
    discard();
    if (!written) return OfficeResult::failure(kWordOpenError, reason);
    OfficeResult result = OfficeResult::success(path);
    // opened is set only when the target has a file opener.
    if (target_.files) result.opened = target_.files->openForUser(path);
    return result;
}

void WordDocument::discard() {
    open_ = false;
    package_ = ZipPackage();
    document_ = QDomDocument();
    selectionText_ = QDomElement();
    selectionAnchor_ = QDomElement();
    selectionOffset_ = 0;
}

} // namespace corvexa::office
