#include "tools/files/FileBridgeService.h"

#include "platform/BackgroundWork.h"
#include "tools/files/FolderCopier.h"
#include "tools/files/SplitFileName.h"

#include "simulator/Simctl.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace quorvel {

namespace {

using E = FileBridgeError;
using Outcome = FileTransferResult::Outcome;

QString candidateName(const QString& name, int n)
{
    if (n <= 1)
        return name;
    const auto [stem, extension] = splitFileName(name);
    return extension.isEmpty() ? QStringLiteral("%1 %2").arg(stem).arg(n)
                               : QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension);
}

bool isTaken(const QString& path)
{
    const auto kind = FileHelpers::fileKind(path);
    return !kind || *kind != FileKind::Missing; // unreadable counts as taken
}

QString temporarySibling(const QString& folder)
{
    return folder + QStringLiteral("/.quorvel-tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Moves the finished copy to the first free name. The move itself refuses to replace, so an item
// that appears after the name was chosen only moves the copy on to the next number.
std::expected<QString, FileError> moveToFreeName(const QString& temporary, const QString& folder, const QString& name)
{
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = folder + QLatin1Char('/') + candidateName(name, n);
        if (isTaken(candidate))
            continue;
        const auto moved = FileHelpers::moveWithoutReplacing(temporary, candidate);
        if (moved)
            return candidate;
        if (moved.error().code != FileError::Code::AlreadyExists)
            return std::unexpected(moved.error());
    }
    return std::unexpected(FileError{FileError::Code::AlreadyExists, EEXIST, folder + QLatin1Char('/') + name, {}});
}

QString reason(const FileError& error)
{
    return error.message();
}

QCoro::Task<Outcome> deliver(FileBridgeService service, DroppedFile file, FileBridgeAction action,
                             std::optional<QString> container, QString simulatorUDID, std::stop_token cancel)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
    case FileBridgeAction::copyToInbox:
    case FileBridgeAction::copyToTemporary: {
        if (!container)
            co_return Outcome::failure(E::DestinationUnavailable{QString()});
        const QString folder = *container + QLatin1Char('/') + FileBridgeActions::sandboxFolder(action);
        Outcome outcome = Outcome::success();
        if (!file.isFolder()) {
            // A single file's copy is short and always runs to its end; a cancellation undoes it below.
            auto copying = runInBackground<Outcome>([file, folder, sizeReader = service.fileSize, base = *container] {
                return FileBridgeService::copyFile(file.path(), folder, file.filename, sizeReader, base);
            });
            outcome = co_await copying;
        } else {
            auto copyStop = std::make_shared<std::stop_source>();
            std::stop_callback forward(cancel, [copyStop] { copyStop->request_stop(); });
            auto copying = runInBackground<Outcome>([file, folder, token = copyStop->get_token(), base = *container] {
                return FileBridgeService::copyFolder(file.path(), folder, file.filename, token, base);
            });
            outcome = co_await copying;
        }
        if (cancel.stop_requested() && outcome.isSuccess()) {
            if (const auto& destination = outcome.succeeded()->destination)
                removeItemQuietly(*destination);
            co_return Outcome::failure(E::OperationCancelled{});
        }
        co_return outcome;
    }
    case FileBridgeAction::importToPhotos: {
        if (!MediaImportService::canImport(file))
            co_return Outcome::failure(E::MediaTypeUnsupported{file.filename});
        auto importing = service.mediaImportService.importMedia(file.path(), simulatorUDID, cancel);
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
        if (cancel.stop_requested()) {
            removeItemQuietly(staged->sessionDirectory);
            co_return Outcome::failure(E::OperationCancelled{});
        }
        auto opening = service.documentDeliveryService.openDocument(staged->url, simulatorUDID, cancel);
        const auto opened = co_await opening;
        if (opened)
            co_return Outcome::success(); // iOS reads the staged copy after the call: it stays
        if (!opened.error().is<E::DeliveryUnconfirmed>())
            removeItemQuietly(staged->sessionDirectory);
        co_return Outcome::failure(opened.error());
    }
    case FileBridgeAction::localFiles:
        co_return Outcome::failure(
            E::OperationUnsupported{FileBridgeActions::explanation(FileBridgeAction::localFiles)});
    }
    co_return Outcome::failure(E::OperationUnsupported{FileBridgeActions::explanation(FileBridgeAction::localFiles)});
}

FileTransferResult failingEveryFile(const FileTransferRequest& request, const FileBridgeError& error)
{
    FileTransferResult result{request.action, {}};
    for (const DroppedFile& file : request.files)
        result.perFile.append({file, Outcome::failure(error)});
    return result;
}

