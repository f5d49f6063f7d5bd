#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace quorvel {

// GNOME's text fields stop the caret blinking some seconds after the last key press
// (gtk-cursor-blink-timeout, 10 s by default); Qt's blink for as long as a field has the keyboard,
// waking the program twice a second, and Qt's platform themes do not pass the timeout on. From the
// timeout on the caret stands still until the next key press, click or change of focus.
// Main thread only; one per application.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    explicit CaretBlinkTimeout(std::chrono::milliseconds timeout = std::chrono::seconds(10), QObject* parent = nullptr);
    // Blinking as before.
    ~CaretBlinkTimeout() override;

    bool hasStoppedBlinking() const { return m_stopped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopBlinking();
    void resumeBlinking();

    QTimer m_timer;
    int m_flashTime = 0;
    bool m_stopped = false;
};

} // namespace quorvel
