#pragma once

#include "platform/ContainerRoot.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// What a listed entry is. `file` is anything that exists and is neither a folder nor a link;
// `other` an entry that vanished between the folder listing and the look at it.
enum class SandboxItemKind { directory, file, symbolicLink, other };

// What is at a path right now, the entry itself (a link is never followed).
enum class SandboxExistingItemKind { missing, symbolicLink, directory, file };

// What the caller of a resolution expects the last component to be.
enum class SandboxPathExpectation {
    folder, // an existing folder
    existingItem, // any existing entry, a link itself included
    newItem, // nothing may be there yet
};

// One entry of a container folder, as it was when it was described.
struct SandboxItem {
    QString name{}; // the last path component
    QString relativePath{}; // from the container root: "Library/Preferences", no leading or trailing "/"
    SandboxItemKind kind = SandboxItemKind::other;
    std::optional<std::int64_t> size{}; // files only, when the file system reports it
    std::optional<QDateTime> modificationDate{}; // not for links
    bool isSymbolicLink = false;

    bool operator==(const SandboxItem&) const = default;

    // The three top-level folders, in their order, as the root shows them; never read from disk.
    static const QList<SandboxItem>& rootItems();
};

// The container being browsed. A new session gets a new generation, so that results computed for
// an older one can be recognised and dropped.
struct SandboxSession {
    QString simulatorUDID{};
    QString bundleIdentifier{};
    QString containerURL{}; // the path of the app's data container folder
    // That folder, opened when the session first reaches it and held until the session ends; none
    // while its path leads to no folder.
    std::optional<ContainerRoot> container{};
    int generation = 0;

    bool operator==(const SandboxSession&) const = default;
};

} // namespace quorvel
