/*
 * Words what stands in the way of opening a workspace, or what will differ once it is open, and
 * lists it as coloured lines. The two message functions turn each kind of blocking reason or
 * warning into one sentence and can be used without the widget. The widget reads the plan's
 * resolution once, in its constructor, and keeps only the texts.
 */
#include "tools/workspaces/WorkspacePlanWarningsView.h"
#include "platform/ShownName.h"

#include "platform/Overloaded.h"

#include "tools/workspaces/WorkspaceViewPieces.h"

#include <QVBoxLayout>

namespace quorvel {

// A conflict brings its own finished sentence, which passes through unchanged. For an ambiguous
// match the count and name are put into the text: 3 and "iPhone 15" begin it with "3 Simulators
// match".
QString blockingReasonMessage(const WorkspaceBlockingReason& reason)
{
    return std::visit(
        Overloaded{
            [](const WorkspaceBlockingReason::AmbiguousSimulator& ambiguous) {
                return QString::number(ambiguous.matchCount) + QStringLiteral(" Simulators match \u201C")
                    + shownName(ambiguous.name)
                    + QStringLiteral("\u201D and nothing saved tells them apart. Edit the Workspace to choose one.");
            },
            [](const WorkspaceBlockingReason::ConflictingOperation& conflict) { return conflict.reason; },
            [](const WorkspaceBlockingReason::MissingSimulator&) {
                return QStringLiteral("No matching Simulator found.");
            },
        },
        reason.value);
}

QString warningMessage(const WorkspaceWarning& warning)
{
    using W = WorkspaceWarning;
    using Tier = WorkspaceSimulatorResolutionTier;
    return std::visit(
        Overloaded{
            [](const W::SimulatorShutdown& shutdown) {
                return shownName(shutdown.device.name) + QStringLiteral(" must be booted first.");
            },
            [](const W::SimulatorResolvedByFallback& fallback) {
                // There is no default case, so the compiler can point out a tier that was added
                // but not worded. An exact match leaves the switch for the empty text;
                // WorkspaceResolution::build() adds this warning only for the other tiers.
                switch (fallback.tier) {
                case Tier::deviceTypeAndRuntime:
                    return QStringLiteral("Matched by device type, not the exact Simulator.");
                case Tier::deviceNameAndRuntime:
                    return QStringLiteral("Matched by name, not the exact Simulator.");
                case Tier::currentSelection:
                    return QStringLiteral("Using your currently selected Simulator.");
                case Tier::exactUDID:
                    break;
                }
                return QString();
            },
            [](const W::AppNotInstalled& app) {
                // The display name is optional in the saved reference, so the sentence must also
                // work without one.
                return (app.displayName ? shownName(*app.displayName) : QStringLiteral("The app"))
                    + QStringLiteral(" isn't installed.");
            },
            [](const W::MissingQuickAction&) { return QStringLiteral("A saved Quick Action is no longer available."); },
            [](const W::MissingLocationPreset&) {
                return QStringLiteral("The saved location preset no longer exists.");
            },
            [](const W::MissingScenario&) { return QStringLiteral("The related Scenario no longer exists."); },
        },
        warning.value);
}

WorkspacePlanWarningsView::WorkspacePlanWarningsView(const WorkspaceRestorePlan& plan, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspacePlanWarnings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QFont font = Theme::font(TextStyle::caption2);
    // Text and widget are added in one step, which keeps lines() in the same order and number as
    // the rows on screen.
    const auto add = [&](const QString& symbol, const QString& line, NamedColor color) {
        m_lines << line;
        column->addWidget(
            WorkspaceViewPieces::symbolLine(symbol, line, font, WorkspaceViewPieces::named(color, this), true, this));
    };
    if (plan.resolution.blockingReason)
        add(QStringLiteral("exclamationmark.triangle.fill"), blockingReasonMessage(*plan.resolution.blockingReason),
            NamedColor::red);
    // Warnings are shown under a blocking reason too: a blocked resolution can still report a
    // missing app, location preset or scenario.
    for (const WorkspaceWarning& warning : plan.resolution.warnings)
        add(QStringLiteral("exclamationmark.circle"), warningMessage(warning), NamedColor::orange);
}

} // namespace quorvel

#include "moc_WorkspacePlanWarningsView.cpp"
