// The Controls model over a scripted simctl: the one running action, readings guarded by
// generations and tagged with their simulator, and the custom draft.
#include "ControlsTestSupport.h"

#include "tools/controls/StatusBarPreset.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using A = SimulatorControlsAction;
using E = SimulatorControlsError;
using State = SimulatorControlsOperationState;
using Kind = SimulatorControlsReadingKind;

// Flattens the state variant to one string, so a test compares a whole state in one check and a
// mismatch prints readable text. Success carries the simulator's name and failure its message, so
// those details are compared too.
QString describe(const State& state)
{
    if (state.is<State::Idle>())
        return "idle";
    if (state.is<State::Applying>())
        return "applying";
    if (state.is<State::Clearing>())
        return "clearing";
    if (const auto* success = state.as<State::Success>())
        return "success on " + success->result.simulatorName;
    // Whatever was not matched above is taken to be Failure and dereferenced unchecked, so a new
    // alternative in the variant needs its own branch before this line.
    return "failure: " + state.as<State::Failure>()->error.message();
}

// Gives the tests the model's two separate reporting channels as plain values: state() for the
// status line and alert() for the operation error. Many tests check both, because a failure is
// meant to appear in one and not in the other.
struct ControlsModel : ::testing::Test, ControlsFixture {
    // gtest calls this while the fixture's members still exist. Some tests, such as
    // ClearingAndApplyingStates, end with a deferred command still pending.
    void TearDown() override { simulator.finishWaiting(); }
    QString state() const { return describe(model->state()); }
    // Gives nullopt when no error is set, so "no alert" stays distinct from an alert with an empty
    // message.
    std::optional<QString> alert() const
    {
        return model->operationError() ? std::optional<QString>(model->operationError()->message()) : std::nullopt;
    }
};

TEST_F(ControlsModel, ANewModelStartsIdleWithTheDefaultDraft)
{
    startWithPhoneAndTablet();
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(model->selectedContentSize(), SimulatorContentSize::medium);
    // The map has no entry for a kind until its first read starts, so the check is for emptiness
    // and not for zeros.
    EXPECT_TRUE(model->readGenerations().empty());
    // The optionals themselves are empty here. That differs from a reading that exists without a
    // value, which is what a failed read leaves behind.
    EXPECT_FALSE(model->appearanceReading() || model->increaseContrastReading() || model->contentSizeReading()
                 || model->statusBarReading());
    EXPECT_EQ(model->draftTime(), "");
    EXPECT_EQ(model->draftDataNetwork(), std::nullopt);
    EXPECT_EQ(model->draftWifiMode(), std::nullopt);
    EXPECT_EQ(model->draftWifiBars(), 0);
    EXPECT_EQ(model->draftCellularMode(), std::nullopt);
    EXPECT_EQ(model->draftCellularBars(), 0);
    EXPECT_EQ(model->draftOperatorName(), "");
    EXPECT_EQ(model->draftBatteryState(), std::nullopt);
    EXPECT_EQ(model->draftBatteryLevelText(), "100");
    // Ties the model's initial fields to the defaults of StatusBarEditorDraft. Changing a default
    // in one place without the other breaks this line.
    EXPECT_EQ(model->currentDraft(), StatusBarEditorDraft{});
}

TEST_F(ControlsModel, LoadsTheStoredDraft)
{
    startWithPhoneAndTablet();
    // Writes to the store go past the model, so whatever the model shows after a relaunch can only
    // have come from loading.
    const auto store = [this] {
        return SimulatorControlsPersistence{.defaults = defaults.get()};
    };
    ASSERT_TRUE(
        store().saveDraft({.time = "9:41", .wifiMode = StatusBarWifiMode::active, .wifiBars = 2, .batteryLevel = 42}));
    relaunch();
    EXPECT_EQ(model->draftTime(), "9:41");
    EXPECT_EQ(model->draftWifiMode(), StatusBarWifiMode::active);
    EXPECT_EQ(model->draftWifiBars(), 2);
    EXPECT_EQ(model->draftBatteryLevelText(), "42");

    // The level is a number and cannot itself say "blank", so the flag carries that. The 0 next to
    // it must not come back as the text "0".
    ASSERT_TRUE(store().saveDraft({.batteryLevel = 0, .batteryLevelIsEmpty = true}));
    relaunch();
    EXPECT_EQ(model->draftBatteryLevelText(), "") << "an empty battery field comes back empty";
}

