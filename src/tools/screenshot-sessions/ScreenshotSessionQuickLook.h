#pragma once

#include <QStringList>

#include <memory>
#include <optional>

namespace quorvel {

class SandboxQuickLookController;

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

    int numberOfPreviewItems() const { return int(m_items.size()); }
    // The file at an index; nothing outside the list.
    std::optional<QString> previewItem(int index) const;

    // The preview window's source while the gallery controls it.
    SandboxQuickLookController& source() const { return *m_source; }

private:
    QStringList m_items;
    std::unique_ptr<SandboxQuickLookController> m_source;
};

} // namespace quorvel
