/*
 * Gets screen images from a simulator by running its screenshot command and reading the file the
 * command leaves. Observation produces a small frame for watching the screen, capture writes a PNG
 * where the caller wants it, and comparisonFrame reduces such a capture to a frame, using a
 * display mask kept per pixel size. The coroutines work on copies of the runner, paths and shared
 * mask cache, so they do not depend on the source staying alive. Temporary files go into one
 * folder per source, made at first use and removed by removeObservationDirectory.
 */
#include "tools/screenshot-sessions/SimctlDisplaySource.h"

#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/ScreenshotSessionStore.h"
#include "tools/screenshot-sessions/ScreenshotSessionsLog.h"

#include "platform/RemoveItemIgnoringErrors.h"

#include "platform/BackgroundWork.h"
#include "platform/FileHelpers.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"
#include "simulator/SimctlClient.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString observationFileName = QStringLiteral("observation.jpg");
const QString maskFileName = QStringLiteral("mask.png");

// Every command of the source ends after its own time-out.
SimctlRunner withTimeout(SimctlRunner run, double seconds)
{
    // The limit overwrites whatever time-out the request already carried. Wrapping the runner once
    // in the constructor covers observation, capture and mask commands alike.
    return [run = std::move(run), seconds](ProcessRequest request, std::stop_token stop) {
        request.timeout = seconds;
        return run(std::move(request), std::move(stop));
    };
}

QStringList screenshotArguments(const QString& udid, const QStringList& options, const QString& file)
{
    // The options must stand before the file, giving for example: io, the udid, screenshot,
    // --type=png, the file.
    return QStringList{QStringLiteral("io"), udid, QStringLiteral("screenshot")} + options + QStringList{file};
}

// A command's outcome as the source reads it: only the exit status and the file it leaves count.
std::expected<void, DisplaySourceError> commandOutcome(const ProcessRunner::Result& result, const QString& file,
                                                       const std::stop_token& stop)
{
    // No result means the command did not run to its end. That counts as a cancellation if the
    // runner says so or a stop was requested; anything else, such as a time-out, is a failed
    // capture.
    if (!result) {
        if (result.error().is<ProcessRunnerError::Cancelled>() || stop.stop_requested())
            return std::unexpected(DisplaySourceError::Cancelled{});
        return std::unexpected(DisplaySourceError::CaptureFailed{});
    }
    // A stop requested after the command has finished does not undo a success. Exit status 0
    // without a file is still a failure.
    if (!result->succeeded() || !FileHelpers::exists(file))
        return std::unexpected(DisplaySourceError::CaptureFailed{});
    return {};
}

std::expected<void, QString> makeObservationFolder(const QString& folder, bool belowPrivateRoot)
{
    // The root is looked up on every call, before the hold is tested, so a root that has become
    // unusable is reported even for a folder already held.
    if (belowPrivateRoot) {
        const auto root = StandardFolders::temporaryRoot();
        if (!root)
            return std::unexpected(root.error().message());
        if (WorkFolders::isHeld(folder))
            return {};
        // Held while this run observes, so that only a run that has ended loses it to a clean-up.
        if (folder.startsWith(*root + u'/')) {
            // hold takes the path relative to the root, so the root and its slash are cut off:
            // with root /t/q, the folder /t/q/SessionObservation/X is passed as
            // SessionObservation/X.
            if (const auto held = WorkFolders::hold(*root, folder.mid(root->size() + 1)); !held)
                return std::unexpected(held.error());
            return {};
        }
    }
    // Reached for a folder given by the caller, and for one that does not lie below the present
    // root. Neither is held.
    if (const auto made = ScreenshotSessionStore::createDirectory(folder); !made)
        return std::unexpected(made.error().message());
    return {};
}

