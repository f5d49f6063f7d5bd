/*
 * Converts profiles and selection to a JSON document and back, and moves its bytes to and from the
 * user defaults through a SettingsListStore. load() and decode() both end in decodeDocument(),
 * which tells two kinds of trouble apart: a fault in the document's frame rejects it whole, a
 * fault in one profile leaves out just that one.
 */
#include "tools/quick-input/QuickInputStore.h"

#include "tools/quick-input/QuickInputLog.h"
#include "platform/SettingsListStore.h"
#include "platform/UUIDText.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace quorvel {

QByteArray QuickInputStore::encode(const QList<QuickInputProfile>& profiles,
                                   const std::optional<QUuid>& selectedProfileID)
{
    // The ordered type keeps members in the order they are added, so equal input gives equal
    // bytes.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["schemaVersion"] = schemaVersion;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QuickInputProfile& profile : profiles)
        list.push_back(profile.toJSON());
    document["profiles"] = std::move(list);
    // Without a selection the member is missing; decodeDocument() reads missing and null alike.
    if (selectedProfileID)
        document["selectedProfileID"] = uuidText(*selectedProfileID).toStdString();
    return SettingsJSONSlot::encode(document);
}

namespace {

// Declared ahead because profileDocument() takes its address.
std::optional<DecodedSetting<QuickInputStore::Loaded>> decodeDocument(const nlohmann::json& document);

// Set aside as soon as it is found unreadable, so that the next save cannot lose it.
SettingsListStore<QuickInputStore::Loaded> profileDocument(UserDefaults* defaults)
{
    return {defaults, QuickInputStore::key, &decodeDocument, UnreadableSetting::keptWhenRead, &quickInputLog};
}

std::optional<DecodedSetting<QuickInputStore::Loaded>> decodeDocument(const nlohmann::json& document)
{
    if (!document.is_object())
        return std::nullopt;
    const auto version = document.find("schemaVersion");
    const auto profiles = document.find("profiles");
    if (version == document.end() || !version->is_number_integer() || profiles == document.end()
        || !profiles->is_array())
        return std::nullopt;
    // Compared at 64 bits: cut to 32 bits, 4294967297 would become 1 and pass for the current
    // version.
    if (version->get<std::int64_t>() != QuickInputStore::schemaVersion)
        return std::nullopt;

    DecodedSetting<QuickInputStore::Loaded> decoded;
    QuickInputStore::Loaded& loaded = decoded.value;
    QSet<QUuid> seen;
    for (const nlohmann::json& element : *profiles) {
        std::optional<QuickInputProfile> profile = QuickInputProfile::fromJSON(element);
        if (!profile) {
            decoded.leaveOut(element);
            continue;
        }
        // A repeated id is skipped without leaveOut(), so it is not counted among the unreadable
        // profiles.
        if (seen.contains(profile->id))
            continue;
        seen.insert(profile->id);
        loaded.profiles.append(std::move(*profile));
    }
    const auto selected = document.find("selectedProfileID");
    if (selected != document.end() && !selected->is_null()) {
        // A selection that is not a string or not a UUID rejects the document. A well-formed id
        // that names none of the kept profiles is merely dropped, and the profiles still load.
        if (!selected->is_string())
            return std::nullopt;
        const std::string& text = selected->get_ref<const std::string&>();
        const std::optional<QUuid> id = parseUUIDText(QString::fromUtf8(text.data(), qsizetype(text.size())));
        if (!id)
            return std::nullopt;
        if (seen.contains(*id))
            loaded.selectedProfileID = id;
    }
    return decoded;
}

} // namespace

std::optional<QuickInputStore::Loaded> QuickInputStore::decode(const QByteArray& bytes)
{
    // Works on the given bytes alone, so no defaults are needed.
    return profileDocument(nullptr).decode(bytes);
}

QuickInputStore::Loaded QuickInputStore::load() const
{
    const auto document = profileDocument(m_defaults);
    auto read = document.read();
    // No value means either nothing stored, which is normal and stays silent, or something
    // unreadable, which is logged.
    if (!read.value) {
        if (document.hasStoredValue())
            qCWarning(quickInputLog).noquote() << "The stored Quick Input profiles cannot be read; they are set aside.";
        return {};
    }
    // decodeDocument() does not set this count; it comes from the result of the read.
    read.value->setAsideProfiles = read.setAside;
    return std::move(*read.value);
}

std::expected<void, UserDefaults::WriteError> QuickInputStore::save(const QList<QuickInputProfile>& profiles,
                                                                     const std::optional<QUuid>& selectedProfileID) const
{
    return profileDocument(m_defaults).saveBytes(encode(profiles, selectedProfileID));
}

} // namespace quorvel
