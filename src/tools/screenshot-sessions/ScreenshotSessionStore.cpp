/*
 * Keeps each session as a folder with a JSON document and its capture files, and brings that
 * folder back into agreement at load. loadLatestSession reads the documents, picks one session,
 * deletes the other usable ones and passes the winner to repairLoadedSession. A new capture is
 * staged at the path from incomingURL, then commitCapture moves it into place and saves. No
 * session is held here: methods take one by const reference and return a changed copy, which the
 * caller must carry on with. The document decides which files count, so its writes are ordered
 * around the file changes.
 */
#include "tools/screenshot-sessions/ScreenshotSessionStore.h"

#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"
#include "tools/screenshot-sessions/ScreenshotSessionsLog.h"

#include "platform/RemoveItemIgnoringErrors.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString documentName = QStringLiteral("session.json");
const QString unreadableSuffix = QStringLiteral(".unreadable");
// Documents of a later layout are not ours to read; older and negative versions are.
constexpr std::int64_t firstUnreadableSchemaVersion = 2;
// Far above any real document (300 captures take some 100 KB).
constexpr qint64 maximumDocumentBytes = 16 * 1024 * 1024;

// A session document read by descriptor: the entry and the document must be what they seem
// (a folder and a regular file), never links to elsewhere.
std::optional<QByteArray> readDocument(const QString& folder)
{
    // O_NOFOLLOW refuses a link in the last part of the path, and O_DIRECTORY refuses anything
    // that is not a folder.
    const int directory =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return std::nullopt;
    // Opening relative to the descriptor ties the document to the folder just opened, even if its
    // path is renamed meanwhile. O_NONBLOCK keeps a FIFO of this name from blocking the open; the
    // S_ISREG test below then turns it down.
    const int file = ::openat(directory, QFile::encodeName(documentName).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(directory);
    if (file < 0)
        return std::nullopt;
    struct stat info { };
    QFile reader;
    std::optional<QByteArray> bytes;
    // The size is tested before readAll, so an oversized document is turned down without being
    // loaded; exactly 16 MiB still passes. DontCloseHandle leaves the descriptor to the close call
    // below.
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maximumDocumentBytes
        && reader.open(file, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        QByteArray read = reader.readAll();
        // After a read error the result stays empty, so a partly read document does not reach the
        // decoder.
        if (reader.error() == QFileDevice::NoError)
            bytes = std::move(read);
    }
    ::close(file);
    return bytes;
}

FileError errnoError(int number, const QString& path)
{
    return FileError{number == EEXIST ? FileError::Code::AlreadyExists : FileError::Code::Other, number, path, {}};
}

} // namespace

QString ScreenshotSessionStore::sessionFolder(const QUuid& sessionID) const
{
    return rootDirectory + u'/' + canonicalUUIDText(sessionID);
}

QString ScreenshotSessionStore::capturesFolder(const QUuid& sessionID) const
{
    return sessionFolder(sessionID) + QStringLiteral("/captures");
}

QString ScreenshotSessionStore::incomingFolder(const QUuid& sessionID) const
{
    return sessionFolder(sessionID) + QStringLiteral("/.incoming");
}

