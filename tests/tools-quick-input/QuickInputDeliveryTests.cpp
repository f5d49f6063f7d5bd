// Delivery: a copy of one value onto the target simulator's clipboard, the fallback through the
// desktop clipboard, the clear, the busy rule and the palette's snapshot, over the real shared
// selection and scripted clipboard commands.

#include "QuickInputTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Kind = QuickInputFieldKind;
using E = QuickInputError;
using Outcome = QuickInputOutcome;

const ProcessRunnerError cancelled = ProcessRunnerError(ProcessRunnerError::Cancelled{});

// The launched fixture with a profile of the usual fields.
struct Delivery : QuickInputFixture {
    Delivery()
    {
        start();
        addUsualProfile();
    }

    // A profile of the usual fields: Email with a value, a Password whose secret is stored, an OTP
    // kept for the session.
    QuickInputProfile addUsualProfile()
    {
        // The account has to match the one the Password field names below, since the field holds
        // only this reference and the copy looks the secret up by it.
        secrets->put(QStringLiteral("acct-1"), QStringLiteral("s3cret!"));
        // Email stays first in the list: TheStoredFieldIsCopiedNotTheOneHandedIn takes fields[0]
        // as the Email field.
        return addProfile(QStringLiteral("Work"),
                          {plainField(Kind::email, QStringLiteral("Email"), QStringLiteral("dev@example.com")),
                           secretField(QStringLiteral("Password"), QStringLiteral("acct-1")),
                           sessionField(Kind::otp, QStringLiteral("OTP"))});
    }
    // Neither dereference is checked, so a profile must be selected and must have a field of this
    // kind. The table row without a selected profile therefore takes its field from profiles()
    // instead.
    const QuickInputField& field(Kind kind) { return *model->selectedProfile()->fieldOfKind(kind); }
};

// Delivery is kept apart from testing::Test so that the table test can build a fresh one for each
// of its rows, while the TEST_F cases inherit it.
class QuickInputDeliveryTest : public testing::Test, public Delivery { };

TEST_F(QuickInputDeliveryTest, ADirectCopyIsVerifiedAndRemembered)
{
    // The spy has to exist before the copy starts, or the first of the two changes would be
    // missed.
    QSignalSpy copying(model.get(), &QuickInputViewModel::copyingFieldIDChanged);
    const Outcome outcome = copy(field(Kind::email));
    EXPECT_EQ(outcome, Outcome(Outcome::Copied{"Email", false, "iPhone 15 Pro", phoneUDID}));
    EXPECT_EQ(model->outcome(), outcome);
    EXPECT_EQ(outcome.message(), "Email copied to iPhone 15 Pro's clipboard \u2014 paste into the focused field");
    // One command writes the value and one reads it back. The copy counts as delivered because the
    // read-back equals the value, so no pbsync follows.
    EXPECT_EQ(simctl.verbs(), QStringList({"pbcopy", "pbpaste"}));
    // The value travels on pbcopy's standard input.
    EXPECT_EQ(simctl.calls[0].standardInput, "dev@example.com");
    EXPECT_EQ(copying.count(), 2) << "set for the copy, then reset";
    EXPECT_EQ(model->copyingFieldID(), std::nullopt);
    EXPECT_TRUE(model->hasPendingCopy());
    EXPECT_FALSE(model->pendingCopyIsSecret());
    EXPECT_EQ(mac->writes, 0) << "the desktop clipboard is not used";

    // A secret is read from the store at the moment of the copy.
    const Outcome secret = copy(field(Kind::password));
    EXPECT_EQ(secret.message(), "Password copied to iPhone 15 Pro's clipboard \u2014 the Simulator clipboard now "
                                "contains a secret. Paste it, then Clear.");
    // The second copy replaces the first as the pending one, so pendingCopyIsSecret turns from
    // false to true.
    EXPECT_EQ(simctl.clipboards[phoneUDID], "s3cret!");
    EXPECT_TRUE(model->pendingCopyIsSecret());
    EXPECT_TRUE(secrets->log().contains("read acct-1"));

    // A session value, exactly as kept: nothing trimmed.
    model->setSessionValue(QStringLiteral(" 123 456 "), field(Kind::otp).id());
    EXPECT_TRUE(copy(field(Kind::otp)).is<Outcome::Copied>());
    // The read-back has to keep the blanks too: a comparison of trimmed text would not notice if
    // they were lost on the way.
    EXPECT_EQ(simctl.clipboards[phoneUDID], " 123 456 ");
}

