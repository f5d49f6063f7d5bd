/*
 * Runs simctl commands through the held runner and turns the JSON device list into sorted
 * SimulatorDevice values. listDevices starts the command, lets requireSuccess sort out a failed
 * run, then passes the standard output to decodeDevices. Decoding takes two steps: decodeResponse
 * checks the document and copies it into raw records, then devicesSortedByName filters, flattens
 * and orders them. A value of the wrong shape travels as a thrown DecodeFailure inside the decoder
 * and leaves it as a DecodingFailed error.
 */
#include "simulator/SimctlClient.h"

#include "platform/StrictUtf8.h"
#include "simulator/CodePointOrder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

namespace quorvel {

namespace {

using Json = nlohmann::json;

// Thrown from the member helpers and loops and caught in decodeResponse, so a fault deep in the
// document ends the decoding without each level passing an error up.
struct DecodeFailure {
    QString description;
};

// Where a value sits in the document; spelled out only when something there is wrong.
struct Location {
    // Borrowed: the string must outlive the Location. Null means the top level, whatever the
    // index.
    const QString* runtime = nullptr;
    qsizetype index = -1;

    // For a runtime key R this gives "devices.R" while the index is negative, and "devices.R[0]"
    // for the first device of its list.
    QString text() const
    {
        if (!runtime)
            return QStringLiteral("the top level");
        if (index < 0)
            return QStringLiteral("devices.%1").arg(*runtime);
        return QStringLiteral("devices.%1[%2]").arg(*runtime).arg(index);
    }
};

QString fromJsonString(const Json& value)
{
    // The value must already be known to be a string, since get_ref throws the library's own
    // exception otherwise, not a DecodeFailure. Passing the size keeps text that follows an
    // embedded NUL.
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

const char* jsonTypeName(const Json& value)
{
    return value.type_name();
}

// Null counts as missing here. The returned reference points into the document, so it is good only
// while that lives.
const Json& requiredMember(const Json& object, const char* key, Json::value_t type, const Location& where)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw DecodeFailure{QStringLiteral("The key \"%1\" is missing at %2.").arg(QLatin1String(key), where.text())};
    if (it->type() != type)
        throw DecodeFailure{QStringLiteral("The value of \"%1\" at %2 is %3, not %4.")
                                .arg(QLatin1String(key), where.text(), QLatin1String(jsonTypeName(*it)),
                                     QLatin1String(Json(type).type_name()))};
    return *it;
}

// An absent or null member is "not given"; any other type than the expected one is an error.
const Json* optionalMember(const Json& object, const char* key, Json::value_t type, const Location& where)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (it->type() != type)
        throw DecodeFailure{QStringLiteral("The value of \"%1\" at %2 is %3, not %4.")
                                .arg(QLatin1String(key), where.text(), QLatin1String(jsonTypeName(*it)),
                                     QLatin1String(Json(type).type_name()))};
    return &*it;
}

std::expected<SimctlDeviceListResponse, ProcessRunnerError> decodeResponse(const QByteArray& bytes)
{
    const auto fail = [](const QString& reason) {
        return std::unexpected(ProcessRunnerError(ProcessRunnerError::DecodingFailed{reason}));
    };
    // With exceptions off, a syntax error comes back as a discarded value, which the next check
    // must catch before anything is read from it.
    Json document = Json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), nullptr,
                                /*allow_exceptions=*/false);
    if (document.is_discarded())
        return fail(QStringLiteral("The data isn't valid JSON."));
    // One malformed entry fails the whole response: the records gathered so far are dropped with
    // it, so a partial list is not returned.
    try {
        if (!document.is_object())
            throw DecodeFailure{
                QStringLiteral("The top level is %1, not an object.").arg(QLatin1String(document.type_name()))};
        const Json& runtimes = requiredMember(document, "devices", Json::value_t::object, Location{});
        SimctlDeviceListResponse response;
        response.devices.reserve(runtimes.size());
        for (const auto& [runtimeKey, list] : runtimes.items()) {
            // Declared per iteration because each Location below points at it.
            const QString runtime = QString::fromStdString(runtimeKey);
            if (!list.is_array())
                throw DecodeFailure{QStringLiteral("The value at %1 is %2, not an array.")
                                        .arg(Location{&runtime}.text(), QLatin1String(list.type_name()))};
            std::vector<SimctlDeviceListResponse::RawDevice> raws;
            raws.reserve(list.size());
            qsizetype index = 0;
            for (const Json& device : list) {
                // The index moves on as the Location is made, so the first device is 0 and the
                // message names the right one even when the next check throws.
                const Location at{&runtime, index++};
                if (!device.is_object())
                    throw DecodeFailure{QStringLiteral("The value at %1 is %2, not an object.")
                                            .arg(at.text(), QLatin1String(device.type_name()))};
                SimctlDeviceListResponse::RawDevice raw;
                raw.udid = fromJsonString(requiredMember(device, "udid", Json::value_t::string, at));
                raw.name = fromJsonString(requiredMember(device, "name", Json::value_t::string, at));
                raw.state = simulatorStateFromRawValue(
                    fromJsonString(requiredMember(device, "state", Json::value_t::string, at)));
                // When the member is absent or null, the record keeps its own default.
                if (const Json* available = optionalMember(device, "isAvailable", Json::value_t::boolean, at))
                    raw.isAvailable = available->get<bool>();
                if (const Json* type = optionalMember(device, "deviceTypeIdentifier", Json::value_t::string, at))
                    raw.deviceTypeIdentifier = fromJsonString(*type);
                raws.push_back(std::move(raw));
            }
            response.devices.emplace_back(runtime, std::move(raws));
        }
        return response;
    } catch (const DecodeFailure& failure) {
        return fail(failure.description);
    }
}

} // namespace

