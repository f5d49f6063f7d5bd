/*
 * Validates version texts and system numbers before they become part of a telemetry event. One bad
 * value yields no info at all, never a partly filled one.
 */
#include "telemetry/AnalyticsAppInfo.h"

namespace quorvel {

bool isValidVersionText(const QString& text, int maxComponents)
{
    // An empty text splits into one empty piece, so it passes the count and fails in the loop.
    const QStringList pieces = text.split(u'.', Qt::KeepEmptyParts);
    if (pieces.size() > maxComponents)
        return false;
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece.size() > 6)
            return false;
        for (QChar c : piece) {
            // A plain range test, as QChar::isDigit would also accept digits of other scripts.
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    return true;
}

std::optional<AnalyticsAppInfo> AnalyticsAppInfo::make(const QString& appVersion, const QString& appBuild,
                                                       int osMajor, int osMinor)
{
    // The limits differ: "2.4.1" passes as a version but fails as a build.
    if (!isValidVersionText(appVersion, 3) || !isValidVersionText(appBuild, 2))
        return std::nullopt;
    if (osMajor < 0 || osMajor > 999 || osMinor < 0 || osMinor > 999)
        return std::nullopt;
    return AnalyticsAppInfo{appVersion, appBuild, osMajor, osMinor};
}

std::optional<AnalyticsAppInfo> AnalyticsAppInfo::current(const ApplicationBundle& bundle,
                                                          const OperatingSystemVersion& system)
{
    const std::optional<QString> version = bundle.string(QStringLiteral("CFBundleShortVersionString"));
    const std::optional<QString> build = bundle.string(QStringLiteral("CFBundleVersion"));
    if (!version || !build)
        return std::nullopt;
    return make(*version, *build, system.major, system.minor);
}

} // namespace quorvel
