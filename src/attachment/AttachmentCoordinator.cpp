#include "AttachmentCoordinator.h"

#include <algorithm>

namespace quorvel {

AttachmentState AttachmentCoordinator::evaluate(const AttachmentEvaluationInput& input)
{
    std::vector<ClassifiedWindow> windows = classifyWindows(input.snapshots);
    const bool xcodeFrontmost =
        input.frontmost && input.frontmost->bundleID && *input.frontmost->bundleID == xcodeBundleID;
    const bool hubOnScreen = std::any_of(windows.begin(), windows.end(), [](const ClassifiedWindow& window) {
        return window.snapshot.isOnScreen && window.kind == AttachmentTargetKind::deviceHub;
    });
    // Also while Quorvel is in front of an embedded Device Hub it was docked to (a dialog of ours
    // has the keyboard): only a new look tells whether Xcode still shows it.
    const bool keepingEmbeddedHub = lastValidTarget && isEmbeddedHub(*lastValidTarget)
        && AttachmentResolver::isQuorvelFrontmost(input.frontmost, input.ownPID, input.ownBundleID);
    std::optional<AttachmentTarget> embedded;
    if (!hubOnScreen && input.accessibilityAuthorized && (xcodeFrontmost || keepingEmbeddedHub)
        && input.embeddedHubHedge)
        embedded = input.embeddedHubHedge();

    AttachmentSelectionInput selection{
        .windows = std::move(windows),
        .frontmost = input.frontmost,
        .ownPID = input.ownPID,
        .ownBundleID = input.ownBundleID,
        .previousTarget = lastValidTarget,
        .embeddedHubHedge = std::move(embedded),
        .cocoaFrame = input.cocoaFrame,
        .retainTargetForOpenTool = false,
        .isMeaningfullyVisible = input.isMeaningfullyVisible,
    };
    AttachmentResolution resolution = AttachmentResolver::resolve(selection);
    // Retaining changes only this decision: another application in front and none of its windows.
    if (resolution.decision.state() == AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost)
        && input.retainTargetForOpenTool && input.retainTargetForOpenTool()) {
        selection.retainTargetForOpenTool = true;
        resolution = AttachmentResolver::resolve(selection);
    }
    lastValidTarget = resolution.lastValidTarget;
    return resolution.decision.state();
}

} // namespace quorvel
