/*
 * Keeps a small JSON record on disk for each copy whose temporary file is still being written, so
 * that a later run can delete what a crash left behind. `begin` makes the record under a hidden
 * name, locks it, fills it and only then gives it its final name; the returned Entry owns the
 * locked descriptor. `beginAt` turns a descriptor into a path and ends in `begin`, and `note` and
 * `noteAt` wrap both for callers without a journal. `removeAbandoned` takes only records whose
 * lock it gets at once. The lock is the sole sign of a live copy, so the record must exist before
 * its partial does.
 */
#include "platform/PartialCopyJournal.h"

#include "platform/PlatformLog.h"
#include "platform/StandardFolders.h"
#include "platform/UUIDText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

const QByteArray partialPrefix = QByteArrayLiteral(".quorvel-tmp-");
const QByteArray entrySuffix = QByteArrayLiteral(".json");
// An entry being written, before it takes its name.
const QByteArray unnamedSuffix = QByteArrayLiteral(".new");
// An entry is a path and a name: anything larger is not one of ours.
constexpr qint64 maximumEntrySize = 64 * 1024;

bool lockNow(int fd, int operation)
{
    // A signal can interrupt the wait for a lock with EINTR, which is no refusal, so the call is
    // repeated. With LOCK_NB a lock held elsewhere gives another error and ends the loop with
    // false.
    int result = 0;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    // write may take fewer bytes than it is offered, so the loop goes on from `written`: if 60 of
    // 100 bytes went out, the next call offers the last 40.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as a failure too, as the loop could otherwise turn without getting
        // any further.
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// The partial an entry names, when the entry is one of ours: an absolute folder and a partial's name.
std::optional<std::pair<QString, QByteArray>> partialOf(const QByteArray& bytes)
{
    // The last argument switches exceptions off: bytes that are not JSON, an empty file among
    // them, give a discarded value, which is not an object and so ends here.
    const nlohmann::json document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto folder = document.find("folder");
    const auto partial = document.find("partial");
    if (folder == document.end() || partial == document.end() || !folder->is_string() || !partial->is_string())
        return std::nullopt;
    const QString path = QString::fromStdString(folder->get<std::string>());
    const QByteArray name = QByteArray::fromStdString(partial->get<std::string>());
    if (!path.startsWith(u'/') || !PartialCopyJournal::isPartialName(name))
        return std::nullopt;
    return std::pair{path, name};
}

void removePartial(const QString& folderPath, const QByteArray& name, QStringList& removed)
{
    const auto folder = FileDescriptors::openFolder(folderPath);
    if (!folder)
        return;
    struct stat info { };
    // The entry itself is examined, not what a link points to, so a symbolic link under the
    // partial's name stays, as does anything another user owns. A partial that is already gone
    // fails the fstatat and is not reported.
    if (::fstatat(folder->get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::getuid()
        || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return;
    FileDescriptors::removeQuietly(*folder, name);
    removed << folderPath + u'/' + QFile::decodeName(name);
}

} // namespace

PartialCopyJournal::Entry::~Entry()
{
    // An Entry whose descriptor or name was moved away deletes nothing. The unlink runs before the
    // members are destroyed, so the lock in m_entry is still held while the name disappears.
    if (m_journal && !m_name.isEmpty())
        ::unlinkat(m_journal.get(), m_name.constData(), 0);
}

QByteArray PartialCopyJournal::newPartialName()
{
    return partialPrefix + uuidText(QUuid::createUuid()).toLatin1();
}

bool PartialCopyJournal::isPartialName(const QByteArray& name)
{
    return name.startsWith(partialPrefix) && isUUIDText(QString::fromLatin1(name.mid(partialPrefix.size())));
}

std::expected<PartialCopyJournal::Entry, QString> PartialCopyJournal::begin(const QString& folder,
                                                                            const QByteArray& partialName) const
{
    // These are the same two conditions that `partialOf` sets on reading, so no entry is written
    // that the clean-up would later turn down.
    if (!folder.startsWith(u'/') || !isPartialName(partialName))
        return std::unexpected(QStringLiteral("“%1” is not a partial copy.").arg(QFile::decodeName(partialName)));
    if (const auto made = StandardFolders::ensurePrivateFolder(m_folder); !made)
        return std::unexpected(made.error().message());
    auto journal = FileDescriptors::openFolder(m_folder);
    if (!journal)
        return std::unexpected(journal.error().message());

    // The entry has a UUID of its own, unrelated to the one in the partial's name.
    const QByteArray id = uuidText(QUuid::createUuid()).toLatin1();
    const QByteArray unnamed = '.' + id + unnamedSuffix;
    // O_EXCL guarantees a new file rather than one that was already there. O_CLOEXEC matters for
    // the lock: a descriptor passed on to a started program would keep the flock held after this
    // process has ended.
    FileDescriptor entry(
        ::openat(journal->get(), unnamed.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!entry)
        return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    const nlohmann::json document{{"folder", folder.toStdString()}, {"partial", partialName.toStdString()}};
    const QByteArray bytes = QByteArray::fromStdString(document.dump());
    // Locked before it has the name the clean-up reads, so it is never seen unheld.
    const bool written = lockNow(entry.get(), LOCK_EX) && writeAll(entry.get(), bytes);
    const QByteArray name = id + entrySuffix;
    // The rename publishes the entry in one step, with its content written and its lock held.
    if (!written || ::renameat(journal->get(), unnamed.constData(), journal->get(), name.constData()) != 0) {
        // Kept before the unlinkat, which may set errno anew.
        const int number = errno;
        ::unlinkat(journal->get(), unnamed.constData(), 0);
        return std::unexpected(QString::fromLocal8Bit(std::strerror(number)));
    }
    return Entry(std::move(*journal), name, std::move(entry));
}

std::expected<PartialCopyJournal::Entry, QString> PartialCopyJournal::beginAt(int folderDescriptor,
                                                                              const QByteArray& partialName) const
{
    // Linux shows each open descriptor of the process as a link in this folder; reading it gives
    // the path where the folder is now, even when it was renamed after being opened.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folderDescriptor);
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), path.data(), std::size_t(path.size()));
    // readlink cuts a long path short without an error, so a result that fills all 4096 bytes may
    // be incomplete and counts as too long.
    if (length < 0 || length >= path.size())
        return std::unexpected(QString::fromLocal8Bit(std::strerror(length < 0 ? errno : ENAMETOOLONG)));
    path.truncate(length);
    // A folder removed since it was opened is reachable by descriptor alone.
    if (!path.startsWith('/') || path.endsWith(" (deleted)"))
        return std::unexpected(QString::fromLocal8Bit(std::strerror(ENOENT)));
    return begin(QFile::decodeName(path), partialName);
}

PartialCopyJournal::Noted PartialCopyJournal::note(const PartialCopyJournal* journal, const QString& folder,
                                                   const QByteArray& partialName)
{
    // No journal is a success with an empty optional, not an error, so the caller may go on with
    // its copy.
    if (!journal)
        return std::optional<Entry>();
    // `begin` refuses relative paths, so the folder is completed from the current directory; "."
    // and ".." are resolved as text, without following links.
    auto entry = journal->begin(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), partialName);
    if (!entry)
        return std::unexpected(entry.error());
    return std::optional<Entry>(std::move(*entry));
}

