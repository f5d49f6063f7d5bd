/*
 * Gives palette tests a complete command environment without a real simulator. The constructor
 * registers the commands with getters, didBuildSelection then creates the models those getters
 * return, and willQuit drops them again. A test normally calls bootAndSelect, asks for a context
 * and reads back what was recorded in toggles or in the clipboards' calls. The PrintTo overloads
 * at the end make failed expectations readable.
 */
#pragma once

#include "SelectionTestSupport.h"

#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "palette/CommandPaletteViewModel.h"
#include "panels/ToolRegistry.h"
#include "platform/FileManagerReveal.h"
#include "simulator/SimulatorMutationGate.h"
#include "tools/CommandEnvironmentProviding.h"
#include "tools/app-data/AppDataCommands.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "tools/apps/AppsCommands.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/capture/CaptureCommands.h"
#include "tools/capture/CapturePasteboard.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/controls/ControlsCommands.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/deep-links/DeepLinkCommands.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationCommands.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/push-privacy/PushCommands.h"
#include "tools/push-privacy/PushSenderViewModel.h"
#include "tools/quick-input/QuickInputCommands.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/scenarios/ScenarioCommands.h"
#include "tools/workspaces/WorkspaceCommands.h"

#include "MemoryPasteboard.h"
#include "NoQuickInputSecrets.h"

#include <memory>
#include <vector>

namespace quorvel::test {

// Inline, so that the test files including this header share one object.
inline const QString udidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString udidB = QStringLiteral("22222222-2222-4222-8222-222222222222");

// simctl's pbcopy and pbpaste over one in-memory clipboard per simulator; every call is recorded
// as "<verb> <udid>", and a verb in `failing` exits 1 with "boom".
struct FakeClipboards {
    // A simulator that was never written to has no entry and reads as empty.
    QHash<QString, QByteArray> byUDID;
    QStringList calls;
    // Holds bare verbs such as "pbcopy", so a failure applies to both simulators alike.
    QSet<QString> failing;

    // The returned runner keeps a pointer to this object, which must therefore stay in place and
    // outlive it.
    SimctlRunner closure()
    {
        // The request is taken by value, so the references below point into the coroutine's own
        // copy. The body never awaits, so nothing can interleave between the log entry and the
        // change to the clipboard.
        return [this](ProcessRequest request, std::stop_token) -> QCoro::Task<ProcessRunner::Result> {
            const QStringList& arguments = request.arguments;
            const std::optional<QByteArray>& input = request.standardInput;
            // Position 0 is skipped: the verb is at 1 and the simulator at 2. value() gives an
            // empty string when the list is shorter, where indexing would assert.
            const QString verb = arguments.value(1);
            const QString udid = arguments.value(2);
            // Logged before the failure check, so refused calls are counted too.
            calls << verb + u' ' + udid;
            // Leaves before the clipboard is touched: a failed pbcopy keeps the previous contents.
            if (failing.contains(verb))
                co_return exitWith(1, {}, "boom\n");
            // A request without input stores empty bytes, which replaces the old text.
            if (verb == u"pbcopy")
                byUDID[udid] = input.value_or(QByteArray());
            // Verbs other than pbpaste succeed with no output.
            co_return exitWith(0, verb == u"pbpaste" ? byUDID.value(udid) : QByteArray());
        };
    }
};

// The palette's environment over the real tool models, a scripted simctl and a defaults file of
// its own; each tool's commands are added to its registry as the tool's registration adds them.
// Scenarios and workspaces are the test's links, none unless set. toggleTool keeps the expanded
// tool as the application's environment does.
class PaletteEnvironment : public SelectionFixture, public CommandEnvironmentProviding {
public:
    // One gate handed to the apps, app data and recording models, so they share its state. It is
    // declared before them and so outlives them.
    SimulatorMutationGate gate;
    ToolRegistry tools;
    // This and the other models are null until didBuildSelection has run, and again after
    // willQuit.
    std::unique_ptr<AppsViewModel> apps;
    std::unique_ptr<AppDataResetViewModel> appData;
    std::unique_ptr<ScreenshotStudioViewModel> screenshot;
    std::unique_ptr<ScreenRecordingViewModel> recording;
    std::unique_ptr<DeepLinkLauncherViewModel> deepLinks;
    std::unique_ptr<PushSenderViewModel> push;
    std::unique_ptr<LocationSimulatorViewModel> location;
    std::unique_ptr<SimulatorControlsViewModel> controls;
    // Declared before quickInputModel, whose service holds a runner pointing into it; members are
    // destroyed in reverse order.
    FakeClipboards clipboards;
    std::unique_ptr<QuickInputViewModel> quickInputModel;
    std::optional<EdgeTool> expanded;
    // Every toggle request in order, including those that close a tool.
    std::vector<EdgeTool> toggles;
    // Not owned: the test keeps the link alive for as long as it is set here.
    ScenarioCommandsLink* scenarios = nullptr;
    WorkspaceCommandsLink* workspaces = nullptr;

