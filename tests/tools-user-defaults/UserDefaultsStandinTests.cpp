// The UserDefaults editor against the simulator stand-in, run as a real child process: the demo
// apps' binary and XML preferences are added to, edited, flipped, deleted from and cleared through
// the model, and every key the editor did not touch survives.
#include "StandinSupport.h"
#include "UserDefaultsTestSupport.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test {
namespace {

using O = UserDefaultsOutcome;
using E = UserDefaultsError;
using LS = UserDefaultsLoadState;
using V = StructuredValue;

using quorvel::test::demo::phone;
const QString shutDownPhone = demo::shutDownPhone;
const QString weatherApp = QStringLiteral("com.example.Weather");

// The stand-in's demo set, and the editor over a selection that asks it.
struct StandinEditor {
    TempDir dir;
    StandinHome standin{dir.filePath(QStringLiteral("standin"))};
    UserDefaults defaults{dir.filePath(QStringLiteral("Quorvel.plist"))};
    SimulatorDiscoveryService discovery{SimctlClient{makeSimctlRunner()}};
    SimulatorAppDiscoveryService appDiscovery{makeSimctlRunner()};
    TargetSelection selection{discovery, appDiscovery, SimulatorSelectionStore{&defaults}};
    SimulatorMutationGate gate;
    UserDefaultsViewModel model{selection,
                                SimulatorUserDefaultsService(makeSimctlRunner(
                                    SimulatorUserDefaultsService::runTimeout)),
                                UserDefaultsFavoritesStore(defaults), gate, std::make_shared<FakePasteboard>()};

    StandinEditor() { standin.layOutDemo(); }

    // Each step depends on the one before: the device list is refreshed before a device is picked,
    // and the app list must have loaded for that same device before an app is picked. Nothing here
    // checks how the final load ended, so each test asserts the Loaded state itself.
    void open(const QString& udid, const QString& app)
    {
        await(discovery.refresh());
        selection.selectSimulator(udid);
        WAIT_UNTIL(appDiscovery.loadedForUDID() == udid);
        selection.selectApp(app);
        await(model.load());
    }

