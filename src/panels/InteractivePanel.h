#pragma once

#include "panels/PanelSettings.h"

#include <QWidget>

#include <memory>

namespace quorvel {

// The floating panel of the toolbar and of the tool panel: it takes the keyboard when clicked, so
// the tools' text fields take typing, but it is never a main window of its own.
class InteractivePanel : public QWidget {
    Q_OBJECT
public:
    explicit InteractivePanel(QWidget* parent = nullptr);
};

// The toolbar panel, for a column of the given height.
std::unique_ptr<InteractivePanel> makeToolbarPanel(double columnHeight, PanelPresentation presentation);
std::unique_ptr<InteractivePanel> makeToolPanel(PanelPresentation presentation);

} // namespace quorvel
