// The Quick Input panel offscreen, over the real model and shared selection, scripted clipboard
// commands and the secret store in memory: what a person sees and what each control does.

#include "ConfirmationTestSupport.h"
#include "QuickInputPanelSupport.h"

#include <QMessageBox>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Kind = QuickInputFieldKind;
using Outcome = QuickInputOutcome;

// Eight bullet characters, the text a stored secret is expected to show. The secret used below,
// "s3cret!", has seven characters, so the mask does not give away the length of the value.
const QString bullets = QString(8, QChar(0x2022));

// The fixture builds no panel by itself: view is null until show() runs. Each test calls start()
// first, prepares the model, and then calls show(), because the panel is constructed over *model.
class QuickInputPanelTest : public testing::Test, public PanelFixture { };

// A button's or a label's text, for a failure message.
QString shownText(const QWidget* widget)
{
    // The accessible name comes first and the text is only the fallback. The button loop of the
    // long-name test picks names in the same order, so a failure message names a button as that
    // loop does.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

// The empty state and the profile controls exclude each other. The accessors return null for a
// part that is not there, so the checks compare pointers instead of asking whether a widget is
// hidden.
TEST_F(QuickInputPanelTest, WithoutProfilesOnlyTheEmptyStateShowsAndNewProfileOpensTheEditor)
{
    start();
    show();
    ASSERT_NE(view->emptyState(), nullptr);
    EXPECT_EQ(view->profileMenuButton(), nullptr);
    EXPECT_EQ(view->fieldsMessage(), nullptr);
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_TRUE(view->simulatorPicker()->isVisible());
    const QStringList texts = labelTexts(view->emptyState());
    // This has to be an ASSERT: the checks below index up to texts[3], which would run past the
    // end of a shorter list. The indices rely on the order in which the labels were made.
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "No Quick Input profiles");
    EXPECT_EQ(texts[1], "A profile holds the test values you enter again and again \u2014 email, username, password, "
                        "phone, a one-time code. Passwords are kept in your keyring.");
    EXPECT_EQ(texts[2], "How it works");
    EXPECT_TRUE(texts[3].startsWith("Copy writes the value directly to the selected Simulator's clipboard"));

    view->emptyStateNewProfileButton()->click();
    settle();
    // The click is followed through the model to the panel: one profile exists, the draft belongs
    // to that same profile, and the editor has taken the place of the empty state.
    ASSERT_EQ(model->profiles().size(), 1);
    ASSERT_TRUE(model->draft());
    EXPECT_EQ(model->draft()->profileID, model->profiles().first().id);
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->emptyState(), nullptr);
}

