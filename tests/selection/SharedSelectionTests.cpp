/*
 * Checks how the shared choice of a simulator and an app behaves over launches, device refreshes,
 * user choices and app listings that come late or fail. Most tests are tables of steps: each step
 * acts on one fixture, pending events run, and the whole selection is compared as a single line,
 * so a row depends on all rows before it. Where a test defers a verb, its calls stay open until a
 * step completes the oldest one, which fixes the order of choice and answer. The remaining tests
 * count signals and listings or read the selection directly.
 */
#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString statusText(const SimulatorTargetStatus& status)
{
    if (const auto* needsChoice = status.as<SimulatorTargetStatus::NeedsChoice>())
        return QStringLiteral("needsChoice(%1)").arg(needsChoice->bootedCount);
    if (const auto* selected = status.as<SimulatorTargetStatus::Selected>())
        return QStringLiteral("selected(%1)").arg(selected->device.udid);
    // The suffix tells whether the lost device has been seen in a list: lost(A) follows a relaunch
    // before any refresh, and lost(A,known) follows once a list shows A shut down.
    if (const auto* lost = status.as<SimulatorTargetStatus::Lost>())
        return QStringLiteral("lost(%1%2)").arg(lost->udid, lost->lastKnown ? QStringLiteral(",known") : QString());
    if (const auto* unknown = status.as<SimulatorTargetStatus::Unknown>())
        return QStringLiteral("unknown(%1)").arg(unknown->reason);
    return QStringLiteral("noBooted");
}

// Everything the selection shows and keeps, on one line.
QString describe(SelectionFixture& f)
{
    const TargetSelection& m = *f.selection;
    const SimulatorSelectionStore& store = m.selectionStore();
    // A dash stands for no value, so nothing chosen and nothing stored read alike in the tables.
    const auto text = [](const std::optional<QString>& value) {
        return value.value_or(QStringLiteral("-"));
    };
    // The entries for A and B are read from the store whichever simulator is chosen, so a row also
    // shows when a change for one touches what is remembered for the other.
    return QStringLiteral("sim=%1 app=%2 stored=%3 mem=A:%4,B:%5 status=%6")
        .arg(text(m.selectedSimulatorUDID()), text(m.selectedBundleIdentifier()), text(store.storedSimulatorUDID()),
             text(store.storedBundleIdentifier(QStringLiteral("A"))),
             text(store.storedBundleIdentifier(QStringLiteral("B"))), statusText(m.targetStatus()));
}

// One row of a table: what happens, and the full line that `describe` must give afterwards. The
// event text serves only the failure message.
struct Step {
    const char* event;
    std::function<void(SelectionFixture&)> act;
    QString expected;
};

void play(SelectionFixture& f, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        // Events run between the action and the comparison, so answers that are not deferred have
        // arrived by then. A mismatch does not stop the play, so one early failure can bring later
        // rows down with it; read the first one.
        step.act(f);
        processEvents();
        EXPECT_EQ(describe(f), step.expected) << "after: " << step.event;
    }
}

const auto launch = [](SelectionFixture& f) {
    f.launch();
};
const auto relaunch = [](SelectionFixture& f) {
    f.relaunch();
};
const auto refresh = [](SelectionFixture& f) {
    f.refreshDevices();
};
// A null udid means choosing no simulator. It has to become an empty optional here, since a string
// made from null would still count as a choice.
auto choose(const char* udid)
{
    return [udid](SelectionFixture& f) {
        f.selection->selectSimulator(udid ? std::optional(QString::fromLatin1(udid)) : std::nullopt);
    };
}
auto chooseApp(const char* bundle)
{
    return [bundle](SelectionFixture& f) {
        f.selection->selectApp(bundle ? std::optional(QString::fromLatin1(bundle)) : std::nullopt);
    };
}
// Without a result the fake answers from its script at the moment the step runs. The result is
// captured by value, because the step runs after this function has returned.
auto listingDone(std::optional<ProcessRunner::Result> result = std::nullopt)
{
    return [result](SelectionFixture& f) {
        ASSERT_TRUE(f.simulator.completeNext(QStringLiteral("listapps"), result));
    };
}
// Changes only the script of the fake. The selection shows no difference until a refresh step
// follows, which is why the tables keep the two apart.
auto boot(const char* udid)
{
    return [udid](SelectionFixture& f) {
        f.boot(QString::fromLatin1(udid));
    };
}
auto shutDown(const char* udid)
{
    return [udid](SelectionFixture& f) {
        f.shutDown(QString::fromLatin1(udid));
    };
}
auto uninstall(const char* udid, const char* bundle)
{
    return [udid, bundle](SelectionFixture& f) {
        f.simulator.appsByUDID[QString::fromLatin1(udid)].removeAll(bundle);
    };
}

} // namespace

