#pragma once

#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolDrag.h"
#include "toolbar/EdgeToolbarPlacement.h"
#include "toolbar/EdgeToolbarStyle.h"

#include <QAbstractButton>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVBoxLayout;

namespace quorvel {

class EdgeCollapseHandleButton;
class EdgeToolTile;
class EdgeToolbarState;
class FilesTileDropTarget;
class ToolbarEnvironment;

// The row at the end of a labelled column that shows or hides the tools' names.
class EdgeToolbarLabelsToggle : public QAbstractButton {
    Q_OBJECT
public:
    EdgeToolbarLabelsToggle(const EdgeToolbarStyle& style, bool showsLabels, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The label's text ("Hide Names" or "Show Names"); empty in an unlabelled style.
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EdgeToolbarStyle m_style;
    bool m_showsLabels;
};

// The cue at an end of a column that is cut by its island: a fade over the cut tiles with a chevron
// that points to the tiles beyond. A click scrolls the column one tile that way.
class EdgeToolbarScrollCue : public QAbstractButton {
    Q_OBJECT
public:
    enum class Direction { up, down };
    EdgeToolbarScrollCue(Direction direction, QWidget* parent = nullptr);
    Direction direction() const { return m_direction; }
    // How far the fade reaches over the tiles, in points.
    static constexpr int fadeHeight = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Direction m_direction;
    bool m_isHovered = false;
};

// The vertical column of tool tiles, with the collapse handle and its target badge, the divider,
// and the names toggle as the style and the caller ask. It reads the visible tools and the panel
// mode from the environment and follows their changes; a click on a tile toggles that tool's
// panel. Tiles can be dragged out through the given tool drag; files dropped on the Files tile go
// to the Files tool.
class EdgeToolbarColumn : public QWidget {
    Q_OBJECT
public:
    EdgeToolbarColumn(ToolbarEnvironment& environment, const EdgeToolbarStyle& style, bool showsLabels,
                      HorizontalEdge hubEdge, std::function<void()> onToggleLabels = {},
                      std::optional<EdgeToolDrag> toolDrag = std::nullopt, QWidget* parent = nullptr);
    ~EdgeToolbarColumn() override;

    const EdgeToolbarStyle& style() const { return m_style; }
    HorizontalEdge hubEdge() const { return m_hubEdge; }
    void setToolDrag(std::optional<EdgeToolDrag> toolDrag);
    bool hasToolDrag() const { return m_toolDrag.has_value(); }

    // What is shown now, top to bottom.
    QList<EdgeToolTile*> tiles() const { return m_tiles; }
    EdgeToolTile* tile(EdgeTool tool) const;
    EdgeCollapseHandleButton* collapseHandle() const { return m_handle; }
    QWidget* divider() const { return m_divider; }
    EdgeToolbarLabelsToggle* labelsToggle() const { return m_labelsToggle; }
    // The group sections of a grouped layout, each holding its visible tiles.
    QList<QWidget*> groupSections() const { return m_groupSections; }

    // The opacity the column's pieces draw at (the islands fade it in and out).
    double drawnOpacity() const { return m_drawnOpacity; }
    void setDrawnOpacity(double opacity);
    // The drawn opacity of the column that holds a widget; 1 outside any column.
    static double drawnOpacity(const QWidget* piece);
    // The shape the column's pieces draw inside, in the parent's coordinates: the island it stands
    // on while the morph grows or shrinks it. Painting only: the pieces take the pointer as before.
    std::optional<QPainterPath> drawnClip() const { return m_drawnClip; }
    void setDrawnClip(std::optional<QPainterPath> shape);
    // Sets a piece's painter to the drawn opacity and clip of the column that holds it.
    static void preparePainter(QPainter& painter, const QWidget* piece);

    // Stands at `frame` (its full size, in the parent's coordinates), shown only through the band of
    // `shownHeight` at the frame's middle when that is shorter: a toolbar held inside a short screen
    // scrolls its column under the wheel or from the cues at the band's cut ends.
    void place(const QRect& frame, int shownHeight);
    int scrollOffset() const { return m_scrollOffset; }
    // The part of the column shown now, in its own coordinates.
    QRect shownRect() const;
    // The cues at the band's ends; each shows while tiles lie beyond its end.
    EdgeToolbarScrollCue* moreAboveCue() const { return m_moreAbove; }
    EdgeToolbarScrollCue* moreBelowCue() const { return m_moreBelow; }

    FilesTileDropTarget& dropTarget() const { return *m_dropTarget; }
    bool isDropTargeted() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyPlacement();
    void scrollBy(int pixels);
    int tilePitch() const;
    void followPointerLater();
    void tellAssistiveTechnologyTilesMoved();
    void followPointer();
    void rebuild();
    void renderSelection();
    EdgeToolTile* makeTile(EdgeTool tool, QWidget* parent);

    ToolbarEnvironment& m_environment;
    EdgeToolbarStyle m_style;
    bool m_showsLabels;
    HorizontalEdge m_hubEdge;
    std::function<void()> m_onToggleLabels;
    std::optional<EdgeToolDrag> m_toolDrag;
    FilesTileDropTarget* m_dropTarget = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_rows;
    QList<EdgeToolTile*> m_tiles;
    QList<QWidget*> m_groupSections;
    EdgeCollapseHandleButton* m_handle = nullptr;
    QWidget* m_divider = nullptr;
    EdgeToolbarLabelsToggle* m_labelsToggle = nullptr;
    double m_drawnOpacity = 1;
    std::optional<QPainterPath> m_drawnClip;
    std::optional<QRect> m_frame;
    int m_shownHeight = 0;
    int m_scrollOffset = 0;
    int m_wheelRemainder = 0;
    EdgeToolbarScrollCue* m_moreAbove = nullptr;
    EdgeToolbarScrollCue* m_moreBelow = nullptr;
    bool m_followingPointer = false;
};

// How much of a column of `fullHeight` an island shows: all of it, unless the toolbar's column height
// was held inside a short screen.
int shownColumnHeight(const EdgeToolbarState& state, int fullHeight);

} // namespace quorvel
