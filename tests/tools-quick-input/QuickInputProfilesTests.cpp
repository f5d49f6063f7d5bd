// Profiles and drafts: creating, selecting, editing, saving with secrets and session values, and
// deleting, over the real store and the secret store in memory.

#include "QuickInputTestSupport.h"

#include "platform/UUIDText.h"


#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Kind = QuickInputFieldKind;
using E = QuickInputError;
using Outcome = QuickInputOutcome;

// The helpers work on the view model of QuickInputFixture. They look up the draft, the selected
// profile and its fields anew at each call and dereference them unchecked, so a test may call them
// only while these exist, and must copy any id or account it needs after a delete or a relaunch.
class QuickInputProfilesTest : public testing::Test, public QuickInputFixture {
protected:
    void SetUp() override { start(); }

    const QuickInputDraft& draft() { return *model->draft(); }
    // What the editor's bindings do: write into the live draft.
    void type(Kind kind, const QString& value)
    {
        // Changes a copy and hands the whole draft back through setDraft. Only the first row of
        // the kind gets the value; a second one stays as it is.
        QuickInputDraft edited = draft();
        for (QuickInputDraft::Row& row : edited.rows)
            if (row.field.kind() == kind) {
                row.value = value;
                break;
            }
        model->setDraft(edited);
    }
    const QuickInputDraft::Row& row(Kind kind)
    {
        for (const QuickInputDraft::Row& candidate : draft().rows)
            if (candidate.field.kind() == kind)
                return candidate;
        throw std::runtime_error("no such row");
    }
    void save() { await(model->saveDraft()); }
    const QuickInputProfile& profile() { return *model->selectedProfile(); }
    const QuickInputField& field(Kind kind) { return *profile().fieldOfKind(kind); }
    // The account is made from the two ids alone, whether or not an item exists. Tests take it
    // before a delete, since afterwards the ids can no longer be looked up here.
    QString account(Kind kind) { return QuickInputViewModel::secretAccount(profile().id, field(kind).id()); }
    // A new profile whose password is saved and whose draft is open again.
    void createWithPassword(const QString& password)
    {
        model->createProfile();
        type(Kind::password, password);
        save();
        ASSERT_EQ(model->draft(), std::nullopt);
        model->editSelectedProfile();
        // editSelectedProfile opens the draft with an empty password and reads the secret in the
        // background. Without the wait a test would go on while the row is still empty.
        WAIT_UNTIL(row(Kind::password).value == password);
    }
};

TEST(QuickInputProfileNameTest, NextProfileName)
{
    // These rows fit a number that starts one above the count of names and goes up while the name
    // is taken. With "Work", "Profile 3" and "Profile 4" it starts at 4, which is taken, and ends
    // at 5. "profile 2" does not block "Profile 2", as case counts.
    const std::vector<std::pair<QStringList, QString>> rows{
        {{}, "Profile 1"},
        {{"Profile 1", "Profile 2"}, "Profile 3"},
        {{"Profile 2"}, "Profile 3"},
        {{"profile 2"}, "Profile 2"},
        {{"Work", "Profile 3", "Profile 4"}, "Profile 5"},
    };
    for (const auto& [existing, expected] : rows)
        EXPECT_EQ(QuickInputViewModel::nextProfileName(existing), expected) << existing.join(",").toStdString();
}

TEST_F(QuickInputProfilesTest, ANewProfileIsSelectedStoredAndOpenedInTheEditor)
{
    model->createProfile();
    ASSERT_EQ(model->profiles().size(), 1);
    EXPECT_EQ(profile().name, "Profile 1");
    ASSERT_TRUE(model->draft());
    EXPECT_EQ(draft().profileID, profile().id);
    EXPECT_EQ(draft().name, "Profile 1");
    QStringList labels;
    for (const QuickInputDraft::Row& draftRow : draft().rows) {
        labels << draftRow.field.label();
        EXPECT_TRUE(draftRow.value.isEmpty());
    }
    EXPECT_EQ(labels, QStringList({"Email", "Username", "Password", "Phone", "OTP"}));
    EXPECT_EQ(model->outcome(), std::nullopt) << "success publishes nothing";

    // Kept because profile() reads the new model after relaunch, where finding the same id shows
    // that profile and selection were both stored.
    const QUuid id = profile().id;
    relaunch();
    ASSERT_EQ(model->profiles().size(), 1);
    EXPECT_EQ(model->selectedProfileID(), id);
}

