#include "platform/SettingsListStore.h"

#include "platform/JSONFileStore.h"
#include "platform/StrictUtf8.h"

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

void SettingsJSONSlot::keepUnreadableValue() const
{
    const QString copyKey = unreadableKey();
    if (m_defaults->contains(copyKey))
        return;
    const std::optional<PlistValue> value = m_defaults->object(m_key);
    if (!value)
        return;
    // The settings keep a value they could not write to disk and write it with the next change.
    if (const auto written = m_defaults->setObject(copyKey, *value); !written && !m_defaults->contains(copyKey))
        qCWarning(m_log).noquote() << copyKey << written.error().message();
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

namespace JSONMember {

std::optional<QString> string(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

} // namespace JSONMember

} // namespace quorvel
