// corvexa-readbook FILE: reads a workbook for the import (.xlsx, .ods, .csv or
// .xls, by its suffix) and writes its sheets to standard output. A
// damaged file that makes a reading library crash ends only this small
// program, not the user's.
#include "workbookreader.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvexa-readbook FILE\n");
        return 2;
    }
    std::vector<corvexa::office::WorkbookReader::Sheet> sheets;
    QString reason;
    if (!corvexa::office::readWorkbook(QString::fromLocal8Bit(argv[1]), sheets, &reason)) {
        std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
        return 1;
    }
    const QByteArray out = corvexa::office::sheetsToBytes(sheets);
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}
