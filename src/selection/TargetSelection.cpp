/*
 * Holds the chosen simulator and app, and derives from them the target status and the installed
 * app's record. Choices come in through selectSimulator and selectApp, which announce the coming
 * change, update the members and write to the store. Signals from the two discovery services
 * recompute the derived values, which are announced only when they differ. Choosing a simulator
 * also starts a listing of its apps, and once that ends a remembered app found missing is dropped.
 */
#include "selection/TargetSelection.h"

#include <QPointer>

namespace quorvel {

namespace {

// The listing that follows a choice of simulator, and the forget step after it. Neither starter
// waits for it.
QCoro::Task<void> listAppsThenForget(QPointer<TargetSelection> model, QPointer<SimulatorAppDiscoveryService> discovery,
                                     QString udid)
{
    if (!discovery)
        co_return;
    auto listing = discovery->refresh(udid);
    co_await listing;
    // The model may have been destroyed while the listing ran, so the QPointer is tested again
    // after the wait. The identifier is passed by value because the coroutine outlives its
    // caller's arguments.
    if (model)
        model->forgetSelectedAppIfMissing(udid);
}

// The same listing without the forget step: a plain refresh leaves the remembered app alone even
// when it is missing.
QCoro::Task<void> listApps(QPointer<SimulatorAppDiscoveryService> discovery, QString udid)
{
    if (!discovery)
        co_return;
    auto listing = discovery->refresh(udid);
    co_await listing;
}

} // namespace

TargetSelection::TargetSelection(SimulatorDiscoveryService& simulatorDiscovery,
                                 SimulatorAppDiscoveryService& appDiscovery, SimulatorSelectionStore selectionStore,
                                 QObject* parent)
    : SharedTargetSelection(parent), m_simulatorDiscovery(simulatorDiscovery), m_appDiscovery(appDiscovery),
      m_selectionStore(selectionStore)
{
    // Nothing is chosen yet, so the first status rests on the devices alone. It is assigned
    // directly, without a signal.
    m_targetStatus = SimulatorTargetStatus::resolve(std::nullopt, m_simulatorDiscovery.bootedDevices(),
                                                    m_simulatorDiscovery.devices(), m_simulatorDiscovery.unknownStateReason());
    // Each of these three signals can alter what resolve returns. Several may arrive for one
    // listing, but updateTargetStatus emits only when the result differs.
    connect(&m_simulatorDiscovery, &SimulatorDiscoveryService::devicesChanged, this,
            &TargetSelection::updateTargetStatus);
    connect(&m_simulatorDiscovery, &SimulatorDiscoveryService::refreshingChanged, this,
            &TargetSelection::updateTargetStatus);
    connect(&m_simulatorDiscovery, &SimulatorDiscoveryService::lastErrorChanged, this,
            &TargetSelection::updateTargetStatus);
    // The app record depends on both the list and the simulator it was loaded for, and these are
    // announced separately.
    connect(&m_appDiscovery, &SimulatorAppDiscoveryService::appsChanged, this, &TargetSelection::updateSelectedApp);
    connect(&m_appDiscovery, &SimulatorAppDiscoveryService::loadedForUDIDChanged, this,
            &TargetSelection::updateSelectedApp);
    connect(&m_appDiscovery, &SimulatorAppDiscoveryService::listingRevisionChanged, this,
            &TargetSelection::appListingRevisionChanged);
}

// Candidates are tried in order: current choice, stored one, sole booted one. With nothing chosen
// or stored and two simulators booted, the candidate stays empty, equals the current choice, and
// nothing happens.
void TargetSelection::reconcileSimulatorSelection()
{
    const auto stored = m_selectionStore.storedSimulatorUDID();
    const QStringList booted = bootedSimulatorUDIDs();
    std::optional<QString> candidate = m_selectedSimulatorUDID;
    if (!candidate)
        candidate = stored;
    if (!candidate && booted.size() == 1)
        candidate = booted.first();
    if (candidate != m_selectedSimulatorUDID)
        selectSimulator(candidate);
}

void TargetSelection::restoreSimulatorSelectionIfNeeded()
{
    if (m_selectedSimulatorUDID)
        return;
    // The stored simulator is chosen without checking that it is booted; the target status then
    // tells how it stands.
    if (const auto stored = m_selectionStore.storedSimulatorUDID()) {
        selectSimulator(stored);
        return;
    }
    reconcileSimulatorSelection();
}

// Choosing the same simulator again raises no choiceWillChange, but it still restores the stored
// app and reloads the app list.
void TargetSelection::selectSimulator(const std::optional<QString>& udid)
{
    if (udid != m_selectedSimulatorUDID)
        emit choiceWillChange();
    setSelectedSimulatorUDID(udid);
    if (udid) {
        m_selectionStore.storeSimulatorUDID(udid);
        setSelectedBundleIdentifier(m_selectionStore.storedBundleIdentifier(*udid));
        // Started last, so the forget step tests the app just restored for this simulator, not the
        // one chosen before.
        listAppsThenForget(this, &m_appDiscovery, *udid);
    } else {
        m_selectionStore.storeSimulatorUDID(std::nullopt);
        m_appDiscovery.clear();
        setSelectedBundleIdentifier(std::nullopt);
    }
}

void TargetSelection::selectApp(const std::optional<QString>& bundleIdentifier)
{
    if (bundleIdentifier != m_selectedBundleIdentifier)
        emit choiceWillChange();
    setSelectedBundleIdentifier(bundleIdentifier);
    // The store keeps apps per simulator, so with none chosen the app is held in memory only.
    if (m_selectedSimulatorUDID)
        m_selectionStore.storeBundleIdentifier(bundleIdentifier, *m_selectedSimulatorUDID);
}

// If A is chosen and then B before A's listing ends, the call for A finds B chosen and returns,
// leaving B's app untouched.
void TargetSelection::forgetSelectedAppIfMissing(const QString& udid)
{
    if (!m_selectedBundleIdentifier)
        return;
    // Only a successful listing of the simulator still chosen can show the app to be gone; a failed
    // listing, or one that another choice has overtaken, says nothing about it.
    if (m_selectedSimulatorUDID != udid || m_appDiscovery.loadedForUDID() != udid)
        return;
    for (const SimulatorApp& app : m_appDiscovery.apps())
        if (app.bundleIdentifier == *m_selectedBundleIdentifier)
            return;
    setSelectedBundleIdentifier(std::nullopt);
    m_selectionStore.storeBundleIdentifier(std::nullopt, udid);
}

void TargetSelection::refreshApps()
{
    if (m_selectedSimulatorUDID)
        listApps(&m_appDiscovery, *m_selectedSimulatorUDID);
}

// Takes any simulator, not just the chosen one, and does not change the choice.
QCoro::Task<void> TargetSelection::refreshApps(QString udid)
{
    auto listing = listApps(&m_appDiscovery, std::move(udid));
    co_await listing;
}

void TargetSelection::setSelectedSimulatorUDID(std::optional<QString> udid)
{
    if (m_selectedSimulatorUDID == udid)
        return;
    m_selectedSimulatorUDID = std::move(udid);
    // Derived values first, so that whoever hears of the change reads them current.
    const bool statusChanged = refreshTargetStatus();
    // A list loaded for the previous simulator no longer matches, so the app record empties until
    // the new listing arrives.
    const bool appChanged = refreshSelectedApp();
    emit selectedSimulatorUDIDChanged();
    if (statusChanged)
        emit targetStatusChanged();
    if (appChanged)
        emit selectedAppChanged();
}

// The app record is recomputed before either signal, so a listener to the first one already reads
// the matching record.
void TargetSelection::setSelectedBundleIdentifier(std::optional<QString> bundleIdentifier)
{
    if (m_selectedBundleIdentifier == bundleIdentifier)
        return;
    m_selectedBundleIdentifier = std::move(bundleIdentifier);
    const bool appChanged = refreshSelectedApp();
    emit selectedBundleIdentifierChanged();
    if (appChanged)
        emit selectedAppChanged();
}

void TargetSelection::updateTargetStatus()
{
    if (refreshTargetStatus())
        emit targetStatusChanged();
}

void TargetSelection::updateSelectedApp()
{
    if (refreshSelectedApp())
        emit selectedAppChanged();
}

// Reports the change instead of emitting, so that setSelectedSimulatorUDID can bring the app
// record up to date before any signal goes out.
bool TargetSelection::refreshTargetStatus()
{
    auto status = SimulatorTargetStatus::resolve(m_selectedSimulatorUDID, m_simulatorDiscovery.bootedDevices(),
                                                 m_simulatorDiscovery.devices(), m_simulatorDiscovery.unknownStateReason());
    if (status == m_targetStatus)
        return false;
    m_targetStatus = std::move(status);
    return true;
}

bool TargetSelection::refreshSelectedApp()
{
    std::optional<SimulatorApp> app;
    // The same bundle identifier may be installed on several simulators, so a list loaded for
    // another one must not supply the record. In that case `app` stays empty.
    if (m_selectedSimulatorUDID && m_selectedBundleIdentifier
        && m_appDiscovery.loadedForUDID() == m_selectedSimulatorUDID) {
        for (const SimulatorApp& candidate : m_appDiscovery.apps()) {
            if (candidate.bundleIdentifier == *m_selectedBundleIdentifier) {
                app = candidate;
                break;
            }
        }
    }
    if (app == m_selectedApp)
        return false;
    m_selectedApp = std::move(app);
    return true;
}

QStringList TargetSelection::bootedSimulatorUDIDs() const
{
    QStringList udids;
    for (const SimulatorDevice& device : m_simulatorDiscovery.bootedDevices())
        udids.append(device.udid);
    return udids;
}

} // namespace quorvel

#include "moc_TargetSelection.cpp"
