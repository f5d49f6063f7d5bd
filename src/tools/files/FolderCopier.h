#pragma once

#include "platform/FileDescriptors.h"
#include "platform/FileHelpers.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

namespace quorvel {

// The kind of the item itself (a link is a link, never followed); nothing when it cannot be read
// or does not exist.
std::optional<FileKind> fileType(const QString& path);

// Removes a file or a whole folder tree without following links; failures are ignored.
void removeItemQuietly(const QString& path);

// Copies a folder tree file by file, never following a link and refusing anything that is
// neither a folder nor a regular file, then proves the copy complete. The tree is walked by
// descriptors from its root (openat, fdopendir), never by path, so a folder swapped for a link
// during the walk is refused and nothing outside the tree is reached. Blocking: run it off the
// main thread.
namespace FolderCopier {

struct Entry {
    enum class Kind { directory, file };
    QString relativePath; // below the root, "/"-separated, no leading or trailing "/"
    Kind kind = Kind::file;
    std::int64_t byteSize = 0; // 0 for a directory
    // Where the item was found on disk, to tell it from anything swapped in later. Not part of what
    // the item is: a copy equals its source.
    FileIdentity identity;
    bool operator==(const Entry& other) const
    {
        return relativePath == other.relativePath && kind == other.kind && byteSize == other.byteSize;
    }
};

struct Failure {
    enum class Kind {
        unsupportedItem, // a link or special item at relativePath
        sourceUnavailable, // the root is not a folder, or something cannot be listed or read
        copyFailed,
        verificationFailed, // the copy's inventory is missing or differs
        cancelled,
    };
    Kind kind = Kind::sourceUnavailable;
    QString relativePath; // unsupportedItem only
    bool operator==(const Failure&) const = default;
};

// Every item below `root`, sorted by relative path in byte order, so a folder comes before its
// contents. The token, when it can stop, is checked before each folder is listed.
std::expected<QList<Entry>, Failure> inventory(const QString& root, std::stop_token cancel = {});
std::expected<QList<Entry>, Failure> inventory(const FileDescriptor& root, std::stop_token cancel = {});

// Copies `from` to `to`, which must not exist (its parent must). The token is checked before each
// entry and between the steps of a large file. Returns the source inventory; on failure nothing
// is left at `to`, unless `to` itself could not be made.
std::expected<QList<Entry>, Failure> copy(const QString& from, const QString& to, std::stop_token cancel = {});
// The same from an open folder to a new folder `name` inside an open folder.
std::expected<QList<Entry>, Failure> copy(const FileDescriptor& from, const FileDescriptor& toParent,
                                          const QByteArray& name, std::stop_token cancel = {});

} // namespace FolderCopier
} // namespace quorvel
