/*
 * Formats a key sequence for display; an empty sequence gives an empty string.
 */
#include "ui-kit/ShortcutText.h"

namespace quorvel {

QString shortcutText(const QKeySequence& shortcut)
{
    return shortcut.toString(QKeySequence::NativeText);
}

} // namespace quorvel
