#include "simulator/SimulatorAppDiscoveryService.h"

#include "simulator/Simctl.h"
#include "simulator/StrictUtf8.h"

namespace quorvel {

namespace {

std::expected<ListAppsParseResult, ProcessRunnerError> listingFrom(const ProcessRunner::Result& output)
{
    if (!output)
        return std::unexpected(output.error());
    // Only the status decides; standard output of a failed run is not looked at.
    if (output->terminationStatus != 0)
        return std::unexpected(ProcessRunnerError(ProcessRunnerError::NonZeroExit{
            output->terminationStatus, strictUtf8(output->stderrData).value_or(QString())}));
    return parseListAppsOutput(output->stdoutData);
}

} // namespace

SimulatorAppDiscoveryService::SimulatorAppDiscoveryService(ProcessRunClosure run, QObject* parent)
    : QObject(parent), m_run(std::move(run))
{
}

SimulatorAppDiscoveryService::~SimulatorAppDiscoveryService()
{
    *m_alive = false;
    m_stop.request_stop();
}

QCoro::Task<void> SimulatorAppDiscoveryService::refresh(QString udid)
{
    const std::shared_ptr<bool> alive = m_alive;
    const ProcessRunClosure run = m_run;
    const QStringList arguments = {QStringLiteral("simctl"), QStringLiteral("listapps"), udid};
    auto output = co_await run(simctlExecutable(), arguments, m_stop.get_token());
    if (!*alive)
        co_return;

    const auto listing = listingFrom(output);
    if (listing) {
        setApps(listing->apps);
        setLoadedForUDID(udid);
        setLastError(std::nullopt);
    } else {
        setLastError(listing.error().message());
        setApps({});
        setLoadedForUDID(std::nullopt);
    }
    raiseRevision();
}

void SimulatorAppDiscoveryService::clear()
{
    setApps({});
    setLoadedForUDID(std::nullopt);
    setLastError(std::nullopt);
    raiseRevision();
}

void SimulatorAppDiscoveryService::setApps(QList<SimulatorApp> apps)
{
    if (m_apps == apps)
        return;
    m_apps = std::move(apps);
    emit appsChanged();
}

void SimulatorAppDiscoveryService::setLastError(std::optional<QString> error)
{
    if (m_lastError == error)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

void SimulatorAppDiscoveryService::setLoadedForUDID(std::optional<QString> udid)
{
    if (m_loadedForUDID == udid)
        return;
    m_loadedForUDID = std::move(udid);
    emit loadedForUDIDChanged();
}

void SimulatorAppDiscoveryService::raiseRevision()
{
    ++m_listingRevision;
    emit listingRevisionChanged();
}

} // namespace quorvel
