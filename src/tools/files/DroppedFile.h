#pragma once

#include "platform/FileDescriptors.h"
#include "platform/FileHelpers.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace quorvel {

// A file or folder accepted for delivery, read once when it was dropped.
struct DroppedFile {
    // Reading an item that is neither a regular file nor a folder (a link, a socket, a device).
    enum class ReadError { notARegularFile };
    // Why an item yields no record: its attributes could not be read, or its kind.
    using ReadFailure = std::variant<FileError, ReadError>;

    QUuid id; // fresh for every read
    QUrl url; // the file URL as dropped
    QString filename; // its last path component
    QString fileExtension; // its path extension, or empty
    QString typeDescription; // the kind shown for it
    std::int64_t byteSize = 0; // a folder: the sum over its regular files
    std::optional<int> folderFileCount; // present exactly for a folder: its regular files
    // What the item was when it was dropped (lstat): delivery opens it by descriptor and refuses
    // anything else. Absent for a record that was not read from disk: such a record is never
    // delivered.
    std::optional<FileIdentity> identity;

    QString path() const { return url.toLocalFile(); }
    bool isFolder() const { return folderFileCount.has_value(); }

    // The dropped item itself, opened by descriptor without following a link or blocking, and only
    // when it is still what was dropped: the same regular file (size included) or folder.
    DescriptorResult<FileDescriptor> open() const;

    // Reads one file URL from the file system; blocking. A link is never followed. A folder is
    // inventoried by descriptors.
    static std::expected<DroppedFile, ReadFailure> read(const QUrl& url);

    // The kind text: the description of a known type, else "<EXT> File", else "File".
    static QString typeDescriptionFor(const QString& extension, const std::optional<QString>& typeIdentifier);

    // The type identifier of an item by its name: the MIME type of a file's extension, or the
    // package type of a folder whose extension names one; nothing when the type is unknown.
    static std::optional<QString> typeIdentifier(const QString& fileName, bool isFolder);

    bool operator==(const DroppedFile&) const = default;
};

// Reads the dropped URLs into records, in their order, each on a worker thread, one after
// another. URLs that are not local files, and items that cannot be read, leave no trace.
QCoro::Task<QList<DroppedFile>> loadDroppedFiles(QList<QUrl> urls);

} // namespace quorvel
