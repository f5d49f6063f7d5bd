#include "tools/data-inspector/ContainerFileResolver.h"

#include "simulator/SandboxFileSystemService.h"

namespace quorvel {

std::expected<InspectedFile, DataInspectorError> resolveContainerFile(const QString& containerPath,
                                                                      const QString& relativePath)
{
    // The sandbox browser's resolution: every component opened from the folder reached before it.
    auto entry = SandboxFileSystemService().resolveEntry(relativePath, containerPath,
                                                         SandboxPathExpectation::existingItem);
    if (!entry) {
        using E = DataInspectorError;
        const SandboxError& error = entry.error();
        if (error.is<SandboxError::PathEscapesContainer>())
            return std::unexpected(E(E::PathEscapesContainer{}));
        if (error.is<SandboxError::ExternalSymlinkBlocked>())
            return std::unexpected(E(E::ExternalSymlinkBlocked{}));
        if (error.is<SandboxError::SimulatorNotBooted>())
            return std::unexpected(E(E::SimulatorNotBooted{}));
        if (const auto* missing = error.as<SandboxError::AppNotInstalled>())
            return std::unexpected(E(E::AppNotInstalled{missing->bundleIdentifier}));
        if (error.is<SandboxError::ItemNotFound>())
            return std::unexpected(E(E::ItemNotFound{}));
        return std::unexpected(E(E::StaleTarget{}));
    }
    const auto folder = entry->folder;
    return InspectedFile(folder, folder->get(), entry->name, entry->path,
                         entry->kind == SandboxExistingItemKind::symbolicLink);
}

} // namespace quorvel
