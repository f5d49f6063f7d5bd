#pragma once

#include "FakeRunClosure.h"
#include "RunEventsUntil.h"
#include "SelectionParts.h"
#include "TestSupport.h"

#include "selection/TargetSelection.h"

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
    QString containerRoot; // get_app_container answers <root>/<udid>/<bundle id>
    QSet<QString> deferred;
    QMap<QString, std::deque<ProcessRunner::Result>> answers;

    int count(const QString& verb) const
    {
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
            const std::shared_ptr<PendingChild> waiting = *it;
            pending.erase(it);
            waiting->complete(result ? *result : answer(waiting->arguments));
            return true;
        }
        return false;
    }

    QByteArray deviceListJSON() const
    {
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
            QByteArray listing = "{\n";
            for (const QString& app : appsByUDID.value(arguments.value(2)))
                listing += "    \"" + app.toUtf8() + "\" = { CFBundleIdentifier = \"" + app.toUtf8()
                    + "\"; ApplicationType = User; };\n";
            return exitWith(0, listing + "}\n");
        }
        if (verb == QLatin1String("get_app_container"))
            return exitWith(0, (containerRoot + "/" + arguments.value(2) + "/" + arguments.value(3) + "\n").toUtf8());
        return exitWith(0);
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        const QString verb = arguments.value(1);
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

inline void processEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The shared selection over a scripted simulator and a defaults file of its own.
struct SelectionFixture : SelectionParts {
    TempDir folder;
    FakeSimulator simulator;

    SelectionFixture() { simulator.containerRoot = folder.filePath(QStringLiteral("containers")); }
    // The selection goes before the scripted simulator it asks.
    virtual ~SelectionFixture() { dropSelection(); }

    // What the environment does at launch: build, wire the refresh callback, reconcile once.
    TargetSelection& launch()
    {
        buildSelection(folder.filePath(QStringLiteral("Quorvel.plist")), simulator.closure());
        didBuildSelection();
        reconcileOnRefresh();
        selection->reconcileSimulatorSelection();
        return *selection;
    }

    // Quits without a trace and launches again over the same defaults file.
    TargetSelection& relaunch()
    {
        willQuit();
        dropSelection();
        return launch();
    }

    void refreshDevices() { await(discovery->refresh()); }
    // What a fixture builds over the selection, and drops before it.
    virtual void didBuildSelection() { }
    virtual void willQuit() { }
    void boot(const QString& udid, const QString& name = {})
    {
        for (auto& device : simulator.devices)
            if (device.udid == udid) {
                device.state = QStringLiteral("Booted");
                return;
            }
        simulator.devices.append({udid, name.isEmpty() ? udid : name, QStringLiteral("Booted")});
    }
    void shutDown(const QString& udid)
    {
        for (auto& device : simulator.devices)
            if (device.udid == udid)
                device.state = QStringLiteral("Shutdown");
    }
};

} // namespace quorvel::test
