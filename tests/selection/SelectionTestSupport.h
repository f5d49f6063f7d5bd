/*
 * Gives the selection and file transfer tests a whole environment without a real simulator: a
 * scripted command runner, a temporary folder and the services and view model built over them.
 * Each service runs its commands through the closure of one fake, which answers at once or holds a
 * call back until the test completes it. A change to the script is not announced: the code under
 * test learns of a booted or shut down device only at the next refresh. A fixture must be launched
 * before its model or services are used, and relaunching rebuilds these over the same defaults
 * file while the fake keeps its state.
 */
#pragma once

#include "FakeRunClosure.h"
#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "selection/FileBridgeViewModel.h"

#include "platform/UserDefaults.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quorvel::test {

// A scripted simctl: devices, apps per simulator and app containers, answered by verb. Verbs in
// `deferred` wait for the test; `answers` overrides the answer of a verb once.
class FakeSimulator : public FakeRunClosure {
public:
    struct Device {
        QString udid;
        QString name;
        QString state = QStringLiteral("Booted");
    };

    QList<Device> devices;
    QMap<QString, QStringList> appsByUDID; // bundle identifiers installed per simulator
    QString containerRoot;                 // get_app_container answers <root>/<udid>/<bundle id>
    QSet<QString> deferred;
    QMap<QString, std::deque<ProcessRunner::Result>> answers;

    int count(const QString& verb) const
    {
        // Argument 1 is the verb. `value` yields an empty string for a shorter list, so such a
        // call is simply not counted.
        int n = 0;
        for (const Call& call : calls)
            n += call.arguments.value(1) == verb;
        return n;
    }

    // Answers the oldest waiting call of a verb; false when none waits.
    bool completeNext(const QString& verb, std::optional<ProcessRunner::Result> result = std::nullopt)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->arguments.value(1) != verb || (*it)->isCompleted())
                continue;
            // The entry is copied and removed before it is completed. Completing can resume code
            // that starts another command, which may change `pending` and make the iterator
            // invalid; the shared pointer keeps the call alive after the removal.
            const std::shared_ptr<PendingChild> waiting = *it;
            pending.erase(it);
            // Without a given result the answer is made now, not when the call was started, so it
            // shows the devices and apps as they are at this moment. A test can thus uninstall an
            // app while its listing is under way.
            waiting->complete(result ? *result : answer(waiting->arguments));
            return true;
        }
        return false;
    }

    QByteArray deviceListJSON() const
    {
        // Texts go into the JSON unescaped, so a udid, name or state must not contain a quote or a
        // backslash. All devices are listed under one runtime and as available; only their state
        // differs.
        QByteArray devicesJSON;
        for (const Device& device : devices) {
            if (!devicesJSON.isEmpty())
                devicesJSON += ',';
            devicesJSON += "{\"udid\":\"" + device.udid.toUtf8() + "\",\"name\":\"" + device.name.toUtf8()
                + "\",\"state\":\"" + device.state.toUtf8() + "\",\"isAvailable\":true}";
        }
        return "{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":[" + devicesJSON + "]}}";
    }

    ProcessRunner::Result answer(const QStringList& arguments) const
    {
        const QString verb = arguments.value(1);
        if (verb == QLatin1String("list"))
            return exitWith(0, deviceListJSON());
        if (verb == QLatin1String("listapps")) {
            // The listing is an old-style property list, not JSON. A simulator without an entry in
            // `appsByUDID` gives an empty but successful listing, which is different from a
            // listing that fails.
            QByteArray listing = "{\n";
            for (const QString& app : appsByUDID.value(arguments.value(2)))
                listing += "    \"" + app.toUtf8() + "\" = { CFBundleIdentifier = \"" + app.toUtf8()
                    + "\"; ApplicationType = User; };\n";
            return exitWith(0, listing + "}\n");
        }
        if (verb == QLatin1String("get_app_container"))
            return exitWith(0, (containerRoot + "/" + arguments.value(2) + "/" + arguments.value(3) + "\n").toUtf8());
        // Any other verb succeeds without output.
        return exitWith(0);
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        const QString verb = arguments.value(1);
        // A queued answer comes first, even for a deferred verb, and is used up by one call. After
        // the last one the verb goes back to being deferred or answered from the script.
        if (auto it = answers.find(verb); it != answers.end() && !it->empty()) {
            ProcessRunner::Result result = it->front();
            it->pop_front();
            return result;
        }
        if (deferred.contains(verb))
            return std::nullopt;
        return answer(arguments);
    }
};

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    // The old value is read in the initializers, before the body overwrites it. Only the pointer
    // to the name is kept, so the name must outlive the object, as a string literal does.
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
                                                                m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // `qgetenv` gives an empty array both for an unset variable and for an empty one; the flag
        // tells them apart, so an unset variable is removed again instead of being left empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

