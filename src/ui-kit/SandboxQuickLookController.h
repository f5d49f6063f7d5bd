#pragma once

#include "simulator/SandboxFileSystemService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

class SandboxPreviewPanel;

// What the preview shows: an item of a container, named by the container and its path there, so
// that the preview reads it from the container's folder and never through a link. `url` is the
// item's path as the browser resolved it.
struct SandboxPreviewItem {
    QString containerURL{};
    // The container as its browser holds it; the preview reads only through it.
    std::optional<ContainerRoot> container{};
    QString relativePath{};
    QString url{};
    // What the preview window is titled; the file's name when empty.
    QString title{};

    bool operator==(const SandboxPreviewItem&) const = default;
};

// The preview window's source while the browser controls it: the items to preview (in this
// program at most the selected one) and the command that opens or closes the window on them.
class SandboxQuickLookController : public QObject {
    Q_OBJECT
public:
    explicit SandboxQuickLookController(QObject* parent = nullptr);
    ~SandboxQuickLookController() override;

    const QList<SandboxPreviewItem>& previewItems() const { return m_previewItems; }
    void setPreviewItems(QList<SandboxPreviewItem> items) { m_previewItems = std::move(items); }
    int numberOfPreviewItems() const { return int(m_previewItems.size()); }
    // The item at an index, nothing outside the list.
    std::optional<SandboxPreviewItem> previewItem(int index) const;

    // The window takes its items from this controller between these two calls.
    void beginPreviewPanelControl(SandboxPreviewPanel& panel);
    void endPreviewPanelControl(SandboxPreviewPanel& panel);

    // Opens the window on the items, or closes it when it is open or there is nothing to show.
    void togglePreviewPanel();

    // How the window reads an item, on a worker thread; beneath its container when not set.
    using PreviewReader = std::function<std::expected<SandboxFileSystemService::PreviewContent, SandboxError>(
        const SandboxPreviewItem& item, std::int64_t maximumBytes)>;
    const PreviewReader& previewReader() const { return m_previewReader; }
    void setPreviewReader(PreviewReader reader) { m_previewReader = std::move(reader); }

private:
    QList<SandboxPreviewItem> m_previewItems;
    PreviewReader m_previewReader;
};

// The browser page's holder of the controller: an invisible widget that makes the controller,
// keeps its items in step with what the page wants previewed, and hands the controller to the
// page once the page's current update is over.
class SandboxQuickLookHost : public QWidget {
    Q_OBJECT
public:
    SandboxQuickLookHost(std::optional<SandboxPreviewItem> previewURL,
                         std::function<void(SandboxQuickLookController*)> onControllerReady, QWidget* parent = nullptr);

    SandboxQuickLookController* controller() const { return m_controller; }
    // Brings the controller's items in line; a visible window follows the change.
    void setPreviewURL(std::optional<SandboxPreviewItem> previewURL);

    static QList<SandboxPreviewItem> previewList(const std::optional<SandboxPreviewItem>& previewURL);

private:
    SandboxQuickLookController* m_controller = nullptr;
};

// Hides the shared preview window when it is on screen; never creates it just to close it.
void closeQuickLookPanelIfVisible();

} // namespace quorvel