std::optional<ScreenshotSession> ScreenshotSessionStore::loadLatestSession(const SessionDate&) const
{
    const QDir root(rootDirectory);
    if (!root.exists())
        return std::nullopt;
    // Hidden entries are left out.
    const QStringList names = root.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);

    QList<ScreenshotSession> candidates;
    for (const QString& name : names) {
        if (!uuidFromCanonicalText(name))
            continue; // set-aside folders and stray files stay as they are
        const QString entry = root.filePath(name);
        std::optional<ScreenshotSession> usable;
        if (const auto bytes = readDocument(entry)) {
            // The document's id must match the folder name, because deleteSession and
            // repairLoadedSession build their paths from the id. Otherwise a folder copied under
            // another UUID could cause the original to be deleted in its place.
            auto decoded = ScreenshotSessionDocument::decode(*bytes);
            if (!decoded)
                qCWarning(screenshotSessionsLog) << "Unreadable session document in" << entry << ":" << decoded.error();
            else if (decoded->schemaVersion < firstUnreadableSchemaVersion && canonicalUUIDText(decoded->id) == name)
                usable = std::move(*decoded);
        }
        if (usable) {
            candidates.append(std::move(*usable));
            continue;
        }
        // Set aside, unless that name is taken: then it stays and is looked at again next time.
        const auto moved = FileHelpers::moveWithoutReplacing(entry, entry + unreadableSuffix);
        if (!moved)
            qCWarning(screenshotSessionsLog) << "Could not set aside" << entry << ":" << moved.error().message();
    }
    if (candidates.isEmpty())
        return std::nullopt;

    // The strict comparison keeps the first of several sessions created at the same time, which is
    // the one whose name sorts first.
    qsizetype newest = 0;
    for (qsizetype i = 1; i < candidates.size(); ++i)
        if (candidates[i].createdAt > candidates[newest].createdAt)
            newest = i;
    // Only decoded candidates are deleted here; a folder that could not be moved aside is not
    // among them.
    for (qsizetype i = 0; i < candidates.size(); ++i)
        if (i != newest)
            deleteSession(candidates[i].id);
    return repairLoadedSession(candidates[newest]);
}

ScreenshotSession ScreenshotSessionStore::repairLoadedSession(const ScreenshotSession& session) const
{
    // The copy is compared with the original at the end, so an intact, closed session costs no
    // write. A failed save is only logged: the repaired copy is still returned, and the next load
    // repairs again.
    ScreenshotSession repaired = session;
    removeItemIgnoringErrors(incomingFolder(session.id));

    const QString captures = capturesFolder(session.id);
    // Records are filtered first, since the set of files to keep is built from the records that
    // remain.
    repaired.captures.removeIf([&](const ScreenshotSessionCapture& capture) {
        return !FileHelpers::exists(captures + u'/' + capture.fileName);
    });

    if (FileHelpers::fileKind(captures).value_or(FileKind::Missing) == FileKind::Directory) {
        QSet<QString> kept;
        for (const ScreenshotSessionCapture& capture : repaired.captures)
            kept.insert(capture.fileName);
        // Hidden entries are listed too, unlike in the root folder, so stray dot files are swept
        // as well.
        const QStringList names = QDir(captures).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& name : names)
            if (!kept.contains(name))
                removeItemIgnoringErrors(captures + u'/' + name);
    }

    if (repaired.isOpen()) {
        // The end is the latest capture time, wherever that capture stands in the list: a session
        // created at 10:00 with captures at 10:05 and 10:02 ends at 10:05. With no capture left it
        // ends at its creation time.
        SessionDate ended = repaired.createdAt;
        if (!repaired.captures.isEmpty())
            ended = std::max_element(repaired.captures.begin(), repaired.captures.end(),
                                     [](const auto& a, const auto& b) { return a.capturedAt < b.capturedAt; })
                        ->capturedAt;
        repaired.endedAt = ended;
        repaired.wasInterrupted = true;
    }

    if (repaired != session) {
        if (const auto saved = save(repaired); !saved)
            qCWarning(screenshotSessionsLog) << "Could not save the repaired session:" << saved.error().message();
    }
    return repaired;
}

std::expected<void, FileError> ScreenshotSessionStore::save(const ScreenshotSession& session) const
{
    return FileHelpers::writeAtomically(sessionFolder(session.id) + u'/' + documentName,
                                        ScreenshotSessionDocument::encode(session));
}

void ScreenshotSessionStore::deleteSession(const QUuid& sessionID) const
{
    removeItemIgnoringErrors(sessionFolder(sessionID));
}

