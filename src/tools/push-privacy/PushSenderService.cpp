#include "tools/push-privacy/PushSenderService.h"

#include "platform/RemoveItemIgnoringErrors.h"

#include "platform/FileHelpers.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"

#include <QFile>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace quorvel {

namespace {

using Json = nlohmann::json; // its objects keep their keys sorted by bytes
using Sent = std::expected<void, PushError>;

const QString apsObjectRequired = QStringLiteral("Payload must be a JSON object containing an aps object.");

PushError invalid(const QString& message)
{
    return PushError::InvalidPayload{message};
}

PushError sendFailed(const QString& reason)
{
    return PushError::SendFailed{reason};
}

// The parser's description without the library's "[json.exception.parse_error.101] " tag.
QString parserDescription(const Json::exception& error)
{
    QString text = QString::fromUtf8(error.what());
    if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(QLatin1String("] "));
        if (end > 0)
            text.remove(0, end + 2);
    }
    return text;
}

std::expected<Json, PushError> parsedPayload(const QString& payload)
{
    if (payload.trimmed().isEmpty())
        return std::unexpected(invalid(QStringLiteral("Enter a JSON payload.")));
    // The limit is on what is sent, white space at either end included.
    const QByteArray bytes = payload.toUtf8();
    if (bytes.size() > PushSenderService::payloadSizeLimit)
        return std::unexpected(invalid(QStringLiteral("Payload exceeds the 4,096-byte limit (")
                                       + QString::number(bytes.size()) + QStringLiteral(" bytes).")));
    Json value;
    try {
        // Top-level fragments parse; the shape check below refuses them.
        value = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        // Syntax errors, and numbers past a double's range (out_of_range), which the parser throws too.
        return std::unexpected(invalid(QStringLiteral("Invalid JSON: ") + parserDescription(error)));
    }
    if (!value.is_object())
        return std::unexpected(invalid(apsObjectRequired));
    const auto aps = value.find("aps");
    if (aps == value.end() || !aps->is_object())
        return std::unexpected(invalid(apsObjectRequired));
    return value;
}

// "<private temporary root>/Quorvel-Push-<UUID>", made here and nowhere else, mode 0700, and held
// until it is removed: a launch after a crash removes it, one beside this run does not.
std::expected<QString, QString> makePushFolder()
{
    return WorkFolders::hold(PushSenderService::folderPrefix
                             + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

QString failureReason(const ProcessRunner::Output& output)
{
    // A signal is never told as an exit status.
    if (output.terminatedBySignal)
        return QStringLiteral("simctl was terminated by ") + output.terminationText();
    const QString standardError = QString::fromUtf8(output.stderrData).trimmed();
    if (!standardError.isEmpty())
        return standardError;
    return QStringLiteral("simctl exited with status ") + QString::number(output.terminationStatus) + QLatin1Char('.');
}

// Everything after the folder exists; the caller removes the folder whatever this answers.
QCoro::Task<Sent> deliverFrom(SimctlClient simctl, QString folder, QString payload, QString simulatorUDID,
                              QString bundleIdentifier, std::stop_token stop)
{
    const QString file = folder + QLatin1Char('/') + PushSenderService::payloadFileName;
    if (const auto written = FileHelpers::writeAtomically(file, payload.toUtf8()); !written)
        co_return std::unexpected(sendFailed(written.error().message()));
    if (stop.stop_requested())
        co_return std::unexpected(sendFailed(ProcessRunnerError(ProcessRunnerError::Cancelled{}).message()));

    auto running = simctl.run({QStringLiteral("push"), simulatorUDID, bundleIdentifier, file}, stop);
    const ProcessRunner::Result output = co_await running;
    if (!output)
        co_return std::unexpected(sendFailed(output.error().message()));
    if (!output->succeeded())
        co_return std::unexpected(sendFailed(failureReason(*output)));
    co_return Sent{};
}

QCoro::Task<Sent> deliver(SimctlClient simctl, QString payload, QString simulatorUDID, QString bundleIdentifier,
                          std::stop_token stop)
{
    if (const auto valid = PushSenderService::validatePayload(payload); !valid)
        co_return std::unexpected(valid.error());
    if (simulatorUDID.isEmpty() || simulatorUDID == QLatin1String("booted"))
        co_return std::unexpected(PushError(PushError::NoSimulator{}));
    // Trimmed only for this check: simctl gets the identifier as it came.
    if (bundleIdentifier.trimmed().isEmpty())
        co_return std::unexpected(PushError(PushError::NoApp{}));

    const auto folder = makePushFolder();
    if (!folder)
        co_return std::unexpected(sendFailed(folder.error()));
    auto delivering = deliverFrom(std::move(simctl), *folder, std::move(payload), std::move(simulatorUDID),
                                  std::move(bundleIdentifier), std::move(stop));
    Sent result = co_await delivering;
    removeItemIgnoringErrors(*folder);
    WorkFolders::release(*folder);
    co_return result;
}

} // namespace

std::expected<void, PushError> PushSenderService::validatePayload(const QString& payload)
{
    const auto parsed = parsedPayload(payload);
    if (!parsed)
        return std::unexpected(parsed.error());
    return {};
}

std::expected<QString, PushError> PushSenderService::formatPayload(const QString& payload)
{
    const auto parsed = parsedPayload(payload);
    if (!parsed)
        return std::unexpected(parsed.error());
    try {
        // Keys come out sorted; "/" stays as it is; no line break after the closing brace.
        const std::string text = parsed->dump(2, ' ', false, Json::error_handler_t::replace);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    } catch (const Json::exception& error) {
        return std::unexpected(invalid(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<std::expected<void, PushError>>
PushSenderService::send(QString payload, QString simulatorUDID, QString bundleIdentifier, std::stop_token stop) const
{
    // The client travels by value: the service may be gone before the child ends.
    return deliver(m_simctl, std::move(payload), std::move(simulatorUDID), std::move(bundleIdentifier),
                   std::move(stop));
}

} // namespace quorvel
