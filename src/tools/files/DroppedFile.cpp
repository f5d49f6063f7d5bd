/*
 * Turns dropped file URLs into records holding a name, a kind text, a size and the identity the
 * item had on disk. read looks up the identity first and branches on it: a regular file is
 * described from its name and attributes, while a folder is opened and inventoried. The stored
 * identity ties the two ends together, since open later hands it to the descriptor layer along
 * with the path. loadDroppedFiles runs read on a worker for one URL at a time.
 */
#include "tools/files/DroppedFile.h"

#include "platform/BackgroundWork.h"
#include "tools/files/FolderCopier.h"
#include "platform/SplitFileName.h"

#include <QFile>
#include <QMimeDatabase>

#include <cerrno>
#include <sys/stat.h>

namespace quorvel {

namespace {

// Extensions are written in lower case without a dot, because typeIdentifier lower-cases the
// name's extension before comparing.
struct PackageType {
    const char* extension;
    const char* identifier;
    const char* description;
};

// Folders that the Mac shows as one document. Linux has no such notion, so the few kinds that
// reach a simulator are named here.
constexpr PackageType packageTypes[] = {
    {"app", "com.apple.application-bundle", "Application"},
    {"appex", "com.apple.application-and-system-extension", "App Extension"},
    {"bundle", "com.apple.bundle", "Bundle"},
    {"framework", "com.apple.framework", "Framework"},
    {"plugin", "com.apple.plugin", "Plug-in"},
    {"xcarchive", "com.apple.xcode.archive", "Xcode Archive"},
    {"rtfd", "com.apple.rtfd", "Rich Text Document with Attachments"},
};

// Returns a pointer into the static table, or null for an identifier that is not a package, such
// as a MIME name.
const PackageType* packageByIdentifier(const QString& identifier)
{
    for (const auto& type : packageTypes)
        if (identifier == QLatin1String(type.identifier))
            return &type;
    return nullptr;
}

// Fills only what the URL itself tells; identity, size and kind are left to the caller. Trailing
// slashes are cut first, as they would leave the name empty: "/a/My.app/" gives "My.app". A bare
// "/" is kept and has an empty name.
DroppedFile record(const QUrl& url)
{
    DroppedFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    file.filename = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    file.fileExtension = pathExtension(file.filename);
    return file;
}

std::expected<DroppedFile, DroppedFile::ReadFailure> readFolder(const QUrl& url, const FileIdentity& identity)
{
    // The folder that was looked at, opened without following a link and walked from there.
    const auto root = FileDescriptors::openFolder(url.toLocalFile(), identity);
    if (!root)
        return std::unexpected(DroppedFile::ReadError::notARegularFile);
    const auto entries = FolderCopier::inventory(*root);
    DroppedFile folder = record(url);
    folder.identity = identity;
    // A folder that cannot be inventoried still gets a record. Its file count is set to 0 rather
    // than left absent, because isFolder goes by the presence of that count.
    if (!entries) {
        folder.typeDescription = QStringLiteral("Folder with links or special items");
        folder.byteSize = 0;
        folder.folderFileCount = 0;
        return folder;
    }
    const auto identifier = DroppedFile::typeIdentifier(folder.filename, true);
    // A folder of no known package type is named here, since typeDescriptionFor would call it a
    // file.
    folder.typeDescription =
        identifier ? DroppedFile::typeDescriptionFor(folder.fileExtension, identifier) : QStringLiteral("Folder");
    int files = 0;
    for (const auto& entry : *entries) {
        folder.byteSize += entry.byteSize;
        if (entry.kind == FolderCopier::Entry::Kind::file)
            ++files;
    }
    folder.folderFileCount = files;
    return folder;
}

} // namespace

DescriptorResult<FileDescriptor> DroppedFile::open() const
{
    // Without a recorded identity there is nothing to compare with, so the path is not opened at
    // all.
    if (!identity)
        return std::unexpected(DescriptorError{DescriptorError::Code::changed, 0});
    return isFolder() ? FileDescriptors::openFolder(path(), identity) : FileDescriptors::openFile(path(), identity);
}

std::optional<QString> DroppedFile::typeIdentifier(const QString& fileName, bool isFolder)
{
    const QString extension = pathExtension(fileName).toLower();
    if (isFolder) {
        for (const auto& type : packageTypes)
            if (extension == QLatin1String(type.extension))
                return QString::fromLatin1(type.identifier);
        return std::nullopt;
    }
    if (extension.isEmpty())
        return std::nullopt;
    // Only the extension is matched, on a made-up name, so neither the contents nor the rest of
    // the real name matter: "PHOTO.PNG" is looked up as "x.png". The default type means no match
    // and counts as unknown.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

// Tries the package table, then the MIME database, then the extension: an unknown "xyz" becomes
// "XYZ File". A MIME type without a comment also falls back to the extension.
QString DroppedFile::typeDescriptionFor(const QString& extension, const std::optional<QString>& typeIdentifier)
{
    if (typeIdentifier) {
        if (const PackageType* package = packageByIdentifier(*typeIdentifier))
            return QString::fromLatin1(package->description);
        const QMimeType type = QMimeDatabase().mimeTypeForName(*typeIdentifier);
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
            return type.comment();
    }
    if (!extension.isEmpty())
        return extension.toUpper() + QStringLiteral(" File");
    return QStringLiteral("File");
}

std::expected<DroppedFile, DroppedFile::ReadFailure> DroppedFile::read(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // The item itself (a link is not followed), and what it is kept as until it is delivered.
    const auto identity = FileDescriptors::identityOf(path);
    // Keeps the system's error number, so the caller can tell why the lookup failed.
    if (!identity)
        return std::unexpected(FileError{FileError::Code::Other, identity.error().errorNumber, path, {}});
    if (identity->kind == FileIdentity::Kind::regular) {
        DroppedFile file = record(url);
        file.identity = *identity;
        file.byteSize = identity->size;
        file.typeDescription = typeDescriptionFor(file.fileExtension, typeIdentifier(file.filename, false));
        return file;
    }
    if (identity->kind == FileIdentity::Kind::directory)
        return readFolder(url, *identity);
    return std::unexpected(ReadError::notARegularFile);
}

QCoro::Task<QList<DroppedFile>> loadDroppedFiles(QList<QUrl> urls)
{
    QList<DroppedFile> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // The wait inside the loop is what keeps the records in the order of the URLs. The worker
        // gets its own copy of the URL, and a failure is reduced to an empty result, dropping its
        // reason.
        auto reading = runInBackground<std::optional<DroppedFile>>([url]() -> std::optional<DroppedFile> {
            auto file = DroppedFile::read(url);
            return file ? std::optional(*file) : std::nullopt;
        });
        if (auto file = co_await reading)
            files.append(std::move(*file));
    }
    co_return files;
}

} // namespace quorvel
