#pragma once

#include <QString>

namespace quorvel {

// Clears the desktop clipboard and puts the text on it as plain text; answers whether the
// clipboard now reads back that text. No other effect, no error.
bool copyStringToGeneralPasteboard(const QString& text);

} // namespace quorvel
