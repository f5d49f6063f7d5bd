#include "tools/data-inspector/ContainerFileResolver.h"

#include "simulator/SandboxFileSystemService.h"

namespace quorvel {

DataInspectorError inspectorError(const SandboxError& error)
{
    using E = DataInspectorError;
    if (error.is<SandboxError::PathEscapesContainer>())
        return E::PathEscapesContainer{};
    if (error.is<SandboxError::ExternalSymlinkBlocked>())
        return E::ExternalSymlinkBlocked{};
    if (error.is<SandboxError::SimulatorNotBooted>())
        return E::SimulatorNotBooted{};
    if (const auto* missing = error.as<SandboxError::AppNotInstalled>())
        return E::AppNotInstalled{missing->bundleIdentifier};
    if (error.is<SandboxError::ItemNotFound>())
        return E::ItemNotFound{};
    return E::StaleTarget{};
}

std::expected<InspectedFile, DataInspectorError> resolveContainerFile(const ContainerRoot& container,
                                                                      const QString& relativePath)
{
    // Every operation of the inspector finds its file again: a container that moved since it was
    // opened is no longer the one its document came from.
    if (const auto refusal = SandboxFileSystemService::movedRefusal(container, relativePath))
        return std::unexpected(inspectorError(*refusal));
    // The sandbox browser's resolution: every component opened from the folder reached before it.
    auto entry = SandboxFileSystemService().resolveEntry(relativePath, container, SandboxPathExpectation::existingItem);
    if (!entry)
        return std::unexpected(inspectorError(entry.error()));
    const auto folder = entry->folder;
    return InspectedFile(folder, folder->get(), entry->name, entry->path,
                         entry->kind == SandboxExistingItemKind::symbolicLink);
}

} // namespace quorvel
