#pragma once

#include <QString>

namespace quorvel {

// An error's description as the user reads it in a short place: its first `limit` user-perceived
// characters (grapheme clusters, so an accent or an emoji is never cut in half).
QString truncatedErrorMessage(const QString& description, int limit = 200);

} // namespace quorvel