TEST_F(QuickInputDeliveryTest, TheStoredFieldIsCopiedNotTheOneHandedIn)
{
    const QuickInputField stale = model->selectedProfile()->fields[0].updatingPlainValue(QStringLiteral("stale@example.com"));
    ASSERT_TRUE(copy(stale).is<Outcome::Copied>());
    EXPECT_EQ(simctl.clipboards[phoneUDID], "dev@example.com");
}

TEST(QuickInputDeliveryTable, OneRowPerCase)
{
    // A row runs as arrange, act, comparison with expected, then check. An empty arrange or check
    // is skipped. The checks see the fixture after the outcome has been compared, so they can run
    // further actions on it.
    struct Row {
        const char* name;
        std::function<void(Delivery&)> arrange;
        std::function<Outcome(Delivery&)> act;
        std::optional<Outcome> expected; // none: the row checks itself
        std::function<void(Delivery&, const Outcome&)> check;
    };
    // The field is looked up when the row acts, not when the table is built, so it comes from that
    // row's own fixture and reflects what arrange did.
    const auto copyKind = [](Kind kind) {
        return [kind](Delivery& t) { return t.copy(t.field(kind)); };
    };
    const auto clear = [](Delivery& t) { return t.clear(); };
    // A verified copy of the Email value, waiting to be cleared.
    const auto pendingEmail = [](Delivery& t) {
        // A failed ASSERT leaves only this lambda. The loop below looks for a fatal failure after
        // arrange so that the row does not go on without its pending copy.
        ASSERT_TRUE(t.copy(t.field(Kind::email)).is<Outcome::Copied>());
        // Forget the pbcopy and pbpaste of this preparation, so that the rows count only the
        // commands of the clear.
        t.simctl.calls.clear();
    };
    // A clear that failed keeps the copy pending, so it can be tried again.
    const auto keepsPending = [](Delivery& t, const Outcome&) { EXPECT_TRUE(t.model->hasPendingCopy()); };
    const auto dropsPending = [](Delivery& t, const Outcome&) {
        EXPECT_FALSE(t.model->hasPendingCopy());
    };
    const auto noChild = [](Delivery& t, const Outcome&) { EXPECT_TRUE(t.simctl.calls.empty()); };
    const QString unverified = QStringLiteral("Couldn't copy Email to iPhone 15 Pro \u2014 Quorvel couldn't verify "
                                              "that iPhone 15 Pro's clipboard received it.");

    const std::vector<Row> rows{
        {"busy: a copy while a clear runs",
         [&](Delivery& t) {
             // The copy has to finish before pbpaste is held back, because its own read-back is a
             // pbpaste and would never be answered.
             pendingEmail(t);
             t.simctl.deferred.insert("pbpaste");
             // A recognisable earlier outcome: if the refused copy published Busy, it would
             // overwrite this one.
             t.model->setOutcome(Outcome::Cleared{"earlier"});
         },
         [](Delivery& t) {
             // The clear starts here and stops at its first pbpaste, which is held, so the model
             // stays busy while the copy and a second clear are tried.
             auto clearing = t.model->clearSimulatorClipboard();
             const Outcome refused = t.copy(t.field(Kind::email));
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbpaste"})) << "no child for the refused copy";
             EXPECT_EQ(t.model->outcome(), Outcome(Outcome::Cleared{"earlier"})) << "busy is not published";
             EXPECT_EQ(await(t.model->clearSimulatorClipboard()), Outcome::failed(E::Busy{}));
             // Lift the hold before answering the waiting pbpaste. The clear goes on to a pbcopy
             // and another pbpaste, and that second read would otherwise be held as well.
             t.simctl.deferred.clear();
             t.simctl.completeNext();
             // Let the clear end while its fixture still exists, and before the loop checks that
             // the model is no longer busy.
             await(std::move(clearing));
             return refused;
         },
         Outcome::failed(E::Busy{}), {}},
        {"no profile selected", [](Delivery& t) { t.model->selectProfile(std::nullopt); },
         [](Delivery& t) { return t.copy(t.model->profiles().first().fields.first()); },
         Outcome::failed(E::NoProfileSelected{}), noChild},
        {"field no longer in the profile", {},
         [](Delivery& t) { return t.copy(plainField(Kind::email, "Gone", QStringLiteral("x"))); },
         Outcome::failed(E::FieldMissing{Kind::custom}), noChild},
        {"no field of the kind", {}, [](Delivery& t) { return await(t.model->copyField(Kind::phone)); },
         Outcome::failed(E::FieldMissing{Kind::phone}), noChild},
        {"no simulator selected", [](Delivery& t) { t.selection->selectSimulator(std::nullopt); },
         copyKind(Kind::email), Outcome::failed(E::NoSimulatorSelected{}), noChild},
        {"selected simulator not booted", [](Delivery& t) { t.selection->selectSimulator(offUDID); },
         copyKind(Kind::email), Outcome::failed(E::SimulatorUnavailable{}), noChild},
        {"no session value", {}, copyKind(Kind::otp), Outcome::failed(E::NotConfigured{"OTP"}), noChild},
        {"Keychain read refused",
         [](Delivery& t) { t.secrets->refuse("read", -25308); }, copyKind(Kind::password),
         Outcome::failed(E::SecretUnavailable{"Password"}), noChild},
        // The keyring itself in the way is said: the user can start or unlock it.
        {"keyring locked",
         [](Delivery& t) { t.secrets->refuseWith("read", QuickInputSecretError::Locked{}); },
         copyKind(Kind::password), Outcome::failed(E::SecretUnavailable{"Password", "The keyring is locked."}),
         noChild},
        {"no keyring running",
         [](Delivery& t) { t.secrets->refuseWith("read", QuickInputSecretError::ServiceUnavailable{}); },
         copyKind(Kind::password),
         Outcome::failed(E::SecretUnavailable{"Password", "No keyring (Secret Service) is running."}), noChild},
        {"Keychain item gone",
         [](Delivery& t) { (void)t.secrets->deleteSecret("acct-1"); }, copyKind(Kind::password),
         Outcome::failed(E::SecretUnavailable{"Password"}), noChild},
        {"empty secret", [](Delivery& t) { t.secrets->put("acct-1", QString()); },
         copyKind(Kind::password), Outcome::failed(E::SecretUnavailable{"Password"}), noChild},
        {"pbcopy fails: the value is masked",
         [](Delivery& t) {
             // The command's error text repeats the value twice. Both places must show three
             // bullets instead, and the final newline is dropped from the message.
             t.simctl.answers["pbcopy"].push_back(exitWith(1, {}, "Cannot copy 'dev@example.com' (dev@example.com)\n"));
         },
         copyKind(Kind::email),
         Outcome::failed(E::CopyFailed{"iPhone 15 Pro", "Cannot copy '\u2022\u2022\u2022' (\u2022\u2022\u2022)"}),
         [](Delivery& t, const Outcome&) {
             // pbcopy itself failed, so nothing is taken to be on the simulator's clipboard and
             // there is nothing to clear. The desktop fallback is only for a copy that pbcopy
             // accepted but the read-back did not confirm.
             EXPECT_FALSE(t.model->hasPendingCopy());
             EXPECT_EQ(t.mac->writes, 0) << "no fallback";
         }},
        {"pbcopy cancelled",
         [](Delivery& t) { t.simctl.answers["pbcopy"].push_back(std::unexpected(cancelled)); },
         copyKind(Kind::email), Outcome::failed(E::CopyFailed{"iPhone 15 Pro", "The command was cancelled."}),
         dropsPending},
        {"fallback: the desktop refuses the text",
         [](Delivery& t) {
             // One extra newline is enough for the read-back to differ: the comparison is exact.
             // The fallback starts and then meets a desktop clipboard that refuses the text.
             t.simctl.answers["pbpaste"].push_back(exitWith(0, "dev@example.com\n"));
             t.mac->refuses = true;
         },
         copyKind(Kind::email), Outcome::failed(E::MacClipboardWriteFailed{"Email", "iPhone 15 Pro"}),
         [](Delivery& t, const Outcome& outcome) {
             EXPECT_EQ(outcome.message(), "Couldn't copy Email to iPhone 15 Pro \u2014 it didn't arrive directly, and "
                                          "Quorvel couldn't use your computer's clipboard to retry.");
             EXPECT_EQ(t.mac->text, std::nullopt);
             // Without the value on the desktop clipboard there is nothing to sync, so pbsync is
             // never run.
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbcopy", "pbpaste"}));
             // pbcopy took the value: a clear is offered for it.
             EXPECT_TRUE(t.model->hasPendingCopy());
         }},
        {"fallback: pbsync fails",
         [](Delivery& t) {
             // A pbpaste that fails is handled like one that returns other text: the value is
             // unverified and the fallback is tried. Here pbsync then fails too.
             t.simctl.answers["pbpaste"].push_back(exitWith(1, {}, "busy\n"));
             t.simctl.answers["pbsync"].push_back(exitWith(1, {}, "Unable to sync\n"));
         },
         copyKind(Kind::email), Outcome::failed(E::DeliveryUnverified{"Email", "iPhone 15 Pro"}),
         [=](Delivery& t, const Outcome& outcome) {
             EXPECT_EQ(outcome.message(), unverified);
             // The desktop clipboard is tidied although the sync failed, so the value does not
             // stay there after an unsuccessful copy.
             EXPECT_EQ(t.mac->text, std::nullopt) << "tidied: it still held the value";
             // Only putting the value there counts as a write; the tidying does not add to the
             // number.
             EXPECT_EQ(t.mac->writes, 1);
             EXPECT_TRUE(t.model->hasPendingCopy());
         }},
        {"fallback: the read-back never matches",
         [](Delivery& t) {
             // Five answers cover all the reads of this row: one after pbcopy and four after
             // pbsync. With fewer, a later read would find the real value and the copy would
             // succeed.
             for (int i = 0; i < 5; ++i)
                 t.simctl.answers["pbpaste"].push_back(exitWith(0, "other"));
         },
         copyKind(Kind::email), Outcome::failed(E::DeliveryUnverified{"Email", "iPhone 15 Pro"}),
         [](Delivery& t, const Outcome&) {
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbcopy", "pbpaste", "pbsync", "pbpaste", "pbpaste", "pbpaste",
                                                      "pbpaste"}));
             // The pauses lie between the four reads after pbsync, so there are three, and none
             // follows the last read. The scripted clock records them, so the test does not wait.
             EXPECT_EQ(t.clock.pauses, std::vector<double>({0.5, 0.5, 0.5}));
         }},
        {"fallback succeeds and tidies the desktop",
         [](Delivery& t) { t.simctl.answers["pbpaste"].push_back(exitWith(0, "dev@example.com\n")); },
         copyKind(Kind::email), Outcome(Outcome::Copied{"Email", false, "iPhone 15 Pro", phoneUDID}),
         [](Delivery& t, const Outcome&) {
             // Only the first pbpaste was scripted. The one after pbsync reads the simulated
             // clipboard, finds the exact value and ends the copy, so no pause or further read is
             // needed.
             EXPECT_EQ(t.mac->text, std::nullopt);
             EXPECT_FALSE(t.mac->lastWriteWasSecret);
             EXPECT_TRUE(t.model->hasPendingCopy());
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbcopy", "pbpaste", "pbsync", "pbpaste"}));
         }},
        {"fallback of a secret marks it for the desktop",
         [](Delivery& t) { t.simctl.answers["pbpaste"].push_back(exitWith(1, {}, "busy\n")); },
         copyKind(Kind::password), Outcome(Outcome::Copied{"Password", true, "iPhone 15 Pro", phoneUDID}),
         [](Delivery& t, const Outcome&) {
             // The flag describes the last write and outlives the tidying, so it can still be
             // checked when the text is gone.
             EXPECT_TRUE(t.mac->lastWriteWasSecret);
             EXPECT_EQ(t.mac->text, std::nullopt);
             EXPECT_TRUE(t.model->pendingCopyIsSecret());
         }},
        {"fallback leaves what the user copied meanwhile",
         [](Delivery& t) {
             // Any other text starts the fallback. The user's text then takes the value's place on
             // the desktop before the sync, so the value cannot be confirmed on the phone. Tidying
             // may remove only the value itself, so the user's text has to remain.
             t.simctl.answers["pbpaste"].push_back(exitWith(0, "x"));
             t.mac->afterWrite = [mac = t.mac.get()] {
                 mac->afterWrite = nullptr;
                 mac->text = QStringLiteral("the user's own");
             };
         },
         copyKind(Kind::email), Outcome::failed(E::DeliveryUnverified{"Email", "iPhone 15 Pro"}),
         [](Delivery& t, const Outcome&) { EXPECT_EQ(t.mac->text, "the user's own"); }},
        {"clear: nothing to clear", {}, clear, Outcome::failed(E::NothingToClear{}), noChild},
        {"clear: its simulator is gone",
         [&](Delivery& t) {
             // The order matters: the copy needs a booted phone, and the model learns of the
             // shutdown only through the refresh. With the tablet selected instead, the clear must
             // still look for the phone it copied to.
             pendingEmail(t);
             t.shutDown(phoneUDID);
             t.refreshDevices();
             t.selection->selectSimulator(tabletUDID);
             // Clear the list again, so that commands run by the refresh are not taken for
             // commands of the clear.
             t.simctl.calls.clear();
         },
         clear, Outcome::failed(E::SimulatorUnavailable{}),
         [](Delivery& t, const Outcome& outcome) {
             // The pending copy is dropped here, unlike after a failed command, because its
             // simulator is no longer available to clear.
             EXPECT_FALSE(t.model->hasPendingCopy());
             EXPECT_TRUE(t.simctl.calls.empty());
             EXPECT_EQ(outcome.message(), "Selected Simulator unavailable");
         }},
        {"clear: already empty",
         [&](Delivery& t) {
             pendingEmail(t);
             // The value is gone from the phone already. The first read shows an empty clipboard,
             // which is reported as cleared without a write.
             t.simctl.clipboards[phoneUDID].clear();
         },
         clear, Outcome(Outcome::Cleared{"iPhone 15 Pro"}),
         [](Delivery& t, const Outcome&) {
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbpaste"})) << "nothing written";
             EXPECT_FALSE(t.model->hasPendingCopy());
         }},
        {"clear: empties what Quorvel copied", pendingEmail, clear, Outcome(Outcome::Cleared{"iPhone 15 Pro"}),
         [](Delivery& t, const Outcome& outcome) {
             // The first read checks that the clipboard still holds what was copied, pbcopy writes
             // the empty text, and the last read confirms that it is empty.
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbpaste", "pbcopy", "pbpaste"}));
             // Standard input must be present but empty: a command given no input at all would be
             // a different call.
             ASSERT_TRUE(t.simctl.calls[1].standardInput.has_value());
             EXPECT_TRUE(t.simctl.calls[1].standardInput->isEmpty());
             EXPECT_TRUE(t.simctl.clipboards[phoneUDID].isEmpty());
             EXPECT_FALSE(t.model->hasPendingCopy());
             EXPECT_EQ(outcome.message(), "iPhone 15 Pro's clipboard cleared");
         }},
        {"clear: the clipboard changed",
         [&](Delivery& t) {
             pendingEmail(t);
             t.simctl.clipboards[phoneUDID] = "copied inside the simulator";
         },
         clear, Outcome(Outcome::ClearSkipped{"iPhone 15 Pro"}),
         [](Delivery& t, const Outcome& outcome) {
             // Text that is neither empty nor the copied value belongs to someone else, so the
             // clear must not write over it.
             EXPECT_EQ(t.simctl.clipboards[phoneUDID], "copied inside the simulator");
             EXPECT_EQ(t.simctl.verbs(), QStringList({"pbpaste"})) << "nothing written";
             EXPECT_EQ(outcome.message(), "iPhone 15 Pro's clipboard changed since Quorvel copied \u2014 left untouched");
             // A skipped clear also forgets the pending copy, so a second one has nothing to act
             // on. This call publishes its own outcome, which the next line reads.
             EXPECT_EQ(t.clear(), Outcome::failed(E::NothingToClear{})) << "the pending copy is gone";
             EXPECT_EQ(t.model->outcome()->message(), "Nothing Quorvel copied is waiting to be cleared");
         }},
        {"clear: pbpaste fails",
         [&](Delivery& t) {
             pendingEmail(t);
             t.simctl.answers["pbpaste"].push_back(exitWith(1, {}, "No pasteboard\n"));
         },
         clear, Outcome::failed(E::ClearFailed{"iPhone 15 Pro", "No pasteboard"}), keepsPending},
        {"clear: the empty pbcopy fails",
         [&](Delivery& t) {
             pendingEmail(t);
             // The read before this pbcopy is not scripted and finds the copied value, so the
             // clear gets as far as writing. With no error text from the command, the message is
             // built from its exit status.
             t.simctl.answers["pbcopy"].push_back(exitWith(2));
         },
         clear, Outcome::failed(E::ClearFailed{"iPhone 15 Pro", "simctl exited with status 2."}), keepsPending},
        {"clear: the clipboard never empties",
         [&](Delivery& t) {
             pendingEmail(t);
             // The scripted answer reports success but leaves the simulated clipboard as it was,
             // so each later read still finds the value.
             t.simctl.answers["pbcopy"].push_back(exitWith(0));
         },
         clear, Outcome::failed(E::ClearFailed{"iPhone 15 Pro", "The Simulator's clipboard didn't empty."}),
         [](Delivery& t, const Outcome& outcome) {
             EXPECT_TRUE(t.model->hasPendingCopy());
             // One read before the write and four after it make five. A fallback copy makes the
             // same four attempts after its pbsync.
             EXPECT_EQ(t.simctl.count("pbpaste"), 5) << "the check, then four reads";
             EXPECT_EQ(outcome.message(),
                       "Couldn't clear iPhone 15 Pro's clipboard: The Simulator's clipboard didn't empty.");
         }},
        {"clear: cancelled while a child runs",
         [&](Delivery& t) {
             pendingEmail(t);
             // Held back, the first pbpaste keeps the clear running until the stop is requested.
             // No answer is ever given, so only the stop can end it.
             t.simctl.deferred.insert("pbpaste");
         },
         [](Delivery& t) {
             std::stop_source stop;
             auto clearing = t.model->clearSimulatorClipboard(stop.get_token());
             EXPECT_TRUE(t.model->isClearing());
             stop.request_stop();
             return await(std::move(clearing));
         },
         Outcome::failed(E::ClearFailed{"iPhone 15 Pro", "The clear was cancelled."}),
         [](Delivery& t, const Outcome&) {
             // The cancelled clear never learned what the clipboard holds, so the copy stays
             // pending, but the clearing state has to be reset.
             EXPECT_TRUE(t.model->hasPendingCopy());
             EXPECT_FALSE(t.model->isClearing());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps scripted answers, held commands and pending copies from
        // reaching the next one.
        Delivery t;
        if (row.arrange)
            row.arrange(t);
        // An ASSERT inside a lambda returns from that lambda only, so the failure is picked up
        // here. This also stops the table after a failed ASSERT in an earlier row's check.
        if (testing::Test::HasFatalFailure())
            return;
        const Outcome outcome = row.act(t);
        if (row.expected) {
            EXPECT_EQ(outcome, *row.expected) << outcome.message().toStdString();
            // Every other outcome, failures included, has to be both returned and published on the
            // model. Busy is only returned, since publishing it would hide the result of the
            // action that is still running.
            if (!outcome.error() || !outcome.error()->is<E::Busy>()) {
                EXPECT_EQ(t.model->outcome(), outcome) << "published";
            }
        }
        // The model must be free again after a failure or a cancellation too, or each later action
        // would be refused.
        EXPECT_FALSE(t.model->isBusy());
        if (row.check)
            row.check(t, outcome);
    }
}

