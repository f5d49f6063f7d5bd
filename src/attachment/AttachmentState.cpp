/*
 * Converts target kinds to text and back; the strings in the two functions must stay the same for
 * a kind to survive the round trip.
 */
#include "AttachmentState.h"

namespace quorvel {

QString rawValue(AttachmentTargetKind kind)
{
    switch (kind) {
    case AttachmentTargetKind::deviceHub:
        return QStringLiteral("deviceHub");
    case AttachmentTargetKind::simulatorDisplay:
        return QStringLiteral("simulatorDisplay");
    }
    // Reached only by a value outside the enumeration, since both kinds return above.
    return {};
}

std::optional<AttachmentTargetKind> attachmentTargetKindFromRawValue(const QString& rawValue)
{
    if (rawValue == QLatin1String("deviceHub"))
        return AttachmentTargetKind::deviceHub;
    if (rawValue == QLatin1String("simulatorDisplay"))
        return AttachmentTargetKind::simulatorDisplay;
    return std::nullopt;
}

} // namespace quorvel
