#include "simulator/SimulatorContainerService.h"

#include "platform/StrictUtf8.h"

namespace quorvel {

std::optional<QString> SimulatorContainerService::containerURL(const QByteArray& standardOutput)
{
    std::optional<QString> text = strictUtf8(standardOutput);
    if (!text)
        return std::nullopt;
    while (text->endsWith(QLatin1Char('\n')) || text->endsWith(QLatin1Char('\r')))
        text->chop(1);
    // Leading blanks are not trimmed: such text is not a path simctl printed.
    if (text->isEmpty() || !text->startsWith(QLatin1Char('/')) || text->contains(QLatin1Char('\n'))
        || *text == QLatin1String("(null)"))
        return std::nullopt;
    return text;
}

} // namespace quorvel
