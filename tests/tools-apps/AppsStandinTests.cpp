// The Apps tool's operations against the simulator stand-in as a real child process: the outcome
// of each operation, failures forced through the stand-in's fault switches, the mutation gate.
#include "ReadsCutShort.h"
#include "RunEventsUntil.h"
#include "SelectionParts.h"
#include "StandinSupport.h"
#include "TestSupport.h"

#include "tools/apps/AppsView.h"
#include "tools/apps/AppsViewModel.h"

#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorAppIconCache.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorMutationGate.h"
#include "ui-kit/EmptyStateView.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using quorvel::test::demo::phone;
const QString tablet = demo::pad;

// Sets environment variables for the life of the object, then removes them again.
class Variables {
public:
    // Runs even when a failed ASSERT leaves a test early, so a fault set halfway through a test
    // does not reach the next test in the same process. A value the variable had before set is not
    // brought back.
    ~Variables()
    {
        for (const QByteArray& name : m_names)
            qunsetenv(name.constData());
    }
    void set(const QByteArray& name, const QByteArray& value)
    {
        qputenv(name.constData(), value);
        // One entry per name, however often a test sets the same variable to new values.
        if (!m_names.contains(name))
            m_names << name;
    }
    // The name stays in m_names, so the destructor unsets it a second time, which is harmless.
    void unset(const QByteArray& name) { qunsetenv(name.constData()); }

private:
    QList<QByteArray> m_names;
};

class AppsStandin : public ::testing::Test, protected SelectionParts {
protected:
    // Declared before standin, whose initializer takes a path inside it. Members are destroyed in
    // reverse order, so the model goes before the gate, and the folder goes last.
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    Variables variables;
    SimulatorMutationGate gate;
    std::unique_ptr<AppsViewModel> model;
    QStringList revealed;
    QStringList copied;
    // Counts calls of onAppsChanged. Tests compare it with exact numbers, so a missing
    // notification and a surplus one both show up.
    int appsChanged = 0;

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        buildSelection(dir.filePath("Quorvel.plist"), makeSimctlRunner());
        // The callbacks write into the fixture instead of opening a file browser or touching the
        // clipboard, so a test can check the exact path that was handed over.
        model = std::make_unique<AppsViewModel>(
            *selection, SimulatorAppService(makeSimctlRunner()), gate,
            AppsViewModel::Callbacks{.onAppsChanged = [this] { ++appsChanged; },
                                     .reveal = [this](const QString& path) { revealed << path; },
                                     .copy =
                                         [this](const QString& text) {
                                             copied << text;
                                             return true;
                                         }});
        // The order matters: discovery has to find the simulators before one can be selected, and
        // the model has to take over that selection before its refresh can list the apps on it.
        await(discovery->refresh());
        selection->selectSimulator(phone);
        model->syncWithSelection();
        await(model->refresh());
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // loaded list.
        ASSERT_TRUE(model->listState().is<AppsListState::Loaded>());
    }

    void fault(const QByteArray& verb, const QByteArray& value)
    {
        variables.set("SIMCTL_STANDIN_FAULT_" + verb, value);
    }
    void clearFault(const QByteArray& verb) { variables.unset("SIMCTL_STANDIN_FAULT_" + verb); }

    // How many times the stand-in has been run with a verb; each run logs itself before it acts.
    int invocations(const QString& verb) const
    {
        const QString log = dir.filePath("standin/invocations.log");
        if (!QFileInfo::exists(log))
            return 0;
        int count = 0;
        // Matches the verb together with the "simctl" argument before it, quotes included. An
        // install of a path containing the word install therefore counts once, and "uninstall" is
        // not taken for "install". Each matching line adds one.
        for (const QByteArray& line : readFile(log).split('\n'))
            count += line.contains("\"simctl\",\"" + verb.toUtf8() + "\"");
        return count;
    }

    // Fails the test when the app is missing but does not stop it: the caller goes on with an
    // empty SimulatorApp. Use listed to check that an app is absent.
    SimulatorApp app(const QString& bundleIdentifier) const
    {
        for (const SimulatorApp& listed : model->apps())
            if (listed.bundleIdentifier == bundleIdentifier)
                return listed;
        ADD_FAILURE() << "not listed: " << bundleIdentifier.toStdString();
        return {};
    }

    bool listed(const QString& bundleIdentifier) const
    {
        for (const SimulatorApp& app : model->apps())
            if (app.bundleIdentifier == bundleIdentifier)
                return true;
        return false;
    }

    QString outcome() const
    {
        // Flattens the outcome to one string, such as "info: Notes isn't running.", so kind and
        // message are compared together. Whatever is neither Success nor Info reads as "failure",
        // and no outcome at all reads as "none".
        const auto shown = model->visibleOutcome();
        if (!shown)
            return QStringLiteral("none");
        const QString kind = shown->is<SimulatorAppOutcome::Success>() ? QStringLiteral("success")
            : shown->is<SimulatorAppOutcome::Info>()                   ? QStringLiteral("info")
                                                                       : QStringLiteral("failure");
        return kind + QStringLiteral(": ") + shown->message();
    }

    // A built app of our own, as a build would leave it.
    QString buildApp(const QString& name, const QString& bundleIdentifier)
    {
        // buildApp("Demo", "com.example.Demo") gives builds/Demo.app with an Info.plist and an
        // executable named Demo. The name goes into the path and the XML as it is, so it must hold
        // no slash and no XML special characters.
        const QString bundle = dir.filePath("builds/" + name + ".app");
        writeFile(bundle + "/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>"
                      + bundleIdentifier.toUtf8() + "</string><key>CFBundleName</key><string>" + name.toUtf8()
                      + "</string><key>CFBundleShortVersionString</key><string>1.0</string>"
                        "<key>CFBundleExecutable</key><string>"
                      + name.toUtf8() + "</string></dict></plist>\n");
        writeFile(bundle + "/" + name, "#!/bin/sh\n");
        return bundle;
    }
};

} // namespace

