/*
 * Copies the chosen captures of a session into a newly made folder inside the destination. The
 * destination is checked first, then the captures are picked in session order, the folder is made,
 * and the files are copied one by one under free names. Each copy is compared with its source by
 * size, and the first failure ends the export with the number of copies made so far.
 */
#include "tools/screenshot-sessions/ScreenshotSessionExporter.h"

#include "tools/screenshot-sessions/ScreenshotSessionsLog.h"

#include "platform/SplitFileName.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace quorvel {

namespace {

// lstat does not follow links, so a symbolic link counts as no regular file and has no size here.
std::optional<qint64> sizeOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

// "Name", then "Name 2", "Name 3"… until nothing of that name is in `folder`.
QString freeFolderName(const QString& folder, const QString& name)
{
    // With "Trip" and "Trip 2" already there, the loop stops at "Trip 3".
    QString candidate = name;
    for (int number = 2; FileHelpers::exists(folder + u'/' + candidate); ++number)
        candidate = name + u' ' + QString::number(number);
    return candidate;
}

// "Home.png", then "Home 2.png", "Home 3.png"…
QString freeFileName(const QString& folder, const QString& name)
{
    if (!FileHelpers::exists(folder + u'/' + name))
        return name;
    const auto [stem, extension] = splitFileName(name);
    for (int number = 2;; ++number) {
        QString candidate = stem + u' ' + QString::number(number);
        if (!extension.isEmpty())
            candidate += u'.' + extension;
        if (!FileHelpers::exists(folder + u'/' + candidate))
            return candidate;
    }
}

} // namespace

std::expected<ScreenshotSessionExportResult, ScreenshotSessionError>
ScreenshotSessionExporter::exportCaptures(const ScreenshotSession& session, const std::optional<QSet<QUuid>>& captureIDs,
                                          const QString& destination) const
{
    // stat follows links, unlike sizeOf(): a link to a folder is accepted as the destination.
    struct stat info { };
    if (destination.isEmpty() || ::stat(QFile::encodeName(destination).constData(), &info) != 0
        || !S_ISDIR(info.st_mode))
        return std::unexpected(ScreenshotSessionError::ExportDestinationUnavailable{});

    // Each capture is paired with its position in the whole session, not in the selection:
    // exporting only the third capture still passes 2 to exportFileName(). The pointers refer into
    // `session`, which must stay unchanged until the loop ends.
    QList<std::pair<const ScreenshotSessionCapture*, qsizetype>> selected;
    for (qsizetype position = 0; position < session.captures.size(); ++position) {
        const ScreenshotSessionCapture& capture = session.captures[position];
        if (!captureIDs || captureIDs->contains(capture.id))
            selected.append({&capture, position});
    }

    const QString folder = destination + u'/' + freeFolderName(destination, session.exportFolderName());
    // mkdir fails when the folder exists by now, so an export does not mix its files into a folder
    // made since the name was picked.
    if (!QDir().mkdir(folder))
        return std::unexpected(ScreenshotSessionError::ExportDestinationUnavailable{});

    ScreenshotSessionExportResult result{.folder = folder, .files = {}};
    const QString captures = store.capturesFolder(session.id);
    for (const auto& [capture, position] : selected) {
        const QString source = captures + u'/' + capture->fileName;
        const QString target = folder + u'/' + freeFileName(folder, capture->exportFileName(position));
        // QFile::copy does not overwrite: a target that appeared in the meantime makes it fail.
        const bool copied = QFile::copy(source, target);
        const auto copySize = copied ? sizeOf(target) : std::nullopt;
        const auto sourceSize = copied ? sizeOf(source) : std::nullopt;
        if (!copied || !copySize || !sourceSize || *copySize != *sourceSize) {
            qCWarning(screenshotSessionsLog) << "Could not export" << source << "to" << target;
            // Removes the incomplete copy, so the files left in the folder are the ones counted in
            // the error.
            if (copied || FileHelpers::exists(target))
                QFile::remove(target);
            // When the third of five copies fails, this reports 2 of 5.
            return std::unexpected(ScreenshotSessionError::ExportFailed{
                .exported = result.files.size(), .total = static_cast<std::int64_t>(selected.size())});
        }
        result.files.append(target);
    }
    return result;
}

} // namespace quorvel
