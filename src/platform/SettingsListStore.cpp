/*
 * Reads and writes one JSON value under a settings key, and copies what could not be read to
 * numbered keys beside it. The slot fetches the bytes, checks and parses them, and passes
 * unreadable values to a SetAsideValues built on the same settings, key and log. That class
 * compares with the copies already there before it writes, so meeting the same bad value again
 * adds nothing. The stored value is fetched anew for each set-aside, which therefore has to run
 * before a write or removal replaces it. The helpers at the end answer typed members of a JSON
 * object, or nothing.
 */
#include "platform/SettingsListStore.h"

#include "platform/JSONFileStore.h"
#include "platform/StrictUtf8.h"
#include "platform/UUIDText.h"

#include <algorithm>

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
    // Bytes that fail the UTF-8 check never reach the JSON parser.
    if (!strictUtf8(bytes))
        return std::nullopt;
    return JSONFileStore::parse(bytes);
}

SetAsideValues::Kept SettingsJSONSlot::keepUnreadable(const std::vector<nlohmann::json>* entries) const
{
    // Fetched as a value of any kind, not as data, so one stored with the wrong type can be set
    // aside too. The rule is not looked at here; the callers decide by it.
    const std::optional<PlistValue> stored = m_defaults->object(m_key);
    if (!stored)
        return {};
    const SetAsideValues copies(m_defaults, m_key, m_log);
    if (entries)
        return copies.keepEntries(*stored, *entries);
    return copies.keepWhole(*stored);
}

void SettingsJSONSlot::logSetAside(const SetAsideValues::Kept& kept) const
{
    qCWarning(m_log).noquote() << QStringLiteral("%1 holds entries that cannot be read (%2); they are kept in %3")
                                      .arg(m_key)
                                      .arg(kept.entries)
                                      .arg(kept.key);
}

UserDefaults::Written SettingsJSONSlot::writeBytes(const QByteArray& bytes) const
{
    // The failure is logged here and still returned, so a caller can react without logging it
    // again.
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

QString SetAsideValues::copyKey(const QString& key, int number)
{
    return number <= 1 ? key + QStringLiteral(".unreadable") : key + QStringLiteral(".unreadable-%1").arg(number);
}

QStringList SetAsideValues::copyKeys() const
{
    QStringList keys;
    // Stops at the first free number, so the keys found run from 1 without a gap.
    for (int number = 1; m_defaults->contains(copyKey(m_key, number)); ++number)
        keys << copyKey(m_key, number);
    return keys;
}

bool SetAsideValues::write(const QString& key, const PlistValue& value) const
{
    // The settings keep a value they could not write to disk and write it with the next change.
    if (const auto written = m_defaults->setObject(key, value); !written && !m_defaults->contains(key)) {
        qCWarning(m_log).noquote() << key << written.error().message();
        return false;
    }
    return true;
}

SetAsideValues::Kept SetAsideValues::keepNew(const PlistValue& stored, qsizetype entries) const
{
    // Since the keys found have no gap, their count plus one is the first free number: after two
    // copies comes "-3", and no copy is overwritten.
    const QString key = copyKey(m_key, int(copyKeys().size()) + 1);
    return write(key, stored) ? Kept{entries, key} : Kept{};
}

SetAsideValues::Kept SetAsideValues::keepWhole(const PlistValue& stored) const
{
    // An equal copy means nothing new is lost, and the empty answer (0 entries) tells the caller
    // so.
    for (const QString& key : copyKeys())
        if (m_defaults->object(key) == stored)
            return {};
    return keepNew(stored, 1);
}

SetAsideValues::Kept SetAsideValues::keepEntries(const PlistValue& stored,
                                                 const std::vector<nlohmann::json>& entries) const
{
    const QStringList keys = copyKeys();
    // The first copy takes the whole stored list, readable entries included, but the count names
    // only the unreadable ones: with 2 bad entries among 5, the copy holds 5 and the answer says
    // 2.
    if (keys.isEmpty())
        return keepNew(stored, qsizetype(entries.size()));

    // The copies that are readable lists: the first takes what is new, all of them tell what is.
    std::optional<QString> target;
    nlohmann::json list;
    std::vector<nlohmann::json> held;
    for (const QString& key : keys) {
        const std::optional<PlistValue> copy = m_defaults->object(key);
        // A copy equal to the stored value holds all of its entries, whatever the other copies
        // contain.
        if (copy == stored)
            return {};
        const QByteArray* bytes = copy ? copy->data() : nullptr;
        std::optional<nlohmann::json> document = bytes ? SettingsJSONSlot::parse(*bytes) : std::nullopt;
        // A copy that is no JSON list is passed over: it is neither searched for entries nor added
        // to.
        if (!document || !document->is_array())
            continue;
        // The entries are copied before the document may be moved into `list` below.
        held.insert(held.end(), document->begin(), document->end());
        if (!target) {
            target = key;
            list = std::move(*document);
        }
    }
    std::vector<nlohmann::json> added;
    // Compared by JSON value with what the copies hold, not with each other, so two equal new
    // entries are both added.
    for (const nlohmann::json& entry : entries)
        if (std::find(held.begin(), held.end(), entry) == held.end())
            added.push_back(entry);
    if (added.empty())
        return {};
    // With no list to add to, the whole stored value becomes the next copy; the count is still
    // that of the new entries.
    if (!target)
        return keepNew(stored, qsizetype(added.size()));
    for (nlohmann::json& entry : added)
        list.push_back(entry);
    // With the replace handler, a string that is not valid UTF-8 gets replacement characters
    // instead of making dump throw.
    const QByteArray bytes =
        QByteArray::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return write(*target, PlistValue(bytes)) ? Kept{qsizetype(added.size()), *target} : Kept{};
}

QString setAsideEntriesText(qsizetype count, const QString& one, const QString& many)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 %1 could not be read and was set aside.").arg(one)
                      : QStringLiteral("%1 %2 could not be read and were set aside.").arg(count).arg(many);
}

namespace JSONMember {

// The pointer leads into `object`, so it is good only while that object lives and is not changed.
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
    // Passing the size keeps text after an embedded zero character.
    const auto& text = value->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    // Integers pass as well: a stored 3 answers 3.0.
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    // The kind decides, not the value: a number written 3.0 is parsed as floating point and
    // answers nothing.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // An unsigned value above INT64_MAX has no signed counterpart and would come out negative, so
    // it answers nothing.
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
