// The Open URL tool against the simulator stand-in's demo set as a real child process: the demo
// apps' declared schemes, opening a URL an app handles and one nothing handles, and the other exits
// forced through the stand-in's fault switches.
#include "DeepLinkTestSupport.h"
#include "SelectionParts.h"
#include "StandinSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using quorvel::test::demo::phone;
// A copy at namespace scope, so the tests can name the device without the demo prefix.
const QString shutDownPhone = demo::shutDownPhone;

class DeepLinkStandin : public ::testing::Test, protected SelectionParts {
protected:
    // Initialisers run in declaration order: home is built from dir and standin from home, so
    // these three must keep this sequence.
    TempDir dir;
    QString home = dir.filePath("standin");
    StandinHome standin{home};
    // Holds one fault switch at a time. As a member rather than a loop local, the last value set
    // stays in place until the next reset or teardown.
    std::optional<ScopedVariable> fault;
    std::unique_ptr<DeepLinkLauncherViewModel> model;

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        // The environment's own closure, with its time-out.
        const SimctlRunner run = makeSimctlRunner();
        buildSelection(dir.filePath("Quorvel.plist"), run);
        model = std::make_unique<DeepLinkLauncherViewModel>(
            *selection, DeepLinkLauncherService(run), DeepLinkHistoryStore(defaults.get()),
            DeepLinkFavoriteStore(defaults.get()), AppURLSchemeService(run));
        await(discovery->refresh());
        choose(phone);
    }

    // Returns once the loaded app list belongs to this UDID. Without the wait, chooseApp could
    // look for an app before the list had arrived and find none.
    void choose(const QString& udid)
    {
        selection->selectSimulator(udid);
        WAIT_UNTIL(appDiscovery->loadedForUDID() == udid);
    }

    void chooseApp(const QString& bundleIdentifier)
    {
        selection->selectApp(bundleIdentifier);
        // A failure here leaves just this helper, not the calling test: the schemes stay unloaded
        // and the caller's own checks still run.
        ASSERT_TRUE(selection->selectedApp().has_value()) << bundleIdentifier.toStdString();
        await(model->loadSchemes());
    }

    // What the device received: "<bundle id> <url>" per line.
    QStringList openedURLs(const QString& udid) const
    {
        QStringList opened;
        const QString path = home + "/devices/" + udid + "/services/urls.ndjson";
        // A missing log reads as no lines, so a device that received nothing gives an empty list.
        // A newline at the end of the log leaves an empty last piece, which the loop skips.
        const QByteArray log = QFile::exists(path) ? readFile(path) : QByteArray();
        for (const QByteArray& line : log.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            opened << entry.value("bundleIdentifier").toString() + u' ' + entry.value("url").toString();
        }
        return opened;
    }

    QString bundlePath(const QString& bundleIdentifier) const
    {
        // Trimming drops the line end of simctl's output, which would otherwise sit in the middle
        // of the path once "/Info.plist" is appended. The lookup is fixed to phone, whatever the
        // selection holds.
        const auto output = simctl({"get_app_container", phone, bundleIdentifier, "app"});
        return QString::fromUtf8(output.stdoutData).trimmed();
    }
};

TEST_F(DeepLinkStandin, TheDemoAppsDeclareTheirSchemesInBinaryAndXMLInfoPlists)
{
    const std::vector<std::tuple<QString, QByteArray, QString>> apps{
        {"com.example.Notes", "bplist", "loaded: notes"},
        {"com.example.Weather", "<?xml", "loaded: weather"},
        {"com.example.Shop", "", "loaded: shop,shop-demo"},
    };
    for (const auto& [bundleIdentifier, magic, schemes] : apps) {
        SCOPED_TRACE(bundleIdentifier.toStdString());
        const QByteArray info = readFile(bundlePath(bundleIdentifier) + "/Info.plist");
        EXPECT_TRUE(info.startsWith(magic));
        // The same expected text is checked twice: here on the bytes read from disk, and below on
        // the phase the model reaches through its own lookup. A failure in the second alone points
        // at the lookup, not the parser.
        const auto parsed = AppURLSchemeService::parseURLTypes(info);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(describe(DeepLinkSchemePhase::Loaded{*parsed}), schemes);

        chooseApp(bundleIdentifier);
        EXPECT_EQ(describe(model->schemePhase()), schemes);
    }
}