TEST_F(QuickInputPanelTest, TheProfileMenuSelectsCreatesAndNamesTheSelection)
{
    start();
    const QuickInputProfile work = addProfile("Work", {});
    const QuickInputProfile home = addProfile("Home", {plainField(Kind::email, "Email", "me@example.com")});
    // Drops any selection the setup left behind, so the panel opens in the state where profiles
    // exist but none is chosen.
    model->selectProfile(std::nullopt);
    show();

    // None selected: nothing to edit, delete or copy.
    EXPECT_EQ(view->profileMenuButton()->text(), "Choose a Profile");
    EXPECT_EQ(view->profileMenuButton()->accessibleName(), "Quick Input profile");
    EXPECT_EQ(view->profileMenuButton()->property("symbolName"), "person.text.rectangle");
    EXPECT_FALSE(view->editButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_EQ(view->deleteButton()->toolTip(), "Delete this profile");
    EXPECT_EQ(view->deleteButton()->accessibleName(), "Delete profile");
    EXPECT_EQ(view->fieldsMessage()->text(), "No Quick Input profile selected");
    EXPECT_TRUE(view->fieldRows().isEmpty());
    EXPECT_EQ(view->outcomeLabel(), nullptr);
    EXPECT_EQ(view->clearButton(), nullptr);
    EXPECT_EQ(menuTexts(view->profileMenu()), QStringList({"Work", "Home", "--", "New Profile"}));

    // menuItem() compares the action's plain text. The " [checked]" suffix is added only by
    // menuTexts(), so an item is still found as "Home" once it carries the check mark.
    menuItem(view->profileMenu(), "Home")->trigger();
    settle();
    EXPECT_EQ(model->selectedProfileID(), home.id);
    EXPECT_EQ(view->profileMenuButton()->text(), "Home");
    EXPECT_EQ(menuTexts(view->profileMenu()), QStringList({"Work", "Home [checked]", "--", "New Profile"}));
    EXPECT_TRUE(view->editButton()->isEnabled());
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    EXPECT_EQ(view->fieldsMessage(), nullptr);
    EXPECT_EQ(view->fieldRows().size(), 1);

    // A profile without fields says how to add some; Edit opens its draft.
    menuItem(view->profileMenu(), "Work")->trigger();
    settle();
    EXPECT_EQ(view->fieldsMessage()->text(), "This profile has no fields \u2014 choose Edit to add some.");
    EXPECT_TRUE(view->fieldRows().isEmpty());
    view->editButton()->click();
    settle();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(model->draft()->profileID, work.id);
    // Drops the draft that Edit opened. If it stayed, the editor check at the end of the test
    // could be met by this old editor and would say nothing about New Profile.
    model->setDraft(std::nullopt);
    settle();

    menuItem(view->profileMenu(), "New Profile")->trigger();
    settle();
    EXPECT_EQ(model->profiles().size(), 3);
    // Work and Home are already there, so the new profile is the third one, goes to the end of the
    // list and is called "Profile 3".
    EXPECT_EQ(model->profiles().last().name, "Profile 3");
    EXPECT_NE(view->editor(), nullptr);
}

TEST_F(QuickInputPanelTest, FieldRowsShowValuesMaskedSecretsAndSessionFields)
{
    start();
    // The secret is placed in the store under the account that the password field refers to. This
    // setup step does not count as an access: the log is expected to be empty further down.
    secrets->put("acct-1", "s3cret!");
    const QuickInputProfile profile = addProfile(
        "Work", {plainField(Kind::email, "Email", "dev@example.com"), secretField("Password", "acct-1"),
                 sessionField(Kind::otp, "OTP"), plainField(Kind::custom, "Promo code", std::nullopt)});
    // A session value is given to the model by field id and not through the profile, so the
    // profile must exist before the value can be set. Index 2 is the OTP field.
    model->setSessionValue("123456", profile.fields[2].id());
    show();

    // One entry for each field of the profile, in the same order, because the loop matches both
    // lists by index. They cover a plain value, a masked secret, a session value and a field
    // without a value, which is the only one that cannot be copied.
    const struct {
        QString symbol;
        QString label;
        bool sessionTag;
        QString value;
        bool valueIsSet;
        bool canCopy;
    } rows[] = {
        {"envelope", "Email", false, "dev@example.com", true, true},
        {"key", "Password", false, bullets, true, true},
        {"number", "OTP", true, "123456", true, true},
        {"text.cursor", "Promo code", false, "Not set", false, false},
    };
    const QList<QuickInputFieldRow*> shown = view->fieldRows();
    ASSERT_EQ(shown.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].label.toStdString());
        QuickInputFieldRow* row = shown[i];
        EXPECT_EQ(row->fieldID(), profile.fields[i].id());
        // findChild() returns the first label it meets in the row, and that has to be the one
        // carrying the symbol. Another label placed ahead of it would make this check look at the
        // wrong widget.
        EXPECT_EQ(row->findChild<QLabel*>()->property("symbolName"), rows[i].symbol);
        EXPECT_EQ(row->labelLine()->text(), rows[i].label);
        EXPECT_EQ(row->sessionTag() != nullptr, rows[i].sessionTag);
        if (row->sessionTag()) {
            EXPECT_EQ(row->sessionTag()->text(), "this session");
        }
        EXPECT_EQ(row->valueLine()->text(), rows[i].value);
        // The expected colour is worked out from the panel's own palette, so the check does not
        // depend on particular colour values. "Not set" is expected in the fainter tertiary style.
        const HierarchicalStyle style = rows[i].valueIsSet ? HierarchicalStyle::primary : HierarchicalStyle::tertiary;
        EXPECT_EQ(row->valueLine()->palette().color(QPalette::WindowText), Theme::color(style, view->palette()));
        EXPECT_EQ(row->progress(), nullptr);
        EXPECT_EQ(row->copyButton()->isEnabled(), rows[i].canCopy);
        EXPECT_EQ(row->copyButton()->toolTip(), "Copy " + rows[i].label + " to the selected Simulator's clipboard");
        EXPECT_EQ(row->copyButton()->accessibleName(), "Copy " + rows[i].label);
    }
    EXPECT_TRUE(secrets->log().isEmpty()) << "showing a secret never reads it";

    // A session field keeps its tag without a value too.
    model->clearSessionValue(profile.fields[2].id());
    settle();
    // The rows are asked for again after the change instead of using the list from above, so the
    // checks do not depend on the old row widgets surviving an update.
    EXPECT_NE(view->fieldRows()[2]->sessionTag(), nullptr);
    EXPECT_EQ(view->fieldRows()[2]->valueLine()->text(), "Not set");
    EXPECT_FALSE(view->fieldRows()[2]->copyButton()->isEnabled());
}