TEST_F(ControlsModel, AnActionWithoutAUsableTargetFailsWithoutACommand)
{
    startWithPhoneAndTablet(); // two booted: nothing is chosen
    // Plants an unrelated alert first, so the check below can tell whether a failing action
    // replaces or clears it.
    model->setOperationError(E::PersistenceFailed{});
    const SimulatorControlsOutcome outcome = await(model->setAppearance(SimulatorAppearance::dark));
    EXPECT_EQ(outcome, SimulatorControlsOutcome(SimulatorControlsOutcome::Unavailable{E::NoSimulatorSelected{}}));
    EXPECT_EQ(outcome.failureMessage(), "Choose a booted simulator.");
    EXPECT_EQ(state(), "failure: Choose a booted simulator.");
    EXPECT_EQ(alert(), "Could not save the status bar draft.") << "the alert is left as it was";

    selection->selectSimulator(phone);
    // The phone has to be selected while it is still booted and only then shut down, which leaves
    // a selection pointing at a stopped device. The tablet is still booted, yet the model asks for
    // an explicit choice instead of moving to it.
    shutDown(phone);
    refreshDevices();
    // Cleared after the device refresh, so the emptiness check below counts only what the action
    // itself starts.
    simulator.calls.clear();
    await(model->setContentSize(SimulatorContentSize::large));
    EXPECT_EQ(state(), "failure: The selected simulator is no longer booted. Choose a simulator explicitly.");
    EXPECT_TRUE(simulator.calls.empty());
    EXPECT_FALSE(model->appearanceReading() || model->contentSizeReading());
}

TEST_F(ControlsModel, OneActionAtATimeAndEveryOtherRequestIsDropped)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    // Holds every "ui" command until completeNext answers it, which keeps the first action running
    // while the other requests are tried.
    simulator.deferred.insert("ui");
    auto running = model->setIncreaseContrast(true);
    EXPECT_EQ(state(), "applying");

    const SimulatorControlsOutcome refused = await(model->setAppearance(SimulatorAppearance::dark));
    EXPECT_EQ(refused, SimulatorControlsOutcome(SimulatorControlsOutcome::RefusedWhileBusy{}));
    EXPECT_EQ(refused.failureMessage(), SimulatorControlsOutcome::refusedWhileBusyMessage());
    EXPECT_FALSE(refused.failureMessage()->contains('\n'));
    await(model->performStatusBarAction(A::ClearStatusBarOverrides{}));
    // "5" is a valid level, so the empty store checked below shows that the apply was dropped for
    // being busy and not for failing validation.
    model->setDraftBatteryLevelText("5");
    await(model->applyDraftOverride());
    await(model->refreshReadings());
    await(model->refreshAppearance());
    EXPECT_EQ(state(), "applying");
    EXPECT_EQ(alert(), std::nullopt) << "a refused read raises nothing";
    // Six requests have been made by now, and only the first one reached the simulator.
    EXPECT_EQ(actions(), QStringList({"ui increase_contrast enabled"}));
    EXPECT_FALSE(defaults->contains(SimulatorControlsPersistence::standardKey())) << "a dropped apply stores nothing";

    // Order matters: deferral is lifted and the read-back's answer scripted before the pending
    // change completes. The read-back starts from that completion, and would otherwise wait or
    // find no answer, so `running` could not be ready right after.
    simulator.deferred.clear();
    answerUi("enabled\n");
    ASSERT_TRUE(simulator.completeNext("ui"));
    ASSERT_TRUE(running.isReady());
    EXPECT_EQ(state(), "success on iPhone 15 Pro");
    EXPECT_EQ(model->currentValue(model->increaseContrastReading()), true);
}

