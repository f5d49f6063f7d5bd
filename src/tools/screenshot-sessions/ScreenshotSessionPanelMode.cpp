/*
 * Passes a mode's recording state and panel choice straight through to the session controller,
 * which holds both, so nothing is copied here that could go stale.
 */
#include "tools/screenshot-sessions/ScreenshotSessionPanelMode.h"

#include "tools/screenshot-sessions/ScreenshotSessionController.h"

namespace quorvel {

ScreenshotSessionPanelMode::ScreenshotSessionPanelMode(ScreenshotSessionController& controller,
                                                       ScreenshotSessionPanelView::Options panelOptions, QObject* parent)
    : ScreenshotSessionMode(parent), m_controller(controller), m_panelOptions(std::move(panelOptions))
{
    // A phase change of whatever kind is passed on as a recording change, so listeners must read
    // isRecording() again.
    connect(&m_controller, &ScreenshotSessionController::phaseChanged, this, &ScreenshotSessionMode::isRecordingChanged);
    connect(&m_controller, &ScreenshotSessionController::showsSessionPanelChanged, this,
            &ScreenshotSessionMode::showsSessionPanelChanged);
}

bool ScreenshotSessionPanelMode::isRecording() const
{
    return m_controller.isRecording();
}

bool ScreenshotSessionPanelMode::showsSessionPanel() const
{
    return m_controller.showsSessionPanel();
}

void ScreenshotSessionPanelMode::setShowsSessionPanel(bool shows)
{
    m_controller.setShowsSessionPanel(shows);
}

QWidget* ScreenshotSessionPanelMode::makeSessionPanel(QWidget* parent)
{
    // Each call makes a new panel with these options, owned by the parent it is given.
    return new ScreenshotSessionPanelView(m_controller, m_panelOptions, parent);
}

} // namespace quorvel

#include "moc_ScreenshotSessionPanelMode.cpp"
