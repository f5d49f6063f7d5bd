/*
 * Turns a stored crash report into JSON and back, and gives the enums the texts they are stored
 * under. Bytes go through decode to fromJSON, which accepts a report whole or not at all; toJSON
 * writes the same seven keys that fromJSON asks for. Dates are read as seconds since 1970, with
 * fractions, and enum texts are read back through the same rawValue that writes them, so the two
 * directions can't drift apart.
 */
#include "telemetry/PendingCrashReport.h"

#include "platform/JSONFile.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

std::optional<QDateTime> dateMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double seconds = it->get<double>();
    // The limit keeps seconds * 1000 within 1e16, well inside a qint64 (about 9.2e18). Without it
    // llround could get a number it can't represent, and its result would be unspecified.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e13)
        return std::nullopt;
    // Rounded, not cut off: a decimal fraction is seldom exact in binary, and a product just below
    // a whole millisecond would lose that millisecond.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

std::optional<int> intMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    // A number written as 3.0 is held as floating point and refused, though its value is whole.
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // The parser holds non-negative integers as unsigned. They are compared as such, because one
    // above the signed 64-bit range could turn negative when read as signed and pass the check
    // below. 2147483647 is accepted, 2147483648 gives none.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                   ? std::nullopt
                   : std::optional<int>(static_cast<int>(it->get<std::uint64_t>()));
    const std::int64_t value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

QString rawValue(PreviousTermination value)
{
    switch (value) {
    case PreviousTermination::none: return QStringLiteral("none");
    case PreviousTermination::clean: return QStringLiteral("clean");
    case PreviousTermination::unexpected: return QStringLiteral("unexpected");
    case PreviousTermination::crashed: return QStringLiteral("crashed");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new enumerator has no text.
    return {};
}

QString rawValue(PendingCrashReport::Disposition value)
{
    switch (value) {
    case PendingCrashReport::Disposition::automatic: return QStringLiteral("automatic");
    case PendingCrashReport::Disposition::ask: return QStringLiteral("ask");
    case PendingCrashReport::Disposition::approved: return QStringLiteral("approved");
    }
    return {};
}

std::optional<PendingCrashReport::Disposition> pendingDispositionFromRawValue(const QString& text)
{
    // A disposition added to the enum must be added here too; otherwise toJSON would write it and
    // fromJSON would refuse the report.
    for (auto value : {PendingCrashReport::Disposition::automatic, PendingCrashReport::Disposition::ask,
                       PendingCrashReport::Disposition::approved})
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}

bool isReportKey(const QString& key)
{
    if (key.size() != 32)
        return false;
    for (const QChar c : key)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

nlohmann::json PendingCrashReport::toJSON() const
{
    return nlohmann::json{
        {"key", key.toStdString()},
        {"payload", payload.toJSON()},
        {"crashDate", jsonSecondsSince1970(crashDate)},
        {"disposition", rawValue(disposition).toStdString()},
        {"attempts", attempts},
        {"prompts", prompts},
        {"createdAt", jsonSecondsSince1970(createdAt)},
    };
}

std::optional<PendingCrashReport> PendingCrashReport::fromJSON(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto key = json.find("key");
    const auto payload = json.find("payload");
    const auto disposition = json.find("disposition");
    // The types are checked first because get<std::string> throws on any other type. The payload's
    // own shape is left to CrashReportPayload::fromJSON.
    if (key == json.end() || !key->is_string() || payload == json.end() || disposition == json.end()
        || !disposition->is_string())
        return std::nullopt;
    const auto decodedPayload = CrashReportPayload::fromJSON(*payload);
    const auto decodedDisposition = pendingDispositionFromRawValue(QString::fromStdString(disposition->get<std::string>()));
    const auto crashDate = dateMember(json, "crashDate");
    const auto createdAt = dateMember(json, "createdAt");
    const auto attempts = intMember(json, "attempts");
    const auto prompts = intMember(json, "prompts");
    if (!decodedPayload || !decodedDisposition || !crashDate || !createdAt || !attempts || !prompts)
        return std::nullopt;
    return PendingCrashReport{
        .key = QString::fromStdString(key->get<std::string>()),
        .payload = *decodedPayload,
        .crashDate = *crashDate,
        .disposition = *decodedDisposition,
        .attempts = *attempts,
        .prompts = *prompts,
        .createdAt = *createdAt,
    };
}

std::optional<PendingCrashReport> PendingCrashReport::decode(const QByteArray& bytes)
{
    // The last argument turns parse exceptions off: damaged or empty text gives a discarded value,
    // which becomes none.
    const nlohmann::json json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return fromJSON(json);
}

} // namespace quorvel
