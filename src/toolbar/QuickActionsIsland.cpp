/*
 * Draws a column of pinned tools as one island and turns clicks, hovers and drags on its cells
 * into calls on the toolbar state. Changes in the state or the panel lead to render(), which reads
 * the rules again, reuses, adds or drops cells, rebuilds the overflow menu if its content changed,
 * and lays out the rows. The island paints the shared outline, drop feedback and confirmation
 * ring, while its child widgets paint the symbols on top. The children look up the island's fade
 * through drawnOpacity(), so the pieces appear and leave together. Once dismiss() has been called,
 * render() does nothing and the island deletes itself.
 */
#include "toolbar/QuickActionsIsland.h"

#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/QuickActionDragHost.h"
#include "toolbar/SideIslandShape.h"
#include "toolbar/ToolbarAnimator.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace quorvel {
namespace {

// Side of every cell, the hint and the overflow button. Row positions and the slices of the
// outline are multiples of it, so the painted shapes and the widgets stay aligned.
constexpr double cellSide = 40;

// A title as a menu or button label: a single "&" would mark a shortcut letter.
QString labelText(const QString& title)
{
    // "Cut & Paste" becomes "Cut && Paste", which Qt shows with one ampersand.
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The last cell when more tools are pinned than there is room for: a menu of the rest.
class QuickActionOverflowButton : public QToolButton {
public:
    explicit QuickActionOverflowButton(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("quickActionOverflow"));
        // The menu opens on the press itself, so the button needs no click handler.
        setPopupMode(QToolButton::InstantPopup);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(int(cellSide), int(cellSide));
        setAttribute(Qt::WA_Hover);
    }

    void setRow(int index, int count, const QuickActionsIslandLook& look)
    {
        // The slice serves twice: it clips the highlight and, in hitButton(), decides which
        // presses count.
        m_shape = quickActionCellShape(index, count, look);
        update();
    }
    void setLook(bool active, double symbolOpacity, double highlightOpacity)
    {
        m_active = active;
        m_symbolOpacity = symbolOpacity;
        m_highlightOpacity = highlightOpacity;
        update();
    }
    // A plain callback, since the class has no Q_OBJECT and so cannot declare signals of its own.
    std::function<void(bool)> onHover;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The highlight circle is clipped to the slice so that it cannot spill over the island's
        // rounded end. Clipping is switched off again before the symbol is drawn.
        if (m_highlightOpacity > 0) {
            painter.setOpacity(QuickActionsIsland::drawnOpacity(this));
            painter.setClipPath(m_shape);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToolbarColors::white(m_highlightOpacity));
            painter.drawEllipse(QRectF(3, 3, cellSide - 6, cellSide - 6));
            painter.setClipping(false);
        }
        painter.setOpacity(QuickActionsIsland::drawnOpacity(this));
        ToolbarSymbol::draw(painter, QRectF(0, 0, cellSide, cellSide), QStringLiteral("ellipsis"), 16,
                            ToolbarColors::white(m_symbolOpacity));
    }
    bool hitButton(const QPoint& position) const override { return m_shape.contains(QPointF(position)); }
    void enterEvent(QEnterEvent* event) override
    {
        QToolButton::enterEvent(event);
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent* event) override
    {
        QToolButton::leaveEvent(event);
        if (onHover)
            onHover(false);
    }

private:
    QPainterPath m_shape;
    bool m_active = false;
    double m_symbolOpacity = 1;
    double m_highlightOpacity = 0;
};

// The "plus" that heads the island while an acceptable tool is dragged over the toolbar.
class QuickActionDropHint : public QWidget {
public:
    explicit QuickActionDropHint(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("quickActionDropHint"));
        setFixedSize(int(cellSide), int(cellSide));
        setAccessibleName(QStringLiteral("Drop a tool here to add Quick Access"));
        // Lets the mouse through to the island below, so the hint never takes part in a gesture.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(QuickActionsIsland::drawnOpacity(this));
        ToolbarSymbol::draw(painter, QRectF(rect()), QStringLiteral("plus"), 16, ToolbarColors::white(0.85));
    }
};

} // namespace

