#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <memory>

#include <sys/types.h>

namespace quorvel {

// One file of an app's container as the inspector reaches it: the folder it lies in, held open
// by descriptor, and its name there. Everything below works from that descriptor and never
// follows a link, so a folder on the way that is renamed or swapped for a link after the file
// was found cannot lead anywhere else. Failures are errno values. Copies share the folder's
// descriptor and may be used on any thread.
class InspectedFile {
public:
    // `folderOwner` keeps `folder` open for as long as any copy lives.
    InspectedFile(std::shared_ptr<const void> folderOwner, int folder, QByteArray name, QString path,
                  bool isSymbolicLink = false);

    // Opens the folder of a path by its path (links on the way to it followed): for files the
    // program itself names, such as in tests, never for paths inside a container.
    static std::expected<InspectedFile, int> atPath(const QString& path);

    int folder() const { return m_folder; }
    const QByteArray& name() const { return m_name; }
    // The container path with the relative path appended; shown, never opened.
    const QString& path() const { return m_path; }
    // Whether the entry was a symbolic link when it was found.
    bool isSymbolicLink() const { return m_isSymbolicLink; }

    // The whole content of the regular file, when it holds at most `limit` bytes: ELOOP for a
    // link, EISDIR for a folder, EINVAL for any other kind of item, EFBIG when larger (a file
    // found larger by its size is not read).
    std::expected<QByteArray, int> read(std::int64_t limit) const;
    // The same for another entry of the folder.
    std::expected<QByteArray, int> readEntry(const QByteArray& name, std::int64_t limit) const;
    // Only the first `count` bytes (fewer for a shorter file), with the same checks as read.
    std::expected<QByteArray, int> readHead(qsizetype count, std::int64_t limit) const;
    // The permission bits of the file, not following a link.
    std::expected<mode_t, int> permissions() const;

    // Where the file is now, from its folder's descriptor: a path without symbolic links, for
    // libraries that open files only by path.
    std::expected<QString, int> currentPath() const;

    // Creates a new entry beside the file (never over an existing one) holding `bytes`, written
    // through to the disk.
    std::expected<void, int> createEntry(const QByteArray& name, const QByteArray& bytes, mode_t mode) const;
    // Renames an entry of the folder over the file in one step.
    std::expected<void, int> replaceWith(const QByteArray& entry) const;
    // Removes an entry of the folder (not a folder); a failure is ignored.
    void removeEntry(const QByteArray& entry) const;

    // The text of an errno value.
    static QString errorText(int errorNumber);

private:
    // At most `most` bytes of the entry; all of it when negative.
    std::expected<QByteArray, int> readBytes(const QByteArray& name, std::int64_t limit, qsizetype most) const;

    std::shared_ptr<const void> m_folderOwner;
    int m_folder = -1;
    QByteArray m_name;
    QString m_path;
    bool m_isSymbolicLink = false;
};

} // namespace quorvel
