/*
 * Builds the palette entries for installed apps and carries out the one that is chosen. The
 * entries are made from a snapshot of the context, and each one's closure keeps its own copy of
 * the app and of the model getter. When it runs, runAppCommand() looks the app up again and
 * fetches the model, awaits the action, then turns the model's outcome into the command's result.
 * add() registers the two builders, which share that path.
 */
#include "tools/apps/AppsCommands.h"
#include "platform/ShownName.h"

#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"
#include "tools/apps/AppsViewModel.h"

#include <tuple>

namespace quorvel::AppsCommands {
namespace {

using Result = CommandExecutionResult;

// What an entry does when run; it selects the model call and, for openSandbox, a different success
// result.
enum class AppCommand { launch, terminate, openSandbox };

QCoro::Task<Result> runAppCommand(SimulatorApp app, AppCommand command, ToolModelGetter<AppsViewModel> getModel,
                                  CommandEnvironmentProviding& environment)
{
    // The model is fetched only now, when the command runs, not when the entry was built. An empty
    // getter counts as no model.
    AppsViewModel* model = getModel ? getModel() : nullptr;
    // The captured app may be out of date by the time the entry is chosen. The lookup goes by
    // bundle identifier, and the calls below get the current record, for example with a new bundle
    // path.
    const std::optional<SimulatorApp> current = environment.listedApp(app.bundleIdentifier);
    // The reason is worded from the captured app, since there may be no current one. A missing
    // model ends the same way.
    if (!current || !model)
        co_return Result::unavailable(noLongerInstalledReason(app));
    // Each branch waits for its action to finish, because the outcome is read only after the
    // switch.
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
    // Only a Failure makes the command fail; no outcome, or one of another kind, falls through to
    // success.
    if (model->outcome()) {
        if (const auto* failure = model->outcome()->as<SimulatorAppOutcome::Failure>())
            co_return Result::failed(failure->error.message());
    }
    // Opening the sandbox names the tool that was opened, while launch and terminate just report
    // completion.
    co_return command == AppCommand::openSandbox ? Result::openedTool(EdgeTool::sandbox) : Result::completed();
}

} // namespace

QList<CommandEntry> appEntries(const SharedCommandContext& context, ToolModelGetter<AppsViewModel> model)
{
    QList<CommandEntry> list;
    if (!context.isSimulatorBooted)
        return list;
    for (const SimulatorApp& app : context.installedApps) {
        // One pass per command, so each app gets Launch and then Terminate. The identifier joins
        // prefix and bundle identifier: "app.launch:" and "com.example.notes" give
        // "app.launch:com.example.notes", which keeps the two entries of one app apart.
        for (const auto& [command, base, verb, symbol] :
             {std::tuple{AppCommand::launch, QStringLiteral("app.launch:"), QStringLiteral("Launch "),
                         QStringLiteral("play.fill")},
              std::tuple{AppCommand::terminate, QStringLiteral("app.terminate:"), QStringLiteral("Terminate "),
                         QStringLiteral("stop.fill")}}) {
            // A plain value for the closure to keep; command itself is a structured binding into
            // the loop's temporary tuples.
            const AppCommand captured = command;
            list << makeCommandEntry({.id = {base + app.bundleIdentifier},
                                      .title = verb + shownName(app.label()),
                                      .subtitle = context.selectedSimulatorName,
                                      .category = CommandCategory::app,
                                      .symbolName = symbol,
                                      .aliases = {app.bundleIdentifier},
                                      .isDestructive = false,
                                      .availability = CommandAvailability::available()},
                                     [app, captured, model](CommandEnvironmentProviding& environment) {
                                         return runAppCommand(app, captured, model, environment);
                                     });
        }
    }
    return list;
}

QList<CommandEntry> fileEntries(const SharedCommandContext& context, ToolModelGetter<AppsViewModel> model)
{
    QList<CommandEntry> list;
    if (!context.isSimulatorBooted)
        return list;
    for (const SimulatorApp& app : context.installedApps) {
        // Shared by both entries below: inspecting data also just opens the sandbox, and the
        // subtitle tells the user to pick a file there.
        const auto run = [app, model](CommandEnvironmentProviding& environment) {
            return runAppCommand(app, AppCommand::openSandbox, model, environment);
        };
        list << makeCommandEntry({.id = {QStringLiteral("files.openSandbox:") + app.bundleIdentifier},
                                  .title = QStringLiteral("Open Sandbox — ") + shownName(app.label()),
                                  .subtitle = context.selectedSimulatorName,
                                  .category = CommandCategory::files,
                                  .symbolName = QStringLiteral("shippingbox"),
                                  .aliases = {app.bundleIdentifier},
                                  .isDestructive = false,
                                  .availability = CommandAvailability::available()},
                                 run);
        list << makeCommandEntry({.id = {QStringLiteral("files.inspectData:") + app.bundleIdentifier},
                                  .title = QStringLiteral("Inspect Data — ") + shownName(app.label()),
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

void add(ToolRegistry& registry, ToolModelGetter<AppsViewModel> model)
{
    // Both groups belong to the apps tool and use the same model getter; only their order value
    // and builder differ.
    addToolCommands(registry, EdgeTool::apps, CommandOrder::apps, model, &appEntries);
    addToolCommands(registry, EdgeTool::apps, CommandOrder::files, model, &fileEntries);
}

} // namespace quorvel::AppsCommands
