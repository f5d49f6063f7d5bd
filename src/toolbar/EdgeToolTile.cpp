/*
 * Draws one tool button and turns mouse, hover and file-drag events into callbacks for its owner.
 * Selection, hover and drop highlighting are flags whose setters repaint on a real change; look()
 * turns the first two and the style into colours, which painting and the standard style's hit test
 * share. Mouse events go to the optional drag gesture first. Once a drag runs, moves and the left
 * release no longer reach QAbstractButton, so one press ends as a click or as a drag, not both.
 */
#include "toolbar/EdgeToolTile.h"

#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarSymbol.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/DroppedFileURLTransfer.h"
#include "ui-kit/Theme.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel {
namespace {

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

EdgeToolTile::EdgeToolTile(EdgeTool tool, const EdgeToolbarStyle& style, bool showsLabels, HorizontalEdge hubEdge,
                           QWidget* parent)
    : QAbstractButton(parent), m_tool(tool), m_style(style), m_showsLabels(showsLabels), m_hubEdge(hubEdge)
{
    // A button: pressing it opens or closes the tool. The island styles report the selection as its
    // check state; the standard style draws it but keeps quiet, so it has no check state to report.
    setAccessibleRole(this, QAccessible::Button);
    setCheckable(m_style != EdgeToolbarStyle::standard());
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setToolTip(title(tool));
    setAccessibleName(title(tool));
    setObjectName(QStringLiteral("tile:") + rawValue(tool));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateAccessibility();
}

EdgeToolTile::~EdgeToolTile() = default;

// A style without a label size ignores showsLabels. In a labelled style with, say, a tileWidth of
// 40 and a sidebarWidth of 180, the tile is 180 - (48 - 40) = 172 wide with labels and 40 without.
double EdgeToolTile::width(const EdgeToolbarStyle& style, bool showsLabels)
{
    if (!style.labelPointSize)
        return style.tileWidth;
    return showsLabels ? style.sidebarWidth - (48 - style.tileWidth) : style.tileWidth;
}

QSize EdgeToolTile::sizeHint() const
{
    // Widget sizes are whole numbers, so fractions round up: a height of 33.5 becomes 34 and the
    // fixed size does not cut into the drawing.
    return QSize(int(std::ceil(width(m_style, m_showsLabels))), int(std::ceil(m_style.tileHeight)));
}

void EdgeToolTile::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    updateAccessibility();
    update();
}

void EdgeToolTile::setShowsDropOutline(bool shows)
{
    if (m_showsDropOutline == shows)
        return;
    m_showsDropOutline = shows;
    update();
}

bool EdgeToolTile::isDragging() const
{
    return m_gesture && m_gesture->isDragging();
}

void EdgeToolTile::setToolDrag(std::optional<EdgeToolDrag> drag)
{
    // A running drag has to be cancelled while its gesture still exists, so that the old host gets
    // its finished call. Replacing the pointer alone would drop the drag without a word.
    if (m_gesture && m_gesture->isDragging())
        m_gesture->cancel();
    m_toolDrag = std::move(drag);
    // The gesture works on its own copy of the drag. m_toolDrag is kept beside it because
    // dragLocation() needs the coordinate space name, so the two are set and cleared together.
    m_gesture = m_toolDrag ? std::make_unique<EdgeToolDragGesture>(m_tool, *m_toolDrag) : nullptr;
}

void EdgeToolTile::updateAccessibility()
{
    // setChecked() does nothing on a button that is not checkable. As a click does not change the
    // check state either, it follows m_isSelected through this method.
    setChecked(m_isSelected && isCheckable());
}

