#include "palette/CommandCatalog.h"

#include "palette/PaletteLog.h"
#include "panels/ToolRegistry.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "tools/CommandEnvironmentProviding.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/capture/SimulatorRecordingSession.h"
#include "tools/controls/SimulatorAppearance.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputViewModel.h"

namespace quorvel::CommandCatalog {
namespace {

using Result = CommandExecutionResult;

QString label(const SimulatorApp& app)
{
    return app.displayName && !app.displayName->isEmpty() ? *app.displayName : app.bundleIdentifier;
}

CommandAvailability bootedRule(const CommandContext& context)
{
    return context.isSimulatorBooted ? CommandAvailability::available()
                                     : CommandAvailability::unavailable(bootedReason());
}

CommandEntry makeEntry(CommandAction action, CommandRun run)
{
    return makeCommandEntry(std::move(action), std::move(run));
}

// The current record of an app among the visible apps of the shared list.
std::optional<SimulatorApp> currentApp(CommandEnvironmentProviding& environment, const QString& bundleIdentifier)
{
    for (const SimulatorApp& app : environment.selection().appDiscovery().visibleApps())
        if (app.bundleIdentifier == bundleIdentifier)
            return app;
    return std::nullopt;
}

QString noLongerInstalled(const SimulatorApp& app)
{
    return label(app) + QStringLiteral(" is no longer installed.");
}

// MARK: navigation

QCoro::Task<Result> runNavigation(EdgeTool tool, CommandEnvironmentProviding& environment)
{
    environment.toggleTool(tool);
    co_return Result::openedTool(tool);
}

// MARK: simulator

QCoro::Task<Result> runScreenshot(CommandContext context, CommandEnvironmentProviding& environment)
{
    ScreenshotStudioViewModel* model = environment.screenshotStudioModel();
    if (!context.isSimulatorBooted || !model)
        co_return Result::unavailable(bootedReason());
    auto capturing = model->capture();
    co_await capturing;
    environment.toggleTool(EdgeTool::screenshot);
    if (const auto* failure = model->state().as<ScreenshotStudioState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::openedTool(EdgeTool::screenshot);
}

Result recordingResult(const ScreenRecordingViewModel& model)
{
    if (const auto failure = model.sessionFailure())
        return Result::failed(failure->message());
    return Result::openedTool(EdgeTool::recording);
}

QCoro::Task<Result> runStartRecording(CommandContext context, CommandEnvironmentProviding& environment)
{
    ScreenRecordingViewModel* model = environment.screenRecordingModel();
    if (!context.isSimulatorBooted || !model)
        co_return Result::unavailable(bootedReason());
    auto starting = model->startRecording();
    co_await starting;
    environment.toggleTool(EdgeTool::recording);
    co_return recordingResult(*model);
}

QCoro::Task<Result> runStopRecording(CommandEnvironmentProviding& environment)
{
    ScreenRecordingViewModel* model = environment.screenRecordingModel();
    if (!model)
        co_return Result::unavailable(QStringLiteral("Screen recording is not available."));
    if (const std::shared_ptr<SimulatorRecordingSession> session = model->session()) {
        auto stopping = session->stop();
        co_await stopping;
        model->finishRecordingActivity();
    }
    environment.toggleTool(EdgeTool::recording);
    co_return recordingResult(*model);
}

QCoro::Task<Result> runAppearance(CommandContext context, SimulatorAppearance appearance,
                                  CommandEnvironmentProviding& environment)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(bootedReason());
    SimulatorControlsViewModel& model = environment.simulatorControls();
    auto applying = model.setAppearance(appearance);
    co_await applying;
    if (const auto* failure = model.state().as<SimulatorControlsOperationState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::completed();
}

Result locationResult(const LocationSimulatorViewModel& model)
{
    if (const auto* failure = model.state().as<LocationOperationState::Failure>())
        return Result::failed(failure->error.message());
    return Result::completed();
}

QCoro::Task<Result> runClearLocation(CommandContext context, CommandEnvironmentProviding& environment)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(bootedReason());
    LocationSimulatorViewModel& model = environment.locationSimulator();
    auto clearing = model.clearLocation();
    co_await clearing;
    co_return locationResult(model);
}

QCoro::Task<Result> runPreset(CommandContext context, LocationPreset preset, CommandEnvironmentProviding& environment)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(bootedReason());
    LocationSimulatorViewModel& model = environment.locationSimulator();
    // The preset as it is now: it may have been edited since the palette opened.
    const auto current =
        std::ranges::find_if(model.presets(), [&](const LocationPreset& p) { return p.id == preset.id; });
    if (current == model.presets().end())
        co_return Result::unavailable(QStringLiteral("This preset no longer exists."));
    model.fillCoordinate(current->location.latitude(), current->location.longitude());
    auto setting = model.setLocation();
    co_await setting;
    co_return locationResult(model);
}

// MARK: apps and files

enum class AppCommand { launch, terminate, openSandbox };

QCoro::Task<Result> runAppCommand(SimulatorApp app, AppCommand command, CommandEnvironmentProviding& environment)
{
    AppsViewModel* model = environment.appsModel();
    const std::optional<SimulatorApp> current = currentApp(environment, app.bundleIdentifier);
    if (!current || !model)
        co_return Result::unavailable(noLongerInstalled(app));
    switch (command) {
    case AppCommand::launch: {
        auto launching = model->launch(*current);
        co_await launching;
        break;
    }
    case AppCommand::terminate: {
        auto terminating = model->terminate(*current);
        co_await terminating;
        break;
    }
    case AppCommand::openSandbox: {
        auto opening = model->openInSandboxBrowser(*current);
        co_await opening;
        break;
    }
    }
    if (model->outcome()) {
        if (const auto* failure = model->outcome()->as<SimulatorAppOutcome::Failure>())
            co_return Result::failed(failure->error.message());
    }
    co_return command == AppCommand::openSandbox ? Result::openedTool(EdgeTool::sandbox) : Result::completed();
}

// MARK: development

QCoro::Task<Result> runDeepLink(CommandContext context, DeepLinkFavorite favorite,
                                CommandEnvironmentProviding& environment)
{
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(bootedReason());
    DeepLinkLauncherViewModel& model = environment.deepLinkLauncher();
    const auto current =
        std::ranges::find_if(model.favorites(), [&](const DeepLinkFavorite& f) { return f.id == favorite.id; });
    if (current == model.favorites().end())
        co_return Result::unavailable(QStringLiteral("This favorite no longer exists."));
    // The favourite as it is now replaces whatever the Open URL field held.
    const QString url = current->urlString;
    model.setUrlInput(url);
    auto opening = model.openCurrentURL(url);
    co_await opening;
    if (const auto* failure = model.state().as<DeepLinkOpenState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::completed();
}

// MARK: testing

QCoro::Task<Result> runScenario(ScenarioCommandSummary scenario, CommandEnvironmentProviding& environment)
{
    ScenarioCommandsLink* scenarios = environment.scenarioCommands();
    const bool exists = scenarios
        && std::ranges::any_of(scenarios->commandScenarios(), [&](const auto& s) { return s.id == scenario.id; });
    if (!exists)
        co_return Result::unavailable(QStringLiteral("This scenario no longer exists."));
    environment.toggleTool(EdgeTool::scenarios);
    // The run goes on in the scenario's own task; the Scenarios panel reports it.
    scenarios->runScenario(scenario.id);
    co_return Result::openedTool(EdgeTool::scenarios);
}

QCoro::Task<Result> runResetAppData(SimulatorApp app, CommandEnvironmentProviding& environment)
{
    AppDataResetViewModel* model = environment.appDataModel();
    const std::optional<SimulatorApp> current = currentApp(environment, app.bundleIdentifier);
    if (!model || !current || current->kind != SimulatorAppKind::user || current->isRemovable == false)
        co_return Result::unavailable(noLongerInstalled(app));
    environment.selection().selectApp(current->bundleIdentifier);
    // Opened, never toggled closed: the confirmation this reports must be on screen.
    if (environment.expandedTool() != EdgeTool::appData)
        environment.toggleTool(EdgeTool::appData);
    model->requestReset(false);
    if (!model->pendingPlan())
        co_return Result::failed(QStringLiteral("Couldn't prepare a reset plan."));
    co_return Result::requiresConfirmation(EdgeTool::appData);
}

// MARK: quick input

// The copy of one field kind, or the clear when there is no kind.
QCoro::Task<Result> runQuickInput(CommandContext context, std::optional<QuickInputFieldKind> kind,
                                  CommandEnvironmentProviding& environment)
{
    QuickInputViewModel& model = environment.quickInput();
    QuickInputOutcome outcome;
    if (kind) {
        auto copying = model.copyField(*kind);
        outcome = co_await copying;
    } else {
        auto clearing = model.clearSimulatorClipboard();
        outcome = co_await clearing;
    }
    if (const QuickInputError* error = outcome.error())
        co_return Result::failed(error->message());
    // The open panel already shows the outcome; otherwise it is opened to show it, and never
    // toggled shut when it was opened while the copy ran.
    if (context.activeTool == EdgeTool::quickInput)
        co_return Result::completed();
    if (environment.expandedTool() != EdgeTool::quickInput)
        environment.toggleTool(EdgeTool::quickInput);
    co_return Result::openedTool(EdgeTool::quickInput);
}

// Whether a copy of the kind can run; of several reasons against it, the first in this order.
CommandAvailability copyAvailability(const CommandContext& context, QuickInputFieldKind kind)
{
    using E = QuickInputError;
    if (!context.selectedSimulatorUDID)
        return CommandAvailability::unavailable(QuickInputError(E::NoSimulatorSelected{}).message());
    if (!context.isSimulatorBooted)
        return CommandAvailability::unavailable(QuickInputError(E::SimulatorUnavailable{}).message());
    if (!context.quickInput.profileName)
        return CommandAvailability::unavailable(QuickInputError(E::NoProfileSelected{}).message());
    if (const auto found = context.quickInput.availability.constFind(kind);
        found != context.quickInput.availability.constEnd())
        return *found;
    return CommandAvailability::unavailable(QuickInputError(E::FieldMissing{kind}).message());
}

// MARK: workspaces

QCoro::Task<Result> runWorkspace(WorkspaceCommandSummary workspace, CommandEnvironmentProviding& environment)
{
    WorkspaceCommandsLink* workspaces = environment.workspaceCommands();
    if (!workspaces)
        co_return Result::failed(QStringLiteral("Workspaces are unavailable in this context."));
    const bool exists =
        std::ranges::any_of(workspaces->commandWorkspaces(), [&](const auto& w) { return w.id == workspace.id; });
    if (!exists)
        co_return Result::unavailable(QStringLiteral("This Workspace no longer exists."));
    auto opening = workspaces->openWorkspace(workspace.id, environment);
    const std::optional<WorkspaceCommandOpenResult> result = co_await opening;
    if (!result)
        co_return Result::failed(QStringLiteral("Couldn't open this Workspace."));
    if (!result->didOpen)
        co_return Result::failed(WorkspaceBlockingReason::paletteMessage(result->blockingReason));
    co_return Result::openedTool(result->targetTool.value_or(EdgeTool::workspaces));
}

} // namespace

QList<CommandEntry> navigationEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    for (const EdgeTool tool : allEdgeTools) {
        if (!isAvailable(tool))
            continue;
        std::optional<QString> subtitle;
        if (tool == EdgeTool::recording && context.recording == CommandRecordingAvailability::active)
            subtitle = QStringLiteral("Recording in progress");
        list << makeEntry(
            {.id = {QStringLiteral("navigation.") + rawValue(tool)},
             .title = QStringLiteral("Open ") + quorvel::title(tool),
             .subtitle = subtitle,
             .category = CommandCategory::navigation,
             .symbolName = symbolName(tool),
             .aliases = paletteAliases(tool),
             .isDestructive = false,
             .availability = CommandAvailability::available()},
            [tool](CommandEnvironmentProviding& environment) { return runNavigation(tool, environment); });
    }
    return list;
}

