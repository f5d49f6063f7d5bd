/*
 * Holds the app listing of one simulator and tells its observers when it changes. A refresh runs
 * listapps, hands the output to a worker that parses it and picks the visible apps, then publishes
 * the result through the setters. Success and failure both replace the whole state, and the
 * revision is raised last, so whoever hears of it finds the other fields already in place.
 */
#include "simulator/SimulatorAppDiscoveryService.h"

#include "platform/Observed.h"

namespace quorvel {

namespace {

std::expected<ListAppsParseResult, ProcessRunnerError> listingFrom(const ProcessRunner::Result& output)
{
    // Only the status decides; standard output of a failed run is not looked at.
    const auto succeeded = ProcessRunner::requireSuccess(output);
    if (!succeeded)
        return std::unexpected(succeeded.error());
    return parseListAppsOutput(succeeded->stdoutData);
}

// A listing read, with the apps in the pickers' order.
struct ReadListing {
    std::expected<ListAppsParseResult, ProcessRunnerError> parsed;
    QList<SimulatorApp> visible;
};

} // namespace

SimulatorAppDiscoveryService::SimulatorAppDiscoveryService(SimctlRunner run, QObject* parent)
    : QObject(parent), m_simctl(std::move(run))
{ }

SimulatorAppDiscoveryService::~SimulatorAppDiscoveryService()
{
    *m_alive = false;
    // The flag goes down before the stop is requested, so a refresh() that the cancellation
    // resumes finds it false and leaves the members alone.
    m_stop.request_stop();
}

QCoro::Task<void> SimulatorAppDiscoveryService::refresh(QString udid)
{
    // This copy lives in the coroutine's frame and so outlasts the service. It has to be checked
    // after each co_await, before any member is touched.
    const std::shared_ptr<bool> alive = m_alive;
    auto running = m_simctl.run({QStringLiteral("listapps"), udid}, m_stop.get_token());
    const auto output = co_await running;
    if (!*alive)
        co_return;
    const bool isLong = output && isLongListing(output->stdoutData);
    // The output is captured by value and nothing of the service is, so the work does not depend
    // on the service still being there.
    auto reading = workOnListing<ReadListing>(isLong, [output] {
        ReadListing listing{listingFrom(output), {}};
        // Qualified because the member visibleApps() would otherwise hide the free function of
        // that name.
        if (listing.parsed)
            listing.visible = quorvel::visibleApps(listing.parsed->apps);
        return listing;
    });
    ReadListing listing = co_await reading;
    if (!*alive)
        co_return;

    if (listing.parsed) {
        setApps(listing.parsed->apps, std::move(listing.visible));
        setLoadedForUDID(udid);
        m_lastFailure.reset();
        setLastError(std::nullopt);
    } else {
        // Set before setLastError(), as the failure has no signal of its own: whoever hears
        // lastErrorChanged can then read the matching lastFailure().
        m_lastFailure = listing.parsed.error();
        setLastError(readFailureText(listing.parsed.error()));
        // A failed listing also drops the apps of the one before, so old apps are not shown beside
        // a new error.
        setApps({}, {});
        setLoadedForUDID(std::nullopt);
    }
    raiseRevision();
}

void SimulatorAppDiscoveryService::clear()
{
    setApps({}, {});
    setLoadedForUDID(std::nullopt);
    m_lastFailure.reset();
    setLastError(std::nullopt);
    raiseRevision();
}

void SimulatorAppDiscoveryService::setApps(QList<SimulatorApp> apps, QList<SimulatorApp> visible)
{
    // Those who hear of the change read the visible apps too.
    m_visibleApps = std::move(visible);
    setObserved(this, m_apps, std::move(apps), &SimulatorAppDiscoveryService::appsChanged);
}

void SimulatorAppDiscoveryService::setLastError(std::optional<QString> error)
{
    setObserved(this, m_lastError, std::move(error), &SimulatorAppDiscoveryService::lastErrorChanged);
}

void SimulatorAppDiscoveryService::setLoadedForUDID(std::optional<QString> udid)
{
    setObserved(this, m_loadedForUDID, std::move(udid), &SimulatorAppDiscoveryService::loadedForUDIDChanged);
}

void SimulatorAppDiscoveryService::raiseRevision()
{
    ++m_listingRevision;
    emit listingRevisionChanged();
}

} // namespace quorvel

#include "moc_SimulatorAppDiscoveryService.cpp"
