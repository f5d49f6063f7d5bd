#pragma once

#include <QString>

namespace quorvel {

// Equal as the user sees it: the same characters, letter case included, where a precomposed letter
// and its decomposed spelling count as one. No trimming, no other folding.
inline bool canonicallyEqual(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace quorvel
