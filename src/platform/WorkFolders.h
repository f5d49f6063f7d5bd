#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>

namespace quorvel {

// The folders of a run's work below a private root (the temporary root: captures, recordings,
// stagings, payloads) are held while they are in use: a shared lock on the folder, which the kernel
// drops when the process ends, however it ends. At start-up `removeAbandoned` removes what no
// running copy of the program holds, so a crash leaves nothing behind past the next launch, and a
// copy that starts beside a running one takes nothing from it. A folder is made and taken under a
// shared lock on the root, and looked at by the clean-up under an exclusive one, so the clean-up
// never sees a folder between its making and its taking.
namespace WorkFolders {

// Makes `relativePath` below `root` (missing folders on the way too, none of them a link) unless it
// is there, and holds it until `release`. `root` must be a folder of this user. Answers the
// folder's path, or why it could not be made or held.
std::expected<QString, QString> hold(const QString& root, const QString& relativePath);
// The same below the private temporary root.
std::expected<QString, QString> hold(const QString& relativePath);
// A new folder `<prefix>XXXXXX` directly below the private temporary root, held.
std::expected<QString, QString> makeTemporary(const QString& prefix);

// Lets the folder go; it stays where it is. A folder that was removed is let go by the next hold.
void release(const QString& path);
// Removes the folder with everything in it (by descriptors, never through a link) and lets it go.
void remove(const QString& path);
// Whether this process holds the folder.
bool isHeld(const QString& path);

// Removes, below `root`, every work folder that no process holds and that is not marked kept: the
// folders "Quorvel-…" directly in it, the UUID-named folders in "Screenshots", "Recordings",
// "SessionObservation" and "QuorvelMedia", and in "QuorvelDelivery" those whose staging never
// finished (a finished one is the simulator's to read, and goes by age). Only folders of this user
// are touched, links never. Blocking: run it off the main thread. Answers the paths removed.
QStringList removeAbandoned(const QString& root);

// A folder may hold what the user still needs once its run has ended, however it ended (the only
// copy of a build whose app a crash left removed). Marked kept, with a note of its owner's (written
// through to the disk), it outlives the run until it is removed; unmarked, it is a work folder
// again.
std::expected<void, QString> markKept(const QString& path, const QByteArray& note);
void unmarkKept(const QString& path);

struct Kept {
    QString path;
    QByteArray note;
};
// The folders directly below `root` whose names start with `prefix`, marked kept and held by no
// process: each is held by this one from now on. Blocking.
QList<Kept> takeKept(const QString& root, const QString& prefix);

} // namespace WorkFolders

} // namespace quorvel
