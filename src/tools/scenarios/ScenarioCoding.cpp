/*
 * Turns scenario definitions into JSON and back. Encoding goes from the definition down to its
 * steps and their kinds, and gives nothing at all when a number or date in it cannot be written.
 * Decoding walks the same shape with a Reader that tracks the path to where it is and throws at
 * the first thing that does not fit; decodeDefinition and decodeStepKind turn that into an error
 * value. Both directions find a step kind's key by its position in scenarioStepKindNames, so that
 * table, the order of the variant's alternatives and the switch in Reader::kind have to change
 * together.
 */
#include "tools/scenarios/ScenarioCoding.h"

#include "platform/ReferenceDate.h"
#include "platform/UUIDText.h"

#include "platform/Overloaded.h"

#include <QTimeZone>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace quorvel::ScenarioCoding {

namespace {

using nlohmann::json;

// Gives UTF-8, the encoding nlohmann::json expects in its strings.
std::string text(const QString& value)
{
    return value.toStdString();
}

// Reading keeps a path of keys and positions; the first failure unwinds to the entry point.
struct Failure {
    ScenarioDecodingError error;
};

// Serves a single decode: after a failure the path is left as it stood. The references it hands
// out point into the JSON value being read, which has to outlive them.
class Reader {
public:
    QString path() const { return m_path.join(QString()); }

    [[noreturn]] void fail(ScenarioDecodingError::Kind kind, const QString& description) const
    {
        // The pieces bring their own punctuation, so they are joined without a separator:
        // ".steps", "[2]" and ".kind" make ".steps[2].kind", and without the leading dot
        // "steps[2].kind".
        QString joined = path();
        if (joined.startsWith(u'.'))
            joined.remove(0, 1);
        throw Failure{ScenarioDecodingError{.kind = kind, .codingPath = joined, .description = description}};
    }

    static QString typeName(const json& value)
    {
        return QString::fromUtf8(value.type_name());
    }

    [[noreturn]] void mismatch(const char* expected, const json& value) const
    {
        fail(ScenarioDecodingError::Kind::typeMismatch,
             QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1String(expected), typeName(value)));
    }

    const json& object(const json& value) const
    {
        if (!value.is_object())
            mismatch("Dictionary", value);
        return value;
    }

