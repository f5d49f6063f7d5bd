#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class SandboxQuickLookController;
struct SandboxPreviewItem;

// What the gallery previews: the chosen capture files, fed to the program's one preview window.
// Main thread only.
class ScreenshotSessionQuickLook {
public:
    ScreenshotSessionQuickLook();
    ~ScreenshotSessionQuickLook();

    const QStringList& items() const { return m_items; }
    // Replaces the items; a preview on screen shows the new ones, or closes when there are none.
    void setItems(QStringList items);
    // Opens the preview on the items; closes it when it is open or there is nothing to show.
    void toggle();
    // The name the preview window shows for an item (the capture's name rather than its file's).
    void setTitleOfItem(std::function<QString(const QString& item)> title) { m_titleOf = std::move(title); }

    int numberOfPreviewItems() const { return int(m_items.size()); }
    // The file at an index; nothing outside the list.
    std::optional<QString> previewItem(int index) const;

    // The preview window's source while the gallery controls it.
    SandboxQuickLookController& source() const { return *m_source; }

private:
    QList<SandboxPreviewItem> previewItems() const;

    QStringList m_items;
    std::function<QString(const QString& item)> m_titleOf;
    std::unique_ptr<SandboxQuickLookController> m_source;
};

} // namespace quorvel
