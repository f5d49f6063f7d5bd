#pragma once

#include <QKeySequence>
#include <QString>

namespace quorvel {

// The command palette's shortcut: Command-K on a Mac, Ctrl+K here.
inline const QKeySequence commandPaletteShortcut{Qt::CTRL | Qt::Key_K};

// A shortcut as texts name it, in the platform's own form ("Ctrl+K" here, never "⌘K").
QString shortcutText(const QKeySequence& shortcut);

} // namespace quorvel
