/*
 * Shows one file at a time in a floating window. A reload asks the data source for its item, reads
 * it in the background and sorts the result into a PDF, an image, text or, failing these, the
 * item's details. Each reload takes a new generation number, and an answer that carries an older
 * one is dropped. Pages change only through setContent, which also lets go of the image or PDF
 * item that no longer shows.
 */
#include "ui-kit/SandboxPreviewPanel.h"

#include "platform/ShownName.h"

#include "ui-kit/SandboxMetadataView.h"
#include "ui-kit/SandboxPdfView.h"

#include "platform/BackgroundWork.h"
#include "platform/StrictUtf8.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Turns null when the panel is deleted by whatever route, so that the next request makes a new one
// instead of using a dead one.
QPointer<SandboxPreviewPanel> sharedPanel;

// Text beyond this is not shown; the rest of a long log is rarely what one looks for first.
constexpr qsizetype maximumShownText = 512 * 1024;

void deleteSharedPanel()
{
    // Deleting null does nothing, so the routine may run after the panel has gone, or more than
    // once.
    delete sharedPanel.data();
}

bool looksLikeText(const QMimeType& type, const QByteArray& bytes)
{
    // Holds also for types the MIME database derives from plain text; their bytes are not checked
    // further.
    if (type.inherits(QStringLiteral("text/plain")))
        return true;
    // Unknown kinds (a log without an extension, an XML property list) that are clean UTF-8.
    const auto text = strictUtf8(bytes.left(maximumShownText));
    if (!text)
        return false;
    // Valid UTF-8 can still be binary data: a NUL byte, for one, passes as UTF-8 but is a control
    // character and rules text out.
    for (const QChar c : *text)
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t')
            return false;
    return true;
}

} // namespace

bool SandboxPreviewPanel::sharedPreviewPanelExists()
{
    return !sharedPanel.isNull();
}

SandboxPreviewPanel& SandboxPreviewPanel::sharedPreviewPanel()
{
    if (!sharedPanel) {
        sharedPanel = new SandboxPreviewPanel;
        // Gone with the application, before the fonts and the PDF engine it uses.
        qAddPostRoutine(deleteSharedPanel);
    }
    return *sharedPanel;
}

SandboxPreviewPanel::SandboxPreviewPanel(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Quick Look"));
    setAccessibleName(QStringLiteral("Quick Look"));
    resize(560, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);

    m_emptyPage = new QWidget(m_pages);
    m_pages->addWidget(m_emptyPage);

    m_image = new QLabel(m_pages);
    m_image->setAlignment(Qt::AlignCenter);
    // With this minimum and the ignored size hint, the picture does not hold the window open: it
    // can shrink below the image, which is then fitted again.
    m_image->setMinimumSize(1, 1);
    m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_pages->addWidget(m_image);

    m_text = new QPlainTextEdit(m_pages);
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("File contents"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pages->addWidget(m_text);

    m_detailsPage = new QWidget(m_pages);
    m_detailsLayout = new QVBoxLayout(m_detailsPage);
    m_detailsLayout->setContentsMargins(24, 24, 24, 24);
    m_detailsLayout->setSpacing(12);
    // Stays last in the column: showDetails inserts at index 0, above it, so the details keep to
    // the top.
    m_detailsLayout->addStretch(1);
    m_pages->addWidget(m_detailsPage);
}

QPdfDocument* SandboxPreviewPanel::pdfDocument() const
{
    return m_pdfView ? m_pdfView->document() : nullptr;
}

SandboxPdfView* SandboxPreviewPanel::pdfView()
{
    if (m_pdfView)
        return m_pdfView;
    m_pdfView = SandboxPdfView::make(m_pages);
    if (!m_pdfView)
        return nullptr;
    m_pages->addWidget(m_pdfView);
    // A PDF that turns out unreadable while it loads is shown by its details.
    connect(m_pdfView, &SandboxPdfView::failed, this, [this] {
        // The signal may come when another file already shows, so it counts only while a PDF does.
        if (m_content == Content::pdf && m_pdfItem) {
            showDetails(*m_pdfItem);
            emit contentChanged();
        }
    });
    return m_pdfView;
}

void SandboxPreviewPanel::setDataSource(SandboxQuickLookController* source)
{
    m_dataSource = source;
}

void SandboxPreviewPanel::reloadData()
{
    ++m_reloadCount;
    // Raised even when there turns out to be no item, so that a load still running cannot put its
    // file on the emptied page.
    const int generation = ++m_generation;
    const std::optional<SandboxPreviewItem> item = m_dataSource ? m_dataSource->previewItem(0) : std::nullopt;
    if (!item) {
        m_shownItem.reset();
        setWindowTitle(QStringLiteral("Quick Look"));
        setContent(Content::nothing);
        emit contentChanged();
        return;
    }
    // Runs on by itself; a newer reload makes its answer stale.
    [[maybe_unused]] auto loading = load(*item, m_dataSource->previewReader(), generation);
}

// The item and reader are taken by value: reloadData goes on at the first suspension, and
// references to its locals would dangle.
QCoro::Task<void> SandboxPreviewPanel::load(SandboxPreviewItem item, SandboxQuickLookController::PreviewReader reader,
                                             int generation)
{
    const QPointer<SandboxPreviewPanel> self(this);
    auto reading = runInBackground<std::expected<SandboxFileSystemService::PreviewContent, SandboxError>>(
        [item, reader = std::move(reader)] {
            // The data source's own reader comes first; without one the item is read from its
            // container, and with neither the result is ItemNotFound. The work holds copies and
            // does not touch the panel, which may be gone before it ends.
            if (reader)
                return reader(item, maximumPreviewBytes);
            if (!item.container)
                return std::expected<SandboxFileSystemService::PreviewContent, SandboxError>(
                    std::unexpected(SandboxError::ItemNotFound{item.relativePath}));
            return SandboxFileSystemService{}.readForPreview(item.relativePath, *item.container, maximumPreviewBytes);
        });
    const auto read = co_await reading;
    // The panel is tested first, since the generation is its member and cannot be read once it is
    // destroyed.
    if (!self || generation != m_generation)
        co_return;
    showContent(item, read);
}

void SandboxPreviewPanel::showContent(const SandboxPreviewItem& item,
                                      const std::expected<SandboxFileSystemService::PreviewContent, SandboxError>& read)
{
    m_shownItem = item;
    // The last part of the path: "Library/Caches/a.txt" gives "a.txt". It also serves as the title
    // when the item has none.
    const QString name = item.relativePath.section(QLatin1Char('/'), -1);
    setWindowTitle(shownName(item.title.isEmpty() ? name : item.title));
    // Must come before the old buffer is deleted below, which the view may still be reading from.
    if (m_pdfView)
        m_pdfView->close();
    if (!read) {
        // Gone or out of reach since it was chosen: what is known of it.
        showDetails(SandboxItem{.name = name,
                                .relativePath = item.relativePath,
                                .kind = SandboxItemKind::other,
                                .size = std::nullopt,
                                .modificationDate = std::nullopt,
                                .isSymbolicLink = false});
    } else if (!read->bytes) {
        showDetails(read->item);
    } else {
        const QByteArray& bytes = *read->bytes;
        const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes);
        QImage image;
        // The order matters, as kinds overlap: an SVG that Qt cannot decode as an image fails the
        // second test and can still show as text.
        if (type.name() == QLatin1String("application/pdf")) {
            if (pdfView()) {
                delete m_pdfBytes;
                m_pdfBytes = new QBuffer(this);
                m_pdfBytes->setData(bytes);
                m_pdfBytes->open(QIODevice::ReadOnly);
                // The item and the page are set before loading, because the failure handler needs
                // both if the signal comes during load.
                m_pdfItem = read->item;
                setContent(Content::pdf);
                if (!m_pdfView->load(m_pdfBytes))
                    showDetails(read->item);
            } else {
                showDetails(read->item); // as a PDF that cannot be read
            }
        } else if (type.name().startsWith(QLatin1String("image/")) && image.loadFromData(bytes)) {
            m_originalImage = image;
            setContent(Content::image);
            scaleImage();
        } else if (looksLikeText(type, bytes)) {
            // Bytes that are not UTF-8, possible in a type accepted by its MIME type alone, become
            // replacement characters.
            m_text->setPlainText(QString::fromUtf8(bytes.left(maximumShownText)));
            setContent(Content::text);
        } else {
            showDetails(read->item);
        }
    }
    emit contentChanged();
}

