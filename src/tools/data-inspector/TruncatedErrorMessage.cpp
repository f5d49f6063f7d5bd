#include "tools/data-inspector/TruncatedErrorMessage.h"

#include <QTextBoundaryFinder>

namespace quorvel {

QString truncatedErrorMessage(const QString& message)
{
    // Every character takes one code unit at least: a short text cannot hold too many.
    if (message.size() <= maximumReasonLength)
        return message;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, message);
    qsizetype characters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++characters == maximumReasonLength)
            return message.left(finder.position());
    }
    return message;
}

} // namespace quorvel
