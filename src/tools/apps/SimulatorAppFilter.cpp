/*
 * Turns the kind filter into its text and back, and decides which apps pass it. The way back tries
 * the listed cases one by one and compares their text, so each word is spelled in one place only.
 */
#include "tools/apps/SimulatorAppFilter.h"

namespace quorvel::SimulatorAppFilters {

QList<SimulatorAppFilter> allCases()
{
    return {SimulatorAppFilter::all, SimulatorAppFilter::user, SimulatorAppFilter::system};
}

QString rawValue(SimulatorAppFilter filter)
{
    switch (filter) {
    case SimulatorAppFilter::all:
        return QStringLiteral("All");
    case SimulatorAppFilter::user:
        return QStringLiteral("User");
    case SimulatorAppFilter::system:
        return QStringLiteral("System");
    }
    return {};
}

std::optional<SimulatorAppFilter> fromRawValue(const QString& text)
{
    // A case left out of allCases() is not found here, even when rawValue() has a text for it.
    for (const SimulatorAppFilter filter : allCases())
        if (rawValue(filter) == text)
            return filter;
    return std::nullopt;
}

bool keeps(SimulatorAppFilter filter, const SimulatorApp& app)
{
    switch (filter) {
    case SimulatorAppFilter::all:
        return true;
    case SimulatorAppFilter::user:
        return app.kind == SimulatorAppKind::user;
    case SimulatorAppFilter::system:
        return app.kind == SimulatorAppKind::system;
    }
    return false;
}

} // namespace quorvel::SimulatorAppFilters
