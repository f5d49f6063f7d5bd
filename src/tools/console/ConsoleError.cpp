/*
 * Turns a Console error into text, in a short form for the user and a longer one for the log. Both
 * forms read the variant that the error wraps. The log form starts from the user's sentence and
 * appends a reason or an exit status where the case carries one, so a change of wording shows in
 * both.
 */
#include "tools/console/ConsoleError.h"

namespace quorvel {

QString ConsoleError::message() const
{
    // One overload per case and no generic fallback: a case added to the variant without a text
    // here stops std::visit from compiling.
    struct Texts {
        QString operator()(const ProcessLaunchFailed&) const { return QStringLiteral("Couldn't start the log stream."); }
        QString operator()(const ProcessExited&) const { return QStringLiteral("The log stream stopped unexpectedly."); }
        QString operator()(const ExportFailed&) const { return QStringLiteral("Export failed."); }
        QString operator()(const NoSimulatorSelected&) const { return QStringLiteral("Select a simulator first."); }
        QString operator()(const SimulatorNotBooted&) const
        {
            return QStringLiteral("The selected simulator is no longer booted.");
        }
        QString operator()(const StaleAppSelection&) const
        {
            return QStringLiteral("The selected app is no longer installed on this simulator.");
        }
        QString operator()(const StreamAlreadyRunning&) const { return QStringLiteral("A log stream is already running."); }
        QString operator()(const StreamNotRunning&) const { return QStringLiteral("No log stream is running."); }
        QString operator()(const MalformedConfiguration&) const
        {
            return QStringLiteral("Couldn't build a valid log stream command.");
        }
        QString operator()(const ClipboardFailed&) const { return QStringLiteral("Couldn't copy logs to the clipboard."); }
        // Here the carried reason is itself the sentence the user reads, so logText has nothing to
        // append to it.
        QString operator()(const SimulatorStateUnknown& e) const { return e.reason; }
    };
    return std::visit(Texts{}, value);
}

QString ConsoleError::logText() const
{
    if (const auto* failed = as<ProcessLaunchFailed>())
        return message() + QLatin1Char(' ') + failed->reason;
    // bySignal decides how status is labelled: 9 ends the text with "(signal 9)" when it is set
    // and with "(exit 9)" when it is not.
    if (const auto* exited = as<ProcessExited>())
        return message() + (exited->bySignal ? QStringLiteral(" (signal ") : QStringLiteral(" (exit "))
            + QString::number(exited->status) + QLatin1Char(')');
    if (const auto* failed = as<ExportFailed>())
        return message() + QLatin1Char(' ') + failed->reason;
    return message();
}

} // namespace quorvel
