#pragma once

#include "simulator/SandboxError.h"
#include "simulator/SandboxItem.h"

#include "platform/ContainerRoot.h"
#include "platform/PartialCopyJournal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

namespace quorvel {

// The one door of the Sandbox browser (and of the Data inspector) to an app's container on disk.
// Every operation resolves its paths from the container that its caller opened and holds,
// reaching only "Documents", "Library" and "tmp" and never passing through a symbolic link, and
// then acts on the folder it reached by descriptor. A change refuses a container whose path now
// leads to another folder, or to none: the container moved since its caller reached it. Nothing is
// written in place and nothing existing is replaced by a move: every copy lands first in a partial
// beside its destination, noted in the journal (when there is one) so that a crash leaves it only
// until the next launch. Keeps nothing but the journal: copies may run on any thread.
class SandboxFileSystemService {
public:
    std::optional<PartialCopyJournal> journal{};

    // The result for one imported source.
    struct ImportOutcome {
        QUuid id; // fresh for every outcome
        QString sourceURL; // the path of the file or folder the user chose or dropped
        std::expected<SandboxItem, SandboxError> outcome;
    };

    // An entry reached by resolution: the folder it lies in and, when it exists, the entry itself,
    // both held open, so that what follows acts on exactly what was resolved.
    struct ResolvedEntry {
        ContainerRoot container; // what it was resolved in
        std::shared_ptr<const ContainerRoot::Descriptor> folder;
        std::shared_ptr<const ContainerRoot::Descriptor> entry; // O_PATH; absent for a new item
        QByteArray name; // its name in `folder`
        QString path; // the container path with the components appended
        SandboxExistingItemKind kind = SandboxExistingItemKind::missing;
    };

    // What the preview shows of an item: always its description, and the bytes of a regular
    // file no larger than asked for.
    struct PreviewContent {
        SandboxItem item;
        std::optional<QByteArray> bytes;
    };

    // Path rules.
    // The components of a container-relative path, or nothing when it is refused: a leading "/",
    // no component, ".", "..", or a NUL character. Doubled and trailing slashes add nothing.
    static std::optional<QStringList> pathComponents(const QString& relativePath);
    // Exactly one component, and it is "Documents", "Library" or "tmp".
    static bool isTopLevelFolder(const QString& relativePath);
    // Whether `path` is `folder` or lies below it, both standardised.
    static bool isContained(const QString& path, const QString& folder);
    // What is at a path, the entry itself; never fails.
    static SandboxExistingItemKind existingItemKind(const QString& path);
    // Empty, ".", "..", a "/" or a NUL character: invalidName.
    static std::optional<SandboxError> validateName(const QString& name);
    // "Documents/a/b" gives "Documents/a"; a single component gives "".
    static QString parentRelativePath(const QString& relativePath);

    // Opens the app's data container at the path the simulator gave, for its caller to hold; a
    // failure names `relativePath`, the path the caller was about to reach: externalSymlinkBlocked
    // when the container's place holds a link, itemNotFound when it holds no folder.
    static std::expected<ContainerRoot, SandboxError> openContainer(const QString& containerURL,
                                                                    const QString& relativePath);
    // Why nothing may be changed in a held container any more: staleSession when its path now
    // leads to another folder or to none, externalSymlinkBlocked when a link took its place.
    // Nothing when it is still there, or when that cannot be told (the changes act on the held
    // folder all the same).
    static std::optional<SandboxError> movedRefusal(const ContainerRoot& container, const QString& relativePath);

    // The path of `relativePath` inside the container (its path with the components appended), as
    // the expectation allows. Touches nothing.
    std::expected<QString, SandboxError> resolve(const QString& relativePath, const ContainerRoot& container,
                                                 SandboxPathExpectation expectation) const;
    // The same resolution, holding what it reached open.
    std::expected<ResolvedEntry, SandboxError> resolveEntry(const QString& relativePath, const ContainerRoot& container,
                                                            SandboxPathExpectation expectation) const;

    // The entries of a folder resolved with `folder`: folders first, then the rest, each group in
    // the file manager's order of names. Hidden entries (a leading ".") only when asked. Blocking.
    std::expected<QList<SandboxItem>, SandboxError> listContents(const ResolvedEntry& folder,
                                                                 const QString& relativePath, bool showHidden) const;
    // The description of the entry at `path` (a link itself, never followed).
    SandboxItem item(const QString& path, const QString& relativePath) const;

    // Gives an item a new name in its folder; never over an existing one.
    std::expected<SandboxItem, SandboxError> rename(const QString& relativePath, const QString& newName,
                                                    const ContainerRoot& container) const;
    // Removes an item, a folder with all its content, a link as the link alone.
    std::expected<void, SandboxError> deleteItem(const QString& relativePath, const ContainerRoot& container) const;
    // Swaps a file's content for a copy of `replacementPath`, written beside it and renamed over it.
    std::expected<SandboxItem, SandboxError> replace(const QString& relativePath, const QString& replacementPath,
                                                     const ContainerRoot& container) const;
    // Copies the sources into a folder one after another, each under a free name; never fails:
    // a source that fails is a failure outcome and does not stop the others.
    QCoro::Task<QList<ImportOutcome>> importItems(QStringList sourceURLs, QString folderRelativePath,
                                                  ContainerRoot container) const;
    // One source into a folder resolved with `folder`, on a worker thread.
    QCoro::Task<ImportOutcome> importItem(QString sourceURL, ResolvedEntry folder, QString folderRelativePath) const;
    // Copies an item resolved inside the container to `destination` outside it, on a worker thread;
    // a link is copied as a link, nothing is followed and nothing existing is overwritten.
    QCoro::Task<std::expected<void, SandboxError>> exportItem(ResolvedEntry item, QString destination) const;

    // What the preview may show of an item; its bytes only for a regular file of at most
    // `maxBytes`. Blocking.
    std::expected<PreviewContent, SandboxError>
    readForPreview(const QString& relativePath, const ContainerRoot& container, std::int64_t maxBytes) const;

    // The blocking bodies of importItem and exportItem.
    ImportOutcome importItemNow(const QString& sourceURL, const ResolvedEntry& folder,
                                const QString& folderRelativePath) const;
    std::expected<void, SandboxError> exportItemNow(const ResolvedEntry& item, const QString& destination) const;
};

} // namespace quorvel
