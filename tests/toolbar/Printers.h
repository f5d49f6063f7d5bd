#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '[' << list.join(", ").toStdString() << ']'; }

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"

namespace quorvel {
inline void PrintTo(EdgeTool tool, std::ostream* os) { *os << rawValue(tool).toStdString(); }
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
} // namespace quorvel
