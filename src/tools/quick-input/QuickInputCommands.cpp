/*
 * Builds the command palette entries for Quick Input: one copy per field kind, then one clear.
 * Availability is settled while the entries are built, from the shared context and the model's
 * snapshot, whereas the work happens later, when an entry's handler starts the shared coroutine.
 * That coroutine fetches the model, awaits the copy or clear, and turns the outcome into a
 * failure, a plain completion or an opened panel.
 */
#include "tools/quick-input/QuickInputCommands.h"

#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"
#include "tools/quick-input/QuickInputViewModel.h"

namespace quorvel::QuickInputCommands {
namespace {

using Result = CommandExecutionResult;

// The copy of one field kind, or the clear when there is no kind.
QCoro::Task<Result> runQuickInput(SharedCommandContext context, std::optional<QuickInputFieldKind> kind,
                                  ToolModelGetter<QuickInputViewModel> getModel,
                                  CommandEnvironmentProviding& environment)
{
    // The model is fetched when the command runs, not when the entry is built. An empty getter and
    // one that returns null both end as unavailable.
    QuickInputViewModel* model = getModel ? getModel() : nullptr;
    if (!model)
        co_return Result::unavailable(toolUnavailableReason(EdgeTool::quickInput));
    QuickInputOutcome outcome;
    if (kind) {
        auto copying = model->copyField(*kind);
        outcome = co_await copying;
    } else {
        auto clearing = model->clearSimulatorClipboard();
        outcome = co_await clearing;
    }
    // A failure returns here, so the panel is not opened for it; the message travels in the
    // result.
    if (const QuickInputError* error = outcome.error())
        co_return Result::failed(error->message());
    // The open panel already shows the outcome; otherwise it is opened to show it, and never
    // toggled shut when it was opened while the copy ran.
    if (context.activeTool == EdgeTool::quickInput)
        co_return Result::completed();
    // context.activeTool dates from when the entry was built, while expandedTool() is asked now,
    // after the await.
    if (environment.expandedTool() != EdgeTool::quickInput)
        environment.toggleTool(EdgeTool::quickInput);
    co_return Result::openedTool(EdgeTool::quickInput);
}

// Whether a copy of the kind can run; of several reasons against it, the first in this order.
CommandAvailability copyAvailability(const SharedCommandContext& context, const QuickInputCommandSnapshot& snapshot,
                                     QuickInputFieldKind kind)
{
    using E = QuickInputError;
    // Comes first because the checks below rely on the target being known.
    if (context.targetProblem)
        return CommandAvailability::unavailable(*context.targetProblem);
    if (!context.selectedSimulatorUDID)
        return CommandAvailability::unavailable(QuickInputError(E::NoSimulatorSelected{}).message());
    if (!context.isSimulatorBooted)
        return CommandAvailability::unavailable(QuickInputError(E::SimulatorUnavailable{}).message());
    if (!snapshot.profileName)
        return CommandAvailability::unavailable(QuickInputError(E::NoProfileSelected{}).message());
    // The snapshot's own verdict, which may itself be a refusal, is passed on as it is. A kind
    // with no entry counts as a missing field.
    if (const auto found = snapshot.availability.constFind(kind); found != snapshot.availability.constEnd())
        return *found;
    return CommandAvailability::unavailable(QuickInputError(E::FieldMissing{kind}).message());
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext& context, const QuickInputCommandSnapshot& snapshot,
                            ToolModelGetter<QuickInputViewModel> model)
{
    QList<CommandEntry> list;
    QStringList subtitleParts;
    if (snapshot.profileName)
        subtitleParts << *snapshot.profileName;
    if (context.selectedSimulatorName)
        subtitleParts << *context.selectedSimulatorName;
    // Profile "Work" and simulator "Test Phone" give "Work · Test Phone"; one name alone gets no
    // separator, and neither gives no subtitle.
    const std::optional<QString> subtitle =
        subtitleParts.isEmpty() ? std::nullopt : std::optional(subtitleParts.join(QStringLiteral(" \u00B7 ")));
    using Kind = QuickInputFieldKind;
    // The list follows this order, and the clear is appended after it.
    for (const Kind kind : {Kind::email, Kind::username, Kind::password, Kind::phone, Kind::otp}) {
        QStringList aliases{QStringLiteral("quick input"), QStringLiteral("paste"), QStringLiteral("clipboard")};
        if (kind == Kind::otp)
            aliases << QStringLiteral("code") << QStringLiteral("one-time");
        // The id is built from the kind's raw value, so changing that value changes the command's
        // id.
        list << makeCommandEntry({.id = {QStringLiteral("quickInput.copy.") + rawValue(kind)},
                                  .title = QStringLiteral("Copy ") + quorvel::title(kind),
                                  .subtitle = subtitle,
                                  .category = CommandCategory::testing,
                                  .symbolName = symbolName(kind),
                                  .aliases = aliases,
                                  .isDestructive = false,
                                  .availability = copyAvailability(context, snapshot, kind)},
                                 [context, kind, model](CommandEnvironmentProviding& environment) {
                                     // The captures are copies because the handler runs after
                                     // entries() has returned. The environment is passed by
                                     // reference and has to outlive the coroutine, which uses it
                                     // after its await.
                                     return runQuickInput(context, kind, model, environment);
                                 });
    }
    // What was copied may be cleared from whichever simulator it went to: not bound to the selection.
    CommandEntry clear = makeCommandEntry(
        {.id = {QStringLiteral("quickInput.clearClipboard")},
         .title = QStringLiteral("Clear Simulator Clipboard"),
         .subtitle = std::nullopt,
         .category = CommandCategory::testing,
         .symbolName = QStringLiteral("clipboard"),
         .aliases = {QStringLiteral("quick input"), QStringLiteral("pasteboard")},
         .isDestructive = false,
         .availability = snapshot.canClear
             ? CommandAvailability::available()
             : CommandAvailability::unavailable(QuickInputError(QuickInputError::NothingToClear{}).message())},
        [context, model](CommandEnvironmentProviding& environment) {
            // No kind selects the clear branch of runQuickInput.
            return runQuickInput(context, std::nullopt, model, environment);
        });
    clear.isAboutSelectedSimulator = false;
    list << clear;
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<QuickInputViewModel> model)
{
    // The lambda supplies the snapshot from the current model, and entries() turns it into the
    // command list.
    addToolCommands(
        registry, EdgeTool::quickInput, CommandOrder::quickInput, model,
        [](const QuickInputViewModel& current) { return current.commandSnapshot(); }, &entries);
}

} // namespace quorvel::QuickInputCommands
