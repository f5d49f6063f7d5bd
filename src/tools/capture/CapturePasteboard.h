#pragma once

#include <QByteArray>
#include <QUrl>

namespace quorvel {

// The desktop clipboard as the capture tools write it: a screenshot as PNG bytes, a recording as
// the movie's file URL. The clipboard is emptied first; a write is confirmed by reading it back,
// and false means it did not stick. Tests put a fake in its place.
class CapturePasteboard {
public:
    virtual ~CapturePasteboard() = default;
    virtual bool writePNG(const QByteArray& bytes) = 0;
    virtual bool writeFileURL(const QUrl& file) = 0;
};

// QClipboard's clipboard mode.
class SystemCapturePasteboard final : public CapturePasteboard {
public:
    bool writePNG(const QByteArray& bytes) override;
    bool writeFileURL(const QUrl& file) override;
};

} // namespace quorvel
