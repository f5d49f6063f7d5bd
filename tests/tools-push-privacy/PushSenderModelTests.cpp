// The Push tool's model over the shared selection and a scripted simctl.
#include "PushPrivacyTestSupport.h"

#include "tools/push-privacy/PushPreset.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// Runs the Push model without a view: each test builds its own fixture, launches it, sets a
// payload and, where needed, a target, then calls send() and reads back state, payload and
// recents. The fixture's selection supplies the target and its scripted simctl supplies the
// result. Naming a command in simulator.deferred holds it open until completeNext() answers it,
// which lets a test act in the middle of a send. The recents live in the fixture's defaults, so
// they carry over when relaunch() builds a new model.
const QString badge = payloadTemplate(PushPreset::badge);

TEST(PushSenderModelTest, startsWithBasicAlertIdleAndTheStoredRecents)
{
    PushModelFixture f;
    f.launch();
    EXPECT_EQ(f.model->payloadInput(), payloadTemplate(PushPreset::basicAlert));
    EXPECT_EQ(f.describeState(), QStringLiteral("idle"));
    EXPECT_TRUE(f.model->recents().isEmpty());
    // Stored through a second PushHistoryStore on the same defaults, not through the running
    // model, so the entry seen after relaunch() must have been read back from storage.
    PushHistoryStore(*f.defaults).insert(badge, notesApp, "iPhone 15");
    f.relaunch();
    ASSERT_EQ(f.model->recents().size(), 1);
    EXPECT_EQ(f.model->recents()[0].payload, badge);
}

