/*
 * Checks the fixed layout character by character before the text goes to QUuid, whose own parser
 * also accepts other forms, such as one with braces. UTF-16 and 8-bit text share one template for
 * this.
 */
#include "platform/UUIDText.h"

namespace quorvel {
namespace {

template <typename Char>
bool hasUUIDForm(const Char* text, std::size_t size)
{
    // 32 digits plus the four hyphens at 8, 13, 18 and 23.
    if (size != 36)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = char32_t(text[i]);
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
        if (hyphen ? c != U'-' : !hex)
            return false;
    }
    return true;
}

} // namespace

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool isUUIDText(QStringView text)
{
    return hasUUIDForm(text.utf16(), std::size_t(text.size()));
}

std::optional<QUuid> parseUUIDText(QStringView text)
{
    if (!isUUIDText(text))
        return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<QUuid> parseUUIDText(std::string_view utf8)
{
    // As unsigned char, a byte above 0x7F matches no digit or hyphen; what passes is ASCII, so the
    // Latin-1 view below is exact.
    if (!hasUUIDForm(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()))
        return std::nullopt;
    return QUuid::fromString(QLatin1StringView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace quorvel
