// The inspector's model: finding the file again before every operation, the newest load winning,
// saves under the mutation gate, and pages of rows read off the main thread.
#include "DataInspectorTestSupport.h"
#include "FolderAboveSwap.h"

#include "tools/data-inspector/DataInspectorTargetChecks.h"
#include "tools/data-inspector/StructuredFile.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

using V = StructuredValue;
using P = StructuredValuePathComponent;
using E = DataInspectorError;

// Several tests write these bytes as the file and later compare the file with them, so an equal
// read shows that a refused save changed nothing. The count of 3 is also checked by value.
const QByteArray settingsJSON = R"({"name": "Notes", "count": 3})";

// Models are locals of each test body, so they are destroyed before `states`, which their signals
// fill, and before the fixture's destructor waits for reads still running on workers.
class InspectorModel : public ::testing::Test, public InspectorFixture {
protected:
    // Every state the model passes through.
    QStringList recordStates(DataInspectorViewModel& model)
    {
        // Clearing first makes the list start at this call. It fills as the signals arrive, so a
        // test reads the member after awaiting the load. A second call for the same model would
        // add a second connection and record each state twice.
        states.clear();
        QObject::connect(&model, &DataInspectorViewModel::stateChanged,
                         [this, &model] { states << describe(model.state()); });
        return states;
    }

    QStringList states;
};

TEST_F(InspectorModel, LoadsAFileWithItsFormatEditabilityAndFingerprint)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    EXPECT_EQ(describe(model->state()), "idle");
    recordStates(*model);

    await(model->load());
    // The whole list is compared, so a state announced twice, or an extra one between loading and
    // loaded, fails as well.
    EXPECT_EQ(states, (QStringList{"loading", "loaded JSON writable"}));
    EXPECT_EQ(model->loadToken(), 1);
    EXPECT_EQ(model->loadedFingerprint(), StructuredFile::fingerprint(settingsJSON));
    EXPECT_EQ(*loadedTree(*model)->valueAt({P::key("count")}), V::integer(3));
    EXPECT_EQ(simulator.lastArguments(), (QStringList{"simctl", "get_app_container", udid, bundleIdentifier, "data"}));

    // Passing `false` writes the binary form, as the title below shows. The place makes this file
    // read only, not the form: an XML file at the same path is refused for saving in
    // ASaveOfAReadOnlyFileOrBeforeAnyLoadDoesNothingAtAll.
    write("Library/Preferences/com.example.Notes.plist",
          StructuredFile::serializePropertyList(V::dictionary({}), false).value());
    auto preferences = make("Library/Preferences/com.example.Notes.plist");
    await(preferences->load());
    EXPECT_EQ(describe(preferences->state()), "loaded Property List (Binary) read only");
}

TEST_F(InspectorModel, TheLoadStartedLastWinsWhicheverFinishesFirst)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    // Deferred answers wait until `completeNext` is called, so both loads are in flight together,
    // with tokens 1 and 2, and the test decides when each lookup ends.
    simulator.deferred.insert("get_app_container");
    auto first = model->load();
    auto second = model->load();
    EXPECT_EQ(model->loadToken(), 2);

    ASSERT_TRUE(simulator.completeNext("get_app_container")); // the first: the container
    ASSERT_TRUE(simulator.completeNext("get_app_container", exitWith(2, {}, "No such app"))); // the second fails
    // Both futures must end, the outdated one too. Checking after only one was ready could miss a
    // first load that writes its content late.
    WAIT_UNTIL(first.isReady() && second.isReady());
    EXPECT_EQ(describe(model->state()), "failure: Couldn't resolve a data container for com.example.Notes.");
    // The first load's content was dropped: it never set a fingerprint.
    EXPECT_EQ(model->loadedFingerprint(), std::nullopt);
}

