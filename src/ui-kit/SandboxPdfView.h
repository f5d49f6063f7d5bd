#pragma once

#include <QWidget>

class QIODevice;
class QPdfDocument;

namespace quorvel {

// The preview window's page for PDF files. Its implementation lives in a module of its own, loaded
// with Qt PDF the first time a PDF is previewed instead of at every launch.
class SandboxPdfView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~SandboxPdfView() override;

    // A PDF page, empty; nullptr when the module cannot be loaded (logged once).
    static SandboxPdfView* make(QWidget* parent);

    virtual QPdfDocument* document() const = 0;
    // Shows the PDF that `bytes` holds, which stays open while it shows; false when it cannot be
    // read at all.
    virtual bool load(QIODevice* bytes) = 0;
    virtual void close() = 0;

signals:
    // The loaded document turned out unreadable.
    void failed();
};

} // namespace quorvel