TEST_F(QuickInputPanelTest, ACopyRunsFromItsRowAndHoldsEveryControlUntilItEnds)
{
    start();
    addProfile("Work", {plainField(Kind::email, "Email", "dev@example.com"),
                        plainField(Kind::username, "Username", "dev")});
    show();
    // Holds back the answer to the clipboard write until completeNext() is called. Without this
    // the scripted command would answer during settle() and the state in the middle of a copy
    // could not be observed.
    simctl.deferred = {"pbcopy"};
    // The second row is used on purpose: progress that always appeared on the first row would fail
    // the checks below.
    view->fieldRows()[1]->copyButton()->click();
    settle();

    EXPECT_EQ(model->copyingFieldID(), model->selectedProfile()->fields[1].id());
    const QList<QuickInputFieldRow*> rows = view->fieldRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->progress(), nullptr);
    EXPECT_NE(rows[1]->progress(), nullptr) << "only the copying row shows progress";
    for (QuickInputFieldRow* row : rows)
        EXPECT_FALSE(row->copyButton()->isEnabled());
    EXPECT_FALSE(view->editButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());

    // The ASSERT also proves that a command was really waiting. The model finishes the copy after
    // the answer arrives, so the test waits for it to stop being busy and then lets the panel
    // catch up.
    ASSERT_TRUE(simctl.completeNext());
    WAIT_UNTIL(!model->isBusy());
    settle();
    EXPECT_EQ(simctl.clipboards[phoneUDID], "dev");
    EXPECT_EQ(view->outcomeSymbol(), "doc.on.clipboard");
    EXPECT_EQ(view->outcomeLabel()->text(),
              "Username copied to iPhone 15 Pro's clipboard \u2014 paste into the focused field");
    for (QuickInputFieldRow* row : view->fieldRows()) {
        EXPECT_EQ(row->progress(), nullptr);
        EXPECT_TRUE(row->copyButton()->isEnabled());
    }
    EXPECT_TRUE(view->editButton()->isEnabled());
}

TEST_F(QuickInputPanelTest, TheOutcomeLineShowsEachCaseAndDismissingKeepsThePendingCopy)
{
    start();
    addProfile("Work", {plainField(Kind::email, "Email", "dev@example.com")});
    show();
    // The outcomes are set on the model directly, so no command has to run or fail. The table must
    // come after show(), since its colours need the panel's palette. A copied secret and a failure
    // share orange and are told apart by their symbols.
    const struct {
        const char* name;
        Outcome outcome;
        QString symbol;
        QColor color;
    } cases[] = {
        {"copied", Outcome::Copied{"Email", false, "iPhone 15 Pro", phoneUDID}, "doc.on.clipboard",
         Theme::color(NamedColor::green, view->palette())},
        {"copied secret", Outcome::Copied{"Password", true, "iPhone 15 Pro", phoneUDID}, "lock.doc",
         Theme::color(NamedColor::orange, view->palette())},
        {"cleared", Outcome::Cleared{"iPhone 15 Pro"}, "checkmark.circle",
         Theme::color(NamedColor::secondary, view->palette())},
        {"clear skipped", Outcome::ClearSkipped{"iPhone 15 Pro"}, "info.circle",
         Theme::color(NamedColor::secondary, view->palette())},
        {"failed", Outcome::failed(QuickInputError::NoSimulatorSelected{}), "exclamationmark.triangle.fill",
         Theme::color(NamedColor::orange, view->palette())},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        model->setOutcome(row.outcome);
        settle();
        ASSERT_NE(view->outcomeLabel(), nullptr);
        EXPECT_EQ(view->outcomeSymbol(), row.symbol);
        // Taking the text from the outcome itself checks that the panel shows the message
        // unchanged. It does not check the wording; the tests that compare literal texts do that.
        EXPECT_EQ(view->outcomeLabel()->text(), row.outcome.message());
        EXPECT_EQ(view->outcomeLabel()->palette().color(QPalette::WindowText), row.color);
        EXPECT_TRUE(view->outcomeLabel()->wordWrap());
    }

    // The clear button depends on a pending copy, so a real copy is made here. Dismissing must
    // then remove the outcome from the model and its line from the panel, but leave that button in
    // place.
    ASSERT_TRUE(copy(model->selectedProfile()->fields[0]).is<Outcome::Copied>());
    settle();
    ASSERT_NE(view->clearButton(), nullptr);
    EXPECT_EQ(view->dismissButton()->accessibleName(), "Dismiss");
    view->dismissButton()->click();
    settle();
    EXPECT_EQ(model->outcome(), std::nullopt);
    EXPECT_EQ(view->outcomeLabel(), nullptr);
    EXPECT_NE(view->clearButton(), nullptr) << "the pending copy stays";
}

