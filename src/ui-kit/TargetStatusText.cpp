#include "ui-kit/TargetStatusText.h"

#include "platform/ShownName.h"

namespace quorvel {

QString targetStatusText(const SimulatorTargetStatus& status,
                         const std::function<QString(const SimulatorDevice&)>& name)
{
    if (const auto* needsChoice = status.as<SimulatorTargetStatus::NeedsChoice>())
        return QString::number(needsChoice->bootedCount)
            + QStringLiteral(" Simulators booted \u2014 choose a target in any tool");
    if (const auto* selected = status.as<SimulatorTargetStatus::Selected>())
        return QStringLiteral("Target: ") + name(selected->device) + QStringLiteral(" \u00B7 ")
            + shownName(selected->device.runtimeDisplayName);
    if (const auto* lost = status.as<SimulatorTargetStatus::Lost>())
        return QStringLiteral("Target ") + (lost->lastKnown ? shownName(lost->lastKnown->name) : QStringLiteral("Simulator"))
            + QStringLiteral(" is no longer booted \u2014 choose another");
    if (const auto* unknown = status.as<SimulatorTargetStatus::Unknown>()) {
        if (!unknown->udid)
            return unknown->reason;
        return QStringLiteral("Target ")
            + (unknown->lastKnown ? shownName(unknown->lastKnown->name) : QStringLiteral("Simulator"))
            + QStringLiteral(" \u2014 ") + unknown->reason;
    }
    return QStringLiteral("No Simulator booted \u2014 boot one to use Quorvel's tools");
}

} // namespace quorvel