// Each refusal has its own message, so the message shows which check answered. Where a target
// breaks two rules at once, it also shows which check comes first.
TEST_F(InspectorModel, EveryOperationChecksTheTargetAgainInOrder)
{
    write("Documents/settings.json", settingsJSON);
    ASSERT_TRUE(QDir().mkpath(pathOf("Documents/folder")));
    ASSERT_TRUE(QFile::link(pathOf("Documents/settings.json"), pathOf("Documents/link.json")));
    ASSERT_TRUE(QFile::link(pathOf("Documents"), pathOf("Library/linked")));
    write("Documents/notes.txt", "Just some words.");

    // A new model for every path starts without a known container, so no case profits from a
    // lookup made by an earlier one.
    const auto loadFailure = [this](const QString& relativePath) {
        auto model = make(relativePath);
        await(model->load());
        return describe(model->state());
    };
    // A link is refused even when it points inside the container.
    EXPECT_EQ(loadFailure("Documents/link.json"),
              "failure: That symbolic link points outside the app's sandbox and can't be opened.");
    // Here the file itself is an ordinary one and a folder on the way to it is the link, so
    // checking only the last part of the path would let it through.
    EXPECT_EQ(loadFailure("Library/linked/settings.json"),
              "failure: That symbolic link points outside the app's sandbox and can't be opened.");
    EXPECT_EQ(loadFailure("Documents/folder"),
              "failure: This file isn't a format Quorvel can inspect. Use Quick Look or Export instead.");
    EXPECT_EQ(loadFailure("Documents/notes.txt"),
              "failure: This file isn't a format Quorvel can inspect. Use Quick Look or Export instead.");
    // A valid database or document over the size read at all is told as such, not as an unknown format.
    for (const QString& big : {QStringLiteral("Documents/big.sqlite"), QStringLiteral("Documents/big.json")}) {
        // The first bytes must look like the real format, or the refusal could come from the
        // format check instead of the size check.
        write(big, big.endsWith(".json") ? "[1]" : "SQLite format 3");
        // Growing a file with `truncate` fills it with zero bytes. For the database that also
        // supplies the zero that ends SQLite's 16-byte header, since the text written is only 15
        // characters. One byte over the limit is the smallest size that must be refused.
        ASSERT_EQ(::truncate(QFile::encodeName(pathOf(big)).constData(), maximumInspectedFileSize + 1), 0);
        EXPECT_EQ(loadFailure(big),
                  "failure: This file is larger than the 64 MiB Quorvel can inspect. Use Quick Look or Export instead.");
    }
    EXPECT_EQ(loadFailure("Documents/gone.json"), "failure: That item is no longer there.");
    // This path leads back to the very file that loads elsewhere in this test, so the `..` in it
    // is what gets refused, not where it ends up.
    EXPECT_EQ(loadFailure("Documents/../Documents/settings.json"), "failure: That path is outside the app's sandbox.");
    // Nothing exists at this path, yet the answer is not that the item is gone: the rule on
    // allowed places is applied before the file is looked for.
    EXPECT_EQ(loadFailure("SystemData/x.json"), "failure: That path is outside the app's sandbox.");

    // The tool can exit with 0 and still print no usable path, so the exit code alone must not
    // count as a container found. The answer is queued for the next lookup only; later ones get
    // the usual container.
    simulator.answers["get_app_container"].push_back(exitWith(0, "(null)\n"));
    EXPECT_EQ(loadFailure("Documents/settings.json"),
              "failure: Couldn't resolve a data container for com.example.Notes.");

    // Counted before the two flags change, so the comparison at the end covers both of the
    // following loads.
    const std::size_t runs = simulator.calls.size();
    installed = false;
    EXPECT_EQ(loadFailure("Documents/settings.json"), "failure: com.example.Notes isn't installed on this simulator.");
    // `installed` is still false here, so two checks would fail. The message about the simulator
    // shows that it is asked about before the app.
    booted = false;
    EXPECT_EQ(loadFailure("Documents/settings.json"), "failure: The selected simulator is no longer booted.");
    EXPECT_EQ(simulator.calls.size(), runs) << "no child process without a booted simulator and an installed app";
}

