/*
 * Keeps the favourites as a JSON array in the user defaults, decoding and encoding the records
 * itself and leaving storage to SettingsListStore. The changing methods load the list, alter it
 * and save it whole, so two of them running at once could lose one change. Adding a URL or
 * changing one also refuses a URL that another favourite already has.
 */
#include "tools/deep-links/DeepLinkFavoriteStore.h"

#include "tools/deep-links/CanonicalText.h"
#include "tools/deep-links/DeepLinksLog.h"

#include "platform/SettingsListStore.h"
#include "platform/UUIDText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using Json = nlohmann::json;

// Needs a valid id and a text urlString; without either the record is refused as a whole.
std::optional<DeepLinkFavorite> decodeFavorite(const Json& record)
{
    // A record that is no object yields end() here, so the next test refuses it together with one
    // that lacks an id.
    const auto idText = record.is_object() ? record.find("id") : record.end();
    if (idText == record.end() || !idText->is_string())
        return std::nullopt;
    const std::optional<QUuid> id = parseUUIDText(idText->get_ref<const std::string&>());
    const std::optional<QString> urlString = JSONMember::string(record, "urlString");
    if (!id || !urlString)
        return std::nullopt;
    std::optional<QString> label;
    // A missing or null label means no label. One of another type, such as a number, refuses the
    // record, so the next save does not quietly drop what was stored there.
    if (const auto stored = record.find("label"); stored != record.end() && !stored->is_null()) {
        label = JSONMember::string(record, "label");
        if (!label)
            return std::nullopt;
    }
    return DeepLinkFavorite{*id, *urlString, label};
}

// One bad record must never hide or silently erase the user's list: it is kept aside.
SettingsListStore<QList<DeepLinkFavorite>> favoriteList(UserDefaults* defaults)
{
    return {defaults, DeepLinkFavoriteStore::key(),
            [](const Json& document) { return decodeJSONArray<DeepLinkFavorite>(document, &decodeFavorite); },
            UnreadableSetting::keptBeforeWrite, &deepLinksLog};
}

bool hasURL(const QList<DeepLinkFavorite>& favorites, const QString& urlString)
{
    return std::any_of(favorites.cbegin(), favorites.cend(), [&](const DeepLinkFavorite& favorite) {
        return canonicallyEqual(favorite.urlString, urlString);
    });
}

} // namespace

QList<DeepLinkFavorite> DeepLinkFavoriteStore::load() const
{
    return favoriteList(m_defaults).load().value_or(QList<DeepLinkFavorite>());
}

DeepLinkFavoriteStore::Read DeepLinkFavoriteStore::read() const
{
    // Goes through the same list as load(), but also passes on how many records were set aside, so
    // a caller can tell a short list from a damaged one.
    auto read = favoriteList(m_defaults).read();
    return {read.value.value_or(QList<DeepLinkFavorite>()), read.setAside};
}

void DeepLinkFavoriteStore::save(const QList<DeepLinkFavorite>& favorites) const
{
    // ordered_json writes the members in the order they are set, where plain json would sort them
    // by name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DeepLinkFavorite& favorite : favorites) {
        nlohmann::ordered_json record;
        record["id"] = uuidText(favorite.id).toStdString();
        record["urlString"] = favorite.urlString.toStdString();
        // Left out when there is none, which decodeFavorite reads back as no label.
        if (favorite.label)
            record["label"] = favorite.label->toStdString();
        list.push_back(std::move(record));
    }
    favoriteList(m_defaults).save(list);
}

bool DeepLinkFavoriteStore::add(const QString& urlString, const std::optional<QString>& label) const
{
    QList<DeepLinkFavorite> favorites = load();
    if (hasURL(favorites, urlString))
        return false;
    // The new favourite goes to the end, which keeps the order of addition. The URL is stored
    // untrimmed; only the label is cleaned.
    favorites.append(DeepLinkFavorite{QUuid::createUuid(), urlString, cleanedLabel(label)});
    save(favorites);
    return true;
}

void DeepLinkFavoriteStore::updateLabel(const QUuid& id, const std::optional<QString>& label) const
{
    QList<DeepLinkFavorite> favorites = load();
    const auto found = std::find_if(favorites.begin(), favorites.end(),
                                    [&](const DeepLinkFavorite& favorite) { return favorite.id == id; });
    if (found == favorites.end())
        return;
    found->label = cleanedLabel(label);
    save(favorites);
}

bool DeepLinkFavoriteStore::updateURL(const QUuid& id, const QString& urlString) const
{
    QList<DeepLinkFavorite> favorites = load();
    const auto found = std::find_if(favorites.begin(), favorites.end(),
                                    [&](const DeepLinkFavorite& favorite) { return favorite.id == id; });
    if (found == favorites.end())
        return false;
    // The favourite's own id is exempt, so saving it with an unchanged URL, or with another
    // spelling of the same one, succeeds.
    if (std::any_of(favorites.cbegin(), favorites.cend(), [&](const DeepLinkFavorite& other) {
            return other.id != id && canonicallyEqual(other.urlString, urlString);
        }))
        return false;
    found->urlString = urlString;
    save(favorites);
    return true;
}

void DeepLinkFavoriteStore::remove(const QUuid& id) const
{
    QList<DeepLinkFavorite> favorites = load();
    favorites.removeIf([&](const DeepLinkFavorite& favorite) { return favorite.id == id; });
    save(favorites);
}

std::optional<QString> DeepLinkFavoriteStore::cleanedLabel(const std::optional<QString>& label)
{
    if (!label)
        return std::nullopt;
    QString trimmed = label->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace quorvel
