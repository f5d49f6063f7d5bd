/*
 * Copies a dropped item into a fresh session folder under a private staging root, then asks the
 * simulator to open the copy through simctl. Staging runs from stage through stageTask to a worker
 * that calls stageNow and stageIn, which publish the item under its dropped name only once its
 * copy is complete. openDocument is a separate, later call that takes the staged path. The staging
 * root on disk is the state that stagings share, so each one works in a session named by a new
 * UUID and first clears sessions that have aged out.
 */
#include "tools/files/DocumentDeliveryService.h"

#include "platform/BackgroundWork.h"
#include "platform/WorkFolders.h"
#include "tools/files/FolderCopier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

QString newUUIDText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Only an unsupported item passes its relative path on to the caller. The switch has no default,
// so a compiler can warn when a kind is added; the return after it covers a value outside the
// enumeration.
FileBridgeError folderFailure(const FolderCopier::Failure& failure)
{
    using Kind = FolderCopier::Failure::Kind;
    switch (failure.kind) {
    case Kind::unsupportedItem:
        return FileBridgeError::FolderContainsUnsupportedItem{failure.relativePath};
    case Kind::sourceUnavailable:
        return FileBridgeError::SourceFileUnavailable{QString()};
    case Kind::copyFailed:
        return FileBridgeError::CopyFailed{QStringLiteral("the folder couldn't be copied")};
    case Kind::verificationFailed:
        return FileBridgeError::VerificationFailed{};
    case Kind::cancelled:
        return FileBridgeError::OperationCancelled{};
    }
    return FileBridgeError::VerificationFailed{};
}

// The staging root and the folder holding it must be private folders of ours, not links.
bool stagingRootIsPrivate(const QString& root)
{
    if (root.isEmpty() || QFileInfo(root).isRelative())
        return false; // never the working folder
    // The parent is checked first, and a failure there stops the check before the root is touched.
    // For a root of "/a/QuorvelDelivery" that means "/a", then "/a/QuorvelDelivery".
    return StandardFolders::ensurePrivateFolder(QFileInfo(root).absolutePath()).has_value()
        && StandardFolders::ensurePrivateFolder(root).has_value();
}

// Takes its arguments by value, because a coroutine can outlive the call that started it and
// reference parameters could dangle after the first suspension.
QCoro::Task<std::expected<StagedDocument, FileBridgeError>> stageTask(DocumentDeliveryService service, DroppedFile file,
                                                                      std::stop_token cancel)
{
    // The worker gets its own stop source, so the caller's cancellation reaches a running copy.
    auto workStop = std::make_shared<std::stop_source>();
    // Lives in the coroutine frame until the end, so a stop requested during the wait still gets
    // through. If the caller has already cancelled, the callback runs right here and the worker
    // starts with a stopped token.
    std::stop_callback forward(cancel, [workStop] { workStop->request_stop(); });
    auto staging = runInBackground<std::expected<StagedDocument, FileBridgeError>>(
        [service, file, token = workStop->get_token()] { return service.stageNow(file, token); });
    auto result = co_await staging;
    // A finished staging is the simulator's to read: it no longer needs holding.
    if (result)
        WorkFolders::release(result->sessionDirectory);
    // Covers a cancellation that came too late to interrupt the copy: the staging succeeded, but
    // the caller no longer wants it, so the session is removed. A staging that failed keeps its
    // own error, even when a stop was also requested.
    if (cancel.stop_requested() && result) {
        removeItemQuietly(result->sessionDirectory);
        co_return std::unexpected(FileBridgeError(FileBridgeError::OperationCancelled{}));
    }
    co_return result;
}

