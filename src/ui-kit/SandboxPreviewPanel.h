#pragma once

#include "simulator/SandboxFileSystemService.h"
#include "ui-kit/SandboxQuickLookController.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class QLabel;
class QPdfDocument;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class SandboxMetadataView;
class SandboxPdfView;

// The program's one preview window, standing in for the system's shared preview panel: it shows
// the first item of its source as an image, as text or as a PDF, and anything else (a link, a
// folder, a file too large or of another kind) by its details. It reads the item from its
// container's folder by descriptor and never follows a symbolic link.
class SandboxPreviewPanel : public QWidget {
    Q_OBJECT
public:
    enum class Content { nothing, image, text, pdf, details };

    // Files above this size are shown by their details.
    static constexpr std::int64_t maximumPreviewBytes = 32 * 1024 * 1024;

    static bool sharedPreviewPanelExists();
    // Made on first use; lives until the application ends.
    static SandboxPreviewPanel& sharedPreviewPanel();

    SandboxQuickLookController* dataSource() const { return m_dataSource; }
    void setDataSource(SandboxQuickLookController* source);
    // Shows its source's first item anew; an empty source shows nothing.
    void reloadData();
    void makeKeyAndOrderFront();
    void orderOut();

    Content content() const { return m_content; }
    const std::optional<SandboxPreviewItem>& shownItem() const { return m_shownItem; }
    int reloadCount() const { return m_reloadCount; }
    QLabel* imageView() const { return m_image; }
    QPlainTextEdit* textView() const { return m_text; }
    // Once a PDF has been shown.
    QPdfDocument* pdfDocument() const;
    SandboxMetadataView* detailsView() const { return m_details; }

signals:
    // The shown content changed (after a reload's read came back).
    void contentChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit SandboxPreviewPanel(QWidget* parent = nullptr);
    QCoro::Task<void> load(SandboxPreviewItem item, SandboxQuickLookController::PreviewReader reader, int generation);
    void showContent(const SandboxPreviewItem& item,
                     const std::expected<SandboxFileSystemService::PreviewContent, SandboxError>& read);
    void showDetails(const SandboxItem& item);
    void setContent(Content content);
    void scaleImage();
    // Made when the first PDF shows; nullptr when it cannot be.
    SandboxPdfView* pdfView();

    QPointer<SandboxQuickLookController> m_dataSource;
    std::optional<SandboxPreviewItem> m_shownItem;
    Content m_content = Content::nothing;
    int m_generation = 0;
    int m_reloadCount = 0;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_emptyPage = nullptr;
    QLabel* m_image = nullptr;
    QImage m_originalImage;
    QPlainTextEdit* m_text = nullptr;
    SandboxPdfView* m_pdfView = nullptr;
    QBuffer* m_pdfBytes = nullptr;
    std::optional<SandboxItem> m_pdfItem; // the PDF being shown, for its details should it fail
    QWidget* m_detailsPage = nullptr;
    QVBoxLayout* m_detailsLayout = nullptr;
    SandboxMetadataView* m_details = nullptr;
};

} // namespace quorvel
