#pragma once

#include "AppDataTestSupport.h"
#include "SelectionTestSupport.h"

#include "tools/app-data/AppDataResetViewModel.h"

#include "simulator/SimulatorMutationGate.h"

#include <memory>

namespace quorvel::test {

inline const QString phone = QStringLiteral("11111111-2222-3333-4444-00000000000A");
inline const QString tablet = QStringLiteral("11111111-2222-3333-4444-00000000000B");
inline const QString shop = QStringLiteral("com.example.Shop");

// The scripted simulator with apps that come and go: uninstall removes an app from its simulator's
// listing, install puts it back, appinfo tells, and the installed bundle and data container are
// real folders. Queued answers and deferred verbs act first, as in FakeSimulator.
class LivingSimulator : public FakeSimulator {
public:
    QString bundleRoot; // <root>/<bundle id>.app is the installed build of every app
    std::function<void(const QStringList&)> onCall;

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        if (onCall)
            onCall(arguments);
        const QString verb = arguments.value(1);
        if ((answers.contains(verb) && !answers[verb].empty()) || deferred.contains(verb))
            return FakeSimulator::scriptedAnswer(arguments);
        const QString udid = arguments.value(2);
        QStringList& apps = appsByUDID[udid];
        if (verb == QLatin1String("appinfo"))
            return exitWith(apps.contains(arguments.value(3)) ? 0 : 3);
        if (verb == QLatin1String("uninstall")) {
            apps.removeAll(arguments.value(3));
            return exitWith(0);
        }
        if (verb == QLatin1String("install")) {
            const auto installed = SimulatorAppService::bundleIdentifier(arguments.value(3));
            if (!installed)
                return exitWith(13);
            if (!apps.contains(*installed))
                apps << *installed;
            return exitWith(0);
        }
        if (verb == QLatin1String("terminate"))
            return exitWith(3);
        if (verb == QLatin1String("launch"))
            return exitWith(0, (arguments.value(3) + QStringLiteral(": 777\n")).toUtf8());
        if (verb == QLatin1String("get_app_container")) {
            if (!apps.contains(arguments.value(3)))
                return exitWith(2);
            if (arguments.value(4) == QLatin1String("app"))
                return exitWith(0, (bundleRoot + "/" + arguments.value(3) + ".app\n").toUtf8());
            const QString data = containerRoot + "/" + udid + "/" + arguments.value(3);
            QDir().mkpath(data);
            return exitWith(0, (data + "\n").toUtf8());
        }
        return FakeSimulator::scriptedAnswer(arguments);
    }
};

// The App Data model over the shared selection: two booted simulators with Notes and Shop, real
// staging below a root of the test's own.
struct AppDataModelFixture : SelectionFixture {
    LivingSimulator living;
    QString stagingRoot = folder.filePath(QStringLiteral("staging"));
    AppDataFileOperations files = AppDataFileOperations::inRoot(stagingRoot);
    SimulatorMutationGate gate;
    std::unique_ptr<AppDataResetViewModel> model;
    int appsChanged = 0;
    QStringList revealed;
    QStringList opened;

    AppDataModelFixture()
    {
        living.containerRoot = folder.filePath(QStringLiteral("containers"));
        living.bundleRoot = folder.filePath(QStringLiteral("bundles"));
        writeAppBundle(living.bundleRoot + "/" + notes + ".app", notes);
        writeAppBundle(living.bundleRoot + "/" + shop + ".app", shop);
        living.devices = {{phone, QStringLiteral("iPhone 15"), QStringLiteral("Booted")},
                          {tablet, QStringLiteral("iPad Air"), QStringLiteral("Booted")}};
        living.appsByUDID = {{phone, {notes, shop}}, {tablet, {notes, shop}}};
    }

    // The selection over the living simulator rather than the plain one.
    TargetSelection& start()
    {
        buildSelection(folder.filePath(QStringLiteral("Quorvel.plist")), living.closure());
        model = std::make_unique<AppDataResetViewModel>(
            *selection,
            AppDataResetService(SimulatorAppService(living.closure()), SimulatorPrivacyService(living.closure()),
                                files),
            SimulatorAppService(living.closure()), files, gate,
            AppDataResetViewModel::Callbacks{.onAppsChanged =
                                                 [this] {
                                                     ++appsChanged;
                                                     selection->refreshApps();
                                                 },
                                             .reveal =
                                                 [this](const QString& path) {
                                                     revealed << path;
                                                 }});
        model->setOpenInSandbox([this](const QString& bundleIdentifier) { opened << bundleIdentifier; });
        await(discovery->refresh());
        return *selection;
    }

    // Chooses the simulator, waits for its app list, then chooses the app.
    void choose(const QString& udid, const std::optional<QString>& app)
    {
        selection->selectSimulator(udid);
        WAIT_UNTIL(appDiscovery->loadedForUDID() == udid);
        selection->selectApp(app);
    }

    // Lists the selected simulator's apps again and waits for the answer.
    void relist()
    {
        if (const auto udid = selection->selectedSimulatorUDID())
            await(selection->refreshApps(*udid));
    }
};

} // namespace quorvel::test
