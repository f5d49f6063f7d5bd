/*
 * Has simctl write one PNG into a temporary folder and describes the file only once it has passed
 * the checks. capture() moves through stages that each have their own error: simulator booted,
 * folder ready, process ended well, file present, image header readable. The constructor settles
 * the folder and whether the service owns it, and that flag goes along whenever the folder is
 * prepared or removed. A successful capture stays on disk until the caller removes it or the
 * folder goes.
 */
#include "tools/capture/ScreenshotCaptureService.h"

#include "tools/capture/CaptureFolders.h"

#include "platform/FileHelpers.h"
#include "simulator/SimctlClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUuid>

namespace quorvel {

ScreenshotCaptureService::ScreenshotCaptureService(SimctlRunner run, std::optional<QString> temporaryDirectory)
    : m_run(std::move(run)), m_ownsTemporaryDirectory(!temporaryDirectory)
{
    m_temporaryDirectory =
        temporaryDirectory ? *temporaryDirectory : newCaptureTemporaryDirectory(QStringLiteral("Screenshots"));
    // Whatever a passed-in folder holds is lost here, so it must be one used for captures alone.
    removeContentsOfDirectory(m_temporaryDirectory);
}

std::expected<void, QString> ScreenshotCaptureService::prepareTemporaryDirectory() const
{
    return prepareCaptureDirectory(m_temporaryDirectory, m_ownsTemporaryDirectory);
}

void ScreenshotCaptureService::removeTemporaryFile(const QUrl& file) const
{
    QFile::remove(file.toLocalFile());
}

void ScreenshotCaptureService::removeTemporaryDirectory() const
{
    removeCaptureDirectory(m_temporaryDirectory, m_ownsTemporaryDirectory);
}

std::optional<QSize> ScreenshotCaptureService::imagePixelSize(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size(); // from the header, without decoding the picture
    // QSize counts 0 as valid, so a size of 0 x 600 passes isValid() and is turned down by the
    // width check.
    if (!size.isValid() || size.width() < 1 || size.height() < 1)
        return std::nullopt;
    return size;
}

QCoro::Task<std::expected<ScreenshotCapture, ScreenshotError>>
ScreenshotCaptureService::capture(QString simulatorUDID, QString simulatorName, bool isBooted) const
{
    if (!isBooted)
        co_return std::unexpected(ScreenshotError::SimulatorNotBooted{});
    // Repeated for each capture, as the folder can disappear while the program runs.
    if (const auto prepared = prepareTemporaryDirectory(); !prepared)
        co_return std::unexpected(ScreenshotError::TemporaryLocationUnavailable{prepared.error()});

    // Everything the rest needs is copied: the service may go away while the child runs.
    const QString output = m_temporaryDirectory + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".png");
    const auto now = this->now;
    SimctlClient client(m_run);
    auto running = client.run({QStringLiteral("io"), simulatorUDID, QStringLiteral("screenshot"), output});
    const ProcessRunner::Result result = co_await running;

    // Comes before the general failure because its flag lets ScreenshotError::detail() show the
    // reason to the user.
    if (!result && result.error().isDescriptorShortage())
        co_return std::unexpected(ScreenshotError::SimctlFailed{ScreenshotError::tooManyFilesOpen(), true});
    if (!result)
        co_return std::unexpected(ScreenshotError::SimctlFailed{result.error().message()});
    if (!result->succeeded()) {
        // What simctl wrote to stderr is preferred; if that is blank, the status speaks, as in
        // "simctl exited with status 2."
        QString reason = ProcessRunner::diagnosticText(result->stderrData).trimmed();
        if (reason.isEmpty())
            reason = result->terminatedBySignal
                ? QStringLiteral("simctl was terminated by signal %1.").arg(result->terminationStatus)
                : QStringLiteral("simctl exited with status %1.").arg(result->terminationStatus);
        co_return std::unexpected(ScreenshotError::SimctlFailed{reason});
    }
    // A successful exit does not prove that a file was written. A lookup that fails counts as
    // missing too.
    if (FileHelpers::fileKind(output).value_or(FileKind::Missing) == FileKind::Missing)
        co_return std::unexpected(ScreenshotError::OutputMissing{});
    const auto size = imagePixelSize(output);
    if (!size) {
        // No ScreenshotCapture will carry this path to a caller, so the unreadable file has to be
        // deleted here.
        QFile::remove(output);
        co_return std::unexpected(ScreenshotError::InvalidImage{});
    }
    const QFileInfo info(output);
    co_return ScreenshotCapture{
        .id = QUuid::createUuid(),
        .simulatorUDID = simulatorUDID,
        .simulatorName = simulatorName,
        .capturedAt = now(),
        .temporaryURL = QUrl::fromLocalFile(output),
        .pixelWidth = size->width(),
        .pixelHeight = size->height(),
        .fileSize = info.exists() ? std::int64_t(info.size()) : 0,
    };
}

} // namespace quorvel