TEST_F(ControlsModel, ClearingAndApplyingStates)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    simulator.deferred.insert("status_bar");
    QStringList seen;
    const QObject listener; // ends the connection with `seen`
    // Records the state at the moment of each notification, so a missing or extra signal shows up
    // as a different list.
    QObject::connect(model.get(), &SimulatorControlsViewModel::stateChanged, &listener, [&] { seen << state(); });
    auto clearing = model->performStatusBarAction(A::ClearStatusBarOverrides{});
    ASSERT_TRUE(simulator.completeNext("status_bar")); // the clear; the re-read now waits
    // Accepted although the re-read of the first action is still pending, because success was set
    // before that re-read began. Had the model still counted as busy, this request would have been
    // refused and "applying" would be absent from the list.
    auto preset = model->performStatusBarAction(A::ApplyStatusBarOverride{StatusBarPreset::lowBattery().override});
    EXPECT_EQ(seen, QStringList({"clearing", "success on iPhone 15 Pro", "applying"}))
        << "the re-read does not make the model busy";
}

TEST_F(ControlsModel, AChangeIsReadBackFromTheSimulatorItRanOn)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    // Answers are used in order: the empty one goes to the change, "dark" to the query that
    // follows it.
    answerUi("");
    answerUi("dark\n");
    const SimulatorControlsOutcome outcome = await(model->setAppearance(SimulatorAppearance::dark));
    ASSERT_TRUE(outcome.isDone());
    EXPECT_EQ(outcome.failureMessage(), std::nullopt);
    EXPECT_EQ(actions(), QStringList({"ui appearance dark", "ui appearance"}));
    EXPECT_EQ(model->appearanceReading(),
              (SimulatorControlsReading<SimulatorAppearance>{phone, SimulatorAppearance::dark}));

    // The read-back fails: a reading without a value, and no alert.
    answerUi("");
    answer("ui", exitWith(1, {}, "gone"));
    await(model->setAppearance(SimulatorAppearance::light));
    // The value is neither the earlier dark nor the requested light. A reading holds only what the
    // simulator answered, so a failed read-back empties it while the action itself still counts as
    // a success.
    EXPECT_EQ(model->appearanceReading(), (SimulatorControlsReading<SimulatorAppearance>{phone, std::nullopt}));
    EXPECT_EQ(alert(), std::nullopt);
    EXPECT_EQ(state(), "success on iPhone 15 Pro");
}

TEST_F(ControlsModel, AFailedChangeIsNotReadBack)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    answer("ui", exitWith(2, {}, "Invalid"));
    const SimulatorControlsOutcome outcome = await(model->setAppearance(SimulatorAppearance::dark));
    EXPECT_EQ(outcome.failureMessage(), "Simulator command failed (exit 2): Invalid");
    EXPECT_EQ(state(), "failure: Simulator command failed (exit 2): Invalid");
    EXPECT_EQ(actions(), QStringList({"ui appearance dark"}));
    EXPECT_EQ(alert(), std::nullopt) << "an action's failure shows in the status line only";
    // Stronger than the command list above: no read was even begun, since starting one would have
    // added an entry for its kind.
    EXPECT_TRUE(model->readGenerations().empty());
}

TEST_F(ControlsModel, OnlyTheReadStartedLastOfAKindStoresItsAnswer)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    simulator.deferred.insert("ui");
    // Unlike actions, reads do not exclude one another. Each takes the next number of its kind
    // when it starts, so `first` holds 1 and `second` holds 2. On completion an answer is stored
    // only if its number is still the latest: 1 is dropped, 2 is kept.
    auto first = model->refreshAppearance();
    auto second = model->refreshAppearance();
    auto contrast = model->refreshIncreaseContrast();
    EXPECT_EQ(model->readGenerations(),
              (std::map<Kind, std::int64_t>{{Kind::appearance, 2}, {Kind::increaseContrast, 1}}));

    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "light\n"))); // the first
    EXPECT_EQ(model->appearanceReading(), std::nullopt) << "dropped: a newer read had started";
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "dark\n")));
    EXPECT_EQ(model->currentValue(model->appearanceReading()), SimulatorAppearance::dark);
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "enabled\n")));
    EXPECT_EQ(model->currentValue(model->increaseContrastReading()), true) << "one counter per kind";

    // The newer read answers first; the older one's late answer is dropped all the same.
    auto older = model->refreshContentSize();
    auto newer = model->refreshContentSize();
    // The three earlier reads have been answered, so exactly these two remain. The assertion stops
    // the test before an index could run past the end.
    ASSERT_EQ(simulator.pending.size(), 2u);
    simulator.pending[1]->complete(exitWith(0, "small\n"));
    // Without the generation check this late failure would replace "small" with a reading that has
    // no value.
    simulator.pending[0]->complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
    EXPECT_EQ(model->currentValue(model->contentSizeReading()), SimulatorContentSize::small);
    EXPECT_EQ(alert(), std::nullopt);
}

