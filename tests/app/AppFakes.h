/*
 * Test doubles for the app's collaborators, which record calls as strings in an event log or count
 * them, so a test can check what was called and in which order. Fakes given the same log write
 * into one sequence, which countOf and indexOf then search. Public fields set what a fake answers,
 * while methods such as report and setReminder also notify listeners. FakeRunner feeds canned
 * device lists to a real discovery service, from which FakeSelection computes its status.
 * TestDefaults supplies settings storage under a temporary directory.
 */
#pragma once

#include "tools/ConsoleModelLink.h"
#include "app/AppEnvironment.h"
#include "palette/CommandPaletteControlling.h"
#include "panels/EdgePanelControlling.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "telemetry/TelemetryLinks.h"

#include "platform/UserDefaults.h"
#include "simulator/SimulatorDiscoveryService.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace quorvel::test {

// The order in which fakes were called, shared by every fake of a test.
using EventLog = std::shared_ptr<std::vector<std::string>>;
// Each call makes a separate log, so fakes that each take the default argument cannot be compared
// for order. Pass one log to every fake whose calls must be ordered against each other.
inline EventLog makeLog()
{
    return std::make_shared<std::vector<std::string>>();
}

// The runtime is the suffix of a runtime identifier, because deviceListJSON puts the common prefix
// in front of it.
struct Device {
    QString udid;
    QString name;
    QString runtime = QStringLiteral("iOS-17-5");
    QString state = QStringLiteral("Booted");
};

// The document `simctl list devices --json` prints for these devices.
inline QByteArray deviceListJSON(const QList<Device>& devices)
{
    QJsonObject runtimes;
    for (const Device& device : devices) {
        const QString key = QStringLiteral("com.apple.CoreSimulator.SimRuntime.") + device.runtime;
        // toArray gives a copy, empty for a runtime not seen yet, so the grown array has to be
        // inserted again below. Two devices on iOS-17-5 end up as two entries under the one key
        // com.apple.CoreSimulator.SimRuntime.iOS-17-5.
        QJsonArray list = runtimes.value(key).toArray();
        list.append(
            QJsonObject{{"udid", device.udid}, {"name", device.name}, {"state", device.state}, {"isAvailable", true}});
        runtimes.insert(key, list);
    }
    // An empty list still gives a valid document, {"devices":{}}.
    return QJsonDocument(QJsonObject{{"devices", runtimes}}).toJson(QJsonDocument::Compact);
}

// The bytes are taken by value so that the coroutine frame owns them, whatever happens to the
// caller's copy.
inline QCoro::Task<ProcessRunner::Result> answerWith(QByteArray standardOutput)
{
    co_return ProcessRunner::Output{std::move(standardOutput), {}, 0, false};
}

// A runner that answers every command with the device list it holds now, and counts calls.
struct FakeRunner {
    // Held through a pointer so that closures handed out earlier see a list set later.
    std::shared_ptr<QByteArray> deviceList = std::make_shared<QByteArray>(deviceListJSON({}));
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    SimctlRunner closure() const
    {
        // Captures the two shared pointers and not this, so the closure may outlive the
        // FakeRunner. The list is copied at the call, so a later setDevices changes the next
        // answer and not one already given.
        return [list = deviceList, calls = calls](ProcessRequest, std::stop_token) {
            ++*calls;
            return answerWith(*list);
        };
    }
    // Can be const because it replaces the bytes pointed to and leaves the pointer alone.
    // Replacing the pointer would cut off existing closures.
    void setDevices(const QList<Device>& devices) const { *deviceList = deviceListJSON(devices); }
};

class FakeTracker : public AttachmentTracking {
public:
    explicit FakeTracker(EventLog log = makeLog()) : log(std::move(log)) { }

    // Assigning this or liveFrame directly emits nothing, which suits setup before anyone listens;
    // use report or follow to notify listeners as well.
    AttachmentState currentState;
    std::optional<Rect> liveFrame;
    bool started = false;
    bool retainsForOpenTool = false;
    bool retainsAfterDrop = false;
    int refreshes = 0;
    std::function<void()> duringStop;
    // The real tracker reports the docking window it finds as it starts.
    std::function<void()> duringStart;
    EventLog log;

    AttachmentState state() const override { return currentState; }
    bool isStarted() const override { return started; }
    std::optional<Rect> liveTargetFrame() const override { return liveFrame; }
    void start() override
    {
        // Set and logged before the hook runs, so code in duringStart sees isStarted() as true and
        // whatever it logs comes after tracker.start.
        started = true;
        log->push_back("tracker.start");
        if (duringStart)
            duringStart();
    }
    void stop() override
    {
        // The hook runs while isStarted() is still true, and its own log entries come before
        // tracker.stop.
        if (duringStop)
            duringStop();
        started = false;
        log->push_back("tracker.stop");
    }
    void refresh() override
    {
        // Counts and logs without touching the state or emitting a signal; a test that wants a
        // refresh to find something calls report itself.
        ++refreshes;
        log->push_back("tracker.refresh");
    }
    bool retainsTargetForOpenTool() const override { return retainsForOpenTool; }
    void setRetainsTargetForOpenTool(bool value) override { retainsForOpenTool = value; }
    bool retainsTargetAfterExternalDrop() const override { return retainsAfterDrop; }
    void setRetainsTargetAfterExternalDrop(bool value) override { retainsAfterDrop = value; }

