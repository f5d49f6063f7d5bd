/*
 * Gives the attachment tests readable failure messages and a fixed cast of windows and
 * applications. GoogleTest finds a PrintTo overload through the namespace of the type it prints,
 * which is why the printers stand in quorvel while the test data stands in quorvel::test. The
 * window builders take frames in Quartz coordinates, with y counted down from the top of the
 * screen; flip turns these into the frames with y counted up that an attachment target carries.
 */
#pragma once

#include "attachment/AttachmentState.h"
#include "attachment/WindowSnapshot.h"

#include <ostream>

namespace quorvel {

inline void PrintTo(const Rect& rect, std::ostream* os)
{
    *os << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}

inline const char* name(AttachmentAttachReason reason)
{
    // With no default branch, a compiler that checks switches over enums can point out a reason
    // added later and not named here.
    switch (reason) {
    case AttachmentAttachReason::activeTarget:
        return "activeTarget";
    case AttachmentAttachReason::retainedWhileQuorvelFrontmost:
        return "retainedWhileQuorvelFrontmost";
    case AttachmentAttachReason::hubFallback:
        return "hubFallback";
    case AttachmentAttachReason::embeddedHub:
        return "embeddedHub";
    case AttachmentAttachReason::retainedForOpenTool:
        return "retainedForOpenTool";
    }
    return "?";
}

inline const char* name(AttachmentHideReason reason)
{
    switch (reason) {
    case AttachmentHideReason::noTarget:
        return "noTarget";
    case AttachmentHideReason::unrelatedAppFrontmost:
        return "unrelatedAppFrontmost";
    case AttachmentHideReason::targetMinimizedOrHidden:
        return "targetMinimizedOrHidden";
    case AttachmentHideReason::targetGone:
        return "targetGone";
    case AttachmentHideReason::targetCovered:
        return "targetCovered";
    }
    return "?";
}

inline void PrintTo(const AttachmentState& state, std::ostream* os)
{
    if (const auto* hidden = state.as<AttachmentState::Hidden>()) {
        *os << "hidden(" << name(hidden->reason) << ")";
        return;
    }
    // A state that is not hidden is taken to be attached and dereferenced untested, so a third
    // kind of state would need its own branch above.
    const auto* attached = state.as<AttachmentState::Attached>();
    *os << "attached(" << rawValue(attached->target.kind).toStdString() << " pid " << attached->target.ownerPID
        << " window " << attached->target.windowID << " \"" << attached->target.ownerName.toStdString() << "\" ";
    PrintTo(attached->target.frame, os);
    *os << ", " << name(attached->reason) << ")";
}

} // namespace quorvel

namespace quorvel::test {

// The numbers must differ from one another, as windows are matched to their applications by
// process.
constexpr std::int32_t ownPID = 100;
constexpr std::int32_t simulatorPID = 200;
constexpr std::int32_t hubPID = 300;
constexpr std::int32_t xcodePID = 400;
constexpr std::int32_t finderPID = 500;

// The primary screen's height in these tests.
constexpr double screenHeight = 1000;

inline Rect flip(const Rect& rect)
{
    // The window's bottom edge becomes its origin: (100, 50, 400, 800) gives y = 1000 - 50 - 800 =
    // 150. Flipping twice gives the first rectangle back.
    return Rect(rect.minX(), screenHeight - rect.minY() - rect.height(), rect.width(), rect.height());
}

inline WindowSnapshot simulatorWindow(std::uint32_t id, Rect frame = Rect(100, 50, 400, 800), bool onScreen = true)
{
    return {id, simulatorPID, QStringLiteral("Simulator"), simulatorBundleID, frame, 0, 1.0, onScreen};
}

inline WindowSnapshot hubWindow(std::uint32_t id, Rect frame = Rect(600, 80, 500, 600), bool onScreen = true)
{
    return {id, hubPID, QStringLiteral("Device Hub"), deviceHubBundleID, frame, 0, 1.0, onScreen};
}

inline AttachmentTarget targetOf(const WindowSnapshot& window, AttachmentTargetKind kind)
{
    // The frame is flipped here, so callers pass the window with its Quartz frame as it is.
    return {kind, window.ownerPID, window.windowID, window.ownerName, flip(window.quartzFrame)};
}

// Process and bundle identifier are those that simulatorWindow() uses, which ties the application
// in front to its windows.
inline const FrontmostApp simulatorApp{simulatorPID, simulatorBundleID};
inline const FrontmostApp hubApp{hubPID, deviceHubBundleID};
inline const FrontmostApp xcodeApp{xcodePID, xcodeBundleID};
inline const FrontmostApp finderApp{finderPID, QStringLiteral("com.apple.finder")};
inline const FrontmostApp quorvelApp{ownPID, QStringLiteral("org.quorvel.Quorvel")};

} // namespace quorvel::test
