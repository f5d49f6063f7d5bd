#include "tools/deep-links/DeepLinkFavoriteStore.h"

#include "tools/deep-links/CanonicalText.h"
#include "tools/deep-links/DeepLinksLog.h"
#include "tools/deep-links/StoredURLList.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using Json = nlohmann::json;

// Every record must decode, or the list does not.
std::optional<QList<DeepLinkFavorite>> decodeFavorites(const UserDefaults& defaults)
{
    const std::optional<Json> array = StoredURLList::readArray(defaults, DeepLinkFavoriteStore::key());
    if (!array)
        return std::nullopt;
    QList<DeepLinkFavorite> favorites;
    for (const Json& record : *array) {
        if (!record.is_object())
            return std::nullopt;
        const auto idText = record.find("id");
        if (idText == record.end() || !idText->is_string())
            return std::nullopt;
        const std::optional<QUuid> id = StoredURLList::parseUUID(idText->get_ref<const std::string&>());
        const std::optional<QString> urlString = StoredURLList::stringMember(record, "urlString");
        if (!id || !urlString)
            return std::nullopt;
        std::optional<QString> label;
        if (const auto stored = record.find("label"); stored != record.end() && !stored->is_null()) {
            label = StoredURLList::stringMember(record, "label");
            if (!label)
                return std::nullopt;
        }
        favorites.append(DeepLinkFavorite{*id, *urlString, label});
    }
    return favorites;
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
    return decodeFavorites(*m_defaults).value_or(QList<DeepLinkFavorite>());
}

void DeepLinkFavoriteStore::save(const QList<DeepLinkFavorite>& favorites) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DeepLinkFavorite& favorite : favorites) {
        nlohmann::ordered_json record;
        record["id"] = StoredURLList::uuidText(favorite.id).toStdString();
        record["urlString"] = favorite.urlString.toStdString();
        if (favorite.label)
            record["label"] = favorite.label->toStdString();
        list.push_back(std::move(record));
    }
    const QByteArray bytes = StoredURLList::encode(list);
    keepUnreadableValue();
    StoredURLList::write(*m_defaults, key(), bytes);
}

void DeepLinkFavoriteStore::keepUnreadableValue() const
{
    const std::optional<PlistValue> stored = m_defaults->object(key());
    if (!stored || decodeFavorites(*m_defaults) || m_defaults->contains(unreadableKey()))
        return;
    if (const auto written = m_defaults->setObject(unreadableKey(), *stored); !written)
        qCWarning(deepLinksLog).noquote() << unreadableKey() << written.error().message();
}

bool DeepLinkFavoriteStore::add(const QString& urlString, const std::optional<QString>& label) const
{
    QList<DeepLinkFavorite> favorites = load();
    if (hasURL(favorites, urlString))
        return false;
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
