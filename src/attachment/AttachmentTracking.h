#pragma once

#include "attachment/AttachmentState.h"

#include <functional>
#include <optional>

namespace quorvel {

// What the application shell uses of the tracker, so that its tests can put a scripted one in place.
class AttachmentTracking {
public:
    virtual ~AttachmentTracking() = default;

    virtual AttachmentState state() const = 0;
    virtual bool isStarted() const = 0;
    // The attached window's latest followed frame (Mac space), when it differs from the state's.
    virtual std::optional<Rect> liveTargetFrame() const = 0;

    // Called after the state has changed.
    virtual void setOnChange(std::function<void()> onChange) = 0;
    // Called after the live frame has changed.
    virtual void setOnGeometryChange(std::function<void()> onGeometryChange) = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    // One evaluation now.
    virtual void refresh() = 0;

    virtual bool retainsTargetForOpenTool() const = 0;
    virtual void setRetainsTargetForOpenTool(bool retains) = 0;
    virtual bool retainsTargetAfterExternalDrop() const = 0;
    virtual void setRetainsTargetAfterExternalDrop(bool retains) = 0;
};

} // namespace quorvel
