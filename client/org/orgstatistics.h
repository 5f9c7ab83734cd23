#pragma once
// The organization's figures: "统计计算" over all branches, the organization
// row and the grade rows, stored together or not at all; the count of one
// grade; and the class statistics. No widgets: the pages call these and
// redraw what they show.
#include "common/value.h"

#include <QHash>
#include <QList>
#include <QString>

namespace corvexa::client {

class RecordSet;
class TDM;
struct OrgPopulation;

// One row of the class statistics.
struct ClassFigures {
    QString name;
    int full = 0;
    int probationary = 0;
    int candidates = 0;
    int members() const { return full + probationary; }
};

class OrgStatistics {
public:
    OrgStatistics(TDM& dm, const OrgPopulation& population);

    // Counts every branch, sums them into the organization, counts the
    // grades (students) and stores the three sets in one transaction. After
    // a failure the sets show again what the server holds and no success
    // text is shown. True when stored.
    bool countOrganization();
    // Counts the grade row the grade set stands on and stores it; true when stored.
    bool countGrade();
    // The classes of the organization's members and candidates.
    QList<ClassFigures> countClasses();

    RecordSet& branches() const;
    RecordSet& organization() const;
    RecordSet& grades() const;

private:
    QString figure(const char* name) const; // "XSRS_" + name / "ZGRS_" + name
    QString share(const char* name) const;  // "XSPer_" + name
    // Per branch identifier, the count of the category's rows (of the work
    // year for the journals).
    QHash<QString, int> branchCounts(const char* table, const char* yearColumn);
    int organizationCount(const char* table, const char* yearColumn);
    // Members of a grade (and education, when given) in a category table.
    int gradeCount(const char* table, const QString& grade, const QString& education);
    // The four shares of the row the set stands on, from its population.
    void setShares(RecordSet& set, const QString& prefix);
    void countGradeRow(RecordSet& grades);
    QString reportText(const QStringList& warnings) const;
    void showDeletedBranchHints(int addedSum, int added, int decreasedSum, int decreased) const;

    TDM& m_dm;
    const OrgPopulation& m_population;
};

// count × 100 / population, or 0 without a population.
double sharePercent(qint64 count, qint64 population);
// A figure (a count or a share) as a number; none is 0.
double figureValue(const Value& value);

} // namespace corvexa::client
