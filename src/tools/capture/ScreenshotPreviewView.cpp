/*
 * Decodes an image file on a background thread and paints it centred in the widget. showEvent()
 * and setTemporaryURL() both lead to load(), which starts decode(); its callback stores the image,
 * hides the progress indicator and asks for a repaint.
 */
#include "tools/capture/ScreenshotPreviewView.h"
#include "ui-kit/ProgressIndicator.h"

#include "ui-kit/CapturePanelPieces.h"

#include "platform/BackgroundWork.h"

#include <QGridLayout>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace quorvel {
namespace {

// view is a QPointer so that a widget destroyed during the decode reads as null after the
// co_await, and apply is then not called.
QCoro::Task<void> decode(QPointer<ScreenshotPreviewView> view, QString path, std::function<void(QImage)> apply)
{
    auto decoding = runInBackground<QImage>(std::function<QImage()>([path] {
        QImageReader reader(path);
        return reader.read();
    }));
    QImage image = co_await decoding;
    // Stored even when the view has moved to another file since: the newest decode wins last.
    if (view && !image.isNull())
        apply(std::move(image));
}

} // namespace

ScreenshotPreviewView::ScreenshotPreviewView(QUrl temporaryURL, QWidget* parent)
    : QWidget(parent), m_temporaryURL(std::move(temporaryURL))
{
    setAccessibleName(QStringLiteral("Screenshot preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_progress = new ProgressIndicator(this);
    grid->addWidget(m_progress, 0, 0, Qt::AlignCenter);
}

void ScreenshotPreviewView::setTemporaryURL(const QUrl& url)
{
    if (url == m_temporaryURL)
        return;
    m_temporaryURL = url;
    // A hidden view only notes the URL; showEvent() decodes it later, so no file is read for a
    // picture that is off screen.
    if (isVisible())
        load();
}

bool ScreenshotPreviewView::showsProgress() const
{
    return m_image.isNull();
}

void ScreenshotPreviewView::setDimmed(bool dimmed)
{
    const qreal opacity = dimmed ? 0.4 : 1.0;
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void ScreenshotPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

void ScreenshotPreviewView::load()
{
    const QPointer<ScreenshotPreviewView> self(this);
    // The callback uses self unchecked: decode() calls it only after testing the same pointer,
    // with no suspension in between.
    [[maybe_unused]] auto decoding = decode(self, m_temporaryURL.toLocalFile(), [self](QImage image) {
        self->m_image = std::move(image);
        self->m_progress->setVisible(false);
        self->update();
        emit self->imageLoaded();
    });
}

void ScreenshotPreviewView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    // A 1000 x 2000 image in a 200 x 200 view is fitted to 100 x 200 and drawn at x = 50, y = 0.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_image);
}

} // namespace quorvel

#include "moc_ScreenshotPreviewView.cpp"