// MARK: saving

TEST_F(InspectorModel, ASuccessfulSaveWritesReloadsAndHoldsTheGateUntilTheReloadEnds)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    await(model->load());
    // Copied now because the reload inside the save replaces the model's fingerprint, and the
    // check below needs the old one.
    const QByteArray loadedFingerprint = *model->loadedFingerprint();
    const V edited = loadedTree(*model)->replacing({P::key("name")}, V::string("Edited")).value();

    QStringList events;
    // Both signals write into one list, which fixes their order relative to each other. The gate
    // is read at the moment of each state change, so a gate released before the reload ended would
    // lose its "(held)".
    QObject::connect(model.get(), &DataInspectorViewModel::stateChanged,
                     [&] { events << describe(model->state()) + (gate.isHeld(udid) ? " (held)" : ""); });
    QObject::connect(model.get(), &DataInspectorViewModel::isSavingChanged,
                     [&] { events << (model->isSaving() ? "saving" : "saved"); });
    EXPECT_TRUE(await(model->save(edited)));

    EXPECT_EQ(events, (QStringList{"saving", "loading (held)", "loaded JSON writable (held)", "saved"}));
    EXPECT_FALSE(gate.isHeld(udid));
    EXPECT_EQ(*loadedTree(*model), edited);
    EXPECT_NE(model->loadedFingerprint(), loadedFingerprint);
    // The reload that ends a save counts as a load of its own: 1 for the first load, 2 for this
    // one. A load still running from before the save would therefore be outdated.
    EXPECT_EQ(model->loadToken(), 2);
    EXPECT_EQ(simulator.count("get_app_container"), 1) << "the container the load found serves the save and reload";
}

TEST_F(InspectorModel, ASaveWhileAnotherToolHoldsTheSimulatorIsRefusedAtOnce)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    await(model->load());
    // Another holder's name is used so that the checks below can tell its claim from the
    // inspector's own.
    ASSERT_TRUE(gate.acquire(udid, "app-data"));
    const std::size_t runs = simulator.calls.size();

    EXPECT_FALSE(await(model->save(V::dictionary({}))));
    EXPECT_EQ(describe(model->state()),
              "failure: Another operation (Reset App Data or a running scenario) is in progress on this simulator.");
    EXPECT_EQ(readFile(pathOf("Documents/settings.json")), settingsJSON);
    // The refused save must not release a gate it never got. Doing so would let a third operation
    // start while the first holder is still working.
    EXPECT_EQ(gate.holders().value(udid), "app-data");
    EXPECT_EQ(simulator.calls.size(), runs);
    EXPECT_FALSE(model->isSaving());
}

TEST_F(InspectorModel, ASaveOfAReadOnlyFileOrBeforeAnyLoadDoesNothingAtAll)
{
    // Three reasons to do nothing: a preferences file, a database, and a writable file that was
    // never loaded and so has no content or fingerprint to save against.
    write("Library/Preferences/com.example.Notes.plist",
          StructuredFile::serializePropertyList(V::dictionary({}), true).value());
    {
        // The block closes the writing connection before the inspector opens the file, so no lock
        // or open handle of the test's own affects the load.
        SQLiteWriter db(pathOf("Documents/store.sqlite"));
        db.exec("CREATE TABLE t (a);");
    }
    write("Documents/settings.json", settingsJSON);
    for (const char* path :
         {"Library/Preferences/com.example.Notes.plist", "Documents/store.sqlite", "Documents/settings.json"}) {
        auto model = make(QString::fromLatin1(path));
        // The JSON file is left idle on purpose; loaded, it would be writable and the save would
        // go through.
        if (QByteArray(path) != "Documents/settings.json")
            await(model->load());
        const QString before = describe(model->state());
        const std::size_t runs = simulator.calls.size();
        int notifications = 0;
        // Connected after the load, so anything counted comes from the save. Not even a short
        // change of `isSaving` is allowed, as the sheet would flicker for an action that does
        // nothing.
        QObject::connect(model.get(), &DataInspectorViewModel::stateChanged, [&] { ++notifications; });
        QObject::connect(model.get(), &DataInspectorViewModel::isSavingChanged, [&] { ++notifications; });

        EXPECT_FALSE(await(model->save(V::dictionary({})))) << path;
        EXPECT_EQ(notifications, 0) << path;
        EXPECT_EQ(describe(model->state()), before) << path;
        EXPECT_EQ(simulator.calls.size(), runs) << path;
        EXPECT_TRUE(gate.holders().isEmpty()) << path;
    }
}

