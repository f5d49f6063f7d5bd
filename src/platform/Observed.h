#pragma once

#include <utility>

namespace quorvel {

// The setter of an observed property: assigns and emits the change signal only when the value
// really changed. Answers whether it did.
template <typename Owner, typename T, typename U>
bool setObserved(Owner* owner, T& field, U&& value, void (Owner::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    emit(owner->*changed)();
    return true;
}

} // namespace quorvel
