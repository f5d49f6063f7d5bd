/*
 * Cuts a text after a given number of grapheme clusters by stepping through their boundaries:
 * "abcde" with a limit of 3 gives "abc".
 */
#include "tools/capture/TruncatedErrorMessage.h"

#include <QTextBoundaryFinder>

namespace quorvel {

QString truncatedErrorMessage(const QString& description, int limit)
{
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, description);
    int characters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++characters == limit)
            return description.left(finder.position());
    }
    return description;
}

} // namespace quorvel
