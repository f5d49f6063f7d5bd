/*
 * Parses a crash diagnostic document into one input per crash. The outer structure is checked
 * strictly, and a fault there rejects the whole document; the metadata fields go through text()
 * and integer(), which turn an absent or mistyped member into an empty optional. The end time is
 * read once and copied into each input.
 */
#include "telemetry/CrashDiagnosticDocument.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quorvel {
namespace {

std::optional<QString> text(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> integer(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    // True for signed and unsigned integers but not for floating point: 11 is taken, 11.0 counts
    // as absent.
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // A larger unsigned value would wrap in the conversion below: 18446744073709551615 would come
    // out as -1.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->get<std::int64_t>();
}

} // namespace

std::optional<QList<CrashDiagnosticInput>> CrashDiagnosticDocument::read(const QByteArray& json)
{
    // The last two arguments mean no callback and no exceptions; bad JSON gives a discarded value,
    // which the next line tests.
    const nlohmann::json document = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    const auto end = document.find("timeStampEnd");
    const auto diagnostics = document.find("crashDiagnostics");
    if (end == document.end() || !end->is_number() || diagnostics == document.end() || !diagnostics->is_array())
        return std::nullopt;
    const double seconds = end->get<double>();
    // The limit keeps the conversion below in range: 1.0e13 seconds are 1.0e16 milliseconds, well
    // within 64 bits, while llround() has no defined result for a value that does not fit.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e13)
        return std::nullopt;
    // Fractions survive to the millisecond: 1700000000.25 becomes 1700000000250.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);

    QList<CrashDiagnosticInput> inputs;
    for (const nlohmann::json& diagnostic : *diagnostics) {
        // One malformed entry gives up the whole document, including the inputs already built.
        if (!diagnostic.is_object())
            return std::nullopt;
        const auto metaData = diagnostic.find("diagnosticMetaData");
        const auto tree = diagnostic.find("callStackTree");
        if (metaData == diagnostic.end() || !metaData->is_object() || tree == diagnostic.end() || !tree->is_object())
            return std::nullopt;
        CrashDiagnosticInput input;
        input.date = date;
        input.bundleIdentifier = text(*metaData, "bundleIdentifier");
        input.appVersion = text(*metaData, "applicationVersion");
        input.appBuild = text(*metaData, "applicationBuildVersion");
        input.osVersion = text(*metaData, "osVersion");
        input.platformArchitecture = text(*metaData, "platformArchitecture");
        input.exceptionType = integer(*metaData, "exceptionType");
        input.signal = integer(*metaData, "signal");
        input.terminationReason = text(*metaData, "terminationReason");
        const auto reason = metaData->find("exceptionReason");
        // The reason is optional: if it is absent or not an object, exceptionName stays empty and
        // the diagnostic still counts.
        if (reason != metaData->end() && reason->is_object())
            input.exceptionName = text(*reason, "exceptionName");
        try {
            // The tree is written out again and not copied from the input, so its spacing and key
            // order can differ from the document's.
            input.callStackTree = QByteArray::fromStdString(tree->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

} // namespace quorvel
