/*
 * Paints one black, thinly outlined shape that morphs as a panel transition moves from stage to
 * stage. Signals from the transition give two animators new targets, one for morph progress and
 * one for opacity, and each animator step asks for a repaint. Painting reads both values and takes
 * the frames straight from the transition, which is held by reference and so must outlive the
 * view's use of it.
 */
#include "toolbar/QuickActionTransitionShellView.h"

#include "toolbar/QuickActionPanelTransition.h"
#include "toolbar/ToolbarAnimator.h"
#include "toolbar/ToolbarColors.h"

#include <QPainter>

namespace quorvel {

QuickActionTransitionShellView::QuickActionTransitionShellView(QuickActionPanelTransition& transition, Rect windowFrame,
                                                               std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent), m_transition(transition), m_windowFrame(windowFrame), m_reduceMotion(std::move(reduceMotion))
{
    setObjectName(QStringLiteral("quickActionTransitionShell"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts at the current stage, so a view made midway needs no catching up. On the way from
    // stage 1 to 2 the value passes through fractions such as 1.5.
    m_progress = new ToolbarAnimator(
        double(int(transition.stage())), [this](double) { update(); }, this);
    m_opacity = new ToolbarAnimator(
        transition.shellVisible() ? 1 : 0, [this](double) { update(); }, this);

    auto reduced = [this] {
        return m_reduceMotion && m_reduceMotion();
    };
    connect(&transition, &QuickActionPanelTransition::stageChanged, this, [this, reduced] {
        m_progress->animateTo(double(int(m_transition.stage())), m_transition.animation(reduced()));
    });
    connect(&transition, &QuickActionPanelTransition::shellVisibleChanged, this, [this, reduced] {
        m_opacity->animateTo(m_transition.shellVisible() ? 1 : 0,
                             reduced() ? std::nullopt : std::optional(ToolbarAnimation::easeOut(0.08)));
    });
    // These need only a repaint, because geometry() reads the frames afresh each time.
    for (auto signal :
         {&QuickActionPanelTransition::sourceFrameChanged, &QuickActionPanelTransition::sourceIslandChanged,
          &QuickActionPanelTransition::panelFrameChanged})
        connect(&transition, signal, this, [this] { update(); });
}

void QuickActionTransitionShellView::setWindowFrame(Rect windowFrame)
{
    if (m_windowFrame == windowFrame)
        return;
    m_windowFrame = windowFrame;
    update();
}

QRectF QuickActionTransitionShellView::toShell(const Rect& frame) const
{
    // Screen y grows upwards and widget y downwards, so the top is measured from the window's
    // maxY: with a window maxY of 900, a frame whose maxY is 880 lands at y 20.
    return QRectF(frame.minX() - m_windowFrame.minX(), m_windowFrame.maxY() - frame.maxY(), frame.width(),
                  frame.height());
}

QuickActionMorphGeometry QuickActionTransitionShellView::geometry() const
{
    return {toShell(m_transition.sourceFrame()), toShell(m_transition.sourceIsland()),
            toShell(m_transition.panelFrame()), 14};
}

double QuickActionTransitionShellView::drawnProgress() const
{
    return m_progress->value();
}

double QuickActionTransitionShellView::drawnOpacity() const
{
    return m_opacity->value();
}

void QuickActionTransitionShellView::paintEvent(QPaintEvent*)
{
    // QPainter expects an opacity from 0 to 1; at 0 the painter is not even opened.
    const double opacity = std::clamp(m_opacity->value(), 0.0, 1.0);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QPainterPath shape = QuickActionMorphShape{m_progress->value(), geometry()}.path();
    painter.fillPath(shape, Qt::black);
    QPen pen(ToolbarColors::white(0.1), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);
}

} // namespace quorvel

#include "moc_QuickActionTransitionShellView.cpp"
