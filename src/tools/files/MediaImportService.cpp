/*
 * Decides from a file's extension whether it counts as media, and imports it into a simulator with
 * simctl's addmedia. An import first stages a copy on a worker, then runs simctl on that copy,
 * removes it, and finally turns the process result into success or a FileBridgeError. The
 * cancellation token reaches both the staging and the process.
 */
#include "tools/files/MediaImportService.h"

#include "tools/files/DocumentDeliveryService.h"
#include "tools/files/FolderCopier.h"

#include "platform/BackgroundWork.h"
#include "platform/WorkFolders.h"

#include "simulator/SimulatorAppError.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <memory>

namespace quorvel {

namespace {

QCoro::Task<std::expected<void, FileBridgeError>> importTask(SimctlClient simctl, QString stagingRoot, DroppedFile file,
                                                             QString simulatorUDID, std::stop_token cancel)
{
    using E = FileBridgeError;
    // The copy is made on a worker, which the caller's cancellation reaches.
    auto workStop = std::make_shared<std::stop_source>();
    // If `cancel` was already stopped, this callback runs at once, so the worker starts with a
    // stopped token.
    std::stop_callback forward(cancel, [workStop] { workStop->request_stop(); });
    auto staging = runInBackground<std::expected<StagedDocument, FileBridgeError>>(
        [stagingRoot, file, token = workStop->get_token()]() -> std::expected<StagedDocument, FileBridgeError> {
            QString root = stagingRoot;
            // An empty staging root selects a folder under the temporary root, looked up on the
            // worker.
            if (root.isEmpty()) {
                const auto temporary = StandardFolders::temporaryRoot();
                if (!temporary)
                    return std::unexpected(FileBridgeError(FileBridgeError::DestinationUnavailable{QString()}));
                root = *temporary + QStringLiteral("/QuorvelMedia");
            }
            return DocumentDeliveryService::stageIn(root, file, &DocumentDeliveryService::fileSize, token);
        });
    const auto staged = co_await staging;
    if (!staged)
        co_return std::unexpected(staged.error());
    const QString path = staged->url;
    auto running = simctl.run({QStringLiteral("addmedia"), simulatorUDID, path}, cancel);
    const ProcessRunner::Result output = co_await running;
    // simctl has copied it into the library, or failed: the staged copy has done its work.
    removeItemQuietly(staged->sessionDirectory);
    WorkFolders::release(staged->sessionDirectory);
    // An error here means the run itself gave no result, unlike a simctl that ran and failed. The
    // clean-up stands above these checks so that each outcome passes through it.
    if (!output)
        co_return std::unexpected(E(E::SimctlFailed{output.error().message()}));
    if (output->succeeded())
        co_return std::expected<void, FileBridgeError>{};
    if (output->terminatedBySignal)
        co_return std::unexpected(
            E(E::SimctlFailed{QStringLiteral("simctl was terminated by ") + output->terminationText()}));
    // Only simctl's refusal of the file itself (an invalid argument) is about its type; a device
    // that is not booted or any other failure is told in simctl's own words.
    const auto found = DocumentDeliveryService::parseErrorDomainAndCode(QString::fromUtf8(output->stderrData));
    if (found && found->first == QLatin1String("NSPOSIXErrorDomain") && found->second == 22)
        co_return std::unexpected(E(E::MediaTypeUnsupported{QFileInfo(path).fileName()}));
    // With blank error output the exit status stands in, as in "addmedia failed (exit 1)".
    const QString reason = output->stderrData.trimmed().isEmpty()
        ? QStringLiteral("addmedia failed (exit %1)").arg(output->terminationStatus)
        : cleanedDiagnostic(output->stderrData);
    co_return std::unexpected(E(E::SimctlFailed{reason}));
}

} // namespace

bool MediaImportService::canImport(const DroppedFile& file)
{
    if (file.isFolder() || file.fileExtension.isEmpty())
        return false;
    // Matches a made-up name by extension, so the file itself is not opened. "png" maps to
    // image/png and is accepted, "txt" maps to text/plain and is refused, and an unknown extension
    // yields the default type, refused below.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + file.fileExtension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    return type.name().startsWith(QLatin1String("image/")) || type.name().startsWith(QLatin1String("video/"));
}

QCoro::Task<std::expected<void, FileBridgeError>>
MediaImportService::importMedia(DroppedFile file, QString simulatorUDID, std::stop_token cancel) const
{
    // The coroutine is a free function that takes its arguments by value, so it keeps its own
    // copies while suspended and does not reach back into this service.
    return importTask(simctl, stagingRoot, std::move(file), std::move(simulatorUDID), std::move(cancel));
}

} // namespace quorvel
