#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>
#include <optional>

namespace quorvel {

// A failed file operation: the errno value and the path it concerns.
struct FileError {
    enum class Code {
        AlreadyExists, // the destination of a move is taken: pick another name
        CrossDevice, // a move between file systems: copy instead
        Unreadable, // a stored file could not be read; nothing was being changed
        NotRegularFile, // a stored file's place holds a pipe, a device or a folder; nothing was read
        Other,
    };
    Code code = Code::Other;
    int errorNumber = 0; // 0 when only `detail` is known
    QString path;
    QString detail; // the system's description, when it came from Qt rather than errno

    bool operator==(const FileError&) const = default;
    QString message() const;
};

enum class FileKind { Missing, Regular, Directory, Symlink, Other };

class FileHelpers {
public:
    FileHelpers() = delete;

    // Writes through a temporary file beside `path` and renames it over `path` (QSaveFile).
    // `mode` (e.g. 0600) sets the file's permissions; without it a new file gets the default
    // ones and a replaced file keeps its own.
    static std::expected<void, FileError> writeAtomically(const QString& path, const QByteArray& bytes,
                                                          std::optional<unsigned> mode = std::nullopt);

    // Writes all of `bytes` to the descriptor, going on after a short write, as a disk that fills
    // gives one before it refuses: the errno of the write that failed, ENOSPC for one that took
    // nothing.
    static std::expected<void, int> writeAll(int fd, const QByteArray& bytes);

    // Renames `from` to `to` and never replaces an existing `to` (renameat2 RENAME_NOREPLACE):
    // FileError::Code::AlreadyExists when `to` exists, CrossDevice across file systems.
    static std::expected<void, FileError> moveWithoutReplacing(const QString& from, const QString& to);

    // From lstat, so a link is a Symlink whatever it points to. Missing also when a folder on
    // the way does not exist.
    static std::expected<FileKind, FileError> fileKind(const QString& path);
    // Something, a link included, stands at the path; false too when it can't be told.
    static bool exists(const QString& path);

    // The birth time from statx where the file system records one, else the modification time.
    // Of the item itself, not of what a link points to.
    static std::expected<QDateTime, FileError> creationDate(const QString& path);

    // The fallback of moveWithoutReplacing for file systems without RENAME_NOREPLACE: claims `to`
    // with an exclusive create (an empty file or folder) and renames over that placeholder.
    // Public for tests.
    static std::expected<void, FileError> moveByClaimingName(const QString& from, const QString& to);

    // Makes the folder and any missing one above it with mode 0700; existing folders stay as they
    // are. True when the path is a folder afterwards.
    static bool makeFolders(const QString& path);

    // What a stored file may hold unless its reader says otherwise: far above any store's size,
    // far below what would hurt.
    static constexpr qint64 defaultStoreFileLimit = qint64(64) << 20;

    // Reads a stored file without blocking: nothing when no item is there (a dangling link counts
    // as an item); NotRegularFile when the item is a pipe, a device or a folder (a pipe never
    // blocks, a device is never read); an Unreadable error when it cannot be read or holds more
    // than `maximumSize` bytes (EFBIG; its bytes are not read). Every read of a file the program
    // does not write itself goes through here; the whole file is read, so callers on the main
    // thread keep `maximumSize` small.
    static std::expected<std::optional<QByteArray>, FileError>
    readStoreFile(const QString& path, qint64 maximumSize = defaultStoreFileLimit);
};

} // namespace quorvel