TEST_F(QuickInputProfilesTest, SelectingAcceptsKnownIdsAndNoneOnly)
{
    const QuickInputProfile first = addProfile("First", {});
    const QuickInputProfile second = addProfile("Second", {});
    model->selectProfile(QUuid::createUuid());
    EXPECT_EQ(model->selectedProfileID(), second.id);
    model->selectProfile(first.id);
    relaunch();
    EXPECT_EQ(model->selectedProfileID(), first.id);
    model->selectProfile(std::nullopt);
    relaunch();
    EXPECT_EQ(model->selectedProfileID(), first.id) << "a document without a selection selects the first profile";
    // Writes an empty document straight into the defaults, past the model, so that the next launch
    // finds no profile it could select.
    QuickInputStore(defaults.get()).save({}, std::nullopt);
    relaunch();
    EXPECT_EQ(model->selectedProfileID(), std::nullopt);
}

TEST_F(QuickInputProfilesTest, SavingAPasswordWritesUpdatesAndRemovesItsKeychainItem)
{
    model->createProfile();
    type(Kind::password, QStringLiteral("first"));
    type(Kind::email, QStringLiteral(" dev@example.com "));
    save();
    EXPECT_EQ(model->draft(), std::nullopt);
    EXPECT_FALSE(model->isSavingDraft());
    const QString expectedAccount = uuidText(profile().id) + "/" + uuidText(field(Kind::password).id());
    EXPECT_EQ(field(Kind::password).secretAccount(), expectedAccount);
    EXPECT_EQ(secrets->items(), (QHash<QString, QString>{{expectedAccount, "first"}}));
    EXPECT_EQ(field(Kind::email).plainValue(), " dev@example.com ") << "stored as typed";
    // The number of bullets is fixed, so it tells nothing of the length: "first" has 5 characters
    // and the later secret 27, and both show 8.
    EXPECT_EQ(model->displayValue(field(Kind::password)), QStringLiteral("\u2022").repeated(8));
    EXPECT_EQ(model->displayValue(field(Kind::email)), " dev@example.com ");
    EXPECT_EQ(model->displayValue(field(Kind::phone)), std::nullopt);
    EXPECT_FALSE(QuickInputStore::encode(model->profiles(), std::nullopt).contains("first")) << "never in the document";

    // The editor fills the stored secret in; a new value updates the one item.
    model->editSelectedProfile();
    WAIT_UNTIL(row(Kind::password).value == "first");
    type(Kind::password, QStringLiteral("a much longer second secret"));
    save();
    EXPECT_EQ(secrets->items(), (QHash<QString, QString>{{expectedAccount, "a much longer second secret"}}));
    EXPECT_EQ(model->displayValue(field(Kind::password)), QStringLiteral("\u2022").repeated(8));

    // Emptied by the user: the item goes, after the profile is stored.
    model->editSelectedProfile();
    WAIT_UNTIL(!row(Kind::password).value.isEmpty());
    type(Kind::password, QString());
    save();
    EXPECT_TRUE(secrets->items().isEmpty());
    EXPECT_EQ(field(Kind::password).secretAccount(), std::nullopt);
    EXPECT_EQ(model->displayValue(field(Kind::password)), std::nullopt);
}

TEST_F(QuickInputProfilesTest, NamesAndLabelsAreTidiedWhenSaved)
{
    model->createProfile();
    QuickInputDraft edited = draft();
    edited.name = QStringLiteral("   ");
    // withEditedLabel keeps the blanks as typed, so any tidying seen afterwards comes from the
    // save.
    edited.rows[0].field = edited.rows[0].field.withEditedLabel(QStringLiteral("  Work email "));
    edited.rows[1].field = edited.rows[1].field.withEditedLabel(QStringLiteral(" \n"));
    model->setDraft(edited);
    save();
    EXPECT_EQ(profile().name, "Profile 1") << "a blank name keeps the previous one";
    EXPECT_EQ(profile().fields[0].label(), "Work email");
    EXPECT_EQ(profile().fields[1].label(), "Username");

    model->editSelectedProfile();
    edited = draft();
    edited.name = QStringLiteral("  Staging  ");
    model->setDraft(edited);
    save();
    EXPECT_EQ(profile().name, "Staging");
}

