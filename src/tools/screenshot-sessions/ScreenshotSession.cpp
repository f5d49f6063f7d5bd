/*
 * Converts session data to and from its text and number forms and derives the names used on
 * export. Each enum has one table that serves both directions, so a written text reads back as the
 * same value. Dates are held as seconds from the 2001 reference and pass through milliseconds
 * since 1970. Export names go through sanitizedScreenshotName and fall back to a fixed word or a
 * number when nothing usable remains.
 */
#include "tools/screenshot-sessions/ScreenshotSession.h"

#include "platform/UUIDText.h"

#include "tools/screenshot-sessions/SanitizedScreenshotName.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double referenceDateSince1970 = 978307200.0;

// Matching is exact, including letter case: "manual" is found, "Manual" gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> fromTable(const QString& text, const std::pair<Enum, const char*> (&table)[N])
{
    for (const auto& [value, raw] : table)
        if (text == QLatin1String(raw))
            return value;
    return std::nullopt;
}

// Changing a text in these tables makes values written with the old one unreadable.
constexpr std::pair<ScreenshotSessionCaptureMode, const char*> modes[] = {
    {ScreenshotSessionCaptureMode::automatic, "automatic"},
    {ScreenshotSessionCaptureMode::manual, "manual"},
};
constexpr std::pair<ScreenshotSessionCaptureSpeed, const char*> speeds[] = {
    {ScreenshotSessionCaptureSpeed::fast, "fast"},
    {ScreenshotSessionCaptureSpeed::balanced, "balanced"},
    {ScreenshotSessionCaptureSpeed::careful, "careful"},
};
constexpr std::pair<ScreenshotSessionCaptureReason, const char*> reasons[] = {
    {ScreenshotSessionCaptureReason::automatic, "automatic"},
    {ScreenshotSessionCaptureReason::manual, "manual"},
};

// An enumerator without a table row yields a null string, which fromTable cannot turn back, so
// extend the table together with the enum.
template <typename Enum, std::size_t N>
QString toRaw(Enum value, const std::pair<Enum, const char*> (&table)[N])
{
    for (const auto& [candidate, raw] : table)
        if (candidate == value)
            return QString::fromLatin1(raw);
    return {};
}

} // namespace

SessionDate SessionDate::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

SessionDate SessionDate::fromDateTime(const QDateTime& date)
{
    // Precision is one millisecond: 978307201500 ms since 1970 becomes 1.5.
    return {static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateSince1970};
}

QDateTime SessionDate::toDateTime() const
{
    // Rounded, not truncated, because the sum may fall a hair below the intended millisecond and
    // would otherwise lose it.
    const double milliseconds = std::round((secondsSinceReferenceDate + referenceDateSince1970) * 1000.0);
    // A document may hold any number; beyond what a date can show there is no date.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 1e17)
        return {};
    // The check above also keeps this cast defined, since NaN, infinities and values beyond qint64
    // never reach it.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), QTimeZone::utc());
}

QString rawValue(ScreenshotSessionCaptureMode mode) { return toRaw(mode, modes); }
QString rawValue(ScreenshotSessionCaptureSpeed speed) { return toRaw(speed, speeds); }
QString rawValue(ScreenshotSessionCaptureReason reason) { return toRaw(reason, reasons); }

std::optional<ScreenshotSessionCaptureMode> captureModeFromRawValue(const QString& text)
{
    return fromTable(text, modes);
}

std::optional<ScreenshotSessionCaptureSpeed> captureSpeedFromRawValue(const QString& text)
{
    return fromTable(text, speeds);
}

std::optional<ScreenshotSessionCaptureReason> captureReasonFromRawValue(const QString& text)
{
    return fromTable(text, reasons);
}

QString canonicalUUIDText(const QUuid& id)
{
    return uuidText(id);
}

std::optional<QUuid> uuidFromCanonicalText(const QString& text)
{
    return parseUUIDText(text);
}

// Accepts only a single path component. Names such as ".hidden" or "a..b" pass, because only the
// exact names "." and ".." are special.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(QChar(0));
}

std::int64_t ScreenshotSession::nextSequence() const
{
    if (captures.isEmpty())
        return 1;
    // Searches for the maximum instead of using the last entry or the count, so order and gaps do
    // not matter: 1, 5, 3 gives 6. If the highest capture is removed, its number is handed out
    // again.
    const auto largest = std::max_element(captures.begin(), captures.end(), [](const auto& a, const auto& b) {
        return a.sequence < b.sequence;
    });
    return largest->sequence + 1;
}

QString ScreenshotSession::exportFolderName() const
{
    const QString simulator = sanitizedScreenshotName(device.name).value_or(QStringLiteral("Simulator"));
    // Digits only, so the format needs no locale; the time is the user's local time.
    const QString created = createdAt.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // A createdAt that cannot be shown as a date formats as empty text, so the name then ends
    // after the last dash.
    return QStringLiteral("Screenshot Session - ") + simulator + QStringLiteral(" - ") + created;
}

// A missing display name and one that sanitizes to nothing both fall through to the numbered form.
QString ScreenshotSessionCapture::exportFileName(qsizetype position) const
{
    if (displayName)
        if (const auto name = sanitizedScreenshotName(*displayName))
            return *name + QStringLiteral(".png");
    // The position counts from 0 and three digits are a minimum: 0 gives "001.png", 41 gives
    // "042.png" and 999 gives "1000.png".
    return QStringLiteral("%1.png").arg(position + 1, 3, 10, QLatin1Char('0'));
}

} // namespace quorvel