PartialCopyJournal::Noted PartialCopyJournal::noteAt(const PartialCopyJournal* journal, int folderDescriptor,
                                                     const QByteArray& partialName)
{
    if (!journal)
        return std::optional<Entry>();
    auto entry = journal->beginAt(folderDescriptor, partialName);
    if (!entry)
        return std::unexpected(entry.error());
    return std::optional<Entry>(std::move(*entry));
}

QStringList PartialCopyJournal::removeAbandoned() const
{
    QStringList removed;
    // A journal folder that cannot be opened, as before the very first entry, gives an empty
    // answer rather than an error.
    const auto journal = FileDescriptors::openFolder(m_folder);
    if (!journal)
        return removed;
    const auto names = FileDescriptors::list(*journal);
    if (!names)
        return removed;
    for (const QByteArray& name : *names) {
        const bool named = name.endsWith(entrySuffix)
            && isUUIDText(QString::fromLatin1(name.chopped(entrySuffix.size())));
        const bool unnamed = name.startsWith('.') && name.endsWith(unnamedSuffix)
            && isUUIDText(QString::fromLatin1(name.mid(1).chopped(unnamedSuffix.size())));
        // Files that do not have one of the two name forms `begin` gives out are passed over and
        // stay.
        if (!named && !unnamed)
            continue;
        const auto entry = FileDescriptors::openFileAt(*journal, name);
        if (!entry)
            continue;
        // Held: its copy is under way in a running process.
        if (!lockNow(entry->get(), LOCK_EX | LOCK_NB))
            continue;
        // An entry without its name never had a partial made after it.
        if (named) {
            const auto bytes = FileDescriptors::readSmall(*entry, maximumEntrySize);
            const auto partial = bytes ? partialOf(*bytes) : std::nullopt;
            if (!partial) {
                qCWarning(platformLog) << "An entry of the copies under way is not one of ours and stays:"
                                       << m_folder + u'/' + QFile::decodeName(name);
                continue;
            }
            // The partial goes before its entry: if this run is itself cut off in between, the
            // entry is still there for the next start.
            removePartial(partial->first, partial->second, removed);
        }
        ::unlinkat(journal->get(), name.constData(), 0);
    }
    return removed;
}

} // namespace quorvel