QList<CommandEntry> simulatorEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    const auto simulatorAction = [&](QString id, QString title, QString symbol, QStringList aliases) {
        return CommandAction{.id = {std::move(id)},
                             .title = std::move(title),
                             .subtitle = context.selectedSimulatorName,
                             .category = CommandCategory::simulator,
                             .symbolName = std::move(symbol),
                             .aliases = std::move(aliases),
                             .isDestructive = false,
                             .availability = bootedRule(context)};
    };
    if (context.hasScreenshotTool)
        list << makeEntry(
            simulatorAction(QStringLiteral("simulator.screenshot"), QStringLiteral("Take Screenshot"),
                            QStringLiteral("camera.viewfinder"), {QStringLiteral("capture"), QStringLiteral("shot")}),
            [context](CommandEnvironmentProviding& environment) { return runScreenshot(context, environment); });
    if (context.hasRecordingTool) {
        if (context.recording == CommandRecordingAvailability::idle) {
            list << makeEntry(simulatorAction(QStringLiteral("recording.start"),
                                              QStringLiteral("Start Screen Recording"), QStringLiteral("record.circle"),
                                              {QStringLiteral("record")}),
                              [context](CommandEnvironmentProviding& environment) {
                                  return runStartRecording(context, environment);
                              });
        } else {
            // A recording can be stopped after the selection has moved: neither bound nor booted.
            list << makeEntry({.id = {QStringLiteral("recording.stop")},
                               .title = QStringLiteral("Stop Screen Recording"),
                               .subtitle = QStringLiteral("Finalizes and validates the recording"),
                               .category = CommandCategory::simulator,
                               .symbolName = QStringLiteral("stop.circle"),
                               .aliases = {QStringLiteral("record")},
                               .isDestructive = false,
                               .availability = CommandAvailability::available()},
                              [](CommandEnvironmentProviding& environment) { return runStopRecording(environment); });
        }
    }
    for (const auto& [appearance, name, symbol] :
         {std::tuple{SimulatorAppearance::dark, QStringLiteral("Dark"), QStringLiteral("moon.fill")},
          std::tuple{SimulatorAppearance::light, QStringLiteral("Light"), QStringLiteral("sun.max.fill")}}) {
        const SimulatorAppearance captured = appearance;
        list << makeEntry(simulatorAction(QStringLiteral("simulator.appearance.") + rawValue(appearance),
                                          name + QStringLiteral(" Appearance"), symbol, {rawValue(appearance)}),
                          [context, captured](CommandEnvironmentProviding& environment) {
                              return runAppearance(context, captured, environment);
                          });
    }
    list << makeEntry(
        simulatorAction(QStringLiteral("simulator.location.clear"), QStringLiteral("Clear Location"),
                        QStringLiteral("location.slash"), {}),
        [context](CommandEnvironmentProviding& environment) { return runClearLocation(context, environment); });
    for (const LocationPreset& preset : context.locationPresets)
        list << makeEntry(simulatorAction(QStringLiteral("simulator.location.preset:") + uuidKey(preset.id),
                                          QStringLiteral("Set Location — ") + preset.label,
                                          QStringLiteral("location.fill"), {}),
                          [context, preset](CommandEnvironmentProviding& environment) {
                              return runPreset(context, preset, environment);
                          });
    return list;
}

