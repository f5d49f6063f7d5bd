/*
 * Keeps one status bar draft as JSON data under a single user-defaults key. Loading falls back to
 * a default-constructed draft and never reports an error, while saving turns each failure it meets
 * into the same PersistenceFailed value.
 */
#include "tools/controls/SimulatorControlsPersistence.h"

#include "tools/controls/ControlsLog.h"

#include "platform/UserDefaults.h"

namespace quorvel {

QString SimulatorControlsPersistence::standardKey()
{
    return QStringLiteral("Quorvel.SimulatorControls.statusBarDraft");
}

StatusBarEditorDraft SimulatorControlsPersistence::loadDraft() const
{
    if (!defaults)
        return {};
    const auto stored = defaults->data(key);
    // Both the lookup result and the value inside it are tested, in that order, before `**stored`
    // is dereferenced.
    if (!stored || !*stored)
        return {};
    return StatusBarEditorDraft::fromJson(**stored).value_or(StatusBarEditorDraft{});
}

std::expected<void, SimulatorControlsError>
SimulatorControlsPersistence::saveDraft(const StatusBarEditorDraft& draft) const
{
    const auto failed = std::unexpected(SimulatorControlsError(SimulatorControlsError::PersistenceFailed{}));
    if (!defaults)
        return failed;
    if (const auto written = defaults->setData(key, draft.toJson()); !written) {
        qCWarning(controlsLog) << "The status bar draft was not stored:" << written.error().message();
        return failed;
    }
    return {};
}

} // namespace quorvel
