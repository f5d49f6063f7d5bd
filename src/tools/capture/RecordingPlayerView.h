#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QMediaPlayer;
class QToolButton;

namespace quorvel {

// The finished movie's player with its inline controls, which the recording preview shows once it
// has opened the movie. Its implementation lives in a module of its own, loaded with Qt Multimedia
// (and the dozen audio and codec libraries that brings) the first time a preview comes on screen
// instead of at every launch.
class RecordingPlayerView : public QWidget {
public:
    using QWidget::QWidget;
    ~RecordingPlayerView() override;

    // A player view for the movie, paused at its start; nullptr when the module cannot be loaded
    // (logged once).
    static RecordingPlayerView* make(const QUrl& movie, QWidget* parent);

    virtual QMediaPlayer* player() const = 0;
    virtual QToolButton* playButton() const = 0;
    // Where the movie's frames show.
    virtual QWidget* videoArea() const = 0;
    // Whether the movie has opened, or failed to: until then its area is blank.
    virtual bool hasOpened() const = 0;
    // Calls `opened` once, when the movie opens or fails to (not when it already has).
    virtual void whenOpened(std::function<void()> opened) = 0;
};

} // namespace quorvel
