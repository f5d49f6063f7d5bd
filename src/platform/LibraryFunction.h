#pragma once

#include <dlfcn.h>

namespace quorvel {

// Sets `function` to the function `name` of a library opened with dlopen; false when it has none.
// For the libraries opened on first use rather than loaded at every launch.
template <typename Function>
bool resolveLibraryFunction(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace quorvel