inline void processEvents()
{
    // Handling one event can queue the next, so a single pass may stop halfway through a chain.
    // These passes do not wait for events that have yet to arrive.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The shared selection over a scripted simulator and a defaults file of its own.
struct SelectionFixture {
    // The order of the members matters: they are destroyed from last to first, so the model goes
    // before the services and defaults it was built over, and the folder goes last.
    TempDir folder;
    FakeSimulator simulator;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<FileBridgeViewModel> model;

    SelectionFixture() { simulator.containerRoot = folder.filePath(QStringLiteral("containers")); }

    // What the environment does at launch: build, wire the refresh callback, reconcile once.
    FileBridgeViewModel& launch()
    {
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("Quorvel.plist")));
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{simulator.closure()});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(simulator.closure());
        FileBridgeService service;
        service.containerService.run = simulator.closure();
        service.mediaImportService.run = simulator.closure();
        service.documentDeliveryService.run = simulator.closure();
        service.documentDeliveryService.stagingRoot = folder.filePath(QStringLiteral("tmp/QuorvelDelivery"));
        model = std::make_unique<FileBridgeViewModel>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()},
                                                      std::move(service));
        // The callback looks up `model` when it runs, not now. It holds the address of the
        // fixture, so a launched fixture must not be moved or copied.
        discovery->setOnRefresh([this] { model->reconcileSimulatorSelection(); });
        model->reconcileSimulatorSelection();
        return *model;
    }

    // Quits without a trace and launches again over the same defaults file.
    FileBridgeViewModel& relaunch()
    {
        // The parts go in the reverse order of their building. Calling `launch` directly would
        // replace the defaults and services while the old model still refers to them. Calls still
        // waiting in the fake survive this.
        model.reset();
        appDiscovery.reset();
        discovery.reset();
        defaults.reset();
        return launch();
    }

    void refreshDevices() { await(discovery->refresh()); }
    void boot(const QString& udid, const QString& name = {})
    {
        for (auto& device : simulator.devices)
            if (device.udid == udid) {
                device.state = QStringLiteral("Booted");
                return;
            }
        // An unknown simulator is added under its udid when no name is given; a known one keeps
        // its name and only changes state.
        simulator.devices.append({udid, name.isEmpty() ? udid : name, QStringLiteral("Booted")});
    }
    void shutDown(const QString& udid)
    {
        for (auto& device : simulator.devices)
            if (device.udid == udid)
                device.state = QStringLiteral("Shutdown");
    }
};

inline DroppedFile droppedFile(const QString& name, std::int64_t size = 10)
{
    DroppedFile file;
    file.id = QUuid::createUuid();
    // The path does not exist, so this file serves only where nothing reads its content.
    file.url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/") + name);
    file.filename = name;
    file.fileExtension = QFileInfo(name).suffix();
    file.typeDescription = QStringLiteral("File");
    file.byteSize = size;
    return file;
}

// A, B and C booted; A chosen with its app X listed; Photos imports wait for the test.
struct FilesFixture : SelectionFixture {
    // Weak pointers let a test number the tasks without keeping alive one that the model has
    // dropped.
    std::vector<std::weak_ptr<FileTransferTask>> tasksSeen; // numbered by first sight

    FilesFixture()
    {
        boot(QStringLiteral("A"));
        boot(QStringLiteral("B"));
        simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X")}}, {QStringLiteral("B"), {}}};
        launch();
        refreshDevices();
        model->selectSimulator(QStringLiteral("A"));
        // Lets the app listing of A finish, so that X is listed by the time it is chosen.
        processEvents();
        model->selectApp(QStringLiteral("X"));
        model->setSelectedAction(FileBridgeAction::importToPhotos);
        model->setDroppedFiles({droppedFile(QStringLiteral("a.png"))});
        simulator.deferred = {QStringLiteral("addmedia")};
        // Taken last, so the generations used up by the setup are not counted: with a baseline of
        // 3, generation 5 is shown as gen=2.
        baseline = model->transferGeneration();
    }

    int baseline = 0; // generations are shown counted from here

    QString describe()
    {
        const FileTransferState& state = model->transferState();
        QString text;
        if (state.is<FileTransferState::Idle>())
            text = QStringLiteral("idle");
        else if (state.is<FileTransferState::Validating>())
            text = QStringLiteral("validating");
        else if (const auto* transferring = state.as<FileTransferState::Transferring>())
            text = QStringLiteral("transferring(%1)").arg(transferring->progress.text());
        else if (const auto* success = state.as<FileTransferState::Success>())
            text = QStringLiteral("success(%1)").arg(success->result.summary());
        else if (const auto* failure = state.as<FileTransferState::Failure>())
            text = QStringLiteral("failure(%1)").arg(failure->error.message());
        QString active = QStringLiteral("-");
        if (const auto& task = model->activeTransfer()) {
            std::size_t number = 0;
            // A task seen before keeps its number and a new one gets the next, the first being T1.
            // An expired entry locks to null and cannot match the active task, so its number is
            // not given out again.
            while (number < tasksSeen.size() && tasksSeen[number].lock() != task)
                ++number;
            if (number == tasksSeen.size())
                tasksSeen.push_back(task);
            active = QStringLiteral("T%1").arg(number + 1);
        }
        const auto inFlight = model->inFlightGeneration();
        return QStringLiteral("%1 gen=%2 inflight=%3 active=%4")
            .arg(text)
            .arg(model->transferGeneration() - baseline)
            .arg(inFlight ? QString::number(*inFlight - baseline) : QStringLiteral("-"), active);
    }
};

} // namespace quorvel::test
