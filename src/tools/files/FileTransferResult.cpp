/*
 * Turns a transfer's progress and per-file outcomes into short texts; the success count is worked
 * out afresh from the outcomes on each call.
 */
#include "tools/files/FileTransferResult.h"

#include <algorithm>

namespace quorvel {

QString FileTransferProgress::text() const
{
    // The filename is appended after the placeholders are filled, so a "%2" inside it stays as it
    // is.
    if (const auto* processing = as<Processing>())
        return QStringLiteral("Processing %1 of %2: ").arg(processing->fileIndex).arg(processing->totalFiles)
            + processing->filename;
    if (as<Preparing>())
        return QStringLiteral("Preparing\u2026");
    if (as<ResolvingContainer>())
        return QStringLiteral("Resolving app container\u2026");
    return QStringLiteral("Done");
}

int FileTransferResult::succeededCount() const
{
    return int(
        std::count_if(perFile.begin(), perFile.end(), [](const PerFile& entry) { return entry.outcome.isSuccess(); }));
}

QString FileTransferResult::summary() const
{
    const int total = int(perFile.size());
    const int ok = succeededCount();
    // An empty result fits neither whole case and reads "0 of 0 succeeded"; two successes in three
    // read "2 of 3 succeeded".
    if (total != 0 && ok == total)
        return FileBridgeActions::successSummary(action, total);
    if (total != 0 && ok == 0)
        return FileBridgeActions::failureSummary(action, total);
    return QStringLiteral("%1 of %2 succeeded").arg(ok).arg(total);
}

} // namespace quorvel
