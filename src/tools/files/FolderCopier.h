#pragma once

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

// Copies one regular file to a new file `to` (never an existing one). The source is opened
// without following a link and must be a regular file at that moment, so a link swapped in after
// it was checked is refused rather than followed. The bytes stream through; nothing is held in
// memory. On failure nothing is left at `to`; the text says why.
std::expected<void, QString> copyRegularFile(const QString& from, const QString& to);

// Copies a folder tree file by file, never following a link and refusing anything that is
// neither a folder nor a regular file, then proves the copy complete. Blocking: run it off the
// main thread.
namespace FolderCopier {

struct Entry {
    enum class Kind { directory, file };
    QString relativePath; // below the root, "/"-separated, no leading or trailing "/"
    Kind kind = Kind::file;
    std::int64_t byteSize = 0; // 0 for a directory
    bool operator==(const Entry&) const = default;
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

// Copies `from` to `to`, which must not exist (its parent must). The token is checked before each
// entry. Returns the source inventory; on failure nothing is left at `to`, unless `to` itself
// could not be made.
std::expected<QList<Entry>, Failure> copy(const QString& from, const QString& to, std::stop_token cancel = {});

} // namespace FolderCopier
} // namespace quorvel
