#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The toolbar style the user chooses; the raw value is stored under "Quorvel.Toolbar.style".
enum class EdgeToolbarPresentation { dynamicIsland, splitIsland };

inline constexpr std::array allEdgeToolbarPresentations{EdgeToolbarPresentation::dynamicIsland,
                                                        EdgeToolbarPresentation::splitIsland};
inline constexpr EdgeToolbarPresentation fallbackEdgeToolbarPresentation = EdgeToolbarPresentation::splitIsland;

inline QString rawValue(EdgeToolbarPresentation presentation)
{
    return presentation == EdgeToolbarPresentation::dynamicIsland ? QStringLiteral("dynamicIsland")
                                                                  : QStringLiteral("splitIsland");
}

// Exactly the two raw values; anything else is no presentation.
inline std::optional<EdgeToolbarPresentation> edgeToolbarPresentationFromRawValue(const QString& text)
{
    for (auto presentation : allEdgeToolbarPresentations) {
        if (rawValue(presentation) == text)
            return presentation;
    }
    return std::nullopt;
}

// Both presentations are available everywhere.
inline bool isAvailable(EdgeToolbarPresentation)
{
    return true;
}

} // namespace quorvel
