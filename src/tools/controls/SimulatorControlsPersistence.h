#pragma once

#include "tools/controls/SimulatorControlsError.h"
#include "tools/controls/StatusBarEditorDraft.h"

#include <QString>

#include <expected>

namespace quorvel {

class UserDefaults;

// Where the custom status-bar draft is kept: JSON data under one key of the user defaults.
struct SimulatorControlsPersistence {
    UserDefaults* defaults = nullptr;
    QString key = standardKey();

    // "Quorvel.SimulatorControls.statusBarDraft".
    static QString standardKey();

    // The stored draft; the default draft when nothing is stored or it cannot be read. An
    // unreadable value stays where it is until the next save replaces it.
    StatusBarEditorDraft loadDraft() const;
    // Replaces the stored draft; persistenceFailed when it could not be stored (logged).
    std::expected<void, SimulatorControlsError> saveDraft(const StatusBarEditorDraft& draft) const;
};

} // namespace quorvel
