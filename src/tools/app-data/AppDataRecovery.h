#pragma once

#include "tools/app-data/AppDataResetPlan.h"

#include <QUrl>

namespace quorvel {

// The Retry Install offer after a plan removed the app and did not install it again.
struct AppDataRecovery {
    AppDataResetPlan plan; // the plan whose reinstall failed
    QUrl source; // the staged copy of the installed build, or the chosen .app

    bool operator==(const AppDataRecovery&) const = default;
};

} // namespace quorvel
