#pragma once

#include "tools/workspaces/Workspace.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

// The JSON form of one workspace item: members named after the fields, optional ones left out
// when absent, UUIDs upper case (either case read), dates as seconds since 2001-01-01 UTC.
// Reading is strict about kinds (a fraction is no integer, ISO text is no date) and takes a null
// in an optional member as absent; members it does not know are ignored.
namespace WorkspaceCoding {

nlohmann::json encode(const Workspace& workspace);
// Nothing when the item is unreadable as a whole.
std::optional<Workspace> decode(const nlohmann::json& item);

} // namespace WorkspaceCoding

} // namespace quorvel
