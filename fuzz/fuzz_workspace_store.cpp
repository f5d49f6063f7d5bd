// The workspace store reads a file the user may have edited or another version wrote.
//
// Built and run as the fuzz section of README.md shows.
#include "tools/workspaces/WorkspaceCoding.h"
#include "tools/workspaces/WorkspaceStore.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = quorvel::WorkspaceStore::decode(bytes);
    if (!decoded)
        return 0;
    QSet<QUuid> ids;
    for (const quorvel::WorkspaceStoreEntry& entry : decoded->entries) {
        // Ids never repeat, and the active id names a kept entry.
        if (ids.contains(entry.id()))
            __builtin_trap();
        ids.insert(entry.id());
        if (const auto* workspace = entry.workspace()) {
            // A workspace that reads writes back, and reads again to the same value.
            const auto again = quorvel::WorkspaceCoding::decode(
                nlohmann::json::parse(quorvel::WorkspaceCoding::encode(*workspace)
                                          .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)));
            if (!again || !(*again == *workspace))
                __builtin_trap();
            (void)workspace->targetSummary();
            (void)workspace->dashboardTools();
            (void)workspace->initialTool();
        } else if (!decoded->preservedRawItems.contains(entry.id())) {
            // Every unreadable entry keeps its bytes.
            __builtin_trap();
        }
    }
    if (decoded->activeWorkspaceID && !ids.contains(*decoded->activeWorkspaceID))
        __builtin_trap();
    return 0;
}
