#pragma once

#include "attachment/AttachmentResolver.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

struct AttachmentEvaluationInput {
    std::vector<WindowSnapshot> snapshots;
    std::optional<FrontmostApp> frontmost;
    std::int32_t ownPID = 0;
    std::optional<QString> ownBundleID;
    bool accessibilityAuthorized = false;
    // Finds the Device Hub embedded in Xcode; called at most once, and only when needed.
    std::function<std::optional<AttachmentTarget>()> embeddedHubHedge;
    FrameConversion cocoaFrame;
    // Whether an open tool panel keeps the target while another application is in front; asked
    // at most once, and only then (the pointer's state behind it is a round trip to the X server).
    std::function<bool()> retainTargetForOpenTool;
    VisibilityTest isMeaningfullyVisible;
};

// Classifies the window list, looks for the embedded Device Hub when it matters, resolves, and
// remembers the last valid target from one evaluation to the next.
struct AttachmentCoordinator {
    // Set by every attached evaluation, cleared by every hidden one.
    std::optional<AttachmentTarget> lastValidTarget;

    AttachmentState evaluate(const AttachmentEvaluationInput& input);

    bool operator==(const AttachmentCoordinator&) const = default;
};

} // namespace quorvel