// A device named with 100 characters, as a test lab names its devices (in words, or in one piece), in
// a panel as narrow as a tool panel gets: after each press of each button, every control still lies
// inside the panel, and every line of text either wraps or is cut with an ellipsis.
class QuickInputLongNameTest : public testing::TestWithParam<QString>, public PanelFixture { };

// The lambda supplies the suffix of each test name. GoogleTest accepts only letters, digits and
// underscores there and needs the suffixes to differ, so the device name cannot be used. It tells
// the two names apart by a space; a third name would need a suffix of its own.
INSTANTIATE_TEST_SUITE_P(
    Names, QuickInputLongNameTest,
    testing::Values(QStringLiteral("Quality Assurance Regression iPhone 15 Pro Max with Extremely Long Device "
                                   "Name for Testing Lab Bench"),
                    QStringLiteral("QA-Regression-iPhone15ProMax-ExtremelyLongDeviceNameForTheTestingLabBench-"
                                   "Rack7-Shelf3-Slot12-Bay9")),
    [](const testing::TestParamInfo<QString>& info) { return info.param.contains(u' ') ? "words" : "onePiece"; });

TEST_P(QuickInputLongNameTest, EveryControlStaysInsideTheNarrowestPanelAfterEveryAction)
{
    // The long name is put in before start(), so the model and the panel work with it from the
    // beginning.
    simulator.devices[0].name = GetParam();
    start();
    secrets->put("acct-1", "s3cret!");
    addProfile("Work", {plainField(Kind::email, "Email", "dev@example.com"), secretField("Password", "acct-1"),
                        plainField(Kind::username, "Username", "dev")});
    show();
    view->resize(260, 700);
    settle();

    const auto expectInside = [&](const QString& after) {
        SCOPED_TRACE("after " + after.toStdString());
        // Applies any pending layout at once, so the positions measured below are current and not
        // those from before the last change.
        view->layout()->activate();
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(view.get()) || widget->width() <= 0
                || !(qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)))
                continue;
            // The position is mapped into the panel because a nested widget's own coordinates are
            // relative to its parent. QRect::right() is left + width - 1: a widget at 0 that is
            // 260 wide ends at 259, which is still inside a panel 260 wide.
            const QRect place(widget->mapTo(view.get(), QPoint()), widget->size());
            EXPECT_TRUE(place.left() >= 0 && place.right() < view->width())
                << widget->metaObject()->className() << " \"" << shownText(widget).toStdString() << "\" at "
                << place.left() << "..." << place.right() << " in a panel " << view->width() << " wide";
            // An elided label draws its text cut with an ellipsis.
            if (auto* label = qobject_cast<QLabel*>(widget); label && !qobject_cast<ElidedLabel*>(label)
                && !label->wordWrap() && !label->text().isEmpty() && !label->text().contains(QChar(0x2026))) {
                // Only labels that neither wrap nor shorten their text get here. Their full text
                // on one line must fit the contents rectangle, otherwise its end would be missing
                // without any sign of it.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << "\"" << label->text().toStdString() << "\" is cut without an ellipsis";
            }
        }
    };
    expectInside(QStringLiteral("opening"));

    // Each button once, in the order the panel shows them; what a press opens is answered with Cancel.
    QSet<QString> pressed;
    // The search starts over on each step because a press can add, remove or enable buttons. The
    // loop normally ends when no new name is found; the limit of 40 stops it if presses kept
    // producing new ones.
    for (int step = 0; step < 40; ++step) {
        QAbstractButton* next = nullptr;
        QString name;
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
            const auto* tool = qobject_cast<QToolButton*>(button);
            // Buttons are remembered by name and not by pointer, so a rebuilt button is not
            // pressed twice. A disabled button is passed over without being recorded, so it can
            // still be taken once a later press enables it.
            if (button->isVisibleTo(view.get()) && button->isEnabled() && !pressed.contains(name)
                && !(tool && tool->menu()) && name != QStringLiteral("Save")) {
                // Leaving the loop here keeps name and next together: name still belongs to the
                // chosen button when it is recorded and used in the failure trace.
                next = button;
                break;
            }
        }
        if (!next)
            break;
        pressed << name;
        next->click();
        // Copying the password involves the secret store's worker thread, which settle() alone
        // does not wait for. The worker comes first, then the model, then the panel, so the check
        // sees the end state of the press.
        ASSERT_TRUE(finishBackgroundWork());
        WAIT_UNTIL(!model->isBusy());
        settle();
        expectInside(name);
        // A dialog is rejected only after the check, so the panel is also measured while the
        // dialog is open. Rejecting keeps the profile, and with it the fields and buttons that
        // later steps still have to press.
        for (QMessageBox* box : view->findChildren<QMessageBox*>())
            if (box->isVisible())
                box->reject();
        settle();
    }
    // Guards against a loop that ends early and passes without having tested much. Dismiss and the
    // clear button exist only after a copy, so finding them here shows that the presses had their
    // effect.
    for (const char* action : {"Copy Email", "Copy Password", "Dismiss", "Clear Simulator Clipboard", "Edit"})
        EXPECT_TRUE(pressed.contains(QString::fromLatin1(action))) << action;
}

