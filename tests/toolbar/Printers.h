#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '[' << list.join(", ").toStdString() << ']'; }

#include "toolbar/EdgeTool.h"

namespace quorvel {
inline void PrintTo(EdgeTool tool, std::ostream* os) { *os << rawValue(tool).toStdString(); }
} // namespace quorvel
