#pragma once

#include "tools/controls/StatusBarOverride.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// The custom status-bar override as the user last applied it, kept between launches. Texts and
// numbers are plain values; only the four values chosen from lists may be unset.
struct StatusBarEditorDraft {
    QString time{};
    std::optional<StatusBarDataNetwork> dataNetwork{};
    std::optional<StatusBarWifiMode> wifiMode{};
    std::int64_t wifiBars = 0;
    std::optional<StatusBarCellularMode> cellularMode{};
    std::int64_t cellularBars = 0;
    QString operatorName{};
    std::optional<StatusBarBatteryState> batteryState{};
    std::int64_t batteryLevel = 100;
    // The battery field was empty when applied: it comes back empty, whatever batteryLevel says.
    // Stored only when true, under a key of its own beside the five that are always written.
    bool batteryLevelIsEmpty = false;

    bool operator==(const StatusBarEditorDraft&) const = default;

    // The five keys "time", "wifiBars", "cellularBars", "operatorName" and "batteryLevel" always;
    // the lists' values and "batteryLevelIsEmpty" only when set.
    QByteArray toJson() const;
    // Needs the five keys; the others may be absent or null. A wrong type or a text outside a
    // list makes the whole value unreadable (nothing).
    static std::optional<StatusBarEditorDraft> fromJson(const QByteArray& bytes);
};

} // namespace quorvel
