/*
 * Draws the toolbar as one island outline and keeps its child widgets in step with the toolbar
 * state. Signals from the state and its morph lead to render(), which creates, updates or drops
 * the tool column and the Quick Access island and places the hub button. Two animators run beside
 * it: one drives the outline's progress, the other the column's opacity. Painting, the column's
 * clip and hit testing read the same animated progress, so they agree in the middle of a morph.
 */
#include "toolbar/SplitIslandPanel.h"

#include "toolbar/DynamicIslandGeometry.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/EdgeToolbarStyle.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/QuickActionsIsland.h"
#include "toolbar/SideIslandShape.h"
#include "toolbar/SplitIslandShape.h"
#include "toolbar/TargetStatusDot.h"
#include "toolbar/ToolbarAnimator.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quorvel {

// The content of the panel: the outline under its children; presses outside the island's body
// are not its own.
class SplitIslandCanvas : public QWidget {
public:
    SplitIslandCanvas(SplitIslandPanel* panel) : QWidget(panel), m_panel(panel)
    {
        setObjectName(QStringLiteral("splitIslandCanvas"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_panel->paintIsland(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // An ignored press goes on to the parent widget, so the transparent area around the island
        // does not swallow it here.
        if (m_panel->hitsIsland(event->position()))
            event->accept();
        else
            event->ignore();
    }

private:
    SplitIslandPanel* m_panel;
};

// MARK: anchor control

SplitIslandAnchorControl::SplitIslandAnchorControl(ToolbarEnvironment& environment, HorizontalEdge hubEdge,
                                                   QWidget* parent)
    : QAbstractButton(parent), m_environment(environment), m_hubEdge(hubEdge)
{
    setObjectName(QStringLiteral("splitIslandAnchor"));
    setFocusPolicy(Qt::NoFocus);
    // The same size as SplitIslandGeometry::hubFrame(), so the panel only has to move the button
    // onto the hub, not resize it.
    setFixedSize(40, 48);
    setCursor(Qt::PointingHandCursor);
    m_dot = new TargetStatusDot(environment, this);
    // The click changes only the environment; the chevron and label follow through the panel state
    // observer below.
    connect(this, &QAbstractButton::clicked, this, [this] { m_environment.toggleCollapsed(); });
    environment.observePanelState(this, [this] { render(); });
    render();
}

QString SplitIslandAnchorControl::chevron(HorizontalEdge hubEdge, bool collapsed)
{
    // Comparing the two flags covers all four cases: trailing and collapsed gives left, trailing
    // and expanded right, leading and collapsed right, leading and expanded left.
    return (hubEdge == HorizontalEdge::trailing) == collapsed ? QStringLiteral("chevron.left")
                                                              : QStringLiteral("chevron.right");
}

void SplitIslandAnchorControl::setHubEdge(HorizontalEdge hubEdge)
{
    if (m_hubEdge == hubEdge)
        return;
    m_hubEdge = hubEdge;
    render();
}

void SplitIslandAnchorControl::render()
{
    const EdgePanelMode mode = m_environment.panelMode();
    // A hidden toolbar counts as collapsed, so the chevron then points the way the island would
    // open.
    const bool collapsed = mode.is<EdgePanelMode::Hidden>() || mode.is<EdgePanelMode::CollapsedToolbar>();
    m_chevron = chevron(m_hubEdge, collapsed);
    IslandToggleLabel::forMode(mode).apply(this);
    update();
}

void SplitIslandAnchorControl::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // A column of the dot and the chevron, 7 pt apart, centred.
    const double chevronSize = ToolbarSymbol::pixelSize(9);
    // paintEvent() computes the same stack to place the chevron. Change the gap or the symbol size
    // in both places, or the dot and the chevron drift apart.
    const double stack = TargetStatusDot::side + 7 + chevronSize;
    m_dot->move(int(std::lround((width() - TargetStatusDot::side) / 2.0)), int(std::lround((height() - stack) / 2)));
}

void SplitIslandAnchorControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isHovered)
        painter.fillPath(SideIslandShape{m_hubEdge, 5}.path(QRectF(rect())), ToolbarColors::white(0.1));
    // Set after the hover fill, so a press dims only the chevron and not the highlight.
    if (isDown())
        painter.setOpacity(0.7);
    const double chevronSize = ToolbarSymbol::pixelSize(9);
    const double stack = TargetStatusDot::side + 7 + chevronSize;
    const QRectF frame(0, (height() - stack) / 2 + TargetStatusDot::side + 7, width(), chevronSize);
    ToolbarSymbol::draw(painter, frame, m_chevron, 9, ToolbarColors::white(0.9));
}

bool SplitIslandAnchorControl::hitButton(const QPoint& position) const
{
    // The corners outside the tab's curves do not click. QAbstractButton ignores such a press,
    // which then reaches the canvas; there hitsIsland() takes the hub's whole rectangle, so the
    // press stops without toggling anything.
    return SideIslandShape{m_hubEdge, 5}.path(QRectF(rect())).contains(QPointF(position));
}

