/*
 * Shows and removes the window that hosts the Quick Actions morph, following the transition's
 * surfaceChanged signal. A shown surface builds a fresh window around the transition's source and
 * panel frames and fills it through the ShellMaker; a hidden one destroys it.
 */
#include "QuickActionTransitionPresenter.h"

#include "panels/EdgePanelPositioner.h"
#include "toolbar/QuickActionPanelTransition.h"

#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

QuickActionTransitionPresenter::QuickActionTransitionPresenter(QuickActionPanelTransition& transition,
                                                               PanelPresentation presentation, ShellMaker makeShell)
    : m_transition(transition), m_presentation(presentation), m_makeShell(std::move(makeShell))
{
    // Disconnected when the presenter goes, so the handler never outlives it.
    m_surfaceObserver =
        QObject::connect(&m_transition, &QuickActionPanelTransition::surfaceChanged, [this](bool shown) {
            if (shown)
                show();
            else
                dismiss();
        });
}

QuickActionTransitionPresenter::~QuickActionTransitionPresenter()
{
    QObject::disconnect(m_surfaceObserver);
}

Rect QuickActionTransitionPresenter::shellFrame(const Rect& sourceFrame, const Rect& panelFrame)
{
    // The negative inset grows the frame on every side: a union of 300 by 200 becomes 324 by 224.
    return integralFrame(sourceFrame.united(panelFrame)).insetBy(-outset, -outset);
}

void QuickActionTransitionPresenter::show()
{
    // A second show in a row replaces the window, so its frame and content match the transition's
    // current frames.
    dismiss();
    const Rect frame = shellFrame(m_transition.sourceFrame(), m_transition.panelFrame());
    m_window = makeTransitionPanel(frame, m_presentation);
    m_window->setWindowTitle(QStringLiteral("Quorvel Quick Action Transition"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Without a maker the window stays empty; otherwise the layout makes it the parent of the
    // returned widget, which is deleted with it.
    if (m_makeShell)
        layout->addWidget(m_makeShell(m_transition, frame));
    m_window->show();
}

void QuickActionTransitionPresenter::dismiss()
{
    if (!m_window)
        return;
    m_window->hide();
    m_window.reset();
}

} // namespace quorvel