TEST_F(QuickInputProfilesTest, SessionValuesLiveInMemoryOnly)
{
    model->createProfile();
    // An OTP field does not save by default, so its value goes to the session values under the
    // field's id and the profile keeps none.
    type(Kind::otp, QStringLiteral("123456"));
    type(Kind::phone, QStringLiteral("+49 89 123"));
    save();
    const QUuid otp = field(Kind::otp).id();
    EXPECT_EQ(model->sessionValues().value(otp), "123456");
    EXPECT_TRUE(model->sessionFieldIDs().contains(otp));
    EXPECT_EQ(field(Kind::otp).plainValue(), std::nullopt);
    EXPECT_EQ(model->displayValue(field(Kind::otp)), "123456");

    // A saved plain field turned into a session field moves its value out of the document.
    model->editSelectedProfile();
    // The two flags are isSecret and savesValue. The value stays in the draft row when they
    // change, so the save can move "+49 89 123" to the other side.
    model->setDraftField(row(Kind::phone).field.id(), false, false);
    save();
    const QUuid phone = field(Kind::phone).id();
    EXPECT_EQ(field(Kind::phone).plainValue(), std::nullopt);
    EXPECT_EQ(model->sessionValues().value(phone), "+49 89 123");
    EXPECT_FALSE(QuickInputStore::encode(model->profiles(), std::nullopt).contains("+49"));

    // Saved again as a saving field: out of the session values, into the document.
    model->editSelectedProfile();
    model->setDraftField(phone, false, true);
    save();
    EXPECT_FALSE(model->sessionFieldIDs().contains(phone));
    EXPECT_EQ(field(Kind::phone).plainValue(), "+49 89 123");

    // An emptied session row removes the value; a restart forgets the others.
    model->editSelectedProfile();
    type(Kind::otp, QString());
    save();
    EXPECT_FALSE(model->sessionFieldIDs().contains(otp));
    // Puts a value in directly, so that the restart has something to forget; the save above has
    // just removed the last one.
    model->setSessionValue(QStringLiteral("654321"), otp);
    relaunch();
    EXPECT_TRUE(model->sessionValues().isEmpty());
    EXPECT_FALSE(model->hasValue(*model->selectedProfile()->fieldOfKind(Kind::otp)));
    EXPECT_EQ(model->selectedProfile()->fieldOfKind(Kind::phone)->plainValue(), "+49 89 123");
}

TEST_F(QuickInputProfilesTest, RemovingASecretRowDeletesItsItemAfterTheProfileIsStored)
{
    createWithPassword(QStringLiteral("pw"));
    const QString passwordAccount = account(Kind::password);
    model->removeDraftRow(row(Kind::password).field.id());
    save();
    EXPECT_EQ(profile().fieldOfKind(Kind::password), nullptr);
    EXPECT_FALSE(secrets->items().contains(passwordAccount));
    const QStringList log = secrets->log();
    // The delete must come last: were it done before the profile is stored and the storing failed,
    // the stored profile would point to an item that is gone.
    EXPECT_EQ(log.last(), "delete " + passwordAccount);
}

