#pragma once

#include "tools/app-data/AppDataResetPlan.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace quorvel {

// The Retry Install offer after a plan removed the app and did not install it again.
struct AppDataRecovery {
    AppDataResetPlan plan; // the plan whose reinstall failed
    QUrl source; // the staged copy of the installed build, or the chosen .app

    bool operator==(const AppDataRecovery&) const = default;

    // What a staged copy is kept with past a crash of its run: as much of its plan as installing
    // the app again needs.
    static QByteArray note(const AppDataResetPlan& plan);
    // The plan of a note, a reset of that app on that simulator; nothing for what is no note.
    static std::optional<AppDataResetPlan> planOfNote(const QByteArray& note);
};

} // namespace quorvel
