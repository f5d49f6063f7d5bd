#pragma once

#include "ui-kit/SandboxPdfView.h"

class QPdfView;

namespace quorvel {

// The PDF page through Qt PDF: every page, one under the other, fitted to the width.
class QtSandboxPdfView final : public SandboxPdfView {
public:
    explicit QtSandboxPdfView(QWidget* parent);

    QPdfDocument* document() const override { return m_document; }
    bool load(QIODevice* bytes) override;
    void close() override;

private:
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
};

} // namespace quorvel

// What the sandbox library resolves when it loads this module.
extern "C" Q_DECL_EXPORT quorvel::SandboxPdfView* quorvelMakeSandboxPdfView(QWidget* parent);
