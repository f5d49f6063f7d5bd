/*
 * Swaps a progress page for a movie player as the widget is shown and hidden. Showing queues the
 * making of a player, hiding or destroying deletes it, and the guarded player pointer tells both
 * sides whether there is one. The progress page stays in the stack throughout, so there is a page
 * to fall back to.
 */
#include "tools/capture/RecordingPreviewView.h"
#include "ui-kit/ProgressIndicator.h"

#include "ui-kit/CapturePanelPieces.h"
#include "tools/capture/RecordingPlayerView.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

RecordingPreviewView::RecordingPreviewView(QUrl temporaryURL, QWidget* parent)
    : QWidget(parent), m_temporaryURL(std::move(temporaryURL))
{
    setAccessibleName(QStringLiteral("Recording preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedLayout(this);

    m_progress = new QWidget(this);
    auto* centre = new QVBoxLayout(m_progress);
    centre->setAlignment(Qt::AlignCenter);
    centre->addWidget(new ProgressIndicator(m_progress));
    m_stack->addWidget(m_progress);
    m_stack->setCurrentWidget(m_progress);
}

RecordingPreviewView::~RecordingPreviewView()
{
    // Done while the members are still there: the base class deletes child widgets only after
    // them.
    dropPlayer();
}

QMediaPlayer* RecordingPreviewView::player() const
{
    return m_playerView ? m_playerView->player() : nullptr;
}

QToolButton* RecordingPreviewView::playButton() const
{
    return m_playerView ? m_playerView->playButton() : nullptr;
}

QWidget* RecordingPreviewView::videoArea() const
{
    return m_playerView ? m_playerView->videoArea() : nullptr;
}

bool RecordingPreviewView::showsProgress() const
{
    return m_stack->currentWidget() == m_progress;
}

void RecordingPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Made once the preview is on screen, so the progress indicator shows first.
    QTimer::singleShot(0, this, [this] {
        // The view may have been hidden, or shown twice, before this queued call runs; neither may
        // lead to an unseen or second player.
        if (isVisible() && !m_playerView)
            makePlayer();
    });
}

void RecordingPreviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    dropPlayer();
}

void RecordingPreviewView::makePlayer()
{
    RecordingPlayerView* view = RecordingPlayerView::make(m_temporaryURL, this);
    if (!view)
        return;
    m_playerView = view;
    m_stack->addWidget(view);
    // The progress stays until the movie has opened: the player's area is blank until then.
    if (view->hasOpened()) {
        m_stack->setCurrentWidget(view);
        return;
    }
    // The guarded copy makes a late call for a dropped or replaced player do nothing.
    view->whenOpened([this, shown = QPointer<RecordingPlayerView>(view)] {
        if (shown && m_playerView == shown)
            m_stack->setCurrentWidget(shown);
    });
}

void RecordingPreviewView::dropPlayer()
{
    if (!m_playerView)
        return;
    // Progress comes to the front before the player goes. The delete also clears the QPointer,
    // which lets the next showing make a new player.
    m_stack->setCurrentWidget(m_progress);
    // At once: its destruction pauses the movie and detaches the player from the frames.
    delete m_playerView.data();
}

} // namespace quorvel

#include "moc_RecordingPreviewView.cpp"
