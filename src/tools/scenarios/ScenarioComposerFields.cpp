/*
 * Turns what was typed and picked in the scenario composer into a step, and decides whether that
 * step may be added. Text inputs stay raw in the fields and are parsed anew on every question, so
 * no parsed state can go stale. Integers and decimals go through two strict parsers that give
 * nothing for text they cannot read in full. The add check and the location message use the same
 * parsers as the step itself, so a location or route is offered only when its step can be built.
 */
#include "tools/scenarios/ScenarioComposerFields.h"

#include <QByteArray>

#include <QChar>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace quorvel {

namespace {

// Indexed by the enumerator's numeric value, so the order must match ComposerKind: setAppearance
// is 0 and sendPush is 12. A kind inserted in the middle of the enumeration needs its name at the
// same place here.
constexpr std::array<const char*, 13> composerKindNames{
    "setAppearance", "setContentSize", "setStatusBarOverride", "clearStatusBarOverrides",
    "setLocation",   "clearLocation",  "runLocationRoute",     "privacyAction",
    "terminateApp",  "launchApp",      "resetAppData",         "openDeepLink",
    "sendPush"};

bool isTrimmed(char16_t c, TrimSet set)
{
    // The tab is tested by itself because Unicode classes it as a control character, not as a
    // space separator.
    if (c == u'\t' || QChar::category(c) == QChar::Separator_Space)
        return true;
    if (set == TrimSet::whiteSpace)
        return false;
    // U+2028 and U+2029 have categories of their own, so the space separator test above does not
    // catch them.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// One C locale for the process: Qt sets the user's, whose decimal comma plain strtod would follow.
locale_t cLocale()
{
    // Created on the first call and kept until the process ends; initialisation of a local static
    // is thread-safe.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

QString rawValue(ComposerKind kind)
{
    return QString::fromLatin1(composerKindNames[static_cast<std::size_t>(kind)]);
}

// Compares against every kind's name exactly, case included: "launchApp" is found, "launchapp"
// gives nothing.
std::optional<ComposerKind> composerKindFromRawValue(const QString& text)
{
    for (ComposerKind kind : allComposerKinds)
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

QString title(ComposerKind kind)
{
    switch (kind) {
    case ComposerKind::setAppearance:
        return QStringLiteral("Set Appearance");
    case ComposerKind::setContentSize:
        return QStringLiteral("Set Text Size");
    case ComposerKind::setStatusBarOverride:
        return QStringLiteral("Set Status Bar Override");
    case ComposerKind::clearStatusBarOverrides:
        return QStringLiteral("Clear Status Bar Overrides");
    case ComposerKind::setLocation:
        return QStringLiteral("Set Location");
    case ComposerKind::clearLocation:
        return QStringLiteral("Clear Location");
    case ComposerKind::runLocationRoute:
        return QStringLiteral("Run Location Route");
    case ComposerKind::privacyAction:
        return QStringLiteral("Privacy Action");
    case ComposerKind::terminateApp:
        return QStringLiteral("Terminate App");
    case ComposerKind::launchApp:
        return QStringLiteral("Launch App");
    case ComposerKind::resetAppData:
        return QStringLiteral("Reset App Data");
    case ComposerKind::openDeepLink:
        return QStringLiteral("Open Deep Link");
    case ComposerKind::sendPush:
        return QStringLiteral("Send Push");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind lacks a title.
    return {};
}

QString trimmed(const QString& text, TrimSet set)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The bound is tested before the character is read. With text that is all white space, begin
    // reaches end, the second loop does not run and the result is empty.
    while (begin < end && isTrimmed(text[begin].unicode(), set))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1].unicode(), set))
        --end;
    return text.mid(begin, end - begin);
}

// Strips one sign, checks that the rest is digits, then converts the magnitude and puts the sign
// back. White space is refused, so callers trim first.
std::optional<std::int64_t> composerInteger(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    const bool negative = first != last && *first == '-';
    if (first != last && (*first == '+' || *first == '-'))
        ++first;
    // An empty text or a sign alone has no digits left here.
    if (first == last)
        return std::nullopt;
    // Digits of other scripts become multi-byte UTF-8, whose bytes all fall outside '0' to '9', so
    // they are refused. A second sign, as in "+-5", fails here too.
    for (const char* c = first; c != last; ++c)
        if (*c < '0' || *c > '9')
            return std::nullopt;
    // The magnitude as unsigned, so the most negative value is reachable.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(first, last, magnitude);
    if (error != std::errc() || end != last)
        return std::nullopt;
    if (negative) {
        if (magnitude > std::uint64_t(INT64_MAX) + 1)
            return std::nullopt;
        // For "-9223372036854775808" the magnitude is one more than INT64_MAX. It does not fit a
        // signed value to be negated, so INT64_MIN is returned directly.
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX))
        return std::nullopt;
    return std::int64_t(magnitude);
}

