// corvexa-readxls FILE: reads a legacy .xls workbook and writes its sheets to
// standard output (CBOR) for the program's import. A damaged file that makes
// the reading library crash ends only this small program.
#include "workbookreader.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvexa-readxls FILE\n");
        return 2;
    }
    std::vector<corvexa::office::WorkbookReader::Sheet> sheets;
    QString reason;
    if (!corvexa::office::readLegacyWorkbook(QString::fromLocal8Bit(argv[1]), sheets, &reason)) {
        std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
        return 1;
    }
    const QByteArray out = corvexa::office::sheetsToCbor(sheets);
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}