TEST_F(InspectorModel, AFileChangedOnDiskIsNotOverwrittenAndReloadShowsTheOtherWriter)
{
    write("Documents/doc.plist",
          StructuredFile::serializePropertyList(V::dictionary({{"a", V::integer(1)}}), true).value());
    auto model = make("Documents/doc.plist");
    await(model->load());
    // The values tell the writers apart: 1 was loaded, 2 is the other writer's, 3 is the edit. The
    // file must still hold 2 after the save, and the reload must show 2.
    const QByteArray theirs =
        StructuredFile::serializePropertyList(V::dictionary({{"a", V::integer(2)}}), true).value();
    write("Documents/doc.plist", theirs);

    // The edit differs from both the loaded and the current content, so the refusal rests on the
    // file no longer matching the loaded fingerprint, not on there being nothing to write.
    EXPECT_FALSE(await(model->save(V::dictionary({{"a", V::integer(3)}}))));
    EXPECT_EQ(describe(model->state()),
              "failure: This file changed on disk since it was loaded \u2014 reload to see the current content.");
    EXPECT_EQ(readFile(pathOf("Documents/doc.plist")), theirs);
    EXPECT_FALSE(gate.isHeld(udid));
    EXPECT_FALSE(model->isSaving());

    await(model->load());
    EXPECT_EQ(*loadedTree(*model), V::dictionary({{"a", V::integer(2)}}));
}

TEST_F(InspectorModel, AFileGoneAtSaveTimeFailsAndTheGateIsGivenBack)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    await(model->load());
    // The gate is taken before the file is found again, so this failure comes while it is held and
    // has to give it back on the way out.
    QFile::remove(pathOf("Documents/settings.json"));
    EXPECT_FALSE(await(model->save(*loadedTree(*model))));
    EXPECT_EQ(describe(model->state()), "failure: That item is no longer there.");
    EXPECT_TRUE(gate.holders().isEmpty());
}

TEST_F(InspectorModel, AModelThatGoesAwayDuringASaveStillGivesTheGateBack)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    await(model->load());
    // With its known container gone, the save must ask the simulator again. The deferred answer
    // then holds it in the middle, with the gate already taken, which is where the model has to
    // disappear.
    moveContainer();
    simulator.deferred.insert("get_app_container");
    auto saving = model->save(*loadedTree(*model));
    EXPECT_EQ(gate.holders().value(udid), "DataInspector");
    model.reset();
    // Going away stops the lookup; the save ends without a model and releases the gate.
    WAIT_UNTIL(saving.isReady());
    // Exactly one stop: the lookup under way is ended rather than left running for a model that no
    // longer exists.
    EXPECT_EQ(simulator.stopsSeen, 1);
    EXPECT_TRUE(gate.holders().isEmpty());
    EXPECT_EQ(readFile(pathOf("Documents/settings.json")), settingsJSON);
}