QCoro::Task<std::expected<VisualFrame, DisplaySourceError>> observe(SimctlRunner run, QString folder,
                                                                    bool belowPrivateRoot, QString udid,
                                                                    std::stop_token stop)
{
    // The parameters are taken by value because they must last across the awaits below, when the
    // caller's own may be gone.
    if (const auto made = makeObservationFolder(folder, belowPrivateRoot); !made)
        co_return std::unexpected(DisplaySourceError::FolderUnavailable{made.error()});
    // The name is fixed, so every observation of a source writes to the same path, and one should
    // finish reading before the next begins.
    const QString file = folder + u'/' + observationFileName;
    auto running = SimctlClient{run}.run(
        screenshotArguments(udid, {QStringLiteral("--type=jpeg"), QStringLiteral("--mask=black")}, file), stop);
    const ProcessRunner::Result result = co_await running;
    if (const auto outcome = commandOutcome(result, file, stop); !outcome)
        co_return std::unexpected(outcome.error());
    // Reading and shrinking the image happens on a worker, so the awaiting thread stays free. An
    // image that cannot be decoded is reported as a failed capture.
    auto decoding = runInBackground<std::optional<VisualFrame>>(
        [file] { return VisualFrame::fromFile(file, VisualFrame::thumbnailSize); });
    std::optional<VisualFrame> frame = co_await decoding;
    if (!frame)
        co_return std::unexpected(DisplaySourceError::CaptureFailed{});
    co_return std::move(*frame);
}

QCoro::Task<std::expected<void, DisplaySourceError>> capture(SimctlRunner run, QString udid,
                                                             QString file, std::stop_token stop)
{
    // No mask option is passed here, and the file's folder is not made: it must exist before the
    // call.
    auto running = SimctlClient{run}.run(screenshotArguments(udid, {QStringLiteral("--type=png")}, file), stop);
    const ProcessRunner::Result result = co_await running;
    co_return commandOutcome(result, file, stop);
}

// The screen shape as the simulator tool draws it into a PNG's alpha channel. Every failure,
// a stop included, is no mask; the file never outlives the call.
QCoro::Task<std::optional<DisplayMask>> fetchDisplayMask(SimctlRunner run, QString folder,
                                                         bool belowPrivateRoot, QString udid, std::stop_token stop)
{
    if (!makeObservationFolder(folder, belowPrivateRoot))
        co_return std::nullopt;
    const QString file = folder + u'/' + maskFileName;
    auto running = SimctlClient{run}.run(
        screenshotArguments(udid, {QStringLiteral("--type=png"), QStringLiteral("--mask=alpha")}, file), stop);
    const ProcessRunner::Result result = co_await running;
    std::optional<DisplayMask> mask;
    // The outcome is tested directly instead of through commandOutcome, since the caller needs no
    // reason for a missing mask.
    if (result && result->succeeded() && FileHelpers::exists(file)) {
        auto decoding = runInBackground<std::optional<DisplayMask>>([file] { return DisplayMask::fromFile(file); });
        mask = co_await decoding;
    }
    // Removed only after the worker has finished reading, and also when the command failed, as it
    // may have left a partial file.
    QFile::remove(file);
    co_return mask;
}

} // namespace

// An omitted directory marks the folder as the source's own, which makes makeObservationFolder
// check and hold it. Nothing is created on disk here.
SimctlDisplaySource::SimctlDisplaySource(SimctlRunner run, std::optional<QString> observationDirectory,
                                         double commandLimit)
    : m_run(withTimeout(std::move(run), commandLimit)), m_belowPrivateRoot(!observationDirectory)
{
    if (observationDirectory) {
        m_observationDirectory = *observationDirectory;
        return;
    }
    // When the private root is unusable now, the path still lies where it would be; the root is
    // checked again before the folder is made.
    QString root = observationRoot();
    // With a temporary path of /tmp and user id 501 this gives
    // /tmp/quorvel-501/SessionObservation.
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/quorvel-%1/SessionObservation").arg(::getuid());
    // The canonical UUID name keeps sources apart and is what removeStaleObservationDirectories
    // looks for; folders with other names are left alone by it.
    m_observationDirectory = root + u'/' + canonicalUUIDText(QUuid::createUuid());
}

QCoro::Task<std::expected<VisualFrame, DisplaySourceError>> SimctlDisplaySource::observeFrame(QString udid,
                                                                                              std::stop_token stop)
{
    // Not a coroutine itself: it hands copies of the members to observe, so the running task does
    // not touch the source again.
    return observe(m_run, m_observationDirectory, m_belowPrivateRoot, std::move(udid), std::move(stop));
}

QCoro::Task<std::expected<void, DisplaySourceError>> SimctlDisplaySource::captureScreenshot(QString udid, QString file,
                                                                                            std::stop_token stop)
{
    return capture(m_run, std::move(udid), std::move(file), std::move(stop));
}

