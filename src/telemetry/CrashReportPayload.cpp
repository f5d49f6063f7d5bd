/*
 * Converts a crash report to and from JSON and decides whether it may be sent. fromJSON checks
 * only structure and types, so a decoded payload can still break the content rules; validatedBody
 * applies those and yields the bytes to send. Both validatedBody and readableJSON start from
 * toJSON, so the preview and the sent body hold the same members and differ only in white space.
 * Failures come back as an empty optional, without saying which rule was broken.
 */
#include "telemetry/CrashReportPayload.h"

#include "telemetry/CrashReportBuilder.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

// 1 to 64 characters of letters, digits and . _ + - < >.
bool isBodyText(const QString& text)
{
    // The size counts UTF-16 units, but as only ASCII passes the loop below, an accepted text is
    // also at most 64 bytes in the body.
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text) {
        // Comparing code units with fixed ASCII ranges refuses letters such as é, which a Unicode
        // letter test would let through. None of the accepted characters needs escaping in JSON.
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '_' || u == '+' || u == '-' || u == '<' || u == '>';
        if (!ok)
            return false;
    }
    return true;
}

// The strict handler makes dump throw on invalid UTF-8 instead of replacing or skipping bytes, and
// the catch turns that into no result. An indent of -1 gives one compact line.
std::optional<std::string> dumped(const nlohmann::json& value, int indent)
{
    try {
        return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Reads an integer without letting it wrap or be cut. For int, 3000000000 is refused because it
// exceeds 2147483647, and 1.0 is refused because the parser holds it as a floating-point number.
template <typename T>
std::optional<T> integerMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // The parser stores non-negative integers as unsigned. They are compared before any signed
    // conversion, since 18446744073709551615 read as a signed 64-bit value would turn into -1 and
    // pass for int.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(value);
    }
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(value);
}

std::optional<QString> stringMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString sha256HexString(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

nlohmann::json CrashReportPayload::toJSON() const
{
    // Starting from array() writes an empty frame list as [], where a default value would be null
    // and fromJSON would refuse it.
    nlohmann::json frameList = nlohmann::json::array();
    for (const Frame& frame : frames)
        frameList.push_back({{"image", frame.image.toStdString()}, {"offset", frame.offset}, {"in_app", frame.inApp}});
    nlohmann::json object{
        {"schema_version", schemaVersion},
        {"kind", kind.toStdString()},
        {"app_version", appVersion.toStdString()},
        {"app_build", appBuild.toStdString()},
        {"os_major", osMajor},
        {"os_minor", osMinor},
        {"arch", arch.toStdString()},
        {"occurred_at", occurredAt},
        {"exception_type", exceptionType.toStdString()},
        {"signal", signal.toStdString()},
        {"termination", termination.toStdString()},
        {"frames", std::move(frameList)},
        {"signature", signature.toStdString()},
    };
    // An absent name leaves the key out altogether; a null in its place would make fromJSON reject
    // the report.
    if (exceptionName)
        object["exception_name"] = exceptionName->toStdString();
    return object;
}

// Decoding is all or nothing: one missing member or one bad frame rejects the report. Unknown
// members are ignored and do not survive a later toJSON. A schema_version of 2 or an empty frames
// array still decodes here and is turned away by validatedBody.
std::optional<CrashReportPayload> CrashReportPayload::fromJSON(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    CrashReportPayload payload;
    const auto schemaVersion = integerMember<int>(json, "schema_version");
    const auto kind = stringMember(json, "kind");
    const auto appVersion = stringMember(json, "app_version");
    const auto appBuild = stringMember(json, "app_build");
    const auto osMajor = integerMember<int>(json, "os_major");
    const auto osMinor = integerMember<int>(json, "os_minor");
    const auto arch = stringMember(json, "arch");
    const auto occurredAt = integerMember<qint64>(json, "occurred_at");
    const auto exceptionType = stringMember(json, "exception_type");
    const auto signal = stringMember(json, "signal");
    const auto termination = stringMember(json, "termination");
    const auto signature = stringMember(json, "signature");
    if (!schemaVersion || !kind || !appVersion || !appBuild || !osMajor || !osMinor || !arch || !occurredAt
        || !exceptionType || !signal || !termination || !signature)
        return std::nullopt;
    const auto name = json.find("exception_name");
    if (name != json.end()) {
        if (!name->is_string())
            return std::nullopt;
        payload.exceptionName = QString::fromStdString(name->get<std::string>());
    }
    const auto frames = json.find("frames");
    if (frames == json.end() || !frames->is_array())
        return std::nullopt;
    for (const nlohmann::json& element : *frames) {
        if (!element.is_object())
            return std::nullopt;
        const auto image = stringMember(element, "image");
        const auto offset = integerMember<qint64>(element, "offset");
        const auto inApp = element.find("in_app");
        if (!image || !offset || inApp == element.end() || !inApp->is_boolean())
            return std::nullopt;
        payload.frames.push_back({.image = *image, .offset = *offset, .inApp = inApp->get<bool>()});
    }
    payload.schemaVersion = *schemaVersion;
    payload.kind = *kind;
    payload.appVersion = *appVersion;
    payload.appBuild = *appBuild;
    payload.osMajor = *osMajor;
    payload.osMinor = *osMinor;
    payload.arch = *arch;
    payload.occurredAt = *occurredAt;
    payload.exceptionType = *exceptionType;
    payload.signal = *signal;
    payload.termination = *termination;
    payload.signature = *signature;
    return payload;
}

std::optional<QByteArray> CrashReportPayload::validatedBody(qsizetype maxBytes) const
{
    // Between 1 and 32 frames are accepted, and only schema version 1.
    if (schemaVersion != 1 || frames.empty() || frames.size() > 32)
        return std::nullopt;
    for (const QString* text : {&kind, &appVersion, &appBuild, &arch, &exceptionType, &signal, &termination, &signature})
        if (!isBodyText(*text))
            return std::nullopt;
    if (exceptionName && !isBodyText(*exceptionName))
        return std::nullopt;
    for (const Frame& frame : frames)
        if (!isBodyText(frame.image))
            return std::nullopt;
    // The signature is computed again from the fields it covers, so a report whose frames, signal
    // or exception were changed without it is refused.
    if (CrashReportBuilder::signature(exceptionType, signal, exceptionName, frames) != signature)
        return std::nullopt;
    const std::optional<std::string> body = dumped(toJSON(), -1);
    // The limit counts encoded bytes and is inclusive: with maxBytes 4096, a body of 4096 bytes
    // passes and one of 4097 does not.
    if (!body || static_cast<qsizetype>(body->size()) > maxBytes)
        return std::nullopt;
    return QByteArray::fromStdString(*body);
}

std::optional<QString> CrashReportPayload::readableJSON() const
{
    // No content rule is applied, so a report that validatedBody refuses can still be displayed.
    const std::optional<std::string> text = dumped(toJSON(), 2);
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace quorvel
