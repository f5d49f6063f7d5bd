/*
 * Builds the palette entries for screenshots and screen recording and runs them as coroutines. An
 * entry is made from a snapshot of the context, while its model is fetched through the getter only
 * when the command runs. A run waits for the model's work, toggles the tool in the environment,
 * and then reads the model again to choose the result. That order matters, because the failure is
 * taken from the model's state and not from the awaited call.
 */
#include "tools/capture/CaptureCommands.h"

#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/capture/SimulatorRecordingSession.h"

namespace quorvel::CaptureCommands {
namespace {

using Result = CommandExecutionResult;

// Context and getter come by value, so the coroutine keeps its own copies while it is suspended.
// The environment is a reference and is used after the wait, so it must outlive the run.
QCoro::Task<Result> runScreenshot(SharedCommandContext context, ToolModelGetter<ScreenshotStudioViewModel> getModel,
                                  CommandEnvironmentProviding& environment)
{
    // An empty getter and a getter that answers null end the same way, as an unavailable command.
    ScreenshotStudioViewModel* model = getModel ? getModel() : nullptr;
    if (!context.isSimulatorBooted || !model)
        co_return Result::unavailable(noBootedSimulatorReason(context));
    auto capturing = model->capture();
    co_await capturing;
    // Comes before the failure check, so the tool is toggled after a failed capture too.
    environment.toggleTool(EdgeTool::screenshot);
    if (const auto* failure = model->state().as<ScreenshotStudioState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::openedTool(EdgeTool::screenshot);
}

// Shared by start and stop: a failure held by the model's session wins, otherwise the recording
// tool counts as opened. Call it only after the awaited work, or it reads the state from before.
Result recordingResult(const ScreenRecordingViewModel& model)
{
    if (const auto failure = model.sessionFailure())
        return Result::failed(failure->message());
    return Result::openedTool(EdgeTool::recording);
}

QCoro::Task<Result> runStartRecording(SharedCommandContext context, ToolModelGetter<ScreenRecordingViewModel> getModel,
                                      CommandEnvironmentProviding& environment)
{
    ScreenRecordingViewModel* model = getModel ? getModel() : nullptr;
    // The booted flag is the one from when the entry was built; only the model is looked up
    // afresh.
    if (!context.isSimulatorBooted || !model)
        co_return Result::unavailable(noBootedSimulatorReason(context));
    auto starting = model->startRecording();
    co_await starting;
    environment.toggleTool(EdgeTool::recording);
    co_return recordingResult(*model);
}

// Takes no context, since stopping does not depend on which simulator is selected or booted.
QCoro::Task<Result> runStopRecording(ToolModelGetter<ScreenRecordingViewModel> getModel,
                                     CommandEnvironmentProviding& environment)
{
    ScreenRecordingViewModel* model = getModel ? getModel() : nullptr;
    if (!model)
        co_return Result::unavailable(QStringLiteral("Screen recording is not available."));
    // The shared pointer copied here keeps the session alive through the wait, even if the model
    // lets go of its own. The model's recording activity is finished only once stop() has
    // completed. Without a session there is nothing to stop, but the tool is still toggled and a
    // result given.
    if (const std::shared_ptr<SimulatorRecordingSession> session = model->session()) {
        auto stopping = session->stop();
        co_await stopping;
        model->finishRecordingActivity();
    }
    environment.toggleTool(EdgeTool::recording);
    co_return recordingResult(*model);
}

// The common shape of the screenshot and start commands: both name the selected simulator in the
// subtitle and take their availability from the booted state. The stop command needs neither and
// is built separately.
CommandAction simulatorAction(const SharedCommandContext& context, QString id, QString title, QString symbol,
                              QStringList aliases)
{
    return CommandAction{.id = {std::move(id)},
                         .title = std::move(title),
                         .subtitle = context.selectedSimulatorName,
                         .category = CommandCategory::simulator,
                         .symbolName = std::move(symbol),
                         .aliases = std::move(aliases),
                         .isDestructive = false,
                         .availability = bootedAvailability(context)};
}

} // namespace

QList<CommandEntry> screenshotEntries(const SharedCommandContext& context,
                                      ToolModelGetter<ScreenshotStudioViewModel> model)
{
    return {makeCommandEntry(simulatorAction(context, QStringLiteral("simulator.screenshot"),
                                             QStringLiteral("Take Screenshot"), QStringLiteral("camera.viewfinder"),
                                             {QStringLiteral("capture"), QStringLiteral("shot")}),
                             [context, model](CommandEnvironmentProviding& environment) {
                                 // The action can run long after this function has returned, so
                                 // the lambda holds copies of the context and the getter, not
                                 // references.
                                 return runScreenshot(context, model, environment);
                             })};
}

QList<CommandEntry> recordingEntries(const SharedCommandContext& context,
                                     ToolModelGetter<ScreenRecordingViewModel> model)
{
    // Any state other than idle yields the stop entry, so start and stop are never listed
    // together.
    if (context.recording == CommandRecordingAvailability::idle)
        return {makeCommandEntry(simulatorAction(context, QStringLiteral("recording.start"),
                                                 QStringLiteral("Start Screen Recording"),
                                                 QStringLiteral("record.circle"), {QStringLiteral("record")}),
                                 [context, model](CommandEnvironmentProviding& environment) {
                                     return runStartRecording(context, model, environment);
                                 })};
    // A recording can be stopped after the selection has moved: neither bound nor booted.
    CommandEntry stop = makeCommandEntry(
        {.id = {QStringLiteral("recording.stop")},
         .title = QStringLiteral("Stop Screen Recording"),
         .subtitle = QStringLiteral("Finalizes and validates the recording"),
         .category = CommandCategory::simulator,
         .symbolName = QStringLiteral("stop.circle"),
         .aliases = {QStringLiteral("record")},
         .isDestructive = false,
         .availability = CommandAvailability::available()},
        [model](CommandEnvironmentProviding& environment) { return runStopRecording(model, environment); });
    stop.isAboutSelectedSimulator = false;
    return {stop};
}

// The entry builders are handed over as functions, so entries can be built again for each new
// context. Both tools use the same order value.
void add(ToolRegistry& registry, ToolModelGetter<ScreenshotStudioViewModel> screenshot,
         ToolModelGetter<ScreenRecordingViewModel> recording)
{
    addToolCommands(registry, EdgeTool::screenshot, CommandOrder::capture, screenshot, &screenshotEntries);
    addToolCommands(registry, EdgeTool::recording, CommandOrder::capture, recording, &recordingEntries);
}

} // namespace quorvel::CaptureCommands
