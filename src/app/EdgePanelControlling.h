#pragma once

// What the application delegate calls of the edge panel controller, which owns the toolbar panel
// and the tool panel. The panels library supplies it; until then the delegate has none.

#include <QList>
#include <QRectF>

namespace quorvel {

class EdgePanelControlling {
public:
    virtual ~EdgePanelControlling() = default;

    // Lays the panels out again for the current panel state and attachment.
    virtual void update() = 0;
    // Follows the docking window's live frame while attached.
    virtual void followTargetGeometry() = 0;
    // The frames of the visible Quorvel panels, in the Mac's screen space.
    virtual QList<QRectF> attachedWindowFrames() const = 0;
};

} // namespace quorvel
