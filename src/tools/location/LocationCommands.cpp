/*
 * Builds the palette's location commands and runs them. entries() makes the list from a context
 * and a list of presets, and each entry's handler starts a coroutine with its own copies of what
 * it needs. The coroutine checks that a simulator is booted, fetches the model, awaits the model's
 * operation and then turns the model's state into the command's result. add() hands entries() to
 * the registry together with a way to read the current presets.
 */
#include "tools/location/LocationCommands.h"

#include "tools/ToolCommands.h"
#include "tools/location/LocationSimulatorViewModel.h"

#include <algorithm>

namespace quorvel::LocationCommands {
namespace {

using Result = CommandExecutionResult;

// Meaningful only after the operation has been awaited, as the outcome is read from the model's
// state. Any state other than Failure counts as completed.
Result locationResult(const LocationSimulatorViewModel& model)
{
    if (const auto* failure = model.state().as<LocationOperationState::Failure>())
        return Result::failed(failure->error.message());
    return Result::completed();
}

// The parameters are taken by value because the coroutine's frame must own them across the
// suspension.
QCoro::Task<Result> runClearLocation(SharedCommandContext context, ToolModelGetter<LocationSimulatorViewModel> getModel)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(noBootedSimulatorReason(context));
    // The model is fetched when the command runs, not when the list is built; an empty getter and
    // a null model end the same way.
    LocationSimulatorViewModel* model = getModel ? getModel() : nullptr;
    if (!model)
        co_return Result::unavailable(toolUnavailableReason(EdgeTool::location));
    auto clearing = model->clearLocation();
    co_await clearing;
    co_return locationResult(*model);
}

QCoro::Task<Result> runPreset(SharedCommandContext context, LocationPreset preset,
                              ToolModelGetter<LocationSimulatorViewModel> getModel)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(noBootedSimulatorReason(context));
    LocationSimulatorViewModel* model = getModel ? getModel() : nullptr;
    if (!model)
        co_return Result::unavailable(toolUnavailableReason(EdgeTool::location));
    // The preset as it is now: it may have been edited since the palette opened.
    const auto current =
        std::ranges::find_if(model->presets(), [&](const LocationPreset& p) { return p.id == preset.id; });
    if (current == model->presets().end())
        co_return Result::unavailable(QStringLiteral("This preset no longer exists."));
    // setLocation() takes no arguments, so the coordinate has to be filled in first. The iterator
    // points into the model's presets and is not used after the await, during which they may
    // change.
    model->fillCoordinate(current->location.latitude(), current->location.longitude());
    auto setting = model->setLocation();
    co_await setting;
    co_return locationResult(*model);
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<LocationPreset>& presets,
                            ToolModelGetter<LocationSimulatorViewModel> model)
{
    // Captures by reference, as it is called only within entries(); the handlers below outlive
    // this call and therefore copy.
    const auto action = [&](QString id, QString title, QString symbol) {
        return CommandAction{.id = {std::move(id)},
                             .title = std::move(title),
                             .subtitle = context.selectedSimulatorName,
                             .category = CommandCategory::simulator,
                             .symbolName = std::move(symbol),
                             .aliases = {},
                             .isDestructive = false,
                             .availability = bootedAvailability(context)};
    };
    QList<CommandEntry> list;
    list << makeCommandEntry(
        action(QStringLiteral("simulator.location.clear"), QStringLiteral("Clear Location"),
               QStringLiteral("location.slash")),
        [context, model](CommandEnvironmentProviding&) { return runClearLocation(context, model); });
    for (const LocationPreset& preset : presets)
        list << makeCommandEntry(
            action(QStringLiteral("simulator.location.preset:") + commandEntityKey(preset.id),
                   QStringLiteral("Set Location — ") + preset.label, QStringLiteral("location.fill")),
            [context, preset, model](CommandEnvironmentProviding&) { return runPreset(context, preset, model); });
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<LocationSimulatorViewModel> model)
{
    addToolCommands(
        registry, EdgeTool::location, CommandOrder::location, model,
        [](const LocationSimulatorViewModel& current) { return current.presets(); }, &entries);
}

} // namespace quorvel::LocationCommands