TEST_F(AppsStandin, EachOperationLeavesItsOutcome)
{
    // Copies taken up front, so the rows keep working with the same apps whatever happens to the
    // list meanwhile.
    const SimulatorApp notes = app("com.example.Notes");
    const SimulatorApp shop = app("com.example.Shop");
    const SimulatorApp safari = app("com.apple.mobilesafari");
    struct Row {
        const char* name;
        QByteArray faultVerb, faultValue;
        // Called only once the row's fault is in place. The operation starts its work on being
        // called, so a task made while the table is built would miss the fault.
        std::function<QCoro::Task<void>()> operation;
        QString outcome; // "<kind>: <message>"; a leading "~" only checks the beginning
    };
    // The rows share one model and one simulator, and their order counts: launch starts Notes, the
    // first terminate stops it, and the second finds nothing running. In a fault such as
    // exit:1:Busy the number is the exit status and the rest is the error text, which ends up in
    // the message, with file paths replaced by <path>.
    const std::vector<Row> rows{
        {"launch", {}, {}, [&] { return model->launch(notes); }, "~success: Launched Notes (pid "},
        {"terminate", {}, {}, [&] { return model->terminate(notes); }, "success: Terminated Notes"},
        {"terminate, not running", {}, {}, [&] { return model->terminate(notes); }, "info: Notes isn't running."},
        {"terminate failing", "TERMINATE", "exit:1:Unable to terminate at /Users/dev/x",
         [&] { return model->terminate(notes); },
         "failure: Couldn't terminate com.example.Notes: Unable to terminate at <path>"},
        {"launch failing", "LAUNCH", "exit:4", [&] { return model->launch(notes); },
         "failure: Couldn't launch com.example.Notes. It may not be installed or may not be launchable."},
        {"launch killed", "LAUNCH", "signal:9", [&] { return model->launch(notes); },
         "failure: Couldn't run simctl: terminated by signal 9"},
        {"simulator gone", "LAUNCH", "exit:149", [&] { return model->launch(notes); },
         "failure: The selected simulator is not booted."},
        {"reveal data container", {}, {}, [&] { return model->revealContainer(notes, true); }, "none"},
        {"copy app bundle path",
         {},
         {},
         [&] { return model->copyContainerPath(notes, false); },
         "success: Copied app bundle path"},
        {"no such container", "GET_APP_CONTAINER", "stdout:/no/such/folder\n",
         [&] { return model->copyContainerPath(notes, true); }, "info: Notes has no data container."},
        {"container of an app not installed", "GET_APP_CONTAINER", "exit:2",
         [&] { return model->revealContainer(notes, false); },
         "failure: com.example.Notes is not installed on this simulator."},
        {"uninstall a system app",
         {},
         {},
         [&] {
             return model->confirmUninstall({safari, phone, "iPhone 15 Pro"});
         },
         "failure: com.apple.mobilesafari is a system app and can't be uninstalled."},
        {"uninstall not carried out", "APPINFO", "exit:0",
         [&] {
             // The fault is on APPINFO and not on UNINSTALL, so the failure has to come from the
             // check after the uninstall and not from the uninstall command's own exit status.
             return model->confirmUninstall({shop, phone, "iPhone 15 Pro"});
         },
         "failure: The simulator did not remove com.example.Shop."},
        {"uninstall failing", "UNINSTALL", "exit:1:Busy",
         [&] {
             return model->confirmUninstall({notes, phone, "iPhone 15 Pro"});
         },
         "failure: Couldn't uninstall com.example.Notes: Busy"},
        {"install exit 13", "INSTALL", "exit:13",
         [&] { return model->install(QUrl::fromLocalFile(buildApp("Broken", "com.example.broken"))); },
         "failure: That folder isn't an app bundle: it has no readable Info.plist."},
        {"install failing", "INSTALL", "exit:1:No space left",
         [&] { return model->install(QUrl::fromLocalFile(buildApp("Full", "com.example.full"))); },
         "failure: Install failed: No space left"},
        {"install a folder that is no .app",
         {},
         {},
         [&] { return model->install(QUrl::fromLocalFile(dir.filePath("builds"))); },
         "failure: Choose a built .app bundle (a folder ending in .app)."},
        {"install a .app without Info.plist",
         {},
         {},
         [&] {
             // The readme makes the folder exist with the right ending but without an Info.plist,
             // so the install gets past the check of the name and fails on the contents.
             writeFile(dir.filePath("builds/Empty.app/readme"), "x");
             return model->install(QUrl::fromLocalFile(dir.filePath("builds/Empty.app")));
         },
         "failure: That folder isn't an app bundle: it has no readable Info.plist."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.faultVerb.isEmpty())
            fault(row.faultVerb, row.faultValue);
        await(row.operation());
        // Cleared before the next row, which may use the same verb and expect it to work.
        if (!row.faultVerb.isEmpty())
            clearFault(row.faultVerb);
        // The pid differs from run to run, so the launch row compares only the text before it;
        // mid(1) drops the tilde.
        if (row.outcome.startsWith('~'))
            EXPECT_TRUE(outcome().startsWith(row.outcome.mid(1))) << outcome().toStdString();
        else
            EXPECT_EQ(outcome(), row.outcome);
        // Checked after every row: a failed or refused operation must also end its activity and
        // give the gate back, or later operations would be refused as busy.
        EXPECT_EQ(model->activity(), std::nullopt);
        EXPECT_TRUE(gate.holders().isEmpty());
    }
    // Two rows ask for a reveal and two for a copy, but one of each fails to find its container
    // and must not reach the callback.
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_TRUE(QFileInfo(revealed[0] + "/Documents/Welcome.txt").isFile());
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].endsWith("/Notes.app")) << copied[0].toStdString();
    EXPECT_EQ(appsChanged, 0) << "nothing was installed or removed";
    EXPECT_TRUE(listed("com.example.Notes"));
}

