#pragma once

#include "process/ProcessRunner.h"
#include "simulator/ListAppsParseResult.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorAppError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

namespace quorvel {

struct SimulatorAppLaunchResult {
    std::optional<std::int32_t> processIdentifier;
    bool operator==(const SimulatorAppLaunchResult&) const = default;
};

// Turns app operations on one simulator into simctl command lines and their exit statuses into
// results or SimulatorAppErrors. Holds nothing between calls; a stop request on the token
// cancels the child.
class SimulatorAppService {
public:
    template <typename T>
    using Result = std::expected<T, SimulatorAppError>;

    explicit SimulatorAppService(SimctlRunner run) : m_simctl(std::move(run)) { }
    const SimctlClient& simctl() const { return m_simctl; }

    QCoro::Task<Result<ListAppsParseResult>> listApps(std::optional<QString> udid, std::stop_token stop = {}) const;
    QCoro::Task<Result<bool>> isInstalled(QString bundleIdentifier, std::optional<QString> udid,
                                          std::stop_token stop = {}) const;
    // The data container when dataContainer is true, the installed .app folder otherwise.
    QCoro::Task<Result<QString>> containerURL(QString bundleIdentifier, std::optional<QString> udid, bool dataContainer,
                                              std::stop_token stop = {}) const;
    // Installs a built .app folder; answers the bundle identifier read from its Info.plist.
    QCoro::Task<Result<QString>> install(QString appPath, std::optional<QString> udid, std::stop_token stop = {}) const;
    // Uninstalls a removable user app, without checking afterwards.
    QCoro::Task<Result<void>> uninstallCommand(SimulatorApp app, std::optional<QString> udid,
                                               std::stop_token stop = {}) const;
    // Uninstalls, then checks once that the simulator no longer reports the app.
    QCoro::Task<Result<void>> uninstall(SimulatorApp app, std::optional<QString> udid, std::stop_token stop = {}) const;
    QCoro::Task<Result<SimulatorAppLaunchResult>> launch(QString bundleIdentifier, std::optional<QString> udid,
                                                         std::stop_token stop = {}) const;
    QCoro::Task<Result<void>> terminate(QString bundleIdentifier, std::optional<QString> udid,
                                        std::stop_token stop = {}) const;

    static Result<QString> validatedUDID(const std::optional<QString>& udid);
    static Result<void> validateBundleIdentifier(const QString& bundleIdentifier);
    // The CFBundleIdentifier of a chosen .app folder.
    static Result<QString> bundleIdentifier(const QString& appPath);
    static std::optional<std::int32_t> processIdentifier(const QByteArray& launchOutput);
    static QString cleanedDiagnostic(const QByteArray& standardError)
    {
        return quorvel::cleanedDiagnostic(standardError);
    }

private:
    SimctlClient m_simctl;
};

} // namespace quorvel
