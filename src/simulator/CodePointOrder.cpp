/*
 * Orders two strings by bringing both to NFC, unless both are ASCII, and then comparing them one
 * code point at a time.
 */
#include "simulator/CodePointOrder.h"

namespace quorvel {

namespace {

bool isPlainAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Moves the index past what it read: two units for a surrogate pair, otherwise one. An unpaired
// surrogate counts as its own value.
char32_t codePointAt(const QString& s, qsizetype& i)
{
    const QChar c = s.at(i++);
    if (c.isHighSurrogate() && i < s.size() && s.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, s.at(i++));
    return c.unicode();
}

int compareNormalized(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = codePointAt(a, i), y = codePointAt(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // All shared code points are equal here, so the longer text sorts later: "ab" comes before
    // "abc".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

int compareByCodePoint(const QString& a, const QString& b)
{
    // ASCII texts are already normalized; most identifiers and device names are ASCII.
    if (isPlainAscii(a) && isPlainAscii(b))
        return compareNormalized(a, b);
    return compareNormalized(a.normalized(QString::NormalizationForm_C), b.normalized(QString::NormalizationForm_C));
}

} // namespace quorvel