TEST_F(QuickInputPanelTest, AnOutcomeLineStaysWithTheProfileItWasShownFor)
{
    start();
    addProfile("Work", {plainField(Kind::email, "Email", "work@example.com")});
    addProfile("Home", {plainField(Kind::email, "Email", "home@example.com")});
    addProfile("Spare", {});
    show();
    menuItem(view->profileMenu(), "Home")->trigger();
    settle();
    ASSERT_TRUE(copy(model->selectedProfile()->fields[0]).is<Outcome::Copied>());
    // A clear following the copy leaves an outcome line with nothing pending, so the first part of
    // the test follows the line on its own.
    ASSERT_EQ(clear(), Outcome(Outcome::Cleared{"iPhone 15 Pro"}));
    settle();
    ASSERT_NE(view->outcomeLabel(), nullptr);
    EXPECT_EQ(view->outcomeLabel()->text(), "iPhone 15 Pro's clipboard cleared");

    // Choosing the profile already shown changes nothing.
    menuItem(view->profileMenu(), "Home")->trigger();
    settle();
    ASSERT_NE(view->outcomeLabel(), nullptr);

    menuItem(view->profileMenu(), "Work")->trigger();
    settle();
    EXPECT_EQ(view->profileMenuButton()->text(), "Work");
    EXPECT_EQ(model->outcome(), std::nullopt);
    EXPECT_EQ(view->outcomeLabel(), nullptr) << "Home's line does not show on Work";

    // Deleting the shown profile: the next one comes without the line, the copy stays clearable.
    ASSERT_TRUE(copy(model->selectedProfile()->fields[0]).is<Outcome::Copied>());
    settle();
    ASSERT_NE(view->outcomeLabel(), nullptr);
    view->deleteButton()->click();
    settle();
    ASSERT_NE(view->deleteConfirmation(), nullptr);
    buttonTitled(view->deleteConfirmation(), "Delete Profile")->click();
    // The list goes from three profiles to two. Work was the shown one, and the checks below
    // expect Home to take its place.
    WAIT_UNTIL(model->profiles().size() == 2);
    settle();
    EXPECT_EQ(view->profileMenuButton()->text(), "Home");
    EXPECT_EQ(model->outcome(), std::nullopt);
    EXPECT_EQ(view->outcomeLabel(), nullptr) << "the deleted profile's line does not show on Home";
    EXPECT_NE(view->clearButton(), nullptr) << "the value is still on the simulator";

    // The last profile deleted, a new one starts without it too.
    model->setOutcome(Outcome::Cleared{"iPhone 15 Pro"});
    // The braced list copies both ids before the first deletion. Reading profiles()[1] after
    // profile 0 was deleted would run past the end, as only one profile would be left.
    for (const QUuid& id : {model->profiles()[0].id, model->profiles()[1].id})
        await(model->deleteProfile(id));
    model->createProfile();
    // Creating a profile opens its draft. Closing it takes the panel out of the editor, so a
    // missing outcome line is not just the editor covering the place where it would show.
    model->setDraft(std::nullopt);
    settle();
    EXPECT_EQ(model->outcome(), std::nullopt);
    EXPECT_EQ(view->outcomeLabel(), nullptr);
}

