/*
 * Carries dropped items to a booted simulator: into an app's container, into Photos, or opened as
 * a document. A transfer is first validated as a whole; for container copies it then looks up and
 * opens the container once, and after that delivers the files one at a time, collecting an outcome
 * for each. Container copies run in the background, are written under a partial name and then
 * renamed to a free one. They work through open descriptors instead of paths, so that a folder
 * swapped during the transfer can't redirect them. Cancellation is checked between steps, and a
 * container copy that finished too late is removed again.
 */
#include "tools/files/FileBridgeService.h"

#include "platform/BackgroundWork.h"
#include "tools/files/FolderCopier.h"
#include "platform/SplitFileName.h"

#include "simulator/Simctl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

using E = FileBridgeError;
using Outcome = FileTransferResult::Outcome;

// Number 1 is the plain name and numbering shows from 2: "photo.png" gives "photo.png", then
// "photo 2.png", "photo 3.png".
QString candidateName(const QString& name, int n)
{
    if (n <= 1)
        return name;
    const auto [stem, extension] = splitFileName(name);
    // Without an extension the dot is left out too, so "Notes" becomes "Notes 2" and not "Notes
    // 2.".
    return extension.isEmpty() ? QStringLiteral("%1 %2").arg(stem).arg(n)
                               : QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension);
}

bool isTaken(const QString& path)
{
    const auto kind = FileHelpers::fileKind(path);
    return !kind || *kind != FileKind::Missing; // unreadable counts as taken
}

// Moves the finished copy to the first free name in the same folder. The move itself refuses to
// replace, so an item that appears meanwhile only moves the copy on to the next number.
DescriptorResult<QString> moveToFreeName(const FileDescriptor& folder, const QByteArray& temporary, const QString& name)
{
    // Tries numbers 1 to 99999 and then gives up with "exists", so a crowded folder can't keep the
    // loop running forever.
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = candidateName(name, n);
        const auto moved = FileDescriptors::renameWithoutReplacing(folder, temporary, QFile::encodeName(candidate));
        if (moved)
            return candidate;
        // Only a taken name is worth another number. Any other error goes back at once.
        if (moved.error().code != DescriptorError::Code::exists)
            return std::unexpected(moved.error());
    }
    return std::unexpected(DescriptorError{DescriptorError::Code::exists, EEXIST});
}

// Builds path text for messages, the journal and the reported destination. The copying itself goes
// through descriptors and doesn't reopen this path.
QString folderPath(const QString& container, const QString& relativeFolder)
{
    return container + QLatin1Char('/') + relativeFolder;
}

// Undoes a delivery, reaching the copy the same way it was made: from the container held, through
// folders that are not links.
void removeDelivered(const ContainerRoot& container, const QString& relativeFolder, const QString& name)
{
    // A duplicate, because FileDescriptor owns what it is given and the container must keep its
    // own descriptor. The close-on-exec flag keeps it from leaking into programs started
    // meanwhile.
    const FileDescriptor root(::fcntl(container.fd(), F_DUPFD_CLOEXEC, 0));
    if (!root)
        return;
    if (const auto folder = FileDescriptors::openFolderBelow(root, relativeFolder))
        FileDescriptors::removeQuietly(*folder, QFile::encodeName(name));
}

// Whether a held container's path leads to another folder now, or to none: a folder above it
// swapped for a link, say. What cannot be told (out of descriptors) lets the copy go on into the
// folder held.
bool hasMoved(const ContainerRoot& container)
{
    const auto place = container.stillAtItsPath();
    return !place && (place.error() == ESTALE || place.error() == ELOOP);
}

