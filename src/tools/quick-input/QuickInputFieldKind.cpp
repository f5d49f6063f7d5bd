/*
 * Maps each field kind to its stored text, its title and its symbol name, and maps stored text
 * back to a kind. The raw values are written into saved profiles, so changing one makes fields
 * already stored under the old text unreadable. Titles also serve as the label of a field left
 * without one.
 */
#include "tools/quick-input/QuickInputFieldKind.h"

namespace quorvel {

QString rawValue(QuickInputFieldKind kind)
{
    switch (kind) {
    case QuickInputFieldKind::email:
        return QStringLiteral("email");
    case QuickInputFieldKind::username:
        return QStringLiteral("username");
    case QuickInputFieldKind::password:
        return QStringLiteral("password");
    case QuickInputFieldKind::phone:
        return QStringLiteral("phone");
    case QuickInputFieldKind::otp:
        return QStringLiteral("otp");
    case QuickInputFieldKind::custom:
        return QStringLiteral("custom");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}

std::optional<QuickInputFieldKind> quickInputFieldKindFromRawValue(const QString& text)
{
    // Searches through rawValue, so both directions share one set of strings. A new kind must also
    // be added to allQuickInputFieldKinds, or its stored text would never be recognised. Case
    // counts: "Email" matches nothing.
    for (QuickInputFieldKind kind : allQuickInputFieldKinds)
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

QString title(QuickInputFieldKind kind)
{
    switch (kind) {
    case QuickInputFieldKind::email:
        return QStringLiteral("Email");
    case QuickInputFieldKind::username:
        return QStringLiteral("Username");
    case QuickInputFieldKind::password:
        return QStringLiteral("Password");
    case QuickInputFieldKind::phone:
        return QStringLiteral("Phone");
    case QuickInputFieldKind::otp:
        return QStringLiteral("OTP");
    case QuickInputFieldKind::custom:
        return QStringLiteral("Custom");
    }
    return {};
}

QString symbolName(QuickInputFieldKind kind)
{
    switch (kind) {
    case QuickInputFieldKind::email:
        return QStringLiteral("envelope");
    case QuickInputFieldKind::username:
        return QStringLiteral("person");
    case QuickInputFieldKind::password:
        return QStringLiteral("key");
    case QuickInputFieldKind::phone:
        return QStringLiteral("phone");
    case QuickInputFieldKind::otp:
        return QStringLiteral("number");
    case QuickInputFieldKind::custom:
        return QStringLiteral("text.cursor");
    }
    return {};
}

} // namespace quorvel
