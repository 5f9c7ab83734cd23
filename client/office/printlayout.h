#pragma once
// What a written .xlsx says about printing and about its cells' kinds, read
// straight from its parts: orientation, fitting, margins, the rows repeated
// on every page, merged cells, column widths and which cells hold numbers.
// The workbook reader gives only the cells' texts; this answers how the
// workbook will print and what a sum over its cells will see.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace corvexa::office {

struct SheetPrintLayout {
    QString name;
    bool landscape = false;
    bool paperA4 = false;
    bool fitToPage = false;                              // scaled to the pages below instead of by a zoom
    int fitWidth = 1;                                    // pages across (0: as many as it takes)
    int fitHeight = 1;                                   // pages down (0: as many as it takes)
    double left = -1, right = -1, top = -1, bottom = -1; // inches; -1: not set
    int repeatFirst = 0, repeatLast = 0;                 // 1-based rows printed on every page; 0: none
    QStringList merges;                                  // "C1:H1", …
    QHash<int, double> widths;                           // 1-based column → width set for it
    QSet<QString> numbers;                               // cells holding numbers, "B8", …
    QSet<QString> texts;                                 // cells holding texts
};

bool readPrintLayouts(const QString& path, std::vector<SheetPrintLayout>& out, QString* reason);

// "B8" for row 8, column 2.
QString cellName(int row, int column);

} // namespace corvexa::office