// Parameters are taken by value: the coroutine suspends at each co_await, and its frame has to own
// what it uses afterwards.
QCoro::Task<Outcome> deliver(FileBridgeService service, DroppedFile file, FileBridgeAction action,
                             std::optional<ContainerRoot> container, QString simulatorUDID, std::stop_token cancel)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
    case FileBridgeAction::copyToInbox:
    case FileBridgeAction::copyToTemporary: {
        // transferTask opens the container before any sandbox copy. The check guards the
        // dereferences below.
        if (!container)
            co_return Outcome::failure(E::DestinationUnavailable{QString()});
        const QString folder = FileBridgeActions::sandboxFolder(action);
        // The copy runs off the main thread and stops when the transfer is cancelled, a single
        // file's too: nothing may keep a cancelled transfer, or quitting, waiting.
        auto copyStop = std::make_shared<std::stop_source>();
        // Lives in the coroutine frame across the co_await, so a later cancel still reaches the
        // copy. If cancel was already requested, the callback runs right here and the copy starts
        // with its token stopped.
        std::stop_callback forward(cancel, [copyStop] { copyStop->request_stop(); });
        // The work captures copies, not references, because it runs on another thread.
        auto copying = runInBackground<Outcome>(
            [file, folder, sizeReader = service.fileSize, base = *container, token = copyStop->get_token(),
             journal = service.journal] {
                // Points into the journal copy held by this closure, so it is valid for as long as
                // the copy runs.
                const PartialCopyJournal* noted = journal ? &*journal : nullptr;
                return file.isFolder() ? FileBridgeService::copyFolder(file, base, folder, token, noted)
                                       : FileBridgeService::copyFile(file, base, folder, sizeReader, token, noted);
            });
        Outcome outcome = co_await copying;
        // Cancel may arrive after the copy made its last check but before this coroutine resumes.
        // The delivered item is then taken back, so a file reported as cancelled isn't left in the
        // app.
        if (cancel.stop_requested() && outcome.isSuccess()) {
            // The name is read from the destination, not from the dropped file, because the copy
            // may have landed as "photo 2.png" while the original "photo.png" belongs to the app.
            if (const auto& destination = outcome.succeeded()->destination)
                removeDelivered(*container, folder, QFileInfo(*destination).fileName());
            co_return Outcome::failure(E::OperationCancelled{});
        }
        co_return outcome;
    }
    case FileBridgeAction::importToPhotos: {
        // Needed per file, as validate lets a mixed selection through when just one item can be
        // imported.
        if (!MediaImportService::canImport(file))
            co_return Outcome::failure(E::MediaTypeUnsupported{file.filename});
        auto importing = service.mediaImportService.importMedia(file, simulatorUDID, cancel);
        const auto imported = co_await importing;
        if (!imported)
            co_return Outcome::failure(imported.error());
        co_return Outcome::success();
    }
    case FileBridgeAction::openDocument: {
        auto staging = service.documentDeliveryService.stage(file, cancel);
        const auto staged = co_await staging;
        if (!staged)
            co_return Outcome::failure(staged.error());
        // Staging can succeed just as cancel arrives. Nothing has been handed to the simulator
        // yet, so the staged folder can go.
        if (cancel.stop_requested()) {
            removeItemQuietly(staged->sessionDirectory);
            co_return Outcome::failure(E::OperationCancelled{});
        }
        auto opening = service.documentDeliveryService.openDocument(staged->url, simulatorUDID, cancel);
        const auto opened = co_await opening;
        if (opened)
            co_return Outcome::success(); // iOS reads the staged copy after the call: it stays
        // After a definite failure nobody will read the staged copy. After an unconfirmed delivery
        // iOS might, so it stays.
        if (!opened.error().is<E::DeliveryUnconfirmed>())
            removeItemQuietly(staged->sessionDirectory);
        co_return Outcome::failure(opened.error());
    }
    case FileBridgeAction::localFiles:
        co_return Outcome::failure(
            E::OperationUnsupported{FileBridgeActions::explanation(FileBridgeAction::localFiles)});
    }
    // Each enumerator returns inside the switch; this covers a value outside the enum.
    co_return Outcome::failure(E::OperationUnsupported{FileBridgeActions::explanation(FileBridgeAction::localFiles)});
}

