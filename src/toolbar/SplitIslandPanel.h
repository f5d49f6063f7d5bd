#pragma once

#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/EdgeToolbarPlacement.h"
#include "toolbar/QuickActionDragHost.h"
#include "toolbar/QuickActionsIsland.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>

#include <optional>

namespace quorvel {

class TargetStatusDot;
class ToolbarAnimator;
class ToolbarEnvironment;

// The hub of the split island: the target dot over a chevron that points away from the window
// while collapsed and towards it while expanded. A click collapses or expands the toolbar.
class SplitIslandAnchorControl : public QAbstractButton {
    Q_OBJECT
public:
    SplitIslandAnchorControl(ToolbarEnvironment& environment, HorizontalEdge hubEdge, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(40, 48); }
    bool isHovered() const { return m_isHovered; }
    QString chevron() const { return m_chevron; }
    void setHubEdge(HorizontalEdge hubEdge);

    // "chevron.left" when the hub is trailing and the toolbar collapsed (or hidden), or neither.
    static QString chevron(HorizontalEdge hubEdge, bool collapsed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void render();

    ToolbarEnvironment& m_environment;
    HorizontalEdge m_hubEdge;
    TargetStatusDot* m_dot = nullptr;
    QString m_chevron;
    bool m_isHovered = false;
};

// The toolbar drawn as the split island: a hub pill at the window's edge from which a bubble
// swells, detaches and grows into the panel that holds the tool column, the outline animated
// through the morph's progress. Quick Access hangs above the hub.
class SplitIslandPanel : public QuickActionDragHost {
    Q_OBJECT
public:
    SplitIslandPanel(ToolbarEnvironment& environment, EdgeToolbarState& review, QWidget* parent = nullptr);
    ~SplitIslandPanel() override;

    EdgeToolbarColumn* column() const { return m_column; }
    SplitIslandAnchorControl* anchorControl() const { return m_anchor; }
    QuickActionsIsland* quickActionsIsland() const { return m_island; }
    // The outline's progress as drawn now (0 collapsed ... 3 expanded).
    double drawnProgress() const;
    HorizontalEdge hubEdge() const;
    std::optional<double> bubbleHeight() const;
    // The island's outline as drawn now, in the panel's coordinates.
    QPainterPath outline() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SplitIslandCanvas;
    void render();
    // Centres the column in the expanded bubble at its current size hint.
    void placeColumn();
    void clipColumn();
    void paintIsland(QPainter& painter);
    bool hitsIsland(QPointF point) const;

    ToolbarEnvironment& m_environment;
    EdgeToolbarState& m_review;
    QWidget* m_canvas = nullptr;
    QPointer<EdgeToolbarColumn> m_column;
    SplitIslandAnchorControl* m_anchor = nullptr;
    QPointer<QuickActionsIsland> m_island;
    ToolbarAnimator* m_progress = nullptr;
    ToolbarAnimator* m_reveal = nullptr;
};

} // namespace quorvel