// MARK: look and shapes

QPainterPath CapsuleShape::path(const QRectF& rect) const
{
    // Half the smaller side gives full round ends: a 40 by 120 rectangle gets a radius of 20.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath QuickActionsIslandLook::outline(const QRectF& rect) const
{
    if (kind == Kind::capsule)
        return CapsuleShape{}.path(rect);
    // The same 5 is passed in quickActionCellShape(). The two must agree, or the cells would be
    // cut from an outline other than the painted one.
    return SideIslandShape{edge, 5}.path(rect);
}

QPointF QuickActionsIslandLook::anchor(const QRectF& rect) const
{
    if (kind == Kind::capsule)
        return rect.center();
    // A side island is anchored at the middle of its hub side, so scaling about this point keeps
    // that side where it is.
    return edge == HorizontalEdge::trailing ? QPointF(rect.right(), rect.center().y())
                                            : QPointF(rect.left(), rect.center().y());
}

QPainterPath quickActionCellShape(int index, int count, const QuickActionsIslandLook& look)
{
    // The whole island is placed in the cell's coordinates by shifting it up by the rows above.
    // For index 1 of 3 a capsule spans y -40 to 80. A side island has 4 more at each end, so it
    // spans -44 to 84. The cell itself stays at 0 to 40.
    const double c = std::max(count, 1);
    const QRectF cell(0, 0, cellSide, cellSide);
    if (look.kind == QuickActionsIslandLook::Kind::capsule)
        return IslandSliceShape<CapsuleShape>{{}, QRectF(0, -cellSide * index, cellSide, cellSide * c)}.path(cell);
    return IslandSliceShape<SideIslandShape>{SideIslandShape{look.edge, 5},
                                             QRectF(0, -(cellSide * index + 4), cellSide, cellSide * c + 8)}
        .path(cell);
}

// MARK: cell

QuickActionCell::QuickActionCell(EdgeTool tool, QWidget* parent) : QAbstractButton(parent), m_tool(tool)
{
    setObjectName(QStringLiteral("quickAction:") + rawValue(tool));
    setFixedSize(int(cellSide), int(cellSide));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // A button whose check state is the selected trait, shown while the tool is active.
    setAccessibleRole(this, QAccessible::Button);
    // Checkable only to carry the selected trait: setLook() sets the check mark, and
    // nextCheckState() is empty so that a click cannot change it.
    setCheckable(true);
    setAccessibleName(QStringLiteral("Open ") + title(tool) + QStringLiteral(" Quick Access"));
    setToolTip(QStringLiteral("Open ") + title(tool));
}

void QuickActionCell::setRow(int index, int count, const QuickActionsIslandLook& look)
{
    // Kept because the row also orders cells() and gives the position in layoutRows().
    m_rowIndex = index;
    m_shape = quickActionCellShape(index, count, look);
    update();
}

void QuickActionCell::setLook(bool isActive, double symbolOpacity, double highlightOpacity, bool compresses)
{
    m_isActive = isActive;
    m_symbolOpacity = symbolOpacity;
    m_highlightOpacity = highlightOpacity;
    m_compresses = compresses;
    // The selected trait while active.
    setChecked(isActive);
    update();
}

void QuickActionCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    painter.setOpacity(QuickActionsIsland::drawnOpacity(this));
    // The press dims by a factor on top of the island's fade, so a cell pressed while the island
    // is appearing does not jump to 0.8. The scale works about the cell's centre, (20, 20), which
    // moves the outer edge from 0 to 2. It is set before the clip, so highlight and symbol shrink
    // together, while hitButton() still uses the full slice.
    if (pressed) {
        painter.setOpacity(0.8 * QuickActionsIsland::drawnOpacity(this));
        if (m_compresses) {
            painter.translate(cellSide / 2, cellSide / 2);
            painter.scale(0.9, 0.9);
            painter.translate(-cellSide / 2, -cellSide / 2);
        }
    }
    if (m_highlightOpacity > 0) {
        painter.save();
        painter.setClipPath(m_shape);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToolbarColors::white(m_highlightOpacity));
        painter.drawEllipse(QRectF(3, 3, cellSide - 6, cellSide - 6));
        painter.restore();
    }
    ToolbarSymbol::draw(painter, QRectF(0, 0, cellSide, cellSide), symbolName(m_tool), 16,
                        ToolbarColors::white(m_symbolOpacity));
}