// Spreads one error over the whole request, in file order, so callers read an early refusal the
// same way as per-file failures. A request without files gives an empty list.
FileTransferResult failingEveryFile(const FileTransferRequest& request, const FileBridgeError& error)
{
    FileTransferResult result{request.action, {}};
    for (const DroppedFile& file : request.files)
        result.perFile.append({file, Outcome::failure(error)});
    return result;
}

// After the early refusals, the result holds one entry per requested file in the same order,
// cancelled or not. Done is reported once the loop has ended, also after a cancel; the early
// returns don't report it.
QCoro::Task<FileTransferResult> transferTask(FileBridgeService service, FileTransferRequest request, QStringList booted,
                                             QList<SimulatorApp> apps, FileBridgeService::ProgressHandler progress,
                                             std::stop_token cancel)
{
    const auto report = [&progress](FileTransferProgress::Case value) {
        if (progress)
            progress(FileTransferProgress{std::move(value)});
    };
    // Runs before any progress is reported and before simctl is called, so a refused request has
    // no side effects.
    if (const auto refusal = FileBridgeService::validate(request, booted, apps))
        co_return failingEveryFile(request, *refusal);
    report(FileTransferProgress::Preparing{});

    // Held from here until the last copy of the transfer.
    std::optional<ContainerRoot> container;
    if (FileBridgeActions::isAppSandbox(request.action)) {
        report(FileTransferProgress::ResolvingContainer{});
        // validate has already refused sandbox copies without an app, so the empty fallback just
        // avoids an unchecked access.
        const QString bundleIdentifier = request.bundleIdentifier.value_or(QString());
        auto lookup = service.containerService.simctl.run(
            SimctlClient::containerArguments(request.simulatorUDID, bundleIdentifier, true), cancel);
        const ProcessRunner::Result output = co_await lookup;
        // No output means that simctl couldn't be run to its end. A run that ended unsuccessfully,
        // or printed no usable path, is reported below as a missing container instead.
        if (!output)
            co_return failingEveryFile(request, E::SimctlFailed{output.error().message()});
        if (!output->succeeded())
            co_return failingEveryFile(request, E::ContainerUnavailable{bundleIdentifier});
        const std::optional<QString> path = SimulatorContainerService::containerURL(output->stdoutData);
        if (!path)
            co_return failingEveryFile(request, E::ContainerUnavailable{bundleIdentifier});
        // Opened once for all files, so that each one goes into the same folder even if the path
        // is changed between two copies.
        auto opened = FileBridgeService::openContainer(*path);
        if (!opened)
            co_return failingEveryFile(
                request,
                E::DestinationUnavailable{folderPath(*path, FileBridgeActions::sandboxFolder(request.action))});
        container = std::move(*opened);
    }

    FileTransferResult result{request.action, {}};
    const int total = int(request.files.size());
    for (int index = 0; index < total; ++index) {
        const DroppedFile& file = request.files.at(index);
        // Goes on instead of breaking out, so the files that are left still get their entry.
        if (cancel.stop_requested()) {
            result.perFile.append({file, Outcome::failure(E::OperationCancelled{})});
            continue;
        }
        // Counted from 1 for display: three files report 1 of 3, 2 of 3 and 3 of 3.
        report(FileTransferProgress::Processing{index + 1, total, file.filename});
        auto delivering = deliver(service, file, request.action, container, request.simulatorUDID, cancel);
        // Awaited before the next file starts, so deliveries never overlap and two files of the
        // same name are numbered in request order.
        Outcome outcome = co_await delivering;
        result.perFile.append({file, std::move(outcome)});
    }
    report(FileTransferProgress::Done{});
    co_return result;
}

} // namespace

