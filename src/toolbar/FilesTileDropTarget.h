#pragma once

#include "toolbar/EdgeTool.h"
#include "toolbar/ToolbarScheduler.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace quorvel {

class ToolPanelOpening;

// The file drops of the tool column: only the Files tile takes them. Dropping opens the Files
// panel and hands the URLs to the Files tool; holding a drag over the tile for half a second opens
// the panel. One per column; main thread only.
class FilesTileDropTarget : public QObject {
    Q_OBJECT
public:
    static constexpr double hoverOpenDelay = 0.5;

    struct Actions {
        // Whether the tool panel shows the Files tool now.
        std::function<bool()> showsFilesPanel;
        // Hands dropped file URLs to the Files tool; runs after the drop has been answered.
        std::function<void(const QList<QUrl>&)> addDroppedFiles;
    };

    FilesTileDropTarget(ToolPanelOpening& panels, Actions actions,
                        ToolbarScheduler scheduler = ToolbarScheduler::live(), QObject* parent = nullptr);

    bool isDropTargeted() const { return m_isDropTargeted; }
    bool hoverOpenPending() const { return m_hoverOpenPending; }

    // The drop on a tile, with the received file URLs in order; true when accepted.
    bool drop(EdgeTool tool, const QList<QUrl>& urls);
    // A drag entered (true) or left (false) a tile.
    void setTargeted(EdgeTool tool, bool targeted);

signals:
    void isDropTargetedChanged();

private:
    ToolPanelOpening& m_panels;
    Actions m_actions;
    ToolbarScheduler m_scheduler;
    bool m_isDropTargeted = false;
    bool m_hoverOpenPending = false;
    std::uint64_t m_hoverGeneration = 0;
};

} // namespace quorvel
