#pragma once

// <type_traits> rather than <concepts>: moc, which reads this header through the Q_OBJECT headers
// that include it, cannot parse <concepts> when it comes first.
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvel {

// A value that is exactly one of several cases: the storage and accessors that every error, state
// and outcome type shares. `Cases` holds the case structs and `using Case = std::variant<...>`;
// deriving from it keeps the case names reachable as `Type::CaseName`. A type adds what is its own,
// such as `QString message() const` with the user's text for each case:
//
//     struct PushErrorCases { struct NoApp { ... }; ...; using Case = std::variant<NoApp, ...>; };
//     class PushError : public CaseValue<PushErrorCases> {
//     public:
//         using CaseValue::CaseValue;
//         QString message() const;
//     };
template <typename Cases>
class CaseValue : public Cases {
public:
    using Case = typename Cases::Case;

    template <typename T>
    requires std::is_constructible_v<Case, T> CaseValue(T c) : value(std::move(c)) { }

    // The case's payload when the value is that case; null otherwise.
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

    bool operator==(const CaseValue& other) const { return value == other.value; }

    Case value;
};

// The cases of a CaseValue whose cases are types of their own, such as other errors.
template <typename... Ts>
struct CasesOf {
    using Case = std::variant<Ts...>;
};

} // namespace quorvel