bool QuickActionCell::hitButton(const QPoint& position) const
{
    // Corners cut away by the island's rounding do not react to presses, although they lie inside
    // the square widget.
    return m_shape.contains(QPointF(position));
}

void QuickActionCell::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    emit hovered(m_tool, true);
}

void QuickActionCell::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    emit hovered(m_tool, false);
}

Point QuickActionCell::islandLocation(QPointF local) const
{
    // Drag positions are given in the drag host's named space instead of the cell's own, so they
    // can be compared with the press position even if a new layout moves the cell during the drag.
    // The const_cast only satisfies the parameter type.
    return NamedCoordinateSpace::location(const_cast<QuickActionCell*>(this), local,
                                          QuickActionDragHost::coordinateSpace);
}

void QuickActionCell::mousePressEvent(QMouseEvent* event)
{
    // Only the left button arms a drag; other buttons leave the press location empty, and
    // mouseMoveEvent() then reports nothing.
    if (event->button() == Qt::LeftButton)
        m_pressLocation = islandLocation(event->position());
    QAbstractButton::mousePressEvent(event);
}

void QuickActionCell::mouseMoveEvent(QMouseEvent* event)
{
    // The drag runs beside the button's own press handling.
    if (m_pressLocation) {
        // A drag starts at a straight-line distance of 4: a move of (3, 3) is about 4.2 and starts
        // one, while (2, 3) is about 3.6 and does not. Once started it stays a drag, even if the
        // pointer comes back to where it was pressed.
        const Point location = islandLocation(event->position());
        if (!m_isDragging
            && std::hypot(location.x - m_pressLocation->x, location.y - m_pressLocation->y) >= minimumDragDistance)
            m_isDragging = true;
        if (m_isDragging)
            emit dragChanged(m_tool, location);
    }
    QAbstractButton::mouseMoveEvent(event);
}

void QuickActionCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The order matters: dragEnded goes out first, then the base class may emit clicked, and
    // gestureFinished comes last. The state is therefore asked about the click while the gesture
    // is still open. The flag is read up front because a dragEnded handler may hide the cell, and
    // hiding clears it.
    const bool wasDragging = m_isDragging && event->button() == Qt::LeftButton;
    if (wasDragging)
        emit dragEnded(m_tool, islandLocation(event->position()));
    // The state swallows the click that ends a drag-out.
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressLocation.reset();
        finishGesture();
    }
}

void QuickActionCell::hideEvent(QHideEvent* event)
{
    // A cell hidden in mid-drag may never see the release, so the gesture is closed here and the
    // island can still tell the state that it is over.
    m_pressLocation.reset();
    finishGesture();
    QAbstractButton::hideEvent(event);
}

void QuickActionCell::finishGesture()
{
    // The flag is cleared before the signal goes out, so a handler that hides the cell cannot
    // cause a second gestureFinished. A press that never became a drag emits nothing.
    if (!std::exchange(m_isDragging, false))
        return;
    emit gestureFinished(m_tool);
}

// MARK: island

