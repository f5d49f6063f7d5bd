#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <utility>

struct stat;

namespace quorvel {

// An owned file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    explicit operator bool() const { return isValid(); }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// What an item was when it was looked at (lstat) and must still be when it is opened (fstat): the
// same device and inode, the same kind, and for a regular file the same size. A folder's own size
// says nothing about its contents and is not compared. Where the file system records a birth time,
// that must match too: an inode number freed by a deletion may be given to a new item at once.
struct FileIdentity {
    enum class Kind { regular, directory, other };
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Kind kind = Kind::other;
    std::int64_t size = 0;
    std::optional<std::pair<std::int64_t, std::uint32_t>> birthTime; // seconds, nanoseconds
    bool operator==(const FileIdentity&) const = default;

    bool isSameItem(const FileIdentity& other) const;
};

// Why a descriptor operation failed.
struct DescriptorError {
    enum class Code {
        missing, // nothing there (ENOENT, ENOTDIR on the way)
        link, // a symbolic link where none may be
        wrongKind, // not the kind asked for (a pipe for a file, a file for a folder)
        changed, // another item than the one expected, or the same one with another size
        exists, // the name is taken
        cancelled,
        system, // any other errno
    };
    Code code = Code::system;
    int errorNumber = 0;
    bool operator==(const DescriptorError&) const = default;
    QString message() const;
};

template <typename T>
using DescriptorResult = std::expected<T, DescriptorError>;

// Files from outside reached by descriptor, so that what is checked is what is read: an item is
// opened without following a link and without blocking, then checked with fstat; folders are
// walked with openat and fdopendir, never by path; temporary files are made inside an open folder
// and renamed relative to it. Blocking: run off the main thread.
class FileDescriptors {
public:
    FileDescriptors() = delete;

    // lstat of a path: the item itself, a link included.
    static DescriptorResult<FileIdentity> identityOf(const QString& path);
    static DescriptorResult<FileIdentity> identityOf(const FileDescriptor& fd);

    // Opens `path` (or `name` inside `folder`) with O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC and checks
    // with fstat that it is a regular file, or a folder, as `expected` says; with `expected`, also
    // that it is that very item. Links in the folders above a path are followed by the system, which
    // is why the identity check matters.
    static DescriptorResult<FileDescriptor> openFile(const QString& path,
                                                     const std::optional<FileIdentity>& expected = std::nullopt);
    static DescriptorResult<FileDescriptor> openFileAt(const FileDescriptor& folder, const QByteArray& name,
                                                       const std::optional<FileIdentity>& expected = std::nullopt);
    static DescriptorResult<FileDescriptor> openFolder(const QString& path,
                                                       const std::optional<FileIdentity>& expected = std::nullopt);
    static DescriptorResult<FileDescriptor> openFolderAt(const FileDescriptor& folder, const QByteArray& name,
                                                         const std::optional<FileIdentity>& expected = std::nullopt);
    // Each "/"-separated part in turn, none of them a link; with `create`, missing folders are made
    // (mode 0777 less the umask).
    static DescriptorResult<FileDescriptor> openFolderBelow(const FileDescriptor& root, const QString& relativePath,
                                                            bool create = false);

    // The names in an open folder ("." and ".." left out), sorted by their bytes. The descriptor
    // stays open and usable.
    static DescriptorResult<QList<QByteArray>> list(const FileDescriptor& folder);
    // fstatat without following a link.
    static DescriptorResult<FileIdentity> identityAt(const FileDescriptor& folder, const QByteArray& name);

    // A new file `<prefix><random>` in `folder`, created exclusively (never an existing item).
    struct TemporaryFile {
        FileDescriptor fd;
        QByteArray name;
    };
    static DescriptorResult<TemporaryFile> createTemporaryFile(const FileDescriptor& folder, const QByteArray& prefix,
                                                               unsigned mode = 0600);
    // A new, empty file `name` in `folder`; EEXIST is `exists`.
    static DescriptorResult<FileDescriptor> createFile(const FileDescriptor& folder, const QByteArray& name,
                                                       unsigned mode = 0600);

    // The whole content of an open regular file of this user, when it holds at most `limit` bytes:
    // for the small files of the program's own bookkeeping. Nothing for anything else.
    static std::optional<QByteArray> readSmall(const FileDescriptor& file, std::int64_t limit);

    // Copies what is left of `from` into `to`, in steps, checking `cancel` between them. Never
    // blocks on anything but the disk.
    static DescriptorResult<std::int64_t> copyContents(const FileDescriptor& from, const FileDescriptor& to,
                                                       std::stop_token cancel = {});

    // renameat2 with RENAME_NOREPLACE within one folder; `exists` when `to` is taken. On file
    // systems without the flag, `to` is claimed with an exclusive create first.
    static DescriptorResult<void> renameWithoutReplacing(const FileDescriptor& folder, const QByteArray& from,
                                                         const QByteArray& to);

    // Removes `name` inside `folder`, a whole tree for a folder, by descriptors and never through
    // a link. Failures are ignored.
    static void removeQuietly(const FileDescriptor& folder, const QByteArray& name);
};

} // namespace quorvel
