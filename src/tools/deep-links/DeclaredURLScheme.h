#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace quorvel {

// One URL scheme an app declares in its Info.plist, with the name and role of the URL type that
// declared it. Listed by `id`, the scheme lower-cased; compared by all three fields.
struct DeclaredURLScheme {
    QString scheme; // trimmed, letter case kept, never empty
    std::optional<QString> urlName; // CFBundleURLName, trimmed; none when absent, not text or blank
    std::optional<QString> role; // CFBundleTypeRole, under the same rules

    QString id() const { return scheme.toLower(); }
    // "http" or "https" in any letter case.
    bool isWebScheme() const;

    bool operator==(const DeclaredURLScheme&) const = default;
};

size_t qHash(const DeclaredURLScheme& scheme, size_t seed = 0) noexcept;

} // namespace quorvel

template <>
struct std::hash<quorvel::DeclaredURLScheme> {
    std::size_t operator()(const quorvel::DeclaredURLScheme& scheme) const noexcept { return quorvel::qHash(scheme); }
};
