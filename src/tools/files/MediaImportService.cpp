#include "tools/files/MediaImportService.h"

#include "tools/files/DocumentDeliveryService.h"

#include "simulator/SimulatorAppError.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace quorvel {

namespace {

QCoro::Task<std::expected<void, FileBridgeError>> importTask(SimctlClient simctl, QString path, QString simulatorUDID,
                                                             std::stop_token cancel)
{
    using E = FileBridgeError;
    auto running = simctl.run({QStringLiteral("addmedia"), simulatorUDID, path}, cancel);
    const ProcessRunner::Result output = co_await running;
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
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + file.fileExtension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    return type.name().startsWith(QLatin1String("image/")) || type.name().startsWith(QLatin1String("video/"));
}

QCoro::Task<std::expected<void, FileBridgeError>> MediaImportService::importMedia(QString path, QString simulatorUDID,
                                                                                  std::stop_token cancel) const
{
    return importTask(simctl, std::move(path), std::move(simulatorUDID), std::move(cancel));
}

} // namespace quorvel
