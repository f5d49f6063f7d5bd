#pragma once

namespace quorvel {

// The side of the attached window the toolbar stands on: right means to the window's right.
enum class EdgeToolbarPlacement { right, left };

// The horizontal edge of an island that faces the attached window.
enum class HorizontalEdge { leading, trailing };

inline HorizontalEdge hubEdge(EdgeToolbarPlacement placement)
{
    return placement == EdgeToolbarPlacement::left ? HorizontalEdge::trailing : HorizontalEdge::leading;
}

} // namespace quorvel
