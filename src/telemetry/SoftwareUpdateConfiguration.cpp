/*
 * Decides whether a bundle's update settings can be used, and gives either a configuration or the
 * first problem found. The key is decoded here only to check it and is kept as text;
 * publicKeyBytes decodes it again.
 */
#include "telemetry/SoftwareUpdateConfiguration.h"

namespace quorvel {
namespace {

// Strict standard Base64: the alphabet, padding only at the end, a length that is a multiple of 4.
std::optional<QByteArray> decodedBase64(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // toLatin1 replaces characters it can't hold, so the round trip catches them.
    if (QString::fromLatin1(bytes) != text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    // Qt's decoder accepts missing padding, hence the length test: 32 bytes take 44 characters
    // with one "=", and the same key without it, 43 long, is refused.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || bytes.size() % 4 != 0)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

SoftwareUpdateConfiguration::Status SoftwareUpdateConfiguration::status(const ApplicationBundle& bundle)
{
    const QString feedText = bundle.string(feedURLKey).value_or(QString()).trimmed();
    if (feedText.isEmpty())
        return Problem::missingFeedURL;
    const QUrl feed(feedText, QUrl::StrictMode);
    if (!feed.isValid() || feed.isRelative())
        return Problem::invalidFeedURL;
    if (feed.scheme().toLower() != u"https" || feed.host().isEmpty() || !feed.userName().isEmpty()
        || !feed.password().isEmpty())
        return Problem::invalidFeedURL;

    const QString key = bundle.string(publicKeyKey).value_or(QString()).trimmed();
    if (key.isEmpty())
        return Problem::missingPublicEDKey;
    const std::optional<QByteArray> keyBytes = decodedBase64(key);
    if (!keyBytes || keyBytes->size() != 32)
        return Problem::invalidPublicEDKey;
    return SoftwareUpdateConfiguration{feed, key};
}

QByteArray SoftwareUpdateConfiguration::publicKeyBytes() const
{
    // Empty when the text doesn't decode, which a configuration made by status rules out.
    return decodedBase64(publicEDKey).value_or(QByteArray());
}

} // namespace quorvel