QuickActionsIsland::QuickActionsIsland(ToolbarEnvironment& environment, EdgeToolbarState& review,
                                       QuickActionsIslandLook look, Rect frame, std::optional<Verdict> dropVerdict,
                                       QWidget* parent)
    : QWidget(parent), m_environment(environment), m_review(review), m_look(look), m_frame(frame),
      m_dropVerdict(dropVerdict)
{
    setObjectName(QStringLiteral("quickActionsIsland"));
    setAccessibleName(QStringLiteral("Quick Access"));
    // Created before the first render(), which uses the hint without a null check.
    m_hint = new QuickActionDropHint(this);
    m_hint->hide();

    // Rests at 1, which means no ring: paintEvent() draws it only below 1. Each confirmation runs
    // the value from 0 to 1 again, so a new one restarts a ring still in progress.
    m_pulse = new ToolbarAnimator(
        1, [this](double) { update(); }, this);
    // Fades and grows in when it appears, and out when it leaves.
    m_appearance = new ToolbarAnimator(
        1,
        [this](double) {
            update();
            for (QWidget* piece : findChildren<QWidget*>())
                piece->update();
        },
        this);

    // Everything it shows is read again on every change of what the rules read.
    for (auto signal : {&EdgeToolbarState::quickActionsChanged, &EdgeToolbarState::quickActionCapacityChanged,
                        &EdgeToolbarState::draggedToolChanged, &EdgeToolbarState::toolDragIsOverToolbarChanged,
                        &EdgeToolbarState::removalDragChanged, &EdgeToolbarState::heldQuickActionCountChanged})
        connect(&review, signal, this, [this] { render(); });
    connect(&review.morph(), &EdgeToolbarMorph::hostExpandedChanged, this, [this] { render(); });
    connect(&review, &EdgeToolbarState::quickActionConfirmationsChanged, this,
            [this] { m_pulse->run(0, 1, ToolbarAnimation::easeOut(0.5)); });
    environment.observePanelState(this, [this] { render(); });

    // The frame comes first so that render() lays out its new cells in a widget of the right size.
    // With reduced motion the appearance stays at its initial 1 and the island is fully drawn from
    // the start.
    setFrame(frame);
    render();
    if (!reducedMotion())
        m_appearance->run(0, 1, ToolbarAnimation::spring(0.26, 0.9));
}

bool QuickActionsIsland::reducedMotion() const
{
    return m_review.reduceMotion();
}

QRectF QuickActionsIsland::islandRect() const
{
    // The island's place inside its own widget. A frame of 40 by 120 gives a widget of 64 by 144
    // with the island at (12, 12).
    return QRectF(margin, margin, m_frame.width(), m_frame.height());
}

void QuickActionsIsland::setFrame(Rect frame)
{
    m_frame = frame;
    // toAlignedRect() rounds outwards to whole pixels, so a fractional frame is still covered
    // completely.
    setGeometry(
        QRectF(frame.minX() - margin, frame.minY() - margin, frame.width() + 2 * margin, frame.height() + 2 * margin)
            .toAlignedRect());
    layoutRows();
    update();
}

void QuickActionsIsland::setDropVerdict(std::optional<Verdict> verdict)
{
    // A verdict changes only what paintEvent() draws, so no render() is needed, and an unchanged
    // one costs no repaint.
    if (m_dropVerdict == verdict)
        return;
    m_dropVerdict = verdict;
    update();
}

QList<QuickActionCell*> QuickActionsIsland::cells() const
{
    // m_cells is in order of creation, which differs from the row order once tools are added or
    // moved, hence the sort. Pointers whose cell is gone are skipped.
    QList<QuickActionCell*> shown;
    for (const auto& cell : m_cells) {
        if (cell)
            shown << cell.data();
    }
    std::sort(shown.begin(), shown.end(),
              [](QuickActionCell* a, QuickActionCell* b) { return a->rowIndex() < b->rowIndex(); });
    return shown;
}

QuickActionCell* QuickActionsIsland::cell(EdgeTool tool) const
{
    // A null result means that the tool has no cell now; render() relies on this to decide whether
    // to create one.
    for (const auto& cell : m_cells) {
        if (cell && cell->tool() == tool)
            return cell.data();
    }
    return nullptr;
}

