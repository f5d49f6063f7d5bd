#include "platform/ShownName.h"

namespace quorvel {
namespace {

constexpr char16_t replacement = u'\uFFFD';

// What takes the place of a character that would change the layout unseen; the character itself
// when it is safe to show.
char16_t visible(char16_t c)
{
    if (c < 0x20)
        return char16_t(0x2400 + c); // ␀ … ␟
    if (c == 0x7F)
        return u'\u2421'; // ␡
    if (c >= 0x80 && c <= 0x9F)
        return replacement;
    // Line and paragraph separators, embeddings and overrides, isolates: each would outlast
    // the name or split its row.
    if (c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return replacement;
    // The direction marks (left-to-right, right-to-left, Arabic letter): unseen, each sets the
    // direction of the isolate and moves the text around it.
    if (c == 0x200E || c == 0x200F || c == 0x061C)
        return replacement;
    return c;
}

// A name of left-to-right letters, digits and marks, with nothing to replace, looks the same
// isolated or not; one with right-to-left text or a character to replace is isolated.
bool showsAsItIs(const QString& name)
{
    for (const QChar c : name) {
        if (visible(c.unicode()) != c.unicode())
            return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

QString shownName(const QString& name)
{
    if (showsAsItIs(name))
        return name;
    QString shown;
    shown.reserve(name.size() + 2);
    shown += QChar(u'\u2068');
    for (const QChar c : name)
        shown += QChar(visible(c.unicode()));
    shown += QChar(u'\u2069');
    return shown;
}

} // namespace quorvel
