/*
 * Flattens an expected-or-error value into text starting with "error: " or "ok", picking the
 * success wording at compile time from the value type.
 */
#pragma once

#include "simulator/SimulatorAppService.h"

#include <QString>

#include <type_traits>

namespace quorvel::test {

// One line per app-service result, so tables compare whole outcomes.
template <typename T>
QString describe(const std::expected<T, SimulatorAppError>& result)
{
    if (!result)
        return "error: " + result.error().message();
    // Void is settled first, since the last branch takes whatever type remains and expects an apps
    // list.
    if constexpr (std::is_void_v<T>)
        return "ok";
    else if constexpr (std::is_same_v<T, bool>)
        return *result ? "ok: true" : "ok: false";
    else if constexpr (std::is_same_v<T, SimulatorAppLaunchResult>)
        return result->processIdentifier ? "ok: pid " + QString::number(*result->processIdentifier) : "ok: no pid";
    else if constexpr (std::is_same_v<T, QString>)
        return "ok: " + *result;
    else
        return "ok: " + QString::number(result->apps.size()) + " apps";
}

} // namespace quorvel::test
