/*
 * GoogleTest finds these by argument-dependent lookup, so they sit in their types' namespace;
 * failures then show a tool's raw value and a rectangle's numbers.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

#include "TestSupport.h"

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"

namespace quorvel {
inline void PrintTo(EdgeTool tool, std::ostream* os)
{
    *os << rawValue(tool).toStdString();
}
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
} // namespace quorvel
