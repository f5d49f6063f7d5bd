#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quorvel {

// Whether `signature` (64 bytes) is the Ed25519 signature of `message` under `publicKey` (32 raw
// bytes). Anything malformed is simply not a match.
bool verifyEd25519Signature(QByteArrayView message, const QByteArray& signature, const QByteArray& publicKey);

} // namespace quorvel
