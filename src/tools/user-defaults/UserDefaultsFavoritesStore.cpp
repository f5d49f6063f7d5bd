/*
 * Keeps starred keys per app in one JSON document inside the settings. Both public methods start
 * by reading and decoding that document; a toggle then changes the decoded list, applies the
 * limits and writes the whole document back. Decoding is all or nothing, and a stored value that
 * fails it is set aside before an empty list is used in its place.
 */
#include "tools/user-defaults/UserDefaultsFavoritesStore.h"

#include "tools/user-defaults/UserDefaultsLog.h"

#include "platform/SettingsListStore.h"
#include "platform/StrictUtf8.h"
#include "platform/UserDefaults.h"
#include "simulator/CodePointOrder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// The apps in the document's order, each with its keys oldest first.
using Favorites = std::vector<std::pair<QString, QStringList>>;

QString fromJson(const std::string& text)
{
    // The length is passed explicitly, so a key containing a null character is not cut short.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<Favorites> decode(const QByteArray& bytes)
{
    if (!strictUtf8(bytes))
        return std::nullopt;
    // With exceptions off, malformed JSON comes back as a discarded value, which the next test
    // catches.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(
        bytes.constData(), bytes.constData() + bytes.size(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    const auto version = document.find("schemaVersion");
    const auto favorites = document.find("favorites");
    // The type is checked before the number is read, so a version written as 1.0 or "1" is refused
    // too.
    if (version == document.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1)
        return std::nullopt;
    if (favorites == document.end() || !favorites->is_object())
        return std::nullopt;
    Favorites apps;
    for (const auto& [bundleIdentifier, keys] : favorites->items()) {
        if (!keys.is_array())
            return std::nullopt;
        QStringList list;
        for (const auto& key : keys) {
            if (!key.is_string())
                return std::nullopt;
            list << fromJson(key.get_ref<const std::string&>());
        }
        apps.emplace_back(fromJson(bundleIdentifier), std::move(list));
    }
    // An empty favorites object gives an empty list, which is a success and not the same as
    // nullopt.
    return apps;
}

QByteArray encode(const Favorites& apps)
{
    nlohmann::ordered_json favorites = nlohmann::ordered_json::object();
    for (const auto& [bundleIdentifier, keys] : apps) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& key : keys)
            list.push_back(key.toStdString());
        favorites[bundleIdentifier.toStdString()] = std::move(list);
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["schemaVersion"] = 1;
    document["favorites"] = std::move(favorites);
    // Written without indentation. The replace handler substitutes invalid UTF-8, where the
    // default one would throw.
    const std::string text = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Favorites read(UserDefaults& defaults)
{
    const std::optional<PlistValue> stored = defaults.object(UserDefaultsFavoritesStore::key);
    if (!stored)
        return {};
    if (const QByteArray* bytes = stored->data())
        if (auto apps = decode(*bytes))
            return std::move(*apps);
    // Reached when the value is not data or does not decode. It must happen before returning, as
    // the caller may go on to overwrite the key.
    SetAsideValues(&defaults, UserDefaultsFavoritesStore::key, &userDefaultsLog).keepWhole(*stored);
    return {};
}

QSet<QString> setOf(const QStringList& keys)
{
    return QSet<QString>(keys.cbegin(), keys.cend());
}

} // namespace

QSet<QString> UserDefaultsFavoritesStore::favorites(const QString& bundleIdentifier) const
{
    const Favorites apps = read(*m_defaults);
    for (const auto& [app, keys] : apps)
        if (app == bundleIdentifier)
            return setOf(keys);
    return {};
}

QSet<QString> UserDefaultsFavoritesStore::toggle(const QString& key, const QString& bundleIdentifier) const
{
    Favorites apps = read(*m_defaults);
    auto entry = std::find_if(apps.begin(), apps.end(), [&](const auto& app) { return app.first == bundleIdentifier; });
    QStringList keys = entry == apps.end() ? QStringList() : entry->second;
    if (const qsizetype found = keys.indexOf(key); found >= 0) {
        keys.removeAt(found);
    } else {
        keys << key;
        // The new key is last, so cutting from the front spares it: 201 keys lose one, and a
        // stored list of 250 would become 251 and lose 51.
        if (keys.size() > keysPerApp)
            keys.remove(0, keys.size() - keysPerApp);
    }
    // An app without keys is dropped, so it takes no place under the app limit.
    if (keys.isEmpty()) {
        if (entry != apps.end())
            apps.erase(entry);
    } else if (entry != apps.end()) {
        entry->second = keys;
    } else {
        apps.emplace_back(bundleIdentifier, keys);
    }

    if (qsizetype(apps.size()) > appLimit) {
        QStringList order;
        for (const auto& app : apps)
            order << app.first;
        // The identifiers are sorted in a list of their own, which leaves the document's order
        // alone and stays valid while apps are erased.
        std::sort(order.begin(), order.end(), lessByCodePoint);
        for (const QString& app : std::as_const(order)) {
            if (qsizetype(apps.size()) <= appLimit)
                break;
            // The app just toggled is passed over, or its change could be lost at once.
            if (app == bundleIdentifier)
                continue;
            apps.erase(std::find_if(apps.begin(), apps.end(), [&](const auto& candidate) { return candidate.first == app; }));
        }
    }

    // A failed write is only logged; the set returned below still includes the change, while the
    // next call reads whatever is stored.
    if (const auto written = m_defaults->setData(UserDefaultsFavoritesStore::key, encode(apps)); !written)
        qCWarning(userDefaultsLog).noquote() << UserDefaultsFavoritesStore::key << written.error().message();
    return setOf(keys);
}

} // namespace quorvel