QList<CommandEntry> appEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    if (!context.isSimulatorBooted || !context.hasAppsTool)
        return list;
    for (const SimulatorApp& app : context.installedApps) {
        for (const auto& [command, base, verb, symbol] :
             {std::tuple{AppCommand::launch, QStringLiteral("app.launch:"), QStringLiteral("Launch "),
                         QStringLiteral("play.fill")},
              std::tuple{AppCommand::terminate, QStringLiteral("app.terminate:"), QStringLiteral("Terminate "),
                         QStringLiteral("stop.fill")}}) {
            const AppCommand captured = command;
            list << makeEntry({.id = {base + app.bundleIdentifier},
                               .title = verb + label(app),
                               .subtitle = context.selectedSimulatorName,
                               .category = CommandCategory::app,
                               .symbolName = symbol,
                               .aliases = {app.bundleIdentifier},
                               .isDestructive = false,
                               .availability = CommandAvailability::available()},
                              [app, captured](CommandEnvironmentProviding& environment) {
                                  return runAppCommand(app, captured, environment);
                              });
        }
    }
    return list;
}

QList<CommandEntry> fileEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    if (!context.isSimulatorBooted || !context.hasAppsTool)
        return list;
    for (const SimulatorApp& app : context.installedApps) {
        const auto run = [app](CommandEnvironmentProviding& environment) {
            return runAppCommand(app, AppCommand::openSandbox, environment);
        };
        list << makeEntry({.id = {QStringLiteral("files.openSandbox:") + app.bundleIdentifier},
                           .title = QStringLiteral("Open Sandbox — ") + label(app),
                           .subtitle = context.selectedSimulatorName,
                           .category = CommandCategory::files,
                           .symbolName = QStringLiteral("shippingbox"),
                           .aliases = {app.bundleIdentifier},
                           .isDestructive = false,
                           .availability = CommandAvailability::available()},
                          run);
        list << makeEntry({.id = {QStringLiteral("files.inspectData:") + app.bundleIdentifier},
                           .title = QStringLiteral("Inspect Data — ") + label(app),
                           .subtitle = QStringLiteral("Choose a file in Sandbox to inspect"),
                           .category = CommandCategory::files,
                           .symbolName = QStringLiteral("doc.text.magnifyingglass"),
                           .aliases = {app.bundleIdentifier, QStringLiteral("sqlite"), QStringLiteral("plist"),
                                       QStringLiteral("userdefaults")},
                           .isDestructive = false,
                           .availability = CommandAvailability::available()},
                          run);
    }
    return list;
}

