/*
 * Gives scenario steps their display titles and their risk and app requirements, and creates and
 * copies whole scenarios. Steps hold a variant, so each question about a step is answered from the
 * alternative it currently holds. Privacy actions and services are stored as plain text and are
 * interpreted only here, when asked. A scenario's own risk is derived from its steps on each call
 * and is not stored.
 */
#include "tools/scenarios/ScenarioDefinition.h"

#include "platform/Overloaded.h"

#include "simulator/SimulatorPrivacyServiceType.h"

namespace quorvel {

// Passes all fields on unchanged, unset ones included, and returns either the validated override
// or the controls' error.
std::expected<StatusBarOverride, SimulatorControlsError> StatusBarOverrideFields::makeOverride() const
{
    // One rule set for every override the program applies: the controls' own.
    return StatusBarOverride::validated(StatusBarOverride{
        .time = time,
        .dataNetwork = dataNetwork,
        .wifiMode = wifiMode,
        .wifiBars = wifiBars,
        .cellularMode = cellularMode,
        .cellularBars = cellularBars,
        .operatorName = operatorName,
        .batteryState = batteryState,
        .batteryLevel = batteryLevel,
    });
}

// An unknown name is returned as it stands, so a step holding one still gets a readable title. The
// match is exact: "Grant" is not recognised as "grant", though it reads the same.
QString privacyActionWord(const QString& actionName)
{
    if (actionName == u"grant")
        return QStringLiteral("Grant");
    if (actionName == u"revoke")
        return QStringLiteral("Revoke");
    if (actionName == u"reset")
        return QStringLiteral("Reset");
    return actionName;
}

QString privacyServiceText(const QString& serviceName)
{
    if (const auto service = simulatorPrivacyServiceTypeFromRawValue(serviceName))
        return title(*service);
    return serviceName;
}

QString ScenarioStepKind::title() const
{
    // The visit needs a handler for every alternative, so a new step kind does not compile until
    // it has a title here.
    return std::visit(
        Overloaded{
            [](const SetAppearance& c) {
                // Qualified because inside this member the plain name title finds the member
                // itself and hides the free functions.
                return QStringLiteral("Set Appearance: ") + quorvel::title(c.appearance);
            },
            [](const SetContentSize& c) { return QStringLiteral("Set Text Size: ") + quorvel::title(c.size); },
            [](const SetStatusBarOverride&) { return QStringLiteral("Set Status Bar Override"); },
            [](const ClearStatusBarOverrides&) { return QStringLiteral("Clear Status Bar Overrides"); },
            [](const SetLocation& c) {
                return QStringLiteral("Set Location: ") + plainDecimalString(c.location.latitude()) + QStringLiteral(", ")
                    + plainDecimalString(c.location.longitude());
            },
            [](const ClearLocation&) { return QStringLiteral("Clear Location"); },
            [](const RunLocationRoute&) { return QStringLiteral("Run Location Route"); },
            [](const PrivacyAction& c) {
                return privacyActionWord(c.actionName) + QStringLiteral(" Privacy: ")
                    + privacyServiceText(c.serviceName);
            },
            [](const TerminateApp&) { return QStringLiteral("Terminate App"); },
            [](const LaunchApp&) { return QStringLiteral("Launch App"); },
            [](const ResetAppData& c) {
                return c.resetPermissions ? QStringLiteral("Reset App Data (also reset permissions)")
                                          : QStringLiteral("Reset App Data");
            },
            [](const OpenDeepLink&) { return QStringLiteral("Open Deep Link"); },
            [](const SendPush&) { return QStringLiteral("Send Push Notification"); },
        },
        value);
}

bool ScenarioStepKind::isIrreversible() const
{
    // Only the exact name "reset" counts as reversible. Grant, revoke and any unknown name count
    // as irreversible, which is the cautious answer.
    if (const auto* privacy = as<PrivacyAction>())
        return privacy->actionName != u"reset";
    // A kind not named here counts as reversible, so a new kind with lasting effects must be added
    // by hand; the compiler does not ask for it.
    return is<RunLocationRoute>() || is<ResetAppData>() || is<OpenDeepLink>() || is<SendPush>();
}

bool ScenarioStepKind::needsApp() const
{
    // As above, a new kind that acts on an app has to be added to this list.
    return is<PrivacyAction>() || is<ResetAppData>() || is<SendPush>() || is<TerminateApp>() || is<LaunchApp>();
}

ScenarioDefinition ScenarioDefinition::makeNew()
{
    ScenarioDefinition definition{
        .id = QUuid::createUuid(),
        .schemaVersion = 1,
        .name = QStringLiteral("New Scenario"),
        .description = std::nullopt,
        .steps = {},
        .createdAt = {},
        .updatedAt = {},
    };
    definition.createdAt = QDateTime::currentDateTimeUtc();
    // The clock is read twice, so this can be slightly later than createdAt; equality of the two
    // is no test for an unedited scenario.
    definition.updatedAt = QDateTime::currentDateTimeUtc();
    return definition;
}

bool ScenarioDefinition::hasIrreversibleStep() const
{
    // A scenario without steps gives false.
    return std::any_of(steps.begin(), steps.end(), [](const ScenarioStep& step) { return step.kind.isIrreversible(); });
}

ScenarioDefinition ScenarioDefinition::duplicated(const QString& nameSuffix) const
{
    ScenarioDefinition copy = *this;
    // Joined without a separator, so the suffix brings its own space: "Login" with " copy" gives
    // "Login copy".
    copy.name = name + nameSuffix;
    // Fresh step ids, like the fresh scenario id below, keep the copy's steps from being taken for
    // those of the source.
    for (ScenarioStep& step : copy.steps)
        step.id = QUuid::createUuid();
    copy.id = QUuid::createUuid();
    copy.schemaVersion = 1;
    copy.createdAt = QDateTime::currentDateTimeUtc();
    copy.updatedAt = QDateTime::currentDateTimeUtc();
    return copy;
}

} // namespace quorvel