QCoro::Task<std::optional<VisualFrame>> SimctlDisplaySource::comparisonFrame(QString file, QString udid,
                                                                             std::stop_token stop)
{
    // Copies only: the source may go away while the commands run.
    const std::shared_ptr<MaskCache> masks = m_masks;
    const SimctlRunner run = m_run;
    const QString folder = m_observationDirectory;
    const bool belowPrivateRoot = m_belowPrivateRoot;

    const auto size = imagePixelSize(file);
    if (!size)
        co_return std::nullopt;
    // Width comes first, so a 1000 by 2000 capture has the key 1000x2000 and its turned form,
    // 2000x1000, needs a mask of its own.
    const QString key = QStringLiteral("%1x%2").arg(size->width()).arg(size->height());
    std::optional<DisplayMask> mask;
    {
        // The lock covers only the lookup and must not be held across the await below, where the
        // coroutine may be suspended for as long as the command runs.
        const std::lock_guard guard(masks->lock);
        if (const auto found = masks->masks.constFind(key); found != masks->masks.cend())
            mask = *found;
    }
    // A failed fetch is not remembered, so the next capture of this size tries again. Two calls
    // that both miss each fetch a mask, and the later insert replaces the earlier one.
    if (!mask) {
        auto fetching = fetchDisplayMask(run, folder, belowPrivateRoot, udid, stop);
        std::optional<DisplayMask> fetched = co_await fetching;
        // A shape of another size belongs to another screen: neither kept nor used.
        if (fetched && fetched->width == size->width() && fetched->height == size->height()) {
            const std::lock_guard guard(masks->lock);
            // The insert copies the mask and so has to come before the move on the next line.
            masks->masks.insert(key, *fetched);
            mask = std::move(fetched);
        }
    }
    // The frame is built even without a mask, so a failed or stopped fetch does not end the call.
    // The lambda owns its file name and mask, as it runs on a worker.
    auto building = runInBackground<std::optional<VisualFrame>>([file, mask = std::move(mask)] {
        return VisualFrame::fromCapturedImage(file, mask, VisualFrame::thumbnailSize);
    });
    co_return co_await building;
}

void SimctlDisplaySource::removeObservationDirectory()
{
    // The folder is removed while still held, then released. The release matters for later use:
    // makeObservationFolder returns early for a held folder and would not make it again.
    removeItemIgnoringErrors(m_observationDirectory);
    WorkFolders::release(m_observationDirectory);
}

std::optional<DisplayMask> SimctlDisplaySource::cachedMask(const QString& key) const
{
    // The mask is copied out under the lock, so the caller's value is unaffected by later inserts.
    const std::lock_guard guard(m_masks->lock);
    if (const auto found = m_masks->masks.constFind(key); found != m_masks->masks.cend())
        return *found;
    return std::nullopt;
}

QString SimctlDisplaySource::observationRoot()
{
    const auto root = StandardFolders::temporaryRoot();
    if (!root) {
        qCWarning(screenshotSessionsLog) << "No private temporary folder:" << root.error().message();
        return {};
    }
    return *root + QStringLiteral("/SessionObservation");
}

void SimctlDisplaySource::removeStaleObservationDirectories(const QDateTime& now, const QString& root)
{
    // An empty root is what observationRoot returns on failure, and it ends the clean-up here.
    if (root.isEmpty() || FileHelpers::fileKind(root).value_or(FileKind::Missing) != FileKind::Directory)
        return;
    const QStringList names =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : names) {
        if (!uuidFromCanonicalText(name))
            continue;
        const QString entry = root + u'/' + name;
        // The entry's own change time, never that of what a link points to.
        QDateTime changed = now;
        // If lstat fails, the time stays at now, the age is 0 and the entry is kept.
        struct stat info { };
        if (::lstat(QFile::encodeName(entry).constData(), &info) == 0)
            changed = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
        // The age limit is in seconds and is converted to milliseconds. An entry exactly at the
        // limit stays, as does one dated in the future, whose age is negative.
        if (changed.msecsTo(now) > qint64(staleFolderAge * 1000))
            removeItemIgnoringErrors(entry);
    }
}

} // namespace quorvel
