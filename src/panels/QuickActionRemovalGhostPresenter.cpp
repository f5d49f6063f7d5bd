/*
 * Keeps one ghost window in step with the toolbar state. Each removalGhostChanged signal runs
 * update(), which creates the window when a ghost appears, moves it while the ghost stays and
 * destroys it once the ghost is gone.
 */
#include "QuickActionRemovalGhostPresenter.h"

#include "panels/EdgePanelPositioner.h"
#include "panels/QuickActionRemovalGhostView.h"
#include "panels/ToolPanelController.h"
#include "toolbar/EdgeToolbarState.h"

#include <QVBoxLayout>

namespace quorvel {

QuickActionRemovalGhostPresenter::QuickActionRemovalGhostPresenter(EdgeToolbarState& review,
                                                                   PanelPresentation presentation,
                                                                   std::function<Point(Point)> toScreen)
    : m_review(review), m_presentation(presentation), m_toScreen(std::move(toScreen))
{
    // Disconnected when the presenter goes, so the handler never outlives it.
    m_ghostObserver = QObject::connect(&m_review, &EdgeToolbarState::removalGhostChanged, [this] { update(); });
}

QuickActionRemovalGhostPresenter::~QuickActionRemovalGhostPresenter()
{
    QObject::disconnect(m_ghostObserver);
}

void QuickActionRemovalGhostPresenter::update()
{
    const auto& ghost = m_review.removalGhost();
    if (!ghost) {
        if (m_window)
            m_window->hide();
        m_window.reset();
        return;
    }
    const Point pointer = m_toScreen(ghost->location);
    // Taking off half the side centres the window: a pointer at (500, 300) gives the origin (468,
    // 268).
    const Point origin = roundedPoint(Point{pointer.x - side / 2, pointer.y - side / 2});
    if (m_window) {
        // Pointer steps that round to the same origin need no move.
        if (panelFrame(m_window.get()).origin != origin)
            setPanelOrigin(m_window.get(), origin);
        return;
    }
    m_window = makeRemovalGhostPanel(origin, m_presentation);
    m_window->setWindowTitle(QStringLiteral("Quorvel Quick Action Ghost"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // The layout makes the window the view's parent, so resetting m_window deletes the view too.
    layout->addWidget(new QuickActionRemovalGhostView(m_review));
    m_window->show();
}

} // namespace quorvel
