#pragma once

#include "SelectionTestSupport.h"

#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "palette/CommandPaletteViewModel.h"
#include "panels/ToolRegistry.h"
#include "platform/FileManagerReveal.h"
#include "simulator/SimulatorMutationGate.h"
#include "tools/CommandEnvironmentProviding.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/capture/CapturePasteboard.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/push-privacy/PushCommands.h"
#include "tools/push-privacy/PushSenderViewModel.h"
#include "tools/quick-input/QuickInputViewModel.h"

#include "MemoryPasteboard.h"
#include "NoQuickInputSecrets.h"

#include <memory>
#include <vector>

namespace quorvel::test {

inline const QString udidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString udidB = QStringLiteral("22222222-2222-4222-8222-222222222222");

// simctl's pbcopy and pbpaste over one in-memory clipboard per simulator; every call is recorded
// as "<verb> <udid>", and a verb in `failing` exits 1 with "boom".
struct FakeClipboards {
    QHash<QString, QByteArray> byUDID;
    QStringList calls;
    QSet<QString> failing;

    SimctlRunner closure()
    {
        return [this](ProcessRequest request, std::stop_token) -> QCoro::Task<ProcessRunner::Result> {
            const QStringList& arguments = request.arguments;
            const std::optional<QByteArray>& input = request.standardInput;
            const QString verb = arguments.value(1);
            const QString udid = arguments.value(2);
            calls << verb + u' ' + udid;
            if (failing.contains(verb))
                co_return exitWith(1, {}, "boom\n");
            if (verb == u"pbcopy")
                byUDID[udid] = input.value_or(QByteArray());
            co_return exitWith(0, verb == u"pbpaste" ? byUDID.value(udid) : QByteArray());
        };
    }
};

// The palette's environment over the real tool models, a scripted simctl and a defaults file of
// its own. toggleTool keeps the expanded tool as the application's environment does.
class PaletteEnvironment : public SelectionFixture, public CommandEnvironmentProviding {
public:
    SimulatorMutationGate gate;
    // The commands of the tools that add their own, as their registrations add them.
    ToolRegistry tools;
    std::unique_ptr<AppsViewModel> apps;
    std::unique_ptr<AppDataResetViewModel> appData;
    std::unique_ptr<ScreenshotStudioViewModel> screenshot;
    std::unique_ptr<ScreenRecordingViewModel> recording;
    std::unique_ptr<DeepLinkLauncherViewModel> deepLinks;
    std::unique_ptr<PushSenderViewModel> push;
    std::unique_ptr<LocationSimulatorViewModel> location;
    std::unique_ptr<SimulatorControlsViewModel> controls;
    FakeClipboards clipboards;
    std::unique_ptr<QuickInputViewModel> quickInputModel;
    std::optional<EdgeTool> expanded;
    std::vector<EdgeTool> toggles;
    ScenarioCommandsLink* scenarios = nullptr;
    WorkspaceCommandsLink* workspaces = nullptr;

    void didBuildSelection() override
    {
        PushCommands::add(tools);
        const SimctlRunner run = simulator.closure();
        apps = std::make_unique<AppsViewModel>(*SelectionFixture::selection, SimulatorAppService(run), gate,
                                               AppsViewModel::Callbacks{.onAppsChanged = [] {},
                                                                        .reveal = [](const QString&) {},
                                                                        .copy =
                                                                            [](const QString&) {
                                                                                return true;
                                                                            }});
        const AppDataFileOperations& files = AppDataFileOperations::live();
        appData = std::make_unique<AppDataResetViewModel>(
            *SelectionFixture::selection,
            AppDataResetService(SimulatorAppService(run), SimulatorPrivacyService(run), files),
            SimulatorAppService(run), files, gate,
            AppDataResetViewModel::Callbacks{.onAppsChanged = [] {},
                                             .reveal =
                                                 [](const QString&) {
                                                 }});
        screenshot = std::make_unique<ScreenshotStudioViewModel>(
            *SelectionFixture::selection, ScreenshotCaptureService(run), ScreenshotExportService{},
            ScreenshotDestinationStore{defaults.get()});
        recording = std::make_unique<ScreenRecordingViewModel>(
            *SelectionFixture::selection, SimulatorRecordingService({}), RecordingExportService{},
            RecordingDestinationStore{defaults.get()}, gate, std::make_shared<SystemCapturePasteboard>());
        deepLinks = std::make_unique<DeepLinkLauncherViewModel>(
            *SelectionFixture::selection, DeepLinkLauncherService(run), DeepLinkHistoryStore(defaults.get()),
            DeepLinkFavoriteStore(defaults.get()), AppURLSchemeService(run));
        push = std::make_unique<PushSenderViewModel>(*SelectionFixture::selection, PushSenderService(run),
                                                     PushHistoryStore(*defaults));
        auto routes = std::make_unique<LocationRoutesViewModel>(
            *SelectionFixture::selection, LocationRouteService(run),
            LocationRouteLibrary(LocationPersistence(defaults.get(), LocationRouteLibrary::key),
                                 folder.filePath(QStringLiteral("Routes"))),
            [](const QUrl& url, std::stop_token stop) { return GPXRouteParser::parse(url, stop); });
        location = std::make_unique<LocationSimulatorViewModel>(
            *SelectionFixture::selection, LocationSimulatorService(run),
            LocationHistoryStore(LocationPersistence(defaults.get(), LocationHistoryStore::key)),
            LocationPresetStore(LocationPersistence(defaults.get(), LocationPresetStore::key)),
            [](const QString&) { return true; }, std::move(routes));
        controls = std::make_unique<SimulatorControlsViewModel>(
            *SelectionFixture::selection, SimulatorControlsService(run),
            SimulatorControlsPersistence{.defaults = defaults.get(),
                                         .key = SimulatorControlsPersistence::standardKey()});
        quickInputModel = std::make_unique<QuickInputViewModel>(
            *SelectionFixture::selection, QuickInputStore(defaults.get()), std::make_shared<NoQuickInputSecrets>(),
            SimulatorPasteboardService(
                clipboards.closure(),
                [](double, std::stop_token) -> QCoro::Task<std::expected<void, TaskCancellation>> {
                    co_return std::expected<void, TaskCancellation>{};
                }),
            std::make_shared<MemoryPasteboard>());
    }
    void willQuit() override
    {
        quickInputModel.reset();
        controls.reset();
        location.reset();
        push.reset();
        deepLinks.reset();
        recording.reset();
        screenshot.reset();
        appData.reset();
        apps.reset();
    }
    ~PaletteEnvironment() override { willQuit(); }