// Checks a selection before there is a request. The empty list is tested first, so a stale
// selection with nothing booted reads as "no simulator" and not as "no longer booted". With no
// selection, one booted simulator is fine and two or more need a choice.
std::optional<FileBridgeError> FileBridgeService::simulatorSelectionError(const std::optional<QString>& selectedUDID,
                                                                          const QStringList& bootedSimulatorUDIDs)
{
    if (bootedSimulatorUDIDs.isEmpty())
        return E::NoBootedSimulator{};
    if (!selectedUDID) {
        if (bootedSimulatorUDIDs.size() == 1)
            return std::nullopt; // the shared selection picks it by itself
        return E::MultipleSimulatorsNeedSelection{};
    }
    if (bootedSimulatorUDIDs.contains(*selectedUDID))
        return std::nullopt;
    return E::SimulatorNoLongerBooted{*selectedUDID};
}

// Returns the first reason to refuse the whole request, or nothing if it may start. The simulator
// is checked before the action, so an unsupported action on a simulator that has shut down reports
// the simulator.
std::optional<FileBridgeError> FileBridgeService::validate(const FileTransferRequest& request,
                                                           const QStringList& bootedSimulatorUDIDs,
                                                           const QList<SimulatorApp>& installedApps)
{
    if (bootedSimulatorUDIDs.isEmpty())
        return E::NoBootedSimulator{};
    if (!bootedSimulatorUDIDs.contains(request.simulatorUDID))
        return E::SimulatorNoLongerBooted{request.simulatorUDID};
    switch (request.action) {
    case FileBridgeAction::copyToDocuments:
    case FileBridgeAction::copyToInbox:
    case FileBridgeAction::copyToTemporary:
        if (!request.bundleIdentifier)
            return E::AppNotSelected{};
        // The identifiers must match exactly, including case.
        for (const SimulatorApp& app : installedApps)
            if (app.bundleIdentifier == *request.bundleIdentifier)
                return std::nullopt;
        return E::AppNotInstalled{*request.bundleIdentifier};
    case FileBridgeAction::openDocument:
        return std::nullopt;
    case FileBridgeAction::localFiles:
        return E::OperationUnsupported{FileBridgeActions::explanation(FileBridgeAction::localFiles)};
    case FileBridgeAction::importToPhotos:
        if (request.files.isEmpty())
            return E::MediaTypeUnsupported{QString()};
        // One importable item is enough. Of three files with one photo, the request passes and
        // deliver fails the other two by themselves.
        for (const DroppedFile& file : request.files)
            if (MediaImportService::canImport(file))
                return std::nullopt;
        return E::MediaTypeUnsupported{request.files.first().filename};
    }
    return std::nullopt;
}

// Passes a copy of the service into the coroutine, so the running transfer doesn't depend on this
// object staying alive.
QCoro::Task<FileTransferResult> FileBridgeService::transfer(FileTransferRequest request,
                                                            QStringList bootedSimulatorUDIDs,
                                                            QList<SimulatorApp> installedApps, ProgressHandler progress,
                                                            std::stop_token cancel) const
{
    return transferTask(*this, std::move(request), std::move(bootedSimulatorUDIDs), std::move(installedApps),
                        std::move(progress), std::move(cancel));
}

// A missing container folder is created, with its parents, and opened a second time. A link or a
// non-folder at the path is refused as an unavailable destination, while other failures keep their
// errno in a FileError.
std::expected<ContainerRoot, FileBridgeService::DirectoryError> FileBridgeService::openContainer(const QString& path)
{
    auto opened = ContainerRoot::open(path);
    // Only ENOENT leads to creation, so whatever already stands at the path is left alone.
    if (!opened && opened.error() == ENOENT && QDir().mkpath(path))
        opened = ContainerRoot::open(path);
    if (!opened && (opened.error() == ELOOP || opened.error() == ENOTDIR))
        return std::unexpected(E::DestinationUnavailable{path});
    if (!opened)
        return std::unexpected(FileError{FileError::Code::Other, opened.error(), path, {}});
    return std::move(*opened);
}

