/*
 * Writes UUIDs in one fixed form and parses that form strictly, in either letter case.
 */
#include "tools/quick-input/UUIDText.h"

namespace quorvel {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUUIDText(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    // Hyphens must stand at 8, 13, 18 and 23, hexadecimal digits elsewhere; QUuid's own parser
    // alone would also accept braces.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace quorvel
