#pragma once

#include "tools/CommandEntry.h"
#include "tools/SharedCommandContext.h"

#include <QList>

namespace quorvel {

class PushSenderViewModel;
class ToolRegistry;

// The palette's "Send Push" commands: one per fixed test notification, listed only with a booted
// simulator and an installed selected app.
namespace PushCommands {

enum class PushTemplate { basicAlert, badge, silentBackground };
QString title(PushTemplate pushTemplate);
QString payload(PushTemplate pushTemplate);

QList<CommandEntry> entries(const SharedCommandContext& context, ToolModelGetter<PushSenderViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<PushSenderViewModel> model);

} // namespace PushCommands
} // namespace quorvel
