#pragma once

#include "tools/data-inspector/DataInspectorError.h"
#include "tools/data-inspector/InspectedFile.h"

#include "platform/ContainerRoot.h"
#include "simulator/SandboxError.h"

#include <QString>

#include <expected>
#include <functional>

namespace quorvel {

// Finds an existing item of an app's data container, held open by the caller, by its
// container-relative path (components joined by "/", the first one "Documents", "Library" or
// "tmp"), refusing any path that could lead out of the container. The item may itself be a
// symbolic link; the inspector refuses it.
using ContainerFileResolver = std::function<std::expected<InspectedFile, DataInspectorError>(
    const ContainerRoot& container, const QString& relativePath)>;

// The resolution the inspector uses on its own: a container whose path now leads to another folder,
// or to none, is staleTarget; every component is opened from the folder reached before it, as
// itself, so no link on the way is ever followed and "." and ".." never get that far. A refused path
// is pathEscapesContainer, a link on the way (or in the container's place) externalSymlinkBlocked,
// anything missing on the way (or a file where a folder should be) itemNotFound.
std::expected<InspectedFile, DataInspectorError> resolveContainerFile(const ContainerRoot& container,
                                                                      const QString& relativePath);

// What the inspector says for a refusal of the sandbox's resolution.
DataInspectorError inspectorError(const SandboxError& error);

} // namespace quorvel
