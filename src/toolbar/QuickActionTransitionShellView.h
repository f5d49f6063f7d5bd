#pragma once

#include "platform/Geometry.h"
#include "toolbar/QuickActionMorphShape.h"

#include <QWidget>

#include <functional>

namespace quorvel {

class QuickActionPanelTransition;
class ToolbarAnimator;

// Draws the Quick Actions panel morph of the transition in its passive window: the morph shape at
// the transition's stage, animated between stages, visible while the shell is. It takes no mouse
// events.
class QuickActionTransitionShellView : public QWidget {
    Q_OBJECT
public:
    // windowFrame: the shell window's frame in the Mac's screen space.
    QuickActionTransitionShellView(QuickActionPanelTransition& transition, Rect windowFrame,
                                   std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    Rect windowFrame() const { return m_windowFrame; }
    void setWindowFrame(Rect windowFrame);

    // The geometry in the shell's coordinates, and what is drawn now.
    QuickActionMorphGeometry geometry() const;
    double drawnProgress() const;
    double drawnOpacity() const;
    // A frame in the Mac's screen space, in the shell's coordinates.
    QRectF toShell(const Rect& screenFrame) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuickActionPanelTransition& m_transition;
    Rect m_windowFrame;
    std::function<bool()> m_reduceMotion;
    ToolbarAnimator* m_progress = nullptr;
    ToolbarAnimator* m_opacity = nullptr;
};

} // namespace quorvel
