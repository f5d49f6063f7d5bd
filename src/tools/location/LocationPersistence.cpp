#include "tools/location/LocationPersistence.h"

#include "tools/location/LocationLog.h"
#include "tools/location/SimulatedLocation.h"

#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <string_view>

namespace quorvel {

std::optional<QByteArray> LocationPersistence::storedData() const
{
    const auto read = m_defaults->data(m_key);
    if (!read || !*read)
        return std::nullopt;
    return **read;
}

bool LocationPersistence::hasStoredValue() const
{
    return m_defaults->contains(m_key);
}

std::optional<nlohmann::json> LocationPersistence::parse(const QByteArray& data)
{
    nlohmann::json document = nlohmann::json::parse(std::string_view(data.constData(), std::size_t(data.size())),
                                                    nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

void LocationPersistence::keepUnreadableValue() const
{
    const QString copyKey = unreadableKey();
    if (m_defaults->contains(copyKey))
        return;
    const std::optional<PlistValue> value = m_defaults->object(m_key);
    if (!value)
        return;
    if (!m_defaults->setObject(copyKey, *value) && !m_defaults->contains(copyKey))
        qCWarning(locationLog) << "The unreadable value of" << m_key << "could not be set aside.";
}

std::expected<void, LocationSimulationError> LocationPersistence::store(const nlohmann::json& document) const
{
    std::string text;
    try {
        text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(LocationSimulationError::Code::persistenceFailed);
    }
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    if (m_defaults->setData(m_key, bytes))
        return {};
    // The settings keep a value they could not write to disk and write it with the next change
    // (that failure is logged where it happens); only a value they refused is lost.
    if (storedData() == bytes)
        return {};
    qCWarning(locationLog) << "The settings refused the value of" << m_key;
    return std::unexpected(LocationSimulationError::Code::persistenceFailed);
}

void LocationPersistence::remove() const
{
    m_defaults->remove(m_key);
}

namespace LocationJSON {

const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<QString> string(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return value->get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<QUuid> uuid(const nlohmann::json& object, const char* key)
{
    const std::optional<QString> text = string(object, key);
    if (!text || !isUUIDText(*text))
        return std::nullopt;
    return QUuid::fromString(*text);
}

std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 referenceDateMSecs = 978307200000;

} // namespace

double secondsSinceReferenceDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

std::optional<QDateTime> dateFromUnixSeconds(double seconds)
{
    // About ±300,000 years: well inside what the milliseconds of a QDateTime hold.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    return dateFromUnixSeconds(seconds + double(referenceDateMSecs) / 1000.0);
}

} // namespace LocationJSON

} // namespace quorvel