TEST_F(QuickInputProfilesTest, ARefusedKeychainWriteStopsTheSaveAndKeepsTheDraft)
{
    model->createProfile();
    model->addDraftField(Kind::custom);
    QuickInputDraft edited = draft();
    // Makes the added row secret, so the save has two keyring writes to do: the password row's,
    // then this last one's.
    edited.rows.last().field = edited.rows.last().field.updating(true, true);
    edited.rows.last().value = QStringLiteral("pin 1234");
    edited.name = QStringLiteral("Renamed");
    model->setDraft(edited);
    // Comes after setDraft, as type() starts from the live draft and setDraft replaces it whole;
    // the other way round the password would be lost.
    type(Kind::password, QStringLiteral("pw"));
    const QuickInputProfile before = profile();
    // Lets one save through and refuses the next one once, which stops the job halfway with one
    // item written.
    secrets->refuse("save", -25308, 1, /*after=*/1);

    save();
    EXPECT_EQ(profile(), before) << "the profile is unchanged";
    ASSERT_TRUE(model->draft());
    EXPECT_EQ(draft().name, "Renamed");
    EXPECT_FALSE(model->isSavingDraft());
    ASSERT_TRUE(model->outcome());
    EXPECT_EQ(model->outcome()->message(),
              "Couldn't save the profile: The keyring refused the request (status -25308).");
    EXPECT_EQ(secrets->items().size(), 1) << "the first secret row's item is written already";

    // Another try goes through.
    save();
    EXPECT_EQ(model->draft(), std::nullopt);
    EXPECT_EQ(secrets->items().size(), 2);
    EXPECT_EQ(profile().name, "Renamed");
    EXPECT_EQ(model->outcome(), std::nullopt) << "the refusal no longer holds once the profile is saved";
}

TEST_F(QuickInputProfilesTest, AProfileDeletedWhileTheSaveWaitsIsNotStoredAndTakesItsSecretsAlong)
{
    createWithPassword(QStringLiteral("old"));
    const QUuid id = profile().id;
    const QString passwordAccount = account(Kind::password);
    type(Kind::password, QStringLiteral("new"));
    secrets->hold("save");
    // Not awaited here, since the save cannot finish while the store holds it. The flag is up as
    // soon as the call returns.
    auto saving = model->saveDraft();
    EXPECT_TRUE(model->isSavingDraft());
    // Editing meanwhile does not enter the save; a second save is ignored.
    type(Kind::email, QStringLiteral("late@example.com"));
    auto second = model->saveDraft();
    // Makes sure the save has reached the store before the delete starts; otherwise the delete
    // could come first and the late write would not be tested. A count of one also shows that the
    // second save added no write.
    WAIT_UNTIL(secrets->waiting() == 1);

    // The delete removes the profile, its draft and (after the gate) its item.
    auto deleting = model->deleteProfile(id);
    // Profile, selection and draft are gone before the delete is awaited; what is still to come is
    // the removal of the keyring item.
    EXPECT_EQ(model->profiles().size(), 0);
    EXPECT_EQ(model->selectedProfileID(), std::nullopt);
    EXPECT_EQ(model->draft(), std::nullopt);
    // Waits for the delete to reach the log while the save is still held, which fixes the order
    // delete, save, delete checked below.
    WAIT_UNTIL(secrets->log().contains("delete " + passwordAccount));
    secrets->releaseAll();
    await(std::move(deleting));
    await(std::move(saving));
    await(std::move(second));
    EXPECT_FALSE(model->isSavingDraft());
    EXPECT_TRUE(model->profiles().isEmpty()) << "nothing stored for the deleted profile";
    relaunch();
    EXPECT_TRUE(model->profiles().isEmpty());
    // The save wrote its item after the delete had removed the profile's: that one goes too.
    const QStringList log = secrets->log();
    // Without the last delete, the held save would leave an item "new" for a profile that no
    // longer exists.
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({"delete " + passwordAccount, "save " + passwordAccount, "delete " + passwordAccount}));
    EXPECT_TRUE(secrets->items().isEmpty());
}

TEST_F(QuickInputProfilesTest, ALoadedSecretDoesNotOverwriteWhatTheUserTyped)
{
    createWithPassword(QStringLiteral("stored"));
    // Closes the draft that createWithPassword left open, so that reopening starts a new read,
    // which the hold then stops.
    model->setDraft(std::nullopt);
    secrets->hold("read");
    model->editSelectedProfile();
    EXPECT_TRUE(row(Kind::password).value.isEmpty()) << "the draft shows at once";
    type(Kind::password, QStringLiteral("typed"));
    secrets->releaseAll();
    WAIT_UNTIL(secrets->log().filter("read").size() == 2);
    // The read's answer comes back through the event loop: once the worker is done and its answer
    // delivered, the model has decided.
    ASSERT_TRUE(finishBackgroundWork());
    EXPECT_EQ(row(Kind::password).value, "typed");
}

