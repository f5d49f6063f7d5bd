/*
 * Turns the two simulator appearances into palette commands and runs the chosen one. Each entry
 * carries copies of the context and of the model getter, so the model is looked up only when the
 * command runs. Running it awaits the model's change and then reads the outcome from the model's
 * state.
 */
#include "tools/controls/ControlsCommands.h"

#include "tools/ToolCommands.h"
#include "tools/controls/SimulatorAppearance.h"
#include "tools/controls/SimulatorControlsViewModel.h"

#include <tuple>

namespace quorvel::ControlsCommands {
namespace {

using Result = CommandExecutionResult;

// The parameters are taken by value because the coroutine frame must own them: a reference could
// dangle once the coroutine suspends.
QCoro::Task<Result> runAppearance(SharedCommandContext context, SimulatorAppearance appearance,
                                  ToolModelGetter<SimulatorControlsViewModel> getModel)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(noBootedSimulatorReason(context));
    // An empty getter and a getter that returns null both end as unavailable.
    SimulatorControlsViewModel* model = getModel ? getModel() : nullptr;
    if (!model)
        co_return Result::unavailable(toolUnavailableReason(EdgeTool::controls));
    auto applying = model->setAppearance(appearance);
    co_await applying;
    if (const auto* failure = model->state().as<SimulatorControlsOperationState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::completed();
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext& context, ToolModelGetter<SimulatorControlsViewModel> model)
{
    QList<CommandEntry> list;
    for (const auto& [appearance, name, symbol] :
         {std::tuple{SimulatorAppearance::dark, QStringLiteral("Dark"), QStringLiteral("moon.fill")},
          std::tuple{SimulatorAppearance::light, QStringLiteral("Light"), QStringLiteral("sun.max.fill")}}) {
        // The list being looped over is a temporary that dies with the loop, so the stored handler
        // needs its own value.
        const SimulatorAppearance captured = appearance;
        // For dark this gives the id "simulator.appearance.dark", the title "Dark Appearance" and
        // the alias "dark".
        list << makeCommandEntry({.id = {QStringLiteral("simulator.appearance.") + rawValue(appearance)},
                                  .title = name + QStringLiteral(" Appearance"),
                                  .subtitle = context.selectedSimulatorName,
                                  .category = CommandCategory::simulator,
                                  .symbolName = symbol,
                                  .aliases = {rawValue(appearance)},
                                  .isDestructive = false,
                                  .availability = bootedAvailability(context)},
                                 [context, captured, model](CommandEnvironmentProviding&) {
                                     return runAppearance(context, captured, model);
                                 });
    }
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<SimulatorControlsViewModel> model)
{
    addToolCommands(registry, EdgeTool::controls, CommandOrder::appearance, model, &entries,
                    ToolCommandsListed::always);
}

} // namespace quorvel::ControlsCommands
