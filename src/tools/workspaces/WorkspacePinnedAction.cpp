/*
 * Matches the command ids pinned to a workspace against the current command entries and gives each
 * id a title and, when it cannot run, a reason. catalog() takes both from the entry when there is
 * one; otherwise fallbackTitle() and missingReason() make them from the id's text and the context.
 * Both of these cut the id with split(), so they agree on where its base ends. Nothing is kept
 * between calls, so a result is only as current as the entries and context passed in.
 */
#include "tools/workspaces/WorkspacePinnedAction.h"
#include "platform/ShownName.h"

#include "toolbar/EdgeTool.h"

#include <QHash>

namespace quorvel {

namespace {

// A raw id split at its first ":" after the base; empty parts dropped.
struct SplitID {
    // Has no value only when the raw id is empty or all colons; entity has none then either.
    std::optional<QString> base;
    std::optional<QString> entity;
};

// Only the first colon after the base cuts, so an entity may hold colons itself:
// ":workspace.open:a:b" gives the base "workspace.open" and the entity "a:b". "app.launch:" gives
// a base and no entity.
SplitID split(const QString& raw)
{
    QString rest = raw;
    while (rest.startsWith(u':'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return {};
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0)
        return {rest, std::nullopt};
    const QString entity = rest.mid(colon + 1);
    return {rest.left(colon), entity.isEmpty() ? std::nullopt : std::optional(entity)};
}

} // namespace

QList<WorkspacePinnedAction> WorkspacePinnedAction::catalog(const QList<CommandActionID>& ids,
                                                            const QList<CommandEntry>& entries,
                                                            const CommandContext& context)
{
    // The pointers lead into entries, which must stay unchanged while the index is in use; the
    // index does not leave this call.
    QHash<QString, const CommandEntry*> index;
    for (const CommandEntry& entry : entries)
        if (!index.contains(entry.action.id.raw))
            index.insert(entry.action.id.raw, &entry);
    QList<WorkspacePinnedAction> actions;
    for (const CommandActionID& id : ids) {
        // value() gives a null pointer for an id that is not in the index, which leads on to the
        // title and reason made from the id. A found entry is copied into the action, so the
        // action does not depend on entries afterwards.
        if (const CommandEntry* entry = index.value(id.raw)) {
            actions.append({id, *entry, entry->action.title, entry->action.availability.reason()});
            continue;
        }
        actions.append({id, std::nullopt, fallbackTitle(id.raw), missingReason(id.raw, context)});
    }
    return actions;
}

// Ids with an entity are looked up by their base, the others by their full text. An id that
// matches nothing comes back unchanged.
QString WorkspacePinnedAction::fallbackTitle(const QString& rawID)
{
    const SplitID parts = split(rawID);
    if (parts.base && parts.entity) {
        const QString& base = *parts.base;
        const QString& entity = *parts.entity;
        static const QList<std::pair<QString, QString>> withEntity{
            {QStringLiteral("app.launch"), QStringLiteral("Launch ")},
            {QStringLiteral("app.terminate"), QStringLiteral("Terminate ")},
            {QStringLiteral("files.openSandbox"), QStringLiteral("Open Sandbox \u2014 ")},
            {QStringLiteral("files.inspectData"), QStringLiteral("Inspect Data \u2014 ")},
            {QStringLiteral("testing.resetAppData"), QStringLiteral("Reset App Data \u2014 ")},
            {QStringLiteral("development.push"), QStringLiteral("Send Push \u2014 ")},
        };
        for (const auto& [key, prefix] : withEntity)
            if (base == key)
                return prefix + shownName(entity);
        // Here the entity only has to be present; it is not part of the title.
        static const QList<std::pair<QString, QString>> deleted{
            {QStringLiteral("development.deepLink"), QStringLiteral("Open Deep Link \u2014 deleted favorite")},
            {QStringLiteral("simulator.location.preset"), QStringLiteral("Set Location \u2014 deleted preset")},
            {QStringLiteral("testing.scenario.run"), QStringLiteral("Run Scenario \u2014 deleted scenario")},
            {QStringLiteral("workspace.open"), QStringLiteral("Open Workspace \u2014 deleted Workspace")},
        };
        for (const auto& [key, title] : deleted)
            if (base == key)
                return title;
        return rawID;
    }
    if (rawID == u"simulator.screenshot")
        return QStringLiteral("Take Screenshot");
    if (rawID == u"recording.start")
        return QStringLiteral("Start Screen Recording");
    if (rawID == u"recording.stop")
        return QStringLiteral("Stop Screen Recording");
    if (rawID == u"simulator.location.clear")
        return QStringLiteral("Clear Location");
    const QString navigation = QStringLiteral("navigation.");
    if (rawID.startsWith(navigation)) {
        // The text after the prefix must be the raw value of a tool; if it is not, the id itself
        // serves as the title.
        if (const auto tool = edgeToolFromRawValue(rawID.mid(navigation.size())))
            return QStringLiteral("Open ") + quorvel::title(*tool);
        return rawID;
    }
    if (rawID == u"simulator.appearance.light")
        return QStringLiteral("Light Appearance");
    if (rawID == u"simulator.appearance.dark")
        return QStringLiteral("Dark Appearance");
    return rawID;
}

QString WorkspacePinnedAction::missingReason(const QString& rawID, const CommandContext& context)
{
    // An id without a base, such as ":", is used whole; it matches no list below and gets the
    // general reason at the end.
    const QString base = split(rawID).base.value_or(rawID);
    const QString selectBooted = context.targetProblem.value_or(QStringLiteral("Select a booted Simulator."));
    static const QStringList appBound{QStringLiteral("app.launch"), QStringLiteral("app.terminate"),
                                      QStringLiteral("files.openSandbox"), QStringLiteral("files.inspectData"),
                                      QStringLiteral("testing.resetAppData")};
    // The sentence needs the simulator's name, so a booted simulator without a selected name still
    // gets the request to select one.
    if (appBound.contains(base)) {
        if (context.isSimulatorBooted && context.selectedSimulatorName)
            return QStringLiteral("Not installed on ") + *context.selectedSimulatorName + u'.';
        return selectBooted;
    }
    if (base == u"development.push")
        return context.isSimulatorBooted ? QStringLiteral("The push target app isn't installed.") : selectBooted;
    static const QStringList stored{QStringLiteral("development.deepLink"), QStringLiteral("simulator.location.preset"),
                                    QStringLiteral("testing.scenario.run"), QStringLiteral("workspace.open")};
    if (stored.contains(base))
        return QStringLiteral("No longer exists.");
    return QStringLiteral("Not available right now.");
}

} // namespace quorvel