QToolButton* QuickActionsIsland::overflowButton() const
{
    return m_overflow.data();
}

int QuickActionsIsland::cellCount() const
{
    // The overflow cell takes one of these rows. With 7 slots and a capacity of 5 there are 5
    // rows; with 3 slots there are 3.
    return std::min(m_review.quickActionSlotCount(), m_review.quickActionCapacity());
}

double QuickActionsIsland::drawnOpacity(const QWidget* piece)
{
    // A painter's opacity does not carry over to child widgets, so each piece finds its island
    // through its parents and applies the fade itself. The clamp catches a spring that runs past
    // 1.
    for (const QWidget* widget = piece; widget; widget = widget->parentWidget()) {
        if (const auto* island = qobject_cast<const QuickActionsIsland*>(widget))
            return std::clamp(island->m_appearance->value(), 0.0, 1.0);
    }
    return 1;
}

double QuickActionsIsland::pulseValue() const
{
    return m_pulse->value();
}

bool QuickActionsIsland::showsRefusalBadge() const
{
    // No verdict and an accepting one both show no badge; any other verdict does.
    return m_dropVerdict && *m_dropVerdict != Verdict::accept;
}

QString QuickActionsIsland::overflowHelpText(int count)
{
    return QString::number(count) + QStringLiteral(" more Quick Access ")
        + (count == 1 ? QStringLiteral("tool") : QStringLiteral("tools"));
}

QString QuickActionsIsland::overflowAccessibilityLabel(int count)
{
    return QString::number(count) + QStringLiteral(" more Quick Access tools");
}