TEST_F(ControlsModel, ASingleReadReportsItsFailureOnlyWhileItsSimulatorIsSelected)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    answer("ui", exitWith(1, {}, "no"));
    await(model->refreshAppearance());
    EXPECT_EQ(alert(), "Simulator command failed (exit 1): no");
    EXPECT_EQ(model->appearanceReading(), (SimulatorControlsReading<SimulatorAppearance>{phone, std::nullopt}));

    // Removes the first alert, so the nullopt expected at the end speaks for the second read
    // alone.
    model->setOperationError(std::nullopt);
    simulator.deferred.insert("status_bar");
    auto reading = model->refreshStatusBar();
    // The target was fixed when the read started. Its failure is therefore still stored as a
    // valueless reading of the phone, but no alert is raised, since the user has moved on to the
    // tablet.
    selection->selectSimulator(tablet);
    ASSERT_TRUE(simulator.completeNext("status_bar", exitWith(1, {}, "late")));
    EXPECT_EQ(model->statusBarReading(), (SimulatorControlsReading<QString>{phone, std::nullopt}));
    EXPECT_EQ(alert(), std::nullopt);
}

TEST_F(ControlsModel, ARefreshWithoutATargetRaisesTheAvailabilityAlertButTheFullRefreshStaysSilent)
{
    startWithPhoneAndTablet();
    // Runs before the single read on purpose: the alert raised by refreshContentSize would
    // otherwise hide whether the full refresh had raised one.
    await(model->refreshReadings());
    EXPECT_EQ(alert(), std::nullopt);
    await(model->refreshContentSize());
    EXPECT_EQ(alert(), "Choose a booted simulator.");
    EXPECT_TRUE(simulator.calls.empty());
    EXPECT_EQ(state(), "idle") << "reads never change the state";
}

TEST_F(ControlsModel, ReadingsOfAnotherSimulatorAreHidden)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    // Only the outer whitespace is trimmed: the two leading spaces and the final newlines go,
    // while the line break inside the listing stays.
    answer("status_bar", exitWith(0, "  Current Status Bar Overrides:\nTime: 9:41\n\n"));
    await(model->refreshStatusBar());
    EXPECT_EQ(model->currentValue(model->statusBarReading()), "Current Status Bar Overrides:\nTime: 9:41");
    selection->selectSimulator(tablet);
    // currentValue compares the reading's UDID with the selection and hides a mismatch, while the
    // reading itself is untouched. Selecting the phone again below makes it visible without the
    // test asking for another read.
    EXPECT_EQ(model->currentValue(model->statusBarReading()), std::nullopt);
    EXPECT_EQ(model->statusBarReading()->simulatorUDID, phone) << "kept until a read of the new target";
    selection->selectSimulator(phone);
    EXPECT_TRUE(model->currentValue(model->statusBarReading()));
}

TEST_F(ControlsModel, TheFullRefreshReadsAllFourKindsOfOneSimulatorEvenWhenStopped)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    // Both commands are held so the refresh can be stepped query by query. Each query starts only
    // after the one before it has been answered.
    simulator.deferred = {"ui", "status_bar"};
    std::stop_source stop;
    auto refreshing = model->refreshReadings(stop.get_token());
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "dark\n")));
    // Switching in the middle of the refresh must not split it over two simulators: all four
    // readings below still carry the phone's UDID.
    selection->selectSimulator(tablet);
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "disabled\n")));
    stop.request_stop(); // the content-size query ends as cancelled, the last one is never started
    QCoreApplication::processEvents(); // where the cancelled child's answer arrives
    ASSERT_TRUE(refreshing.isReady());
    EXPECT_EQ(actions(), QStringList({"ui appearance", "ui increase_contrast", "ui content_size"}));
    EXPECT_EQ(model->appearanceReading(),
              (SimulatorControlsReading<SimulatorAppearance>{phone, SimulatorAppearance::dark}));
    EXPECT_EQ(model->increaseContrastReading(), (SimulatorControlsReading<bool>{phone, false}));
    EXPECT_EQ(model->contentSizeReading(), (SimulatorControlsReading<SimulatorContentSize>{phone, std::nullopt}));
    EXPECT_EQ(model->statusBarReading(), (SimulatorControlsReading<QString>{phone, std::nullopt}))
        << "asked all the same; the stopped service refuses before any child";
    // Two of the four reads ended without a value, yet the full refresh raises no alert.
    EXPECT_EQ(alert(), std::nullopt);
}

