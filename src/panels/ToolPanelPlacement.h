#pragma once

#include "attachment/ScreenArea.h"
#include "platform/CaseValue.h"
#include "platform/Geometry.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorvel {

struct PersistedToolPanelPlacement;

// The cases of ToolPanelPlacement.
struct ToolPanelPlacementCases {
    struct Attached {
        bool operator==(const Attached&) const = default;
    };
    // The panel's top-left corner in the Mac's screen space, and its height.
    struct Detached {
        Point topLeft;
        double height = 0;
        bool operator==(const Detached&) const = default;
    };
    using Case = std::variant<Attached, Detached>;
};

// Where the tool panel stands: beside the toolbar, or where the user dragged it. The width always
// follows the tool.
struct ToolPanelPlacement : public CaseValue<ToolPanelPlacementCases> {
    using CaseValue::CaseValue;

    ToolPanelPlacement() : CaseValue(Attached{}) { }

    // The stored form made whole again on the screens of now; attached whenever the stored form
    // is missing, out of range or names a display that is gone or has another size.
    static ToolPanelPlacement restored(const std::optional<PersistedToolPanelPlacement>& persisted,
                                       const std::vector<ScreenArea>& screens);

    bool isDetached() const { return std::holds_alternative<Detached>(value); }
};

// A detached placement relative to the display it stands on, so that it survives a restart and a
// change of the display arrangement. Stored as one JSON object with these keys in this order.
struct PersistedToolPanelPlacement {
    std::uint32_t displayID = 0;
    double screenWidth = 0;
    double screenHeight = 0;
    // The left edge as a fraction of the visible width, from the left.
    double relativeX = 0;
    // The top edge as a fraction of the visible height, from the top.
    double relativeTop = 0;
    double height = 0;

    bool operator==(const PersistedToolPanelPlacement&) const = default;

    // Nothing for an attached placement, without screens, or on a display with no visible area.
    static std::optional<PersistedToolPanelPlacement> make(const ToolPanelPlacement& placement,
                                                           const std::vector<ScreenArea>& screens);

    // Compact JSON; nothing when a value has no JSON form (not finite).
    std::optional<QByteArray> encoded() const;
    // All six keys, each of its type, are required; other keys are ignored.
    static std::optional<PersistedToolPanelPlacement> decoded(const QByteArray& json);
};

} // namespace quorvel