    // CommandEnvironmentProviding
    SharedTargetSelection& selection() const override { return *SelectionFixture::selection; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return *discovery; }
    std::optional<EdgeTool> expandedTool() const override { return expanded; }
    void toggleTool(EdgeTool tool) override
    {
        toggles.push_back(tool);
        expanded = expanded == tool ? std::nullopt : std::optional<EdgeTool>(tool);
    }
    AppsViewModel* appsModel() const override { return apps.get(); }
    AppDataResetViewModel* appDataModel() const override { return appData.get(); }
    ScreenshotStudioViewModel* screenshotStudioModel() const override { return screenshot.get(); }
    ScreenRecordingViewModel* screenRecordingModel() const override { return recording.get(); }
    DeepLinkLauncherViewModel& deepLinkLauncher() const override { return *deepLinks; }
    PushSenderViewModel& pushSender() const override { return *push; }
    LocationSimulatorViewModel& locationSimulator() const override { return *location; }
    SimulatorControlsViewModel& simulatorControls() const override { return *controls; }
    QuickInputViewModel& quickInput() const override { return *quickInputModel; }
    ScenarioCommandsLink* scenarioCommands() const override { return scenarios; }
    WorkspaceCommandsLink* workspaceCommands() const override { return workspaces; }
    const ToolRegistry* toolRegistry() const override { return &tools; }

    // Two booted simulators, A selected, with its apps listed.
    void bootAndSelect(const QStringList& appsOnA = {QStringLiteral("com.example.notes")})
    {
        boot(udidA, QStringLiteral("iPhone 15"));
        boot(udidB, QStringLiteral("iPad Air"));
        simulator.appsByUDID[udidA] = appsOnA;
        launch();
        refreshDevices();
        SelectionFixture::selection->selectSimulator(udidA);
        await(SelectionFixture::selection->refreshApps(udidA));
    }

    CommandContext context(std::optional<EdgeTool> activeTool = std::nullopt) const
    {
        return CommandContext::make(*this, activeTool);
    }
};

// A printable id list of entries.
inline QStringList idsOf(const QList<CommandEntry>& entries)
{
    QStringList ids;
    for (const CommandEntry& entry : entries)
        ids << entry.action.id.raw;
    return ids;
}

inline void PrintTo(const CommandActionID& id, std::ostream* out)
{
    *out << id.raw.toStdString();
}

inline void PrintTo(const CommandAvailability& availability, std::ostream* out)
{
    *out << (availability.reason() ? "unavailable(" + availability.reason()->toStdString() + ")" : "available");
}

inline void PrintTo(const CommandExecutionResult& result, std::ostream* out)
{
    std::visit(
        [out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CommandExecutionResult::OpenedTool>)
                *out << "openedTool(" << rawValue(value.tool).toStdString() << ")";
            else if constexpr (std::is_same_v<T, CommandExecutionResult::RequiresConfirmation>)
                *out << "requiresConfirmation(" << rawValue(value.tool).toStdString() << ")";
            else if constexpr (std::is_same_v<T, CommandExecutionResult::Unavailable>)
                *out << "unavailable(" << value.reason.toStdString() << ")";
            else if constexpr (std::is_same_v<T, CommandExecutionResult::Failed>)
                *out << "failed(" << value.reason.toStdString() << ")";
            else
                *out << "completed";
        },
        result.value);
}

} // namespace quorvel::test

namespace quorvel {
using test::PrintTo;
} // namespace quorvel
