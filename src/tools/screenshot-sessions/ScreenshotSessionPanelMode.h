#pragma once

#include "tools/capture/ScreenshotSessionMode.h"
#include "tools/screenshot-sessions/ScreenshotSessionPanelView.h"

namespace quorvel {

class ScreenshotSessionController;

// Gives the Screenshots tool its Session mode: the controller's recording state and stored panel
// choice, and a session panel on the controller.
class ScreenshotSessionPanelMode : public ScreenshotSessionMode {
    Q_OBJECT
public:
    ScreenshotSessionPanelMode(ScreenshotSessionController& controller, ScreenshotSessionPanelView::Options panelOptions,
                               QObject* parent = nullptr);

    bool isRecording() const override;
    bool showsSessionPanel() const override;
    void setShowsSessionPanel(bool shows) override;
    QWidget* makeSessionPanel(QWidget* parent) override;

private:
    ScreenshotSessionController& m_controller;
    ScreenshotSessionPanelView::Options m_panelOptions;
};

} // namespace quorvel
