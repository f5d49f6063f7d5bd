#pragma once

#include "tools/app-data/AppDataResetError.h"
#include "tools/app-data/AppDataResetPlan.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

enum class AppDataResetDisposition { succeeded, failedBeforeChange, cancelledBeforeChange, failedAfterChange };

// What one plan run did. Nothing is ever rolled back, so the flags say what was already changed
// when the run stopped.
struct AppDataResetResult {
    AppDataResetPlan plan;
    QList<AppDataResetStep> completedSteps;
    std::optional<AppDataResetStep> failedStep; // present exactly when `error` is
    std::optional<AppDataResetError> error;
    bool dataRemoved = false; // verified gone, or already gone when the run began (a completion)
    bool removalUnconfirmed = false; // an uninstall was tried and its effect could not be checked
    bool appInstalled = false; // as this run last saw it
    bool launched = false;
    bool permissionsReset = false;
    // The bundle to install the app from again; only while its data may be gone and it is not installed.
    std::optional<QUrl> retryInstallSource;
    // The copy of the installed build that this run staged and left on disk, whether or not it is the
    // retry source; whoever ran the plan sees to its removal.
    std::optional<QUrl> stagedCopy;

    bool operator==(const AppDataResetResult&) const = default;

    AppDataResetDisposition disposition() const;
    // The outcome paragraph, by disposition.
    QString summary() const;
};

} // namespace quorvel
