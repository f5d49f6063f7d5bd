#pragma once

#include "platform/PropertyList.h"

#include <QByteArrayView>

#include <expected>

namespace quorvel {

// The XML property list format alone, read in time linear in its size; safe on any thread. Input
// longer than `maximumBytes` is refused unread. A document type is skipped and the entities it
// would declare stay undefined: only the five named ones and character references are replaced.
std::expected<PlistValue, PlistError> parseXmlPropertyList(QByteArrayView bytes, qsizetype maximumBytes);

} // namespace quorvel