QList<CommandEntry> deepLinkEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    for (const DeepLinkFavorite& favorite : context.deepLinkFavorites)
        list << makeEntry({.id = {QStringLiteral("development.deepLink:") + uuidKey(favorite.id)},
                           .title = QStringLiteral("Open Deep Link — ") + favorite.label.value_or(favorite.urlString),
                           .subtitle = context.selectedSimulatorName,
                           .category = CommandCategory::development,
                           .symbolName = QStringLiteral("link"),
                           .aliases = {},
                           .isDestructive = false,
                           .availability = bootedRule(context)},
                          [context, favorite](CommandEnvironmentProviding& environment) {
                              return runDeepLink(context, favorite, environment);
                          });
    return list;
}

QList<CommandEntry> scenarioEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    if (!context.hasScenariosTool)
        return list;
    for (const ScenarioCommandSummary& scenario : context.scenarios)
        list << makeEntry(
            {.id = {QStringLiteral("testing.scenario.run:") + uuidKey(scenario.id)},
             .title = QStringLiteral("Run Scenario — ") + scenario.name,
             .subtitle = context.selectedSimulatorName,
             .category = CommandCategory::testing,
             .symbolName = QStringLiteral("list.bullet.rectangle"),
             .aliases = {},
             .isDestructive = scenario.resetsAppData,
             .availability = CommandAvailability::available()},
            [scenario](CommandEnvironmentProviding& environment) { return runScenario(scenario, environment); });
    return list;
}

