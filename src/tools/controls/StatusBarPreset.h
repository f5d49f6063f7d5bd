#pragma once

#include "tools/controls/StatusBarOverride.h"

#include <QList>
#include <QString>

namespace quorvel {

// A ready-made status-bar override with its button texts.
struct StatusBarPreset {
    QString id;
    QString title;
    QString subtitle;
    StatusBarOverride override;

    bool operator==(const StatusBarPreset&) const = default;

    static const StatusBarPreset& cleanScreenshot();
    static const StatusBarPreset& lowBattery();
    static const StatusBarPreset& noSignal();
    // The three, in the order the Controls tool shows them.
    static const QList<StatusBarPreset>& all();
};

} // namespace quorvel
