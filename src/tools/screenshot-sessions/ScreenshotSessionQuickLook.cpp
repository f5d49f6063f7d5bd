#include "tools/screenshot-sessions/ScreenshotSessionQuickLook.h"

#include "tools/sandbox/SandboxPreviewPanel.h"
#include "tools/sandbox/SandboxQuickLookController.h"

#include <QFileInfo>

namespace quorvel {
namespace {

// The preview reads an item beneath its folder, never through a link: a capture's folder is
// its container.
QList<SandboxPreviewItem> previewItems(const QStringList& files)
{
    QList<SandboxPreviewItem> items;
    for (const QString& file : files) {
        const QFileInfo info(file);
        items.append({.containerURL = info.path(), .relativePath = info.fileName(), .url = file});
    }
    return items;
}

bool previewOnScreen()
{
    return SandboxPreviewPanel::sharedPreviewPanelExists() && SandboxPreviewPanel::sharedPreviewPanel().isVisible();
}

} // namespace

ScreenshotSessionQuickLook::ScreenshotSessionQuickLook() : m_source(std::make_unique<SandboxQuickLookController>())
{ }

ScreenshotSessionQuickLook::~ScreenshotSessionQuickLook() = default;

void ScreenshotSessionQuickLook::setItems(QStringList items)
{
    m_items = std::move(items);
    m_source->setPreviewItems(previewItems(m_items));
    if (!previewOnScreen())
        return;
    if (m_items.isEmpty())
        closeQuickLookPanelIfVisible();
    else
        SandboxPreviewPanel::sharedPreviewPanel().reloadData();
}

void ScreenshotSessionQuickLook::toggle()
{
    m_source->setPreviewItems(previewItems(m_items));
    m_source->togglePreviewPanel();
}

std::optional<QString> ScreenshotSessionQuickLook::previewItem(int index) const
{
    if (index < 0 || index >= m_items.size())
        return std::nullopt;
    return m_items[index];
}

} // namespace quorvel