QList<CommandEntry> resetAppDataEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    if (!context.isSimulatorBooted || !context.hasAppDataTool)
        return list;
    for (const SimulatorApp& app : context.installedApps) {
        if (app.kind != SimulatorAppKind::user || app.isRemovable == false)
            continue;
        list << makeEntry(
            {.id = {QStringLiteral("testing.resetAppData:") + app.bundleIdentifier},
             .title = QStringLiteral("Reset App Data — ") + label(app),
             .subtitle = context.selectedSimulatorName,
             .category = CommandCategory::testing,
             .symbolName = QStringLiteral("arrow.counterclockwise"),
             .aliases = {},
             .isDestructive = true,
             .availability = CommandAvailability::available()},
            [app](CommandEnvironmentProviding& environment) { return runResetAppData(app, environment); });
    }
    return list;
}

QList<CommandEntry> quickInputEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    QStringList subtitleParts;
    if (context.quickInput.profileName)
        subtitleParts << *context.quickInput.profileName;
    if (context.selectedSimulatorName)
        subtitleParts << *context.selectedSimulatorName;
    const std::optional<QString> subtitle =
        subtitleParts.isEmpty() ? std::nullopt : std::optional(subtitleParts.join(QStringLiteral(" \u00B7 ")));
    using Kind = QuickInputFieldKind;
    for (const Kind kind : {Kind::email, Kind::username, Kind::password, Kind::phone, Kind::otp}) {
        QStringList aliases{QStringLiteral("quick input"), QStringLiteral("paste"), QStringLiteral("clipboard")};
        if (kind == Kind::otp)
            aliases << QStringLiteral("code") << QStringLiteral("one-time");
        list << makeEntry({.id = {QStringLiteral("quickInput.copy.") + rawValue(kind)},
                           .title = QStringLiteral("Copy ") + quorvel::title(kind),
                           .subtitle = subtitle,
                           .category = CommandCategory::testing,
                           .symbolName = symbolName(kind),
                           .aliases = aliases,
                           .isDestructive = false,
                           .availability = copyAvailability(context, kind)},
                          [context, kind](CommandEnvironmentProviding& environment) {
                              return runQuickInput(context, kind, environment);
                          });
    }
    list << makeEntry(
        {.id = {QStringLiteral("quickInput.clearClipboard")},
         .title = QStringLiteral("Clear Simulator Clipboard"),
         .subtitle = std::nullopt,
         .category = CommandCategory::testing,
         .symbolName = QStringLiteral("clipboard"),
         .aliases = {QStringLiteral("quick input"), QStringLiteral("pasteboard")},
         .isDestructive = false,
         .availability = context.quickInput.canClear
             ? CommandAvailability::available()
             : CommandAvailability::unavailable(QuickInputError(QuickInputError::NothingToClear{}).message())},
        [context](CommandEnvironmentProviding& environment) {
            return runQuickInput(context, std::nullopt, environment);
        });
    return list;
}

