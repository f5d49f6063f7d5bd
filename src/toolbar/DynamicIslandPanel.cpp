/*
 * Draws the toolbar as a black shape that grows from a pill into the full island, and manages the
 * widgets on it. Changes of the toolbar state, the morph, the drop verdict or the panel size lead
 * to render(), which creates, places or removes the tool column, the toggle and the Quick Access
 * island to match. The expansion animator also calls render() on its steps, so background, column
 * clip and column opacity follow one value. The hover animator scales only the background and just
 * asks for a repaint. The canvas paints that background and is the parent of the three widgets,
 * which therefore appear on top of it.
 */
#include "toolbar/DynamicIslandPanel.h"

#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/EdgeToolbarStyle.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/QuickActionsIsland.h"
#include "toolbar/TargetStatusDot.h"
#include "toolbar/ToolbarAnimator.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel {

// The content of the panel: it draws the island's background under its children.
class DynamicIslandCanvas : public QWidget {
public:
    // The panel is the canvas's parent and so outlives it, which is why a plain pointer is enough.
    DynamicIslandCanvas(DynamicIslandPanel* panel) : QWidget(panel), m_panel(panel)
    {
        setObjectName(QStringLiteral("dynamicIslandCanvas"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_panel->paintIsland(painter);
    }

private:
    DynamicIslandPanel* m_panel;
};

namespace {

// Moves position and size together: t = 0 gives a, t = 1 gives b. It doesn't limit t;
// backgroundRect() does that.
QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}

// The collapsed shape, centred in the island and never larger than it, so that growing from one to
// the other keeps the centre in place.
QRectF pillRect(const QRectF& island)
{
    const double width = std::min(44.0, island.width());
    const double height = std::min(26.0, island.height());
    return QRectF(island.center().x() - width / 2, island.center().y() - height / 2, width, height);
}

} // namespace

// MARK: toggle

DynamicIslandToggle::DynamicIslandToggle(ToolbarEnvironment& environment, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("islandToggle"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(44, 26);
    m_dot = new TargetStatusDot(environment, this);
    // The click only changes the panel mode. The label follows through the observer below, and the
    // panel through the toolbar state. The environment is captured by reference and must outlive
    // the button.
    connect(this, &QAbstractButton::clicked, this, [&environment] { environment.toggleCollapsed(); });
    environment.observePanelState(
        this, [this, &environment] { IslandToggleLabel::forMode(environment.panelMode()).apply(this); });
    // Sets the label for the mode at construction; the observer sees to later changes.
    IslandToggleLabel::forMode(environment.panelMode()).apply(this);
}

void DynamicIslandToggle::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // A row of the dot and the chevron, 5 pt apart, centred.
    const double chevron = ToolbarSymbol::pixelSize(9);
    // paintEvent() repeats this sum to place the chevron, so a change to the gap or the symbol
    // size must be made in both.
    const double rowWidth = TargetStatusDot::side + 5 + chevron;
    m_dot->move(int(std::lround((width() - rowWidth) / 2)), int(std::lround((height() - TargetStatusDot::side) / 2.0)));
}

void DynamicIslandToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double chevron = ToolbarSymbol::pixelSize(9);
    const double rowWidth = TargetStatusDot::side + 5 + chevron;
    // The dot is a child widget placed by resizeEvent(), while the chevron is painted here,
    // starting where the dot and the 5 pt gap end.
    const QRectF frame((width() - rowWidth) / 2 + TargetStatusDot::side + 5, 0, chevron, height());
    ToolbarSymbol::draw(painter, frame, QStringLiteral("chevron.left"), 9, ToolbarColors::white(isDown() ? 0.6 : 0.9));
}

// Only the capsule takes clicks, not the corners of the 44 x 26 rectangle. The point (1, 1) is
// about 17 from the corner's centre at (13, 13), beyond the radius of 13, and so misses.
bool DynamicIslandToggle::hitButton(const QPoint& position) const
{
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(QPointF(position));
}

// Passed on as a signal because the panel, not the button, draws the pill that swells on hover.
void DynamicIslandToggle::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    emit hoverChanged(true);
}

void DynamicIslandToggle::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    emit hoverChanged(false);
}

// MARK: panel