void QuickActionsIsland::render()
{
    // A leaving island keeps its last content, so that cells do not change or move while it fades.
    if (m_dismissing)
        return;
    // Existing cells are updated in place instead of being rebuilt. Hovering and dragging lead
    // back here too, and a new widget in the middle of a press would lose that press.
    const int n = cellCount();
    const QList<EdgeTool> displayed = m_review.displayedQuickActions();
    const std::optional<EdgeTool> expanded = m_environment.expandedTool();
    const bool keepsCollapsed = m_environment.toolPanelKeepsToolbarCollapsed();
    const bool motion = !reducedMotion();
    const auto& removal = m_review.removalDrag();

    // The drop hint.
    const std::optional<EdgeTool> dragged = m_review.draggedTool();
    // Being dragged over the toolbar is not enough: the state must also offer the add cell and
    // accept this very tool.
    const bool hint = m_review.showsAddQuickActionCell() && m_review.toolDragIsOverToolbar() && dragged
        && m_review.dropVerdict(*dragged) == Verdict::accept;
    m_hint->setVisible(hint);
    m_hint->setProperty("accessibilityValue", m_review.quickActionCountText());

    // Cells that are no longer shown leave; deleting later keeps a cell whose gesture is running alive.
    for (auto& cell : m_cells) {
        if (cell && !displayed.contains(cell->tool())) {
            cell->hide();
            cell->deleteLater();
            cell.clear();
        }
    }
    // An empty QPointer equals a default one, so this drops the entries cleared above and those
    // whose cell was destroyed elsewhere.
    m_cells.removeAll(QPointer<QuickActionCell>());

    for (EdgeTool tool : displayed) {
        QuickActionCell* cell = this->cell(tool);
        if (!cell) {
            cell = new QuickActionCell(tool, this);
            // The click that follows a drag also arrives here, so the state is asked first whether
            // it counts.
            connect(cell, &QAbstractButton::clicked, this, [this, tool] {
                if (m_review.shouldHandleQuickActionClick(tool))
                    m_review.activateQuickAction(tool, m_environment);
            });
            connect(cell, &QuickActionCell::hovered, this, [this](EdgeTool tool, bool inside) {
                // Leaving clears the hover only if it still belongs to this tool; a late leave
                // from one cell must not wipe the hover of the next.
                if (inside)
                    m_hoveredTool = tool;
                else if (m_hoveredTool == tool)
                    m_hoveredTool.reset();
                render();
            });
            connect(cell, &QuickActionCell::dragChanged, this, [this](EdgeTool tool, Point location) {
                m_draggingTool = tool;
                m_review.updateRemovalDrag(tool, location, m_frame);
            });
            connect(cell, &QuickActionCell::dragEnded, this,
                    [this](EdgeTool tool, Point location) { m_review.endRemovalDrag(tool, location, m_frame); });
            connect(cell, &QuickActionCell::gestureFinished, this, [this](EdgeTool tool) {
                // Passed on only for the tool whose drag the island has recorded, and the record
                // is cleared first so that the state hears of it once.
                if (m_draggingTool == tool) {
                    m_draggingTool.reset();
                    m_review.finishRemovalGesture(tool);
                }
            });
            cell->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(cell, &QWidget::customContextMenuRequested, this, [this, cell, tool](const QPoint& at) {
                QMenu menu;
                menu.addAction(QStringLiteral("Remove Quick Access"), this,
                               [this, tool] { m_review.removeQuickAction(tool); });
                // exec() blocks until the menu closes, and its action may remove this very cell.
                // The cell is used only to compute the position, before the menu opens.
                menu.exec(cell->mapToGlobal(at));
            });
            m_cells << cell;
            cell->show();
        }
        // The row comes from the state, not from the position in this loop, so a cell can stand
        // below the drop hint.
        const int row = m_review.quickActionCellIndex(tool).value_or(0);
        cell->setRow(row, n, m_look);

        // A tool counts as active only while its panel keeps the toolbar collapsed. The other
        // symbols then dim to 0.72. A drag-out overrides this with 0.35, or 0.12 once the state
        // reports isRemoving.
        const bool active = keepsCollapsed && expanded == tool;
        const bool removing = removal && removal->tool == tool;
        double symbol = 1;
        if (keepsCollapsed && expanded && !active)
            symbol = 0.72;
        if (removing)
            symbol = removal->isRemoving ? 0.12 : 0.35;
        // Hover wins over active, 0.16 against 0.12, and a cell being dragged out shows no
        // highlight.
        double highlight = 0;
        if (!removing)
            highlight = m_hoveredTool == tool ? 0.16 : active ? 0.12 : 0;
        cell->setLook(active, symbol, highlight, motion);
    }

    // The overflow cell.
    const bool overflows = m_review.quickActionCapacity() < m_review.quickActionSlotCount();
    // Takes the pinned tools after the displayed ones: with 6 pinned and 4 displayed, the last 2.
    // This holds only while the displayed tools are the first ones of the pinned list.
    m_overflowTools = overflows ? m_review.quickActions().mid(displayed.size()) : QList<EdgeTool>();
    if (overflows) {
        // The cast is valid because m_overflow is only ever given a QuickActionOverflowButton, a
        // few lines below.
        auto* button = static_cast<QuickActionOverflowButton*>(m_overflow.data());
        if (!button) {
            button = new QuickActionOverflowButton(this);
            button->onHover = [this](bool inside) {
                m_hoveredOverflow = inside;
                render();
            };
            m_overflow = button;
            // A new button has no menu yet, so the remembered content must go, or
            // buildOverflowMenu() could take it for up to date and return.
            m_overflowMenuContent.reset();
            button->show();
        }
        const int m = int(m_overflowTools.size());
        button->setToolTip(overflowHelpText(m));
        button->setAccessibleName(overflowAccessibilityLabel(m));
        // The button stands in the last row: index 4 when there are 5.
        button->setRow(n - 1, n, m_look);
        const bool active = keepsCollapsed && expanded && m_overflowTools.contains(*expanded);
        const double symbol = keepsCollapsed && expanded && !active ? 0.72 : 1;
        const double highlight = m_hoveredOverflow ? 0.16 : active ? 0.12 : 0;
        button->setLook(active, symbol, highlight);
        buildOverflowMenu();
    } else if (m_overflow) {
        // Hidden at once but deleted later, since this may run from one of the button's own menu
        // actions. The hover flag is reset by hand so that a later button does not start
        // highlighted.
        m_overflow->hide();
        m_overflow->deleteLater();
        m_overflow.clear();
        m_overflowMenu.clear();
        m_overflowMenuContent.reset();
        m_hoveredOverflow = false;
    }
    layoutRows();
    update();
}

