#pragma once

#include "toolbar/EdgeToolbarPlacement.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>

namespace quorvel {

// The split island's geometry at a morph progress from 0 (collapsed: the bubble hidden in the hub)
// to 3 (expanded: the bubble detached and grown into the tool panel), in the island panel's
// rectangle with y down. Distances run from the hub edge, so a trailing hub mirrors everything.
struct SplitIslandGeometry {
    struct Bubble {
        QRectF frame;
        double waist = 0; // the neck's thickness at its middle
    };

    // The 40 x 48 hub pill, flush with the hub edge and centred vertically.
    static QRectF hubFrame(const QRectF& rect, HorizontalEdge hubEdge);
    // The bubble at progress 3: 48 wide, 50 to 98 pt from the hub edge.
    static QRectF expandedBubbleFrame(const QRectF& rect, HorizontalEdge hubEdge, std::optional<double> bubbleHeight);
    // Progress outside 0...3 draws the nearest end state.
    static Bubble bubble(double progress, const QRectF& rect, HorizontalEdge hubEdge,
                         std::optional<double> bubbleHeight);
    // The neck from the hub to the bubble; none when the waist is 0.5 or less or the bubble sits on
    // the hub.
    static std::optional<QPainterPath> neck(double progress, const QRectF& rect, HorizontalEdge hubEdge,
                                            std::optional<double> bubbleHeight);
    static QPainterPath bubbleOutline(const QRectF& frame);
    // The bubble's height from the measured tool column: none for a height of 0 or less.
    static std::optional<double> bubbleHeight(double toolColumnHeight);
};

// The whole outline: the hub's side island united with the bubble and the neck.
struct SplitIslandShape {
    double progress = 0;
    HorizontalEdge hubEdge = HorizontalEdge::leading;
    std::optional<double> bubbleHeight;

    QPainterPath path(const QRectF& rect) const;
};

// The hit-testable pieces of the island.
struct SplitIslandHitShape {
    enum class Piece { bubble, neck };
    Piece piece = Piece::bubble;
    double progress = 0;
    HorizontalEdge hubEdge = HorizontalEdge::leading;
    std::optional<double> bubbleHeight;

    QPainterPath path(const QRectF& rect) const;
};

} // namespace quorvel
