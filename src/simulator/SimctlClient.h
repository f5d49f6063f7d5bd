#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorDevice.h"

#include <QByteArray>
#include <QList>

#include <QCoroTask>

#include <expected>
#include <stop_token>
#include <utility>
#include <vector>

namespace quorvel {

// The document `simctl list devices --json` prints, as far as it is read.
struct SimctlDeviceListResponse {
    struct RawDevice {
        QString udid;
        QString name;
        SimulatorState state = SimulatorState::unknown;
        std::optional<bool> isAvailable;
        std::optional<QString> deviceTypeIdentifier;
        bool operator==(const RawDevice&) const = default;
    };

    // Runtime identifier to its devices, in the document's order within each runtime.
    std::vector<std::pair<QString, std::vector<RawDevice>>> devices;

    // Available devices of every runtime, sorted stably by name in code-point order.
    QList<SimulatorDevice> devicesSortedByName() const;
};

// Runs simctl through a service's runner, and builds the command lines that more than one service
// runs. The runner is copied before any suspension, so a client may go away while its child runs.
class SimctlClient {
public:
    explicit SimctlClient(SimctlRunner run) : m_run(std::move(run)) { }

    const SimctlRunner& runClosure() const { return m_run; }

    // Runs `xcrun simctl <arguments>` to its end; a non-zero exit is a normal output.
    QCoro::Task<ProcessRunner::Result> run(QStringList arguments, std::stop_token stop = {}) const;
    // The same for a request made by simctlRequest() and given input, environment or a time-out.
    QCoro::Task<ProcessRunner::Result> run(ProcessRequest request, std::stop_token stop = {}) const;

    // `get_app_container <udid> <bundle id> data|app`.
    static QStringList containerArguments(const QString& udid, const QString& bundleIdentifier, bool dataContainer);

    // Runs `simctl list devices --json`; a non-zero exit is nonZeroExit with the standard error.
    QCoro::Task<std::expected<QList<SimulatorDevice>, ProcessRunnerError>> listDevices(std::stop_token stop = {}) const;

    // Decodes a device-list document; anything unreadable is decodingFailed, never a partial list.
    static std::expected<QList<SimulatorDevice>, ProcessRunnerError> decodeDevices(const QByteArray& json);

private:
    SimctlRunner m_run;
};

} // namespace quorvel