TEST_F(QuickInputDeliveryTest, AClearWaitsForARunningCopyAndActsOnTheLastSimulatorCopiedTo)
{
    // Holding pbcopy keeps the copy running, so the state in the middle of it can be checked.
    simctl.deferred.insert("pbcopy");
    auto copying = model->copy(field(Kind::email));
    // The field is marked as soon as copy() returns, without waiting for its result.
    EXPECT_EQ(model->copyingFieldID(), field(Kind::email).id());
    EXPECT_TRUE(model->isBusy());
    EXPECT_EQ(await(model->clearSimulatorClipboard()), Outcome::failed(E::Busy{}));
    EXPECT_EQ(await(model->copy(field(Kind::email))), Outcome::failed(E::Busy{}));
    // Neither refused action started a command: the one pbcopy belongs to the running copy.
    EXPECT_EQ(simctl.verbs(), QStringList({"pbcopy"}));
    // The refusals are not published and the copy has not ended, so there is no outcome yet.
    EXPECT_EQ(model->outcome(), std::nullopt);
    simctl.deferred.clear();
    simctl.completeNext();
    ASSERT_TRUE(await(std::move(copying)).is<Outcome::Copied>());

    // A copy to another simulator replaces the pending copy; the clear goes there only.
    selection->selectSimulator(tabletUDID);
    ASSERT_TRUE(copy(field(Kind::email)).is<Outcome::Copied>());
    // Select the phone again, so that the pending copy and the selection point to different
    // simulators and the clear has to choose between them.
    selection->selectSimulator(phoneUDID);
    simctl.calls.clear();
    EXPECT_EQ(clear(), Outcome(Outcome::Cleared{"iPad Air"}));
    // The device identifier is the last argument of these commands, so this proves that no command
    // went to the phone.
    for (const auto& call : simctl.calls)
        EXPECT_EQ(call.arguments.last(), tabletUDID);
    EXPECT_EQ(simctl.clipboards[phoneUDID], "dev@example.com") << "the first simulator is left alone";
}

