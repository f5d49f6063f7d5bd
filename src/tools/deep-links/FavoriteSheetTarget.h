#pragma once

#include "platform/CaseValue.h"
#include "tools/deep-links/DeepLinkFavoriteStore.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of FavoriteSheetTarget.
struct FavoriteSheetTargetCases {
    struct Add {
        QString urlString; // as typed, not trimmed
        bool operator==(const Add&) const = default;
    };
    struct Edit {
        DeepLinkFavorite favorite;
        bool operator==(const Edit&) const = default;
    };

    using Case = std::variant<Add, Edit>;
};

// What the favourite sheet edits: a new favourite with its URL field prefilled, or an existing one
// as it was when the sheet opened. The panel keys the sheet by `id`.
class FavoriteSheetTarget : public CaseValue<FavoriteSheetTargetCases> {
public:
    using CaseValue::CaseValue;

    // "add-" and the URL text, or "edit-" and the favourite's UUID in upper-case text.
    QString id() const;
};

} // namespace quorvel
