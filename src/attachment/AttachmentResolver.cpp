/*
 * Chooses the window the toolbar docks to, or the reason it hides. The rules run in a fixed order
 * and the first that applies wins, with one set for another application in front and one for
 * Quorvel itself. The result carries the target of an attached decision, which comes back as the
 * previous target of a later call; a hidden decision carries none, so the memory of the earlier
 * window ends there.
 */
#include "AttachmentResolver.h"

namespace quorvel {

namespace {

bool matches(const ClassifiedWindow& window, const AttachmentTarget& target)
{
    // The owner is compared as well because a window number can pass to another process.
    return window.kind == target.kind && window.snapshot.ownerPID == target.ownerPID
        && window.snapshot.windowID == target.windowID;
}

bool belongsTo(const ClassifiedWindow& window, const FrontmostApp& app)
{
    if (app.pid && *app.pid == window.snapshot.ownerPID)
        return true;
    // Both identifiers must be known: two missing ones do not count as a match.
    return app.bundleID && window.snapshot.ownerBundleID && *app.bundleID == *window.snapshot.ownerBundleID;
}

AttachmentDecision decide(const AttachmentSelectionInput& input)
{
    const auto targetOf = [&](const ClassifiedWindow& window) {
        return AttachmentTarget{
            window.kind, window.snapshot.ownerPID, window.snapshot.windowID, window.snapshot.ownerName,
            input.cocoaFrame ? input.cocoaFrame(window.snapshot.quartzFrame) : window.snapshot.quartzFrame};
    };
    const auto visible = [&](const ClassifiedWindow& window) {
        // With no test supplied, no listed window counts as visible, so none can be retained or
        // used as the hub fallback.
        return input.isMeaningfullyVisible && input.isMeaningfullyVisible(window);
    };

    std::vector<const ClassifiedWindow*> onScreen;
    for (const ClassifiedWindow& window : input.windows) {
        if (window.snapshot.isOnScreen)
            onScreen.push_back(&window);
    }
    const auto firstOnScreenMatching = [&](const AttachmentTarget& target) -> const ClassifiedWindow* {
        for (const ClassifiedWindow* window : onScreen) {
            if (matches(*window, target))
                return window;
        }
        return nullptr;
    };

    if (!AttachmentResolver::isQuorvelFrontmost(input.frontmost, input.ownPID, input.ownBundleID)) {
        // An absent frontmost application counts as Quorvel in front, so there is a value to read
        // here.
        const FrontmostApp& app = *input.frontmost;
        for (const ClassifiedWindow* window : onScreen) {
            // The application the user works in: no visibility test.
            if (belongsTo(*window, app))
                return AttachmentDecision::attached(targetOf(*window), AttachmentAttachReason::activeTarget);
        }
        // Comes after the listed windows, so an on-screen window of the front application wins
        // over the embedded hub.
        if (input.embeddedHubHedge && app.bundleID && *app.bundleID == xcodeBundleID)
            return AttachmentDecision::attached(*input.embeddedHubHedge, AttachmentAttachReason::embeddedHub);
        // Searches the off-screen windows too. The loop above found none of this application's on
        // screen, so a match here is minimised or hidden.
        for (const ClassifiedWindow& window : input.windows) {
            if (belongsTo(window, app))
                return AttachmentDecision::hidden(AttachmentHideReason::targetMinimizedOrHidden);
        }
        if (input.retainTargetForOpenTool && input.previousTarget && !onScreen.empty()) {
            if (const ClassifiedWindow* window = firstOnScreenMatching(*input.previousTarget)) {
                if (visible(*window))
                    return AttachmentDecision::attached(targetOf(*window), AttachmentAttachReason::retainedForOpenTool);
                return AttachmentDecision::hidden(AttachmentHideReason::unrelatedAppFrontmost);
            }
        }
        return AttachmentDecision::hidden(AttachmentHideReason::unrelatedAppFrontmost);
    }

    bool previousCovered = false;
    if (input.previousTarget && isEmbeddedHub(*input.previousTarget)) {
        // No listed window to match: it stays while Xcode still shows it, as found again now.
        if (input.embeddedHubHedge && input.embeddedHubHedge->ownerPID == input.previousTarget->ownerPID)
            return AttachmentDecision::attached(*input.embeddedHubHedge,
                                                AttachmentAttachReason::retainedWhileQuorvelFrontmost);
    } else if (input.previousTarget) {
        if (const ClassifiedWindow* window = firstOnScreenMatching(*input.previousTarget)) {
            if (visible(*window))
                return AttachmentDecision::attached(targetOf(*window),
                                                    AttachmentAttachReason::retainedWhileQuorvelFrontmost);
            // No return here: a visible Device Hub may still take over from the covered window.
            // The flag only settles the hide reason if none does.
            previousCovered = true;
        }
    }
    bool sawHub = false;
    for (const ClassifiedWindow* window : onScreen) {
        if (window->kind != AttachmentTargetKind::deviceHub)
            continue;
        sawHub = true;
        if (visible(*window))
            return AttachmentDecision::attached(targetOf(*window), AttachmentAttachReason::hubFallback);
    }
    // For example, a covered simulator window with no hub on screen gives targetCovered, while a
    // previous window that has left the screen falls through to targetGone.
    if (sawHub || previousCovered)
        return AttachmentDecision::hidden(AttachmentHideReason::targetCovered);
    if (!input.previousTarget)
        return AttachmentDecision::hidden(AttachmentHideReason::noTarget);
    return AttachmentDecision::hidden(AttachmentHideReason::targetGone);
}

} // namespace

bool AttachmentResolver::isQuorvelFrontmost(const std::optional<FrontmostApp>& frontmost, std::int32_t ownPID,
                                            const std::optional<QString>& ownBundleID)
{
    // An unknown frontmost application is treated as Quorvel, so the previous target can be
    // retained instead of being dropped for an unrelated application.
    if (!frontmost)
        return true;
    const FrontmostApp& app = *frontmost;
    if (app.pid && *app.pid == ownPID)
        return true;
    if (!app.pid && !app.bundleID)
        return true;
    return app.bundleID && ownBundleID && *app.bundleID == *ownBundleID;
}

AttachmentResolution AttachmentResolver::resolve(const AttachmentSelectionInput& input)
{
    // Starts with no target, so a hidden decision clears what the caller remembers.
    AttachmentResolution resolution{decide(input), std::nullopt};
    if (const AttachmentTarget* target = resolution.decision.target())
        resolution.lastValidTarget = *target;
    return resolution;
}

} // namespace quorvel
