/*
 * Keeps work folders alive through kernel locks and clears away those that nobody locks. A folder
 * is made step by step from the root's descriptor, locked shared, and its descriptor is stored in
 * a process-wide registry, so the lock lasts as long as that entry does. The clean-up gathers
 * candidates first, then tries an exclusive lock on each one, renames it and deletes it. Both
 * sides take the root's lock before a folder's, which keeps making and deciding apart. A marker
 * file inside a folder exempts it from the clean-up, and a later run can find it by that marker
 * and hold it again.
 */
#include "platform/WorkFolders.h"

#include "platform/FileDescriptors.h"
#include "platform/StandardFolders.h"
#include "platform/UUIDText.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::WorkFolders {
namespace {

const QByteArray removingPrefix = QByteArrayLiteral(".removing-");
// The entry that marks a folder kept, and holds its note.
const QByteArray keptMarker = QByteArrayLiteral(".kept");
const QByteArray keptMarkerBeingWritten = QByteArrayLiteral(".kept.new");
// A note is a few lines of its owner's; anything larger is not one.
constexpr qint64 maximumNoteSize = 64 * 1024;

// The folders this process holds, by path: each descriptor carries its folder's shared lock.
struct Registry {
    std::mutex lock;
    // Keyed by the exact path text that holdBelow returned; release and isHeld find nothing under
    // another spelling of the same folder.
    std::map<QString, FileDescriptor> held;
};

Registry& registry()
{
    // Never deleted, so no static destructor closes the descriptors and drops their locks while
    // other code still runs at exit.
    static Registry* const instance = new Registry;
    return *instance;
}

// A descriptor stays valid after its folder is deleted, but the link count then reads 0. A folder
// that was merely renamed does not count as removed.
bool isRemoved(const FileDescriptor& folder)
{
    struct stat info { };
    return ::fstat(folder.get(), &info) != 0 || info.st_nlink == 0;
}

void keep(const QString& path, FileDescriptor folder)
{
    Registry& all = registry();
    const std::lock_guard guard(all.lock);
    // Folders removed meanwhile, by whoever removed them, are let go here.
    std::erase_if(all.held, [](const auto& entry) { return isRemoved(entry.second); });
    // Holds are not counted: holding a path twice leaves one entry, and a single release ends it.
    // The new descriptor already has its lock when it replaces the old one, so the folder is not
    // unlocked in between.
    all.held.insert_or_assign(path, std::move(folder));
}

// Asks the open descriptor rather than the path, so the answer is about the very folder that later
// calls work on, even if the path is changed meanwhile.
bool isOurFolder(const FileDescriptor& folder)
{
    struct stat info { };
    return ::fstat(folder.get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// flock, again when a signal cut it short.
bool lock(int fd, int operation)
{
    // With LOCK_NB a lock held elsewhere ends the loop at once with false, since only EINTR
    // repeats the call.
    int result = 0;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Holds a lock on the root for the scope: shared while a folder is made and taken, exclusive while
// the clean-up decides.
class RootLock {
public:
    // Waits until the lock is granted. A failure is not reported here, so callers must ask
    // isLocked before relying on it. The descriptor is borrowed: root has to outlive this object.
    RootLock(const FileDescriptor& root, int operation) : m_fd(root.get()), m_locked(lock(m_fd, operation)) { }
    ~RootLock() { unlock(); }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;
    bool isLocked() const { return m_locked; }
    void unlock()
    {
        // The exchange makes a second call do nothing, so the destructor is harmless after an
        // early unlock.
        if (std::exchange(m_locked, false))
            ::flock(m_fd, LOCK_UN);
    }

private:
    // Must stay declared before m_locked, whose initialiser already uses it.
    int m_fd;
    bool m_locked;
};

QString failure(const QString& path, const DescriptorError& error)
{
    return QStringLiteral("The folder “%1” could not be used: %2").arg(path, error.message());
}

QString notOurs(const QString& path)
{
    return QStringLiteral("The folder “%1” is not a folder of this user.").arg(path);
}

// Makes and holds the folder `parts` below `root`. The last part is made anew when `newName`
// answers names to try; otherwise an existing folder is taken as it is.
std::expected<QString, QString> holdBelow(const QString& root, const QStringList& parts,
                                          const std::function<QString()>& newName = {})
{
    auto rootFolder = FileDescriptors::openFolder(root);
    if (!rootFolder)
        return std::unexpected(failure(root, rootFolder.error()));
    if (!isOurFolder(*rootFolder))
        return std::unexpected(notOurs(root));
    // Lasts until the function returns, so the folder is both locked and registered before a
    // clean-up can look at it.
    const RootLock making(*rootFolder, LOCK_SH);
    if (!making.isLocked())
        return std::unexpected(failure(root, DescriptorError{DescriptorError::Code::system, errno}));

    // A duplicate, because current is overwritten at each step while rootFolder must stay open to
    // carry the root's lock.
    FileDescriptor current(::fcntl(rootFolder->get(), F_DUPFD_CLOEXEC, 0));
    QString path = root;
    // With newName there is one extra round for the invented name. For makeTemporary, parts is
    // empty, so the only round is i = 0 and it is the last; for two parts without newName, i runs
    // over 0 and 1 and last is never true.
    for (qsizetype i = 0; i < parts.size() + (newName ? 1 : 0); ++i) {
        const bool last = i == parts.size();
        QString part = last ? QString() : parts[i];
        QByteArray name = QFile::encodeName(part);
        if (last) {
            // A name nobody has taken: made exclusively, tried again when taken.
            for (int attempt = 0;; ++attempt) {
                part = newName();
                name = QFile::encodeName(part);
                if (::mkdirat(current.get(), name.constData(), 0700) == 0)
                    break;
                // Only a taken name is worth another try, and at most 101 names are tried
                // (attempts 0 to 100); any other error ends it at once.
                if (errno != EEXIST || attempt >= 100)
                    return std::unexpected(failure(path + u'/' + part, DescriptorError{DescriptorError::Code::system, errno}));
            }
        } else if (::mkdirat(current.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(failure(path + u'/' + part, DescriptorError{DescriptorError::Code::system, errno}));
        }
        path += u'/' + part;
        // Opened from its parent's descriptor, not by the full path, so a parent renamed on the
        // way cannot lead the walk elsewhere. The ownership check below matters because mkdirat
        // may have found an existing folder.
        auto next = FileDescriptors::openFolderAt(current, name);
        if (!next)
            return std::unexpected(failure(path, next.error()));
        if (!isOurFolder(*next))
            return std::unexpected(notOurs(path));
        current = std::move(*next);
    }
    // Only the last folder is locked; the ones on the way are protected by not being empty.
    if (!lock(current.get(), LOCK_SH))
        return std::unexpected(failure(path, DescriptorError{DescriptorError::Code::system, errno}));
    keep(path, std::move(current));
    return path;
}

QStringList relativeParts(const QString& relativePath)
{
    // Empty parts are dropped, so "Screenshots//a/" gives "Screenshots" and "a", and the path
    // registered has single slashes.
    return relativePath.split(u'/', Qt::SkipEmptyParts);
}

QString randomSuffix()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // The size less one leaves out the closing zero byte: bounded(62) picks an index from 0 to 61,
    // giving 62^6, about 57 billion, suffixes.
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return suffix;
}

// A staging of the document delivery is finished once its item has its name: until then the
// session holds nothing, or only hidden partial copies.
bool isUnfinishedStaging(const FileDescriptor& session)
{
    const auto names = FileDescriptors::list(session);
    // A session that cannot be listed counts as finished, so doubt leaves it in place.
    if (!names)
        return false;
    // True for an empty session as well. With ".a" alone the staging is unfinished; with ".a" and
    // "b" it is finished.
    return std::ranges::all_of(*names, [](const QByteArray& name) { return name.startsWith('.'); });
}

bool isMarkedKept(const FileDescriptor& folder)
{
    struct stat info { };
    // A link or a folder named like the marker does not count, and neither does the half-written
    // marker, which has another name.
    return ::fstatat(folder.get(), keptMarker.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

std::optional<QByteArray> keptNote(const FileDescriptor& folder)
{
    // The limit is the one markKept enforces when writing.
    const auto marker = FileDescriptors::openFileAt(folder, keptMarker);
    return marker ? FileDescriptors::readSmall(*marker, maximumNoteSize) : std::nullopt;
}

// The root, when it is a folder of this user, and the names in it.
std::optional<std::pair<FileDescriptor, QList<QByteArray>>> listRoot(const QString& root)
{
    auto rootFolder = FileDescriptors::openFolder(root);
    if (!rootFolder || !isOurFolder(*rootFolder))
        return std::nullopt;
    auto names = FileDescriptors::list(*rootFolder);
    if (!names)
        return std::nullopt;
    // The descriptor goes along with the names so that callers open the entries from the same
    // folder that was listed.
    return std::pair{std::move(*rootFolder), std::move(*names)};
}

// A folder the clean-up may remove. Parent points at a descriptor owned by removeAbandoned, which
// must stay open and in place until the last candidate is handled.
struct Candidate {
    QString parentPath;
    const FileDescriptor* parent = nullptr;
    QByteArray name;
    bool onlyUnfinishedStaging = false;
};

} // namespace

std::expected<QString, QString> hold(const QString& root, const QString& relativePath)
{
    const QStringList parts = relativeParts(relativePath);
    // Without any part, holdBelow would lock and register the root itself, through a duplicate
    // that shares the root's own lock.
    if (parts.isEmpty())
        return std::unexpected(notOurs(root));
    return holdBelow(root, parts);
}

std::expected<QString, QString> hold(const QString& relativePath)
{
    const auto root = StandardFolders::temporaryRoot();
    if (!root)
        return std::unexpected(root.error().message());
    return hold(*root, relativePath);
}

std::expected<QString, QString> makeTemporary(const QString& prefix)
{
    // A slash would name a place in another folder, and a leading dot could imitate the names the
    // clean-up gives to its trash. Of the folders made here, removeAbandoned looks only for those
    // whose prefix begins with "Quorvel-".
    if (prefix.isEmpty() || prefix.contains(u'/') || prefix.startsWith(u'.'))
        return std::unexpected(StandardFolderError{StandardFolderError::Code::InvalidName, prefix}.message());
    const auto root = StandardFolders::temporaryRoot();
    if (!root)
        return std::unexpected(root.error().message());
    return holdBelow(*root, {}, [&prefix] { return prefix + randomSuffix(); });
}

void release(const QString& path)
{
    Registry& all = registry();
    const std::lock_guard guard(all.lock);
    // Erasing the entry gives up the descriptor and its lock; an unknown path is ignored.
    all.held.erase(path);
}

void remove(const QString& path)
{
    const QFileInfo info(path);
    if (const auto parent = FileDescriptors::openFolder(info.absolutePath()))
        FileDescriptors::removeQuietly(*parent, QFile::encodeName(info.fileName()));
    // Released last, so the folder stays locked against another process's clean-up while its
    // contents are being deleted.
    release(path);
}

bool isHeld(const QString& path)
{
    Registry& all = registry();
    const std::lock_guard guard(all.lock);
    const auto found = all.held.find(path);
    // An entry may outlive its folder until the next hold sweeps the registry, hence the second
    // test.
    return found != all.held.end() && !isRemoved(found->second);
}

QStringList removeAbandoned(const QString& root)
{
    QStringList removed;
    const auto listed = listRoot(root);
    if (!listed)
        return removed;
    const FileDescriptor* rootFolder = &listed->first;
    const QList<QByteArray>* names = &listed->second;

    // The folders of each kind stay open while their entries are looked at.
    std::list<FileDescriptor> kindFolders;
    QList<QByteArray> kindNames;
    QList<Candidate> candidates;
    for (const QByteArray& name : *names) {
        const QString text = QFile::decodeName(name);
        // The hyphen matters: "QuorvelDelivery" and "QuorvelMedia" do not match and are handled as
        // kinds below. A name with the removing prefix is left from a clean-up that did not get to
        // the end.
        if (text.startsWith(QLatin1String("Quorvel-")) || name.startsWith(removingPrefix)) {
            candidates.append({root, &*rootFolder, name});
            continue;
        }
        const bool delivery = text == QLatin1String("QuorvelDelivery");
        if (!delivery && text != QLatin1String("Screenshots") && text != QLatin1String("Recordings")
            && text != QLatin1String("SessionObservation") && text != QLatin1String("QuorvelMedia"))
            continue;
        auto kind = FileDescriptors::openFolderAt(*rootFolder, name);
        if (!kind || !isOurFolder(*kind))
            continue;
        const auto entries = FileDescriptors::list(*kind);
        if (!entries)
            continue;
        // A std::list never moves its elements as it grows, so the addresses kept in the
        // candidates stay valid.
        const FileDescriptor& folder = kindFolders.emplace_back(std::move(*kind));
        kindNames << name;
        for (const QByteArray& entry : *entries) {
            const bool removing = entry.startsWith(removingPrefix);
            // Trash in the delivery folder was already judged before it was renamed, so it goes
            // without the staging test.
            if (removing || isUUIDText(QFile::decodeName(entry)))
                candidates.append({root + u'/' + text, &folder, entry, delivery && !removing});
        }
    }

    for (const Candidate& candidate : candidates) {
        // Taken anew for each candidate, so other processes can make folders between two removals.
        RootLock deciding(*rootFolder, LOCK_EX);
        if (!deciding.isLocked())
            break;
        // Opened again under the root's lock, as the listing was made without it and the entry may
        // be gone by now. This is a separate open, so flock also conflicts with a hold of this
        // same process, and its own folders are skipped too.
        auto folder = FileDescriptors::openFolderAt(*candidate.parent, candidate.name);
        if (!folder || !isOurFolder(*folder))
            continue;
        // Held: a running process uses it.
        if (!lock(folder->get(), LOCK_EX | LOCK_NB))
            continue;
        if (candidate.onlyUnfinishedStaging && !isUnfinishedStaging(*folder))
            continue;
        if (isMarkedKept(*folder))
            continue;
        // Out of the way under a name nobody makes, still locked, then removed without the root's
        // lock: a large folder takes a while.
        const QByteArray trash = candidate.name.startsWith(removingPrefix)
            ? candidate.name
            : removingPrefix + uuidText(QUuid::createUuid()).toLatin1();
        // Once renamed, the old name is free: a hold of the same path makes a fresh folder instead
        // of taking the one being deleted. A folder that cannot be renamed is left where it is.
        if (trash != candidate.name
            && ::renameat(candidate.parent->get(), candidate.name.constData(), candidate.parent->get(),
                          trash.constData())
                != 0)
            continue;
        deciding.unlock();
        FileDescriptors::removeQuietly(*candidate.parent, trash);
        // Reports the name that was listed, not the trash name it was given.
        removed << candidate.parentPath + u'/' + QFile::decodeName(candidate.name);
    }
    // A kind's folder that nothing is in any more goes too; one in use is not empty.
    for (const QByteArray& name : kindNames) {
        // The exclusive lock keeps the kind's folder from vanishing between the two steps of a
        // hold that has made or found it and is about to make the folder inside.
        const RootLock deciding(*rootFolder, LOCK_EX);
        if (deciding.isLocked())
            ::unlinkat(rootFolder->get(), name.constData(), AT_REMOVEDIR);
    }
    return removed;
}

std::expected<void, QString> markKept(const QString& path, const QByteArray& note)
{
    if (note.size() > maximumNoteSize)
        return std::unexpected(QStringLiteral("The note for “%1” is too large.").arg(path));
    const auto folder = FileDescriptors::openFolder(path);
    if (!folder)
        return std::unexpected(failure(path, folder.error()));
    if (!isOurFolder(*folder))
        return std::unexpected(notOurs(path));
    // Written whole under another name first: a crash never leaves half a note that keeps the folder.
    ::unlinkat(folder->get(), keptMarkerBeingWritten.constData(), 0);
    // The first error number met. Each later step runs only while it is 0, and the clean-up of the
    // partial marker goes by it.
    int number = 0;
    {
        const FileDescriptor marker(::openat(folder->get(), keptMarkerBeingWritten.constData(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!marker)
            number = errno;
        // A write may take only part of the note, so the loop goes on from where it stopped: after
        // 10,000 of 65,536 bytes, 55,536 are left. A count of 0 becomes EIO, or the loop would
        // never end. An empty note skips the loop and still marks the folder.
        for (qsizetype written = 0; number == 0 && written < note.size();) {
            const ssize_t count = ::write(marker.get(), note.constData() + written, std::size_t(note.size() - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                number = count < 0 ? errno : EIO;
            else
                written += count;
        }
        // Must come before the rename, or after a power cut the final name could stand for a note
        // whose bytes never reached the disk.
        if (number == 0 && ::fsync(marker.get()) != 0)
            number = errno;
    }
    if (number == 0
        && ::renameat(folder->get(), keptMarkerBeingWritten.constData(), folder->get(), keptMarker.constData()) != 0)
        number = errno;
    // Only the partial file is removed, so an earlier marker and its note survive a failed
    // attempt.
    if (number != 0) {
        ::unlinkat(folder->get(), keptMarkerBeingWritten.constData(), 0);
        return std::unexpected(failure(path, DescriptorError{DescriptorError::Code::system, number}));
    }
    ::fsync(folder->get());
    return {};
}

void unmarkKept(const QString& path)
{
    if (const auto folder = FileDescriptors::openFolder(path))
        ::unlinkat(folder->get(), keptMarker.constData(), 0);
}

QList<Kept> takeKept(const QString& root, const QString& prefix)
{
    QList<Kept> found;
    const auto listed = listRoot(root);
    if (!listed)
        return found;
    const FileDescriptor& rootFolder = listed->first;
    for (const QByteArray& name : listed->second) {
        const QString text = QFile::decodeName(name);
        // An empty prefix finds nothing rather than every folder.
        if (prefix.isEmpty() || !text.startsWith(prefix))
            continue;
        std::optional<QByteArray> note;
        {
            // This lock and the folder's exclusive one must both end with this block: hold below
            // opens the root and the folder anew and asks for shared locks, and would wait forever
            // for the ones held here.
            const RootLock deciding(rootFolder, LOCK_EX);
            auto folder = FileDescriptors::openFolderAt(rootFolder, name);
            if (!deciding.isLocked() || !folder || !isOurFolder(*folder))
                continue;
            // Held: the run that marked it still goes on, or another launch took it first.
            if (!lock(folder->get(), LOCK_EX | LOCK_NB))
                continue;
            note = keptNote(*folder);
        }
        if (!note)
            continue;
        if (auto held = hold(root, text))
            found.append({*held, std::move(*note)});
    }
    return found;
}

} // namespace quorvel::WorkFolders
