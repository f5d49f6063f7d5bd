#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QMediaPlayer;
class QStackedLayout;
class QToolButton;

namespace quorvel {

class RecordingPlayerView;

// The finished movie, playable in the panel with inline controls. A player view is made for the
// movie each time the preview comes on screen (a progress indicator shows until the movie has
// opened in it, and stays when no player can be made) and dropped, paused, when it goes; playback starts only when the
// user asks.
class RecordingPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPreviewView(QUrl temporaryURL, QWidget* parent = nullptr);
    ~RecordingPreviewView() override;

    const QUrl& temporaryURL() const { return m_temporaryURL; }
    // The player view's, while there is one.
    QMediaPlayer* player() const;
    bool showsProgress() const;
    QToolButton* playButton() const;
    // Where the movie's frames show.
    QWidget* videoArea() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void makePlayer();
    void dropPlayer();

    QUrl m_temporaryURL;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_progress = nullptr;
    QPointer<RecordingPlayerView> m_playerView;
};

} // namespace quorvel
