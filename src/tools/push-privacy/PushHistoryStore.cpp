#include "tools/push-privacy/PushHistoryStore.h"

#include "tools/push-privacy/PushPrivacyLog.h"

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quorvel {

namespace {

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateMSecs = 978307200000;

double secondsSinceReferenceDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

std::optional<QDateTime> dateFromSecondsSinceReferenceDate(double seconds)
{
    const double msecs = std::round(seconds * 1000.0);
    // Beyond what a date can hold is unreadable data, not a date.
    if (!std::isfinite(msecs) || std::abs(msecs) > 1e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs) + referenceDateMSecs, Qt::UTC);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::optional<QString> stringMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The hyphenated 8-4-4-4-12 form, either letter case; braces and other spellings are not UUIDs here.
std::optional<QUuid> uuidFromText(const QString& text)
{
    static constexpr int groups[] = {8, 4, 4, 4, 12};
    if (text.size() != 36)
        return std::nullopt;
    qsizetype i = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && text.at(i++) != u'-')
            return std::nullopt;
        for (int k = 0; k < groups[g]; ++k, ++i) {
            const char16_t c = text.at(i).unicode();
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
                return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

// Texts are equal here as Unicode text: canonically equivalent spellings are the same payload.
bool canonicallyEqual(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

} // namespace

QByteArray PushHistoryStore::encode(const QList<PushHistoryEntry>& entries)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PushHistoryEntry& entry : entries) {
        nlohmann::ordered_json object;
        object["id"] = utf8(entry.id.toString(QUuid::WithoutBraces).toUpper());
        object["payload"] = utf8(entry.payload);
        object["bundleIdentifier"] = utf8(entry.bundleIdentifier);
        object["simulatorName"] = utf8(entry.simulatorName);
        object["sentAt"] = secondsSinceReferenceDate(entry.sentAt);
        list.push_back(std::move(object));
    }
    return QByteArray::fromStdString(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<QList<PushHistoryEntry>> PushHistoryStore::decode(const QByteArray& data)
{
    const auto json = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    QList<PushHistoryEntry> entries;
    entries.reserve(qsizetype(json.size()));
    for (const auto& element : json) {
        if (!element.is_object())
            return std::nullopt;
        const auto idText = stringMember(element, "id");
        const auto payload = stringMember(element, "payload");
        const auto bundleIdentifier = stringMember(element, "bundleIdentifier");
        const auto simulatorName = stringMember(element, "simulatorName");
        const auto sentAt = element.find("sentAt");
        if (!idText || !payload || !bundleIdentifier || !simulatorName || sentAt == element.end()
            || !sentAt->is_number())
            return std::nullopt;
        const auto id = uuidFromText(*idText);
        const auto date = dateFromSecondsSinceReferenceDate(sentAt->get<double>());
        if (!id || !date)
            return std::nullopt;
        entries.append({*id, *payload, *bundleIdentifier, *simulatorName, *date});
    }
    return entries;
}

QList<PushHistoryEntry> PushHistoryStore::load() const
{
    const auto stored = m_defaults->data(key);
    if (!stored || !*stored) {
        if (!stored)
            qCWarning(pushPrivacyLog) << "The recent push payloads are unreadable:" << stored.error().message();
        return {};
    }
    auto entries = decode(**stored);
    if (!entries) {
        // Left as it is: the next change of the list replaces it.
        qCWarning(pushPrivacyLog) << "The recent push payloads are unreadable; they read as none.";
        return {};
    }
    if (entries->size() > limit)
        entries->resize(limit);
    return *entries;
}

void PushHistoryStore::insert(const QString& payload, const QString& bundleIdentifier,
                              const QString& simulatorName) const
{
    QList<PushHistoryEntry> entries = load();
    entries.removeIf([&](const PushHistoryEntry& entry) {
        return canonicallyEqual(entry.payload, payload) && canonicallyEqual(entry.bundleIdentifier, bundleIdentifier);
    });
    entries.prepend({QUuid::createUuid(), payload, bundleIdentifier, simulatorName, QDateTime::currentDateTimeUtc()});
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
}

void PushHistoryStore::remove(const QUuid& id) const
{
    QList<PushHistoryEntry> entries = load();
    entries.removeIf([&](const PushHistoryEntry& entry) { return entry.id == id; });
    save(entries);
}

void PushHistoryStore::save(const QList<PushHistoryEntry>& entries) const
{
    // The defaults log a write that fails; the list in memory stays as the caller has it.
    m_defaults->setData(key, encode(entries));
}

void PushHistoryStore::clear() const
{
    m_defaults->remove(key);
}

} // namespace quorvel
