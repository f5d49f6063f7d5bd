/*
 * Turns the simulator target's status, and whether the toolbar is collapsed, into the texts shown
 * or read out for them.
 */
#include "toolbar/SimulatorTargetBadge.h"

#include "platform/ShownName.h"

namespace quorvel {

std::optional<QString> SimulatorTargetBadge::message(const SimulatorTargetStatus& status)
{
    if (const auto* needsChoice = status.as<SimulatorTargetStatus::NeedsChoice>()) {
        return QString::number(needsChoice->bootedCount)
            + QStringLiteral(" simulators are booted \u2014 choose a target in any tool");
    }
    if (const auto* lost = status.as<SimulatorTargetStatus::Lost>()) {
        // The last known simulator may be unset, so it is tested before its name is read.
        const QString name = lost->lastKnown ? shownName(lost->lastKnown->name) : QStringLiteral("The chosen simulator");
        return name + QStringLiteral(" is no longer booted");
    }
    // Whatever is neither of the two cases above is left to unknownReason(); an empty result means
    // no dot.
    return status.unknownReason();
}

QString EdgeCollapseHandle::helpText(bool showsCollapsedToolbar)
{
    return showsCollapsedToolbar ? QStringLiteral("Show Quorvel toolbar") : QStringLiteral("Collapse Quorvel");
}

QString EdgeCollapseHandle::accessibilityLabel(bool showsCollapsedToolbar)
{
    return showsCollapsedToolbar ? QStringLiteral("Expand Quorvel") : QStringLiteral("Collapse Quorvel");
}

} // namespace quorvel
