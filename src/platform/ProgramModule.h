#pragma once

#include <QString>

#include <expected>

namespace quorvel {

// A module of the program's own: a shared object that a library loads when a rarely used view is
// first needed, so that the heavy libraries the module links are not loaded at every launch. It
// lies in the folder of the library that loads it (for the executable, which holds the program's
// libraries' code itself, in its lib folder), and takes the program's own functions from whichever
// copy of them the process has, never a second one.
//
// The address of the function `symbol` in the module `fileName` beside the library that holds
// `anchor` (an address in that library), or why there is none. The module stays loaded.
std::expected<void*, QString> programModuleFunction(const void* anchor, const QString& fileName, const char* symbol);

} // namespace quorvel
