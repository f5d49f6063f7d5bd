#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

namespace quorvel {

class ProgressIndicator;

// A capture's PNG, fitted into the view with its proportions kept. The file is decoded away from
// the main thread each time the view comes on screen or its file changes; the previous picture
// stays until the new one is ready, and a file that cannot be decoded leaves the progress
// indicator turning.
class ScreenshotPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotPreviewView(QUrl temporaryURL, QWidget* parent = nullptr);

    const QUrl& temporaryURL() const { return m_temporaryURL; }
    void setTemporaryURL(const QUrl& url);
    const QImage& image() const { return m_image; }
    bool showsProgress() const;
    // 0.4 while a newer capture runs.
    void setDimmed(bool dimmed);
    qreal imageOpacity() const { return m_opacity; }

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    QUrl m_temporaryURL;
    QImage m_image;
    qreal m_opacity = 1.0;
    ProgressIndicator* m_progress = nullptr;
};

} // namespace quorvel
