#pragma once

#include "attachment/AttachmentState.h"
#include "attachment/WindowSnapshot.h"

#include <QObject>

#include <optional>

namespace quorvel {

// What the application shell uses of the tracker, so that its tests can put a scripted one in place.
class AttachmentTracking : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AttachmentState state() const = 0;
    virtual bool isStarted() const = 0;
    // The attached window's latest followed frame (Mac space), when it differs from the state's.
    virtual std::optional<Rect> liveTargetFrame() const = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    // One evaluation now.
    virtual void refresh() = 0;

    virtual bool retainsTargetForOpenTool() const = 0;
    virtual void setRetainsTargetForOpenTool(bool retains) = 0;
    virtual bool retainsTargetAfterExternalDrop() const = 0;
    virtual void setRetainsTargetAfterExternalDrop(bool retains) = 0;

    // The application in front now, as the decision counts it: our own panels taking the keyboard
    // leave it as it was. Nothing when the tracker cannot tell.
    virtual std::optional<FrontmostApp> frontmostApp() { return std::nullopt; }

signals:
    void stateChanged();
    void liveTargetFrameChanged();
};

} // namespace quorvel
