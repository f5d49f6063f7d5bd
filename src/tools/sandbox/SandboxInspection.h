#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace quorvel {

// What the browser hands the data inspector for one listed file: the target it was chosen on,
// the file, live checks of that target, and how the inspector asks for its sheet to close.
struct SandboxInspection {
    QString simulatorUDID{};
    QString bundleIdentifier{};
    QString relativePath{};
    QString fileName{};
    // The data container the browser listed the file in.
    QString containerPath{};
    // Asked anew at every call: whether the simulator is still booted, the app still installed.
    std::function<bool()> isSimulatorBooted{};
    std::function<bool()> isAppInstalled{};
    std::function<void()> onClose{};
};

// Makes the data inspector's view for a file; the browser shows it as a sheet. Absent while the
// data inspector is not part of the program: the browser then offers no "Inspect Data…" at all.
using SandboxInspectorFactory = std::function<QWidget*(const SandboxInspection& inspection, QWidget* parent)>;

} // namespace quorvel
