/*
 * Offers each favourite as a palette command and opens its URL through the Open URL tool's model.
 * Entries are built from a snapshot of the context and the favourites, while running one goes back
 * to the model for the favourite's present state. The outcome is taken from the model's state once
 * the open has finished.
 */
#include "tools/deep-links/DeepLinkCommands.h"

#include "tools/ToolCommands.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"

#include <algorithm>

namespace quorvel::DeepLinkCommands {
namespace {

using Result = CommandExecutionResult;

QCoro::Task<Result> runDeepLink(SharedCommandContext context, DeepLinkFavorite favorite,
                                ToolModelGetter<DeepLinkLauncherViewModel> getModel)
{
    // The context is the copy taken when the entry was built, so this tests the boot state known
    // at that time.
    if (!context.isSimulatorBooted)
        co_return Result::unavailable(noBootedSimulatorReason(context));
    DeepLinkLauncherViewModel* model = getModel ? getModel() : nullptr;
    if (!model)
        co_return Result::unavailable(toolUnavailableReason(EdgeTool::openURL));
    // Matched by id alone: a favourite whose URL or label was edited after the entry was built is
    // still found, and its new URL is opened.
    const auto current =
        std::ranges::find_if(model->favorites(), [&](const DeepLinkFavorite& f) { return f.id == favorite.id; });
    if (current == model->favorites().end())
        co_return Result::unavailable(QStringLiteral("This favorite no longer exists."));
    // The favourite as it is now replaces whatever the Open URL field held.
    const QString url = current->urlString;
    model->setUrlInput(url);
    auto opening = model->openCurrentURL(url);
    co_await opening;
    // The model reports through its state, not through a return value. A state other than Failure
    // counts as completed.
    if (const auto* failure = model->state().as<DeepLinkOpenState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::completed();
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<DeepLinkFavorite>& favorites,
                            ToolModelGetter<DeepLinkLauncherViewModel> model)
{
    QList<CommandEntry> list;
    // The action captures context, favourite and getter by value, as it can run long after this
    // function's references are gone.
    for (const DeepLinkFavorite& favorite : favorites)
        list << makeCommandEntry(
            {.id = {QStringLiteral("development.deepLink:") + commandEntityKey(favorite.id)},
             .title = QStringLiteral("Open Deep Link — ") + favorite.label.value_or(favorite.urlString),
             .subtitle = context.selectedSimulatorName,
             .category = CommandCategory::development,
             .symbolName = QStringLiteral("link"),
             .aliases = {},
             .isDestructive = false,
             .availability = bootedAvailability(context)},
            [context, favorite, model](CommandEnvironmentProviding&) { return runDeepLink(context, favorite, model); });
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<DeepLinkLauncherViewModel> model)
{
    addToolCommands(
        registry, EdgeTool::openURL, CommandOrder::deepLinks, model,
        [](const DeepLinkLauncherViewModel& current) { return current.favorites(); }, &entries);
}

} // namespace quorvel::DeepLinkCommands
