/*
 * Resolves the folder that captures are saved in and creates it on demand. The kind supplies the
 * defaults key, the parent folder and the error, so one template serves both screenshots and
 * recordings. The path is looked up on each call and not kept, so a newly stored folder counts
 * from the next call on.
 */
#include "tools/capture/CaptureDestinationStore.h"

#include "tools/capture/CaptureLog.h"

#include "platform/FileHelpers.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

QString ScreenshotCaptureKind::defaultParentFolder()
{
    return StandardFolders::pictures();
}

QString RecordingCaptureKind::defaultParentFolder()
{
    return StandardFolders::movies();
}

template <typename Kind>
QUrl CaptureDestinationStore<Kind>::destinationURL() const
{
    if (m_defaults) {
        // The read can fail, the key can be unset, or the text can be empty; all three fall back
        // to the default folder.
        const auto stored = m_defaults->string(Kind::destinationKey());
        if (stored && *stored && !(*stored)->isEmpty())
            return QUrl::fromLocalFile(**stored);
    }
    return QUrl::fromLocalFile(Kind::defaultParentFolder() + QStringLiteral("/Quorvel"));
}

template <typename Kind>
std::expected<QUrl, typename Kind::Error> CaptureDestinationStore<Kind>::ensureDestination() const
{
    const QUrl folder = destinationURL();
    const QString path = folder.toLocalFile();
    // A link to a folder is a folder here, as the user sees it.
    const QFileInfo info(path);
    // exists() follows links and answers no for a dangling one, so fileKind is asked as well.
    // Whatever is present but is not a folder gives the error without trying mkpath.
    if (info.exists() || FileHelpers::fileKind(path).value_or(FileKind::Missing) != FileKind::Missing) {
        if (info.isDir())
            return folder;
        return std::unexpected(Kind::destinationUnavailable());
    }
    // A fresh QFileInfo is needed, because `info` may still hold what it learned before the folder
    // was made.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return std::unexpected(Kind::destinationUnavailable());
    return folder;
}

template <typename Kind>
void CaptureDestinationStore<Kind>::setDestinationPath(const QString& path) const
{
    if (!m_defaults)
        return;
    if (auto written = m_defaults->setString(Kind::destinationKey(), path); !written)
        qCWarning(captureLog) << "The save folder was not stored:" << written.error().message();
}

template class CaptureDestinationStore<ScreenshotCaptureKind>;
template class CaptureDestinationStore<RecordingCaptureKind>;

} // namespace quorvel