void QuickActionsIsland::buildOverflowMenu()
{
    const QList<EdgeTool> addable =
        m_review.showsQuickActionOverflow() ? m_review.addableQuickActionTools() : QList<EdgeTool>();
    // Hovering calls render() often, and with the same content the present menu stays, even while
    // it is open. An empty optional equals no pair, so the first call always builds.
    if (m_overflowMenuContent == std::pair(m_overflowTools, addable))
        return;
    m_overflowMenuContent = std::pair(m_overflowTools, addable);
    // A new menu each time: an entry's own action may be what changed the list, and the old menu
    // and that action must outlive it. The old menu goes once control is back in the event loop.
    if (m_overflowMenu)
        m_overflowMenu->deleteLater();
    // Owned by the button, so the menu goes when the button is deleted.
    m_overflowMenu = new QMenu(m_overflow);
    m_overflow->setMenu(m_overflowMenu);
    for (EdgeTool tool : std::as_const(m_overflowTools)) {
        m_overflowMenu->addAction(SymbolTable::icon(symbolName(tool), 16, palette().color(QPalette::Text)),
                                  labelText(title(tool)), this,
                                  [this, tool] { m_review.activateQuickAction(tool, m_environment); });
    }
    // The tools to add are listed only while the state shows the overflow; otherwise the list
    // compared above is empty as well.
    if (m_review.showsQuickActionOverflow()) {
        m_overflowMenu->addSeparator();
        QMenu* add = m_overflowMenu->addMenu(QStringLiteral("Add Quick Action"));
        for (EdgeTool tool : addable) {
            add->addAction(SymbolTable::icon(symbolName(tool), 16, palette().color(QPalette::Text)),
                           labelText(title(tool)), this, [this, tool] { m_review.addQuickAction(tool); });
        }
    }
    m_overflowMenu->addSeparator();
    QMenu* remove = m_overflowMenu->addMenu(QStringLiteral("Remove Quick Access"));
    // Each action holds its tool by value, because m_overflowTools may be replaced while the menu
    // still exists.
    for (EdgeTool tool : std::as_const(m_overflowTools))
        remove->addAction(labelText(title(tool)), this, [this, tool] { m_review.removeQuickAction(tool); });
}

void QuickActionsIsland::layoutRows()
{
    const QRectF island = islandRect();
    // Counts the rows to be centred. Three rows in a side island 128 high leave 8, so the first
    // row starts 4 below the island's top, matching the 4 that quickActionCellShape() adds at each
    // end.
    int rows = 0;
    if (showsDropHint())
        ++rows;
    rows += int(m_review.displayedQuickActions().size());
    if (m_overflow)
        ++rows;
    // The rows stand centred in the island.
    const double top = island.top() + (island.height() - rows * cellSide) / 2;
    const double x = island.left() + (island.width() - cellSide) / 2;
    if (m_hint)
        m_hint->move(int(std::lround(x)), int(std::lround(top)));
    // Cells are placed by their row number, so a row the state keeps free stays open. The hint
    // takes the first row and the overflow button the last one.
    for (QuickActionCell* cell : cells())
        cell->move(int(std::lround(x)), int(std::lround(top + cell->rowIndex() * cellSide)));
    if (m_overflow)
        m_overflow->move(int(std::lround(x)), int(std::lround(top + (cellCount() - 1) * cellSide)));
}