// Turns the outcome of simctl into one error, from the most certain evidence to the least: no
// result at all, a clean exit, death by a signal, a recognised domain in the error text, and last
// the bare exit status.
QCoro::Task<std::expected<void, FileBridgeError>> openTask(SimctlClient simctl, QString stagedPath,
                                                           QString simulatorUDID, std::stop_token cancel)
{
    using E = FileBridgeError;
    auto running = simctl.run(
        {QStringLiteral("openurl"), simulatorUDID, DocumentDeliveryService::fileURLString(stagedPath)}, cancel);
    const ProcessRunner::Result output = co_await running;
    if (!output) {
        if (output.error().is<ProcessRunnerError::Cancelled>())
            co_return std::unexpected(E(E::OperationCancelled{}));
        co_return std::unexpected(E(E::SimctlFailed{QStringLiteral("couldn't run simctl")}));
    }
    if (output->succeeded())
        co_return std::expected<void, FileBridgeError>{};
    if (output->terminatedBySignal)
        co_return std::unexpected(
            E(E::SimctlFailed{QStringLiteral("simctl was terminated by ") + output->terminationText()}));
    // A domain or POSIX code that is not matched below falls through to the general failure at the
    // end, as does text without a domain and code.
    if (const auto found = DocumentDeliveryService::parseErrorDomainAndCode(QString::fromUtf8(output->stderrData))) {
        const auto& [domain, code] = *found;
        if (domain == QLatin1String("LSApplicationWorkspaceErrorDomain"))
            co_return std::unexpected(E(E::DocumentHandlerUnavailable{}));
        if (domain == QLatin1String("NSPOSIXErrorDomain")) {
            if (code == 1)
                co_return std::unexpected(E(E::SourceNotAccessibleToSimulator{}));
            if (code == 2)
                co_return std::unexpected(E(E::SourceFileUnavailable{QString()}));
            if (code == 60)
                co_return std::unexpected(E(E::DeliveryUnconfirmed{}));
        }
    }
    co_return std::unexpected(
        E(E::SimctlFailed{QStringLiteral("openurl failed (exit %1)").arg(output->terminationStatus)}));
}

} // namespace

QCoro::Task<std::expected<StagedDocument, FileBridgeError>> DocumentDeliveryService::stage(DroppedFile file,
                                                                                           std::stop_token cancel) const
{
    return stageTask(*this, std::move(file), std::move(cancel));
}

QCoro::Task<std::expected<void, FileBridgeError>>
DocumentDeliveryService::openDocument(QString stagedPath, QString simulatorUDID, std::stop_token cancel) const
{
    return openTask(simctl, std::move(stagedPath), std::move(simulatorUDID), std::move(cancel));
}

std::expected<StagedDocument, FileBridgeError> DocumentDeliveryService::stageNow(const DroppedFile& file,
                                                                                 std::stop_token cancel) const
{
    // Works on a copy of the setting, so the default location is looked up again at the next
    // staging. If that lookup fails the root stays empty, which stageIn rejects as not private.
    QString root = stagingRoot;
    if (root.isEmpty()) {
        const auto temporary = StandardFolders::temporaryRoot();
        if (temporary)
            root = *temporary + QStringLiteral("/QuorvelDelivery");
    }
    return stageIn(root, file, sizeOf, std::move(cancel));
}

std::expected<StagedDocument, FileBridgeError> DocumentDeliveryService::stageIn(const QString& root,
                                                                                const DroppedFile& file,
                                                                                const SizeReader& sizeOf,
                                                                                std::stop_token cancel)
{
    using E = FileBridgeError;
    // The result is kept rather than returned at once, so an unavailable source is reported ahead
    // of an unusable destination. Nothing is cleared under a root that failed the check.
    const bool rootIsPrivate = stagingRootIsPrivate(root);
    if (rootIsPrivate)
        removeStaleSessions(root, QDateTime::currentDateTimeUtc());

    // The item must still be what was dropped: the same file or folder, reached without a link.
    const auto source = file.open();
    if (!source)
        return std::unexpected(E(E::SourceFileUnavailable{file.path()}));

    // Starts out as an error, so a root that is not private ends in the same
    // DestinationUnavailable return as one that cannot be opened.
    DescriptorResult<FileDescriptor> rootFolder = std::unexpected(DescriptorError{});
    if (rootIsPrivate)
        rootFolder = FileDescriptors::openFolder(root);
    const QByteArray sessionName = newUUIDText().toLatin1();
    // Held while it is staged (and by the caller after that), so that a launch after a crash
    // removes an unfinished staging and one beside this run does not.
    if (!rootFolder || !WorkFolders::hold(root, QString::fromLatin1(sessionName)))
        return std::unexpected(E(E::DestinationUnavailable{QString()}));
    const QString sessionPath = root + QLatin1Char('/') + QLatin1String(sessionName);
    // The way out for failures once the session is held: it removes the session with whatever was
    // copied so far, then releases it. It dereferences rootFolder, so it may be used only after
    // the check above.
    const auto fail = [&](FileBridgeError error) {
        FileDescriptors::removeQuietly(*rootFolder, sessionName);
        WorkFolders::release(sessionPath);
        return std::unexpected(std::move(error));
    };
    const auto session = FileDescriptors::openFolderAt(*rootFolder, sessionName);
    if (!session)
        return fail(E::DestinationUnavailable{QString()});
    const QString staged = sessionPath + QLatin1Char('/') + file.filename;
    const QByteArray stagedName = QFile::encodeName(file.filename);

    if (!file.isFolder()) {
        // An empty size reader counts as an unreadable source. That also makes the direct call to
        // sizeOf after the copy valid, since this point is passed only with a reader present.
        const auto sourceSize = sizeOf ? sizeOf(*source) : std::nullopt;
        if (!sourceSize)
            return fail(E::SourceFileUnavailable{file.path()});
        const E notStaged = E::CopyFailed{QStringLiteral("the file couldn't be staged")};
        auto partial = FileDescriptors::createTemporaryFile(*session, ".partial-");
        if (!partial)
            return fail(notStaged);
        const auto copied = FileDescriptors::copyContents(*source, partial->fd, cancel);
        if (!copied)
            return fail(copied.error().code == DescriptorError::Code::cancelled ? E(E::OperationCancelled{})
                                                                                : notStaged);
        // The dropped name appears only after the contents are complete, and an entry already
        // using that name is not overwritten.
        if (!FileDescriptors::renameWithoutReplacing(*session, partial->name, stagedName))
            return fail(notStaged);
        // Read through the descriptor that was written, which still refers to the file after its
        // rename. A source of 500 bytes with a copy of 480 fails here.
        const auto stagedSize = sizeOf(partial->fd);
        if (!stagedSize || *stagedSize != *sourceSize)
            return fail(E::VerificationFailed{});
        return StagedDocument{staged, sessionPath, *sourceSize};
    }

    // Copied under a hidden name and given its own once complete, as a file is: a session without
    // its item is an unfinished one.
    const QByteArray partialName = ".partial-" + newUUIDText().toLatin1();
    const auto copied = FolderCopier::copy(*source, *session, partialName, cancel);
    if (!copied)
        return fail(folderFailure(copied.error()));
    if (!FileDescriptors::renameWithoutReplacing(*session, partialName, stagedName))
        return fail(E::CopyFailed{QStringLiteral("the folder couldn't be copied")});
    // A folder's size is the sum over the copied entries: files of 10 and 20 bytes give 30.
    std::int64_t total = 0;
    for (const auto& entry : *copied)
        total += entry.byteSize;
    return StagedDocument{staged, sessionPath, total};
}

