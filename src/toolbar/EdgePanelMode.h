#pragma once

#include "toolbar/EdgeTool.h"

#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

// What the edge panel shows.
struct EdgePanelMode {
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

    template <typename T>
    requires std::is_constructible_v<Case, T> EdgePanelMode(T c) : value(std::move(c)) { }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    // The tool whose panel is shown, if any.
    std::optional<EdgeTool> openTool() const
    {
        if (const auto* open = as<Tool>())
            return open->tool;
        return std::nullopt;
    }
    bool operator==(const EdgePanelMode&) const = default;

    Case value;
};

} // namespace quorvel