void SplitIslandAnchorControl::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_isHovered = true;
    update();
}

void SplitIslandAnchorControl::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_isHovered = false;
    update();
}

// MARK: panel

SplitIslandPanel::SplitIslandPanel(ToolbarEnvironment& environment, EdgeToolbarState& review, QWidget* parent)
    : QuickActionDragHost(
        review, review.isMorphExpanded(),
        [&review](Size size) {
            // Captures the state rather than the panel, because this function is handed to the
            // base class before the panel's own members exist. The negative inset makes the area
            // larger than the drawn Quick Access frame.
            const int n = review.shownQuickActionSlotCount();
            return splitIslandQuickAccessFrame(n, Rect(0, 0, size.width, size.height),
                                               quorvel::hubEdge(review.placement()))
                .insetBy(-6, -6);
        },
        parent),
      m_environment(environment), m_review(review)
{
    setObjectName(QStringLiteral("splitIslandPanel"));
    ToolbarColors::forceDark(this);
    setAttribute(Qt::WA_TranslucentBackground);
    m_canvas = new SplitIslandCanvas(this);
    setContent(m_canvas);
    m_anchor = new SplitIslandAnchorControl(environment, hubEdge(), m_canvas);

    // The morph's visual state, taken as a number, is the progress the outline is drawn at;
    // starting there avoids an animation on creation.
    const double phase = double(int(review.morph().visual()));
    m_progress = new ToolbarAnimator(
        phase,
        [this](double) {
            // Clip and repaint go together on each step: with only one of them, the column would
            // show outside the drawn outline or be cut short of it.
            clipColumn();
            m_canvas->update();
        },
        this);
    m_reveal = new ToolbarAnimator(
        m_review.isMorphExpanded() ? 1 : 0,
        [this](double value) {
            // The column exists only while the host is expanded, so the animator may run without
            // one.
            if (m_column)
                m_column->setDrawnOpacity(std::clamp(value, 0.0, 1.0));
        },
        this);

    EdgeToolbarMorph& morph = review.morph();
    connect(&morph, &EdgeToolbarMorph::visualChanged, this, [this] {
        // Unseen, nothing moves: a toolbar shows first as its end state, every tile in place.
        const auto animation =
            isVisible() ? m_review.morph().animation(m_review.reduceMotion()) : std::optional<ToolbarAnimation>();
        // Both animators get their new targets before render(), which reads the reveal value when
        // it has to create a column.
        m_progress->animateTo(double(int(m_review.morph().visual())), animation);
        m_reveal->animateTo(m_review.isMorphExpanded() ? 1 : 0, animation);
        render();
    });
    connect(&morph, &EdgeToolbarMorph::hostExpandedChanged, this, [this] { render(); });
    for (auto signal : {&EdgeToolbarState::quickActionsChanged, &EdgeToolbarState::quickActionCapacityChanged,
                        &EdgeToolbarState::draggedToolChanged, &EdgeToolbarState::toolDragIsOverToolbarChanged,
                        &EdgeToolbarState::placementChanged, &EdgeToolbarState::heldQuickActionCountChanged,
                        &EdgeToolbarState::visibleToolsChanged})
        connect(&review, signal, this, [this] { render(); });
    connect(this, &QuickActionDragHost::dropVerdictChanged, this, [this] { render(); });
    // Must come last: render() uses the anchor, the canvas and the reveal animator without testing
    // them.
    render();
}

SplitIslandPanel::~SplitIslandPanel() = default;

HorizontalEdge SplitIslandPanel::hubEdge() const
{
    return quorvel::hubEdge(m_review.placement());
}

std::optional<double> SplitIslandPanel::bubbleHeight() const
{
    // Empty while the tool column has no height; the grown bubble then takes all the height the
    // panel offers.
    return SplitIslandGeometry::bubbleHeight(m_review.toolColumnHeight());
}

double SplitIslandPanel::drawnProgress() const
{
    return m_progress->value();
}

void SplitIslandPanel::resizeEvent(QResizeEvent* event)
{
    QuickActionDragHost::resizeEvent(event);
    render();
}

bool SplitIslandPanel::hitsIsland(QPointF point) const
{
    const QRectF bounds(0, 0, width(), height());
    const double progress = m_progress->value();
    for (auto piece : {SplitIslandHitShape::Piece::bubble, SplitIslandHitShape::Piece::neck}) {
        // Uses the animated progress, not the target state, so a press counts where the island is
        // drawn at that moment. The neck's path is empty once the bubble has detached.
        if (SplitIslandHitShape{piece, progress, hubEdge(), bubbleHeight()}.path(bounds).contains(point))
            return true;
    }
    return SplitIslandGeometry::hubFrame(bounds, hubEdge()).contains(point);
}

QPainterPath SplitIslandPanel::outline() const
{
    return SplitIslandShape{m_progress->value(), hubEdge(), bubbleHeight()}.path(QRectF(0, 0, width(), height()));
}

