#include "tools/capture/CaptureRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/UserDefaults.h"
#include "tools/ToolServices.h"
#include "tools/capture/CaptureCommands.h"
#include "tools/capture/RecordingQuitPrompt.h"
#include "tools/capture/ScreenRecordingView.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioView.h"
#include "tools/capture/ScreenshotStudioViewModel.h"

#include <QCoreApplication>

namespace quorvel {

ToolRegistry::Steps<ScreenRecordingLink> screenRecordingSteps()
{
    return {.prepareQuit = [](ScreenRecordingLink& recording) { recording.stopForTermination(); },
            .quit = [](ScreenRecordingLink& recording) { recording.cleanUpForTermination(); },
            .finishQuit =
                [](ScreenRecordingLink& recording) {
                    // The program's children die with it, so a recording interrupted above is given
                    // its grace time here: its movie is finished and checked, or removed, never left
                    // half-written. Events are handled by hand: a second request to quit ends every
                    // event loop at once, and must not cut that time short.
                    auto finished = std::make_shared<bool>(false);
                    auto finishing = [](QCoro::Task<void> running, std::shared_ptr<bool> done) -> QCoro::Task<void> {
                        co_await std::move(running);
                        *done = true;
                    }(recording.finishForTermination(), finished);
                    while (!*finished)
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    // The finished movie goes with the folder, as an unsaved one does at any quit.
                    recording.cleanUpForTermination();
                }};
}

ToolRegistry::Steps<ScreenshotStudioLink> screenshotStudioSteps()
{
    return {.quit = [](ScreenshotStudioLink& studio) {
        studio.cleanUpForTermination();
    }};
}

void registerCaptureTools(ToolRegistry& registry, const ToolServices& services)
{
    const std::shared_ptr<SimulatorRecordingService> given = services.extras.get<SimulatorRecordingService>();
    auto service = std::make_shared<std::optional<SimulatorRecordingService>>();
    if (given)
        *service = *given;
    ScreenshotSessionMode* sessionMode = services.extras.get<ScreenshotSessionMode>().get();
    auto recordingSteps = ToolRegistry::stepsFor<ScreenRecordingViewModel>(screenRecordingSteps());
    // A quit asked for by a person asks first what becomes of a recording that would be lost.
    recordingSteps.askBeforeQuit = &askBeforeQuitting;
    registry.add<ScreenRecordingViewModel>(
        EdgeTool::recording,
        [&services, service] {
            SimulatorRecordingService used = *service ? std::move(**service) : SimulatorRecordingService({});
            used.useRunnerUnlessGiven(services.run);
            return std::make_unique<ScreenRecordingViewModel>(
                services.selection, std::move(used),
                RecordingExportService{.journal = PartialCopyJournal::inSupportFolder(services.supportDirectory)},
                RecordingDestinationStore{services.defaults.get()}, services.mutationGate,
                std::make_shared<SystemCapturePasteboard>());
        },
        [](ScreenRecordingViewModel& model, QWidget* parent) -> QWidget* {
            return new ScreenRecordingView(model, {}, parent);
        },
        std::move(recordingSteps), ToolRegistry::Build::atLaunch);
    registry.add<ScreenshotStudioViewModel>(
        EdgeTool::screenshot,
        [&services] {
            return std::make_unique<ScreenshotStudioViewModel>(
                services.selection, ScreenshotCaptureService(services.run),
                ScreenshotExportService{.journal = PartialCopyJournal::inSupportFolder(services.supportDirectory)},
                ScreenshotDestinationStore{services.defaults.get()});
        },
        [sessionMode](ScreenshotStudioViewModel& model, QWidget* parent) -> QWidget* {
            return new ScreenshotStudioView(model, {.sessionMode = sessionMode}, parent);
        },
        ToolRegistry::stepsFor<ScreenshotStudioViewModel>(screenshotStudioSteps()), ToolRegistry::Build::atLaunch);
    CaptureCommands::add(
        registry, [&registry] { return registry.model<ScreenshotStudioViewModel>(EdgeTool::screenshot); },
        [&registry] { return registry.model<ScreenRecordingViewModel>(EdgeTool::recording); });
}

} // namespace quorvel
