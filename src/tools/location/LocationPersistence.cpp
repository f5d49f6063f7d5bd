#include "tools/location/LocationPersistence.h"

#include "tools/location/LocationLog.h"
#include "tools/location/SimulatedLocation.h"

#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <string_view>

namespace quorvel {

SettingsJSONSlot::Log LocationPersistence::logCategory()
{
    return &locationLog;
}

std::expected<void, LocationSimulationError> LocationPersistence::stored(const UserDefaults::Written& written,
                                                                         const QByteArray& bytes) const
{
    if (written)
        return {};
    // The settings keep a value they could not write to disk and write it with the next change
    // (that failure is logged where it happens); only a value they refused is lost.
    const auto held = m_defaults->data(m_key);
    if (held && *held && **held == bytes)
        return {};
    qCWarning(locationLog) << "The settings refused the value of" << m_key;
    return std::unexpected(LocationSimulationError::Code::persistenceFailed);
}

namespace LocationJSON {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::optional<QDateTime> dateFromUnixSeconds(double seconds)
{
    // About ±300,000 years: well inside what the milliseconds of a QDateTime hold.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

} // namespace LocationJSON

} // namespace quorvel