// The container swapped for a link to a folder outside that holds the same file, byte for byte:
// the resolution refuses it, so neither a save (whose check of the bytes would pass) nor a load
// reaches the file outside.
TEST_F(InspectorModel, AContainerSwappedForALinkIsRefusedAndNothingOutsideIsWritten)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    await(model->load());
    // Opened before the swap, as the model's own container was, so the direct call below tests the
    // same situation as the save.
    const ContainerRoot held = ContainerRoot::open(container()).value();
    const QString outside = folder.filePath("outside");
    writeFile(outside + "/Documents/settings.json", settingsJSON);
    // The real folder has to move aside first, since a link cannot be created where something
    // already exists. It stays readable under the new name for the last check.
    ASSERT_TRUE(QDir().rename(container(), container() + ".moved"));
    ASSERT_TRUE(QFile::link(outside, container()));

    const auto resolved = resolveContainerFile(held, "Documents/settings.json");
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), E(E::ExternalSymlinkBlocked{}));

    EXPECT_FALSE(await(model->save(V::dictionary({{"name", V::string("Edited")}}))));
    EXPECT_EQ(describe(model->state()),
              "failure: That symbolic link points outside the app's sandbox and can't be opened.");
    EXPECT_FALSE(gate.isHeld(udid));
    await(model->load());
    EXPECT_EQ(describe(model->state()),
              "failure: That symbolic link points outside the app's sandbox and can't be opened.");
    // Both copies are checked: the one the link leads to, and the original now under another name.
    EXPECT_EQ(readFile(outside + "/Documents/settings.json"), settingsJSON);
    EXPECT_EQ(readFile(container() + ".moved/Documents/settings.json"), settingsJSON);
}

// MARK: a folder above the container swapped

// The container as the inspector reaches it when it first loads a file.
ContainerRoot reachInspectedContainer(const QString& path)
{
    return ContainerRoot::open(path).value();
}

// Loaded, then a folder above the container swapped for a link to a copy of it outside that holds
// the same bytes (so the check of the loaded bytes alone would pass): finding the file again for
// the save refuses it, and nothing is written in either.
TEST(InspectorFiles, AContainerWhosePathNowLeadsElsewhereIsRefusedForTheSave)
{
    // For the path below, one level up is `Application` and two levels up is `Data`. The
    // container's own last part is an ordinary folder either way, so looking only at that part
    // would miss the swap.
    for (const int levels : {1, 2}) {
        SCOPED_TRACE(std::to_string(levels) + " up");
        TempDir dir;
        const QString container = dir.filePath("Devices/D1/data/Containers/Data/Application/C1");
        const QByteArray original =
            StructuredFile::serializePropertyList(V::dictionary({{"n", V::integer(1)}}), true).value();
        writeFile(container + "/Documents/edit.plist", original);
        // This root is kept across the swap and used for both lookups. Opening a new one
        // afterwards would take the folder outside as the starting point and have nothing to
        // compare it with.
        const auto reached = reachInspectedContainer(container);
        const auto loaded = resolveContainerFile(reached, "Documents/edit.plist");
        ASSERT_TRUE(loaded);
        const QByteArray fingerprint = StructuredFile::loadPropertyList(*loaded)->fingerprint;

        const FolderAboveSwap swap(container, levels, dir.filePath("outside"));
        const QStringList decoy = treeOf(swap.decoy);
        const QStringList real = treeOf(swap.real);
        const auto found = resolveContainerFile(reached, "Documents/edit.plist");
        // A save is tried only if the lookup succeeds; otherwise the lookup's error becomes the
        // result. Whichever step refuses, the same checks below see it.
        const auto saved = found
            ? StructuredFile::savePropertyList(*found, fingerprint, true, V::dictionary({{"n", V::integer(2)}}))
            : std::expected<void, DataInspectorError>(std::unexpected(found.error()));
        ASSERT_FALSE(saved);
        // A swap above the container is reported as a changed target, while a container that is
        // itself a link is reported as a blocked link, as in the test before.
        EXPECT_EQ(saved.error(), E(E::StaleTarget{}));
        EXPECT_EQ(treeOf(swap.decoy), decoy);
        EXPECT_EQ(treeOf(swap.real), real);
    }
}