    // Reports a new state the way the real tracker does: the state, then the change signal.
    void report(AttachmentState state)
    {
        // Stored before the signal, so a slot that calls state() reads the new value. The signal
        // goes out even if the state is the same as before.
        currentState = std::move(state);
        emit stateChanged();
    }
    // The docking window moved to this frame.
    void follow(const Rect& frame)
    {
        // Changes the live frame alone: the frame inside currentState keeps its old value until
        // the next report.
        liveFrame = frame;
        emit liveTargetFrameChanged();
    }
};

inline AttachmentState attachedTo(AttachmentTargetKind kind, std::int32_t pid, std::uint32_t window,
                                  Rect frame = Rect(0, 0, 400, 800))
{
    return AttachmentState::Attached{AttachmentTarget{kind, pid, window, QStringLiteral("Simulator"), frame},
                                     AttachmentAttachReason::activeTarget};
}

// The shared selection as the shell uses it, over a real discovery service.
class FakeSelection : public SharedTargetSelection {
    // A reference, so the discovery service has to outlive this object.
    SimulatorDiscoveryService& m_discovery;
    // Never listed: no test here reads the apps.
    mutable SimulatorAppDiscoveryService m_apps{[](ProcessRequest, std::stop_token) {
        // The inner lambda captures nothing, so its coroutine does not depend on the closure
        // object, which is gone once the return statement ends.
        return []() -> QCoro::Task<ProcessRunner::Result> {
            co_return std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{}));
        }();
    }};
    // selectedApp returns a reference and needs an object to refer to. It stays empty even after
    // selectApp.
    std::optional<SimulatorApp> m_noApp;

public:
    explicit FakeSelection(SimulatorDiscoveryService& discovery, EventLog log = makeLog())
        : m_discovery(discovery), log(std::move(log))
    {
        // As the shared selection's: the status follows the devices and the listing's failure.
        connect(&discovery, &SimulatorDiscoveryService::devicesChanged, this,
                &SharedTargetSelection::targetStatusChanged);
        // The failure is an input of targetStatus too, so the status can change while the device
        // list stays the same.
        connect(&discovery, &SimulatorDiscoveryService::lastErrorChanged, this,
                &SharedTargetSelection::targetStatusChanged);
    }

    // Writing this or bundle directly neither logs nor signals, unlike selectSimulator and
    // selectApp.
    std::optional<QString> udid;
    std::optional<QString> bundle;
    EventLog log;

    std::optional<QString> selectedSimulatorUDID() const override { return udid; }
    std::optional<QString> selectedBundleIdentifier() const override { return bundle; }
    SimulatorTargetStatus targetStatus() const override
    {
        // Resolved afresh at each call, so there is no cached status to keep in step with the
        // devices.
        return SimulatorTargetStatus::resolve(udid, m_discovery.bootedDevices(), m_discovery.devices(),
                                              m_discovery.listingProblem());
    }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return m_discovery; }
    SimulatorAppDiscoveryService& appDiscovery() const override { return m_apps; }
    const std::optional<SimulatorApp>& selectedApp() const override { return m_noApp; }
    int appListingRevision() const override { return m_apps.listingRevision(); }
    void selectSimulator(const std::optional<QString>& value) override
    {
        // Logged even when the selection does not change; an empty value is logged as
        // selection.selectSimulator:nil.
        log->push_back("selection.selectSimulator:" + value.value_or("nil").toStdString());
        // exchange stores the new value and returns the old one, so the signal is emitted just for
        // a real change, and its slots already read the new UDID.
        if (std::exchange(udid, value) != value)
            emit selectedSimulatorUDIDChanged();
    }
    void selectApp(const std::optional<QString>& value) override
    {
        log->push_back("selection.selectApp:" + value.value_or("nil").toStdString());
        if (std::exchange(bundle, value) != value)
            emit selectedBundleIdentifierChanged();
    }
    // Records the call and leaves the selection as it is.
    void reconcileSimulatorSelection() override { log->push_back("selection.reconcile"); }
    void refreshApps() override { log->push_back("selection.refreshApps"); }
    QCoro::Task<void> refreshApps(QString udid) override
    {
        // The parameter hides the member of the same name: the UDID logged is the one asked for,
        // which need not be the selected one. For ABC the entry is selection.refreshApps:ABC,
        // distinct from that of the overload without arguments.
        log->push_back("selection.refreshApps:" + udid.toStdString());
        co_return;
    }
    void restoreSimulatorSelectionIfNeeded() override { log->push_back("selection.restore"); }
};