QCoro::Task<FileTransferResult> transferTask(FileBridgeService service, FileTransferRequest request, QStringList booted,
                                             QList<SimulatorApp> apps, FileBridgeService::ProgressHandler progress,
                                             std::stop_token cancel)
{
    const auto report = [&progress](FileTransferProgress::Case value) {
        if (progress)
            progress(FileTransferProgress{std::move(value)});
    };
    if (const auto refusal = FileBridgeService::validate(request, booted, apps))
        co_return failingEveryFile(request, *refusal);
    report(FileTransferProgress::Preparing{});

    std::optional<QString> container;
    if (FileBridgeActions::isAppSandbox(request.action)) {
        report(FileTransferProgress::ResolvingContainer{});
        const QString bundleIdentifier = request.bundleIdentifier.value_or(QString());
        auto lookup = service.containerService.simctl.run(
            SimctlClient::containerArguments(request.simulatorUDID, bundleIdentifier, true), cancel);
        const ProcessRunner::Result output = co_await lookup;
        if (!output)
            co_return failingEveryFile(request, E::SimctlFailed{output.error().message()});
        if (!output->succeeded())
            co_return failingEveryFile(request, E::ContainerUnavailable{bundleIdentifier});
        container = SimulatorContainerService::containerURL(output->stdoutData);
        if (!container)
            co_return failingEveryFile(request, E::ContainerUnavailable{bundleIdentifier});
    }

    FileTransferResult result{request.action, {}};
    const int total = int(request.files.size());
    for (int index = 0; index < total; ++index) {
        const DroppedFile& file = request.files.at(index);
        if (cancel.stop_requested()) {
            result.perFile.append({file, Outcome::failure(E::OperationCancelled{})});
            continue;
        }
        report(FileTransferProgress::Processing{index + 1, total, file.filename});
        auto delivering = deliver(service, file, request.action, container, request.simulatorUDID, cancel);
        Outcome outcome = co_await delivering;
        result.perFile.append({file, std::move(outcome)});
    }
    report(FileTransferProgress::Done{});
    co_return result;
}

} // namespace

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
        for (const DroppedFile& file : request.files)
            if (MediaImportService::canImport(file))
                return std::nullopt;
        return E::MediaTypeUnsupported{request.files.first().filename};
    }
    return std::nullopt;
}

QCoro::Task<FileTransferResult> FileBridgeService::transfer(FileTransferRequest request,
                                                            QStringList bootedSimulatorUDIDs,
                                                            QList<SimulatorApp> installedApps, ProgressHandler progress,
                                                            std::stop_token cancel) const
{
    return transferTask(*this, std::move(request), std::move(bootedSimulatorUDIDs), std::move(installedApps),
                        std::move(progress), std::move(cancel));
}

std::expected<void, FileBridgeService::DirectoryError> FileBridgeService::ensureDirectory(const QString& path,
                                                                                          const QString& base)
{
    // The folders to check, outermost first: below `base` each one, else only `path` itself.
    QStringList folders{path};
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!base.isEmpty() && path.startsWith(prefix)) {
        folders.clear();
        QString current = base;
        for (const QString& part : path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            current += QLatin1Char('/') + part;
            folders.append(current);
        }
    }
    for (const QString& folder : folders) {
        const auto kind = FileHelpers::fileKind(folder);
        if (!kind)
            return std::unexpected(kind.error());
        if (*kind == FileKind::Directory)
            continue;
        if (*kind != FileKind::Missing)
            return std::unexpected(E::DestinationUnavailable{folder});
        if (!QDir().mkpath(folder))
            return std::unexpected(
                FileError{FileError::Code::Other, 0, folder, QStringLiteral("the folder could not be created")});
        // mkpath follows links; make sure what now stands there is a real folder.
        if (FileHelpers::fileKind(folder) != FileKind::Directory)
            return std::unexpected(E::DestinationUnavailable{folder});
    }
    return {};
}

std::optional<std::int64_t> FileBridgeService::fileSizeOnDisk(const QString& path)
{
    return DocumentDeliveryService::fileSize(path);
}

QString FileBridgeService::freeName(const QString& folder, const QString& name, int from)
{
    for (int n = std::max(from, 1);; ++n) {
        const QString candidate = candidateName(name, n);
        if (!isTaken(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
}

FileTransferResult::Outcome FileBridgeService::copyFile(const QString& source, const QString& folder,
                                                        const QString& name, const SizeReader& fileSize,
                                                        const QString& base)
{
    if (FileHelpers::fileKind(source) != FileKind::Regular)
        return Outcome::failure(E::SourceFileUnavailable{source});
    if (!ensureDirectory(folder, base))
        return Outcome::failure(E::DestinationUnavailable{folder});
    const QString temporary = temporarySibling(folder);
    const auto sourceSize = fileSize ? fileSize(source) : std::nullopt;
    if (const auto copied = copyRegularFile(source, temporary); !copied) {
        removeItemQuietly(temporary);
        return Outcome::failure(E::CopyFailed{copied.error()});
    }
    const auto moved = moveToFreeName(temporary, folder, name);
    if (!moved) {
        removeItemQuietly(temporary);
        return Outcome::failure(E::CopyFailed{reason(moved.error())});
    }
    const auto copySize = fileSize ? fileSize(*moved) : std::nullopt;
    if (!sourceSize || !copySize || *sourceSize != *copySize) {
        removeItemQuietly(*moved);
        return Outcome::failure(E::VerificationFailed{});
    }
    return Outcome::success(*moved);
}

FileTransferResult::Outcome FileBridgeService::copyFolder(const QString& source, const QString& folder,
                                                          const QString& name, std::stop_token cancel,
                                                          const QString& base)
{
    if (fileType(source) != FileKind::Directory)
        return Outcome::failure(E::SourceFileUnavailable{source});
    if (!ensureDirectory(folder, base))
        return Outcome::failure(E::DestinationUnavailable{folder});
    const QString temporary = temporarySibling(folder);
    const auto copied = FolderCopier::copy(source, temporary, cancel);
    if (!copied) {
        using Kind = FolderCopier::Failure::Kind;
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
    const auto moved = moveToFreeName(temporary, folder, name);
    if (!moved) {
        removeItemQuietly(temporary);
        return Outcome::failure(E::CopyFailed{QStringLiteral("the folder couldn't be copied")});
    }
    return Outcome::success(*moved);
}

} // namespace quorvel
