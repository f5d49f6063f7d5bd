#pragma once

#include "simulator/SimctlClient.h"
#include "simulator/SimulatorDevice.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

// Why a device list could not be read, for the user: too many open files, simctl not answering, or
// simctl's device list could not be read and why.
QString deviceListProblemText(const ProcessRunnerError& error);

// The current list of simulators, refreshed on demand and every 30 s. Lives on the main thread.
class SimulatorDiscoveryService : public QObject {
    Q_OBJECT
public:
    explicit SimulatorDiscoveryService(SimctlClient client, QObject* parent = nullptr);
    ~SimulatorDiscoveryService() override;

    const QList<SimulatorDevice>& devices() const { return m_devices; }
    QList<SimulatorDevice> bootedDevices() const;
    const std::optional<QString>& lastError() const { return m_lastError; }
    // Why the last listing failed, for the user (deviceListProblemText). Nothing after a listing
    // that succeeded; changes with lastError.
    std::optional<QString> listingProblem() const;
    // Whether a listing is under way.
    bool isRefreshing() const { return m_listingInFlight; }
    // Whether the outcome of a listing, read or failed, has been applied yet.
    bool hasListed() const { return m_listingApplied > 0; }
    // The first list is still being read: nothing is known yet.
    bool isReadingFirstList() const { return m_listingInFlight && !hasListed(); }
    // Why whether a simulator is booted is not known, for the user: the first list still being read,
    // or the newest listing failed (listingProblem). Nothing once a list has been read.
    std::optional<QString> unknownStateReason() const;
    const std::optional<QDateTime>& lastRefreshed() const { return m_lastRefreshed; }
    bool isFallbackTimerRunning() const { return m_fallbackTimer != nullptr; }

    std::chrono::milliseconds fallbackInterval() const { return m_fallbackInterval; }
    // Takes effect at the next startFallbackTimer.
    void setFallbackInterval(std::chrono::milliseconds interval) { m_fallbackInterval = interval; }

    // Lists the devices and records the outcome; never fails to the caller. At most one listing
    // runs at a time: a refresh asked for while one runs is served by one listing started after
    // it, and the call returns once a listing that began after the call has been applied.
    QCoro::Task<void> refresh();

    // Starts, or restarts, the periodic refresh.
    void startFallbackTimer();
    // Stops the periodic refresh (at shutdown).
    void stopFallbackTimer();

signals:
    void devicesChanged();
    void lastErrorChanged();
    void fallbackTimerChanged();
    void refreshingChanged();
    // After every successful refresh, once devices and lastError are current.
    void refreshed();

private:
    struct Waiters;
    void setRefreshing(bool refreshing);
    void apply(std::uint64_t listing, const std::expected<QList<SimulatorDevice>, ProcessRunnerError>& result);
    QCoro::Task<void> runListings();

    SimctlClient m_client;
    QList<SimulatorDevice> m_devices;
    std::optional<QString> m_lastError;
    std::optional<ProcessRunnerError> m_lastFailure;
    std::optional<QDateTime> m_lastRefreshed;
    QPointer<QTimer> m_fallbackTimer;
    std::chrono::milliseconds m_fallbackInterval{std::chrono::seconds(30)};

    std::uint64_t m_requested = 0; // refresh calls so far
    std::uint64_t m_served = 0; // refresh calls covered by an applied listing
    std::uint64_t m_listingsStarted = 0;
    std::uint64_t m_listingApplied = 0; // the newest listing whose outcome was applied
    bool m_listingInFlight = false;
    std::shared_ptr<Waiters> m_waiters;
    std::stop_source m_stop;
};

} // namespace quorvel