// The same through the model, as the issue's steps do it: the save is refused with the message that
// the container changed, the gate is given back, and a reload does not show the copy outside.
TEST_F(InspectorModel, AFolderAboveTheContainerSwappedAfterTheLoadIsRefusedForSaveAndReload)
{
    write("Documents/settings.json", settingsJSON);
    auto model = make("Documents/settings.json");
    await(model->load());
    ASSERT_EQ(describe(model->state()), "loaded JSON writable");
    const FolderAboveSwap swap(container(), 1, folder.filePath("outside"));
    // Recorded after the swap and before the save, so a difference later can only come from the
    // save or the reload.
    const QStringList decoy = treeOf(swap.decoy);
    const QStringList real = treeOf(swap.real);
    const QString moved = "failure: The simulator, app, or container changed \u2014 reopen this item.";

    EXPECT_FALSE(await(model->save(V::dictionary({{"name", V::string("Edited")}}))));
    EXPECT_EQ(describe(model->state()), moved);
    EXPECT_FALSE(gate.isHeld(udid));
    await(model->load());
    EXPECT_EQ(describe(model->state()), moved);
    EXPECT_EQ(treeOf(swap.decoy), decoy);
    EXPECT_EQ(treeOf(swap.real), real);
}

// MARK: pages

TEST_F(InspectorModel, PagesAreReadFromTheOffsetOffTheMainThread)
{
    {
        // The table holds 1 to 450, so offset 400 leaves the 50 rows 401 to 450. The view counts
        // up without end and its filter matches none of the numbers, so it gives no row and stops
        // only at the time limit.
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("CREATE TABLE numbers (n INTEGER);"
                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 450) "
                "INSERT INTO numbers SELECT n FROM c;"
                "CREATE VIEW endless AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                "SELECT n FROM c WHERE n < 0;");
    }
    auto model = make("Library/store.sqlite", 300ms);
    await(model->load());
    ASSERT_EQ(describe(model->state()), "loaded SQLite Database read only");
    // A database is read only here, so there is no fingerprint for a save to compare.
    EXPECT_EQ(model->loadedFingerprint(), std::nullopt);

    const auto page = await(model->loadRows("numbers", 400));
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->size(), 50);
    EXPECT_EQ(std::get<std::int64_t>(page->front()[0].value), 401);

    // The main thread keeps turning while the endless view runs into its time limit.
    int ticks = 0;
    // At 20 ms a tick, the 300 ms limit leaves room for about 15. The 5 asked for below allow for
    // a slow machine, while a query blocking the main thread would leave next to none.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    const auto endless = await(model->loadRows("endless", 0));
    ASSERT_FALSE(endless.has_value());
    EXPECT_EQ(endless.error().message(), "Query failed: It was stopped after running for 0.3 seconds.");
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(describe(model->state()), "loaded SQLite Database read only") << "pages leave the state alone";
}

TEST_F(InspectorModel, APageOfALockedDatabaseIsBusyAndAMissingOneSaysSo)
{
    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1);");
    }
    // The model is never loaded: asking for a page finds and opens the file by itself, so its
    // errors come back in the result.
    auto model = make("Library/store.sqlite");
    SQLiteWriter writer(pathOf("Library/store.sqlite"));
    // An exclusive transaction in SQLite's default journal mode keeps other connections from
    // reading too, so the page cannot be served until the commit.
    writer.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);");
    const auto locked = await(model->loadRows("t", 0));
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error(), E(E::SQLiteBusy{}));
    writer.exec("COMMIT;");

    // The writer still has the file open, but its name is gone, and a page looks the file up by
    // path again. The result must be a missing item, not a busy database or an empty page.
    QFile::remove(pathOf("Library/store.sqlite"));
    const auto gone = await(model->loadRows("t", 0));
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), E(E::ItemNotFound{}));
}