DynamicIslandPanel::DynamicIslandPanel(ToolbarEnvironment& environment, EdgeToolbarState& review, QWidget* parent)
    : QuickActionDragHost(
        review, review.isMorphExpanded(),
        [&review](Size size) {
            // Works from the captured review alone: the base class is constructed before this
            // class's members, so m_review can't be used here.
            const DynamicIslandGeometry geometry = review.dynamicIslandGeometry(size);
            const bool expanded = review.isMorphExpanded();
            const int n = review.shownQuickActionSlotCount();
            // The negative inset widens the frame by 6 on each side: a stack of 3 cells, 40 x 120,
            // becomes 52 x 132.
            return geometry.quickAccessFrame(n, expanded).insetBy(-6, -6);
        },
        parent),
      m_environment(environment), m_review(review)
{
    setObjectName(QStringLiteral("dynamicIslandPanel"));
    ToolbarColors::forceDark(this);
    setAttribute(Qt::WA_TranslucentBackground);
    m_canvas = new DynamicIslandCanvas(this);
    setContent(m_canvas);

    // The animator starts at the end value for the present state, so a panel created while
    // expanded doesn't grow first. Both animators must exist before the first render(), which
    // reads them through backgroundRect().
    const bool expanded = m_review.isMorphExpanded();
    m_expansion = new ToolbarAnimator(
        expanded ? 1 : 0, [this](double) { render(); }, this);
    m_hoverScale = new ToolbarAnimator(
        1, [this](double) { m_canvas->update(); }, this);

    EdgeToolbarMorph& morph = review.morph();
    connect(&morph, &EdgeToolbarMorph::visualChanged, this, [this] {
        // Unseen, nothing moves: a toolbar shows first as its end state, every tile in place.
        m_expansion->animateTo(m_review.isMorphExpanded() ? 1 : 0,
                               isVisible() ? m_review.morph().animation(m_review.reduceMotion()) : std::nullopt);
        // Runs even if the animator takes no step: the toggle, the tool drag and the Quick Access
        // frame depend on the target state, not on the animated value.
        render();
    });
    // The host's state is separate from the visual one. It decides whether the column exists,
    // while isMorphExpanded() decides whether the column can be used.
    connect(&morph, &EdgeToolbarMorph::hostExpandedChanged, this, [this] { render(); });
    // The list compiles only while these signals have the same signature, so one with other
    // parameters needs its own connect().
    for (auto signal : {&EdgeToolbarState::quickActionsChanged, &EdgeToolbarState::quickActionCapacityChanged,
                        &EdgeToolbarState::draggedToolChanged, &EdgeToolbarState::toolDragIsOverToolbarChanged,
                        &EdgeToolbarState::placementChanged, &EdgeToolbarState::dynamicIslandPlacementChanged,
                        &EdgeToolbarState::heldQuickActionCountChanged, &EdgeToolbarState::visibleToolsChanged})
        connect(&review, signal, this, [this] { render(); });
    connect(this, &QuickActionDragHost::dropVerdictChanged, this, [this] { render(); });
    render();
}

DynamicIslandPanel::~DynamicIslandPanel() = default;

void DynamicIslandPanel::resizeEvent(QResizeEvent* event)
{
    QuickActionDragHost::resizeEvent(event);
    render();
}

// The animated value is held between 0 and 1, so the unscaled shape stays between pill and island.
// For an island of 48 x 400, a value of 0.5 gives 46 x 213. The hover scale is applied last, about
// the centre: 1.06 makes the 44 x 26 pill 46.64 x 27.56.
QRectF DynamicIslandPanel::backgroundRect() const
{
    const DynamicIslandGeometry geometry = m_review.dynamicIslandGeometry(panelSize());
    const QRectF island = toQRectF(geometry.islandFrame());
    QRectF background = lerp(pillRect(island), island, std::clamp(m_expansion->value(), 0.0, 1.0));
    const double scale = m_hoverScale->value();
    if (scale != 1) {
        const QPointF centre = background.center();
        background = QRectF(centre.x() - background.width() * scale / 2, centre.y() - background.height() * scale / 2,
                            background.width() * scale, background.height() * scale);
    }
    return background;
}

// 13 is half the pill's height, which makes its ends round; the expanded island has 22. Halfway
// the radius is 17.5.
double DynamicIslandPanel::backgroundRadius() const
{
    return 13 + (22 - 13) * std::clamp(m_expansion->value(), 0.0, 1.0);
}

// The same path is filled by paintIsland() and clips the column in placeColumn(), so the tiles
// can't show outside the black.
QPainterPath DynamicIslandPanel::backgroundShape() const
{
    const double radius = backgroundRadius();
    QPainterPath shape;
    shape.addRoundedRect(backgroundRect(), radius, radius);
    return shape;
}

void DynamicIslandPanel::paintIsland(QPainter& painter)
{
    const QRectF background = backgroundRect();
    const double radius = backgroundRadius();
    painter.fillPath(backgroundShape(), Qt::black);
    // The border lies inside the shape.
    painter.setPen(QPen(ToolbarColors::white(0.1), 0.5));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half of the 0.5 width puts the whole
    // line inside. The radius shrinks by the same amount to keep the corners parallel.
    painter.drawRoundedRect(background.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
}

// Places the column again when its layout or size changes without a render(). The event is then
// passed on to the base class and not swallowed.
bool DynamicIslandPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_column && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        placeColumn();
    return QuickActionDragHost::eventFilter(watched, event);
}

void DynamicIslandPanel::placeColumn()
{
    if (!m_column)
        return;
    const QRectF island = toQRectF(m_review.dynamicIslandGeometry(panelSize()).islandFrame());
    // Uses the size hint and not the current size, so the column is centred for the tiles it holds
    // now. toAlignedRect() then rounds outwards to whole pixels, so the rectangle is never smaller
    // than the hint.
    const QSize size = m_column->sizeHint();
    m_column->place(QRectF(island.center().x() - size.width() / 2.0, island.center().y() - size.height() / 2.0,
                           size.width(), size.height())
                        .toAlignedRect(),
                    shownColumnHeight(m_review, size.height()));
    // The column stands at its full size from the first frame: only what lies on the pill shows.
    m_column->setDrawnClip(backgroundShape());
}

