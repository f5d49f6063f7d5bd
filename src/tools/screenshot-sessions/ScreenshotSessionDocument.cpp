/*
 * Turns a session into the bytes of its JSON document and back. encode() builds the object member
 * by member, leaves out absent optionals and dumps it. decode() parses the bytes without
 * exceptions, then passes every member through a small typed reader that throws Unreadable at the
 * first thing it cannot accept. decode() catches that and returns its text as the reason, so
 * callers deal with a result and not with the exception. The key names written in the encoders and
 * read in the decoders must stay the same.
 */
#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace quorvel::ScreenshotSessionDocument {

namespace {

using nlohmann::json;

// A reading failure: the member and what was wrong with it.
struct Unreadable {
    // A finished sentence that decode() returns as it is, for example "endedAt is not a number".
    QString reason;
};

// The keys are plain ASCII literals, for which the Latin-1 reading is exact.
QString keyText(const char* key)
{
    return QString::fromLatin1(key);
}

// The result refers into the parsed document, so it is valid only while that document lives.
const json& member(const json& object, const char* key)
{
    const auto found = object.find(key);
    // An explicit null counts as missing: {"id": null} and {} both give "id is missing".
    if (found == object.end() || found->is_null())
        throw Unreadable{keyText(key) + QStringLiteral(" is missing")};
    return *found;
}

// Absent when the member is missing or null.
const json* optionalMember(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// get_ref reads the text in place instead of copying it, and requires the type check before it.
QString string(const json& value, const char* key)
{
    if (!value.is_string())
        throw Unreadable{keyText(key) + QStringLiteral(" is not a string")};
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Takes whole and fractional JSON numbers alike, so 5 and 5.0 both give 5.0.
double number(const json& value, const char* key)
{
    if (!value.is_number())
        throw Unreadable{keyText(key) + QStringLiteral(" is not a number")};
    // A number too large for a double reads as infinity, which no time is.
    const double real = value.get<double>();
    if (!std::isfinite(real))
        throw Unreadable{keyText(key) + QStringLiteral(" is out of range")};
    return real;
}

std::int64_t integer(const json& value, const char* key)
{
    // The parser stores a number without a minus sign as unsigned, and is_number_integer() is true
    // for that kind too. Only negative numbers from a parsed text therefore take this branch.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // 9223372036854775807 still fits; 9223372036854775808 does not and falls through to the
        // throw at the end.
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(unsignedValue);
    } else if (value.is_number_float()) {
        // 5.0 is a whole number; 5.5 and what no 64-bit integer holds are not.
        const double real = value.get<double>();
        // The upper bound is strict because 2^63 is itself a double but one more than the largest
        // 64-bit integer, while -2^63 fits exactly. The range is tested before the cast, as
        // casting a double outside it is undefined.
        if (std::isfinite(real) && std::trunc(real) == real && real >= -9223372036854775808.0
            && real < 9223372036854775808.0)
            return static_cast<std::int64_t>(real);
    }
    throw Unreadable{keyText(key) + QStringLiteral(" is not a whole number")};
}

bool boolean(const json& value, const char* key)
{
    if (!value.is_boolean())
        throw Unreadable{keyText(key) + QStringLiteral(" is not true or false")};
    return value.get<bool>();
}

// Read as a string first, so a number here is reported as "is not a string" and only a malformed
// text as "is not a UUID".
QUuid uuid(const json& value, const char* key)
{
    const auto id = uuidFromCanonicalText(string(value, key));
    if (!id)
        throw Unreadable{keyText(key) + QStringLiteral(" is not a UUID")};
    return *id;
}

// T follows from the conversion function passed in, so one reader serves the capture mode, the
// speed and the capture reason.
template <typename T>
T raw(const json& value, const char* key, std::optional<T> (*fromRaw)(const QString&))
{
    const auto decoded = fromRaw(string(value, key));
    if (!decoded)
        throw Unreadable{keyText(key) + QStringLiteral(" names no known case")};
    return *decoded;
}

// Hands its argument back, so the check can wrap a member() call, as decode() does for the device.
const json& object(const json& value, const char* key)
{
    if (!value.is_object())
        throw Unreadable{keyText(key) + QStringLiteral(" is not an object")};
    return value;
}

// Members are read one after another and the first unreadable one decides the reason: with a bad
// fileName and a bad id, only fileName is named.
ScreenshotSessionCapture decodeCapture(const json& value)
{
    object(value, "captures");
    ScreenshotSessionCapture capture;
    capture.capturedAt = {number(member(value, "capturedAt"), "capturedAt")};
    // An empty string is kept as a name here; only a missing or null member leaves displayName
    // unset.
    if (const json* name = optionalMember(value, "displayName"))
        capture.displayName = string(*name, "displayName");
    capture.fileName = string(member(value, "fileName"), "fileName");
    // The name is joined to the captures folder: it must stay inside it.
    if (!isPlainFileName(capture.fileName))
        throw Unreadable{QStringLiteral("fileName is not a plain file name")};
    capture.id = uuid(member(value, "id"), "id");
    capture.perceptualFingerprint = string(member(value, "perceptualFingerprint"), "perceptualFingerprint");
    capture.pixelHeight = integer(member(value, "pixelHeight"), "pixelHeight");
    capture.pixelWidth = integer(member(value, "pixelWidth"), "pixelWidth");
    capture.reason = raw(member(value, "reason"), "reason", &captureReasonFromRawValue);
    capture.sequence = integer(member(value, "sequence"), "sequence");
    return capture;
}

// Writes each member that decodeCapture() requires; displayName alone may be left out.
json encodeCapture(const ScreenshotSessionCapture& capture)
{
    json value = json::object();
    value["capturedAt"] = capture.capturedAt.secondsSinceReferenceDate;
    if (capture.displayName)
        value["displayName"] = capture.displayName->toStdString();
    value["fileName"] = capture.fileName.toStdString();
    value["id"] = canonicalUUIDText(capture.id).toStdString();
    value["perceptualFingerprint"] = capture.perceptualFingerprint.toStdString();
    value["pixelHeight"] = capture.pixelHeight;
    value["pixelWidth"] = capture.pixelWidth;
    value["reason"] = rawValue(capture.reason).toStdString();
    value["sequence"] = capture.sequence;
    return value;
}

} // namespace

QByteArray encode(const ScreenshotSession& session)
{
    // nlohmann::json keeps object members sorted by key.
    json document = json::object();
    document["captureMode"] = rawValue(session.captureMode).toStdString();
    if (session.captureSpeed)
        document["captureSpeed"] = rawValue(*session.captureSpeed).toStdString();
    // Made an array from the start: a default json value is null, and a session without captures
    // would then be written as null, which decode() reports as missing.
    json captures = json::array();
    for (const ScreenshotSessionCapture& capture : session.captures)
        captures.push_back(encodeCapture(capture));
    document["captures"] = std::move(captures);
    document["createdAt"] = session.createdAt.secondsSinceReferenceDate;
    // A braced list of pairs that each start with a string becomes a JSON object, here {"name": …,
    // "udid": …}.
    document["device"] = {{"name", session.device.name.toStdString()}, {"udid", session.device.udid.toStdString()}};
    if (session.endedAt)
        document["endedAt"] = session.endedAt->secondsSinceReferenceDate;
    document["id"] = canonicalUUIDText(session.id).toStdString();
    document["schemaVersion"] = session.schemaVersion;
    document["wasInterrupted"] = session.wasInterrupted;
    // Texts hold valid UTF-16, so their UTF-8 is valid and dump cannot throw.
    return QByteArray::fromStdString(document.dump(2)) + '\n';
}

std::expected<ScreenshotSession, QString> decode(const QByteArray& bytes)
{
    // The last argument turns parse exceptions off; a syntax error gives a discarded value
    // instead.
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded())
        return std::unexpected(QStringLiteral("the document is not JSON"));
    if (!document.is_object())
        return std::unexpected(QStringLiteral("the document is not a JSON object"));
    // The readers check a value's type before they take it, so a wrong type ends as Unreadable and
    // not as an exception of the JSON library.
    try {
        ScreenshotSession session;
        session.captureMode = raw(member(document, "captureMode"), "captureMode", &captureModeFromRawValue);
        if (const json* speed = optionalMember(document, "captureSpeed"))
            session.captureSpeed = raw(*speed, "captureSpeed", &captureSpeedFromRawValue);
        const json& captures = member(document, "captures");
        if (!captures.is_array())
            throw Unreadable{QStringLiteral("captures is not an array")};
        // The array's order becomes the order of the session's captures, from which the gallery
        // and the export derive their numbers. One unreadable capture fails the whole document.
        for (const json& capture : captures)
            session.captures.append(decodeCapture(capture));
        session.createdAt = {number(member(document, "createdAt"), "createdAt")};
        const json& device = object(member(document, "device"), "device");
        session.device.name = string(member(device, "name"), "name");
        session.device.udid = string(member(device, "udid"), "udid");
        if (const json* ended = optionalMember(document, "endedAt"))
            session.endedAt = SessionDate{number(*ended, "endedAt")};
        session.id = uuid(member(document, "id"), "id");
        session.schemaVersion = integer(member(document, "schemaVersion"), "schemaVersion");
        session.wasInterrupted = boolean(member(document, "wasInterrupted"), "wasInterrupted");
        return session;
    } catch (const Unreadable& unreadable) {
        return std::unexpected(unreadable.reason);
    }
}

} // namespace quorvel::ScreenshotSessionDocument
