#pragma once

namespace quorvel {

// One visitor from several lambdas, for std::visit over the variants of errors and actions.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace quorvel
