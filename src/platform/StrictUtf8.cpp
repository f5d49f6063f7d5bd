/*
 * Decodes bytes as UTF-8 and answers nothing if the decoder met an error.
 */
#include "platform/StrictUtf8.h"

#include <QStringDecoder>

namespace quorvel {

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error; ConvertInitialBom keeps a leading
    // byte order mark as U+FEFF.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace quorvel
