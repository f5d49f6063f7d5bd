#pragma once

// What the shell needs of window attachment: the tracker's state, its start and stop, one
// evaluation on demand, and the two flags that keep the docking window. The attachment library
// supplies the tracker; until it exists the environment has none.

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

enum class AttachmentTargetKind { deviceHub, simulatorDisplay };

enum class AttachmentAttachReason {
    activeTarget,
    retainedWhileQuorvelFrontmost,
    hubFallback,
    embeddedHub,
    retainedForOpenTool,
};

enum class AttachmentHideReason { noTarget, unrelatedAppFrontmost, targetMinimizedOrHidden, targetGone, targetCovered };

// The window the toolbar docks to; the frame is in the Mac's screen space (origin bottom left).
struct AttachmentTarget {
    AttachmentTargetKind kind = AttachmentTargetKind::simulatorDisplay;
    std::int64_t ownerProcessID = 0;
    std::uint64_t windowNumber = 0;
    QString ownerName;
    QRectF frame;
    bool operator==(const AttachmentTarget&) const = default;
};

struct AttachmentState {
    struct Hidden {
        AttachmentHideReason reason = AttachmentHideReason::noTarget;
        bool operator==(const Hidden&) const = default;
    };
    struct Attached {
        AttachmentTarget target;
        AttachmentAttachReason reason = AttachmentAttachReason::activeTarget;
        bool operator==(const Attached&) const = default;
    };
    using Case = std::variant<Hidden, Attached>;

    AttachmentState();
    template <typename T>
        requires std::is_constructible_v<Case, T>
    AttachmentState(T c) : value(std::move(c)) {}
    template <typename T>
    const T* as() const { return std::get_if<T>(&value); }
    bool isAttached() const { return std::holds_alternative<Attached>(value); }

    bool operator==(const AttachmentState&) const = default;

    Case value;
};

// A tracker that has not evaluated yet: hidden, no target.
inline AttachmentState::AttachmentState() : value(Hidden{}) {}

class AttachmentTracking {
public:
    virtual ~AttachmentTracking() = default;

    virtual AttachmentState state() const = 0;
    virtual bool isStarted() const = 0;
    // The followed window's current frame while it is followed.
    virtual std::optional<QRectF> liveTargetFrame() const = 0;

    // Called after each evaluation; the environment installs it in start.
    virtual void setOnChange(std::function<void()> onChange) = 0;
    // Called when the followed window's frame changes while attached.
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
