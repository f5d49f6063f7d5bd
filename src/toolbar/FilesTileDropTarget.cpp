/*
 * Turns drags over the Files tile into panel openings and file hand-offs, and ignores the other
 * tiles. A drop opens the panel at once and passes the URLs on in a scheduled task, while a hover
 * arms a delayed opening. Both tasks hold a QPointer, so they do nothing once the target is
 * destroyed.
 */
#include "toolbar/FilesTileDropTarget.h"

#include "platform/Observed.h"
#include "toolbar/ToolPanelOpening.h"

#include <QPointer>

namespace quorvel {

FilesTileDropTarget::FilesTileDropTarget(ToolPanelOpening& panels, Actions actions, ToolbarScheduler scheduler,
                                         QObject* parent)
    : QObject(parent), m_panels(panels), m_actions(std::move(actions)), m_scheduler(std::move(scheduler))
{ }

bool FilesTileDropTarget::drop(EdgeTool tool, const QList<QUrl>& urls)
{
    if (tool != EdgeTool::files)
        return false;
    // An open Files panel stays open; another tool's panel gives way.
    if (m_panels.expandedTool() != EdgeTool::files)
        m_panels.toggleTool(EdgeTool::files);
    QPointer<FilesTileDropTarget> self(this);
    m_scheduler.schedule(0, [self, urls] {
        if (self && self->m_actions.addDroppedFiles)
            self->m_actions.addDroppedFiles(urls);
    });
    return true;
}

void FilesTileDropTarget::setTargeted(EdgeTool tool, bool targeted)
{
    if (tool != EdgeTool::files)
        return;
    setObserved(this, m_isDropTargeted, targeted, &FilesTileDropTarget::isDropTargetedChanged);
    // Any change of targeting cancels a pending open.
    const std::uint64_t generation = ++m_hoverGeneration;
    m_hoverOpenPending = targeted;
    if (!targeted)
        return;
    QPointer<FilesTileDropTarget> self(this);
    // Entering, leaving and entering again within the delay leaves two tasks in flight, with
    // generations 1 and 3; just the one that matches the counter, 3, may act.
    m_scheduler.schedule(hoverOpenDelay, [self, generation] {
        if (!self || self->m_hoverGeneration != generation)
            return;
        self->m_hoverOpenPending = false;
        // An unset callback counts as not showing Files, so the toggle goes ahead.
        const bool showsFiles = self->m_actions.showsFilesPanel && self->m_actions.showsFilesPanel();
        if (!showsFiles)
            self->m_panels.toggleTool(EdgeTool::files);
    });
}

} // namespace quorvel

#include "moc_FilesTileDropTarget.cpp"
