#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <utility>

#include <sys/types.h>

namespace quorvel {

// An app's data container held open by a descriptor of its folder. Every path inside it is
// resolved from that descriptor with openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), so neither
// "..", an absolute path nor a symbolic link anywhere on the way can lead out of it, not even one
// swapped in while an operation runs. Whoever works on a container opens it once and keeps this
// value (copies share the descriptor) for as long as the work lasts: the container is never
// looked up by its path again, so no folder above it can redirect what follows. Failures are errno
// values.
//
// The helpers below the root work on an open folder and a name in it (the *at system calls), so a
// folder once reached stays the same folder whatever happens to the path that led to it.
class ContainerRoot {
public:
    // An open file descriptor, closed by its owner.
    class Descriptor {
    public:
        Descriptor() = default;
        explicit Descriptor(int fd) : m_fd(fd) { }
        Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
        Descriptor& operator=(Descriptor&& other) noexcept;
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        ~Descriptor();

        int get() const { return m_fd; }
        bool isValid() const { return m_fd >= 0; }

    private:
        int m_fd = -1;
    };

    // Opens the container's folder. Links on the way to it are followed: that path comes from the
    // simulator, and only what lies below it is the app's. The folder itself is never a link (ELOOP):
    // a container swapped for one would lead anywhere.
    static std::expected<ContainerRoot, int> open(const QString& path);

    const QString& path() const { return m_path; }
    // Whether the path still leads to the folder held: ESTALE when it leads to another folder or to
    // none (a folder above swapped for a link, the container made anew or gone), ELOOP when a link
    // took the container's place, and any other errno when that cannot be told (out of
    // descriptors, say).
    std::expected<void, int> stillAtItsPath() const;
    int fd() const { return m_root->get(); }
    // The root's descriptor, shared with whoever keeps working below it.
    const std::shared_ptr<const Descriptor>& descriptor() const { return m_root; }

    // Opens a "/"-separated path below the root: ELOOP for a link on the way (or at its end, unless
    // `flags` hold O_PATH | O_NOFOLLOW, which open the link itself), EXDEV for one that leaves.
    std::expected<Descriptor, int> openBeneath(const QByteArray& relativePath, int flags, mode_t mode = 0) const;

    // Opens one entry of an open folder under the same rules; "", "." and ".." are refused (EINVAL).
    static std::expected<Descriptor, int> openEntry(int folder, const QByteArray& name, int flags, mode_t mode = 0);

    // Moves an entry and never replaces what is at the destination (renameat2 RENAME_NOREPLACE):
    // EEXIST when the name is taken. File systems without the flag get an exclusive claim of the
    // name first.
    static std::expected<void, int> moveEntry(int fromFolder, const QByteArray& from, int toFolder,
                                              const QByteArray& to);

    // Removes an entry; a folder with everything in it. Links are removed, never followed.
    static std::expected<void, int> removeEntry(int folder, const QByteArray& name);

    // Copies `name` of `fromFolder` to the new name `to` in `toFolder`: a folder with its content,
    // a link as a link, a file by its bytes. Nothing is followed and nothing existing is replaced.
    // On failure the text says why; what was copied so far stays for the caller to remove.
    static std::expected<void, QString> copyEntry(int fromFolder, const QByteArray& name, int toFolder,
                                                  const QByteArray& to);

    // The names in an open folder (any descriptor of it, O_PATH included), "." and ".." left out.
    static std::expected<QList<QByteArray>, int> entryNames(int folder);

    // Copies the rest of `from` into `to`, both open files.
    static std::expected<void, int> copyBytes(int from, int to);

    // The text of an errno value.
    static QString errorText(int errorNumber);

    // The same path and the same descriptor.
    bool operator==(const ContainerRoot&) const = default;

private:
    ContainerRoot(QString path, std::shared_ptr<const Descriptor> root)
        : m_path(std::move(path)), m_root(std::move(root))
    { }

    QString m_path;
    std::shared_ptr<const Descriptor> m_root;
};

} // namespace quorvel
