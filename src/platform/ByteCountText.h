#pragma once

#include <QString>

#include <cstdint>

namespace quorvel {

// A size as the Mac's file-size formatter writes it: decimal units, "Zero KB" for nothing.
QString formattedByteCount(std::int64_t bytes);

} // namespace quorvel
