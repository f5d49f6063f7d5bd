/*
 * Runs app discovery and target selection against a scripted simctl instead of real simulators. A
 * command enters through the fake's closure(), is matched on its verb by a coroutine, and comes
 * back as a process result in the JSON or property list form that simctl prints. Listings can be
 * parked halfway, which lets a test look at a load in progress. The closures hold a plain pointer
 * to the fake, so the fake must outlive the services and models that run commands through them.
 */
#pragma once

#include "FakeRunClosure.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "selection/TargetSelection.h"

#include "platform/UserDefaults.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace quorvel::test {

// One entry of a scripted `simctl listapps`.
struct ListedApp {
    ListedApp(QString bundleIdentifier, std::optional<QString> displayName = std::nullopt,
              QString type = QStringLiteral("User"), bool developer = false, std::optional<QString> path = std::nullopt)
        : bundleIdentifier(std::move(bundleIdentifier)), displayName(std::move(displayName)), type(std::move(type)),
          developer(developer), path(std::move(path))
    { }
    QString bundleIdentifier;
    std::optional<QString> displayName;
    QString type;
    bool developer;
    std::optional<QString> path;
};

// The old-style text property list that `simctl listapps` prints.
inline QByteArray listing(const QList<ListedApp>& apps)
{
    // Identifiers, names and paths are written between quotes without escaping, so they must hold
    // no double quote or backslash.
    QByteArray text = "{\n";
    for (const ListedApp& app : apps) {
        text += "    \"" + app.bundleIdentifier.toUtf8() + "\" = {\n";
        text += "        CFBundleIdentifier = \"" + app.bundleIdentifier.toUtf8() + "\";\n";
        // An absent name leaves the key out altogether, which is a different listing from one with
        // an empty name.
        if (app.displayName)
            text += "        CFBundleDisplayName = \"" + app.displayName->toUtf8() + "\";\n";
        text += "        ApplicationType = " + app.type.toUtf8() + ";\n";
        if (app.developer)
            text += "        IsDeveloperApp = 1;\n";
        if (app.path)
            text += "        Path = \"" + app.path->toUtf8() + "\";\n";
        text += "    };\n";
    }
    return text + "}\n";
}

// A scripted simctl: booted devices, one listing per simulator, containers below a folder.
// While `holdListings` is set, listings wait until releaseListings().
class FakeSimctl {
public:
    QStringList booted;
    QMap<QString, ProcessRunner::Result> listings; // by UDID; none lists no app
    QString containerRoot; // get_app_container answers <root>/<udid>/<bundle id>
    bool holdListings = false;
    QStringList listedUDIDs; // the UDID of every listapps run, in order

    SimctlRunner closure()
    {
        return [this](ProcessRequest request, std::stop_token) {
            // The coroutine's frame holds its own copy of the arguments and the pointer to the
            // fake. A coroutine lambda would instead reach its captures through the closure
            // object, which may be gone when a held listing resumes.
            return respond(this, std::move(request.arguments));
        };
    }

    int waitingListings() const { return int(m_waiting.size()); }
    void releaseListings()
    {
        // Cleared before anything resumes, so a listing started by resumed code goes straight
        // through.
        holdListings = false;
        // The member is emptied first, because resumed code may hold a new listing and grow the
        // vector during the loop.
        for (auto& waiting : std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    struct Hold {
        FakeSimctl& simctl;
        bool await_ready() const noexcept { return !simctl.holdListings; }
        void await_suspend(std::coroutine_handle<> caller) { simctl.m_waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<ProcessRunner::Result> respond(FakeSimctl* self, QStringList arguments)
    {
        // A list too short to have a verb matches none of the cases and ends in the plain success
        // at the bottom.
        const QString verb = arguments.value(1);
        if (verb == QLatin1String("list")) {
            QByteArray devices;
            for (const QString& udid : self->booted)
                devices += QByteArray(devices.isEmpty() ? "" : ",") + "{\"udid\":\"" + udid.toUtf8() + "\",\"name\":\""
                    + udid.toUtf8() + "\",\"state\":\"Booted\",\"isAvailable\":true}";
            co_return exitWith(0, "{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":[" + devices + "]}}");
        }
        if (verb == QLatin1String("listapps")) {
            const QString udid = arguments.value(2);
            // Noted before the wait, so a test can see that a held listing has begun.
            self->listedUDIDs << udid;
            co_await Hold{*self};
            // Looked up after the wait, so a listing changed while it was held is the one
            // returned.
            co_return self->listings.value(udid, exitWith(0, "{\n}\n"));
        }
        if (verb == QLatin1String("get_app_container")) {
            const QString folder = self->containerRoot + "/" + arguments.value(2) + "/" + arguments.value(3);
            // The answered folder really exists, so files can be copied into it.
            QDir().mkpath(folder);
            co_return exitWith(0, (folder + "\n").toUtf8());
        }
        co_return exitWith(0);
    }

    std::vector<std::coroutine_handle<>> m_waiting;
};

inline void processEvents()
{
    // Handling one event may post another, hence several turns. None of them waits for timers or
    // other threads.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The shared selection as the environment builds it, over a scripted simctl and a defaults file
// of its own; A and B are booted.
struct SelectionFixture {
    // Members are destroyed from the last to the first, so the model goes before the services it
    // refers to, and those before the fake and its folder.
    TempDir folder;
    FakeSimctl simctl;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<TargetSelection> model;

    SelectionFixture()
    {
        simctl.booted = {QStringLiteral("A"), QStringLiteral("B")};
        simctl.containerRoot = folder.filePath(QStringLiteral("containers"));
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("Quorvel.plist")));
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{simctl.closure()});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(simctl.closure());
        model = std::make_unique<TargetSelection>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()});
        await(discovery->refresh());
    }

    // Chooses a simulator and waits for its app list.
    void choose(const QString& udid)
    {
        model->selectSimulator(udid);
        // An error ends the wait too, so a listing scripted to fail does not block the test.
        WAIT_UNTIL(appDiscovery->loadedForUDID() == udid || appDiscovery->lastError());
    }
};

} // namespace quorvel::test
