#pragma once

#include "toolbar/ToolbarAnimation.h"

#include <QEasingCurve>
#include <QObject>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quorvel {

// One number a view draws from, moved to each new target along a toolbar animation, or at once
// when there is none. The views keep their layout on the targets and only draw the moving value.
class ToolbarAnimator : public QObject {
    Q_OBJECT
public:
    ToolbarAnimator(double initial, std::function<void(double)> onChange, QObject* parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const;

    void animateTo(double target, std::optional<ToolbarAnimation> animation);
    // Restarts from `from` towards `to` (a pulse); without an animation it rests at `to`.
    void run(double from, double to, std::optional<ToolbarAnimation> animation);

    // The nearest easing curve and length of a toolbar animation.
    static QEasingCurve easingCurve(const ToolbarAnimation& animation);
    static int durationMs(const ToolbarAnimation& animation);

private:
    void setValue(double value);

    double m_value;
    double m_target;
    std::function<void(double)> m_onChange;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace quorvel
