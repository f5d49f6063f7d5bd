/*
 * Words the progress line from the most specific fact known: a reported step first, then a
 * container lookup.
 */
#include "tools/app-data/AppDataActivity.h"

namespace quorvel {

QString AppDataActivity::title() const
{
    const QString name = appDataAppName(target.app);
    if (step)
        return quorvel::title(*step) + QLatin1Char(' ') + name + QChar(0x2026);
    if (operation.is<AppDataOperationKind::LocatingContainer>())
        return QStringLiteral("Locating ") + name + QChar(0x2026);
    // Reached by a relaunch or plan without a step.
    return QStringLiteral("Preparing") + QChar(0x2026);
}

} // namespace quorvel
