#include "tools/capture/player/MultimediaRecordingPlayerView.h"

#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/PanelPieces.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace quorvel {

// The player's frames, painted like any other widget. A QVideoWidget is a native window, and it makes
// the panel's widgets native windows too: the chrome's border, drawn over the panel, then becomes an
// X window on top that takes every click and hides the movie.
class PaintedVideoArea : public QWidget {
public:
    explicit PaintedVideoArea(QWidget* parent) : QWidget(parent), m_sink(new QVideoSink(this))
    {
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            m_frame = frame;
            update();
        });
    }

    QVideoSink* sink() const { return m_sink; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_frame.isValid())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_frame.paint(&painter, rect(), {});
    }

private:
    QVideoSink* m_sink;
    QVideoFrame m_frame;
};

namespace {

// The movies are the ones libav validated; Qt's FFmpeg backend plays them with the same library,
// where Debian's GStreamer needs plugins that are not installed for HEVC. An explicit choice in
// the environment is kept.
void preferFFmpegBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace

MultimediaRecordingPlayerView::MultimediaRecordingPlayerView(const QUrl& movie, QWidget* parent)
    : RecordingPlayerView(parent)
{
    preferFFmpegBackend(); // before the video sink, which picks the backend
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_video = new PaintedVideoArea(this);
    m_video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_video, 1);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    m_play = new QToolButton(this);
    m_play->setAutoRaise(true);
    m_play->setIconSize(QSize(14, 14));
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    controls->addWidget(m_play);
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setAccessibleName(QStringLiteral("Position"));
    connect(m_position, &QSlider::sliderMoved, this, [this](int position) { m_player->setPosition(position); });
    controls->addWidget(m_position, 1);
    m_time =
        PanelPieces::text(QString(), Theme::font(TextStyle::caption2), PanelPieces::secondary(this), false, this);
    m_time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    controls->addWidget(m_time);
    column->addLayout(controls);

    auto* player = new QMediaPlayer(this);
    player->setVideoSink(m_video->sink());
    connect(player, &QMediaPlayer::playbackStateChanged, this, &MultimediaRecordingPlayerView::renderControls);
    connect(player, &QMediaPlayer::durationChanged, this, &MultimediaRecordingPlayerView::renderControls);
    connect(player, &QMediaPlayer::positionChanged, this, &MultimediaRecordingPlayerView::renderControls);
    // Paused at the start, the movie shows its first frame; it plays only when asked.
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia && player->playbackState() == QMediaPlayer::StoppedState)
            player->pause();
        if (status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia)
            markOpened();
    });
    connect(player, &QMediaPlayer::errorOccurred, this, &MultimediaRecordingPlayerView::markOpened);
    connect(m_video->sink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (frame.isValid())
            markOpened();
    });
    player->setSource(movie);
    m_player = player;
    renderControls();
}

MultimediaRecordingPlayerView::~MultimediaRecordingPlayerView()
{
    m_player->pause();
    m_player->setVideoSink(nullptr);
}

QWidget* MultimediaRecordingPlayerView::videoArea() const
{
    return m_video;
}

void MultimediaRecordingPlayerView::markOpened()
{
    if (m_opened)
        return;
    m_opened = true;
    if (m_whenOpened)
        m_whenOpened();
}

void MultimediaRecordingPlayerView::renderControls()
{
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    const QString title = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    m_play->setIcon(SymbolTable::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 14,
                                      palette().color(QPalette::WindowText)));
    m_play->setToolTip(title);
    m_play->setAccessibleName(title);
    const qint64 duration = m_player ? m_player->duration() : 0;
    const qint64 position = m_player ? m_player->position() : 0;
    m_position->setRange(0, int(duration));
    if (!m_position->isSliderDown())
        m_position->setValue(int(position));
    m_time->setText(CapturePanel::elapsedText(position / 1000.0) + QStringLiteral(" / ")
                    + CapturePanel::elapsedText(duration / 1000.0));
}

} // namespace quorvel

quorvel::RecordingPlayerView* quorvelMakeRecordingPlayerView(const QUrl& movie, QWidget* parent)
{
    return new quorvel::MultimediaRecordingPlayerView(movie, parent);
}
