#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// What Quick Input remembers of a clipboard's text: the SHA-256 digest of its exact UTF-8 bytes
// (nothing trimmed or normalised). Clipboard contents are compared only through it.
struct PasteboardFingerprint {
    QByteArray digest; // 32 bytes

    static PasteboardFingerprint of(const QString& text);

    bool operator==(const PasteboardFingerprint&) const = default;
};

} // namespace quorvel
