#pragma once

#include "panels/PanelSettings.h"
#include "panels/PassiveTransitionPanel.h"
#include "platform/Geometry.h"

#include <QMetaObject>

#include <functional>
#include <memory>

class QWidget;

namespace quorvel {

class QuickActionPanelTransition;

// Shows the Quick Actions morph in a passive window over the cell and the tool panel while the
// transition reports its shell surface shown. Main thread only.
class QuickActionTransitionPresenter {
public:
    static constexpr double outset = 12;

    using ShellMaker = std::function<QWidget*(QuickActionPanelTransition&, const Rect& windowFrame)>;

    QuickActionTransitionPresenter(QuickActionPanelTransition& transition, PanelPresentation presentation,
                                   ShellMaker makeShell);
    ~QuickActionTransitionPresenter();
    QuickActionTransitionPresenter(const QuickActionTransitionPresenter&) = delete;
    QuickActionTransitionPresenter& operator=(const QuickActionTransitionPresenter&) = delete;

    void show();
    void dismiss();

    PassiveTransitionPanel* window() const { return m_window.get(); }

    // The shell window's frame: the cell and the panel together, on whole points, outset by 12.
    static Rect shellFrame(const Rect& sourceFrame, const Rect& panelFrame);

private:
    QuickActionPanelTransition& m_transition;
    PanelPresentation m_presentation;
    ShellMaker m_makeShell;
    std::unique_ptr<PassiveTransitionPanel> m_window;
    QMetaObject::Connection m_surfaceObserver;
};

} // namespace quorvel
