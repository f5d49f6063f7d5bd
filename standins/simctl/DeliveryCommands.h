#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

#include <QStringList>

namespace quorvel::standin {

// openurl and addmedia: items handed to the device itself.
namespace DeliveryCommands {

CommandResult openUrl(const StandinState& state, const QStringList& arguments);
CommandResult addMedia(const StandinState& state, const QStringList& arguments);

bool isMediaFile(const QString& fileName);

} // namespace DeliveryCommands
} // namespace quorvel::standin