// Brings the child widgets in line with the state. It may run at any time and once per animation
// step, so it creates only what is missing and otherwise adjusts what is there.
void DynamicIslandPanel::render()
{
    const bool expanded = m_review.isMorphExpanded();
    setOpen(expanded);
    const DynamicIslandGeometry geometry = m_review.dynamicIslandGeometry(panelSize());
    const QRectF island = toQRectF(geometry.islandFrame());
    const HorizontalEdge edge = geometry.hubEdge;

    // The tool column lives while the host is expanded, drawn only once the island has expanded.
    if (m_column && m_column->hubEdge() != edge) {
        // A column on the other edge is replaced, not moved. Clearing the pointer at once lets the
        // code below build the new one in the same pass, while the old one waits for its deferred
        // deletion.
        m_column->hide();
        m_column->deleteLater();
        m_column.clear();
    }
    if (m_review.morph().hostExpanded()) {
        if (!m_column) {
            m_column =
                new EdgeToolbarColumn(m_environment, EdgeToolbarStyle::forPresentation(m_review.preferredStyle()),
                                      false, edge, {}, std::nullopt, m_canvas);
            // The column rebuilds its tiles on its own when the visible tools change: it is placed
            // again whenever its size follows.
            m_column->installEventFilter(this);
            m_column->show();
        }
        // Compared first, so that the drag is attached or detached only on a change and not on
        // each animation step.
        if (m_column->hasToolDrag() != expanded)
            m_column->setToolDrag(expanded ? std::optional(toolDrag()) : std::nullopt);
        // While the island collapses, the column can still be there, fading. It then lets the
        // mouse through, so that it doesn't take clicks meant for what lies beneath.
        m_column->setAttribute(Qt::WA_TransparentForMouseEvents, !expanded);
        placeColumn();
        // The column fades along with the growth of the background: at a value of 0.3 it has an
        // opacity of 0.3.
        m_column->setDrawnOpacity(std::clamp(m_expansion->value(), 0.0, 1.0));
    } else if (m_column) {
        m_column->hide();
        m_column->deleteLater();
        m_column.clear();
    }

    // The toggle button while collapsed.
    if (!expanded) {
        if (!m_toggle) {
            m_toggle = new DynamicIslandToggle(m_environment, m_canvas);
            connect(m_toggle, &DynamicIslandToggle::hoverChanged, this, [this](bool hovered) {
                m_isHovered = hovered;
                // The pill swells only under the pointer, while collapsed, and if motion isn't
                // reduced. In the other cases the target is 1, which also undoes an earlier
                // swelling.
                const bool scales = hovered && !m_review.isMorphExpanded() && !m_review.reduceMotion();
                m_hoverScale->animateTo(scales ? 1.06 : 1,
                                        m_review.reduceMotion() ? std::nullopt
                                                                : std::optional(ToolbarAnimation::spring(0.25, 0.8)));
            });
            m_toggle->show();
        }
        // 22 and 13 are half of the toggle's fixed 44 x 26, which centres it on the island, where
        // pillRect() puts the pill.
        m_toggle->move(int(std::lround(island.center().x() - 22)), int(std::lround(island.center().y() - 13)));
        m_toggle->raise();
    } else if (m_toggle) {
        // This can be reached from the toggle's own click, which changes the panel mode. Deleting
        // the button at once would destroy it while its signal is still being delivered, hence
        // deleteLater().
        m_toggle->hide();
        m_toggle->deleteLater();
        m_toggle.clear();
        // With the toggle gone, no hoverChanged is left to end the hover, so flag and scale are
        // reset here. The scale goes back without an animation, so that the growing island isn't
        // drawn swollen.
        m_isHovered = false;
        m_hoverScale->animateTo(1, std::nullopt);
    }

    // Quick Access.
    if (m_review.hasQuickActionContent()) {
        // Uses the target state and not the animated value, so the frame is the final one from the
        // first step on.
        const Rect frame = geometry.quickAccessFrame(m_review.shownQuickActionSlotCount(), expanded);
        if (!m_island) {
            m_island = new QuickActionsIsland(m_environment, m_review, QuickActionsIslandLook::capsule(), frame,
                                              dropVerdict(), m_canvas);
            m_island->show();
        } else {
            m_island->setFrame(frame);
            m_island->setDropVerdict(dropVerdict());
        }
        // Raised after the toggle and the column, so the Quick Access island is on top of both.
        m_island->raise();
    } else if (m_island) {
        // The pointer is cleared right after the dismissal, so content that returns gets a new
        // island instead of the dismissed one.
        m_island->dismiss();
        m_island.clear();
    }
    // Moving the children doesn't repaint the background, which depends on the state and the
    // animated values.
    m_canvas->update();
}

} // namespace quorvel

#include "moc_DynamicIslandPanel.cpp"
