#pragma once

#include "toolbar/EdgeToolbarPresentation.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quorvel {

class DynamicIslandPanel;
class EdgeToolbarState;
class SplitIslandPanel;
class ToolbarEnvironment;

// Shows the island of the preferred presentation and swaps it as soon as the preference changes;
// the old island and its view state go with it.
class EdgeToolbarIslandPanel : public QWidget {
    Q_OBJECT
public:
    EdgeToolbarIslandPanel(ToolbarEnvironment& environment, EdgeToolbarState& review, QWidget* parent = nullptr);

    EdgeToolbarPresentation presentation() const { return m_presentation; }
    // The island shown now: a DynamicIslandPanel or a SplitIslandPanel.
    QWidget* island() const { return m_island; }
    DynamicIslandPanel* dynamicIsland() const;
    SplitIslandPanel* splitIsland() const;
    // The island's outline as it stands now, in this panel's coordinates; nothing while more than
    // the island is drawn (a Quick Actions island beside it).
    std::optional<QPainterPath> islandOutline() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    ToolbarEnvironment& m_environment;
    EdgeToolbarState& m_review;
    EdgeToolbarPresentation m_presentation;
    QPointer<QWidget> m_island;
};

// The root view of the toolbar panel: the island panel for the environment's toolbar state. It
// draws nothing of its own on its translucent background.
class EdgePanelView : public QWidget {
    Q_OBJECT
public:
    explicit EdgePanelView(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    EdgeToolbarIslandPanel* islandPanel() const { return m_islandPanel; }
    // The island's outline, in this view's coordinates: all the view draws at least half opaque;
    // nothing while it draws more than the island.
    std::optional<QPainterPath> islandOutline() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    EdgeToolbarIslandPanel* m_islandPanel = nullptr;
};

} // namespace quorvel
