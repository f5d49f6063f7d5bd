/*
 * Cleans a typed name in steps whose order matters: code points are replaced first, then spaces,
 * extension and leading dots are removed, and the length is cut last. Replacement works on code
 * points, while the later steps count the pieces from GraphemeText::split.
 */
#include "tools/screenshot-sessions/SanitizedScreenshotName.h"

#include "platform/GraphemeText.h"

#include <QStringList>

namespace quorvel {

namespace {

constexpr qsizetype maximumCharacters = 120;

bool isReplaced(uint codePoint)
{
    // U+2028 and U+2029 are named because their categories are line and paragraph separator, which
    // the category test below does not cover.
    if (codePoint == U'/' || codePoint == U':' || codePoint == U'\\' || codePoint == 0x2028 || codePoint == 0x2029)
        return true;
    const QChar::Category category = QChar::category(char32_t(codePoint));
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isSpace(uint codePoint)
{
    // Includes the no-break space. Tabs and line breaks are control characters and have already
    // become "-" by the time names are trimmed.
    return QChar::category(char32_t(codePoint)) == QChar::Separator_Space;
}

QString trimmedSpaces(const QList<uint>& codePoints)
{
    qsizetype begin = 0;
    qsizetype end = codePoints.size();
    while (begin < end && isSpace(codePoints[begin]))
        ++begin;
    while (end > begin && isSpace(codePoints[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()) + begin, end - begin);
}

QString trimmedSpaces(const QString& text)
{
    return trimmedSpaces(text.toUcs4());
}

bool isSpaceCharacter(const QString& character)
{
    const QList<uint> codePoints = character.toUcs4();
    return codePoints.size() == 1 && isSpace(codePoints.front());
}

} // namespace

std::optional<QString> sanitizedScreenshotName(const QString& text)
{
    QList<uint> codePoints = text.toUcs4();
    for (uint& codePoint : codePoints)
        if (isReplaced(codePoint))
            codePoint = U'-';
    QString name = trimmedSpaces(codePoints);

    QStringList chars = GraphemeText::split(name);
    // Removes one extension only: "a.png.png" keeps "a.png". Trimming again turns "shot .PNG" into
    // "shot".
    if (chars.size() >= 4 && chars.mid(chars.size() - 4).join(QString()).toLower() == QLatin1String(".png")) {
        chars.resize(chars.size() - 4);
        name = trimmedSpaces(chars.join(QString()));
        chars = GraphemeText::split(name);
    }
    // Runs after the extension is gone, so "..png" shrinks to "." and then to nothing.
    while (!chars.isEmpty() && chars.front() == QLatin1String("."))
        chars.removeFirst();

    // Rejects names with no content of their own, such as "///", which has become "---".
    const bool onlyDashesAndSpaces = std::all_of(chars.cbegin(), chars.cend(), [](const QString& character) {
        return character == QLatin1String("-") || isSpaceCharacter(character);
    });
    if (chars.isEmpty() || onlyDashesAndSpaces)
        return std::nullopt;
    if (chars.size() > maximumCharacters)
        chars.resize(maximumCharacters);
    return chars.join(QString());
}

} // namespace quorvel
