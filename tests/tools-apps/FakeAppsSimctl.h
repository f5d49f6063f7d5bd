/*
 * Plays a simctl whose commands have lasting effects: an install adds an app, an uninstall removes
 * it, and later listings show the change. A command gets a queued one-off result if there is one,
 * stays pending if its verb is deferred, and is otherwise answered from the current devices and
 * apps. The fixture puts the Apps model and the shared selection over this one fake and records
 * what the model's callbacks receive, so a test can act through the model and check both ends.
 */
#pragma once

// A scripted simctl for the Apps tool's model and panel, with the shared selection over it.
#include "FakeRunClosure.h"
#include "RunEventsUntil.h"
#include "SelectionParts.h"
#include "TestSupport.h"

#include "tools/apps/AppsViewModel.h"

#include "platform/UserDefaults.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorMutationGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QSet>

#include <deque>
#include <memory>
#include <optional>

namespace quorvel::test {

inline const QString phoneUDID = QStringLiteral("11111111-2222-3333-4444-000000000001");
inline const QString tabletUDID = QStringLiteral("11111111-2222-3333-4444-000000000002");
inline const QString offUDID = QStringLiteral("11111111-2222-3333-4444-000000000003");

// One installed app as the fake lists it.
struct FakeApp {
    // The field order matters, since apps are built by position, as the install case does with an
    // identifier and a display name.
    QString bundleIdentifier;
    std::optional<QString> displayName = std::nullopt;
    QString type = QStringLiteral("User"); // ApplicationType
    std::optional<QString> version = std::nullopt;
    std::optional<QString> build = std::nullopt;
    // Three cases: unset leaves IsRemovable out of the listing, false writes 0 and true writes 1.
    std::optional<bool> removable = std::nullopt;
    bool dataContainer = true;
    std::optional<QString> path = std::nullopt; // the installed bundle
};

class FakeAppsSimctl : public FakeRunClosure {
public:
    struct Device {
        QString udid;
        QString name;
        // Last and with a default, so a device given by UDID and name alone is booted.
        QString state = QStringLiteral("Booted");
    };

    QList<Device> devices{{phoneUDID, QStringLiteral("iPhone 15")},
                          {tabletUDID, QStringLiteral("iPad Air")},
                          {offUDID, QStringLiteral("iPhone SE"), QStringLiteral("Shutdown")}};
    QMap<QString, QList<FakeApp>> apps; // by UDID
    QString containerRoot; // get_app_container answers <root>/<udid>/<bundle id>/<kind>
    // Looked at when a command arrives. Taking a verb out later does not finish the commands
    // already waiting; completeNext still has to.
    QSet<QString> deferred; // verbs that wait for completeNext
    QMap<QString, std::deque<ProcessRunner::Result>> answers; // one-off answers by verb
    QMap<QString, QString> installedIdentifiers; // install: the identifier a path installs as

    int count(const QString& verb) const
    {
        int n = 0;
        for (const Call& call : calls)
            n += call.arguments.value(1) == verb;
        return n;
    }

