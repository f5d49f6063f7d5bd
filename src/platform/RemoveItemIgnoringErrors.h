#pragma once

#include <QString>

namespace quorvel {

// Removes a file, or a folder with everything in it, and never follows a symbolic link: a link is
// removed itself, not what it points to. Every failure (a missing item, a permission) is ignored,
// so callers can clean up on any path, errors included.
void removeItemIgnoringErrors(const QString& path);

} // namespace quorvel
