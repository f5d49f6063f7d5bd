#pragma once

#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/QuickActionDragHost.h"
#include "toolbar/QuickActionsIsland.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>

namespace quorvel {

class TargetStatusDot;
class ToolbarAnimator;
class ToolbarEnvironment;

// The collapsed dynamic island's button: the target dot and a chevron on the 44 x 26 pill.
class DynamicIslandToggle : public QAbstractButton {
    Q_OBJECT
public:
    DynamicIslandToggle(ToolbarEnvironment& environment, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 26); }
    TargetStatusDot* dot() const { return m_dot; }

signals:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    TargetStatusDot* m_dot = nullptr;
};

// The toolbar drawn as the dynamic island: a black pill that grows into a tall rounded panel
// holding the tool column, with the Quick Access capsule above it or beside it. It lays itself out
// from the toolbar state and its morph, and follows their changes.
class DynamicIslandPanel : public QuickActionDragHost {
    Q_OBJECT
public:
    DynamicIslandPanel(ToolbarEnvironment& environment, EdgeToolbarState& review, QWidget* parent = nullptr);
    ~DynamicIslandPanel() override;

    // What is shown now.
    EdgeToolbarColumn* column() const { return m_column; }
    DynamicIslandToggle* toggle() const { return m_toggle; }
    QuickActionsIsland* quickActionsIsland() const { return m_island; }
    bool isHovered() const { return m_isHovered; }
    // The island's background as drawn now, in the panel's coordinates.
    QRectF backgroundRect() const;
    // The black pill as drawn now, its rounded corners included.
    QPainterPath backgroundShape() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DynamicIslandCanvas;
    void render();
    // Centres the column in the island at its current size hint.
    void placeColumn();
    double backgroundRadius() const;
    void paintIsland(QPainter& painter);

    ToolbarEnvironment& m_environment;
    EdgeToolbarState& m_review;
    QWidget* m_canvas = nullptr;
    QPointer<EdgeToolbarColumn> m_column;
    QPointer<DynamicIslandToggle> m_toggle;
    QPointer<QuickActionsIsland> m_island;
    bool m_isHovered = false;
    ToolbarAnimator* m_expansion = nullptr;
    ToolbarAnimator* m_hoverScale = nullptr;
};

} // namespace quorvel