TEST(SharedSelection, ReconcilesAtLaunchAndAfterRefreshesWithoutReplacingAChoice)
{
    SelectionFixture f;
    play(
        f,
        {
            {"launch with nothing booted", launch, "sim=- app=- stored=- mem=A:-,B:- status=noBooted"},
            {"A and B boot",
             [](SelectionFixture& f) {
                 // `boot` only builds an action; the second pair of parentheses performs it on the
                 // fixture.
                 boot("A")(f);
                 boot("B")(f);
             },
             "sim=- app=- stored=- mem=A:-,B:- status=noBooted"},
            {"refresh: two booted, none chosen", refresh, "sim=- app=- stored=- mem=A:-,B:- status=needsChoice(2)"},
            {"B shuts down", shutDown("B"), "sim=- app=- stored=- mem=A:-,B:- status=needsChoice(2)"},
            {"refresh: the only booted one is chosen", refresh, "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
            {"B boots again", boot("B"), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
            {"refresh keeps A", refresh, "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
            {"A shuts down", shutDown("A"), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
            {"refresh: A is lost, not replaced by B", refresh, "sim=A app=- stored=A mem=A:-,B:- status=lost(A,known)"},
            {"relaunch restores A before discovery", relaunch, "sim=A app=- stored=A mem=A:-,B:- status=lost(A)"},
            {"refresh", refresh, "sim=A app=- stored=A mem=A:-,B:- status=lost(A,known)"},
        });
    // The fake keeps its calls over the relaunch, so both are counted: one listing when the
    // refresh chooses A, one when the relaunch restores it. The refreshes that merely keep A add
    // none.
    EXPECT_EQ(f.simulator.count(QStringLiteral("listapps")), 2) << "one listing per choice of A";
}

TEST(SharedSelection, RemembersTheAppPerSimulator)
{
    SelectionFixture f;
    f.boot(QStringLiteral("A"));
    f.boot(QStringLiteral("B"));
    f.simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X")}},
                              {QStringLiteral("B"), {QStringLiteral("Y")}}};
    // Listings wait for the test, so the rows between a choice and its listing show what the
    // selection holds by itself, such as X coming back before A has been listed.
    f.simulator.deferred = {QStringLiteral("listapps")};
    // No refresh follows the relaunch, so the new discovery has read no devices: the restored A,
    // and later B, show as lost although the script has both booted. The rows also part two ways
    // of choosing nothing: no app on A erases the entry of A, while no simulator leaves the
    // entries alone.
    play(f,
         {
             {"launch", launch, "sim=- app=- stored=- mem=A:-,B:- status=noBooted"},
             {"refresh", refresh, "sim=- app=- stored=- mem=A:-,B:- status=needsChoice(2)"},
             {"choose A", choose("A"), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
             {"A listed", listingDone(), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
             {"choose app X", chooseApp("X"), "sim=A app=X stored=A mem=A:X,B:- status=selected(A)"},
             {"choose B: no app remembered", choose("B"), "sim=B app=- stored=B mem=A:X,B:- status=selected(B)"},
             {"B listed", listingDone(), "sim=B app=- stored=B mem=A:X,B:- status=selected(B)"},
             {"choose app Y", chooseApp("Y"), "sim=B app=Y stored=B mem=A:X,B:Y status=selected(B)"},
             {"choose A: X comes back at once", choose("A"), "sim=A app=X stored=A mem=A:X,B:Y status=selected(A)"},
             {"A listed with X", listingDone(), "sim=A app=X stored=A mem=A:X,B:Y status=selected(A)"},
             {"relaunch: A with X", relaunch, "sim=A app=X stored=A mem=A:X,B:Y status=lost(A)"},
             {"A listed", listingDone(), "sim=A app=X stored=A mem=A:X,B:Y status=lost(A)"},
             {"no app on A removes A's entry", chooseApp(nullptr), "sim=A app=- stored=A mem=A:-,B:Y status=lost(A)"},
             {"no simulator keeps the entries", choose(nullptr), "sim=- app=- stored=- mem=A:-,B:Y status=noBooted"},
             {"an app without a simulator is memory only", chooseApp("Z"),
              "sim=- app=Z stored=- mem=A:-,B:Y status=noBooted"},
             {"choose B brings Y", choose("B"), "sim=B app=Y stored=B mem=A:-,B:Y status=lost(B)"},
         });
}

TEST(SharedSelection, ForgetsAnAppOnlyWhenASuccessfulListingOfTheChosenSimulatorLacksIt)
{
    SelectionFixture f;
    f.boot(QStringLiteral("A"));
    f.boot(QStringLiteral("B"));
    f.simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X")}},
                              {QStringLiteral("B"), {QStringLiteral("Y")}}};
    f.simulator.deferred = {QStringLiteral("listapps")};
    // A listing that fails says nothing about which apps are installed, so it must not count as
    // proof that X is gone.
    const auto failed = exitWith(1, {}, "An error was encountered processing the command");
    play(f,
         {
             {"launch", launch, "sim=- app=- stored=- mem=A:-,B:- status=noBooted"},
             {"refresh", refresh, "sim=- app=- stored=- mem=A:-,B:- status=needsChoice(2)"},
             {"choose A", choose("A"), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
             {"A listed", listingDone(), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
             {"choose X", chooseApp("X"), "sim=A app=X stored=A mem=A:X,B:- status=selected(A)"},
             {"X uninstalled, A chosen again",
              [](SelectionFixture& f) {
                  // The answer is made when the listing completes, so a successful one would now
                  // lack X. The next row fails it instead, and X has to stay.
                  uninstall("A", "X")(f);
                  choose("A")(f);
              },
              "sim=A app=X stored=A mem=A:X,B:- status=selected(A)"},
             {"that listing fails: X is kept", listingDone(failed),
              "sim=A app=X stored=A mem=A:X,B:- status=selected(A)"},
             {"choose A again, then B before it is listed",
              [](SelectionFixture& f) {
                  // Two listings now wait, that of A before that of B. The next completion
                  // therefore answers for A while B is chosen, which is the late answer this test
                  // is about.
                  choose("A")(f);
                  choose("B")(f);
              },
              "sim=B app=- stored=B mem=A:X,B:- status=selected(B)"},
             {"A's late listing lacks X: B is chosen, so X is kept", listingDone(),
              "sim=B app=- stored=B mem=A:X,B:- status=selected(B)"},
             {"B listed", listingDone(), "sim=B app=- stored=B mem=A:X,B:- status=selected(B)"},
             {"choose A", choose("A"), "sim=A app=X stored=A mem=A:X,B:- status=selected(A)"},
             {"A listed without X: forgotten", listingDone(), "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
         });
}

// The identifier of the chosen app and the app itself are separate things: the first is known at
// once, the second only when the list that holds it was read for the chosen simulator. Both
// simulators have an app X here, so a match by identifier alone would wrongly find it in the list
// of the other.
TEST(SharedSelection, ReadsTheSelectedAppOnlyFromTheChosenSimulatorsList)
{
    SelectionFixture f;
    f.boot(QStringLiteral("A"));
    f.boot(QStringLiteral("B"));
    f.simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X")}},
                              {QStringLiteral("B"), {QStringLiteral("X")}}};
    f.simulator.deferred = {QStringLiteral("listapps")};
    TargetSelection& m = f.launch();
    int appSignals = 0;
    QObject::connect(&m, &SharedTargetSelection::selectedAppChanged, [&] { ++appSignals; });

    // No device refresh has run: choosing by udid and listing apps do not depend on the device
    // list.
    m.selectSimulator(QStringLiteral("A"));
    m.selectApp(QStringLiteral("X"));
    EXPECT_FALSE(m.selectedApp()) << "not listed yet";
    EXPECT_FALSE(m.isSelectedAppInstalled());
    ASSERT_TRUE(f.simulator.completeNext(QStringLiteral("listapps")));
    ASSERT_TRUE(m.selectedApp());
    EXPECT_EQ(m.selectedApp()->bundleIdentifier, "X");
    EXPECT_TRUE(m.isSelectedAppInstalled());
    // One signal in all, raised by the time the listing is in. Had choosing X before it was listed
    // also announced an app, the count would be 2.
    EXPECT_EQ(appSignals, 1);

    // B is chosen and X remembered for it too, but the list still belongs to A.
    f.selection->selectionStore().storeBundleIdentifier(QStringLiteral("X"), QStringLiteral("B"));
    // X is taken from the store at once, yet the loaded list is still that of A, so no app may be
    // reported until the listing of B completes.
    m.selectSimulator(QStringLiteral("B"));
    EXPECT_EQ(m.selectedBundleIdentifier(), "X");
    EXPECT_FALSE(m.selectedApp());
    EXPECT_FALSE(m.isSelectedAppInstalled());
    ASSERT_TRUE(f.simulator.completeNext(QStringLiteral("listapps")));
    EXPECT_TRUE(m.isSelectedAppInstalled());

    // Choosing nothing clears the list: its revision rises.
    const int revision = m.appListingRevision();
    // Clearing needs no command: the revision has risen by exactly one when the call returns, and
    // the list no longer belongs to any simulator.
    m.selectSimulator(std::nullopt);
    EXPECT_EQ(m.appListingRevision(), revision + 1);
    EXPECT_FALSE(m.appDiscovery().loadedForUDID());
    EXPECT_FALSE(m.selectedApp());
}

TEST(SharedSelection, ChoosingTheSameSimulatorRereadsItsAppWithoutInvalidating)
{
    SelectionFixture f;
    f.boot(QStringLiteral("A"));
    f.simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X"), QStringLiteral("W")}}};
    TargetSelection& m = f.launch();
    // A is the only one booted, so the refresh chooses it without a call from the test; the events
    // that follow bring in its app list.
    f.refreshDevices();
    processEvents();
    m.selectApp(QStringLiteral("X"));
    int invalidations = 0; // the Files tool drops its transfer on each
    QObject::connect(&m, &SharedTargetSelection::choiceWillChange, [&] { ++invalidations; });
    // Counted from here, since the choice during the refresh has already listed the apps once.
    const int listings = f.simulator.count(QStringLiteral("listapps"));
    int udidSignals = 0;
    QObject::connect(&m, &SharedTargetSelection::selectedSimulatorUDIDChanged, [&] { ++udidSignals; });

    f.selection->selectionStore().storeBundleIdentifier(QStringLiteral("W"), QStringLiteral("A")); // changed elsewhere
    // Choosing A again is no change of simulator, so neither signal may be raised. It still reads
    // the stored app anew, which turns X into W, and asks for one more listing.
    m.selectSimulator(QStringLiteral("A"));
    EXPECT_EQ(invalidations, 0);
    EXPECT_EQ(udidSignals, 0);
    EXPECT_EQ(m.selectedBundleIdentifier(), "W");
    EXPECT_EQ(f.simulator.count(QStringLiteral("listapps")), listings + 1);

    m.selectSimulator(std::nullopt);
    EXPECT_EQ(invalidations, 1) << "a real change invalidates";
}

// Each case sets what is stored and what is booted, and gives the simulator that restoring should
// choose. In the first, B is restored although only A is booted: a stored choice counts even for a
// simulator that is not running.
TEST(SharedSelection, RestoreUsesTheStoredChoiceBeforeTheOnlyBootedSimulator)
{
    const struct {
        const char* name;
        std::optional<QString> stored;
        QStringList booted;
        std::optional<QString> expected;
    } cases[] = {
        {"stored wins", QStringLiteral("B"), {QStringLiteral("A")}, QStringLiteral("B")},
        {"single booted", std::nullopt, {QStringLiteral("A")}, QStringLiteral("A")},
        {"two booted", std::nullopt, {QStringLiteral("A"), QStringLiteral("B")}, std::nullopt},
        {"nothing", std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case gets a fixture of its own, so no stored choice or booted device carries over
        // to the next.
        SelectionFixture f;
        for (const QString& udid : c.booted)
            f.boot(udid);
        f.launch();
        f.refreshDevices(); // the refresh callback reconciles; undo what it chose
        // Must come before the stored udid is set, because choosing no simulator also clears the
        // stored one.
        f.selection->selectSimulator(std::nullopt);
        f.selection->selectionStore().storeSimulatorUDID(c.stored);
        f.selection->restoreSimulatorSelectionIfNeeded();
        EXPECT_EQ(f.selection->selectedSimulatorUDID(), c.expected) << c.name;
        // Once chosen, restoring changes nothing.
        f.selection->selectionStore().storeSimulatorUDID(QStringLiteral("Z"));
        f.selection->restoreSimulatorSelectionIfNeeded();
        // Only a case that ended with a choice is checked. With nothing chosen, the second call is
        // free to take the stored Z, so comparing it with the expected empty value would be wrong.
        if (c.expected) {
            EXPECT_EQ(f.selection->selectedSimulatorUDID(), c.expected) << c.name;
        }
    }
}

// A listener may read any part of the selection from within the signal, so the status and the
// installed app must already fit the new simulator when it is raised.
TEST(SharedSelection, AnnouncesAChangeOnlyOnceEverythingDerivedIsCurrent)
{
    SelectionFixture f;
    f.boot(QStringLiteral("A"));
    f.boot(QStringLiteral("B"));
    f.simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X")}}};
    TargetSelection& m = f.launch();
    f.refreshDevices();
    m.selectSimulator(QStringLiteral("A"));
    // Brings in the listing of A, so that the app counts as installed before the change; only then
    // can the listener notice a stale answer.
    processEvents();
    m.selectApp(QStringLiteral("X"));
    ASSERT_TRUE(m.isSelectedAppInstalled());

    QStringList heard;
    QObject::connect(&m, &SharedTargetSelection::selectedSimulatorUDIDChanged, [&] {
        heard << statusText(m.targetStatus()) + (m.isSelectedAppInstalled() ? " installed" : " not installed");
    });
    m.selectSimulator(QStringLiteral("B"));
    // The comparison covers both content and number: a signal raised too early would still name A
    // or say installed, and a second signal would add another entry.
    EXPECT_EQ(heard, QStringList({"selected(B) not installed"}));
}

// At launch the device list may take long to answer (up to its time-out): until it is read, the
// stored simulator is not known to be gone, nor is there known to be none booted.
TEST(SharedSelection, ASlowFirstListLeavesTheTargetUnknownUntilItIsRead)
{
    SelectionFixture f;
    std::optional<QCoro::Task<void>> listing;
    const auto startListing = [&](SelectionFixture& f) {
        // Only the device list is held back; app listings still answer at once. The verb stays
        // deferred for the rest of the test, over the relaunch too.
        f.simulator.deferred << QStringLiteral("list");
        // The refresh is started but not awaited. Waiting here would hang, since the answer comes
        // only from the next step; the task is kept outside the lambda so that it lasts until
        // then.
        listing.emplace(f.discovery->refresh());
    };
    const auto answerListing = [](SelectionFixture& f) {
        ASSERT_TRUE(f.simulator.completeNext(QStringLiteral("list")));
    };
    // Unknown belongs to the first list of each launch. The relaunch builds a new discovery that
    // has read nothing, so the status is unknown again even though A is stored and restored at
    // once.
    play(f, {
                {"A booted, launch with nothing stored: the list is slow", [&](SelectionFixture& f) {
                     // The launch reconciles before any list is asked for; the listing starts
                     // after it, so the row shows the state while the first answer is still out.
                     boot("A")(f);
                     launch(f);
                     startListing(f);
                 },
                 "sim=- app=- stored=- mem=A:-,B:- status=unknown(Reading simulators\u2026)"},
                {"the list answers: A is the only one booted", answerListing,
                 "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
                {"relaunch with A stored: the list is slow", [&](SelectionFixture& f) {
                     relaunch(f);
                     startListing(f);
                 },
                 "sim=A app=- stored=A mem=A:-,B:- status=unknown(Reading simulators\u2026)"},
                {"the list answers", answerListing, "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
                {"A shuts down and a later list is slow: what was read stands", [&](SelectionFixture& f) {
                     // A list has been read since the relaunch, so the old reading holds while the
                     // new one is under way. The answer is made at completion and then shows A
                     // shut down, which turns selected(A) into lost(A,known).
                     shutDown("A")(f);
                     startListing(f);
                 },
                 "sim=A app=- stored=A mem=A:-,B:- status=selected(A)"},
                {"it answers", answerListing, "sim=A app=- stored=A mem=A:-,B:- status=lost(A,known)"},
            });
}
