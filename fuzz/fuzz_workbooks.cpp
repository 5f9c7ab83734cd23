// libFuzzer target: any bytes as a workbook the user picked for the import.
// The first byte chooses the kind (.xlsx, .ods, .csv, .xls); the rest is the
// file. Whatever the readers make of it, every sheet must be choosable and
// every cell inside the reported size readable, and the answers must hold
// together (no text outside the used range, the same text twice).
#include "workbookreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

using corvexa::office::WorkbookReader;

const char* const kSuffixes[] = {"xlsx", "ods", "csv", "xls"};

void walk(WorkbookReader& reader) {
    const int sheets = int(reader.sheetNames().size());
    for (int s = 0; s < sheets; ++s) {
        if (!reader.selectSheet(s) || reader.currentSheet() != s) __builtin_trap();
        const int rows = reader.rowCount();
        const int columns = reader.columnCount();
        if (rows < 0 || columns < 0) __builtin_trap();
        // Bounded, so a sheet claiming a million rows does not time out.
        for (int r = 1; r <= std::min(rows, 200); ++r)
            for (int c = 1; c <= std::min(columns, 64); ++c)
                if (reader.cellText(r, c) != reader.cellText(r, c)) __builtin_trap();
        if (!reader.cellText(rows + 1, 1).isEmpty() || !reader.cellText(1, columns + 1).isEmpty())
            __builtin_trap();
        if (!reader.cellText(0, 1).isEmpty() || !reader.cellText(1, 0).isEmpty()) __builtin_trap();
    }
    if (reader.selectSheet(sheets) || reader.selectSheet(-1)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(
        QStringLiteral("input.%1").arg(QLatin1String(kSuffixes[data[0] % std::size(kSuffixes)])));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    // The readers run here, not in their own process, so that a crash inside
    // them is found.
    WorkbookReader::setReaderProcess({});
    WorkbookReader reader;
    if (reader.open(path))
        walk(reader);
    else if (!reader.sheetNames().isEmpty())
        __builtin_trap(); // a refused file leaves nothing chosen
    return 0;
}
