/*
 * Shows a PDF document in a Qt PDF view that fills the widget, and reports a document that turns
 * out to be in error through failed(). The exported function at the end makes the view for a
 * caller that knows only the base class.
 */
#include "ui-kit/pdf/QtSandboxPdfView.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace quorvel {

QtSandboxPdfView::QtSandboxPdfView(QWidget* parent) : SandboxPdfView(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    column->addWidget(m_view);
    connect(m_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Error)
            emit failed();
    });
}

bool QtSandboxPdfView::load(QIODevice* bytes)
{
    m_document->load(bytes);
    // An error known by now gives false; one found later is reported by the statusChanged
    // connection, so true does not yet mean that the pages are ready.
    return m_document->status() != QPdfDocument::Status::Error;
}

void QtSandboxPdfView::close()
{
    m_document->close();
}

} // namespace quorvel

quorvel::SandboxPdfView* quorvelMakeSandboxPdfView(QWidget* parent)
{
    return new quorvel::QtSandboxPdfView(parent);
}
