#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// A user-typed capture name made usable as a file or folder name: separators, control and format
// characters become "-", spaces are trimmed, a trailing ".png" (any letter case) and leading dots
// go, and at most 120 characters stay. Nothing when no usable name is left.
std::optional<QString> sanitizedScreenshotName(const QString& text);

} // namespace quorvel
