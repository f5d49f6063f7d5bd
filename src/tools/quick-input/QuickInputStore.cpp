#include "tools/quick-input/QuickInputStore.h"

#include "tools/quick-input/QuickInputLog.h"
#include "tools/quick-input/UUIDText.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace quorvel {

QByteArray QuickInputStore::encode(const QList<QuickInputProfile>& profiles,
                                   const std::optional<QUuid>& selectedProfileID)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["schemaVersion"] = schemaVersion;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QuickInputProfile& profile : profiles)
        list.push_back(profile.toJSON());
    document["profiles"] = std::move(list);
    if (selectedProfileID)
        document["selectedProfileID"] = uuidText(*selectedProfileID).toStdString();
    const std::string text = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QuickInputStore::Loaded> QuickInputStore::decode(const QByteArray& bytes)
{
    const nlohmann::json document =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    const auto version = document.find("schemaVersion");
    const auto profiles = document.find("profiles");
    if (version == document.end() || !version->is_number_integer() || profiles == document.end()
        || !profiles->is_array())
        return std::nullopt;
    if (version->get<std::int64_t>() != schemaVersion)
        return std::nullopt;

    Loaded loaded;
    QSet<QUuid> seen;
    for (const nlohmann::json& element : *profiles) {
        std::optional<QuickInputProfile> profile = QuickInputProfile::fromJSON(element);
        if (!profile)
            return std::nullopt;
        if (seen.contains(profile->id))
            continue;
        seen.insert(profile->id);
        loaded.profiles.append(std::move(*profile));
    }
    const auto selected = document.find("selectedProfileID");
    if (selected != document.end() && !selected->is_null()) {
        if (!selected->is_string())
            return std::nullopt;
        const std::string& text = selected->get_ref<const std::string&>();
        const std::optional<QUuid> id = parseUUIDText(QString::fromUtf8(text.data(), qsizetype(text.size())));
        if (!id)
            return std::nullopt;
        if (seen.contains(*id))
            loaded.selectedProfileID = id;
    }
    return loaded;
}

QuickInputStore::Loaded QuickInputStore::load() const
{
    const std::optional<PlistValue> stored = m_defaults->object(key);
    if (!stored)
        return {};
    const QByteArray* bytes = stored->data();
    std::optional<Loaded> loaded = bytes ? decode(*bytes) : std::nullopt;
    if (!loaded) {
        qCWarning(quickInputLog).noquote() << "The stored Quick Input profiles cannot be read; they are set aside.";
        setAsideUnreadable(*stored);
        return {};
    }
    return std::move(*loaded);
}

std::expected<void, UserDefaults::WriteError> QuickInputStore::save(const QList<QuickInputProfile>& profiles,
                                                                     const std::optional<QUuid>& selectedProfileID) const
{
    const auto written = m_defaults->setData(key, encode(profiles, selectedProfileID));
    if (!written)
        qCWarning(quickInputLog).noquote() << key << written.error().message();
    return written;
}

void QuickInputStore::setAsideUnreadable(const PlistValue& stored) const
{
    if (m_defaults->contains(unreadableKey))
        return;
    if (const auto written = m_defaults->setObject(unreadableKey, stored); !written)
        qCWarning(quickInputLog).noquote() << unreadableKey << written.error().message();
}

} // namespace quorvel
