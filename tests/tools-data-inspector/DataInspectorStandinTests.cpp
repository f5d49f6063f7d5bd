// The demo set's files opened as the Sandbox browser opens them: the shared selection, the live
// checks and the container lookup through the simulator stand-in, run as a real child process.
#include "DataInspectorTestSupport.h"
#include "SelectionParts.h"
#include "StandinSupport.h"

#include "tools/data-inspector/DataInspectorTargetChecks.h"
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/SQLiteTableView.h"
#include "tools/data-inspector/StructuredFile.h"

#include "selection/TargetSelection.h"

#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using P = StructuredValuePathComponent;
using V = StructuredValue;

using quorvel::test::demo::phone;
const QString shutDownPhone = demo::shutDownPhone;

class StandinInspector : public ::testing::Test, protected SelectionParts {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    // Shared by the inspectors a test creates. They are locals of the test body, so they are gone
    // before the fixture and its gate are destroyed.
    SimulatorMutationGate gate;

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        buildSelection(dir.filePath("Quorvel.plist"), makeSimctlRunner());
        await(discovery->refresh());
        selection->selectSimulator(phone);
        // Selecting a simulator starts loading its apps without waiting for them. The installed
        // check consults that list, so a test begun earlier could find an app missing that is
        // there.
        WAIT_UNTIL(appDiscovery->loadedForUDID() == phone);
    }

    // What the browser builds for a listed file of the selected simulator.
    std::unique_ptr<DataInspectorViewModel> inspect(const QString& bundle, const QString& relativePath,
                                                    const QString& udid = phone)
    {
        // Returns a model that has loaded nothing yet; the caller awaits load() or shows it in a
        // view. The file name is the last part of the path, so "Documents/forecast.json" gives
        // "forecast.json". Both checks are bound to the given UDID, which may differ from the
        // selected one.
        return std::make_unique<DataInspectorViewModel>(
            SimulatorContainerService(makeSimctlRunner()), gate,
            DataInspectorViewModel::Options{.simulatorUDID = udid,
                                            .bundleIdentifier = bundle,
                                            .relativePath = relativePath,
                                            .fileName = relativePath.section(u'/', -1),
                                            .isSimulatorBooted = simulatorBootedCheck(*selection, udid),
                                            .isAppInstalled = appInstalledCheck(*selection, udid, bundle)});
    }

    QString container(const QString& bundle)
    {
        // The command ends its output with a newline, which would otherwise become part of the
        // path.
        return QString::fromUtf8(simctl({"get_app_container", phone, bundle, "data"}).stdoutData).trimmed();
    }
};

TEST_F(StandinInspector, PreferencesAreReadOnlyPropertyListsInTheirOwnFormat)
{
    // One file is binary and the other XML, yet both load read only, because the folder decides
    // that and not the encoding.
    auto notes = inspect("com.example.Notes", "Library/Preferences/com.example.Notes.plist");
    await(notes->load());
    EXPECT_EQ(describe(notes->state()), "loaded Property List (Binary) read only");
    EXPECT_GE(loadedTree(*notes)->asDictionary()->size(), 5u);

    auto weather = inspect("com.example.Weather", "Library/Preferences/com.example.Weather.plist");
    await(weather->load());
    EXPECT_EQ(describe(weather->state()), "loaded Property List (XML) read only");
}

TEST_F(StandinInspector, TheForecastIsEditedAndSavedAsJSON)
{
    auto forecast = inspect("com.example.Weather", "Documents/forecast.json");
    await(forecast->load());
    ASSERT_EQ(describe(forecast->state()), "loaded JSON writable");
    // Points into the model's current state, which a save replaces. It is used only before the
    // save; afterwards the tree is fetched again.
    const V* tree = loadedTree(*forecast);
    ASSERT_EQ(*tree->valueAt({P::key("city")}), V::string("Lisbon"));

    // Makes a changed copy and leaves the loaded tree as it was; value() throws if the path can't
    // be replaced.
    const V edited = tree->replacing({P::key("city")}, V::string("Porto")).value();
    EXPECT_TRUE(await(forecast->save(edited)));
    EXPECT_EQ(describe(forecast->state()), "loaded JSON writable");
    EXPECT_EQ(*loadedTree(*forecast), edited);
    // Reads the file through the container path simctl reports, so the check is on what reached
    // the disk and not on what the model remembers.
    const QByteArray written = readFile(container("com.example.Weather") + "/Documents/forecast.json");
    EXPECT_TRUE(written.contains("\"city\": \"Porto\"")) << written.toStdString();
    // The save must have given the gate back, or later changes to this simulator would find it
    // held.
    EXPECT_TRUE(gate.holders().isEmpty());
}

TEST_F(StandinInspector, TheShopDatabasePagesItsStockMovements)
{
    // Declared before the view, which is built over it, so that the view is destroyed first.
    auto shop = inspect("com.example.Shop", "Library/Application Support/Shop.sqlite");
    DataInspectorView view(*shop, [] {});
    view.resize(480, 420);
    view.show();
    // Nothing here calls load(): showing the view sets it off, so the test has to wait for the
    // state to change.
    WAIT_UNTIL(shop->state().is<DataInspectorLoadState::Loaded>());
    EXPECT_EQ(describe(shop->state()), "loaded SQLite Database read only");
    view.setSelectedTable(QStringLiteral("stock_movements"));
    SQLiteTableView* table = view.tableView();
    ASSERT_NE(table, nullptr);
    // Pages hold 200 rows and the table has 450, so the third page brings the last 50. A click
    // only starts a load, hence the wait for both the end of loading and the new count.
    for (const int expected : {200, 400, 450}) {
        ASSERT_TRUE(runEventsUntil([&] { return !table->isLoadingMore() && table->rows().size() == expected; }))
            << expected;
        if (expected < 450) {
            EXPECT_TRUE(table->loadMoreButton()->isVisibleTo(&view));
            table->loadMoreButton()->click();
        }
    }
    // With the last row loaded there is nothing more to ask for, and the button disappears.
    EXPECT_FALSE(table->loadMoreButton()->isVisibleTo(&view));
    // Later pages are added after the first, so the top row is still the one loaded at the start.
    EXPECT_EQ(table->grid()->model()->index(0, 0).data().toString(), "1");
}

TEST_F(StandinInspector, TextFilesAndShutDownSimulatorsAreRefused)
{
    auto welcome = inspect("com.example.Notes", "Documents/Welcome.txt");
    await(welcome->load());
    EXPECT_EQ(describe(welcome->state()),
              "failure: This file isn't a format Quorvel can inspect. Use Quick Look or Export instead.");

    // The same text file as above, now on a shut-down simulator: the message is about the
    // simulator, so the booted check comes before the format is judged.
    auto off = inspect("com.example.Notes", "Documents/Welcome.txt", shutDownPhone);
    await(off->load());
    EXPECT_EQ(describe(off->state()), "failure: The selected simulator is no longer booted.");

    // Uninstalled behind the sheet's back: the app list says so once it is reloaded.
    ASSERT_EQ(simctl({"uninstall", phone, "com.example.Weather"}).terminationStatus, 0);
    await(selection->refreshApps(phone));
    auto gone = inspect("com.example.Weather", "Documents/forecast.json");
    await(gone->load());
    EXPECT_EQ(describe(gone->state()), "failure: com.example.Weather isn't installed on this simulator.");
}

} // namespace

#endif