QList<SimulatorDevice> SimctlDeviceListResponse::devicesSortedByName() const
{
    QList<SimulatorDevice> collected;
    for (const auto& [runtime, raws] : devices) {
        const QString displayName = runtimeDisplayName(runtime);
        for (const RawDevice& raw : raws) {
            // Filtering happens after decoding, so a device marked unavailable must still be well
            // formed.
            if (raw.isAvailable == false)
                continue;
            collected.append(
                SimulatorDevice{raw.udid, raw.name, raw.state, runtime, displayName, raw.deviceTypeIdentifier});
        }
    }
    // The stable sort keeps equal names in the order collected: by runtime, then by position in
    // that runtime's list. If runtimes A and B, collected in that order, both hold "iPad", A's
    // comes first.
    std::stable_sort(collected.begin(), collected.end(), [](const SimulatorDevice& a, const SimulatorDevice& b) {
        return lessByCodePoint(a.name, b.name);
    });
    return collected;
}

std::expected<QList<SimulatorDevice>, ProcessRunnerError> SimctlClient::decodeDevices(const QByteArray& json)
{
    auto response = decodeResponse(json);
    if (!response)
        return std::unexpected(response.error());
    return response->devicesSortedByName();
}

QCoro::Task<ProcessRunner::Result> SimctlClient::run(QStringList arguments, std::stop_token stop) const
{
    return run(simctlRequest(std::move(arguments)), std::move(stop));
}

QCoro::Task<ProcessRunner::Result> SimctlClient::run(ProcessRequest request, std::stop_token stop) const
{
    // The copy lives in the coroutine's frame, so the runner outlasts the suspension without being
    // reached through the client.
    const SimctlRunner runner = m_run;
    // A named awaiter: it must outlive the suspension, and g++ 12 may end temporaries early there.
    auto running = runner(std::move(request), std::move(stop));
    co_return co_await running;
}

QStringList SimctlClient::containerArguments(const QString& udid, const QString& bundleIdentifier, bool dataContainer)
{
    return {QStringLiteral("get_app_container"), udid, bundleIdentifier,
            dataContainer ? QStringLiteral("data") : QStringLiteral("app")};
}

QCoro::Task<std::expected<QList<SimulatorDevice>, ProcessRunnerError>>
SimctlClient::listDevices(std::stop_token stop) const
{
    auto running = run({QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("--json")}, std::move(stop));
    const auto result = ProcessRunner::requireSuccess(co_await running);
    // A failed run ends here with its own error, so its output is not parsed and reported as bad
    // JSON.
    if (!result)
        co_return std::unexpected(result.error());
    co_return decodeDevices(result->stdoutData);
}

} // namespace quorvel