std::expected<void, FileError> ScreenshotSessionStore::createDirectory(const QString& path)
{
    if (path.isEmpty())
        return std::unexpected(errnoError(ENOENT, path));
    const QString cleaned = QDir::cleanPath(path);
    // Each missing folder on the way is made 0700; the existing ones are left as they are.
    qsizetype next = cleaned.startsWith(u'/') ? 1 : 0;
    // Each turn handles the path up to the next slash: /a/b gives /a, then /a/b, and the loop ends
    // once next passes the length. Folders made before a failure stay.
    while (next <= cleaned.size()) {
        qsizetype slash = cleaned.indexOf(u'/', next);
        if (slash < 0)
            slash = cleaned.size();
        const QString prefix = cleaned.left(slash);
        next = slash + 1;
        if (prefix.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(prefix);
        // Trying mkdir first, instead of testing for the folder, means that another process making
        // it at the same moment causes no error.
        if (::mkdir(native.constData(), 0700) == 0)
            continue;
        // errno is saved before stat can overwrite it. stat follows links, so a link to a
        // directory is accepted, while a file in the way is reported as ENOTDIR.
        const int number = errno;
        struct stat info { };
        if (number == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return std::unexpected(errnoError(number == EEXIST ? ENOTDIR : number, prefix));
    }
    return {};
}

std::expected<QString, FileError> ScreenshotSessionStore::incomingURL(const QUuid& sessionID) const
{
    // The folder is made on every call because repairLoadedSession removes it. The random UUID
    // keeps staged files from colliding.
    const QString folder = incomingFolder(sessionID);
    if (auto created = createDirectory(folder); !created)
        return std::unexpected(created.error());
    return folder + u'/' + canonicalUUIDText(QUuid::createUuid()) + QStringLiteral(".png");
}

std::expected<ScreenshotSession, ScreenshotSessionError>
ScreenshotSessionStore::commitCapture(const QString& incomingFile, const ScreenshotSessionCapture& capture,
                                      const ScreenshotSession& session) const
{
    const QString destination = capturesFolder(session.id) + u'/' + capture.fileName;
    // The file moves before the document names it. If the program ends between the two steps, the
    // file has no record and repairLoadedSession removes it at the next load.
    if (const auto moved = FileHelpers::moveWithoutReplacing(incomingFile, destination); !moved) {
        qCWarning(screenshotSessionsLog) << "Could not keep a capture:" << moved.error().message();
        // The staged file goes as well, so a caller cannot retry with the same path.
        removeItemIgnoringErrors(incomingFile);
        return std::unexpected(ScreenshotSessionError::StorageUnavailable{});
    }
    ScreenshotSession updated = session;
    updated.captures.append(capture);
    if (const auto saved = save(updated); !saved) {
        qCWarning(screenshotSessionsLog) << "Could not save the session:" << saved.error().message();
        removeItemIgnoringErrors(destination);
        return std::unexpected(ScreenshotSessionError::StorageUnavailable{});
    }
    return updated;
}

std::expected<ScreenshotSession, FileError> ScreenshotSessionStore::deleteCaptures(const QSet<QUuid>& captureIDs,
                                                                                   const ScreenshotSession& session) const
{
    QList<ScreenshotSessionCapture> removed;
    ScreenshotSession updated = session;
    // The removed records are collected because their file names are needed after the save. Ids
    // that match nothing are ignored, but the document is still written.
    updated.captures.removeIf([&](const ScreenshotSessionCapture& capture) {
        if (!captureIDs.contains(capture.id))
            return false;
        removed.append(capture);
        return true;
    });
    if (auto saved = save(updated); !saved)
        return std::unexpected(saved.error());
    // If the program ends before this loop does, the leftover files have no record and the next
    // repair sweeps them.
    for (const ScreenshotSessionCapture& capture : removed)
        removeItemIgnoringErrors(capturesFolder(session.id) + u'/' + capture.fileName);
    return updated;
}

std::optional<std::int64_t> ScreenshotSessionStore::availableCapacity(const QString& folder)
{
    struct statvfs volume { };
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        return std::nullopt;
    // The product is formed in 128 bits, since two 64-bit factors can overflow 64, and is then
    // capped at the largest int64. With 1000000 free blocks of 4096 bytes the result is
    // 4096000000.
    const auto blocks = static_cast<unsigned __int128>(volume.f_bavail) * volume.f_frsize;
    constexpr auto largest = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(blocks, largest));
}

} // namespace quorvel