TEST_F(DeepLinkStandin, ADemoAppsSchemeOpensOnTheBootedDeviceAndIsRecorded)
{
    chooseApp("com.example.Notes");
    ASSERT_EQ(model->urlInput(), "notes://");
    model->setUrlInput("notes://note/42?from=test");
    await(model->openCurrentURL(model->urlInput()));
    EXPECT_EQ(describe(model->state()), "success: notes://note/42?from=test on iPhone 15 Pro");
    EXPECT_EQ(openedURLs(phone), QStringList{"com.example.Notes notes://note/42?from=test"});
    ASSERT_EQ(model->recents().size(), 1);
    EXPECT_EQ(model->recents().first().urlString, "notes://note/42?from=test");

    // Web schemes go to the system browser.
    await(model->openCurrentURL("https://example.com/a"));
    EXPECT_EQ(describe(model->state()), "success: https://example.com/a on iPhone 15 Pro");
    // The log accumulates within a test, so this counts the notes URL as well as the web one.
    EXPECT_EQ(openedURLs(phone).size(), 2);
}

TEST_F(DeepLinkStandin, AURLNoAppHandlesFailsWithoutARecent)
{
    await(model->openCurrentURL("nothing://x?secret=1"));
    EXPECT_EQ(describe(model->state()), "failure: No app on the simulator is registered to handle this URL.");
    EXPECT_TRUE(model->recents().isEmpty());
    EXPECT_TRUE(openedURLs(phone).isEmpty());
}

TEST_F(DeepLinkStandin, AShutDownSimulatorIsRefusedBeforeSimctlRuns)
{
    // Its apps cannot be listed; the choice alone counts.
    selection->selectSimulator(shutDownPhone);
    await(model->openCurrentURL("notes://x"));
    EXPECT_EQ(describe(model->state()), "failure: The selected simulator is no longer booted.");
    EXPECT_TRUE(openedURLs(shutDownPhone).isEmpty());
}

TEST_F(DeepLinkStandin, OtherExitsBecomeTheirFailures)
{
    const QString url = QStringLiteral("notes://note?id=42&token=abc#top");
    // In the second row the URL comes back with its values blanked: id=42 becomes id=, token=abc
    // becomes token= and #top becomes #, while the parameter names stay.
    const std::vector<std::tuple<const char*, QByteArray, QString>> rows{
        {"an exit without a diagnostic", "exit:148", "simctl exited with status 148."},
        {"a diagnostic repeating the URL", "exit:1:The request to open \"" + url.toUtf8() + "\" failed.",
         "The request to open \"notes://note?id=&token=#top\" failed."},
        {"a signal", "signal:9", "simctl terminated by signal 9."},
    };
    for (const auto& [name, value, reason] : rows) {
        SCOPED_TRACE(name);
        fault.reset();
        fault.emplace("SIMCTL_STANDIN_FAULT_OPENURL", value);
        await(model->openCurrentURL(url));
        // The pointer is null when the model ended in another state, so the assertion has to come
        // before the dereference; it prints the state that was reached instead.
        const auto* failure = model->state().as<DeepLinkOpenState::Failure>();
        ASSERT_NE(failure, nullptr) << describe(model->state()).toStdString();
        EXPECT_EQ(failure->error, DeepLinkError(DeepLinkError::SimctlFailed{reason}));
    }
    EXPECT_TRUE(model->recents().isEmpty());
}

TEST_F(DeepLinkStandin, ContainerLookupFailuresShowAsSchemeFailures)
{
    // Exit 148 is read here as a missing simulator, whereas for openurl in the test above the same
    // status stays a plain simctl failure.
    const std::vector<std::tuple<const char*, QByteArray, QString>> rows{
        {"an invalid simulator", "exit:148", "failed: The simulator is no longer available."},
        {"an app gone", "exit:2", "failed: The app is no longer installed on this simulator."},
        {"no path", "stdout:(null)\n", "failed: Couldn't locate the app on the simulator."},
    };
    for (const auto& [name, value, shown] : rows) {
        SCOPED_TRACE(name);
        fault.reset();
        fault.emplace("SIMCTL_STANDIN_FAULT_GET_APP_CONTAINER", value);
        // The app is the same on each pass; the loadSchemes call inside chooseApp is what repeats
        // the lookup under the new fault.
        chooseApp("com.example.Shop");
        EXPECT_EQ(describe(model->schemePhase()), shown);
    }
}

} // namespace

#endif
