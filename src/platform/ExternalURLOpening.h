#pragma once

#include <QUrl>

namespace quorvel {

// Opens an external URL.
class ExternalURLOpening {
public:
    virtual ~ExternalURLOpening() = default;
    virtual void open(const QUrl& url) = 0;
};

// Hands the URL to the desktop's default handler.
class WorkspaceURLOpener final : public ExternalURLOpening {
public:
    void open(const QUrl& url) override;
};

} // namespace quorvel
