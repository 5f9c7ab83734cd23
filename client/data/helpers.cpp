/*
 * Small stateless rules shared by the screens: zero-padded numbering, trimming a unit's name,
 * numeric and GBK text order for list columns, and the day counts behind a member's age and the
 * overdue markers; only TAutoIncNo keeps state, a counter advanced by NextNo and stepped back by
 * UndoNo.
 */
#include "helpers.h"

#include "common/gbk.h"

namespace corvexa::client {

QString TAutoIncNo::NextNo(int width) {
    ++m_counter;
    // A counter at 41 with width 4 gives "0042"; a width below the digit count keeps every digit.
    return ZeroPad(m_counter, width);
}

QString ZeroPad(qint64 n, int width) {
    return QString::number(n).rightJustified(width, u'0');
}

QString OrgUnitName(const QString& name) {
    // "党委" is searched before "党总支", so a name holding both is cut at "党委".
    for (const QString& marker : {QStringLiteral("党委"), QStringLiteral("党总支")}) {
        const qsizetype at = name.indexOf(marker);
        if (at >= 0) return name.left(at);
    }
    return name;
}

QString DropLastChar(const QString& text) {
    if (text.trimmed().isEmpty()) return text;
    return text.chopped(1);
}

int CompareNumText(const QString& a, const QString& b) {
    QString x = a.trimmed().isEmpty() ? QStringLiteral("0") : a;
    QString y = b.trimmed().isEmpty() ? QStringLiteral("0") : b;
    if (x == y) return 0;
    // Different texts for the same number never give 0: "1.0" against "1" gives -1, since 1 > 1 is
    // false.
    return NumTextValue(x) > NumTextValue(y) ? 1 : -1;
}

double NumTextValue(const QString& text) {
    QString number = text.trimmed();
    if (number.endsWith(u'%')) number.chop(1); // a share, "12.50%"
    return number.toDouble();
}

int CompareListText(const QString& a, const QString& b) {
    // The server's own text order, so a sorted list reads as users know it
    // (pinyin for common characters) and as the server's "order by" gives it.
    const int c = gbk::compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int memberAge(const QDate& born, const QDate& today) {
    static const QDate epoch(1899, 12, 30);
    // The days lived are laid onto the epoch and its year taken; a today before the birth date
    // gives a negative count and an earlier year.
    const qint64 lived = (born.isValid() ? born : epoch).daysTo(today);
    return epoch.addDays(lived).year() - 1900;
}

qint64 wholeDaysBetween(const QDate& a, const QDate& b) {
    if (!a.isValid() || !b.isValid()) return 0;
    return qAbs(a.daysTo(b));
}

bool isProbationOverdue(const QDate& joined, const QString& memberType, const QDate& today) {
    // wholeDaysBetween is unsigned, so a join date after today counts as well; a missing date
    // gives 0 days and is never overdue.
    return wholeDaysBetween(joined, today) >= 366 && memberType != u"正式";
}

bool isPreReviewOverdue(const QDate& since, const QDate& today) {
    return wholeDaysBetween(since, today) >= 123;
}

} // namespace corvexa::client