void SplitIslandPanel::clipColumn()
{
    // The column stands where the grown bubble will be: only what lies on the island shows.
    if (m_column)
        m_column->setDrawnClip(outline());
}

void SplitIslandPanel::paintIsland(QPainter& painter)
{
    const QPainterPath outline = this->outline();
    // The shadow is the same outline moved down by 1 and painted first, so the black body leaves
    // only a thin strip of it visible along the lower edges.
    painter.fillPath(outline.translated(0, 1), ToolbarColors::black(0.28));
    painter.fillPath(outline, Qt::black);
    QPen pen(ToolbarColors::white(0.1), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(outline, pen);
}

bool SplitIslandPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A column that render() has already let go no longer equals m_column, so its late events
    // cannot move the new one.
    if (watched == m_column && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        placeColumn();
    return QuickActionDragHost::eventFilter(watched, event);
}

void SplitIslandPanel::placeColumn()
{
    if (!m_column)
        return;
    // In the expanded bubble, 50 to 98 pt from the hub edge, centred vertically.
    const QRectF bounds(0, 0, width(), height());
    const QSize size = m_column->sizeHint();
    const double box = hubEdge() == HorizontalEdge::leading ? bounds.left() + 50 : bounds.right() - 98;
    // Centres the column in the 48 wide box: a width of 44 leaves 2 on either side.
    // toAlignedRect() rounds outwards so that nothing is cut off: in a panel 600 high, a column
    // 301 high spans 149.5 to 450.5 and gets 149 to 451.
    m_column->place(
        QRectF(box + (48 - size.width()) / 2.0, bounds.center().y() - size.height() / 2.0, size.width(), size.height())
            .toAlignedRect(),
        shownColumnHeight(m_review, size.height()));
    // The column may have moved under an unchanged outline, so its clip is set again.
    clipColumn();
}

// Brings the children in line with the current state, whichever signal called. It can run many
// times in a row, so it keeps existing children where they still fit and replaces them only where
// they don't.
void SplitIslandPanel::render()
{
    const bool expanded = m_review.isMorphExpanded();
    setOpen(expanded);
    const HorizontalEdge edge = hubEdge();
    const QRectF bounds(0, 0, width(), height());

    // A column is built for one edge, so a change of edge discards it. deleteLater() waits for the
    // event loop; hiding it takes it off the screen now, and clearing the pointer lets the next
    // block build its successor in this same call.
    if (m_column && m_column->hubEdge() != edge) {
        m_column->hide();
        m_column->deleteLater();
        m_column.clear();
    }
    // The column's life follows hostExpanded, not expanded: it can still be there, fading, when
    // the morph is no longer expanded.
    if (m_review.morph().hostExpanded()) {
        if (!m_column) {
            m_column =
                new EdgeToolbarColumn(m_environment, EdgeToolbarStyle::forPresentation(m_review.preferredStyle()),
                                      false, edge, {}, std::nullopt, m_canvas);
            // Starts at the reveal's current value, so a column created during the animation does
            // not flash at another opacity before the next step.
            m_column->setDrawnOpacity(std::clamp(m_reveal->value(), 0.0, 1.0));
            // The column rebuilds its tiles on its own when the visible tools change: it is placed
            // again whenever its size follows.
            m_column->installEventFilter(this);
            m_column->show();
        }
        // Touched only when the drag support has to appear or go, not on each render.
        if (m_column->hasToolDrag() != expanded)
            m_column->setToolDrag(expanded ? std::optional(toolDrag()) : std::nullopt);
        // While the island is not expanded, presses pass through the column to the canvas beneath.
        m_column->setAttribute(Qt::WA_TransparentForMouseEvents, !expanded);
        placeColumn();
    } else if (m_column) {
        m_column->hide();
        m_column->deleteLater();
        m_column.clear();
    }

    if (m_review.hasQuickActionContent()) {
        const Rect frame = splitIslandQuickAccessFrame(m_review.shownQuickActionSlotCount(), toRect(bounds), edge);
        // The look includes the edge, so a change of edge replaces the island; otherwise only its
        // frame and drop verdict are updated.
        if (!m_island || !(m_island->look() == QuickActionsIslandLook::sideIsland(edge))) {
            if (m_island)
                m_island->dismiss();
            m_island = new QuickActionsIsland(m_environment, m_review, QuickActionsIslandLook::sideIsland(edge), frame,
                                              dropVerdict(), m_canvas);
            m_island->show();
        } else {
            m_island->setFrame(frame);
            m_island->setDropVerdict(dropVerdict());
        }
    } else if (m_island) {
        m_island->dismiss();
        m_island.clear();
    }

    m_anchor->setHubEdge(edge);
    const QRectF hub = SplitIslandGeometry::hubFrame(bounds, edge);
    m_anchor->move(hub.topLeft().toPoint());
    // The column and the Quick Access island are created after the anchor and would be stacked
    // above it; raising keeps the hub on top and clickable.
    m_anchor->raise();
    m_canvas->update();
}

} // namespace quorvel

#include "moc_SplitIslandPanel.cpp"
