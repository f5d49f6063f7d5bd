/*
 * Picks the banner's text by case; after the first two checks only Failure can remain.
 */
#include "tools/user-defaults/UserDefaultsOutcome.h"

namespace quorvel {

QString UserDefaultsOutcome::message() const
{
    if (const auto* success = as<Success>())
        return success->message;
    if (const auto* info = as<Info>())
        return info->message;
    return as<Failure>()->error.message();
}

} // namespace quorvel
