#pragma once

#include <QString>

namespace quorvel {

// How many characters of a reason from the platform or a library the user is shown.
inline constexpr qsizetype maximumReasonLength = 200;

// The first `limit` user-perceived characters (grapheme clusters, not bytes or UTF-16 units, so an
// accent or an emoji is never cut in half) of an error's message; a shorter message whole.
QString truncatedErrorMessage(const QString& message, qsizetype limit = maximumReasonLength);

} // namespace quorvel
