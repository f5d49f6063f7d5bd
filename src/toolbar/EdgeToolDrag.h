#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"

#include <QString>

#include <functional>

namespace quorvel {

// What a host supplies to be told of a tool dragged out of the column. Locations are in the
// host's named coordinate space. A drag reports changed zero or more times, then at most one ended,
// then exactly one finished.
struct EdgeToolDrag {
    QString coordinateSpace;
    std::function<void(EdgeTool, Point)> changed;
    std::function<void(EdgeTool, Point)> ended;
    std::function<void(EdgeTool)> finished;
};

// The drag gesture of one tile: it starts once the pointer has moved 6 pt from the press, so a
// shorter movement stays a click of the tile's button.
class EdgeToolDragGesture {
public:
    static constexpr double minimumDistance = 6;

    EdgeToolDragGesture(EdgeTool tool, EdgeToolDrag drag) : m_tool(tool), m_drag(std::move(drag)) { }

    bool isDragging() const { return m_isDragging; }

    void press(Point location);
    void move(Point location);
    // A normal end; true when it ended a drag (the tile's click is then not a click).
    bool release(Point location);
    // The gesture ended without a normal end.
    void cancel();

private:
    void finish();

    EdgeTool m_tool;
    EdgeToolDrag m_drag;
    std::optional<Point> m_start;
    bool m_isDragging = false;
};

} // namespace quorvel
