/*
 * Builds the window for the removal ghost: the constructor refuses focus, then the factory applies
 * the shared panel settings and hands ownership to the caller without showing it.
 */
#include "PassiveGhostPanel.h"

namespace quorvel {

PassiveGhostPanel::PassiveGhostPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setFocusPolicy(Qt::NoFocus);
}

std::unique_ptr<PassiveGhostPanel> makeRemovalGhostPanel(Point ghostOrigin, PanelPresentation presentation)
{
    auto panel = std::make_unique<PassiveGhostPanel>();
    applyPanelSettings(panel.get(), PanelSettings::removalGhostPanel(ghostOrigin), presentation);
    return panel;
}

} // namespace quorvel

#include "moc_PassiveGhostPanel.cpp"
