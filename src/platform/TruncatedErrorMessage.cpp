#include "platform/TruncatedErrorMessage.h"

#include "platform/GraphemeText.h"

namespace quorvel {

QString truncatedErrorMessage(const QString& message, qsizetype limit)
{
    // Every character takes one code unit at least: a short text cannot hold too many.
    if (limit > 0 && message.size() <= limit)
        return message;
    return GraphemeText::left(message, limit);
}

} // namespace quorvel
