/*
 * Paints the dragged tool's disc, shadow, symbol and removal badge from the values of three
 * animators. showEvent() starts the lift, ghostChanged() turns the ghost's flags into targets for
 * the other two, and each animator step asks for a repaint, in which paintEvent() reads the
 * current values. With reduced motion the animators are given no animation and the scale stays at
 * 1.
 */
#include "QuickActionRemovalGhostView.h"

#include "toolbar/EdgeToolbarState.h"
#include "toolbar/ToolbarAnimator.h"
#include "toolbar/ToolbarColors.h"
#include "ui-kit/SymbolTable.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace quorvel {

namespace {

constexpr double tileSide = 34;
constexpr double badgeSide = 15;
const QColor systemRed = QColor::fromRgb(0xff, 0x3b, 0x30);

// Progress is not clamped, so a value past 1 overshoots the end: lerp(1.0, 1.12, 1.5) gives 1.18.
double lerp(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

} // namespace

QuickActionRemovalGhostView::QuickActionRemovalGhostView(EdgeToolbarState& review, QWidget* parent)
    : QWidget(parent), m_review(review)
{
    setFixedSize(64, 64);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    ToolbarColors::forceDark(this);
    const auto repaint = [this](double) {
        update();
    };
    const auto& ghost = m_review.removalGhost();
    m_lift = new ToolbarAnimator(0, repaint, this);
    // Starting from the ghost's present flags lets a view made while the removal is already
    // pending show its badge at once instead of fading it in.
    m_removing = new ToolbarAnimator(ghost && ghost->isRemoving ? 1 : 0, repaint, this);
    m_dismissing = new ToolbarAnimator(ghost && ghost->isDismissing ? 1 : 0, repaint, this);
    connect(&m_review, &EdgeToolbarState::removalGhostChanged, this, &QuickActionRemovalGhostView::ghostChanged);
}

double QuickActionRemovalGhostView::scale() const
{
    if (m_review.reduceMotion())
        return 1.0;
    // The lift is mixed first, then dismissal pulls the result towards 0.4: fully lifted and half
    // dismissed gives 1.12 + (0.4 - 1.12) * 0.5 = 0.76.
    return lerp(lerp(1.0, 1.12, m_lift->value()), 0.4, m_dismissing->value());
}

double QuickActionRemovalGhostView::opacity() const
{
    return 1.0 - m_dismissing->value();
}

double QuickActionRemovalGhostView::badgeProgress() const
{
    return m_removing->value();
}

void QuickActionRemovalGhostView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget may be shown again after hiding; the lift runs for the first showing only.
    if (m_lifted)
        return;
    m_lifted = true;
    // It pops up with a deeper shadow as soon as it shows.
    const bool reduceMotion = m_review.reduceMotion();
    m_lift->animateTo(1, reduceMotion ? std::nullopt : std::optional(ToolbarAnimation::spring(0.18, 0.8)));
}

void QuickActionRemovalGhostView::ghostChanged()
{
    const auto& ghost = m_review.removalGhost();
    if (!ghost)
        return;
    const bool reduceMotion = m_review.reduceMotion();
    const double removing = ghost->isRemoving ? 1 : 0;
    // Comparing targets keeps repeated signals from restarting an animation that is already
    // heading there.
    if (m_removing->target() != removing)
        m_removing->animateTo(removing, reduceMotion ? std::nullopt : std::optional(ToolbarAnimation::easeOut(0.12)));
    const double dismissing = ghost->isDismissing ? 1 : 0;
    if (m_dismissing->target() != dismissing)
        m_dismissing->animateTo(dismissing,
                                reduceMotion ? std::nullopt : std::optional(ToolbarAnimation::easeIn(0.16)));
    update();
}

void QuickActionRemovalGhostView::paintEvent(QPaintEvent*)
{
    const auto& ghost = m_review.removalGhost();
    if (!ghost)
        return;
    const double lift = m_lift->value();
    const double removing = m_removing->value();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    // From here the origin is the widget's centre, so scaling works about the middle of the ghost.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale(), scale());

    const QRectF tile(-tileSide / 2, -tileSide / 2, tileSide, tileSide);
    // The shadow deepens and drops as the ghost lifts.
    const double blur = lerp(2, 6, lift);
    const QPointF shadowCentre(0, lerp(1, 3, lift));
    QRadialGradient shadow(shadowCentre, tileSide / 2 + blur);
    shadow.setColorAt(0, ToolbarColors::black(0.35));
    // Full shade holds up to this fraction of the radius, then fades to clear. At lift 1 the blur
    // is 6, so the stop is (17 - 3) / (17 + 6), about 0.61.
    shadow.setColorAt((tileSide / 2 - blur / 2) / (tileSide / 2 + blur), ToolbarColors::black(0.35));
    shadow.setColorAt(1, ToolbarColors::black(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, tileSide / 2 + blur, tileSide / 2 + blur);

    painter.setBrush(ToolbarColors::black(0.9));
    painter.drawEllipse(tile);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToolbarColors::white(lerp(0.28, 0.14, removing)), 0.5));
    // Moving in by half the pen's width keeps the rim inside the disc.
    painter.drawEllipse(tile.adjusted(0.25, 0.25, -0.25, -0.25));

    painter.setPen(ToolbarColors::white(lerp(1.0, 0.8, removing)));
    painter.setFont(SymbolTable::font(16));
    painter.drawText(tile, Qt::AlignCenter, SymbolTable::text(symbolName(ghost->tool)));

    if (removing > 0) {
        // The badge grows out of its centre as it fades in.
        const QPointF badgeCentre(tile.right() - badgeSide / 2 + 3, tile.top() + badgeSide / 2 - 3);
        painter.save();
        // setOpacity replaces the old value, so the ghost's own opacity is multiplied in: half
        // dismissed with removing at 0.5 draws the badge at 0.25.
        painter.setOpacity(painter.opacity() * removing);
        // The centre works out at (12.5, -12.5), so the badge reaches 3 past the tile's top right
        // corner.
        painter.translate(badgeCentre);
        painter.scale(lerp(0.4, 1.0, removing), lerp(0.4, 1.0, removing));
        const QRectF badge(-badgeSide / 2, -badgeSide / 2, badgeSide, badgeSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemRed);
        painter.drawEllipse(badge);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        // A heavy minus.
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(-3, 0), QPointF(3, 0));
        painter.restore();
    }
}

} // namespace quorvel

#include "moc_QuickActionRemovalGhostView.cpp"
