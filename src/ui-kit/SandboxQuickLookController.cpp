/*
 * Keeps the list of items to preview and connects it to the one shared preview panel, which takes
 * its items from whichever controller is its data source. Toggling claims the panel, reloads it
 * and then shows it, while the host widget swaps the list and refreshes a panel already on screen.
 * Because asking for the shared panel creates it, the code first checks that it exists, except
 * when it is about to open it.
 */
#include "ui-kit/SandboxQuickLookController.h"

#include "ui-kit/SandboxPreviewPanel.h"

#include <QTimer>

namespace quorvel {

SandboxQuickLookController::SandboxQuickLookController(QObject* parent) : QObject(parent)
{ }

SandboxQuickLookController::~SandboxQuickLookController()
{
    // The check keeps a controller that never opened a preview from creating the window during its
    // own destruction.
    if (SandboxPreviewPanel::sharedPreviewPanelExists())
        endPreviewPanelControl(SandboxPreviewPanel::sharedPreviewPanel());
}

std::optional<SandboxPreviewItem> SandboxQuickLookController::previewItem(int index) const
{
    if (index < 0 || index >= m_previewItems.size())
        return std::nullopt;
    return m_previewItems[index];
}

void SandboxQuickLookController::beginPreviewPanelControl(SandboxPreviewPanel& panel)
{
    panel.setDataSource(this);
}

void SandboxQuickLookController::endPreviewPanelControl(SandboxPreviewPanel& panel)
{
    // Another controller may have claimed the panel since, so only the current source clears the
    // link.
    if (panel.dataSource() == this)
        panel.setDataSource(nullptr);
}

void SandboxQuickLookController::togglePreviewPanel()
{
    if (m_previewItems.isEmpty()) {
        closeQuickLookPanelIfVisible();
        return;
    }
    if (SandboxPreviewPanel::sharedPreviewPanelExists() && SandboxPreviewPanel::sharedPreviewPanel().isVisible()) {
        closeQuickLookPanelIfVisible();
        return;
    }
    SandboxPreviewPanel& panel = SandboxPreviewPanel::sharedPreviewPanel();
    // The source must be set before the reload, which shows the first item of whatever source the
    // panel then has.
    beginPreviewPanelControl(panel);
    panel.reloadData();
    panel.makeKeyAndOrderFront();
}

SandboxQuickLookHost::SandboxQuickLookHost(std::optional<SandboxPreviewItem> previewURL,
                                           std::function<void(SandboxQuickLookController*)> onControllerReady,
                                           QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_controller = new SandboxQuickLookController(this);
    m_controller->setPreviewItems(previewList(previewURL));
    // The page hears of the controller after its current update, never during it.
    QTimer::singleShot(0, this, [this, ready = std::move(onControllerReady)] {
        if (ready)
            ready(m_controller);
    });
}

QList<SandboxPreviewItem> SandboxQuickLookHost::previewList(const std::optional<SandboxPreviewItem>& previewURL)
{
    return previewURL ? QList<SandboxPreviewItem>{*previewURL} : QList<SandboxPreviewItem>{};
}

void SandboxQuickLookHost::setPreviewURL(std::optional<SandboxPreviewItem> previewURL)
{
    QList<SandboxPreviewItem> items = previewList(previewURL);
    // The comparison covers every field of the item, so setting an unchanged one does not reload
    // an open preview.
    if (items == m_controller->previewItems())
        return;
    // Taken before the list is moved from on the next line.
    const bool empty = items.isEmpty();
    m_controller->setPreviewItems(std::move(items));
    // With no window on screen the new list simply waits in the controller for the next toggle.
    if (!SandboxPreviewPanel::sharedPreviewPanelExists() || !SandboxPreviewPanel::sharedPreviewPanel().isVisible())
        return;
    if (empty)
        closeQuickLookPanelIfVisible();
    else
        SandboxPreviewPanel::sharedPreviewPanel().reloadData();
}

void closeQuickLookPanelIfVisible()
{
    if (!SandboxPreviewPanel::sharedPreviewPanelExists())
        return;
    SandboxPreviewPanel& panel = SandboxPreviewPanel::sharedPreviewPanel();
    if (panel.isVisible())
        panel.orderOut();
}

} // namespace quorvel

#include "moc_SandboxQuickLookController.cpp"
