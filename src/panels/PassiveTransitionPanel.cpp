/*
 * Builds the window for the transition shell: the constructor refuses focus, then the factory
 * applies the settings for the given frame and hands ownership to the caller without showing it.
 */
#include "PassiveTransitionPanel.h"

namespace quorvel {

PassiveTransitionPanel::PassiveTransitionPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setFocusPolicy(Qt::NoFocus);
}

std::unique_ptr<PassiveTransitionPanel> makeTransitionPanel(const Rect& shellFrame, PanelPresentation presentation)
{
    auto panel = std::make_unique<PassiveTransitionPanel>();
    applyPanelSettings(panel.get(), PanelSettings::transitionPanel(shellFrame), presentation);
    return panel;
}

} // namespace quorvel

#include "moc_PassiveTransitionPanel.cpp"
