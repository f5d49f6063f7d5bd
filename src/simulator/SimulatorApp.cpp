/*
 * Sorts an app by its listed type string, builds the version text shown for it, and hashes it over
 * the same fields that its defaulted equality compares.
 */
#include "simulator/SimulatorApp.h"

namespace quorvel {

SimulatorAppKind simulatorAppKind(const std::optional<QString>& applicationType)
{
    if (!applicationType)
        return SimulatorAppKind::unknown;
    if (*applicationType == QLatin1String("User"))
        return SimulatorAppKind::user;
    if (*applicationType == QLatin1String("System"))
        return SimulatorAppKind::system;
    return SimulatorAppKind::unknown;
}

std::optional<QString> SimulatorApp::versionText() const
{
    const auto present = [](const std::optional<QString>& text) {
        return text && !text->isEmpty();
    };
    if (present(version)) {
        // A build equal to the version is left out: 2.1 with build 57 gives "2.1 (57)", while 57
        // with build 57 gives just "57".
        if (present(build) && *build != *version)
            return *version + QStringLiteral(" (") + *build + QLatin1Char(')');
        return *version;
    }
    if (present(build))
        return QLatin1Char('(') + *build + QLatin1Char(')');
    return std::nullopt;
}

namespace {

// Optionals hash with a presence marker, so absent and false differ.
template <typename T>
size_t hashOptional(size_t seed, const std::optional<T>& value)
{
    seed = qHashMulti(seed, value.has_value());
    // An absent value adds only its marker; the marker and the value each feed the seed in turn.
    return value ? qHashMulti(seed, *value) : seed;
}

} // namespace

// Equal apps must hash alike, so only fields that operator== compares may enter here. Each step
// takes the seed of the one before, so every field bears on the result.
size_t qHash(const SimulatorApp& app, size_t seed) noexcept
{
    seed = qHashMulti(seed, app.bundleIdentifier);
    seed = hashOptional(seed, app.displayName);
    seed = hashOptional(seed, app.bundlePath);
    seed = qHashMulti(seed, app.isDeveloperApp, app.isSystemApp, int(app.kind));
    seed = hashOptional(seed, app.version);
    seed = hashOptional(seed, app.build);
    seed = hashOptional(seed, app.executableName);
    seed = hashOptional(seed, app.isRemovable);
    seed = hashOptional(seed, app.isFirstParty);
    return qHashMulti(seed, app.isAppClip, app.hasDataContainer);
}

} // namespace quorvel
