// libFuzzer target: any bytes as a letter template (*.rmf) the user opens in
// the designer or prints from. A template that is read must paint without
// harm on a small page, and writing it back must give a file that reads as
// the same template.
#include "letterrenderer.h"
#include "lettertemplate.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_letters";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using corvexa::office::LetterTemplate;
    application();
    QString error;
    const auto letter = LetterTemplate::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (!letter) {
        if (error.isEmpty()) __builtin_trap(); // a refusal always says why
        return 0;
    }
    const QByteArray written = letter->toJson();
    const auto again = LetterTemplate::fromJson(written, &error);
    if (!again || again->toJson() != written) __builtin_trap();
    // Low resolution: the page stays small, every item is still painted.
    QVariantHash record;
    record.insert(QStringLiteral("VarName"), QStringLiteral("张三"));
    record.insert(QStringLiteral("VarNo"), QStringLiteral("2026-001"));
    const QImage page = corvexa::office::renderLetterImage(*letter, record, 8);
    if (page.isNull()) __builtin_trap();
    return 0;
}