    // Finishes the first waiting command with this verb and returns false if there is none.
    // Without a result, the answer is worked out now and not when the command was started: a
    // deferred install adds its app only at this point, and a deferred listing shows the apps as
    // they are now.
    bool completeNext(const QString& verb, std::optional<ProcessRunner::Result> result = std::nullopt)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            // An entry can be completed and still be in the list; it must not be completed a
            // second time.
            if ((*it)->arguments.value(1) != verb || (*it)->isCompleted())
                continue;
            // This copy keeps the child alive once it is erased. Erasing comes before completing
            // because completion can run code that starts further commands, which would change
            // `pending` under the iterator.
            const std::shared_ptr<PendingChild> waiting = *it;
            pending.erase(it);
            waiting->complete(result ? *result : answer(waiting->arguments));
            return true;
        }
        return false;
    }

    // Uses the same test as completeNext, so a count above zero means completeNext has something
    // to finish.
    int waiting(const QString& verb) const
    {
        int n = 0;
        for (const auto& child : pending)
            n += child->arguments.value(1) == verb && !child->isCompleted();
        return n;
    }

    static QByteArray listing(const QList<FakeApp>& apps)
    {
        QByteArray text = "{\n";
        for (const FakeApp& app : apps) {
            const QByteArray id = app.bundleIdentifier.toUtf8();
            text += "    \"" + id + "\" = {\n        CFBundleIdentifier = \"" + id + "\";\n";
            if (app.displayName)
                text += "        CFBundleDisplayName = \"" + app.displayName->toUtf8() + "\";\n";
            text += "        ApplicationType = " + app.type.toUtf8() + ";\n";
            if (app.version)
                text += "        CFBundleShortVersionString = \"" + app.version->toUtf8() + "\";\n";
            if (app.build)
                text += "        CFBundleVersion = \"" + app.build->toUtf8() + "\";\n";
            // The first literal is wrapped in a QByteArray because two plain C strings cannot be
            // added.
            if (app.removable)
                text += QByteArray("        IsRemovable = ") + (*app.removable ? "1" : "0") + ";\n";
            if (app.path)
                text += "        Path = \"" + app.path->toUtf8() + "\";\n";
            // A made-up location that only marks the app as having a data container; it is not the
            // folder that get_app_container creates.
            if (app.dataContainer)
                text += "        DataContainer = \"file:///data/" + id + "/\";\n";
            text += "    };\n";
        }
        return text + "}\n";
    }

    // Carries out the command as well as answering it, so it must run once per command. The third
    // argument is a bundle identifier, except for install, where it is the path to install from.
    ProcessRunner::Result answer(const QStringList& arguments)
    {
        const QString verb = arguments.value(1);
        const QString udid = arguments.value(2);
        const QString id = arguments.value(3);
        if (verb == QLatin1String("list")) {
            QByteArray json;
            for (const Device& device : devices)
                json += QByteArray(json.isEmpty() ? "" : ",") + "{\"udid\":\"" + device.udid.toUtf8() + "\",\"name\":\""
                    + device.name.toUtf8() + "\",\"state\":\"" + device.state.toUtf8() + "\",\"isAvailable\":true}";
            return exitWith(0, "{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":[" + json + "]}}");
        }
        // A simulator without an entry gets an empty but valid listing.
        if (verb == QLatin1String("listapps"))
            return exitWith(0, listing(apps.value(udid)));
        // Prints the identifier and a fixed process number, as in "com.example.app: 4242", whether
        // or not the app is installed.
        if (verb == QLatin1String("launch"))
            return exitWith(0, id.toUtf8() + ": 4242\n");
        if (verb == QLatin1String("install")) {
            const QString installed = installedIdentifiers.value(id);
            // A path with no entry in `installedIdentifiers` succeeds and adds nothing. Installing
            // an app that is already there keeps the one entry with its fields unchanged.
            if (!installed.isEmpty() && !isInstalled(udid, installed))
                apps[udid].append(FakeApp{installed, QStringLiteral("Demo")});
            return exitWith(0);
        }
        if (verb == QLatin1String("uninstall")) {
            // Removing an app that is not installed changes nothing and still succeeds.
            apps[udid].removeIf([&](const FakeApp& app) { return app.bundleIdentifier == id; });
            return exitWith(0);
        }
        if (verb == QLatin1String("appinfo"))
            return exitWith(isInstalled(udid, id) ? 0 : 3);
        if (verb == QLatin1String("get_app_container")) {
            // The kind is part of the path, so two kinds of container of one app are separate
            // folders.
            const QString folder = containerRoot + "/" + udid + "/" + id + "/" + arguments.value(4);
            QDir().mkpath(folder);
            return exitWith(0, (folder + "\n").toUtf8());
        }
        return exitWith(0);
    }

    bool isInstalled(const QString& udid, const QString& id) const
    {
        for (const FakeApp& app : apps.value(udid))
            if (app.bundleIdentifier == id)
                return true;
        return false;
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        const QString verb = arguments.value(1);
        // Checked before `deferred`, so a queued result is given at once even for a deferred verb.
        // It replaces the command's effect as well: a queued result for uninstall leaves the app
        // in `apps`.
        if (auto it = answers.find(verb); it != answers.end() && !it->empty()) {
            ProcessRunner::Result result = it->front();
            it->pop_front();
            return result;
        }
        // No answer leaves the command pending until completeNext.
        if (deferred.contains(verb))
            return std::nullopt;
        return answer(arguments);
    }
};

