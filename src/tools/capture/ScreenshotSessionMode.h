#pragma once

#include <QObject>

class QWidget;

namespace quorvel {

// What the Screenshots panel needs of the screenshot sessions for its Session mode: whether a
// session runs, whether the panel shows the session controls (a stored choice), and those
// controls. The screenshot-sessions tool provides it; without it the panel has Single mode only.
class ScreenshotSessionMode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A session is running: the panel shows Session mode and cannot leave it.
    virtual bool isRecording() const = 0;
    virtual bool showsSessionPanel() const = 0;
    virtual void setShowsSessionPanel(bool shows) = 0;
    // The session controls, built anew each time Session mode is shown.
    virtual QWidget* makeSessionPanel(QWidget* parent) = 0;

signals:
    void isRecordingChanged();
    void showsSessionPanelChanged();
};

} // namespace quorvel
