/*
 * Maps each case of a session failure to the sentence shown for it, by visiting the variant the
 * error holds.
 */
#include "tools/screenshot-sessions/ScreenshotSessionError.h"

namespace quorvel {

QString ScreenshotSessionError::message() const
{
    // One overload for each case of the variant: std::visit does not compile when a new case has
    // no overload here.
    struct Message {
        QString operator()(const ExportFailed& failed) const
        {
            // ExportFailed{3, 5} reads "Exported 3 of 5 screenshots. The rest couldn't be copied."
            return QStringLiteral("Exported %1 of %2 screenshots. The rest couldn't be copied.")
                .arg(failed.exported)
                .arg(failed.total);
        }
        QString operator()(const NoSimulatorSelected&) const
        {
            return QStringLiteral("Select a booted simulator first.");
        }
        QString operator()(const SimulatorNotBooted&) const
        {
            return QStringLiteral("The selected simulator is no longer booted.");
        }
        QString operator()(const StorageUnavailable&) const
        {
            return QStringLiteral("Quorvel couldn't save the session's screenshots.");
        }
        QString operator()(const InsufficientDiskSpace&) const
        {
            return QStringLiteral("The disk is almost full. Free up space to keep capturing.");
        }
        QString operator()(const CaptureFailed&) const
        {
            return QStringLiteral("The simulator screen couldn't be captured.");
        }
        QString operator()(const CaptureLimitReached&) const
        {
            // The number is part of the text and the case carries none, so a changed limit needs
            // this sentence changed with it.
            return QStringLiteral("This session reached its limit of 300 screenshots.");
        }
        QString operator()(const ExportDestinationUnavailable&) const
        {
            return QStringLiteral("The export folder is unavailable. Choose another folder.");
        }
        // Passed on as it is, even when empty; the gallery's footer has its own sentence for an
        // empty message.
        QString operator()(const SimulatorStateUnknown& unknown) const { return unknown.reason; }
    };
    return std::visit(Message{}, value);
}

} // namespace quorvel
