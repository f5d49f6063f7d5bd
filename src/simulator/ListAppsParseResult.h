#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimulatorApp.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <expected>
#include <optional>

namespace quorvel {

class PlistValue;

// What one `simctl listapps` output holds.
struct ListAppsParseResult {
    QList<SimulatorApp> apps; // sorted by bundle identifier, code-point order
    int unreadableEntryCount = 0; // entries that are not dictionaries or have no identifier
    QStringList duplicateBundleIdentifiers; // once per further occurrence, in visiting order
    bool operator==(const ListAppsParseResult&) const = default;
};

// Reads a listing in any property-list format; fails only with decodingFailed.
std::expected<ListAppsParseResult, ProcessRunnerError> parseListAppsOutput(const QByteArray& bytes);

// The value readers applied to every key of an entry. A boolean is a number here, as in the
// property-list model simctl's output comes from.
std::optional<QString> plistStringValue(const PlistValue* value);
bool plistBoolValue(const PlistValue* value);

// The apps a picker shows: non-system apps (all apps when only system apps are listed),
// developer apps first, then by name in the user's locale, case-insensitively.
QList<SimulatorApp> visibleApps(const QList<SimulatorApp>& apps);

} // namespace quorvel
