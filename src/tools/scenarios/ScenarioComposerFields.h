#pragma once

#include "tools/scenarios/ScenarioDefinition.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>

namespace quorvel {

// The composer's menu of step kinds: one per step kind, in the same order.
enum class ComposerKind {
    setAppearance,
    setContentSize,
    setStatusBarOverride,
    clearStatusBarOverrides,
    setLocation,
    clearLocation,
    runLocationRoute,
    privacyAction,
    terminateApp,
    launchApp,
    resetAppData,
    openDeepLink,
    sendPush,
};

inline constexpr std::array allComposerKinds{
    ComposerKind::setAppearance,
    ComposerKind::setContentSize,
    ComposerKind::setStatusBarOverride,
    ComposerKind::clearStatusBarOverrides,
    ComposerKind::setLocation,
    ComposerKind::clearLocation,
    ComposerKind::runLocationRoute,
    ComposerKind::privacyAction,
    ComposerKind::terminateApp,
    ComposerKind::launchApp,
    ComposerKind::resetAppData,
    ComposerKind::openDeepLink,
    ComposerKind::sendPush,
};

// The case name.
QString rawValue(ComposerKind kind);
std::optional<ComposerKind> composerKindFromRawValue(const QString& text);
// The menu title.
QString title(ComposerKind kind);

// Which characters trimming removes at both ends: tabs and Unicode space separators, and with
// lineBreaks also U+000A–U+000D, U+0085 and the line and paragraph separators.
enum class TrimSet { whiteSpace, whiteSpaceAndLineBreaks };
QString trimmed(const QString& text, TrimSet set);

// A whole decimal number: an optional sign, then ASCII digits only, within 64 bits.
std::optional<std::int64_t> composerInteger(const QString& text);
// The C locale's strict text-to-double, whatever the user's locale: not empty, no leading white
// space, the whole text consumed. Exponents and the words for infinity and not-a-number convert.
std::optional<double> composerNumber(const QString& text);

// The inputs of every step kind at once; what a new composer starts with.
struct ScenarioComposerFields {
    static const QString defaultPushPayload;

    SimulatorAppearance appearance = SimulatorAppearance::light;
    SimulatorContentSize contentSize = SimulatorContentSize::medium;
    std::optional<StatusBarDataNetwork> dataNetwork{};
    std::optional<StatusBarWifiMode> wifiMode{};
    std::optional<StatusBarCellularMode> cellularMode{};
    QString batteryLevelText{};
    QString latitudeText{};
    QString longitudeText{};
    std::optional<QUuid> routeID{};
    QString speedText = QStringLiteral("5");
    QString privacyServiceRaw = QStringLiteral("location");
    QString privacyActionRaw = QStringLiteral("grant");
    bool resetPermissions = false;
    QString deepLinkURL{};
    QString pushPayload = defaultPushPayload;

    bool operator==(const ScenarioComposerFields&) const = default;

    // The step these inputs make for the kind; nothing when they make none.
    std::optional<ScenarioStepKind> stepKind(ComposerKind kind) const;
    // Whether the add control is enabled for the kind.
    bool canAdd(ComposerKind kind) const;
    // Why both numeric coordinates do not make a location; nothing otherwise.
    std::optional<QString> locationMessage() const;
};

} // namespace quorvel
