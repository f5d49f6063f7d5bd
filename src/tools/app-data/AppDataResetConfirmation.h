#pragma once

#include "tools/app-data/AppDataResetPlan.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// What the user confirms before a plan runs: what is removed, what stays and in which steps, made
// from the plan alone, so equal plans give equal confirmations.
struct AppDataResetConfirmation {
    QString title;
    QString confirmButtonTitle;
    QString target;
    QStringList removes;
    QStringList preserves;
    QStringList notes;
    QStringList steps; // step titles in order, without neighbouring repeats

    bool operator==(const AppDataResetConfirmation&) const = default;

    static AppDataResetConfirmation make(const AppDataResetPlan& plan);
    // The dialog's message: the target line, "Removed:" (when anything is), "Not removed:", the notes
    // and the steps line, one empty line between blocks.
    QString plainText() const;
};

} // namespace quorvel
