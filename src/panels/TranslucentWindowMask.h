#pragma once

#include <QObject>
#include <QRegion>

#include <functional>

class QWidget;

namespace quorvel {

// Cuts a translucent top-level window to what it draws while no compositing manager runs: without
// one, the clear parts of the window show black. The shape is what its children paint, read again
// after every repaint, so islands, cells, badges and ghosts all keep their outlines through their
// animations. With a compositor the window is left whole and translucent. Main thread only.
class TranslucentWindowMask : public QObject {
    Q_OBJECT
public:
    // composited answers whether a compositing manager runs now; call refresh() when that changes.
    TranslucentWindowMask(QWidget* window, std::function<bool()> composited);

    // Sets or clears the mask for the window as it draws now.
    void refresh();

    // What the window's children draw at least half opaque, in the window's coordinates.
    static QRegion drawnRegion(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();

    QWidget* m_window;
    std::function<bool()> m_composited;
    bool m_refreshScheduled = false;
};

// On X11, masks the panel whenever the X server has no compositing manager, following it as it
// comes and goes. Nothing elsewhere.
void maskWhileNotComposited(QWidget* window);

} // namespace quorvel
