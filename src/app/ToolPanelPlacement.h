#pragma once

// Where the tool panel stands, and what the environment needs of the store that keeps a detached
// placement across launches. The attachment library supplies the store (the placement is saved
// relative to its screen); until then a detached placement lasts for the session only.

#include <QPointF>

#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

struct ToolPanelPlacement {
    struct Attached { bool operator==(const Attached&) const = default; };
    // Top-left point and height in the Mac's screen space.
    struct Detached {
        QPointF topLeft;
        double height = 0;
        bool operator==(const Detached&) const = default;
    };
    using Case = std::variant<Attached, Detached>;

    template <typename T>
        requires std::is_constructible_v<Case, T>
    ToolPanelPlacement(T c) : value(std::move(c)) {}
    ToolPanelPlacement();
    template <typename T>
    const T* as() const { return std::get_if<T>(&value); }
    bool isDetached() const { return std::holds_alternative<Detached>(value); }
    bool operator==(const ToolPanelPlacement&) const = default;

    Case value;
};

inline ToolPanelPlacement::ToolPanelPlacement() : value(Attached{}) {}

inline constexpr char toolPanelPlacementDefaultsKey[] = "Quorvel.ToolPanel.detachedPlacement";

class ToolPanelPlacementStoring {
public:
    virtual ~ToolPanelPlacementStoring() = default;
    // The stored placement when it still fits a present screen; attached otherwise.
    virtual ToolPanelPlacement restore() const = 0;
    // Stores a detached placement relative to the screen that holds most of it.
    virtual void save(const ToolPanelPlacement::Detached& placement) = 0;
};

} // namespace quorvel
