#pragma once

#include "attachment/AttachmentState.h"
#include "attachment/WindowOcclusion.h"
#include "attachment/WindowSnapshot.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

using FrameConversion = std::function<Rect(const Rect&)>;

struct AttachmentSelectionInput {
    // The classified windows, in list order (front to back whenever there is more than one candidate).
    std::vector<ClassifiedWindow> windows;
    std::optional<FrontmostApp> frontmost;
    std::int32_t ownPID = 0;
    std::optional<QString> ownBundleID;
    std::optional<AttachmentTarget> previousTarget;
    // The Device Hub embedded in Xcode, when it was looked for and found.
    std::optional<AttachmentTarget> embeddedHubHedge;
    FrameConversion cocoaFrame;
    bool retainTargetForOpenTool = false;
    VisibilityTest isMeaningfullyVisible;
};

// Decides whether the toolbar is attached, to which window and why, or why it is hidden.
// Keeps no state; its only outside effects are the calls to the conversion and the visibility test.
struct AttachmentResolver {
    static AttachmentResolution resolve(const AttachmentSelectionInput& input);
    // Whether the decision counts Quorvel as the application in front.
    static bool isQuorvelFrontmost(const std::optional<FrontmostApp>& frontmost, std::int32_t ownPID,
                                   const std::optional<QString>& ownBundleID);
};

// Whether the target is the Device Hub inside an Xcode window, known by that window's title only.
inline bool isEmbeddedHub(const AttachmentTarget& target)
{
    return target.kind == AttachmentTargetKind::deviceHub && target.windowID == 0;
}

} // namespace quorvel