TEST_F(QuickInputPanelTest, TheClearRowFollowsThePendingCopy)
{
    start();
    secrets->put("acct-1", "s3cret!");
    addProfile("Work", {plainField(Kind::email, "Email", "dev@example.com"), secretField("Password", "acct-1")});
    show();
    EXPECT_EQ(view->clearButton(), nullptr);

    // The secret is copied first and the email second, so the two button texts show that the row
    // describes the latest copy and not the first.
    ASSERT_TRUE(copy(model->selectedProfile()->fields[1]).is<Outcome::Copied>());
    settle();
    ASSERT_NE(view->clearButton(), nullptr);
    EXPECT_EQ(view->clearButton()->text(), "Clear Secret from Simulator Clipboard");
    EXPECT_EQ(view->clearButton()->toolTip(),
              "Empties the Simulator's clipboard \u2014 only if it still holds what Quorvel copied");
    ASSERT_TRUE(copy(model->selectedProfile()->fields[0]).is<Outcome::Copied>());
    settle();
    EXPECT_EQ(view->clearButton()->text(), "Clear Simulator Clipboard");
    EXPECT_EQ(view->clearProgress(), nullptr);

    // A running clear shows its progress and holds the same controls as a copy.
    simctl.deferred = {"pbpaste"};
    view->clearButton()->click();
    settle();
    ASSERT_TRUE(model->isClearing());
    EXPECT_NE(view->clearProgress(), nullptr);
    EXPECT_FALSE(view->clearButton()->isEnabled());
    EXPECT_FALSE(view->fieldRows()[0]->copyButton()->isEnabled());
    EXPECT_FALSE(view->editButton()->isEnabled());
    // The deferral is lifted before the waiting read is answered, so any further read during the
    // clear would be answered at once and not leave the model clearing until the wait fails.
    simctl.deferred.clear();
    ASSERT_TRUE(simctl.completeNext());
    WAIT_UNTIL(!model->isClearing());
    settle();
    EXPECT_EQ(view->outcomeSymbol(), "checkmark.circle");
    EXPECT_EQ(simctl.clipboards[phoneUDID], "");
    EXPECT_EQ(view->clearButton(), nullptr) << "nothing left to clear";
}