// Makes and opens the folder one level at a time. For "A/B" it creates and opens A inside the
// container, then B inside that open A, so a level already passed can't be swapped under it. An
// empty relativeFolder gives a duplicate of the container's own descriptor.
std::expected<FileDescriptor, FileBridgeService::DirectoryError>
FileBridgeService::ensureDirectory(const ContainerRoot& container, const QString& relativeFolder)
{
    // A link or something other than a folder on the way is a refusal of the destination; the rest
    // are system errors and keep their number.
    const auto refusal = [](const DescriptorError& error, const QString& path) -> DirectoryError {
        if (error.code == DescriptorError::Code::link || error.code == DescriptorError::Code::wrongKind)
            return E::DestinationUnavailable{path};
        return FileError{FileError::Code::Other, error.errorNumber, path, error.message()};
    };
    // A descriptor of its own, so that the one held stays as it is.
    FileDescriptor current(::fcntl(container.fd(), F_DUPFD_CLOEXEC, 0));
    if (!current)
        return std::unexpected(FileError{FileError::Code::Other, errno, container.path(), {}});
    QString path = container.path();
    for (const QString& part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(part);
        // EEXIST is no failure, since the folder usually remains from an earlier copy. If a file
        // or link holds the name instead, the open that follows finds out.
        if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST)
            return std::unexpected(FileError{FileError::Code::Other, errno, path, {}});
        auto next = FileDescriptors::openFolderAt(current, name);
        if (!next)
            return std::unexpected(refusal(next.error(), path));
        // The parent's descriptor is given up only once the child is open.
        current = std::move(*next);
    }
    return current;
}

// Measures the open file instead of a path, so a rename doesn't affect the answer.
std::optional<std::int64_t> FileBridgeService::fileSizeOnDisk(const FileDescriptor& file)
{
    const auto identity = FileDescriptors::identityOf(file);
    if (!identity)
        return std::nullopt;
    return identity->size;
}

