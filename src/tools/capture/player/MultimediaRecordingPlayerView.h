#pragma once

#include "tools/capture/RecordingPlayerView.h"

#include <QPointer>

class QLabel;
class QMediaPlayer;
class QSlider;

namespace quorvel {

class PaintedVideoArea;

// The player view through Qt Multimedia: the movie's frames painted in the panel, Play/Pause, a
// position slider and the times. Paused at the start, it shows the first frame; it plays only when
// asked. Going, it pauses the movie and detaches the player from the frames.
class MultimediaRecordingPlayerView final : public RecordingPlayerView {
public:
    MultimediaRecordingPlayerView(const QUrl& movie, QWidget* parent);
    ~MultimediaRecordingPlayerView() override;

    QMediaPlayer* player() const override { return m_player; }
    QToolButton* playButton() const override { return m_play; }
    QWidget* videoArea() const override;
    bool hasOpened() const override { return m_opened; }
    void whenOpened(std::function<void()> opened) override { m_whenOpened = std::move(opened); }

private:
    void renderControls();
    void markOpened();

    PaintedVideoArea* m_video = nullptr;
    QToolButton* m_play = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QPointer<QMediaPlayer> m_player;
    bool m_opened = false;
    std::function<void()> m_whenOpened;
};

} // namespace quorvel

// What the capture library resolves when it loads this module.
extern "C" Q_DECL_EXPORT quorvel::RecordingPlayerView* quorvelMakeRecordingPlayerView(const QUrl& movie,
                                                                                      QWidget* parent);
