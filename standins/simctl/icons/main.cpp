// Paints the made-up apps' icons and writes them as C++ source: appIconPng() for the stand-in.

#include "IconPainter.h"

#include <QFile>

#include <cstdio>

using namespace quorvel::standin;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 64;
    }
    QByteArray source = "// Written by the stand-in's icon painter at build time.\n#include \"AppIcon.h\"\n\n"
                        "namespace quorvel::standin {\nnamespace {\n";
    // The index names the array here and becomes the AppIcon value in the switch below, so the
    // order of appIconLooks must follow the enum's values.
    for (std::size_t i = 0; i < appIconLooks.size(); ++i) {
        const QByteArray png = IconPainter::png(appIconLooks[i]);
        if (png.isEmpty()) {
            std::fprintf(stderr, "icon %zu could not be painted\n", i);
            return 1;
        }
        source += "const unsigned char icon" + QByteArray::number(qulonglong(i)) + "[] = {";
        // Through uchar because plain char may be signed: PNG's first byte, 0x89, would print as
        // -119, which an unsigned char initializer rejects.
        for (qsizetype byte = 0; byte < png.size(); ++byte)
            source += (byte % 24 == 0 ? "\n    " : " ") + QByteArray::number(uchar(png[byte])) + ',';
        source += "\n};\n";
    }
    source += "} // namespace\n\nstd::string_view appIconPng(AppIcon icon)\n{\n    switch (icon) {\n";
    for (std::size_t i = 0; i < appIconLooks.size(); ++i) {
        const QByteArray name = "icon" + QByteArray::number(qulonglong(i));
        // The length is passed explicitly because PNG data contains zero bytes, at which a view
        // made from the pointer alone would end.
        source += "    case AppIcon(" + QByteArray::number(qulonglong(i)) + "):\n        return std::string_view("
            "reinterpret_cast<const char*>(" + name + "), sizeof " + name + ");\n";
    }
    source += "    }\n    return {};\n}\n\n} // namespace quorvel::standin\n";

    QFile output(QString::fromLocal8Bit(argv[1]));
    // Opened only after every icon is painted, so a painting failure leaves an earlier output
    // untouched. A short write counts as failure too.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(source) != source.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