TEST_F(QuickInputDeliveryTest, ThePaletteSnapshot)
{
    using Availability = QHash<Kind, CommandAvailability>;
    // The usual profile: no username, no phone; OTP without a session value.
    QuickInputCommandSnapshot snapshot = model->commandSnapshot();
    EXPECT_EQ(snapshot.profileName, QStringLiteral("Work"));
    EXPECT_FALSE(snapshot.canClear);
    // The whole map is compared, so a kind too many would fail as well. The reasons differ: a
    // missing field is "No phone field in this profile", while a field without a value is "No otp
    // configured".
    EXPECT_EQ(snapshot.availability,
              (Availability{{Kind::email, CommandAvailability::available()},
                            {Kind::username, CommandAvailability::unavailable("No username field in this profile")},
                            {Kind::password, CommandAvailability::available()},
                            {Kind::phone, CommandAvailability::unavailable("No phone field in this profile")},
                            {Kind::otp, CommandAvailability::unavailable("No otp configured")}}));

    // Neither a busy model nor the simulator enters it; a pending copy does.
    model->setSessionValue(QStringLiteral("123456"), field(Kind::otp).id());
    ASSERT_TRUE(copy(field(Kind::email)).is<Outcome::Copied>());
    // With no simulator selected, a copy would fail, yet the snapshot still lists the kinds as
    // available.
    selection->selectSimulator(std::nullopt);
    snapshot = model->commandSnapshot();
    EXPECT_TRUE(snapshot.canClear);
    // The fallback value is deliberately unavailable, so a kind missing from the map fails the
    // check instead of passing by default.
    EXPECT_EQ(snapshot.availability.value(Kind::otp, CommandAvailability::unavailable("not listed")),
              CommandAvailability::available());
    EXPECT_FALSE(snapshot.availability.contains(Kind::custom));

    model->selectProfile(std::nullopt);
    snapshot = model->commandSnapshot();
    // Without a profile there is no name and no availability, but canClear stays true: the Email
    // copy made above is still pending and does not depend on the selected profile.
    EXPECT_EQ(snapshot, (QuickInputCommandSnapshot{std::nullopt, {}, true}));
    EXPECT_EQ(QuickInputCommandSnapshot::empty(), QuickInputCommandSnapshot{});

    // The palette's copy by kind takes the first field of the kind.
    addProfile(QStringLiteral("Two emails"), {plainField(Kind::email, "First", QStringLiteral("one@example.com")),
                                              plainField(Kind::email, "Second", QStringLiteral("two@example.com"))});
    // The simulator was deselected earlier in this test, and a copy needs one.
    selection->selectSimulator(phoneUDID);
    EXPECT_EQ(await(model->copyField(Kind::email)), Outcome(Outcome::Copied{"First", false, "iPhone 15 Pro", phoneUDID}));
    // The new profile is now the selected one and has no OTP field, so the answer is about the
    // field, not about a missing value.
    EXPECT_EQ(await(model->copyField(Kind::otp)).message(), "No otp field in this profile");
}

