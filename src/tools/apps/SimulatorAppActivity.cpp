/*
 * Builds the progress title of an app operation from three parts: a verb chosen by the kind, the
 * stored name as it is, and an ellipsis as one character.
 */
#include "tools/apps/SimulatorAppActivity.h"

namespace quorvel {

QString SimulatorAppOperation::title() const
{
    // Stays empty for a value outside the enum, which leaves just the name and the ellipsis.
    QString prefix;
    switch (kind) {
    case Kind::launching:
        prefix = QStringLiteral("Launching ");
        break;
    case Kind::terminating:
        prefix = QStringLiteral("Terminating ");
        break;
    case Kind::installing:
        prefix = QStringLiteral("Installing ");
        break;
    case Kind::uninstalling:
        prefix = QStringLiteral("Uninstalling ");
        break;
    case Kind::resolvingContainer:
        prefix = QStringLiteral("Locating ");
        break;
    }
    return prefix + name + QChar(0x2026);
}

} // namespace quorvel
