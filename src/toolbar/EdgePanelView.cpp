/*
 * Two nested widgets host the toolbar's island. The root view holds one island panel, which owns
 * the island widget and replaces it when the preferred presentation changes. Size flows down, each
 * level giving its child its whole rect, and the outline flows back up, each level shifting it by
 * its child's position. The constructor and the style signal both go through render(), the one
 * place where an island is created.
 */
#include "toolbar/EdgePanelView.h"

#include "toolbar/DynamicIslandPanel.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/SplitIslandPanel.h"
#include "toolbar/ToolbarEnvironment.h"

namespace quorvel {

EdgeToolbarIslandPanel::EdgeToolbarIslandPanel(ToolbarEnvironment& environment, EdgeToolbarState& review,
                                               QWidget* parent)
    : QWidget(parent), m_environment(environment), m_review(review), m_presentation(review.preferredStyle())
{
    setObjectName(QStringLiteral("edgeToolbarIslandPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&review, &EdgeToolbarState::preferredStyleChanged, this, [this] { render(); });
    render();
}

DynamicIslandPanel* EdgeToolbarIslandPanel::dynamicIsland() const
{
    return qobject_cast<DynamicIslandPanel*>(m_island.data());
}

SplitIslandPanel* EdgeToolbarIslandPanel::splitIsland() const
{
    return qobject_cast<SplitIslandPanel*>(m_island.data());
}

std::optional<QPainterPath> EdgeToolbarIslandPanel::islandOutline() const
{
    QPainterPath outline;
    if (const SplitIslandPanel* split = splitIsland()) {
        if (split->quickActionsIsland())
            return std::nullopt;
        outline = split->outline();
    } else if (const DynamicIslandPanel* dynamic = dynamicIsland()) {
        if (dynamic->quickActionsIsland())
            return std::nullopt;
        outline = dynamic->backgroundShape();
    } else {
        return std::nullopt;
    }
    return outline.translated(m_island->pos());
}

void EdgeToolbarIslandPanel::render()
{
    const EdgeToolbarPresentation wanted = m_review.preferredStyle();
    // The constructor has already set m_presentation to the preferred style, so on the first call
    // only the null m_island tells that an island still has to be built.
    if (m_island && wanted == m_presentation)
        return;
    m_presentation = wanted;
    if (m_island) {
        // deleteLater() keeps the old island alive until control is back in the event loop, so
        // code of its own that is still on the call stack can finish. Hiding it first keeps it
        // from being seen together with its replacement.
        m_island->hide();
        m_island->deleteLater();
    }
    if (wanted == EdgeToolbarPresentation::splitIsland)
        m_island = new SplitIslandPanel(m_environment, m_review, this);
    else
        m_island = new DynamicIslandPanel(m_environment, m_review, this);
    m_island->setGeometry(rect());
    m_island->show();
}

void EdgeToolbarIslandPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_island)
        m_island->setGeometry(rect());
}

EdgePanelView::EdgePanelView(ToolbarEnvironment& environment, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("edgePanelView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_islandPanel = new EdgeToolbarIslandPanel(environment, environment.toolbarState(), this);
}

std::optional<QPainterPath> EdgePanelView::islandOutline() const
{
    const std::optional<QPainterPath> outline = m_islandPanel->islandOutline();
    if (!outline)
        return std::nullopt;
    return outline->translated(m_islandPanel->pos());
}

void EdgePanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_islandPanel->setGeometry(rect());
}

} // namespace quorvel

#include "moc_EdgePanelView.cpp"