TEST_F(AppsStandin, InstallAndUninstallChangeTheListUnderTheGate)
{
    const QString demo = buildApp("Demo", "com.example.Demo");

    // Another tool is changing the simulator: refused at once, its hold untouched.
    ASSERT_TRUE(gate.acquire(phone, "app-data"));
    await(model->install(QUrl::fromLocalFile(demo)));
    EXPECT_EQ(outcome(), "info: " + AppsViewModel::busyMessage());
    EXPECT_EQ(gate.holders().value(phone), "app-data");
    gate.release(phone, "app-data");
    EXPECT_FALSE(listed("com.example.Demo"));

    // The gate is held by "apps" while the install runs.
    fault("INSTALL", "delay:0.3");
    // The task is kept without being awaited, so the checks below see the install under way. It
    // has already taken the gate and set its activity by the time the call returns.
    auto installing = model->install(QUrl::fromLocalFile(demo));
    EXPECT_EQ(gate.holders().value(phone), "apps");
    EXPECT_EQ(model->activity()->operation.title(), QString::fromUtf8("Installing Demo…"));
    await(std::move(installing));
    clearFault("INSTALL");
    EXPECT_EQ(outcome(), "success: Installed Demo on iPhone 15 Pro");
    EXPECT_TRUE(gate.holders().isEmpty());
    // Still one: the install refused at the gate did not notify.
    EXPECT_EQ(appsChanged, 1);
    EXPECT_TRUE(listed("com.example.Demo"));
    EXPECT_EQ(model->selectedBundleIdentifier(), "com.example.Demo");
    EXPECT_EQ(model->selectedApp()->version, "1.0");

    model->setSelectedBundleIdentifier(std::nullopt);
    await(model->confirmUninstall({app("com.example.Demo"), phone, "iPhone 15 Pro"}));
    EXPECT_EQ(outcome(), "success: Uninstalled Demo");
    EXPECT_EQ(appsChanged, 2);
    EXPECT_FALSE(listed("com.example.Demo"));
    EXPECT_TRUE(gate.holders().isEmpty());

    // A cancelled install still looks at what is installed.
    fault("INSTALL", "hang");
    // A baseline, since the install above is already in the log.
    const int installsBefore = invocations("install");
    std::stop_source stop;
    auto hung = model->install(QUrl::fromLocalFile(demo), stop.get_token());
    // Cancelled while the stand-in's install hangs.
    WAIT_UNTIL(invocations("install") == installsBefore + 1);
    stop.request_stop();
    await(std::move(hung));
    clearFault("INSTALL");
    EXPECT_EQ(outcome(), "info: " + AppsViewModel::cancelledInstallMessage());
    // Goes up although nothing was installed: a cancelled install may have got far enough to
    // change the simulator, so it is treated as a possible change.
    EXPECT_EQ(appsChanged, 3);
    EXPECT_TRUE(model->listState().is<AppsListState::Loaded>());
    EXPECT_TRUE(gate.holders().isEmpty());
}