TEST_F(QuickInputPanelTest, DeletingAsksFirstAndTakesTheProfileAndItsSecrets)
{
    start();
    model->createProfile();
    // The draft is copied, changed and handed back as a whole through setDraft(). The password row
    // is found by its kind, so the test does not depend on where a new profile places it.
    QuickInputDraft draft = *model->draft();
    draft.name = "Work";
    for (QuickInputDraft::Row& row : draft.rows)
        if (row.field.kind() == Kind::password)
            row.value = "s3cret!";
    model->setDraft(draft);
    await(model->saveDraft());
    // Exactly one secret must be stored at this point. Otherwise the later wait for an empty store
    // could succeed without the deletion having removed anything.
    ASSERT_EQ(secrets->items().size(), 1);
    show();

    view->deleteButton()->click();
    settle();
    EXPECT_TRUE(view->confirmDelete());
    QMessageBox* box = view->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete Work?");
    EXPECT_EQ(box->informativeText(), "Its saved secrets are removed from the keyring.");
    // In the platform's order of a destructive and a cancel button.
    QStringList buttons = buttonTexts(box);
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Delete Profile"}));
    EXPECT_EQ(box->escapeButton(), buttonTitled(box, "Cancel"));
    buttonTitled(box, "Cancel")->click();
    settle();
    EXPECT_FALSE(view->confirmDelete());
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_EQ(model->profiles().size(), 1);

    // Return takes Cancel as the confirmation opens; once Tab has reached "Delete Profile", Return
    // deletes.
    expectReturnPressesTheFocusedButton({{.name = "Delete Work?",
                          .destructive = "Delete Profile",
                          .open =
                              [&](const std::function<void(QMessageBox&)>& whileShown) {
                                  // Opens the confirmation anew for each call, and passes it on
                                  // while it is still shown. The settle() after that lets the
                                  // answer take effect before acted is asked for the result.
                                  view->deleteButton()->click();
                                  settle();
                                  ASSERT_NE(view->deleteConfirmation(), nullptr);
                                  whileShown(*view->deleteConfirmation());
                                  settle();
                              },
                          .acted = [&] { return model->profiles().isEmpty(); }}});
    WAIT_UNTIL(secrets->items().isEmpty());
    // The secret goes on a worker thread; the delete ends once its answer is back.
    ASSERT_TRUE(finishBackgroundWork());
    settle();
    EXPECT_TRUE(model->profiles().isEmpty());
    EXPECT_FALSE(view->confirmDelete());
    EXPECT_NE(view->emptyState(), nullptr);

    // With no profile selected the dialog names none and deleting does nothing.
    addProfile("Home", {});
    model->selectProfile(std::nullopt);
    settle();
    // The Delete button is disabled while no profile is selected, so the confirmation is requested
    // through the view directly. Confirming it must leave Home in the list.
    view->setConfirmDelete(true);
    settle();
    ASSERT_NE(view->deleteConfirmation(), nullptr);
    EXPECT_EQ(view->deleteConfirmation()->text(), "Delete profile?");
    buttonTitled(view->deleteConfirmation(), "Delete Profile")->click();
    settle();
    EXPECT_EQ(model->profiles().size(), 1);
}

TEST_F(QuickInputPanelTest, TheBootedSimulatorsSettleTheTargetOnAppearingAndWhenTheyChange)
{
    // Only the panel reconciles here: the discovery's own callback is gone.
    start(std::nullopt);
    // A null receiver cuts every connection to this signal, not just one. It has to happen before
    // show(), or connections the panel makes to the signal would be cut as well.
    QObject::disconnect(discovery.get(), &SimulatorDiscoveryService::refreshed, nullptr, nullptr);
    addProfile("Work", {plainField(Kind::email, "Email", "dev@example.com")});
    // With the tablet shut down the phone is the only booted simulator, so the choice is
    // unambiguous. The selection must still be empty after the refresh, which shows that nothing
    // but the panel makes that choice here.
    shutDown(tabletUDID);
    refreshDevices();
    EXPECT_EQ(selection->selectedSimulatorUDID(), std::nullopt);
    show();
    EXPECT_EQ(selection->selectedSimulatorUDID(), phoneUDID) << "the one booted simulator, on appearing";
    EXPECT_TRUE(view->fieldRows()[0]->copyButton()->isEnabled());

    // Clearing the selection does not bring the phone back, although it is still booted. The
    // target is settled again only when the list of booted simulators changes.
    selection->selectSimulator(std::nullopt);
    settle();
    EXPECT_FALSE(view->fieldRows()[0]->copyButton()->isEnabled()) << "no target";
    // Both devices change before the single refresh, so the panel goes straight from the phone as
    // the only booted simulator to the tablet, without seeing a list that holds both or neither.
    boot(tabletUDID);
    shutDown(phoneUDID);
    refreshDevices();
    settle();
    EXPECT_EQ(selection->selectedSimulatorUDID(), tabletUDID) << "reconciled when the booted list changed";
    EXPECT_TRUE(view->fieldRows()[0]->copyButton()->isEnabled());

    // The only booted simulator gone: nothing to copy to.
    shutDown(tabletUDID);
    refreshDevices();
    settle();
    EXPECT_EQ(model->targetSimulator(), std::nullopt);
    EXPECT_FALSE(view->fieldRows()[0]->copyButton()->isEnabled());
}

} // namespace
} // namespace quorvel
