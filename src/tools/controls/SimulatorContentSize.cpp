/*
 * Maps text sizes to simctl's names and to titles. One switch holds both texts for each size, and
 * writing, parsing and titles all go through it. Parsing walks the list of all sizes, so a size
 * missing from that list could be written but not read back.
 */
#include "tools/controls/SimulatorContentSize.h"

namespace quorvel {
namespace {

// Both pointers refer to string literals, so they stay valid for the whole run.
struct SizeNames {
    const char* raw;
    const char* title;
};

SizeNames names(SimulatorContentSize size)
{
    // There is no default case, so a compiler can warn when a new size is not handled.
    switch (size) {
    case SimulatorContentSize::extraSmall:
        return {"extra-small", "Extra Small"};
    case SimulatorContentSize::small:
        return {"small", "Small"};
    case SimulatorContentSize::medium:
        return {"medium", "Medium"};
    case SimulatorContentSize::large:
        return {"large", "Large"};
    case SimulatorContentSize::extraLarge:
        return {"extra-large", "Extra Large"};
    case SimulatorContentSize::extraExtraLarge:
        return {"extra-extra-large", "Extra Extra Large"};
    case SimulatorContentSize::extraExtraExtraLarge:
        return {"extra-extra-extra-large", "Extra Extra Extra Large"};
    case SimulatorContentSize::accessibilityMedium:
        return {"accessibility-medium", "Accessibility Medium"};
    case SimulatorContentSize::accessibilityLarge:
        return {"accessibility-large", "Accessibility Large"};
    case SimulatorContentSize::accessibilityExtraLarge:
        return {"accessibility-extra-large", "Accessibility Extra Large"};
    case SimulatorContentSize::accessibilityExtraExtraLarge:
        return {"accessibility-extra-extra-large", "Accessibility Extra Extra Large"};
    case SimulatorContentSize::accessibilityExtraExtraExtraLarge:
        return {"accessibility-extra-extra-extra-large", "Accessibility Extra Extra Extra Large"};
    }
    // Reached only by a value outside the enum, for instance from a cast.
    return {"medium", "Medium"};
}

} // namespace

QString rawValue(SimulatorContentSize size)
{
    return QLatin1String(names(size).raw);
}

std::optional<SimulatorContentSize> simulatorContentSizeFromRawValue(const QString& text)
{
    for (const SimulatorContentSize size : allSimulatorContentSizes)
        if (text == QLatin1String(names(size).raw))
            return size;
    return std::nullopt;
}

QString title(SimulatorContentSize size)
{
    return QLatin1String(names(size).title);
}

std::optional<SimulatorContentSize> simulatorContentSizeFromSimctlOutput(const QString& output)
{
    // Lower-casing makes "Extra-Large\n" match "extra-large". The stored-text parser does not do
    // this and refuses the same text.
    return simulatorContentSizeFromRawValue(output.trimmed().toLower());
}

// These words take the place of a size name after content_size.
QString rawValue(SimulatorContentSizeStep step)
{
    return step == SimulatorContentSizeStep::decrement ? QStringLiteral("decrement") : QStringLiteral("increment");
}

} // namespace quorvel