    PaletteEnvironment()
    {
        // No model exists yet, so each getter captures this and reads the member when it is
        // called. The registry is thus filled once and still sees models created, replaced or
        // dropped later. Passing apps.get() itself would fix a null pointer.
        AppsCommands::add(tools, [this] { return apps.get(); });
        AppDataCommands::add(tools, [this] { return appData.get(); });
        CaptureCommands::add(
            tools, [this] { return screenshot.get(); }, [this] { return recording.get(); });
        ControlsCommands::add(tools, [this] { return controls.get(); });
        DeepLinkCommands::add(tools, [this] { return deepLinks.get(); });
        LocationCommands::add(tools, [this] { return location.get(); });
        PushCommands::add(tools, [this] { return push.get(); });
        QuickInputCommands::add(tools, [this] { return quickInputModel.get(); });
        // Read at call time as well, so a test may set the link after construction.
        ScenarioCommands::add(tools, [this] { return scenarios; });
        WorkspaceCommands::add(tools, [this] { return workspaces; });
    }

    void didBuildSelection() override
    {
        // The services built from this runner all talk to the same scripted simulator.
        const SimctlRunner run = simulator.closure();
        // The qualifier is needed because this class's selection() hides the fixture's member of
        // the same name.
        apps = std::make_unique<AppsViewModel>(*SelectionFixture::selection, SimulatorAppService(run), gate,
                                               AppsViewModel::Callbacks{.onAppsChanged = [] {},
                                                                        .reveal = [](const QString&) {},
                                                                        .copy =
                                                                            [](const QString&) {
                                                                                // Reports success without copying anything.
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
        // The recording service is not given the scripted runner, unlike the services around it.
        recording = std::make_unique<ScreenRecordingViewModel>(
            *SelectionFixture::selection, SimulatorRecordingService({}), RecordingExportService{},
            RecordingDestinationStore{defaults.get()}, gate, std::make_shared<SystemCapturePasteboard>());
        deepLinks = std::make_unique<DeepLinkLauncherViewModel>(
            *SelectionFixture::selection, DeepLinkLauncherService(run), DeepLinkHistoryStore(defaults.get()),
            DeepLinkFavoriteStore(defaults.get()), AppURLSchemeService(run));
        push = std::make_unique<PushSenderViewModel>(*SelectionFixture::selection, PushSenderService(run),
                                                     PushHistoryStore(*defaults));
        // Built first because the location model takes ownership of it below. Its library keeps
        // route files under the fixture's folder, and routes are read by the real GPX parser.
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
        // Clipboard calls go through the fake clipboards instead of the simulator script, so they
        // appear in clipboards.calls.
        quickInputModel = std::make_unique<QuickInputViewModel>(
            *SelectionFixture::selection, QuickInputStore(defaults.get()), std::make_shared<NoQuickInputSecrets>(),
            SimulatorPasteboardService(
                clipboards.closure(),
                [](double, std::stop_token) -> QCoro::Task<std::expected<void, TaskCancellation>> {
                    // Succeeds at once, whatever the number passed and even if a stop was
                    // requested.
                    co_return std::expected<void, TaskCancellation>{};
                }),
            std::make_shared<MemoryPasteboard>());
    }
    void willQuit() override
    {
        // Reverse order of creation, while the selection, gate and defaults the models were built
        // with still exist. Resetting an empty pointer does nothing, so a second call is harmless.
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
    // Needed here because a base class destructor can no longer reach this override. In a
    // destructor the call resolves to this class's own version.
    ~PaletteEnvironment() override { willQuit(); }

    // CommandEnvironmentProviding
    SharedTargetSelection& selection() const override { return *SelectionFixture::selection; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return *discovery; }
    std::optional<EdgeTool> expandedTool() const override { return expanded; }
    void toggleTool(EdgeTool tool) override
    {
        toggles.push_back(tool);
        // Toggling the open tool closes it, and toggling another replaces it: from none, apps
        // gives apps, and apps again gives none.
        expanded = expanded == tool ? std::nullopt : std::optional<EdgeTool>(tool);
    }
    // False while there is no recording model.
    bool isRecordingActive() const override { return recording && recording->isRecordingActive(); }
    const ToolRegistry* toolRegistry() const override { return &tools; }

    // Two booted simulators, A selected, with its apps listed.
    void bootAndSelect(const QStringList& appsOnA = {QStringLiteral("com.example.notes")})
    {
        boot(udidA, QStringLiteral("iPhone 15"));
        boot(udidB, QStringLiteral("iPad Air"));
        // Set before the launch, so that the first listing can already find these apps. Simulator
        // B is given none here.
        simulator.appsByUDID[udidA] = appsOnA;
        launch();
        refreshDevices();
        SelectionFixture::selection->selectSimulator(udidA);
        // Waits for the listing, so a test can use the apps as soon as this returns.
        await(SelectionFixture::selection->refreshApps(udidA));
    }

    CommandContext context(std::optional<EdgeTool> activeTool = std::nullopt) const
    {
        // Nothing is cached: each call makes a new context, so ask again after changing the
        // environment.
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

// gtest finds PrintTo through the namespace of the printed type, which is why the using
// declaration at the end brings these overloads into quorvel.
inline void PrintTo(const CommandActionID& id, std::ostream* out)
{
    *out << id.raw.toStdString();
}

// A reason is present only when the command is unavailable, so its absence prints as "available".
inline void PrintTo(const CommandAvailability& availability, std::ostream* out)
{
    *out << (availability.reason() ? "unavailable(" + availability.reason()->toStdString() + ")" : "available");
}

inline void PrintTo(const CommandExecutionResult& result, std::ostream* out)
{
    // The branches are chosen at compile time, since value.tool and value.reason exist only in
    // some alternatives. An alternative without a branch of its own prints as "completed", so a
    // new one needs a branch to be told apart.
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
