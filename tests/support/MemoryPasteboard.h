/*
 * Keeps the clipboard as one optional string, so that a reader can tell an empty text that was
 * written from nothing at all.
 */
#pragma once

#include "platform/MacPasteboardAccessing.h"

#include <optional>

namespace quorvel::test {

// A desktop clipboard in memory.
class MemoryPasteboard final : public MacPasteboardAccessing {
public:
    std::optional<QString> text;
    bool writeString(const QString& value) override
    {
        text = value;
        return true;
    }
    std::optional<QString> readString() const override { return text; }
    void clear() override { text.reset(); }
};

} // namespace quorvel::test
