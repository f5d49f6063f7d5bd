#pragma once

#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetPlan.h"
#include "tools/app-data/AppDataResetResult.h"
#include "simulator/SimulatorPrivacyService.h"

#include "simulator/SimulatorAppService.h"

#include <QCoroTask>

#include <functional>
#include <stop_token>

namespace quorvel {

// Carries out one plan on one simulator and never rolls anything back: it checks the source,
// copies the installed build aside when the app is reinstalled from itself, stops the app,
// uninstalls it, checks the removal, installs it, checks the install, then optionally resets its
// permissions and launches it. It stops at the first failure and answers what it had changed.
//
// A stop request is honoured only between steps, at four points: after the preparation, after
// terminate, before the permission reset and before the launch. The stretch from uninstall to the
// install check never sees it, so a cancel cannot leave the app removed between uninstall and
// install. The children of the other steps are ended by the request and their steps fail.
class AppDataResetService {
public:
    // Told each step as it begins, on the main thread.
    using Progress = std::function<void(AppDataResetStep step)>;

    AppDataResetService(SimulatorAppService apps, SimulatorPrivacyService privacy, AppDataFileOperations files)
        : m_apps(std::move(apps)), m_privacy(std::move(privacy)), m_files(std::move(files))
    { }

    const SimulatorAppService& apps() const { return m_apps; }
    const SimulatorPrivacyService& privacy() const { return m_privacy; }
    const AppDataFileOperations& files() const { return m_files; }

    // Never fails: every error, a cancel included, ends up in the result.
    QCoro::Task<AppDataResetResult> run(AppDataResetPlan plan, Progress progress = {}, std::stop_token stop = {}) const;

private:
    SimulatorAppService m_apps;
    SimulatorPrivacyService m_privacy;
    AppDataFileOperations m_files;
};

} // namespace quorvel
