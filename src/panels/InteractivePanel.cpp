#include "InteractivePanel.h"

namespace quorvel {

InteractivePanel::InteractivePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFocusPolicy(Qt::StrongFocus);
}

std::unique_ptr<InteractivePanel> makeToolbarPanel(double columnHeight, PanelPresentation presentation)
{
    auto panel = std::make_unique<InteractivePanel>();
    applyPanelSettings(panel.get(), PanelSettings::toolbarPanel(columnHeight), presentation);
    return panel;
}

std::unique_ptr<InteractivePanel> makeToolPanel(PanelPresentation presentation)
{
    auto panel = std::make_unique<InteractivePanel>();
    applyPanelSettings(panel.get(), PanelSettings::toolPanel(), presentation);
    return panel;
}

} // namespace quorvel
