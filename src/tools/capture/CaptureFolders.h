#pragma once

#include <QString>

#include <expected>

namespace quorvel {

// Empties a folder and keeps it: every direct entry, hidden ones too, is removed in listing order,
// a folder with everything inside it. An entry that cannot be removed is skipped; a folder that
// cannot be listed is left alone. Nothing is reported. Links are removed, never followed.
void removeContentsOfDirectory(const QString& path);

// A new folder of this program run for one kind of capture, below the private temporary root:
// "<root>/<kind>/<new UUID>" ("Screenshots", "Recordings"). Only the path; nothing is created.
QString newCaptureTemporaryDirectory(const QString& kind);

// Makes sure `path` exists as a folder, creating missing folders on the way. When `ownedByUs`, the
// private temporary root is checked first (it must be our own folder, not a link), and the folder
// is held as this run's work folder until removeCaptureDirectory. Fails with the reason, which
// callers drop.
std::expected<void, QString> prepareCaptureDirectory(const QString& path, bool ownedByUs);
// At quit: removes the folder with everything in it when it is ours, and lets it go.
void removeCaptureDirectory(const QString& path, bool ownedByUs);

} // namespace quorvel
