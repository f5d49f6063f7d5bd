#pragma once

#include "platform/CaseValue.h"
#include "toolbar/EdgeTool.h"

#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

// The cases of EdgePanelMode.
struct EdgePanelModeCases {
    struct Hidden {
        bool operator==(const Hidden&) const = default;
    };
    struct CollapsedToolbar {
        bool operator==(const CollapsedToolbar&) const = default;
    };
    struct ExpandedToolbar {
        bool operator==(const ExpandedToolbar&) const = default;
    };
    struct Tool {
        EdgeTool tool;
        bool operator==(const Tool&) const = default;
    };
    using Case = std::variant<Tool, Hidden, CollapsedToolbar, ExpandedToolbar>;
};

// What the edge panel shows.
struct EdgePanelMode : public CaseValue<EdgePanelModeCases> {
    using CaseValue::CaseValue;

    // The tool whose panel is shown, if any.
    std::optional<EdgeTool> openTool() const
    {
        if (const auto* open = as<Tool>())
            return open->tool;
        return std::nullopt;
    }
};

} // namespace quorvel
