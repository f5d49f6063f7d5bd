#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// A URI reference in the generic syntax of RFC 3986, split into its components exactly as written:
// nothing is decoded, normalised or re-cased. A text the grammar does not allow (characters
// outside it, a lone "%", a bad IP literal, a port that is not digits, a colon in the first segment
// of a relative path) is no reference at all.
struct URIReference {
    std::optional<QString> scheme;
    std::optional<QString> authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    bool operator==(const URIReference&) const = default;

    static std::optional<URIReference> parse(const QString& text);
};

} // namespace quorvel