TEST_F(QuickInputProfilesTest, ASecretThatNeverReachedTheDraftKeepsItsItem)
{
    createWithPassword(QStringLiteral("stored"));
    const QString passwordAccount = account(Kind::password);
    model->setDraft(std::nullopt);

    // The read fails: the row stays empty, and saving keeps the stored secret.
    secrets->refuse("read", -25293);
    model->editSelectedProfile();
    WAIT_UNTIL(secrets->log().filter("read").size() == 2);
    ASSERT_TRUE(finishBackgroundWork());
    // An empty row can mean "not loaded" or "emptied by the user". Saving must take the first
    // meaning here, as nobody touched the row; otherwise a failed read would wipe the stored
    // secret.
    EXPECT_TRUE(row(Kind::password).value.isEmpty());
    type(Kind::email, QStringLiteral("changed@example.com"));
    save();
    EXPECT_EQ(field(Kind::password).secretAccount(), passwordAccount);
    EXPECT_EQ(secrets->items().value(passwordAccount), "stored");
    EXPECT_EQ(field(Kind::email).plainValue(), "changed@example.com");

    // Saved while the read is still under way: kept too.
    secrets->hold("read");
    model->editSelectedProfile();
    save();
    EXPECT_EQ(secrets->items().value(passwordAccount), "stored");
    EXPECT_EQ(field(Kind::password).secretAccount(), passwordAccount);
    secrets->releaseAll();
    WAIT_UNTIL(secrets->log().filter("read").size() == 3);
    ASSERT_TRUE(finishBackgroundWork()) << "the late answer lands before the next draft opens";

    // Typed into and emptied by the user before the secret arrived: that is a removal.
    secrets->hold("read");
    model->editSelectedProfile();
    type(Kind::password, QStringLiteral("x"));
    // The row is empty again, just as it was on opening, so its value alone cannot show the
    // removal; it is the edits on the way that count.
    type(Kind::password, QString());
    save();
    EXPECT_EQ(field(Kind::password).secretAccount(), std::nullopt);
    EXPECT_FALSE(secrets->items().contains(passwordAccount));
    // Lets the held read go and finish, so that no worker is left waiting when the fixture is
    // taken down.
    secrets->releaseAll();
    ASSERT_TRUE(finishBackgroundWork());
}

TEST_F(QuickInputProfilesTest, DeletingAProfile)
{
    createWithPassword(QStringLiteral("pw"));
    const QUuid firstID = profile().id;
    const QString passwordAccount = account(Kind::password);
    model->setDraft(std::nullopt);
    model->createProfile();
    type(Kind::otp, QStringLiteral("111"));
    save();
    const QUuid secondID = profile().id;
    const QUuid otp = field(Kind::otp).id();
    model->createProfile();
    save();
    const QUuid thirdID = profile().id;

    // The selected one: the first remaining is selected; its session values go.
    model->selectProfile(secondID);
    await(model->deleteProfile(secondID));
    // First and third are left at this point, in that order, so the selection goes to the first,
    // not to the neighbour that followed the deleted one.
    EXPECT_EQ(model->selectedProfileID(), firstID);
    EXPECT_FALSE(model->sessionFieldIDs().contains(otp));

    // One whose draft is open: the editor closes; its Keychain items go.
    model->editSelectedProfile();
    await(model->deleteProfile(firstID));
    EXPECT_EQ(model->draft(), std::nullopt);
    EXPECT_FALSE(secrets->items().contains(passwordAccount));
    EXPECT_EQ(model->selectedProfileID(), thirdID);

    await(model->deleteProfile(QUuid::createUuid()));
    EXPECT_EQ(model->profiles().size(), 1);
    await(model->deleteProfile(thirdID));
    EXPECT_EQ(model->selectedProfileID(), std::nullopt);
    relaunch();
    EXPECT_TRUE(model->profiles().isEmpty());
}

