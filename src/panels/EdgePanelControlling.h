#pragma once

#include <QList>
#include <QRectF>

#include <functional>

namespace quorvel {

// What the application delegate calls of the edge panel controller; its tests put a fake in place.
class EdgePanelControlling {
public:
    virtual ~EdgePanelControlling() = default;

    // Lays the panels out again for the current panel state; the controller follows the
    // environment's changes by itself, so the delegate calls this once, at launch.
    virtual void update() = 0;
    // The frames of the visible panels that stand beside the docking window, in the Mac's screen space.
    virtual QList<QRectF> attachedWindowFrames() const = 0;
    // Runs `then` once the toolbar being shown has drawn its first frame; at once when there is none.
    virtual void afterToolbarFrame(std::function<void()> then) { then(); }
};

} // namespace quorvel
