/*
 * Turns a stream state into a short text for the log by visiting its variant.
 */
#include "tools/console/ConsoleStreamState.h"

namespace quorvel {

QString ConsoleStreamState::name() const
{
    // One overload per case: a case added to the variant without one here fails to compile. Only a
    // failure carries details, its error's log text.
    struct Names {
        QString operator()(const Failed& failed) const { return QStringLiteral("failed: ") + failed.error.logText(); }
        QString operator()(const Idle&) const { return QStringLiteral("idle"); }
        QString operator()(const Starting&) const { return QStringLiteral("starting"); }
        QString operator()(const Streaming&) const { return QStringLiteral("streaming"); }
        QString operator()(const Paused&) const { return QStringLiteral("paused"); }
        QString operator()(const Stopping&) const { return QStringLiteral("stopping"); }
        QString operator()(const Stopped&) const { return QStringLiteral("stopped"); }
    };
    return std::visit(Names{}, value);
}

} // namespace quorvel
