#include "simulator/SimulatorDiscoveryService.h"

#include "platform/Observed.h"

#include <QCoreApplication>

#include <coroutine>
#include <utility>
#include <vector>

namespace quorvel {

// Callers of refresh() that wait for a listing already under way.
struct SimulatorDiscoveryService::Waiters {
    std::vector<std::coroutine_handle<>> handles;
    bool closed = false; // the service is gone

    void wakeAll()
    {
        auto taken = std::exchange(handles, {});
        for (auto handle : taken)
            handle.resume();
    }
};

namespace {

// Handles resumed once: by the queued call, or when the last holder lets go of them unresumed.
struct PendingResume {
    std::vector<std::coroutine_handle<>> handles;

    void resumeAll()
    {
        auto taken = std::exchange(handles, {});
        for (auto handle : taken)
            handle.resume();
    }
    ~PendingResume() { resumeAll(); }
};

} // namespace

SimulatorDiscoveryService::SimulatorDiscoveryService(SimctlClient client, QObject* parent)
    : QObject(parent), m_client(std::move(client)), m_waiters(std::make_shared<Waiters>())
{ }

SimulatorDiscoveryService::~SimulatorDiscoveryService()
{
    m_waiters->closed = true;
    // Stops a listing that is still running; its coroutine sees the closed flag and leaves.
    m_stop.request_stop();
    // Waiting callers resume later, outside this destructor, and return at once. If the event
    // loop never comes back (the program is ending), they resume when the queued call is dropped,
    // so their frames are not left behind.
    auto pending = std::make_shared<PendingResume>();
    pending->handles = std::exchange(m_waiters->handles, {});
    if (!pending->handles.empty() && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [pending] { pending->resumeAll(); },
                                  Qt::QueuedConnection);
}

QList<SimulatorDevice> SimulatorDiscoveryService::bootedDevices() const
{
    QList<SimulatorDevice> booted;
    for (const SimulatorDevice& device : m_devices)
        if (device.state == SimulatorState::booted)
            booted.append(device);
    return booted;
}

QString deviceListProblemText(const ProcessRunnerError& error)
{
    if (error.isDescriptorShortage() || error.is<ProcessRunnerError::TimedOut>())
        return readFailureText(error);
    const auto* undecodable = error.as<ProcessRunnerError::DecodingFailed>();
    return QStringLiteral("simctl's device list could not be read: ")
        + (undecodable ? undecodable->reason : error.message());
}

std::optional<QString> SimulatorDiscoveryService::listingProblem() const
{
    if (!m_lastFailure)
        return std::nullopt;
    return deviceListProblemText(*m_lastFailure);
}

std::optional<QString> SimulatorDiscoveryService::unknownStateReason() const
{
    // A first list that takes long (up to its time-out) must not read as no simulator booted.
    if (isReadingFirstList())
        return QStringLiteral("Reading simulators\u2026");
    return listingProblem();
}

QCoro::Task<void> SimulatorDiscoveryService::refresh()
{
    const std::uint64_t ticket = ++m_requested;
    std::shared_ptr<Waiters> waiters = m_waiters;
    if (!m_listingInFlight) {
        setRefreshing(true);
        // Runs on its own; it keeps listing while refreshes arrive during a listing.
        [[maybe_unused]] auto driver = runListings();
    }
    while (!waiters->closed && m_served < ticket) {
        struct Wait {
            Waiters& w;
            bool await_ready() const noexcept { return w.closed; }
            void await_suspend(std::coroutine_handle<> handle) { w.handles.push_back(handle); }
            void await_resume() const noexcept { }
        };
        Wait wait{*waiters}; // named: it must live across the suspension
        co_await wait;
    }
}

QCoro::Task<void> SimulatorDiscoveryService::runListings()
{
    std::shared_ptr<Waiters> waiters = m_waiters;
    const SimctlClient client = m_client;
    const std::stop_token stop = m_stop.get_token();
    while (m_served < m_requested) {
        // One listing answers every refresh asked for before it starts.
        const std::uint64_t covers = m_requested;
        const std::uint64_t listing = ++m_listingsStarted;
        auto result = co_await client.listDevices(stop);
        if (waiters->closed)
            co_return;
        apply(listing, result);
        m_served = covers;
        waiters->wakeAll();
        if (waiters->closed) // a woken caller destroyed the service
            co_return;
    }
    setRefreshing(false);
}

void SimulatorDiscoveryService::setRefreshing(bool refreshing)
{
    setObserved(this, m_listingInFlight, refreshing, &SimulatorDiscoveryService::refreshingChanged);
}

void SimulatorDiscoveryService::apply(std::uint64_t listing,
                                      const std::expected<QList<SimulatorDevice>, ProcessRunnerError>& result)
{
    // Never let an older listing overwrite a newer one.
    if (listing <= m_listingApplied)
        return;
    m_listingApplied = listing;
    if (!result) {
        const bool changed = m_lastFailure != result.error();
        m_lastFailure = result.error();
        // A new cause with the same message is news too.
        if (!setObserved(this, m_lastError, std::optional<QString>(result.error().message()),
                         &SimulatorDiscoveryService::lastErrorChanged)
            && changed)
            emit lastErrorChanged();
        return;
    }
    // Both change before either is announced: whoever hears of one reads the other current.
    const bool devicesChanged = m_devices != *result;
    const bool errorChanged = m_lastError.has_value();
    m_devices = *result;
    m_lastFailure.reset();
    m_lastError.reset();
    m_lastRefreshed = QDateTime::currentDateTimeUtc();
    if (devicesChanged)
        emit this->devicesChanged();
    if (errorChanged)
        emit lastErrorChanged();
    emit refreshed();
}

void SimulatorDiscoveryService::startFallbackTimer()
{
    if (m_fallbackTimer)
        delete m_fallbackTimer.data();
    auto* timer = new QTimer(this);
    timer->setInterval(m_fallbackInterval);
    connect(timer, &QTimer::timeout, this, [this] {
        // The tick does not wait for the refresh.
        [[maybe_unused]] auto task = refresh();
    });
    timer->start();
    m_fallbackTimer = timer;
    emit fallbackTimerChanged();
}

void SimulatorDiscoveryService::stopFallbackTimer()
{
    if (!m_fallbackTimer)
        return;
    delete m_fallbackTimer.data();
    m_fallbackTimer = nullptr;
    emit fallbackTimerChanged();
}

} // namespace quorvel

#include "moc_SimulatorDiscoveryService.cpp"
