/*
 * Moves one number towards a target through a single reused QVariantAnimation and reports each
 * change to a callback. animateTo drops requests that are already met or under way and passes the
 * rest to run, which can also be called directly to start from a chosen value. Animation ticks and
 * immediate jumps both end in setValue, which ignores a value equal to the current one.
 */
#include "toolbar/ToolbarAnimator.h"

#include <QVariantAnimation>

#include <cmath>

namespace quorvel {

ToolbarAnimator::ToolbarAnimator(double initial, std::function<void(double)> onChange, QObject* parent)
    : QObject(parent), m_value(initial), m_target(initial), m_onChange(std::move(onChange))
{ }

bool ToolbarAnimator::isRunning() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

QEasingCurve ToolbarAnimator::easingCurve(const ToolbarAnimation& animation)
{
    switch (animation.curve) {
    case ToolbarAnimation::Curve::easeOut:
        return QEasingCurve(QEasingCurve::OutQuad);
    case ToolbarAnimation::Curve::easeIn:
        return QEasingCurve(QEasingCurve::InQuad);
    case ToolbarAnimation::Curve::spring:
        break;
    }
    // A critically damped spring settles like a cubic ease-out; a bouncier one overshoots a little.
    if (animation.dampingFraction >= 0.9)
        return QEasingCurve(QEasingCurve::OutCubic);
    QEasingCurve curve(QEasingCurve::OutBack);
    // A damping fraction of 0.7 gives an overshoot of (1 - 0.7) * 4 = 1.2, and 0.5 gives 2, so
    // less damping swings further past the target.
    curve.setOvershoot((1 - animation.dampingFraction) * 4);
    return curve;
}

int ToolbarAnimator::durationMs(const ToolbarAnimation& animation)
{
    // A spring's response is about the time it takes to settle.
    return std::max(1, int(std::lround(animation.duration * 1000)));
}

void ToolbarAnimator::animateTo(double target, std::optional<ToolbarAnimation> animation)
{
    // Asking again for the target of a running animation must not restart it, or repeated calls
    // would keep delaying its arrival.
    if (target == m_target && (isRunning() || m_value == target))
        return;
    run(m_value, target, animation);
}

void ToolbarAnimator::run(double from, double to, std::optional<ToolbarAnimation> animation)
{
    m_target = to;
    // Stopped before a jump too, since further ticks would overwrite the value set below.
    if (m_animation)
        m_animation->stop();
    if (!animation || from == to) {
        setValue(to);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setValue(value.toDouble()); });
    }
    setValue(from);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->setDuration(durationMs(*animation));
    m_animation->setEasingCurve(easingCurve(*animation));
    m_animation->start();
}

void ToolbarAnimator::setValue(double value)
{
    if (m_value == value)
        return;
    m_value = value;
    if (m_onChange)
        m_onChange(value);
}

} // namespace quorvel

#include "moc_ToolbarAnimator.cpp"