TEST(PushSenderModelTest, refusesWithoutATargetInTheOrderOfItsChecks)
{
    struct Row {
        const char* name;
        std::function<void(PushModelFixture&)> arrange;
        QString outcome;
    };
    // Each outcome is compared as a prefix, because the JSON error goes on with the parser's own
    // words. The invalid payload row has no simulator chosen either, so getting the JSON message
    // shows that the payload is checked before the target.
    const std::vector<Row> rows{
        {"noSimulatorChosen", [](PushModelFixture&) {}, "failed: Select a booted simulator."},
        {"invalidPayloadFirst", [](PushModelFixture& f) { f.model->setPayloadInput("{"); }, "failed: Invalid JSON: "},
        {"chosenSimulatorNotBooted",
         [](PushModelFixture& f) {
             // The choice has to be made while the phone is still booted; the shutdown and refresh
             // then leave a chosen simulator that can no longer receive a push.
             f.choose(phoneUDID, notesApp);
             f.shutDown(phoneUDID);
             f.refreshDevices();
         },
         "failed: Select a booted simulator."},
        {"noAppChosen", [](PushModelFixture& f) { f.choose(phoneUDID, std::nullopt); },
         "failed: Select an installed app for this simulator. Refresh apps if needed."},
        {"appNotInstalled", [](PushModelFixture& f) { f.choose(phoneUDID, QStringLiteral("com.example.Gone")); },
         "failed: Select an installed app for this simulator. Refresh apps if needed."},
        {"appListNotLoadedYet",
         [](PushModelFixture& f) {
             // With listapps held open the app list does not arrive. The two selections are made
             // directly because choose() would wait for that list.
             f.simulator.deferred = {QStringLiteral("listapps")};
             f.selection->selectSimulator(phoneUDID);
             f.selection->selectApp(notesApp);
         },
         "failed: Select an installed app for this simulator. Refresh apps if needed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row keeps one row's selection, payload or failure from deciding
        // the next one.
        PushModelFixture f;
        f.launch();
        f.refreshDevices();
        row.arrange(f);
        // send() is called although canSend() is false: the model must refuse by itself and give
        // the reason, not rely on a disabled button.
        EXPECT_FALSE(f.model->canSend());
        await(f.model->send());
        EXPECT_TRUE(f.describeState().startsWith(row.outcome)) << f.describeState().toStdString();
        EXPECT_EQ(f.simulator.count("push"), 0);
        EXPECT_TRUE(f.model->recents().isEmpty());
    }
}

TEST(PushSenderModelTest, sendsOneAtATimeAndRecordsOnlyASuccess)
{
    PushModelFixture f;
    f.launchWithTarget();
    ASSERT_TRUE(f.model->canSend());
    // Set after launchWithTarget() and before send(), so the push stays unanswered until
    // completeNext() below.
    f.simulator.deferred = {QStringLiteral("push")};

    auto first = f.model->send();
    EXPECT_EQ(f.describeState(), QStringLiteral("sending"));
    EXPECT_FALSE(f.model->canSend());
    await(f.model->send()); // ignored, not queued
    f.model->loadPayload(badge);
    f.model->formatPayload();
    EXPECT_EQ(f.model->payloadInput(), payloadTemplate(PushPreset::basicAlert)) << "the payload stays while sending";
    EXPECT_EQ(f.simulator.count("push"), 1);
    EXPECT_EQ(f.describeState(), QStringLiteral("sending"));

    // The target was read when the send began.
    f.choose(tabletUDID, shopApp);
    ASSERT_TRUE(f.simulator.completeNext("push"));
    await(std::move(first));
    EXPECT_EQ(f.describeState(), QStringLiteral("sent to com.example.Notes on iPhone 15"));
    // The call log also holds the device and app listings. Argument 0 is "simctl" and argument 1
    // the subcommand, so this finds the first push.
    const auto push = std::find_if(f.simulator.calls.begin(), f.simulator.calls.end(),
                                   [](const auto& call) { return call.arguments.value(1) == "push"; });
    ASSERT_NE(push, f.simulator.calls.end());
    // The fifth argument is left out: it is the payload file's path, whose folder name differs
    // with each send.
    EXPECT_EQ(push->arguments.mid(0, 4), QStringList({"simctl", "push", phoneUDID, notesApp}));
    ASSERT_EQ(f.model->recents().size(), 1);
    EXPECT_EQ(f.model->recents()[0].payload, payloadTemplate(PushPreset::basicAlert));
    EXPECT_EQ(f.model->recents()[0].simulatorName, QStringLiteral("iPhone 15"));

    // A failure keeps payload and recents.
    f.model->loadPayload(badge);
    // Deferring has to end first, or the push would wait for completeNext() instead of taking the
    // queued answer.
    f.simulator.deferred.clear();
    f.simulator.answers["push"].push_back(exitWith(3, {}, "No such app\n"));
    await(f.model->send());
    EXPECT_EQ(f.describeState(), QStringLiteral("failed: Could not send notification: No such app"));
    EXPECT_EQ(f.model->payloadInput(), badge);
    EXPECT_EQ(f.model->recents().size(), 1);
    EXPECT_EQ(f.temporary.pushFolders(), QStringList());
}

TEST(PushSenderModelTest, aRepeatedSendMovesItsRecentToTheFront)
{
    PushModelFixture f;
    f.launchWithTarget();
    await(f.model->send());
    f.model->loadPayload(badge);
    await(f.model->send());
    f.model->loadPayload(payloadTemplate(PushPreset::basicAlert));
    await(f.model->send());
    // Three sends make two entries. Before the last one the list is badge, basic alert; sending
    // the basic alert again to the same target moves its entry to the front instead of adding a
    // third.
    ASSERT_EQ(f.model->recents().size(), 2);
    EXPECT_EQ(f.model->recents()[0].payload, payloadTemplate(PushPreset::basicAlert));
    EXPECT_EQ(f.model->recents()[1].payload, badge);
}

TEST(PushSenderModelTest, clearingWhileSendingLeavesOnlyTheNewEntry)
{
    PushModelFixture f;
    f.launchWithTarget();
    await(f.model->send());
    ASSERT_EQ(f.model->recents().size(), 1);
    f.simulator.deferred = {QStringLiteral("push")};
    f.model->loadPayload(badge);
    auto sending = f.model->send();
    // The clear falls between the start of the send and its answer. The finished send must add to
    // the list as it is then; writing back a list copied at the start would bring the first entry
    // back.
    f.model->clearRecents();
    EXPECT_TRUE(f.model->recents().isEmpty());
    f.simulator.completeNext("push");
    await(std::move(sending));
    ASSERT_EQ(f.model->recents().size(), 1);
    EXPECT_EQ(f.model->recents()[0].payload, badge);

    f.model->removeRecent(f.model->recents()[0].id);
    EXPECT_TRUE(f.model->recents().isEmpty());
}

TEST(PushSenderModelTest, formatReplacesAValidPayloadAndKeepsAnInvalidOne)
{
    PushModelFixture f;
    f.launch();
    // Two braces open and one closes, so the text does not parse and has to stay exactly as typed.
    f.model->setPayloadInput("{\"aps\":{\"sound\":\"a\",\"alert\":\"b\"}");
    f.model->formatPayload();
    EXPECT_TRUE(f.describeState().startsWith("failed: Invalid JSON: "));
    EXPECT_EQ(f.model->payloadInput(), QStringLiteral("{\"aps\":{\"sound\":\"a\",\"alert\":\"b\"}"));

    f.model->setPayloadInput("{\"aps\":{\"sound\":\"a\",\"alert\":\"b\"}}");
    f.model->formatPayload();
    EXPECT_EQ(f.describeState(), QStringLiteral("idle")) << "a success clears the earlier failure";
    // Formatting indents by two spaces and sorts the keys, so "alert" now comes before "sound".
    EXPECT_EQ(f.model->payloadInput(),
              QStringLiteral("{\n  \"aps\": {\n    \"alert\": \"b\",\n    \"sound\": \"a\"\n  }\n}"));
}

TEST(PushSenderModelTest, announcesOnlyRealChanges)
{
    PushModelFixture f;
    f.launch();
    int payload = 0;
    int state = 0;
    // Connected after launch(), so whatever is announced during start-up is not counted.
    QObject::connect(f.model.get(), &PushSenderViewModel::payloadInputChanged, [&] { ++payload; });
    QObject::connect(f.model.get(), &PushSenderViewModel::stateChanged, [&] { ++state; });
    f.model->setPayloadInput(f.model->payloadInput());
    f.model->loadPayload(f.model->payloadInput()); // the same text, already idle
    EXPECT_EQ(payload, 0);
    EXPECT_EQ(state, 0);
    f.model->setState(PushError(PushError::NoApp{}));
    // An equal error made anew announces nothing, so states are compared by value.
    f.model->setState(PushError(PushError::NoApp{}));
    EXPECT_EQ(state, 1);
    // One call makes two changes: the text becomes the badge payload, and the state goes from
    // failed back to idle, which takes its count from 1 to 2.
    f.model->loadPayload(badge);
    EXPECT_EQ(payload, 1);
    EXPECT_EQ(state, 2);
}

} // namespace
} // namespace quorvel::test
