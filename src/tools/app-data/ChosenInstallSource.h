#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// A validated .app the user chose, with the simulator and app it was chosen for.
struct ChosenInstallSource {
    QUrl url;
    QString simulatorUDID;
    QString bundleIdentifier;

    bool operator==(const ChosenInstallSource&) const = default;
};

} // namespace quorvel
