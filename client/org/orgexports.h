#pragma once
// The organization frames' workbooks: the member lists (layout A), the
// organization's figures (B students, C staff), the checked rows of the
// branch and class lists (D) and the grades (E). Each writes a new sheet and
// releases it, also after a failure; the success text shows only once the
// file is written.
#include <QDate>
#include <QList>
#include <QString>

class QAbstractItemModel;

namespace corvexa::client {

class ListView;
class TDM;
struct OrgListPage;
struct OrgPopulation;

// "yyyy年m月d日"; empty for no date.
QString exportDate(const QDate& date);
// A share as the lists and exports show it: "12.50%".
QString shareText(double share);

// Header block in rows 1-4, the list from row 6 as every list is exported:
// the selected rows when more than one is selected, else every row.
void exportMemberList(TDM& dm, const OrgListPage& page, ListView* list);
void exportOrganization(TDM& dm, const OrgPopulation& population);
// The title in titleColumn of row 1, the captions in row 3 and the given
// rows from row 4, without a running number.
void exportCheckedRows(TDM& dm, int titleColumn, const QString& title, const QAbstractItemModel& list,
                       const QList<int>& rows);
void exportGrades(TDM& dm);

} // namespace corvexa::client