TEST(QuickInputErrorTest, Messages)
{
    // Two rows show how text is put together: NotConfigured puts the label in lower case, "Work
    // Email" becoming "work email", and SecretUnavailable adds its detail after a full stop only
    // when there is one.
    const std::vector<std::pair<QuickInputError, QString>> rows{
        {E::FieldMissing{Kind::custom}, "No custom field in this profile"},
        {E::NotConfigured{"Work Email"}, "No work email configured"},
        {E::SecretUnavailable{"Password"}, "Password unavailable"},
        {E::SecretUnavailable{"Password", "The keyring is locked."}, "Password unavailable. The keyring is locked."},
        {E::CopyFailed{"iPad", "why"}, "Couldn't copy to iPad: why"},
        {E::ClearFailed{"iPad", "why"}, "Couldn't clear iPad's clipboard: why"},
        {E::SaveFailed{"why"}, "Couldn't save the profile: why"},
        {E::NoProfileSelected{}, "No Quick Input profile selected"},
        {E::NoSimulatorSelected{}, "No Simulator selected"},
        {E::SimulatorUnavailable{}, "Selected Simulator unavailable"},
        {E::NothingToClear{}, "Nothing Quorvel copied is waiting to be cleared"},
        {E::Busy{}, "Another Quick Input action is still running"},
    };
    for (const auto& [error, message] : rows)
        EXPECT_EQ(error.message(), message);
}

} // namespace
} // namespace quorvel