// Depends on its arguments alone, so a look can be worked out without a widget. Selection wins
// over hover in each branch, and what a branch leaves unset stays absent. With AccentTint, a tile
// both selected and hovered gets the accent at 0.14 as its fill and the full accent as its icon
// tint; hovered only, it gets the hover fill and no tint.
EdgeToolTile::Look EdgeToolTile::look(const EdgeToolbarStyle::Selection& selection, bool selected, bool hovered,
                                      const QColor& accent, const QColor& primary)
{
    Look look;
    const QColor hoverFill = withAlpha(primary, 0.07);
    // The chain has no final else: a selection type without a branch still compiles and gives an
    // empty look, so a new type needs its own branch here.
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, EdgeToolbarStyle::AccentFill>) {
                if (selected) {
                    look.fill = withAlpha(accent, value.opacity);
                    if (value.hairline) {
                        look.border = withAlpha(accent, 0.45);
                        look.borderWidth = 0.75;
                    }
                } else if (hovered) {
                    look.fill = hoverFill;
                }
            } else if constexpr (std::is_same_v<T, EdgeToolbarStyle::SolidAccent>) {
                look.fill = selected ? std::optional(accent) : hovered ? std::optional(hoverFill) : std::nullopt;
                if (selected)
                    look.iconTint = QColor(Qt::white);
            } else if constexpr (std::is_same_v<T, EdgeToolbarStyle::AccentTint>) {
                look.fill = selected ? std::optional(withAlpha(accent, 0.14))
                    : hovered        ? std::optional(hoverFill)
                                     : std::nullopt;
                if (selected)
                    look.iconTint = accent;
            } else if constexpr (std::is_same_v<T, EdgeToolbarStyle::AccentBar>) {
                look.fill = selected ? std::optional(withAlpha(accent, 0.08))
                    : hovered        ? std::optional(hoverFill)
                                     : std::nullopt;
                if (selected) {
                    look.iconTint = accent;
                    look.accentBar = true;
                }
            } else if constexpr (std::is_same_v<T, EdgeToolbarStyle::Outline>) {
                look.fill = selected ? std::optional(withAlpha(accent, 0.08))
                    : hovered        ? std::optional(hoverFill)
                                     : std::nullopt;
                if (selected) {
                    look.border = accent;
                    look.borderWidth = 1.5;
                } else {
                    // Unlike the other looks, this one keeps a border when unselected; hovering
                    // doubles its opacity from 0.14 to 0.28 and leaves the width alone.
                    look.border = withAlpha(primary, hovered ? 0.28 : 0.14);
                    look.borderWidth = 0.5;
                }
            } else if constexpr (std::is_same_v<T, EdgeToolbarStyle::NeutralFill>) {
                look.fill = selected ? std::optional(withAlpha(primary, 0.12))
                    : hovered        ? std::optional(hoverFill)
                                     : std::nullopt;
            } else if constexpr (std::is_same_v<T, EdgeToolbarStyle::OnDark>) {
                look.fill = selected ? std::optional(ToolbarColors::white(0.2))
                    : hovered        ? std::optional(ToolbarColors::white(0.09))
                                     : std::nullopt;
                // The tint is set in both states, so on this look the icon does not take its
                // colour from the palette.
                look.iconTint = selected ? ToolbarColors::white(1) : ToolbarColors::white(0.82);
            }
        },
        selection);
    return look;
}

EdgeToolTile::Look EdgeToolTile::look() const
{
    return look(m_style.selection, m_isSelected, m_isHovered, ToolbarColors::accent(),
                palette().color(QPalette::WindowText));
}

void EdgeToolTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    EdgeToolbarColumn::preparePainter(painter, this);
    const QRectF bounds = rect();
    const double radius = m_style.tileCornerRadius;
    const Look current = look();

    // The fill goes down first because the border, symbol, title, bar and drop outline are painted
    // over it in that order.
    if (current.fill) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, *current.fill);
    }
    if (current.border && current.borderWidth > 0) {
        // A stroke is centred on its path, so the rect shrinks by half the pen width to keep the
        // whole border inside the tile. A width of 1.5 gives an inset of 0.75, and the radius
        // shrinks by the same amount to keep the corners parallel to the fill's.
        const double inset = current.borderWidth / 2;
        painter.setPen(QPen(*current.border, current.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

    const QColor foreground = current.iconTint.value_or(palette().color(QPalette::WindowText));
    // Centres the symbol in the real height, which may exceed the style's after rounding: 33.5 in
    // a tile 34 high starts at 0.25.
    const QRectF symbolFrame(0, (bounds.height() - m_style.tileHeight) / 2, m_style.tileWidth, m_style.tileHeight);
    ToolbarSymbol::draw(painter, symbolFrame, symbolName(m_tool), m_style.iconPointSize, foreground);

    if (m_style.labelPointSize && m_showsLabels) {
        painter.setFont(
            Theme::fixedSystemFont(*m_style.labelPointSize, m_isSelected ? FontWeight::semibold : FontWeight::regular));
        painter.setPen(palette().color(QPalette::WindowText));
        // The title takes what the symbol column and a gap of 8 leave over: in a tile 172 wide
        // with a tileWidth of 40, it starts at 48 and is 124 wide.
        const QRectF text(m_style.tileWidth + 8, 0, bounds.width() - m_style.tileWidth - 8, bounds.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title(m_tool));
    }

    if (current.accentBar) {
        // The bar is 3 wide and centred on the tile's edge. At the left edge it runs from -1.5 to
        // 1.5, and the widget clips the outer half.
        const double x = m_hubEdge == HorizontalEdge::trailing ? bounds.right() - 1.5 : bounds.left() - 1.5;
        const QRectF bar(x, bounds.center().y() - 8, 3, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToolbarColors::accent());
        painter.drawRoundedRect(bar, 1.5, 1.5);
    }

    if (m_showsDropOutline) {
        painter.setPen(QPen(ToolbarColors::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, radius, radius);
    }
}

// QAbstractButton asks this while handling the mouse, so a press outside the area does not push
// the button. The drag gesture does not ask it, so a drag can start anywhere on the tile.
bool EdgeToolTile::hitButton(const QPoint& position) const
{
    if (m_style != EdgeToolbarStyle::standard())
        return rect().contains(position);
    // The standard style takes clicks only on what it draws: the symbol and, when shown, the title
    // and the fill.
    if (look().fill)
        return rect().contains(position);
    const QRectF symbolFrame(0, 0, m_style.tileWidth, m_style.tileHeight);
    return symbolFrame.contains(position);
}

void EdgeToolTile::setHovered(bool hovered)
{
    // Forcing the flag to false here means look() can use m_isHovered without asking whether the
    // style highlights on hover.
    if (!m_style.hoverHighlight)
        hovered = false;
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    update();
}

void EdgeToolTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void EdgeToolTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

Point EdgeToolTile::dragLocation(QPointF local) const
{
    const QString space = m_toolDrag ? m_toolDrag->coordinateSpace : QString();
    return NamedCoordinateSpace::location(const_cast<EdgeToolTile*>(this), local, space);
}

void EdgeToolTile::mousePressEvent(QMouseEvent* event)
{
    if (m_gesture && event->button() == Qt::LeftButton)
        m_gesture->press(dragLocation(event->position()));
    // The base class gets the press even with a gesture present, since nobody knows yet whether it
    // becomes a drag. A release before the minimum distance then still counts as a click.
    QAbstractButton::mousePressEvent(event);
}

void EdgeToolTile::mouseMoveEvent(QMouseEvent* event)
{
    if (m_gesture) {
        m_gesture->move(dragLocation(event->position()));
        if (m_gesture->isDragging()) {
            // A drag is not a press of the button.
            setDown(false);
            event->accept();
            // Passing the move on would let the base class push the button down again while the
            // pointer is over it.
            return;
        }
    }
    QAbstractButton::mouseMoveEvent(event);
}

void EdgeToolTile::mouseReleaseEvent(QMouseEvent* event)
{
    // release() also has to run when no drag began, to clear the stored press. It then returns
    // false and the base class completes the click.
    if (m_gesture && event->button() == Qt::LeftButton && m_gesture->release(dragLocation(event->position()))) {
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void EdgeToolTile::hideEvent(QHideEvent* event)
{
    // A hidden tile cannot count on getting the mouse release, so the gesture is closed here. The
    // host then gets finished without ended.
    if (m_gesture)
        m_gesture->cancel();
    QAbstractButton::hideEvent(event);
}

void EdgeToolTile::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with nothing to import is turned away before m_dragTargeted is set, so the host hears
    // no targeted call for it.
    if (!event->mimeData() || !DroppedFileURLTransfer::canImport(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dragTargeted = true;
    if (m_dropHandlers.targeted)
        m_dropHandlers.targeted(m_tool, true);
}

void EdgeToolTile::dragLeaveEvent(QDragLeaveEvent* event)
{
    QAbstractButton::dragLeaveEvent(event);
    // The exchange clears the flag and tells whether it was set, so an entry is followed by at
    // most one call with false, whether the drag leaves or drops. The flag is cleared even when no
    // handler is set.
    if (std::exchange(m_dragTargeted, false) && m_dropHandlers.targeted)
        m_dropHandlers.targeted(m_tool, false);
}

void EdgeToolTile::dropEvent(QDropEvent* event)
{
    // A drop ends the targeting before the drop itself is handled.
    if (std::exchange(m_dragTargeted, false) && m_dropHandlers.targeted)
        m_dropHandlers.targeted(m_tool, false);
    QList<QUrl> urls;
    if (event->mimeData()) {
        // Receiving each file URL announces the drop, whatever tile it lands on.
        for (const DroppedFileURLTransfer& item : DroppedFileURLTransfer::importing(*event->mimeData()))
            urls << item.url;
    }
    // Without a handler the drop is refused. The handler is also called when no URL was received,
    // so it must cope with an empty list; its answer decides whether the drag source sees the drop
    // as accepted.
    const bool accepted = m_dropHandlers.dropped && m_dropHandlers.dropped(m_tool, urls);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorvel

#include "moc_EdgeToolTile.cpp"
