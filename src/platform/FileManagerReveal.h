#pragma once

#include <QString>

namespace quorvel {

// Selects the item in the desktop's file manager (org.freedesktop.FileManager1.ShowItems over the
// session bus); where no file manager answers, opens the folder that holds it instead. Returns at
// once: the answer comes later on the main thread.
void revealInFileManager(const QString& path);

} // namespace quorvel
