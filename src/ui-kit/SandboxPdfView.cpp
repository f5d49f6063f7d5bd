/*
 * Gets the PDF page from a module loaded on demand: the first request looks the factory up by
 * name, and later ones use the kept answer, even when that was a failure.
 */
#include "ui-kit/SandboxPdfView.h"

#include "ui-kit/UiKitLog.h"

#include "platform/ProgramModule.h"

namespace quorvel {
namespace {

using PdfViewFactory = SandboxPdfView* (*)(QWidget*);

// The module's factory; looked for once.
PdfViewFactory pdfViewFactory()
{
    static const PdfViewFactory factory = [] {
        const auto found = programModuleFunction(reinterpret_cast<const void*>(&pdfViewFactory),
                                                 QStringLiteral(QUORVEL_PDF_VIEW_MODULE), "quorvelMakeSandboxPdfView");
        if (!found)
            qCWarning(uiKitLog) << "The PDF view could not be loaded; PDFs show their details:" << found.error();
        // The cast is unchecked: the module's function must have exactly the signature of
        // PdfViewFactory.
        return found ? reinterpret_cast<PdfViewFactory>(*found) : nullptr;
    }();
    return factory;
}

} // namespace

SandboxPdfView::~SandboxPdfView() = default;

SandboxPdfView* SandboxPdfView::make(QWidget* parent)
{
    const PdfViewFactory factory = pdfViewFactory();
    return factory ? factory(parent) : nullptr;
}

} // namespace quorvel

#include "moc_SandboxPdfView.cpp"
