#pragma once

#include <QString>

namespace quorvel {

// Shows a saved file selected in the desktop's file manager (org.freedesktop.FileManager1
// ShowItems on the session bus); without one that answers, opens the file's folder instead.
// Returns at once; the answer is handled on the main thread.
void revealInFileManager(const QString& path);

} // namespace quorvel
