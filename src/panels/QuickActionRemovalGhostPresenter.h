#pragma once

#include "panels/PanelSettings.h"
#include "panels/PassiveGhostPanel.h"
#include "platform/Geometry.h"

#include <QMetaObject>

#include <functional>
#include <memory>

namespace quorvel {

class EdgeToolbarState;

// Shows the floating ghost of a Quick Actions cell being dragged out of the island, centred on the
// pointer, for as long as the toolbar state holds a ghost. Main thread only.
class QuickActionRemovalGhostPresenter {
public:
    static constexpr double side = 64;

    // toScreen maps a point of the toolbar panel's space (origin top left, y down) to the screen.
    QuickActionRemovalGhostPresenter(EdgeToolbarState& review, PanelPresentation presentation,
                                     std::function<Point(Point)> toScreen);
    ~QuickActionRemovalGhostPresenter();
    QuickActionRemovalGhostPresenter(const QuickActionRemovalGhostPresenter&) = delete;
    QuickActionRemovalGhostPresenter& operator=(const QuickActionRemovalGhostPresenter&) = delete;

    // Brings the window in line with the toolbar state's ghost.
    void update();

    PassiveGhostPanel* window() const { return m_window.get(); }

private:
    EdgeToolbarState& m_review;
    PanelPresentation m_presentation;
    std::function<Point(Point)> m_toScreen;
    std::unique_ptr<PassiveGhostPanel> m_window;
    QMetaObject::Connection m_ghostObserver;
};

} // namespace quorvel
