/*
 * Builds three commands, one per fixed payload, that send a test notification through the Push
 * tool's own view model. add() hands entries() to the registry. entries() stores a template and
 * the model getter in each command, so the model is looked up when the command runs, not when the
 * list is built. runPush() then loads the payload, awaits the model's send and turns the state it
 * leaves into the command's result.
 */
#include "tools/push-privacy/PushCommands.h"
#include "platform/ShownName.h"

#include "selection/SharedTargetSelection.h"
#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"
#include "tools/push-privacy/PushSenderViewModel.h"

namespace quorvel::PushCommands {
namespace {

using Result = CommandExecutionResult;

// The template and the getter are taken by value, so the coroutine keeps its own copies across the
// await. The environment is a reference and is read before that point.
QCoro::Task<Result> runPush(PushTemplate pushTemplate, ToolModelGetter<PushSenderViewModel> getModel,
                            CommandEnvironmentProviding& environment)
{
    // Asked again at run time, since the app can be removed between listing the command and
    // running it.
    if (!environment.selection().isSelectedAppInstalled())
        co_return Result::unavailable(QStringLiteral("The selected app is no longer installed."));
    PushSenderViewModel* found = getModel ? getModel() : nullptr;
    if (!found)
        co_return Result::unavailable(toolUnavailableReason(EdgeTool::push));
    PushSenderViewModel& model = *found;
    // A send that runs keeps its payload and state; this one then reports how that send ends.
    if (!model.state().isSending()) {
        // This replaces the text shown in the tool's editor, and the reset to Idle drops an
        // earlier Failure, which could otherwise be read below as the result of this send.
        model.setPayloadInput(payload(pushTemplate));
        model.setState(PushSendState::Idle{});
    }
    auto sending = model.send();
    co_await sending;
    // The outcome is taken from the model's state, not from the awaited task.
    if (const auto* failure = model.state().as<PushSendState::Failure>())
        co_return Result::failed(failure->error.message());
    co_return Result::completed();
}

} // namespace

// The title is also part of the command's id in entries(), so a new wording gives the command a
// new identity.
QString title(PushTemplate pushTemplate)
{
    switch (pushTemplate) {
    case PushTemplate::basicAlert:
        return QStringLiteral("Basic Alert");
    case PushTemplate::badge:
        return QStringLiteral("Badge");
    case PushTemplate::silentBackground:
        return QStringLiteral("Silent / Background");
    }
    return {};
}

// These texts match payloadTemplate() in PushPreset.cpp byte for byte but are a separate copy;
// change both to keep them alike.
QString payload(PushTemplate pushTemplate)
{
    switch (pushTemplate) {
    case PushTemplate::basicAlert:
        return QStringLiteral("{\n  \"aps\": {\n    \"alert\": {\n      \"title\": \"Quorvel\",\n"
                              "      \"body\": \"Test notification\"\n    },\n    \"sound\": \"default\"\n  }\n}");
    case PushTemplate::badge:
        return QStringLiteral("{\n  \"aps\": {\n    \"badge\": 1\n  }\n}");
    case PushTemplate::silentBackground:
        return QStringLiteral("{\n  \"aps\": {\n    \"content-available\": 1\n  }\n}");
    }
    return {};
}

QList<CommandEntry> entries(const SharedCommandContext& context, ToolModelGetter<PushSenderViewModel> model)
{
    QList<CommandEntry> list;
    // The commands are left out here, not listed as unavailable, which is why the availability
    // below can be a constant.
    if (!context.isSimulatorBooted || !context.pushTargetIsInstalled)
        return list;
    // Stays unset when no app is selected; all three entries share it.
    std::optional<QString> subtitle;
    if (const std::optional<SimulatorApp>& app = context.selectedApp)
        subtitle = shownName(app->label());
    for (const PushTemplate pushTemplate :
         {PushTemplate::basicAlert, PushTemplate::badge, PushTemplate::silentBackground})
        list << makeCommandEntry({.id = {QStringLiteral("development.push:") + title(pushTemplate)},
                                  .title = QStringLiteral("Send Push — ") + title(pushTemplate),
                                  .subtitle = subtitle,
                                  .category = CommandCategory::development,
                                  .symbolName = QStringLiteral("paperplane"),
                                  .aliases = {},
                                  .isDestructive = false,
                                  .availability = CommandAvailability::available()},
                                 [pushTemplate, model](CommandEnvironmentProviding& environment) {
                                     return runPush(pushTemplate, model, environment);
                                 });
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<PushSenderViewModel> model)
{
    addToolCommands(registry, EdgeTool::push, CommandOrder::push, model, &entries, ToolCommandsListed::always);
}

} // namespace quorvel::PushCommands