void DocumentDeliveryService::removeStaleSessions(const QString& root, const QDateTime& now)
{
    const QDir folder(root);
    if (!folder.exists())
        return;
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // Dot entries are skipped whatever their age.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = root + QLatin1Char('/') + name;
        const auto created = FileHelpers::creationDate(path);
        // Without a creation date the age is unknown, so the entry is kept.
        if (!created)
            continue;
        // The limit is 86,400,000 ms and the comparison is strict: an entry exactly 24 hours old
        // stays. One dated after now gives a negative distance and stays too.
        if (created->msecsTo(now) > 86400LL * 1000)
            removeItemQuietly(path);
    }
}

QString DocumentDeliveryService::fileURLString(const QString& path)
{
    const QByteArray encoded = path.toUtf8().toPercentEncoding(QByteArrayLiteral("/"));
    return QStringLiteral("file://") + (encoded.isEmpty() ? path : QString::fromLatin1(encoded));
}

// Uses the first match in the text. "(domain=NSPOSIXErrorDomain, code=2)" loses its parentheses,
// splits at the comma, is trimmed, and yields the pair NSPOSIXErrorDomain and 2.
std::optional<std::pair<QString, std::int64_t>> DocumentDeliveryService::parseErrorDomainAndCode(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\(domain=([A-Za-z0-9_.]+), code=(-?[0-9]+)\\)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString inner = match.captured(0).mid(1).chopped(1);
    QStringList pieces;
    for (const QString& piece : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && (piece[start] == u' ' || piece[start] == u'\t'))
            ++start;
        while (end > start && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
            --end;
        pieces.append(piece.mid(start, end - start));
    }
    const QString domainKey = QStringLiteral("domain=");
    const QString codeKey = QStringLiteral("code=");
    if (pieces.size() != 2 || !pieces[0].startsWith(domainKey) || !pieces[1].startsWith(codeKey))
        return std::nullopt;
    bool ok = false;
    // The pattern puts no limit on the number of digits, so a code too large for 64 bits fails
    // here and the text counts as having no code.
    const qint64 code = pieces[1].mid(codeKey.size()).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return std::pair{pieces[0].mid(domainKey.size()), std::int64_t(code)};
}

// Gives a size for regular files only; a folder or a failed lookup yields nothing, which stageIn
// treats as a failure.
std::optional<std::int64_t> DocumentDeliveryService::fileSize(const FileDescriptor& file)
{
    const auto identity = FileDescriptors::identityOf(file);
    if (!identity || identity->kind != FileIdentity::Kind::regular)
        return std::nullopt;
    return identity->size;
}

} // namespace quorvel
