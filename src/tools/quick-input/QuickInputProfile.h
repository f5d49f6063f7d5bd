#pragma once

#include "tools/quick-input/QuickInputField.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

// A named set of Quick Input values, in display order.
struct QuickInputProfile {
    QUuid id;
    QString name;
    QList<QuickInputField> fields;

    // The first field of that kind, in list order.
    const QuickInputField* fieldOfKind(QuickInputFieldKind kind) const;
    const QuickInputField* fieldWithID(const QUuid& fieldID) const;

    nlohmann::ordered_json toJSON() const;
    // "id", "name" and "fields" are required; one unreadable field makes the whole profile unreadable.
    static std::optional<QuickInputProfile> fromJSON(const nlohmann::json& object);

    bool operator==(const QuickInputProfile&) const = default;
};

} // namespace quorvel