TEST_F(InspectorModel, TheContainerIsAskedForOnlyWhenTheOneKnownIsGoneOrLacksTheFile)
{
    {
        SQLiteWriter db(pathOf("Library/store.sqlite"));
        db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1);");
    }
    // Opened from the listing of the container, which was looked up for it.
    auto model = make("Library/store.sqlite", std::chrono::seconds(10), container());
    // The container handed to `make` is enough for the load and the page after it, so the count of
    // lookups stays at zero.
    await(model->load());
    ASSERT_EQ(describe(model->state()), "loaded SQLite Database read only");
    ASSERT_TRUE(await(model->loadRows("t", 0)).has_value());
    EXPECT_EQ(simulator.count("get_app_container"), 0);

    // Installed again meanwhile: the old container is gone, the new one is found and kept.
    moveContainer();
    ASSERT_TRUE(await(model->loadRows("t", 0)).has_value());
    // The second page shows that the new container was kept: without that, the count below would
    // be 2.
    ASSERT_TRUE(await(model->loadRows("t", 0)).has_value());
    EXPECT_EQ(simulator.count("get_app_container"), 1);

    // A container still there without the file: the simulator is asked whether it moved.
    QFile::remove(pathOf("Library/store.sqlite"));
    const auto gone = await(model->loadRows("t", 0));
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), E(E::ItemNotFound{}));
    // The simulator gives the same container again, still without the file, so the result is a
    // missing item after one more lookup, and it is not asked over and over.
    EXPECT_EQ(simulator.count("get_app_container"), 2);
}

// MARK: the live checks

class InspectorTargetChecks : public ::testing::Test, public SelectionFixture { };

// The checks are made once and called many times, the way a model calls them before each
// operation. They must read the selection at each call instead of keeping the answer from when
// they were made.
TEST_F(InspectorTargetChecks, AnyListedAppOfTheSimulatorCountsAsInstalled)
{
    const QString phone = demo::phone;
    const QString pad = demo::pad;
    boot(phone);
    boot(pad);
    simulator.appsByUDID[phone] = {"com.example.Notes"};
    simulator.appsByUDID[pad] = {"com.example.Other"};
    launch();
    refreshDevices();
    selection->selectSimulator(phone);
    await(selection->refreshApps(phone));

    const auto booted = simulatorBootedCheck(*selection, phone);
    const auto notes = appInstalledCheck(*selection, phone, "com.example.Notes");
    EXPECT_TRUE(booted());
    EXPECT_TRUE(notes());
    // This app is installed, but on the other simulator, so the check has to go by simulator as
    // well as by identifier.
    EXPECT_FALSE(appInstalledCheck(*selection, phone, "com.example.Other")());

    // A system app, which the visible list hides beside a user app, is still installed.
    simulator.answers["listapps"].push_back(exitWith(
        0,
        "{\n    \"com.example.Notes\" = { CFBundleIdentifier = \"com.example.Notes\"; ApplicationType = System; };\n"
        "    \"com.example.User\" = { CFBundleIdentifier = \"com.example.User\"; ApplicationType = User; };\n}\n"));
    await(selection->refreshApps(phone));
    // Two apps are known but only one is visible. A check that used the visible list would call
    // Notes missing, and the inspector would refuse its files.
    ASSERT_EQ(selection->appDiscovery().apps().size(), 2);
    ASSERT_EQ(selection->appDiscovery().visibleApps().size(), 1);
    EXPECT_TRUE(notes());

    // The checks are asked anew: a shutdown, or a list of another simulator, answers false.
    shutDown(phone);
    // The selection learns of the shutdown only through this refresh; `booted` reads what the
    // selection knows.
    refreshDevices();
    EXPECT_FALSE(booted());
    selection->selectSimulator(pad);
    await(selection->refreshApps(pad));
    // The list now belongs to the other simulator, so it says nothing about the phone, and the
    // check answers false rather than relying on the phone's earlier list.
    EXPECT_FALSE(notes());
}

} // namespace
