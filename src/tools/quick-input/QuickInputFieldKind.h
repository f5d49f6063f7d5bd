#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// What a Quick Input value is; the raw value is what the profiles document stores.
enum class QuickInputFieldKind { email, username, password, phone, otp, custom };

inline constexpr std::array allQuickInputFieldKinds{
    QuickInputFieldKind::email, QuickInputFieldKind::username, QuickInputFieldKind::password,
    QuickInputFieldKind::phone, QuickInputFieldKind::otp,      QuickInputFieldKind::custom,
};

QString rawValue(QuickInputFieldKind kind);
// Exact match only.
std::optional<QuickInputFieldKind> quickInputFieldKindFromRawValue(const QString& rawValue);
QString title(QuickInputFieldKind kind);
// The symbol shown beside a field of this kind.
QString symbolName(QuickInputFieldKind kind);

inline size_t qHash(QuickInputFieldKind kind, size_t seed = 0)
{
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace quorvel