    // The domain's file as the device keeps it.
    QByteArray preferencesFile(const QString& app) const
    {
        // The container is always looked up on the phone device, whatever udid was passed to
        // open(). Trimming drops the line ending after the printed path, which would otherwise end
        // up in the middle of the file name.
        const QString container =
            QString::fromUtf8(simctl({"get_app_container", phone, app, "data"}).stdoutData).trimmed();
        return readFile(container + "/Library/Preferences/" + app + ".plist");
    }
    // Returns null when no entry has the key, which is how the tests confirm a deletion. Read the
    // result at once rather than keeping it across a write or a reload, since it points at an
    // entry of the model's list.
    const StructuredValue* value(const QString& key) const
    {
        for (const UserDefaultsEntry& entry : model.entries())
            if (entry.key == key)
                return &entry.value;
        return nullptr;
    }
    // Every entry but the named ones.
    std::vector<UserDefaultsEntry> others(const QStringList& keys) const
    {
        // The entries keep the model's order, so comparing two of these lists also catches a
        // reordering.
        std::vector<UserDefaultsEntry> kept;
        for (const UserDefaultsEntry& entry : model.entries())
            if (!keys.contains(entry.key))
                kept.push_back(entry);
        return kept;
    }
};

// One app's preferences in one file format. The three keys must already exist in the demo set,
// since the test dereferences their values.
struct FormatCase {
    const char* name;
    QString app;
    QByteArray magic; // how the file begins, before and after
    QString stringKey;
    // Must hold a boolean, because the test dereferences asBoolean() on it without a check.
    QString boolKey;
    QString intKey;
};

class UserDefaultsStandinTest : public ::testing::TestWithParam<FormatCase> { };

TEST_P(UserDefaultsStandinTest, addEditFlipDeleteAndClearLeaveOtherKeysAndTheFormatAlone)
{
    const FormatCase& c = GetParam();
    StandinEditor s;
    s.open(phone, c.app);
    ASSERT_TRUE(s.model.loadState().is<LS::Loaded>());
    ASSERT_TRUE(s.preferencesFile(c.app).startsWith(c.magic));
    // "Added" does not exist yet, but listing it now lets the same filter serve before and after
    // the writes.
    const QStringList touched{"Added", c.stringKey, c.boolKey, c.intKey};
    const std::vector<UserDefaultsEntry> untouched = s.others(touched);
    // With nothing left over, the later comparison would hold for two empty lists and prove
    // nothing.
    ASSERT_FALSE(untouched.empty());
    // Copied out before the flip, so the check afterwards compares against the original value.
    const bool flag = *s.value(c.boolKey)->asBoolean();

    EXPECT_EQ(await(s.model.add("Added", V::real(2.5))), O(O::Success{"Added Added"}));
    // The line break inside the value checks that text spanning two lines comes back whole.
    EXPECT_EQ(await(s.model.setValue(V::string("edited\nvalue"), c.stringKey)), O(O::Success{"Saved " + c.stringKey}));
    EXPECT_EQ(await(s.model.toggleBool(c.boolKey)), O(O::Success{"Saved " + c.boolKey}));
    EXPECT_EQ(await(s.model.deleteKey(c.intKey)), O(O::Success{"Deleted " + c.intKey}));

    EXPECT_EQ(*s.value("Added"), V::real(2.5)) << "a real stays a real";
    EXPECT_EQ(*s.value(c.stringKey), V::string("edited\nvalue"));
    EXPECT_EQ(*s.value(c.boolKey), V::boolean(!flag));
    EXPECT_EQ(s.value(c.intKey), nullptr);
    EXPECT_EQ(s.others(touched), untouched) << "untouched keys survive every write";
    EXPECT_TRUE(s.preferencesFile(c.app).startsWith(c.magic)) << "the file keeps its format";

    // The model reports a missing key as Info, while the service underneath returns KeyNotFound
    // for one, as the failure test shows.
    EXPECT_EQ(await(s.model.deleteKey(c.intKey)), O(O::Info{c.intKey + " was already gone"}));

    // Clearing takes two calls: the request comes first, then the confirmation whose outcome is
    // awaited.
    s.model.requestClearAll();
    const O cleared = await(s.model.confirmClearAll());
    EXPECT_TRUE(cleared.is<O::Success>()) << cleared.message().toStdString();
    EXPECT_EQ(cleared.message(), "Cleared all of " + s.model.loadedTarget()->appName + "'s preferences on iPhone 15 Pro");
    EXPECT_TRUE(s.model.entries().empty());
    s.model.requestClearAll();
    EXPECT_EQ(await(s.model.confirmClearAll()),
              O(O::Info{s.model.loadedTarget()->appName + " had no preferences to clear"}));

    // A key added to no domain at all starts a new one.
    EXPECT_EQ(await(s.model.add("Fresh", V::integer(1))), O(O::Success{"Added Fresh"}));
    // Exactly one entry shows that the new domain did not bring back anything cleared earlier.
    EXPECT_EQ(s.model.entries().size(), 1u);
    // Checked last, after successes and Info outcomes alike, so a path that kept hold of the
    // device's gate would show here.
    EXPECT_FALSE(s.gate.isHeld(phone));
}

INSTANTIATE_TEST_SUITE_P(Demo, UserDefaultsStandinTest,
                         ::testing::Values(FormatCase{"binaryNotes", notesApp, "bplist", "SortOrder", "ShowPreviews",
                                                      "FontSize"},
                                           FormatCase{"xmlWeather", weatherApp, "<?xml", "Units", "ShowAlerts",
                                                      "RefreshMinutes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserDefaultsStandinFailureTest, failuresComeBackInTheUsersWords)
{
    StandinEditor s;
    s.open(phone, notesApp);
    ASSERT_TRUE(s.model.loadState().is<LS::Loaded>());
    // A copy, so the failed write and the reloads cannot change the baseline.
    const std::vector<UserDefaultsEntry> before = s.model.entries();
    {
        // The fault lasts only for this block. The text after "exit:70:" is what the CommandFailed
        // outcome carries back.
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_SPAWN", "exit:70:The tool crashed.");
        EXPECT_EQ(await(s.model.setValue(V::integer(1), "FontSize")), O(O::Failure{E::CommandFailed{"The tool crashed."}}));
        EXPECT_TRUE(s.model.loadState().is<LS::Failed>()) << "the read-back failed too";
    }
    // The fault is lifted by now, so this load reads what is really stored and replaces the Failed
    // state.
    await(s.model.load());
    EXPECT_EQ(s.model.entries(), before) << "nothing was written";

    // An app the device does not have.
    SimulatorUserDefaultsService service(makeSimctlRunner(SimulatorUserDefaultsService::runTimeout));
    // These calls go straight to the service, so the typed errors are compared before the model
    // turns them into outcomes.
    EXPECT_EQ(await(service.exportEntries(phone, "com.example.Gone")).error().error(), E(E::AppNotInstalled{"com.example.Gone"}));
    EXPECT_EQ(await(service.deleteKey("Nope", phone, notesApp)).error().error(), E(E::KeyNotFound{}));
    EXPECT_EQ(await(service.exportEntries(shutDownPhone, notesApp)).error().error(), E(E::SimulatorNotBooted{}));
}

} // namespace
} // namespace quorvel::test

#endif