TEST(ControlsParsers, IncreaseContrastAndOverrideListings)
{
    using M = SimulatorControlsViewModel;
    EXPECT_EQ(M::parseIncreaseContrast(" enabled\n"), true);
    EXPECT_EQ(M::parseIncreaseContrast("disabled"), false);
    // Matching is case-sensitive, and unknown text gives nullopt instead of false, so unexpected
    // output is not shown as "off".
    EXPECT_EQ(M::parseIncreaseContrast("Enabled"), std::nullopt);
    EXPECT_EQ(M::parseIncreaseContrast(""), std::nullopt);
    // The indentation before "Time" is inside the text and survives the trimming.
    EXPECT_EQ(M::parseStatusBarOverrides("\nCurrent Status Bar Overrides:\n  Time: 9:41 \n"),
              "Current Status Bar Overrides:\n  Time: 9:41");
    EXPECT_EQ(M::parseStatusBarOverrides(""), std::nullopt);
    EXPECT_EQ(M::parseStatusBarOverrides("No overrides"), std::nullopt);
    // Accepts one optional sign followed by ASCII digits, over the full 64-bit range.
    // 9223372036854775808 is one above INT64_MAX and gives nullopt instead of wrapping round.
    // Trimming is not done here: " 5" is refused, although the draft field accepts " 50 " in the
    // cases further down.
    for (const auto& [text, value] :
         std::vector<std::pair<QString, std::optional<std::int64_t>>>{{"42", 42},
                                                                      {"+7", 7},
                                                                      {"-1", -1},
                                                                      {"007", 7},
                                                                      {"9223372036854775807", INT64_MAX},
                                                                      {"-9223372036854775808", INT64_MIN},
                                                                      {"9223372036854775808", std::nullopt},
                                                                      {"", std::nullopt},
                                                                      {"+", std::nullopt},
                                                                      {"+-1", std::nullopt},
                                                                      {"1.5", std::nullopt},
                                                                      {"abc", std::nullopt},
                                                                      {" 5", std::nullopt},
                                                                      {"\u0665", std::nullopt}})
        EXPECT_EQ(M::parseWholeNumber(text), value) << text.toStdString();
}

// MARK: the draft

struct DraftCase {
    // Becomes part of the generated test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::function<void(SimulatorControlsViewModel&)> edit;
    QString expected; // the error message, or the override's arguments after the UDID joined by "|"
};

// TestWithParam already derives from ::testing::Test, so ControlsFixture is mixed in directly.
// Going through ControlsModel would bring in a second Test base.
class DraftConversion : public ::testing::TestWithParam<DraftCase>, public ControlsFixture { };