    // The value under a key that must be there and not null.
    const json& required(const json& object, const char* key)
    {
        // The callers are already inside at() for the same key, so the path in the error ends with
        // the key that is missing.
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) {
            fail(ScenarioDecodingError::Kind::keyNotFound,
                 QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key)));
        }
        return *found;
    }

    // Absent or null: nothing.
    static const json* optional(const json& object, const char* key)
    {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return nullptr;
        return &*found;
    }

    // Puts the key on the path while read runs. A throw skips the removal, which does no harm
    // because fail() has joined the path by then. The result is stored before it is returned, so
    // read must return something; a void one does not compile.
    template <typename F>
    auto at(const char* key, F&& read)
    {
        m_path.append(u'.' + QLatin1String(key));
        auto result = read();
        m_path.removeLast();
        return result;
    }

    template <typename F>
    auto at(qsizetype index, F&& read)
    {
        m_path.append(u'[' + QString::number(index) + u']');
        auto result = read();
        m_path.removeLast();
        return result;
    }

    QString string(const json& value) const
    {
        if (!value.is_string())
            mismatch("String", value);
        return QString::fromStdString(value.get<std::string>());
    }

    std::int64_t integer(const json& value) const
    {
        // True for signed and unsigned integers, but not for 3.0, which the parser stores as a
        // floating-point number.
        if (!value.is_number_integer())
            mismatch("Int", value);
        // The parser stores numbers without a minus sign as unsigned. 9223372036854775808 is one
        // more than the signed maximum and would turn negative in the cast, so it is refused
        // first.
        if (value.is_number_unsigned()) {
            const auto unsignedValue = value.get<std::uint64_t>();
            if (unsignedValue > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                fail(ScenarioDecodingError::Kind::dataCorrupted,
                     QStringLiteral("Parsed JSON number does not fit in Int."));
            return std::int64_t(unsignedValue);
        }
        return value.get<std::int64_t>();
    }

    double number(const json& value) const
    {
        // Whole numbers pass as well: a latitude written as 48 reads as 48.0.
        if (!value.is_number())
            mismatch("Double", value);
        return value.get<double>();
    }

    bool boolean(const json& value) const
    {
        if (!value.is_boolean())
            mismatch("Bool", value);
        return value.get<bool>();
    }

    QUuid uuid(const json& value) const
    {
        const QString string = this->string(value);
        const auto id = parseUUIDText(string);
        if (!id)
            fail(ScenarioDecodingError::Kind::dataCorrupted, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
        return *id;
    }

    QDateTime date(const json& value) const
    {
        const auto time = ReferenceDate::dateFromSeconds(number(value));
        if (!time)
            fail(ScenarioDecodingError::Kind::dataCorrupted, QStringLiteral("Date value out of range."));
        return *time;
    }

    template <typename T, typename FromRaw>
    T enumeration(const json& value, const char* typeName, FromRaw fromRaw) const
    {
        // A name that fromRaw does not know fails the whole decode; no default takes its place.
        const QString raw = string(value);
        const std::optional<T> parsed = fromRaw(raw);
        if (!parsed)
            fail(ScenarioDecodingError::Kind::dataCorrupted,
                 QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(QLatin1String(typeName), raw));
        return *parsed;
    }

    StatusBarOverrideFields fields(const json& value)
    {
        object(value);
        StatusBarOverrideFields fields;
        // Reads a key that may be absent or null, either of which leaves the field unset. R comes
        // from the type of read's result without calling it, so found may still be null at that
        // point.
        auto optionalAt = [&](const char* key, auto read) {
            const json* found = optional(value, key);
            using R = decltype(read(*found));
            if (!found)
                return std::optional<R>();
            return at(key, [&] { return std::optional<R>(read(*found)); });
        };
        fields.time = optionalAt("time", [&](const json& v) { return string(v); });
        fields.dataNetwork = optionalAt("dataNetwork", [&](const json& v) {
            return enumeration<StatusBarDataNetwork>(v, "StatusBarDataNetwork", statusBarDataNetworkFromRawValue);
        });
        fields.wifiMode = optionalAt("wifiMode", [&](const json& v) {
            return enumeration<StatusBarWifiMode>(v, "StatusBarWifiMode", statusBarWifiModeFromRawValue);
        });
        fields.wifiBars = optionalAt("wifiBars", [&](const json& v) { return integer(v); });
        fields.cellularMode = optionalAt("cellularMode", [&](const json& v) {
            return enumeration<StatusBarCellularMode>(v, "StatusBarCellularMode", statusBarCellularModeFromRawValue);
        });
        fields.cellularBars = optionalAt("cellularBars", [&](const json& v) { return integer(v); });
        fields.operatorName = optionalAt("operatorName", [&](const json& v) { return string(v); });
        fields.batteryState = optionalAt("batteryState", [&](const json& v) {
            return enumeration<StatusBarBatteryState>(v, "StatusBarBatteryState", statusBarBatteryStateFromRawValue);
        });
        fields.batteryLevel = optionalAt("batteryLevel", [&](const json& v) { return integer(v); });
        return fields;
    }

    SimulatedLocation location(const json& value)
    {
        object(value);
        const double latitude = at("latitude", [&] { return number(required(value, "latitude")); });
        const double longitude = at("longitude", [&] { return number(required(value, "longitude")); });
        // The pair is checked once both numbers are read, so a refusal carries the path of the
        // location itself and not that of latitude or longitude.
        auto made = SimulatedLocation::make(latitude, longitude);
        if (!made)
            fail(ScenarioDecodingError::Kind::invalidLocation, made.error().message());
        return *made;
    }

    ScenarioStepKind kind(const json& value)
    {
        object(value);
        // A kind is an object whose one known key names the case. Only known keys are counted:
        // none or two of them are refused, while an unknown key beside a known one is ignored.
        int matched = -1;
        int count = 0;
        for (int index = 0; index < int(scenarioStepKindNames.size()); ++index) {
            if (value.contains(scenarioStepKindNames[index])) {
                matched = index;
                ++count;
            }
        }
        if (count != 1)
            fail(ScenarioDecodingError::Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
        const char* key = scenarioStepKindNames[matched];
        return at(key, [&]() -> ScenarioStepKind {
            const json& payload = value.at(key);
            // A case without arguments still needs an object here, the empty one that encode
            // writes; null is a mismatch.
            object(payload);
            using K = ScenarioStepKind;
            auto field = [&](const char* name, auto read) { return at(name, [&] { return read(required(payload, name)); }); };
            // The numbers are positions in scenarioStepKindNames. A name added to the table needs
            // its own case here, or the default would read it as SendPush.
            switch (matched) {
            case 0:
                return K::SetAppearance{field("_0", [&](const json& v) {
                    return enumeration<SimulatorAppearance>(v, "SimulatorAppearance", simulatorAppearanceFromRawValue);
                })};
            case 1:
                return K::SetContentSize{field("_0", [&](const json& v) {
                    return enumeration<SimulatorContentSize>(v, "SimulatorContentSize",
                                                             simulatorContentSizeFromRawValue);
                })};
            case 2:
                return K::SetStatusBarOverride{field("_0", [&](const json& v) { return fields(v); })};
            case 3:
                return K::ClearStatusBarOverrides{};
            case 4:
                return K::SetLocation{field("_0", [&](const json& v) { return location(v); })};
            case 5:
                return K::ClearLocation{};
            case 6: {
                const QUuid routeID = field("routeID", [&](const json& v) { return uuid(v); });
                const double speed = field("speedMetersPerSecond", [&](const json& v) { return number(v); });
                return K::RunLocationRoute{routeID, speed};
            }
            case 7: {
                QString action = field("actionName", [&](const json& v) { return string(v); });
                QString service = field("serviceName", [&](const json& v) { return string(v); });
                return K::PrivacyAction{std::move(action), std::move(service)};
            }
            case 8:
                return K::TerminateApp{};
            case 9:
                return K::LaunchApp{};
            case 10:
                return K::ResetAppData{field("resetPermissions", [&](const json& v) { return boolean(v); })};
            case 11:
                return K::OpenDeepLink{field("urlString", [&](const json& v) { return string(v); })};
            default:
                return K::SendPush{field("payload", [&](const json& v) { return string(v); })};
            }
        });
    }

    ScenarioStep step(const json& value)
    {
        object(value);
        const QUuid id = at("id", [&] { return uuid(required(value, "id")); });
        ScenarioStepKind kind = at("kind", [&] { return this->kind(required(value, "kind")); });
        return ScenarioStep{id, std::move(kind)};
    }

    // The fields are read in a fixed order and the first failure ends it: with both id and name
    // missing, the error is about id. Keys that are not asked for are ignored.
    ScenarioDefinition definition(const json& value)
    {
        object(value);
        ScenarioDefinition definition;
        definition.id = at("id", [&] { return uuid(required(value, "id")); });
        definition.schemaVersion = at("schemaVersion", [&] { return integer(required(value, "schemaVersion")); });
        definition.name = at("name", [&] { return string(required(value, "name")); });
        if (const json* description = optional(value, "description"))
            definition.description = at("description", [&] { return string(*description); });
        // Steps keep the order of the array, and a bad one is named by its position, counted from
        // zero: a third step without an id fails at "steps[2].id".
        at("steps", [&] {
            const json& steps = required(value, "steps");
            if (!steps.is_array())
                mismatch("Array", steps);
            for (qsizetype index = 0; index < qsizetype(steps.size()); ++index)
                definition.steps.append(at(index, [&] { return step(steps[std::size_t(index)]); }));
            // Nobody uses the value; at() needs one to hand back.
            return 0;
        });
        definition.createdAt = at("createdAt", [&] { return date(required(value, "createdAt")); });
        definition.updatedAt = at("updatedAt", [&] { return date(required(value, "updatedAt")); });
        return definition;
    }

private:
    // Pieces such as ".steps" or "[2]", outermost first, one for each at() call still running.
    QStringList m_path;
};

// JSON has no form for NaN or infinity. nlohmann would write null, which the Reader refuses where
// a value is required.
bool finite(double value)
{
    return std::isfinite(value);
}

} // namespace

// An unset field is left out and not written as null. With nothing set the result is an empty
// object, which Reader::fields reads back as all fields unset.
json encode(const StatusBarOverrideFields& fields)
{
    json object = json::object();
    if (fields.time)
        object["time"] = text(*fields.time);
    if (fields.dataNetwork)
        object["dataNetwork"] = text(rawValue(*fields.dataNetwork));
    if (fields.wifiMode)
        object["wifiMode"] = text(rawValue(*fields.wifiMode));
    if (fields.wifiBars)
        object["wifiBars"] = *fields.wifiBars;
    if (fields.cellularMode)
        object["cellularMode"] = text(rawValue(*fields.cellularMode));
    if (fields.cellularBars)
        object["cellularBars"] = *fields.cellularBars;
    if (fields.operatorName)
        object["operatorName"] = text(*fields.operatorName);
    if (fields.batteryState)
        object["batteryState"] = text(rawValue(*fields.batteryState));
    if (fields.batteryLevel)
        object["batteryLevel"] = *fields.batteryLevel;
    return object;
}

std::optional<json> encode(const ScenarioStepKind& kind)
{
    using K = ScenarioStepKind;
    // The last lambda takes the alternatives without a lambda of their own, such as ClearLocation
    // and LaunchApp, and gives an empty object. A new case with arguments needs its own lambda, or
    // its arguments would be dropped without a compile error.
    const std::optional<json> payload = std::visit(
        Overloaded{
            [](const K::SetAppearance& c) -> std::optional<json> { return json{{"_0", text(rawValue(c.appearance))}}; },
            [](const K::SetContentSize& c) -> std::optional<json> { return json{{"_0", text(rawValue(c.size))}}; },
            [](const K::SetStatusBarOverride& c) -> std::optional<json> { return json{{"_0", encode(c.fields)}}; },
            [](const K::SetLocation& c) -> std::optional<json> {
                if (!finite(c.location.latitude()) || !finite(c.location.longitude()))
                    return std::nullopt;
                // nlohmann turns a braced list of pairs that each start with a string into an
                // object, so this gives "_0" holding an object with latitude and longitude.
                return json{{"_0", json{{"latitude", c.location.latitude()}, {"longitude", c.location.longitude()}}}};
            },
            [](const K::RunLocationRoute& c) -> std::optional<json> {
                if (!finite(c.speedMetersPerSecond))
                    return std::nullopt;
                return json{{"routeID", text(uuidText(c.routeID))}, {"speedMetersPerSecond", c.speedMetersPerSecond}};
            },
            [](const K::PrivacyAction& c) -> std::optional<json> {
                return json{{"actionName", text(c.actionName)}, {"serviceName", text(c.serviceName)}};
            },
            [](const K::ResetAppData& c) -> std::optional<json> { return json{{"resetPermissions", c.resetPermissions}}; },
            [](const K::OpenDeepLink& c) -> std::optional<json> { return json{{"urlString", text(c.urlString)}}; },
            [](const K::SendPush& c) -> std::optional<json> { return json{{"payload", text(c.payload)}}; },
            [](const auto&) -> std::optional<json> { return json::object(); },
        },
        kind.value);
    if (!payload)
        return std::nullopt;
    json object = json::object();
    // The alternative's index in the variant picks the key, and Reader::kind switches on that same
    // number when reading.
    object[scenarioStepKindNames[kind.value.index()]] = *payload;
    return object;
}

std::optional<json> encode(const ScenarioStep& step)
{
    auto kind = encode(step.kind);
    if (!kind)
        return std::nullopt;
    return json{{"id", text(uuidText(step.id))}, {"kind", std::move(*kind)}};
}

std::optional<json> encode(const ScenarioDefinition& definition)
{
    const double created = ReferenceDate::secondsSince(definition.createdAt);
    const double updated = ReferenceDate::secondsSince(definition.updatedAt);
    // The seconds computed above are used only once both dates have proved valid.
    if (!definition.createdAt.isValid() || !definition.updatedAt.isValid())
        return std::nullopt;
    json steps = json::array();
    for (const ScenarioStep& step : definition.steps) {
        auto encoded = encode(step);
        // One step that cannot be encoded fails the whole definition, so a result never lacks a
        // step.
        if (!encoded)
            return std::nullopt;
        steps.push_back(std::move(*encoded));
    }
    // nlohmann::json keeps an object's keys sorted, so the order of these assignments does not
    // show in the output.
    json object = json::object();
    object["id"] = text(uuidText(definition.id));
    object["schemaVersion"] = definition.schemaVersion;
    object["name"] = text(definition.name);
    // An empty description is still written and comes back as set and empty; only an unset one
    // leaves the key out.
    if (definition.description)
        object["description"] = text(*definition.description);
    object["steps"] = std::move(steps);
    object["createdAt"] = created;
    object["updatedAt"] = updated;
    return object;
}

// Each call has its own Reader and so starts with an empty path. Reader's failures come back as
// the error value, with the path counted from the definition.
std::expected<ScenarioDefinition, ScenarioDecodingError> decodeDefinition(const json& value)
{
    try {
        Reader reader;
        return reader.definition(value);
    } catch (const Failure& failure) {
        return std::unexpected(failure.error);
    }
}

// Reads a kind that stands alone, so the path in an error starts at the kind's own key, without
// the "steps[2].kind" that decodeDefinition would put before it.
std::expected<ScenarioStepKind, ScenarioDecodingError> decodeStepKind(const json& value)
{
    try {
        Reader reader;
        return reader.kind(value);
    } catch (const Failure& failure) {
        return std::unexpected(failure.error);
    }
}

} // namespace quorvel::ScenarioCoding
