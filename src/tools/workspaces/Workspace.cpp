/*
 * Builds workspaces and translates between the raw strings they store and the typed tools,
 * appearances and quick actions that callers use. Getters decode on each call and setters encode,
 * so a tool or appearance string that decodes to nothing can stay stored while its getter leaves
 * it out. Dashboard tools pass through the same normalization in both directions. The free
 * functions at the end work on plain tool lists and touch no workspace.
 */
#include "tools/workspaces/Workspace.h"

#include "platform/ShownName.h"

namespace quorvel {

Workspace Workspace::make(Parts parts)
{
    // One clock reading serves both defaults, so a workspace made without dates starts with
    // createdAt equal to updatedAt.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Workspace workspace;
    workspace.id = parts.id.value_or(QUuid::createUuid());
    workspace.schemaVersion = 1;
    workspace.name = std::move(parts.name);
    workspace.createdAt = parts.createdAt.value_or(now);
    workspace.updatedAt = parts.updatedAt.value_or(now);
    workspace.lastOpenedAt = std::move(parts.lastOpenedAt);
    workspace.simulatorPreference = std::move(parts.simulatorPreference);
    workspace.appReference = std::move(parts.appReference);
    workspace.setInitialTool(parts.initialTool);
    workspace.setAppearancePreference(parts.appearancePreference);
    workspace.locationPresetID = parts.locationPresetID;
    workspace.scenarioID = parts.scenarioID;
    workspace.setQuickActionIDs(parts.quickActionIDs);
    workspace.notes = std::move(parts.notes);
    // Typed tools only: nothing unknown to carry over.
    QStringList dashboard;
    for (EdgeTool tool : normalizedDashboardTools(parts.dashboardTools))
        dashboard << rawValue(tool);
    if (!dashboard.isEmpty())
        workspace.dashboardToolRawValues = dashboard;
    return workspace;
}

QString Workspace::targetSummary() const
{
    // Each name as it is shown, so that one cannot reorder the other.
    QStringList parts;
    if (simulatorPreference.deviceName)
        parts << shownName(*simulatorPreference.deviceName);
    // The bundle identifier stands in only when there is no display name at all; an empty one is
    // still used.
    if (appReference)
        parts << shownName(appReference->displayName.value_or(appReference->bundleIdentifier));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<CommandActionID> Workspace::quickActionIDs() const
{
    QList<CommandActionID> ids;
    for (const QString& raw : quickActionRawValues)
        ids.append(CommandActionID{raw});
    return ids;
}

void Workspace::setQuickActionIDs(const QList<CommandActionID>& ids)
{
    // Replaces the whole list, keeping the first quickActionLimit ids in order. Duplicates stay
    // and count towards the limit.
    quickActionRawValues.clear();
    for (const CommandActionID& id : ids.first(std::min(ids.size(), quickActionLimit)))
        quickActionRawValues << id.raw;
}

QList<EdgeTool> Workspace::dashboardTools() const
{
    QList<EdgeTool> tools;
    for (const QString& raw : dashboardToolRawValues.value_or(QStringList()))
        if (const auto tool = edgeToolFromRawValue(raw))
            tools << *tool;
    return normalizedDashboardTools(tools);
}

void Workspace::setDashboardTools(const QList<EdgeTool>& tools)
{
    // Strings that decode to no tool are gathered before the field is overwritten, or they would
    // be lost. They go back after the known tools: with x unknown, storing [B] over [A, x, B]
    // gives [B, x].
    QStringList unknown;
    for (const QString& raw : dashboardToolRawValues.value_or(QStringList()))
        if (!edgeToolFromRawValue(raw))
            unknown << raw;
    QStringList stored;
    for (EdgeTool tool : normalizedDashboardTools(tools))
        stored << rawValue(tool);
    stored << unknown;
    if (stored.isEmpty())
        dashboardToolRawValues.reset();
    else
        dashboardToolRawValues = stored;
}

std::optional<EdgeTool> Workspace::initialTool() const
{
    return initialToolRawValue ? edgeToolFromRawValue(*initialToolRawValue) : std::nullopt;
}

void Workspace::setInitialTool(std::optional<EdgeTool> tool)
{
    // Passing no tool also erases a stored string that could not be decoded, unlike the dashboard
    // setter.
    initialToolRawValue = tool ? std::optional(rawValue(*tool)) : std::nullopt;
}

std::optional<SimulatorAppearance> Workspace::appearancePreference() const
{
    return appearancePreferenceRawValue ? simulatorAppearanceFromRawValue(*appearancePreferenceRawValue) : std::nullopt;
}

void Workspace::setAppearancePreference(std::optional<SimulatorAppearance> appearance)
{
    appearancePreferenceRawValue = appearance ? std::optional(rawValue(*appearance)) : std::nullopt;
}

QList<EdgeTool> Workspace::normalizedDashboardTools(const QList<EdgeTool>& tools)
{
    QList<EdgeTool> result;
    for (EdgeTool tool : tools) {
        // The first occurrence fixes a tool's place: [A, B, A] becomes [A, B] when both have
        // cards.
        if (!hasDashboardCard(tool) || result.contains(tool))
            continue;
        result << tool;
    }
    return result;
}

QList<EdgeTool> addableDashboardTools(const QList<EdgeTool>& excluding)
{
    QList<EdgeTool> result;
    for (EdgeTool tool : allEdgeTools) {
        if (isAvailable(tool) && hasDashboardCard(tool) && !excluding.contains(tool))
            result << tool;
    }
    return result;
}

QList<EdgeTool> removingDashboardTool(EdgeTool tool, const QList<EdgeTool>& from)
{
    QList<EdgeTool> result = from;
    result.removeAll(tool);
    return result;
}

QList<QList<EdgeTool>> chunked(const QList<EdgeTool>& tools, qsizetype rowLength)
{
    // A length of zero would keep the loop from advancing, so anything below 1 becomes 1. Five
    // tools in rows of 2 give 2, 2 and 1; an empty list gives no rows.
    const qsizetype length = std::max<qsizetype>(rowLength, 1);
    QList<QList<EdgeTool>> rows;
    for (qsizetype start = 0; start < tools.size(); start += length)
        rows << tools.mid(start, length);
    return rows;
}

} // namespace quorvel