TEST_P(DraftConversion, BatteryTextFirstThenTheOverridesOwnChecks)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    // A new model's battery text is "100", which counts as a set field. Left in place, it would
    // add --batteryLevel to the cases that leave the battery alone, and "everythingUnset" would
    // not fail at all.
    model->setDraftBatteryLevelText(QString());
    GetParam().edit(*model);
    const auto override = model->makeDraftOverride();
    // The table does not say whether a case should fail: a wrong result compares a message with an
    // argument list and so cannot match. mid(4) drops the arguments up to and including the UDID,
    // which leaves "--batteryLevel|50" for the text " 50 ".
    if (!override)
        EXPECT_EQ(override.error().message(), GetParam().expected);
    else
        EXPECT_EQ(override->arguments(phone).mid(4).join('|'), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftConversion,
    ::testing::Values(
        DraftCase{"everythingUnset", [](auto&) {}, "Set at least one status bar field before applying."},
        DraftCase{"timeOfSpaces", [](auto& m) { m.setDraftTime("   "); },
                  "Set at least one status bar field before applying."},
        DraftCase{"batteryLetters",
                  [](auto& m) {
                      m.setDraftBatteryLevelText("abc");
                      m.setDraftWifiMode(StatusBarWifiMode::active);
                      // 9 is above the Wi-Fi limit of 3 too, but the battery text is parsed before
                      // the override checks its ranges, so the battery message wins.
                      m.setDraftWifiBars(9);
                  },
                  "Battery level must be a whole number between 0 and 100."},
        DraftCase{"batteryDecimal", [](auto& m) { m.setDraftBatteryLevelText("12.5"); },
                  "Battery level must be a whole number between 0 and 100."},
        DraftCase{"batteryAbove", [](auto& m) { m.setDraftBatteryLevelText("101"); },
                  "Battery level must be between 0 and 100."},
        DraftCase{"batteryNegativeAfterBars",
                  [](auto& m) {
                      // -1 is a whole number and passes the parsing step. Its range is checked
                      // only with the override's other fields, after the cellular bars, so the 5
                      // is reported first.
                      m.setDraftBatteryLevelText("-1");
                      m.setDraftCellularMode(StatusBarCellularMode::active);
                      m.setDraftCellularBars(5);
                  },
                  "Cellular bars must be between 0 and 4."},
        DraftCase{"batteryTrimmed", [](auto& m) { m.setDraftBatteryLevelText(" 50 "); }, "--batteryLevel|50"},
        DraftCase{"barsWithoutModeAreNotSent",
                  [](auto& m) {
                      // Both counts are out of range, yet there is no error: without a mode the
                      // bars are left out of the override and so are not checked.
                      m.setDraftWifiBars(9);
                      m.setDraftCellularBars(9);
                      m.setDraftTime(" 9:41 ");
                  },
                  "--time|9:41"},
        DraftCase{"wifiBarsWithMode",
                  [](auto& m) {
                      m.setDraftWifiMode(StatusBarWifiMode::active);
                      // 4 is allowed for cellular bars but is one above the Wi-Fi limit.
                      m.setDraftWifiBars(4);
                  },
                  "Wi-Fi bars must be between 0 and 3."},
        DraftCase{"operatorTrimmedAndEmptyDropped",
                  [](auto& m) {
                      // Trims to nothing and then counts as unset, so no empty --operatorName is
                      // sent.
                      m.setDraftOperatorName("  ");
                      m.setDraftBatteryState(StatusBarBatteryState::charging);
                  },
                  "--batteryState|charging"},
        DraftCase{"allFields",
                  [](auto& m) {
                      m.setDraftTime("10:00");
                      m.setDraftDataNetwork(StatusBarDataNetwork::fiveGUC);
                      m.setDraftWifiMode(StatusBarWifiMode::failed);
                      // With a mode set, zero is a real value and is sent as --wifiBars|0.
                      m.setDraftWifiBars(0);
                      m.setDraftCellularMode(StatusBarCellularMode::searching);
                      m.setDraftCellularBars(2);
                      m.setDraftOperatorName(" Carrier ");
                      m.setDraftBatteryState(StatusBarBatteryState::discharging);
                      // Sent as the parsed number, so the plus sign is gone from the arguments.
                      m.setDraftBatteryLevelText("+20");
                  },
                  "--time|10:00|--dataNetwork|5g-uc|--wifiMode|failed|--wifiBars|0|--cellularMode|searching|"
                  "--cellularBars|2|--operatorName|Carrier|--batteryState|discharging|--batteryLevel|20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsModel, ApplyingStoresTheDraftAsAppliedAndRestoresItAfterARelaunch)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    // With a single booted simulator the selection is made without a call, in contrast to the
    // phone and tablet set-up.
    ASSERT_EQ(selection->selectedSimulatorUDID(), phone);
    model->setDraftTime(" 9:41 ");
    // No Wi-Fi mode is set, so the 3 is stored with the draft but is missing from the command
    // below.
    model->setDraftWifiBars(3);
    model->setDraftBatteryLevelText(" 50 ");
    await(model->applyDraftOverride());
    EXPECT_EQ(actions(), QStringList({"status_bar override --time 9:41 --batteryLevel 50", "status_bar list"}));
    EXPECT_EQ(state(), "success on iPhone 15 Pro");

    relaunch();
    EXPECT_EQ(model->draftTime(), " 9:41 ") << "texts are stored as typed";
    EXPECT_EQ(model->draftWifiBars(), 3) << "bar counts are kept without their mode";
    EXPECT_EQ(model->draftBatteryLevelText(), "50") << "the battery level as it was applied";

    model->setDraftBatteryLevelText("");
    await(model->applyDraftOverride());
    relaunch();
    // The apply below needs a booted target, so the devices are listed again after the relaunch.
    // Clearing the calls next leaves only the commands of that apply.
    refreshDevices();
    EXPECT_EQ(model->draftBatteryLevelText(), "");
    simulator.calls.clear();
    await(model->applyDraftOverride());
    EXPECT_EQ(actions(), QStringList({"status_bar override --time 9:41", "status_bar list"}))
        << "no battery level the user did not type";
}

TEST_F(ControlsModel, AValidDraftIsStoredEvenWithoutATargetAndAnInvalidOneNever)
{
    startWithPhoneAndTablet();
    const QString key = SimulatorControlsPersistence::standardKey();
    // 150 parses but is out of range. The battery message appears although no simulator is chosen
    // either, so validation comes before the target check, and before saving.
    model->setDraftBatteryLevelText("150");
    await(model->applyDraftOverride());
    EXPECT_EQ(state(), "failure: Battery level must be between 0 and 100.");
    EXPECT_FALSE(defaults->contains(key));
    EXPECT_EQ(model->draftBatteryLevelText(), "150") << "the fields keep what was typed";

    model->setDraftBatteryLevelText("15");
    // Shows the order inside the apply: the valid draft is saved first and the missing target is
    // reported afterwards, so 15 is in the store although no command ran.
    await(model->applyDraftOverride());
    EXPECT_EQ(state(), "failure: Choose a booted simulator.");
    EXPECT_EQ(SimulatorControlsPersistence{.defaults = defaults.get()}.loadDraft().batteryLevel, 15);
    EXPECT_TRUE(simulator.calls.empty());
}

TEST_F(ControlsModel, APresetLeavesTheDraftAlone)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    model->setDraftTime("draft");
    // Presets go through performStatusBarAction directly. Saving belongs to applyDraftOverride, so
    // neither the store nor the editor fields change.
    await(model->performStatusBarAction(A::ApplyStatusBarOverride{StatusBarPreset::cleanScreenshot().override}));
    EXPECT_EQ(state(), "success on iPhone 15 Pro");
    EXPECT_FALSE(defaults->contains(SimulatorControlsPersistence::standardKey()));
    EXPECT_EQ(model->draftTime(), "draft");
}

TEST_F(ControlsModel, ObservedFieldsNotifyOnlyOnChangeAndReadingsAlways)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    // The spies are attached after the set-up, so signals sent while the model was starting are
    // not counted.
    QSignalSpy size(model.get(), &SimulatorControlsViewModel::selectedContentSizeChanged);
    QSignalSpy draft(model.get(), &SimulatorControlsViewModel::draftTimeChanged);
    QSignalSpy reading(model.get(), &SimulatorControlsViewModel::appearanceReadingChanged);
    // Medium is already the initial value, so this sets nothing new and only the change to large
    // is counted. The draft time below works the same way: "" is no change, "x" is one.
    model->setSelectedContentSize(SimulatorContentSize::medium);
    model->setSelectedContentSize(SimulatorContentSize::large);
    model->setDraftTime("");
    model->setDraftTime("x");
    // Two equal answers on purpose: the second reading matches the first and still notifies, which
    // gives the count of 2.
    answerUi("light\n");
    answerUi("light\n");
    await(model->refreshAppearance());
    await(model->refreshAppearance());
    EXPECT_EQ(size.count(), 1);
    EXPECT_EQ(draft.count(), 1);
    EXPECT_EQ(reading.count(), 2);
}

} // namespace