// A `listapps` child stopped by SIGSTOP never answers: the panel leaves "Reading apps…" at a read's
// time-out (cut short here through the runner), says simctl is not answering with Refresh enabled
// and Try Again, which lists the apps once simctl answers again.
TEST_F(AppsStandin, AStoppedListingSaysSimctlIsNotAnsweringAndTryAgainListsAgain)
{
    // Shared with the runner, so the test can lift the short time-out later without building a new
    // model.
    auto cut = std::make_shared<bool>(true);
    AppsViewModel stopped(*selection, SimulatorAppService(readsCutShort(makeSimctlRunner(), cut)), gate, {});
    // Finds no icon for any app, so the view does without real image files.
    SimulatorAppIconCache icons{SimulatorAppIconCache::defaultCapacity, [](const QString&) {
                                    return std::optional<QImage>();
                                }};
    AppsView view(stopped, icons);
    view.resize(340, 560);
    fault("LISTAPPS", "signal:19"); // the child stops itself with SIGSTOP
    const int listings = invocations("listapps");
    view.show();
    // Showing the view is what starts the first read; the label is there before any event is
    // processed.
    ASSERT_NE(view.readingLabel(), nullptr);
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    ASSERT_TRUE(runEventsUntil([&] { return view.listMessage() != nullptr; })) << "still reading apps";
    EXPECT_EQ(view.listMessage()->title(), "simctl is not answering: no answer within 0.5 s.");
    EXPECT_EQ(view.unavailableView(), nullptr);
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    ASSERT_NE(view.listMessage()->actionButton(), nullptr);
    EXPECT_EQ(view.listMessage()->actionButton()->text(), "Try Again");
    // Exactly one listing: the time-out does not lead to another try until the user asks for it.
    EXPECT_EQ(invocations("listapps"), listings + 1);

    clearFault("LISTAPPS");
    *cut = false; // an answer may take longer than that on a busy machine
    view.listMessage()->actionButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return stopped.listState().is<AppsListState::Loaded>(); }));
    // The fixture's own model read the same simulator without a shortened time-out, so its count
    // is the one to expect.
    EXPECT_EQ(stopped.apps().size(), model->apps().size());
}

TEST_F(AppsStandin, ChangesMadeOutsideShowAfterARefresh)
{
    const QString demo = buildApp("Outside", "com.example.Outside");
    // Runs simctl directly, past the model, so the list stays as it was until the next refresh.
    ASSERT_EQ(simctl({"install", phone, demo}).terminationStatus, 0);
    EXPECT_FALSE(listed("com.example.Outside"));
    await(model->refresh());
    EXPECT_TRUE(listed("com.example.Outside"));

    ASSERT_EQ(simctl({"uninstall", phone, "com.example.Weather"}).terminationStatus, 0);
    await(model->refresh());
    EXPECT_FALSE(listed("com.example.Weather"));
    EXPECT_TRUE(listed("com.example.Notes"));

    // The listing fails: its error replaces the list.
    fault("LISTAPPS", "garbage");
    await(model->refresh());
    clearFault("LISTAPPS");
    const auto* failed = model->listState().as<AppsListState::Failed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->error.message().startsWith("Couldn't read the app list: "))
        << failed->error.message().toStdString();
    // Notes was listed just before, so an empty list shows that a failed refresh does not keep the
    // old apps.
    EXPECT_TRUE(model->apps().isEmpty());
}

#endif
