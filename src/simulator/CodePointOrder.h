#pragma once

#include <QString>

namespace quorvel {

// Plain text order: canonical (NFC) forms compared by Unicode code point, case-sensitive and
// independent of the user's locale. UTF-16 order alone would put U+E000–U+FFFF after astral
// characters, so surrogate pairs are compared as whole code points.
int compareByCodePoint(const QString& a, const QString& b);
inline bool lessByCodePoint(const QString& a, const QString& b)
{
    return compareByCodePoint(a, b) < 0;
}

} // namespace quorvel