QList<CommandEntry> workspaceEntries(const CommandContext& context)
{
    QList<CommandEntry> list;
    if (!context.hasWorkspacesTool)
        return list;
    for (const WorkspaceCommandSummary& workspace : context.workspaces)
        list << makeEntry(
            {.id = {QStringLiteral("workspace.open:") + uuidKey(workspace.id)},
             .title = QStringLiteral("Open Workspace — ") + workspace.name,
             .subtitle = workspace.targetSummary.isEmpty() ? std::nullopt : std::optional(workspace.targetSummary),
             .category = CommandCategory::navigation,
             .symbolName = QStringLiteral("square.stack.3d.up"),
             .aliases = {QStringLiteral("ws"), QStringLiteral("workspace")},
             .isDestructive = false,
             .availability = CommandAvailability::available()},
            [workspace](CommandEnvironmentProviding& environment) { return runWorkspace(workspace, environment); });
    return list;
}

QList<CommandEntry> entries(const CommandContext& context)
{
    // The palette's own sections and those the tools added, each at its place in the list.
    std::vector<std::pair<int, std::function<QList<CommandEntry>()>>> sections;
    for (const auto& [order, source] :
         {std::pair{CommandOrder::navigation, &navigationEntries}, std::pair{CommandOrder::capture, &simulatorEntries},
          std::pair{CommandOrder::apps, &appEntries}, std::pair{CommandOrder::files, &fileEntries},
          std::pair{CommandOrder::deepLinks, &deepLinkEntries}, std::pair{CommandOrder::scenarios, &scenarioEntries},
          std::pair{CommandOrder::resetAppData, &resetAppDataEntries},
          std::pair{CommandOrder::quickInput, &quickInputEntries},
          std::pair{CommandOrder::workspaces, &workspaceEntries}})
        sections.emplace_back(order, [&context, source] { return source(context); });
    if (context.tools)
        for (auto& [order, source] : context.tools->commandSources<SharedCommandContext, CommandEntry>())
            sections.emplace_back(order, [&context, source] { return source(context); });
    std::ranges::stable_sort(sections, {}, [](const auto& section) { return section.first; });
    QList<CommandEntry> list;
    for (const auto& [order, section] : sections)
        list << section();
    // Commands about the selected simulator are refused once the selection has moved; navigation,
    // workspaces, stopping a recording and clearing what was copied (to whichever simulator) are
    // not tied to one simulator.
    for (CommandEntry& entry : list) {
        if (entry.action.category == CommandCategory::navigation || entry.action.id.raw == u"recording.stop"
            || entry.action.id.raw == u"quickInput.clearClipboard")
            continue;
        entry.boundSimulatorUDID = context.selectedSimulatorUDID;
    }
    return list;
}

} // namespace quorvel::CommandCatalog

namespace quorvel {

QString WorkspaceBlockingReason::paletteMessage(const std::optional<WorkspaceBlockingReason>& reason)
{
    if (!reason)
        return QStringLiteral("This Workspace couldn't be opened.");
    if (const auto* ambiguous = std::get_if<AmbiguousSimulator>(&reason->value))
        return QString::number(ambiguous->matchCount) + QStringLiteral(" Simulators match “") + ambiguous->name
            + QStringLiteral("”. Open the Workspace to choose one.");
    if (const auto* conflicting = std::get_if<ConflictingOperation>(&reason->value))
        return conflicting->reason;
    return QStringLiteral("No matching Simulator could be found.");
}

} // namespace quorvel