class FakeConsole : public ConsoleModelLink {
public:
    explicit FakeConsole(EventLog log) : log(std::move(log)) { }
    bool streaming = false;
    EventLog log;
    bool hasRunningStream() const override { return streaming; }
    void stopStream() override
    {
        // A stop with no stream running is logged as well.
        streaming = false;
        log->push_back("console.stop");
    }
};

class FakeAnalytics : public AnalyticsControlling {
public:
    explicit FakeAnalytics(EventLog log) : log(std::move(log)) { }
    bool available = true;
    bool answered = true;
    EventLog log;
    std::function<void()> duringSend;
    bool isAvailable() const override { return available; }
    bool hasStoredChoice() const override { return answered; }
    void recordToolUse(EdgeTool tool) override { log->push_back("analytics.tool:" + rawValue(tool).toStdString()); }
    void sendSessionStart() override
    {
        // Runs before the entry is added, so what the hook logs comes ahead of
        // analytics.sessionStart.
        if (duringSend)
            duringSend();
        log->push_back("analytics.sessionStart");
    }
};

class FakeCrashReports : public CrashReportControlling {
public:
    explicit FakeCrashReports(EventLog log) : log(std::move(log)) { }
    bool available = false;
    bool answered = true;
    bool awaiting = false;
    std::optional<QString> directory;
    // Kept for the test to invoke; no method of this fake calls it.
    std::function<void()> onDecisionNeeded;
    EventLog log;
    bool isAvailable() const override { return available; }
    bool hasStoredChoice() const override { return answered; }
    std::optional<QString> localStoreDirectory() const override { return directory; }
    void evaluatePreviousSession() override { log->push_back("crash.evaluatePreviousSession"); }
    void setOnDecisionNeeded(std::function<void()> callback) override
    {
        onDecisionNeeded = std::move(callback);
        log->push_back("crash.setOnDecisionNeeded");
    }
    bool hasReportAwaitingDecision() const override { return awaiting; }
    void ingest(const CrashDiagnosticBatch&) override { log->push_back("crash.ingest"); }
};

class FakeUpdater : public SoftwareUpdateChecking {
public:
    bool canCheck = true;
    bool reminder = false;
    // Counts every request, even while canCheck is false.
    int checks = 0;
    std::function<void()> onReminderChange;
    bool canCheckForUpdates() const override { return canCheck; }
    bool hasUpdateReminder() const override { return reminder; }
    void setOnUpdateReminderChange(std::function<void()> callback) override { onReminderChange = std::move(callback); }
    void checkForUpdates() override { ++checks; }
    void setReminder(bool value)
    {
        reminder = value;
        // The callback is optional, and runs after the value is stored, even if the value is
        // unchanged.
        if (onReminderChange)
            onReminderChange();
    }
};

class FakeEdgePanel : public EdgePanelControlling {
public:
    explicit FakeEdgePanel(EventLog log) : log(std::move(log)) { }
    EventLog log;
    std::function<void()> duringUpdate;
    void update() override
    {
        // Lets a test act in the middle of an update, before edgePanel.update is logged.
        if (duringUpdate)
            duringUpdate();
        log->push_back("edgePanel.update");
    }
    QList<QRectF> attachedWindowFrames() const override { return {QRectF(1, 2, 3, 4)}; }
};

class FakePalette : public CommandPaletteControlling {
public:
    explicit FakePalette(EventLog log) : log(std::move(log)) { }
    EventLog log;
    void present() override { log->push_back("palette.present"); }
    void presentFromOutside() override { log->push_back("palette.presentFromOutside"); }
    void start() override { log->push_back("palette.start"); }
    void tearDown() override { log->push_back("palette.tearDown"); }
};

// A user defaults file of the test's own.
struct TestDefaults {
    // Must stay declared before defaults, whose initializer takes its path from it.
    TempDir dir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(dir.filePath("Quorvel.plist"));

    AppPersistence persistence() const
    {
        AppPersistence persistence;
        // Every result shares the one UserDefaults object, so a value written through one is seen
        // through the others.
        persistence.defaults = defaults;
        persistence.supportDirectory = dir.filePath("Support/Quorvel");
        return persistence;
    }
};

inline int countOf(const std::vector<std::string>& log, const std::string& event)
{
    // Compares whole strings: selection.refreshApps does not count selection.refreshApps:ABC.
    return static_cast<int>(std::count(log.begin(), log.end(), event));
}

inline std::ptrdiff_t indexOf(const std::vector<std::string>& log, const std::string& event)
{
    const auto it = std::find(log.begin(), log.end(), event);
    // Gives the first occurrence, or -1 if there is none. As -1 is less than any position, an
    // order check with < also passes when the earlier event is absent, so check its presence too.
    return it == log.end() ? -1 : it - log.begin();
}

} // namespace quorvel::test
