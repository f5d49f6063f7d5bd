#pragma once

#include "toolbar/EdgeToolbarPlacement.h"

#include <QPainterPath>
#include <QRectF>

namespace quorvel {

// A tab hanging off the hub edge over its full height: concave shoulders of size `shoulder` at both
// ends, and a far side with corners of radius min(width, height between shoulders) / 2. In view
// coordinates (y down).
struct SideIslandShape {
    HorizontalEdge hubEdge = HorizontalEdge::leading;
    double shoulder = 0;

    QPainterPath path(const QRectF& rect) const;
};

// The piece of one continuous island outline that a cell occupies: the island's path laid out in
// islandFrame (given in the slice's own coordinates), clipped to the slice's rectangle.
template <typename Shape>
struct IslandSliceShape {
    Shape island;
    QRectF islandFrame;

    QPainterPath path(const QRectF& rect) const
    {
        QPainterPath whole = island.path(islandFrame.translated(rect.topLeft()));
        whole.setFillRule(Qt::WindingFill);
        QPainterPath clip;
        clip.addRect(rect);
        return whole.intersected(clip);
    }
};

} // namespace quorvel