// Lets the panel follow the model. The scripted simctl answers at once or through posted events,
// so a few turns of the event loop are enough; icons come from the cache's worker thread and are
// waited for by what they show.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The Apps model as the environment builds it, over the real shared selection and the fake;
// reveal and copy are recorded instead of reaching the desktop.
struct AppsFixture : SelectionParts {
    TempDir folder;
    FakeAppsSimctl simctl;
    SimulatorMutationGate gate;
    std::unique_ptr<AppsViewModel> model;
    QStringList revealed;
    QStringList copied;
    // What the copy callback returns. Set to false, it tells the model that copying failed, though
    // the text is still recorded.
    bool clipboardWorks = true;
    int appsChangedCalls = 0;
    QStringList openedInSandbox;

    AppsFixture()
    {
        simctl.containerRoot = folder.filePath(QStringLiteral("containers"));
        // Has to come before the model, which takes a reference to the selection built here.
        buildSelection(folder.filePath(QStringLiteral("Quorvel.plist")), simctl.closure());
        model = std::make_unique<AppsViewModel>(
            *selection, SimulatorAppService(simctl.closure()), gate,
            AppsViewModel::Callbacks{.onAppsChanged = [this] { ++appsChangedCalls; },
                                     .reveal = [this](const QString& path) { revealed << path; },
                                     .copy =
                                         [this](const QString& text) {
                                             copied << text;
                                             return clipboardWorks;
                                         }});
        model->setOpenInSandbox([this](const QString& id) { openedInSandbox << id; });
        refreshDevices();
    }
    // The model and the selection go before the fake they ask.
    ~AppsFixture()
    {
        // Needed because a base class is destroyed after the members: left to itself, the
        // selection in SelectionParts would outlive `simctl`. The model goes first as it refers to
        // the selection.
        model.reset();
        dropSelection();
    }

    void refreshDevices() { await(discovery->refresh()); }

    // Chooses a simulator and lists its apps in the model.
    void choose(const QString& udid)
    {
        selection->selectSimulator(udid);
        // Comes between selecting and refreshing, so that the refresh is for the new simulator.
        // With listapps deferred, nothing in this method completes the listing it awaits.
        model->syncWithSelection();
        await(model->refresh());
    }

    // Returns a copy, which stays as it was when the model's list changes later.
    std::optional<SimulatorApp> app(const QString& bundleIdentifier) const
    {
        for (const SimulatorApp& listed : model->apps())
            if (listed.bundleIdentifier == bundleIdentifier)
                return listed;
        return std::nullopt;
    }

    // The visible outcome as "success: …", "info: …", "failure: …" or "none".
    QString outcome() const
    {
        const auto shown = model->visibleOutcome();
        if (!shown)
            return QStringLiteral("none");
        // Whatever is neither a success nor an info counts as a failure.
        const QString kind = shown->is<SimulatorAppOutcome::Success>() ? QStringLiteral("success")
            : shown->is<SimulatorAppOutcome::Info>()                   ? QStringLiteral("info")
                                                                       : QStringLiteral("failure");
        return kind + QStringLiteral(": ") + shown->message();
    }

    // Keeps the model's order, so comparing with a list checks the order too.
    QStringList listedIdentifiers() const
    {
        QStringList ids;
        for (const SimulatorApp& listed : model->apps())
            ids << listed.bundleIdentifier;
        return ids;
    }
};

} // namespace quorvel::test
