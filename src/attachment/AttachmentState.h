#pragma once

#include "platform/CaseValue.h"
#include "platform/Geometry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

namespace quorvel {

// What kind of window the toolbar docks to.
enum class AttachmentTargetKind { deviceHub, simulatorDisplay };

QString rawValue(AttachmentTargetKind kind);
// Exact match only; any other text gives no kind.
std::optional<AttachmentTargetKind> attachmentTargetKindFromRawValue(const QString& rawValue);

// The window the toolbar docks to. The frame is in the Mac's screen space (origin bottom left, y up),
// taken when the target was resolved.
struct AttachmentTarget {
    AttachmentTargetKind kind = AttachmentTargetKind::simulatorDisplay;
    std::int32_t ownerPID = 0;
    // The window server's window number; 0 for a Device Hub embedded in Xcode, which has none.
    std::uint32_t windowID = 0;
    QString ownerName;
    Rect frame;

    bool operator==(const AttachmentTarget&) const = default;

    // Same window: everything but the frame.
    bool isSameWindow(const AttachmentTarget& other) const
    {
        return kind == other.kind && ownerPID == other.ownerPID && windowID == other.windowID
            && ownerName == other.ownerName;
    }
};

enum class AttachmentAttachReason {
    activeTarget,
    retainedWhileQuorvelFrontmost,
    hubFallback,
    embeddedHub,
    retainedForOpenTool,
};

enum class AttachmentHideReason {
    noTarget,
    unrelatedAppFrontmost,
    targetMinimizedOrHidden,
    targetGone,
    targetCovered,
};

// The cases of AttachmentState.
struct AttachmentStateCases {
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
};

// The published result: hidden for a reason, or attached to a target for a reason.
struct AttachmentState : public CaseValue<AttachmentStateCases> {
    using CaseValue::CaseValue;

    // A tracker that has not evaluated yet: hidden, no target.
    AttachmentState() : CaseValue(Hidden{}) { }

    static AttachmentState hidden(AttachmentHideReason reason) { return Hidden{reason}; }
    static AttachmentState attached(AttachmentTarget target, AttachmentAttachReason reason)
    {
        return Attached{std::move(target), reason};
    }

    bool isAttached() const { return std::holds_alternative<Attached>(value); }
    const AttachmentTarget* target() const
    {
        const auto* attached = as<Attached>();
        return attached ? &attached->target : nullptr;
    }
};

// The resolver's verdict; the same two alternatives as the published state.
struct AttachmentDecision {
    using Case = std::variant<AttachmentState::Attached, AttachmentState::Hidden>;

    static AttachmentDecision attached(AttachmentTarget target, AttachmentAttachReason reason)
    {
        return {AttachmentState::Attached{std::move(target), reason}};
    }
    static AttachmentDecision hidden(AttachmentHideReason reason) { return {AttachmentState::Hidden{reason}}; }

    const AttachmentTarget* target() const
    {
        const auto* attached = std::get_if<AttachmentState::Attached>(&value);
        return attached ? &attached->target : nullptr;
    }
    AttachmentState state() const
    {
        return std::visit([](const auto& c) { return AttachmentState(c); }, value);
    }

    bool operator==(const AttachmentDecision&) const = default;

    Case value;
};

struct AttachmentResolution {
    AttachmentDecision decision;
    // The target of an attached decision; absent whenever the decision is hidden.
    std::optional<AttachmentTarget> lastValidTarget;

    bool operator==(const AttachmentResolution&) const = default;
};

} // namespace quorvel
