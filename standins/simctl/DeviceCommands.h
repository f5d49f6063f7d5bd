#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

#include <QStringList>

namespace quorvel::standin {

// list, create, boot, shutdown, erase, delete.
namespace DeviceCommands {

CommandResult list(const StandinState& state, const QStringList& arguments);
CommandResult create(const StandinState& state, const QStringList& arguments);
CommandResult boot(const StandinState& state, const QStringList& arguments);
CommandResult shutdown(const StandinState& state, const QStringList& arguments);
CommandResult erase(const StandinState& state, const QStringList& arguments);
CommandResult deleteDevice(const StandinState& state, const QStringList& arguments);

// The device list document of `list devices --json`.
QByteArray deviceListJson(const StandinState& state);

} // namespace DeviceCommands
} // namespace quorvel::standin