std::optional<double> composerNumber(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading white space by itself, so " 5" has to be refused before the call.
    // Trailing space fails the end check below: in "5 " the conversion stops after one of two
    // bytes.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // A NUL inside the text ends the conversion early, so it fails here too.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

const QString ScenarioComposerFields::defaultPushPayload =
    QStringLiteral("{\n  \"aps\": {\n    \"alert\": \"Test\"\n  }\n}");

// Reads only the fields that belong to the kind; the others may hold anything. Kinds without a
// parsed or optional requirement always give a step.
std::optional<ScenarioStepKind> ScenarioComposerFields::stepKind(ComposerKind kind) const
{
    using K = ScenarioStepKind;
    switch (kind) {
    case ComposerKind::setAppearance:
        return K::SetAppearance{appearance};
    case ComposerKind::setContentSize:
        return K::SetContentSize{contentSize};
    case ComposerKind::setStatusBarOverride: {
        StatusBarOverrideFields fields;
        fields.dataNetwork = dataNetwork;
        fields.wifiMode = wifiMode;
        fields.cellularMode = cellularMode;
        // Trimmed because composerInteger takes no spaces: " 80 " gives 80. The range is not
        // checked here; StatusBarOverrideFields::makeOverride applies the rules for the whole
        // override.
        fields.batteryLevel = composerInteger(trimmed(batteryLevelText, TrimSet::whiteSpace));
        return K::SetStatusBarOverride{fields};
    }
    case ComposerKind::clearStatusBarOverrides:
        return K::ClearStatusBarOverrides{};
    case ComposerKind::setLocation: {
        const std::optional<double> latitude = composerNumber(latitudeText);
        const std::optional<double> longitude = composerNumber(longitudeText);
        if (!latitude || !longitude)
            return std::nullopt;
        // The parser also converts the words for infinity and not-a-number, so whether the pair is
        // a usable location is left to make.
        auto location = SimulatedLocation::make(*latitude, *longitude);
        if (!location)
            return std::nullopt;
        return K::SetLocation{*location};
    }
    case ComposerKind::clearLocation:
        return K::ClearLocation{};
    case ComposerKind::runLocationRoute: {
        if (!routeID)
            return std::nullopt;
        const std::optional<double> speed = composerNumber(speedText);
        // An infinite or NaN speed could never be stored, so it makes no step.
        if (!speed || !std::isfinite(*speed))
            return std::nullopt;
        return K::RunLocationRoute{*routeID, *speed};
    }
    case ComposerKind::privacyAction:
        // Both names go into the step as raw text, with no check against the known actions or
        // services.
        return K::PrivacyAction{privacyActionRaw, privacyServiceRaw};
    case ComposerKind::terminateApp:
        return K::TerminateApp{};
    case ComposerKind::launchApp:
        return K::LaunchApp{};
    case ComposerKind::resetAppData:
        return K::ResetAppData{resetPermissions};
    case ComposerKind::openDeepLink:
        return K::OpenDeepLink{trimmed(deepLinkURL, TrimSet::whiteSpaceAndLineBreaks)};
    case ComposerKind::sendPush:
        // The payload is kept exactly as typed, while the deep link above loses white space and
        // line breaks at both ends.
        return K::SendPush{pushPayload};
    }
    return std::nullopt;
}

bool ScenarioComposerFields::canAdd(ComposerKind kind) const
{
    switch (kind) {
    case ComposerKind::setStatusBarOverride:
        return dataNetwork || wifiMode || cellularMode || !trimmed(batteryLevelText, TrimSet::whiteSpace).isEmpty();
    case ComposerKind::setLocation:
    case ComposerKind::runLocationRoute:
        // Building the step is the test itself, so the control stays disabled until the
        // coordinates, or the route and its speed, give a step.
        return stepKind(kind).has_value();
    case ComposerKind::openDeepLink:
        return !trimmed(deepLinkURL, TrimSet::whiteSpaceAndLineBreaks).isEmpty();
    case ComposerKind::sendPush:
        return !trimmed(pushPayload, TrimSet::whiteSpaceAndLineBreaks).isEmpty();
    default:
        return true;
    }
}

std::optional<QString> ScenarioComposerFields::locationMessage() const
{
    const std::optional<double> latitude = composerNumber(latitudeText);
    const std::optional<double> longitude = composerNumber(longitudeText);
    // An empty or half-typed coordinate, such as "-", is not reported as an error; a message
    // appears only once both texts read as numbers.
    if (!latitude || !longitude)
        return std::nullopt;
    auto location = SimulatedLocation::make(*latitude, *longitude);
    if (location)
        return std::nullopt;
    return location.error().message();
}

} // namespace quorvel