void QuickActionsIsland::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF island = islandRect();
    const QPointF anchor = m_look.anchor(island);

    // Grows out of its anchor when it appears.
    const double appearance = m_appearance->value();
    painter.setOpacity(std::clamp(appearance, 0.0, 1.0));
    // Scales from 0.6 up to 1 about the anchor; halfway through, at 0.5, the factor is 0.8. Child
    // widgets are not scaled, they only fade.
    if (appearance < 1) {
        const double scale = 0.6 + 0.4 * std::clamp(appearance, 0.0, 1.0);
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
    }

    const QPainterPath outline = m_look.outline(island);
    // Shadow, fill and hairline.
    painter.fillPath(outline.translated(0, 1), ToolbarColors::black(0.28));
    painter.fillPath(outline, Qt::black);
    painter.strokePath(outline, QPen(ToolbarColors::white(0.1), 0.5));

    // Drop feedback.
    if (m_dropVerdict) {
        // Laid over the black fill but still below the symbols, because child widgets are painted
        // after their parent.
        if (*m_dropVerdict == Verdict::accept) {
            painter.fillPath(outline, ToolbarColors::white(0.12));
            painter.strokePath(outline, QPen(ToolbarColors::white(0.9), 1.5));
        } else {
            const QColor red = Theme::color(NamedColor::red, palette());
            painter.fillPath(outline, Theme::withOpacity(red, 0.18));
            painter.strokePath(outline, QPen(red, 1.5));
        }
    }

    // Confirmation ring.
    const double v = m_pulse->value();
    // The ring grows and fades at once: at v = 0.5 the scale is 1.09 and the alpha 0.45. On an
    // island 120 high the full 1.18 adds 10.8 at top and bottom, which fits in the margin of 12.
    // With reduced motion it keeps its size and only fades.
    if (v < 1) {
        const double a = reducedMotion() ? 0 : 0.18;
        const double scale = 1 + a * v;
        QPainterPath ring;
        ring.addPath(outline);
        QTransform transform;
        // Moves the anchor to the origin, scales, and moves it back, so the ring spreads from the
        // anchor.
        transform.translate(anchor.x(), anchor.y());
        transform.scale(scale, scale);
        transform.translate(-anchor.x(), -anchor.y());
        QColor accent = ToolbarColors::accent();
        accent.setAlphaF(float(0.9 * (1 - v)));
        painter.strokePath(transform.map(ring), QPen(accent, 2));
    }

    // The refusal badge, in the top corner away from the hub.
    if (showsRefusalBadge()) {
        // Only a side island on the trailing edge has its hub on the right, so its badge goes to
        // the left corner; a capsule uses the right one. The badge sticks out by 4, within the
        // widget's margin.
        const bool leadingCorner =
            m_look.kind == QuickActionsIslandLook::Kind::sideIsland && m_look.edge == HorizontalEdge::trailing;
        const double badge = ToolbarSymbol::pixelSize(11) + 6;
        const double x = leadingCorner ? island.left() - 4 : island.right() - badge + 4;
        const QRectF frame(x, island.top() - 4, badge, badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(frame);
        ToolbarSymbol::draw(painter, frame, QStringLiteral("nosign"), 11, Theme::color(NamedColor::red, palette()));
    }
}

void QuickActionsIsland::dismiss()
{
    if (m_dismissing)
        return;
    // Set before anything else, so that a second call or a late signal cannot disturb the leaving.
    // After this the caller must treat the island as going away, since it deletes itself.
    m_dismissing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (reducedMotion()) {
        hide();
        deleteLater();
        return;
    }
    const QPointer<QuickActionsIsland> self(this);
    // Fades from the present value, so an island dismissed while still appearing does not flash to
    // full opacity first.
    m_appearance->run(m_appearance->value(), 0, ToolbarAnimation::easeOut(0.15));
    // Waits slightly longer than the fade of 0.15, so the last step can be drawn before deletion.
    // With this as context, the timer is dropped if the island is destroyed sooner.
    QTimer::singleShot(170, this, [self] {
        if (self)
            self->deleteLater();
    });
}

} // namespace quorvel

#include "moc_QuickActionsIsland.cpp"
