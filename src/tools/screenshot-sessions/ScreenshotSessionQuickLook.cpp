/*
 * Shows capture files in the shared preview panel through a source object that holds the items to
 * preview. setItems() turns file paths into preview items, hands them to the source and updates a
 * panel that is already on screen, while toggle() hands them over again before it switches the
 * panel. File contents come from readCapture(), which the constructor installs as the source's
 * reader.
 */
#include "tools/screenshot-sessions/ScreenshotSessionQuickLook.h"

#include "ui-kit/SandboxPreviewPanel.h"
#include "ui-kit/SandboxQuickLookController.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// A capture file, read as itself (never through a link) and only when it is a regular file.
std::expected<SandboxFileSystemService::PreviewContent, SandboxError> readCapture(const SandboxPreviewItem& item,
                                                                                  std::int64_t maximumBytes)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer. The type is
    // checked on the open descriptor, so it belongs to the very file that is read below, even if
    // the path is replaced meanwhile.
    const int fd = ::open(QFile::encodeName(item.url).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info { };
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return std::unexpected(SandboxError::ItemNotFound{item.relativePath});
    }
    SandboxFileSystemService::PreviewContent content{
        .item = {.name = item.relativePath,
                 .relativePath = item.relativePath,
                 .kind = SandboxItemKind::file,
                 .size = std::int64_t(info.st_size),
                 .modificationDate = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec),
                 .isSymbolicLink = false},
        .bytes = std::nullopt};
    // A larger file is no error: it returns its details with no bytes. A file exactly at the limit
    // is still read.
    if (info.st_size <= maximumBytes) {
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype filled = 0;
        // read() may deliver less than asked, so it is repeated until the size from fstat() is
        // reached. If a file of 100 bytes has shrunk to 60, the loop ends at end of file and
        // truncate() drops the 40 bytes never filled.
        while (filled < bytes.size()) {
            const ssize_t read = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                break;
            filled += read;
        }
        bytes.truncate(filled);
        content.bytes = std::move(bytes);
    }
    ::close(fd);
    return content;
}

bool previewOnScreen()
{
    return SandboxPreviewPanel::sharedPreviewPanelExists() && SandboxPreviewPanel::sharedPreviewPanel().isVisible();
}

} // namespace

// The preview reads an item beneath its folder, never through a link: a capture's folder is
// its container.
QList<SandboxPreviewItem> ScreenshotSessionQuickLook::previewItems() const
{
    QList<SandboxPreviewItem> items;
    for (const QString& file : m_items) {
        const QFileInfo info(file);
        // For /shots/a.png the container is /shots and the relative path a.png.
        items.append({.containerURL = info.path(),
                      .relativePath = info.fileName(),
                      .url = file,
                      .title = m_titleOf ? m_titleOf(file) : QString()});
    }
    return items;
}

ScreenshotSessionQuickLook::ScreenshotSessionQuickLook() : m_source(std::make_unique<SandboxQuickLookController>())
{
    m_source->setPreviewReader(&readCapture);
}

ScreenshotSessionQuickLook::~ScreenshotSessionQuickLook() = default;

void ScreenshotSessionQuickLook::setItems(QStringList items)
{
    m_items = std::move(items);
    m_source->setPreviewItems(previewItems());
    if (!previewOnScreen())
        return;
    // An empty list leaves nothing to show, so the panel is closed instead of reloaded.
    if (m_items.isEmpty())
        closeQuickLookPanelIfVisible();
    else
        SandboxPreviewPanel::sharedPreviewPanel().reloadData();
}

void ScreenshotSessionQuickLook::toggle()
{
    // Rebuilt here so that titles are asked for again each time.
    m_source->setPreviewItems(previewItems());
    m_source->togglePreviewPanel();
}

std::optional<QString> ScreenshotSessionQuickLook::previewItem(int index) const
{
    if (index < 0 || index >= m_items.size())
        return std::nullopt;
    return m_items[index];
}

} // namespace quorvel
