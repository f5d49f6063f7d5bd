#pragma once

#include "tools/deep-links/DeepLinkFavoriteStore.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// What the favourite sheet edits: a new favourite with its URL field prefilled, or an existing one
// as it was when the sheet opened. The panel keys the sheet by `id`.
class FavoriteSheetTarget {
public:
    struct Add {
        QString urlString; // as typed, not trimmed
        bool operator==(const Add&) const = default;
    };
    struct Edit {
        DeepLinkFavorite favorite;
        bool operator==(const Edit&) const = default;
    };

    using Case = std::variant<Add, Edit>;

    template <typename T>
    requires std::constructible_from<Case, T> FavoriteSheetTarget(T c) : value(std::move(c)) { }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    // "add-" and the URL text, or "edit-" and the favourite's UUID in upper-case text.
    QString id() const;

    bool operator==(const FavoriteSheetTarget&) const = default;

    Case value;
};

} // namespace quorvel
