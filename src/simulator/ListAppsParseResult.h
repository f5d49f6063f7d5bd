#pragma once

#include "platform/BackgroundWork.h"
#include "process/ProcessRunner.h"
#include "simulator/SimulatorApp.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <QCoroTask>

#include <expected>
#include <functional>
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

// Whether reading or ordering a listing is worth a worker: a simulator may hold thousands of apps,
// whose listing takes the main thread a hundred milliseconds and more, while a listing of a
// hundred apps or so takes less than the worker's round trip.
inline bool isLongListing(const QByteArray& output)
{
    return output.size() > 64 * 1024;
}
inline bool isLongListing(const QList<SimulatorApp>& apps)
{
    return apps.size() > 100;
}

// The work on a listing: on a worker for a long one, at once otherwise.
template <typename T>
QCoro::Task<T> workOnListing(bool isLong, std::function<T()> work)
{
    if (!isLong)
        co_return work();
    co_return co_await runDiscardableInBackground<T>(std::move(work));
}

} // namespace quorvel
