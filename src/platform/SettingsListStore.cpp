#include "platform/SettingsListStore.h"

#include "platform/JSONFileStore.h"
#include "platform/StrictUtf8.h"
#include "platform/UUIDText.h"

namespace quorvel {

bool SettingsJSONSlot::hasStoredValue() const
{
    return m_defaults->contains(m_key);
}

std::optional<QByteArray> SettingsJSONSlot::storedData() const
{
    const auto stored = m_defaults->data(m_key);
    if (!stored || !*stored)
        return std::nullopt;
    return **stored;
}

std::optional<nlohmann::json> SettingsJSONSlot::storedDocument() const
{
    const std::optional<QByteArray> bytes = storedData();
    return bytes ? parse(*bytes) : std::nullopt;
}

std::optional<nlohmann::json> SettingsJSONSlot::parse(const QByteArray& bytes)
{
    if (!strictUtf8(bytes))
        return std::nullopt;
    return JSONFileStore::parse(bytes);
}

bool SettingsJSONSlot::keepUnreadableValue() const
{
    const QString copyKey = unreadableKey();
    if (m_defaults->contains(copyKey))
        return false;
    const std::optional<PlistValue> value = m_defaults->object(m_key);
    if (!value)
        return false;
    // The settings keep a value they could not write to disk and write it with the next change.
    if (const auto written = m_defaults->setObject(copyKey, *value); !written && !m_defaults->contains(copyKey)) {
        qCWarning(m_log).noquote() << copyKey << written.error().message();
        return false;
    }
    return true;
}

void SettingsJSONSlot::logSetAside(qsizetype entries) const
{
    qCWarning(m_log).noquote() << QStringLiteral("%1 holds entries that cannot be read (%2); its value is kept as %3")
                                      .arg(m_key)
                                      .arg(entries)
                                      .arg(unreadableKey());
}

UserDefaults::Written SettingsJSONSlot::writeBytes(const QByteArray& bytes) const
{
    const auto written = m_defaults->setData(m_key, bytes);
    if (!written)
        qCWarning(m_log).noquote() << m_key << written.error().message();
    return written;
}

void SettingsJSONSlot::removeValue() const
{
    if (const auto removed = m_defaults->remove(m_key); !removed)
        qCWarning(m_log).noquote() << m_key << removed.error().message();
}

QString setAsideEntriesText(qsizetype count, const QString& one, const QString& many)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 %1 could not be read and was set aside.").arg(one)
                      : QStringLiteral("%1 %2 could not be read and were set aside.").arg(count).arg(many);
}

namespace JSONMember {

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
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return std::nullopt;
    return value->get<std::int64_t>();
}

std::optional<QUuid> uuid(const nlohmann::json& object, const char* key)
{
    const std::optional<QString> text = string(object, key);
    if (!text)
        return std::nullopt;
    return parseUUIDText(*text);
}

} // namespace JSONMember

} // namespace quorvel
