#pragma once

#include "attachment/AttachmentState.h"
#include "platform/Geometry.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// The application that is frontmost now.
struct FrontmostApp {
    // Absent when the system reports no positive process id.
    std::optional<std::int32_t> pid;
    std::optional<QString> bundleID;

    bool operator==(const FrontmostApp&) const = default;
};

// One entry of the window list, reduced to what attachment needs. The frame is in the window
// server's space (origin top left of the primary screen, y down), in Qt's device-independent pixels
// as the window list hands it out.
struct WindowSnapshot {
    std::uint32_t windowID = 0;
    std::int32_t ownerPID = 0;
    QString ownerName;
    std::optional<QString> ownerBundleID;
    Rect quartzFrame;
    // Normal application windows are on layer 0.
    int layer = 0;
    double alpha = 1.0;
    bool isOnScreen = false;

    bool operator==(const WindowSnapshot&) const = default;
};

// A snapshot that passed classification.
struct ClassifiedWindow {
    WindowSnapshot snapshot;
    AttachmentTargetKind kind = AttachmentTargetKind::simulatorDisplay;

    bool operator==(const ClassifiedWindow&) const = default;
};

inline const QString deviceHubBundleID = QStringLiteral("com.apple.dt.Devices");
inline const QString simulatorBundleID = QStringLiteral("com.apple.iphonesimulator");
inline const QString xcodeBundleID = QStringLiteral("com.apple.dt.Xcode");

// Owner names that mark a window when its owner has no bundle identifier.
const QSet<QString>& deviceHubOwnerNames();
const QSet<QString>& simulatorOwnerNames();
// Both sets and "Xcode": the owners whose windows the window-list reader keeps.
const QSet<QString>& relevantOwnerNames();

// What a window is recognised as, or nothing when it cannot be docked to.
std::optional<AttachmentTargetKind> classifyWindow(const WindowSnapshot& snapshot);
// The snapshots that classify, in list order.
std::vector<ClassifiedWindow> classifyWindows(const std::vector<WindowSnapshot>& snapshots);

} // namespace quorvel