// With "a.txt" and "a 2.txt" present this gives "a 3.txt"; a from below 1 counts as 1. The name is
// free only at the moment of the check, so a caller that writes to it must still refuse to
// replace.
QString FileBridgeService::freeName(const QString& folder, const QString& name, int from)
{
    for (int n = std::max(from, 1);; ++n) {
        const QString candidate = candidateName(name, n);
        if (!isTaken(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
}

// Writes under a partial name, renames, then compares sizes. The app thus never sees a
// half-written file under its final name.
FileTransferResult::Outcome FileBridgeService::copyFile(const DroppedFile& file, const ContainerRoot& container,
                                                        const QString& relativeFolder, const SizeReader& fileSize,
                                                        std::stop_token cancel, const PartialCopyJournal* journal)
{
    const QString folder = folderPath(container.path(), relativeFolder);
    if (hasMoved(container))
        return Outcome::failure(E::ContainerMoved{});
    // Opened before the destination is made, so a missing source leaves no new folders behind.
    const auto source = file.open();
    if (!source)
        return Outcome::failure(E::SourceFileUnavailable{file.path()});
    const auto destination = ensureDirectory(container, relativeFolder);
    if (!destination)
        return Outcome::failure(E::DestinationUnavailable{folder});
    // Taken before copying starts, as the figure the finished copy has to match.
    const auto sourceSize = fileSize ? fileSize(*source) : std::nullopt;

    struct stat info { };
    // Keeps just the permission bits: a mode of 0100644 becomes 0644. If the source can't be
    // examined, the copy is readable and writable by its owner alone.
    const unsigned mode = ::fstat(source->get(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0600u;
    FileDescriptors::TemporaryFile temporary{{}, PartialCopyJournal::newPartialName()};
    // Noted before the file exists, so there is no moment when a partial file lies on disk without
    // a record. If noting fails, nothing is created.
    const auto noted = PartialCopyJournal::note(journal, folder, temporary.name);
    if (!noted)
        return Outcome::failure(E::CopyFailed{noted.error()});
    auto created = FileDescriptors::createFile(*destination, temporary.name, mode);
    if (!created)
        return Outcome::failure(E::CopyFailed{created.error().message()});
    temporary.fd = std::move(*created);
    // Valid only until the rename. After it the item has its final name, and cleanup has to use
    // *moved.
    const auto discard = [&](Outcome outcome) {
        FileDescriptors::removeQuietly(*destination, temporary.name);
        return outcome;
    };
    if (const auto copied = FileDescriptors::copyContents(*source, temporary.fd, cancel); !copied) {
        if (copied.error().code == DescriptorError::Code::cancelled)
            return discard(Outcome::failure(E::OperationCancelled{}));
        return discard(Outcome::failure(E::CopyFailed{copied.error().message()}));
    }
    const auto moved = moveToFreeName(*destination, temporary.name, file.filename);
    if (!moved)
        return discard(Outcome::failure(E::CopyFailed{moved.error().message()}));
    // The descriptor still refers to the same file after the rename, so this measures the
    // delivered copy.
    const auto copySize = fileSize ? fileSize(temporary.fd) : std::nullopt;
    // A size that couldn't be read counts as a mismatch, so a copy is never reported as delivered
    // without both figures.
    if (!sourceSize || !copySize || *sourceSize != *copySize) {
        FileDescriptors::removeQuietly(*destination, QFile::encodeName(*moved));
        return Outcome::failure(E::VerificationFailed{});
    }
    if (cancel.stop_requested()) {
        FileDescriptors::removeQuietly(*destination, QFile::encodeName(*moved));
        return Outcome::failure(E::OperationCancelled{});
    }
    return Outcome::success(folder + QLatin1Char('/') + *moved);
}

// Follows the same order as copyFile, but takes no size reader: FolderCopier reports a failed
// verification itself, before the folder gets its final name.
FileTransferResult::Outcome FileBridgeService::copyFolder(const DroppedFile& file, const ContainerRoot& container,
                                                          const QString& relativeFolder, std::stop_token cancel,
                                                          const PartialCopyJournal* journal)
{
    const QString folder = folderPath(container.path(), relativeFolder);
    if (hasMoved(container))
        return Outcome::failure(E::ContainerMoved{});
    const auto source = file.open();
    if (!source)
        return Outcome::failure(E::SourceFileUnavailable{file.path()});
    const auto destination = ensureDirectory(container, relativeFolder);
    if (!destination)
        return Outcome::failure(E::DestinationUnavailable{folder});
    const QByteArray temporary = PartialCopyJournal::newPartialName();
    const auto noted = PartialCopyJournal::note(journal, folder, temporary);
    if (!noted)
        return Outcome::failure(E::CopyFailed{noted.error()});
    const auto copied = FolderCopier::copy(*source, *destination, temporary, cancel);
    if (!copied) {
        using Kind = FolderCopier::Failure::Kind;
        // Only the unsupported item carries its path on to the user, who has to find and remove it
        // before trying again.
        switch (copied.error().kind) {
        case Kind::unsupportedItem:
            return Outcome::failure(E::FolderContainsUnsupportedItem{copied.error().relativePath});
        case Kind::sourceUnavailable:
            return Outcome::failure(E::SourceFileUnavailable{QString()});
        case Kind::copyFailed:
            return Outcome::failure(E::CopyFailed{QStringLiteral("the folder couldn't be copied")});
        case Kind::verificationFailed:
            return Outcome::failure(E::VerificationFailed{});
        case Kind::cancelled:
            return Outcome::failure(E::OperationCancelled{});
        }
    }
    const auto moved = moveToFreeName(*destination, temporary, file.filename);
    if (!moved) {
        // The complete tree still lies under its partial name here, so all of it is removed.
        FileDescriptors::removeQuietly(*destination, temporary);
        return Outcome::failure(E::CopyFailed{QStringLiteral("the folder couldn't be copied")});
    }
    // A cancel during the rename comes too late for the copier, so the folder is removed under the
    // name it was just given.
    if (cancel.stop_requested()) {
        FileDescriptors::removeQuietly(*destination, QFile::encodeName(*moved));
        return Outcome::failure(E::OperationCancelled{});
    }
    return Outcome::success(folder + QLatin1Char('/') + *moved);
}

} // namespace quorvel