TEST_F(QuickInputProfilesTest, DraftRowOperations)
{
    model->createProfile();
    // Returns kinds and not ids. That is enough to follow the order as long as each kind occurs
    // once, as it does in the five default rows.
    const auto ids = [&] {
        QStringList kinds;
        for (const QuickInputDraft::Row& draftRow : draft().rows)
            kinds << rawValue(draftRow.field.kind());
        return kinds;
    };
    const QUuid first = draft().rows.first().field.id();
    const QUuid last = draft().rows.last().field.id();
    // The first row has nothing above it and the last nothing below, so both calls leave the order
    // alone.
    model->moveDraftRow(first, -1);
    model->moveDraftRow(last, 1);
    EXPECT_EQ(ids(), QStringList({"email", "username", "password", "phone", "otp"}));
    // The offset names the row to swap with: from 0 to 2, "email" and "password" change places and
    // "username" stays in the middle. Shifting would have given username, password, email.
    model->moveDraftRow(first, 2);
    EXPECT_EQ(ids(), QStringList({"password", "username", "email", "phone", "otp"})) << "a swap";
    model->moveDraftRow(first, -1);
    EXPECT_EQ(ids(), QStringList({"password", "email", "username", "phone", "otp"}));

    model->addDraftField(Kind::custom);
    model->addDraftField(Kind::otp);
    model->addDraftField(Kind::password);
    const QList<QuickInputDraft::Row> rows = draft().rows;
    EXPECT_EQ(rows[5].field.label(), "Custom");
    EXPECT_TRUE(rows[5].field.savesValue());
    EXPECT_FALSE(rows[6].field.savesValue());
    EXPECT_TRUE(rows[7].field.isSecret());

    // A password stays secret; the row's value stays with any flag.
    type(Kind::password, QStringLiteral("kept"));
    // Row 0 is the password after the moves above, and type() filled it and not the one added at
    // 7, because it comes first. The call asks for plain and unsaved; only unsaved is granted.
    model->setDraftField(rows[0].field.id(), false, false);
    EXPECT_TRUE(draft().rows[0].field.isSecret());
    EXPECT_FALSE(draft().rows[0].field.savesValue());
    EXPECT_EQ(draft().rows[0].value, "kept");

    model->removeDraftRow(rows[5].field.id());
    EXPECT_EQ(draft().rows.size(), 7);
    model->removeDraftRow(QUuid::createUuid());
    EXPECT_EQ(draft().rows.size(), 7);

    // Without a draft, nothing happens.
    model->setDraft(std::nullopt);
    model->addDraftField(Kind::email);
    model->moveDraftRow(first, 1);
    EXPECT_EQ(model->draft(), std::nullopt);
    await(model->saveDraft());
    EXPECT_FALSE(model->isSavingDraft());
}

TEST_F(QuickInputProfilesTest, AFailedStoreWriteIsPublishedAndTheChangeKept)
{
    // The next launch reads a defaults file that cannot be written.
    writeFile(folder.filePath("blocked"), "x");
    // "blocked" is an ordinary file, so it cannot serve as a folder and the path below it cannot
    // be written. This model is a second one beside the fixture's, over the same secret store.
    QuickInputViewModel blocked(*selection, QuickInputStore(new UserDefaults(folder.filePath("blocked/Q.plist"), model.get())),
                                secrets, SimulatorPasteboardService(simctl.closure(), clock.closure()), mac);
    blocked.createProfile();
    // The profile stays in memory although it was not stored; a failed write is reported and not
    // rolled back.
    EXPECT_EQ(blocked.profiles().size(), 1);
    ASSERT_TRUE(blocked.outcome());
    ASSERT_TRUE(blocked.outcome()->error());
    EXPECT_TRUE(blocked.outcome()->error()->is<E::SaveFailed>());
    EXPECT_TRUE(blocked.outcome()->message().startsWith("Couldn't save the profile: The settings could not be saved: "));
    ASSERT_TRUE(blocked.draft()) << "the draft opens all the same";
}

} // namespace
} // namespace quorvel
