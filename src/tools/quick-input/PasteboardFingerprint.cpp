/*
 * Hashes text for comparison by digest; null and empty strings give the same one.
 */
#include "tools/quick-input/PasteboardFingerprint.h"

#include <QCryptographicHash>

namespace quorvel {

PasteboardFingerprint PasteboardFingerprint::of(const QString& text)
{
    return {QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256)};
}

} // namespace quorvel
