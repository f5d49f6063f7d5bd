#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolbarPlacement.h"
#include "toolbar/EdgeToolbarState.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <utility>

namespace quorvel {

class ToolbarAnimator;
class ToolbarEnvironment;

// The outline of a Quick Actions island: a side island hanging off the hub edge (split island)
// or a capsule (dynamic island).
struct QuickActionsIslandLook {
    enum class Kind { sideIsland, capsule };
    Kind kind = Kind::capsule;
    HorizontalEdge edge = HorizontalEdge::leading; // side islands only

    static QuickActionsIslandLook capsule() { return {Kind::capsule, HorizontalEdge::leading}; }
    static QuickActionsIslandLook sideIsland(HorizontalEdge edge) { return {Kind::sideIsland, edge}; }
    bool operator==(const QuickActionsIslandLook& other) const
    {
        return kind == other.kind && (kind == Kind::capsule || edge == other.edge);
    }

    QPainterPath outline(const QRectF& rect) const;
    // The point the island grows from and pulses about.
    QPointF anchor(const QRectF& rect) const;
};

// A capsule with round ends: corner radius half the smaller side.
struct CapsuleShape {
    QPainterPath path(const QRectF& rect) const;
};

// The 40-pt slice of the island outline that the cell at row `index` of `count` occupies, in the
// cell's own coordinates; a count below one counts as one.
QPainterPath quickActionCellShape(int index, int count, const QuickActionsIslandLook& look);

// One Quick Access cell: a pinned tool's symbol on its slice of the island. A click opens or
// closes the tool's panel through the state's click rule; dragging the cell out unpins the tool.
class QuickActionCell : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionCell(EdgeTool tool, QWidget* parent);

    EdgeTool tool() const { return m_tool; }
    int rowIndex() const { return m_rowIndex; }
    double symbolOpacity() const { return m_symbolOpacity; }
    double highlightOpacity() const { return m_highlightOpacity; }
    bool isActive() const { return m_isActive; }
    bool compresses() const { return m_compresses; }

    void setRow(int index, int count, const QuickActionsIslandLook& look);
    void setLook(bool isActive, double symbolOpacity, double highlightOpacity, bool compresses);

signals:
    void hovered(EdgeTool tool, bool inside);
    void dragChanged(EdgeTool tool, Point location);
    void dragEnded(EdgeTool tool, Point location);
    // The cell's gesture is over, for any reason, after it had started a drag.
    void gestureFinished(EdgeTool tool);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The checked state is the selected trait, set from the state; a click never flips it.
    void nextCheckState() override { }

public:
    static constexpr double minimumDragDistance = 4;

private:
    Point islandLocation(QPointF local) const;
    void finishGesture();

    EdgeTool m_tool;
    int m_rowIndex = 0;
    QPainterPath m_shape;
    bool m_isActive = false;
    double m_symbolOpacity = 1;
    double m_highlightOpacity = 0;
    bool m_compresses = true;
    std::optional<Point> m_pressLocation;
    bool m_isDragging = false;
};

// The column of Quick Access cells beside the toolbar: the pinned tools, the drop hint while an
// acceptable tool is dragged over the toolbar, and an overflow cell when there is no room for all.
// It decides nothing: the toolbar state answers every rule and receives every gesture.
class QuickActionsIsland : public QWidget {
    Q_OBJECT
public:
    using Verdict = EdgeToolbarState::QuickActionDropVerdict;
    // The room around the island for the pulse ring and the refusal badge.
    static constexpr int margin = 12;

    QuickActionsIsland(ToolbarEnvironment& environment, EdgeToolbarState& review, QuickActionsIslandLook look,
                       Rect frame, std::optional<Verdict> dropVerdict, QWidget* parent = nullptr);

    Rect frame() const { return m_frame; }
    void setFrame(Rect frame);
    std::optional<Verdict> dropVerdict() const { return m_dropVerdict; }
    void setDropVerdict(std::optional<Verdict> verdict);
    const QuickActionsIslandLook& look() const { return m_look; }

    // What is shown now.
    bool showsDropHint() const { return m_hint && !m_hint->isHidden(); }
    QWidget* dropHint() const { return m_hint; }
    QList<QuickActionCell*> cells() const;
    QuickActionCell* cell(EdgeTool tool) const;
    QToolButton* overflowButton() const;
    QMenu* overflowMenu() const { return m_overflowMenu; }
    QList<EdgeTool> overflowTools() const { return m_overflowTools; }
    // The number of rows the cell shapes are cut for.
    int cellCount() const;
    std::optional<EdgeTool> hoveredTool() const { return m_hoveredTool; }
    double pulseValue() const;
    // The island's fade as its pieces draw it; 1 outside any island.
    static double drawnOpacity(const QWidget* piece);
    bool showsRefusalBadge() const;

    // Plays the leaving transition, then deletes the island.
    void dismiss();

    static QString overflowHelpText(int count);
    static QString overflowAccessibilityLabel(int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void layoutRows();
    bool reducedMotion() const;
    QRectF islandRect() const;
    void buildOverflowMenu();

    ToolbarEnvironment& m_environment;
    EdgeToolbarState& m_review;
    QuickActionsIslandLook m_look;
    Rect m_frame;
    std::optional<Verdict> m_dropVerdict;
    std::optional<EdgeTool> m_hoveredTool;
    bool m_hoveredOverflow = false;
    std::optional<EdgeTool> m_draggingTool;
    QWidget* m_hint = nullptr;
    QList<QPointer<QuickActionCell>> m_cells;
    QPointer<QToolButton> m_overflow;
    QPointer<QMenu> m_overflowMenu;
    QList<EdgeTool> m_overflowTools;
    // What the overflow menu was built from: the tools it lists and the ones it offers to add.
    std::optional<std::pair<QList<EdgeTool>, QList<EdgeTool>>> m_overflowMenuContent;
    ToolbarAnimator* m_pulse = nullptr;
    ToolbarAnimator* m_appearance = nullptr;
    bool m_dismissing = false;
};

} // namespace quorvel
