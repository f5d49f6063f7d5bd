#pragma once

#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolDrag.h"
#include "toolbar/EdgeToolbarPlacement.h"
#include "toolbar/EdgeToolbarStyle.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// One tile of the tool column: the tool's symbol, in a labelled style its title, and the fill,
// border and accent bar of the style's selection look. A click toggles the tool's panel; the
// column supplies the action, the drag-out and the file drop.
class EdgeToolTile : public QAbstractButton {
    Q_OBJECT
public:
    // What a tile draws for a selection look; colours absent mean nothing is drawn, a tint absent
    // means the surrounding foreground.
    struct Look {
        std::optional<QColor> fill;
        std::optional<QColor> iconTint;
        std::optional<QColor> border;
        double borderWidth = 0;
        bool accentBar = false;
        bool operator==(const Look&) const = default;
    };

    struct DropHandlers {
        // A drag of file URLs entered (true) or left (false) the tile.
        std::function<void(EdgeTool, bool)> targeted;
        // The received file URLs; true when the drop was accepted.
        std::function<bool(EdgeTool, const QList<QUrl>&)> dropped;
    };

    EdgeToolTile(EdgeTool tool, const EdgeToolbarStyle& style, bool showsLabels, HorizontalEdge hubEdge,
                 QWidget* parent = nullptr);
    ~EdgeToolTile() override;

    EdgeTool tool() const { return m_tool; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_isHovered; }
    bool showsDropOutline() const { return m_showsDropOutline; }
    void setShowsDropOutline(bool shows);
    bool isDragging() const;

    void setToolDrag(std::optional<EdgeToolDrag> drag);
    void setDropHandlers(DropHandlers handlers) { m_dropHandlers = std::move(handlers); }

    // The look now, and the look of a selection case.
    Look look() const;
    static Look look(const EdgeToolbarStyle::Selection& selection, bool selected, bool hovered, const QColor& accent,
                     const QColor& primary);
    // The tile's width: fixed in a labelled style, the symbol frame's otherwise.
    static double width(const EdgeToolbarStyle& style, bool showsLabels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The selected trait is the accessible checked state; a click never flips it.
    void nextCheckState() override { }
    bool hitButton(const QPoint& position) const override;

private:
    void setHovered(bool hovered);
    void updateAccessibility();
    Point dragLocation(QPointF local) const;

    EdgeTool m_tool;
    EdgeToolbarStyle m_style;
    bool m_showsLabels;
    HorizontalEdge m_hubEdge;
    bool m_isSelected = false;
    bool m_isHovered = false;
    bool m_showsDropOutline = false;
    std::optional<EdgeToolDrag> m_toolDrag;
    std::unique_ptr<EdgeToolDragGesture> m_gesture;
    DropHandlers m_dropHandlers;
    bool m_dragTargeted = false;
};

} // namespace quorvel
