#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8 (no replacement characters).
std::optional<QString> strictUtf8(const QByteArray& bytes);

} // namespace quorvel
