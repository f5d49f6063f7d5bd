#pragma once

#include "values/StructuredValue.h"

#include <QString>

namespace quorvel {

// One preference of an app's domain: its key exactly as stored and its value tree. The keys of a
// domain are unique, so a key identifies its entry.
struct UserDefaultsEntry {
    QString key;
    StructuredValue value;
    bool operator==(const UserDefaultsEntry&) const = default;
};

} // namespace quorvel
