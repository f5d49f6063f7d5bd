#pragma once

#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;

class QSlider;
class QStackedLayout;
class QToolButton;

namespace quorvel {

// The finished movie, playable in the panel with inline controls. A player is made for the movie
// each time the preview comes on screen (a progress indicator shows until then) and dropped,
// paused, when it goes; playback starts only when the user asks.
class RecordingPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPreviewView(QUrl temporaryURL, QWidget* parent = nullptr);
    ~RecordingPreviewView() override;

    const QUrl& temporaryURL() const { return m_temporaryURL; }
    QMediaPlayer* player() const { return m_player; }
    bool showsProgress() const;
    QToolButton* playButton() const { return m_play; }
    // Where the movie's frames show.
    QWidget* videoArea() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void makePlayer();
    void dropPlayer();
    void renderControls();

    QUrl m_temporaryURL;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_playerBox = nullptr;
    QWidget* m_video = nullptr;
    QToolButton* m_play = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QPointer<QMediaPlayer> m_player;
};

} // namespace quorvel