void SandboxPreviewPanel::showDetails(const SandboxItem& item)
{
    delete m_details;
    // The view copies the item, and must do so before setContent: the failure handler passes a
    // reference into m_pdfItem, which setContent resets.
    m_details = new SandboxMetadataView(item, m_detailsPage);
    m_detailsLayout->insertWidget(0, m_details);
    setContent(Content::details);
}

void SandboxPreviewPanel::setContent(Content content)
{
    m_content = content;
    if (content != Content::pdf)
        m_pdfItem.reset();
    // With the original null, scaleImage does nothing when the window is resized on another page.
    if (content != Content::image) {
        m_originalImage = QImage();
        m_image->clear();
    }
    switch (content) {
    case Content::nothing:
        m_pages->setCurrentWidget(m_emptyPage);
        break;
    case Content::image:
        m_pages->setCurrentWidget(m_image);
        break;
    case Content::text:
        m_pages->setCurrentWidget(m_text);
        break;
    case Content::pdf:
        m_pages->setCurrentWidget(m_pdfView);
        break;
    case Content::details:
        m_pages->setCurrentWidget(m_detailsPage);
        break;
    }
}

void SandboxPreviewPanel::scaleImage()
{
    if (m_originalImage.isNull())
        return;
    // A label without a size yet would leave no room at all, so the window's size is used instead.
    const QSize room = m_image->size().isEmpty() ? size() : m_image->size();
    // Fitted from the original each time, so repeated resizing does not blur it. In a room of 560
    // by 480, an image of 1120 by 480 becomes 560 by 240; one that fits keeps its own size.
    const QImage fitted = m_originalImage.width() > room.width() || m_originalImage.height() > room.height()
        ? m_originalImage.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : m_originalImage;
    m_image->setPixmap(QPixmap::fromImage(fitted));
}

void SandboxPreviewPanel::makeKeyAndOrderFront()
{
    QWidget::show();
    // Showing a window that is already visible changes nothing, so it is also brought to the front
    // and given the keyboard.
    raise();
    activateWindow();
}

void SandboxPreviewPanel::orderOut()
{
    // Only hides: the panel keeps its content, and a load still running will finish into it.
    hide();
}

void SandboxPreviewPanel::keyPressEvent(QKeyEvent* event)
{
    // Space, as in the browser, and Escape close the window.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        orderOut();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SandboxPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scaleImage();
}

} // namespace quorvel

#include "moc_SandboxPreviewPanel.cpp"
