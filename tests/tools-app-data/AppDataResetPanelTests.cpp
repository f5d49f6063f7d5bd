// The App Data & Reset panel as a person sees it: the target or why there is none, the sections and
// when they are enabled, the confirmation, progress with its bounded Cancel, the outcome and the
// Retry Install offer.
#include "AppDataModelTestSupport.h"
#include "ConfirmationTestSupport.h"

#include "tools/app-data/AppDataRecovery.h"
#include "tools/app-data/AppDataResetView.h"
#include "platform/WorkFolders.h"

#include "ui-kit/EmptyStateView.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/StatusBanner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using Kind = AppDataResetKind;

namespace {

// Runs the real panel over the same model and fake simulator as the model tests. A test presses
// the panel's own buttons, lets events run so that the widgets catch up, and then compares what is
// shown with the model's state. Two things stand between a click and a run: the confirmation,
// reached through confirmation() and confirmationButton(), and the .app chooser, which is replaced
// by an answer set beforehand in nextChoice.
class AppDataPanel : public ::testing::Test, protected AppDataModelFixture {
protected:
    std::unique_ptr<AppDataResetView> view;
    std::optional<QUrl> nextChoice; // what the .app chooser answers; nothing is a cancel
    int choosersOpened = 0;

    void SetUp() override
    {
        start();
        choose(phone, notes);
        // The view is built over a model that already has a target, so it opens with its sections
        // showing and not with the empty state.
        view = std::make_unique<AppDataResetView>(
            *model,
            AppDataResetView::Options{
                .makeAppPicker = {},
                .chooseAppBundle = [this](QWidget*, std::function<void(std::optional<QUrl>)> done) {
                    ++choosersOpened;
                    // The answer is given before the click returns, so a test can look at the
                    // effect of a choice without waiting. A real chooser would answer later.
                    done(nextChoice);
                }});
        view->resize(380, 760);
        view->show();
        processEvents();
    }
    void TearDown() override
    {
        // The view refers to the model, so it is destroyed while the model still exists. The
        // events still queued are then handled before the fixture itself goes.
        view.reset();
        processEvents();
    }

    // Events are run first because the box follows the model's pending plan and may not have
    // opened or closed yet. Null means that no question is being asked.
    QMessageBox* confirmation()
    {
        processEvents();
        return view->confirmation();
    }
    // A missing box is recorded as a failure here, but a box without such a button only gives
    // null. Callers therefore check the pointer before they click.
    QPushButton* confirmationButton(const QString& title)
    {
        QMessageBox* box = confirmation();
        if (!box) {
            ADD_FAILURE() << "no confirmation to press " << title.toStdString() << " in";
            return nullptr;
        }
        for (QAbstractButton* button : box->buttons())
            if (QString(button->text()).replace("&&", "&") == title)
                return qobject_cast<QPushButton*>(button);
        return nullptr;
    }
    // The bundle carries the identifier of Notes. With any other identifier the model would refuse
    // it as a mismatch, and no source or plan would come of it.
    QUrl builtNotes() { return QUrl::fromLocalFile(writeAppBundle(folder.filePath("Build/Notes.app"), notes)); }
};

TEST_F(AppDataPanel, ShowsWhyThereIsNoTarget)
{
    EXPECT_EQ(view->unavailableState(), nullptr);
    EXPECT_TRUE(view->appSection()->isVisible());

    selection->selectApp("com.example.Gone");
    processEvents();
    // The check is fatal because the lines below read through the pointer, which is null whenever
    // the target is there.
    ASSERT_NE(view->unavailableState(), nullptr);
    EXPECT_EQ(view->unavailableState()->title(), "com.example.Gone is not installed on this simulator.");
    EXPECT_EQ(view->unavailableState()->message(), "Choose a booted Simulator and an installed app.");
    EXPECT_EQ(view->unavailableState()->kind(), EmptyStateKind::unavailable);
    EXPECT_FALSE(view->appSection()->isVisible());
    EXPECT_FALSE(view->resetSection()->isVisible());

    // The missing simulator now takes the place of the missing app in the title, although the
    // unknown app was never deselected by the test.
    selection->selectSimulator(std::nullopt);
    processEvents();
    EXPECT_EQ(view->unavailableState()->title(), "Choose a booted simulator.");
    EXPECT_EQ(view->recoverySection(), nullptr);
}

TEST_F(AppDataPanel, ASystemAppKeepsOnlyTheHarmlessActions)
{
    living.answers["listapps"].push_back(exitWith(
        0,
        "{ \"com.apple.Preferences\" = { CFBundleIdentifier = \"com.apple.Preferences\"; ApplicationType = System; "
        "}; }\n"));
    // The panel learns that the app is a system app from the new listing, so the list is read
    // before the selection changes.
    relist();
    selection->selectApp("com.apple.Preferences");
    processEvents();
    EXPECT_EQ(view->resetHeader()->detail(), "System apps can't be reset or reinstalled.");
    // The casts give the mixed button and checkbox pointers one common type, which the braced list
    // needs. A control that fails is named in the message by its accessible name.
    for (QWidget* control :
         {static_cast<QWidget*>(view->sourceMenuButton()), static_cast<QWidget*>(view->resetPermissionsToggle()),
          static_cast<QWidget*>(view->resetButton()), static_cast<QWidget*>(view->resetAndRelaunchButton()),
          static_cast<QWidget*>(view->installOverButton())})
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    // These three remove and install nothing, so they stay available for a system app.
    EXPECT_TRUE(view->relaunchButton()->isEnabled());
    EXPECT_TRUE(view->browseSandboxButton()->isEnabled());
    EXPECT_TRUE(view->revealContainerButton()->isEnabled());
}

TEST_F(AppDataPanel, ResetAsksFirstAndTellsTheOutcome)
{
    EXPECT_EQ(view->resetHeader()->detail(), AppDataResetView::resetDetail());
    EXPECT_EQ(view->resetSection()->accessibleName(), "Reset \u2014 removes app data");
    EXPECT_EQ(view->resetAndRelaunchButton()->accessibleName(), QStringLiteral("Reset & Relaunch") + QChar(0x2026));
    view->resetButton()->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), "Reset App Data for com.example.Notes?");
    EXPECT_TRUE(confirmation()->informativeText().contains("Removed:"));
    QPushButton* confirm = confirmationButton("Reset App Data");
    ASSERT_NE(confirm, nullptr);
    // The destructive role marks the button that loses data. Install Over Existing, which is asked
    // in the same way, must not have it.
    EXPECT_EQ(confirmation()->buttonRole(confirm), QMessageBox::DestructiveRole);

    // Cancel: nothing pending, nothing run.
    ASSERT_NE(confirmationButton("Cancel"), nullptr);
    confirmationButton("Cancel")->click();
    processEvents();
    // Cancelling has to clear the plan in the model as well as close the box, or the plan would
    // still be waiting for an answer.
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    EXPECT_EQ(view->confirmation(), nullptr);

    view->resetAndRelaunchButton()->click();
    ASSERT_NE(confirmation(), nullptr);
    ASSERT_NE(confirmationButton("Reset App Data & Relaunch"), nullptr);
    confirmationButton("Reset App Data & Relaunch")->click();
    // Both conditions are needed. A banner is also shown for progress, and the model is not busy
    // before the run begins, so either one alone could end the wait too early.
    WAIT_UNTIL(view->statusBanner() && !model->isBusy());
    processEvents();
    EXPECT_EQ(view->statusBanner()->kind(), StatusBannerKind::success);
    EXPECT_EQ(view->statusBanner()->message(),
              "Reset app data for com.example.Notes and relaunched it. Keychain items and shared App Group data were "
              "not reset.");
    EXPECT_EQ(view->cancelButton(), nullptr);
}

TEST_F(AppDataPanel, CancelIsOfferedUntilTheAppIsBeingReplaced)
{
    // Holds the run at terminate, the step where it can still be cancelled, while the banner and
    // the buttons are looked at.
    living.deferred = {"terminate"};
    view->resetButton()->click();
    ASSERT_NE(confirmationButton("Reset App Data"), nullptr);
    confirmationButton("Reset App Data")->click();
    WAIT_UNTIL(living.count("terminate") == 1);
    processEvents();
    ASSERT_NE(view->statusBanner(), nullptr);
    EXPECT_EQ(view->statusBanner()->kind(), StatusBannerKind::progress);
    EXPECT_EQ(view->statusBanner()->message(), QStringLiteral("Terminating com.example.Notes") + QChar(0x2026));
    // The banner has no detail as long as Cancel works. The explanation appears only once it no
    // longer does.
    EXPECT_EQ(view->statusBanner()->detail(), std::nullopt);
    ASSERT_NE(view->cancelButton(), nullptr);
    EXPECT_TRUE(view->cancelButton()->isEnabled());
    // The actions are disabled during a run, so a second one cannot be started from the panel.
    EXPECT_FALSE(view->resetButton()->isEnabled());
    EXPECT_FALSE(view->relaunchButton()->isEnabled());
    view->cancelButton()->click();
    WAIT_UNTIL(!model->isBusy());
    processEvents();
    EXPECT_EQ(view->statusBanner()->kind(), StatusBannerKind::info);
    EXPECT_EQ(view->statusBanner()->message(), "Cancelled before anything was removed.");

    // With terminate no longer held, the second run goes on to the uninstall and stops there, past
    // the point where it can be cancelled.
    living.deferred = {"uninstall"};
    view->resetButton()->click();
    ASSERT_NE(confirmationButton("Reset App Data"), nullptr);
    confirmationButton("Reset App Data")->click();
    WAIT_UNTIL(living.count("uninstall") == 1);
    processEvents();
    EXPECT_EQ(view->statusBanner()->message(), QStringLiteral("Removing app data com.example.Notes") + QChar(0x2026));
    EXPECT_EQ(view->statusBanner()->detail(), AppDataResetView::uncancellableDetail());
    // The Cancel button stays in place but is disabled, and the banner's detail says why.
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    // Closing the panel now drops nothing that runs.
    view->hide();
    EXPECT_TRUE(model->isBusy());
    // The app leaves the fake's list before the held uninstall completes, so the run finds it
    // removed and goes on to the reinstall.
    living.appsByUDID[phone].removeAll(notes);
    living.completeNext("uninstall", exitWith(0));
    // The run must end inside the test, because the fake simulator it calls is destroyed with the
    // fixture.
    WAIT_UNTIL(!model->isBusy());
}

// Below the sections, on a screen too short for the panel: the progress and its Cancel scroll into
// view as the reset starts, and the outcome as it ends.
TEST_F(AppDataPanel, TheProgressAndTheOutcomeComeIntoViewInAShortPanel)
{
    view->resize(380, 260);
    processEvents();
    // If everything fitted, nothing would need to scroll and the checks below would prove nothing.
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << "the panel scrolls";
    // Moves the widget's rectangle into the viewport's coordinates and asks that all of it lies
    // inside, so a banner cut off at the edge does not count. A null pointer counts as out of
    // view, since the banner and the Cancel button do not exist before a run.
    const auto inView = [&](const QWidget* widget) {
        return widget && widget->isVisible()
            && view->viewport()->rect().contains(QRect(widget->mapTo(view->viewport(), QPoint(0, 0)), widget->size()));
    };
    living.deferred = {"terminate"};
    view->resetButton()->click();
    ASSERT_NE(confirmationButton("Reset App Data"), nullptr);
    confirmationButton("Reset App Data")->click();
    WAIT_UNTIL(living.count("terminate") == 1);
    WAIT_UNTIL(inView(view->statusBanner()) && inView(view->cancelButton()));
    // Scrolls back to the top, so that the outcome has to bring itself into view and cannot profit
    // from the earlier scrolling.
    view->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(living.completeNext("terminate"));
    WAIT_UNTIL(!model->isBusy());
    // The kind is part of the condition because the progress banner uses the same accessor and
    // could otherwise satisfy the wait.
    WAIT_UNTIL(inView(view->statusBanner()) && view->statusBanner()->kind() == StatusBannerKind::success);
}

TEST_F(AppDataPanel, AFailedReinstallOffersRetryInstall)
{
    // One failing install is enough: the uninstall before it has succeeded, so the run ends with
    // the app removed and a copy to retry from.
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    view->resetButton()->click();
    ASSERT_NE(confirmationButton("Reset App Data"), nullptr);
    confirmationButton("Reset App Data")->click();
    WAIT_UNTIL(view->recoverySection() && !model->isBusy());
    processEvents();
    // The app is gone: the offer stands in for the empty state.
    EXPECT_EQ(view->unavailableState(), nullptr);
    EXPECT_EQ(view->recoveryBanner()->kind(), StatusBannerKind::failure);
    EXPECT_EQ(view->recoveryBanner()->message(), "com.example.Notes was removed and is not installed.");
    EXPECT_EQ(view->recoveryBanner()->detail(),
              "Its data was removed and the reinstall did not complete. Nothing was rolled back.");
    // Two banners show together. The recovery banner says what state the app is in and belongs to
    // the offer, while the status banner is the outcome of the run, a warning because part of it
    // was done.
    EXPECT_EQ(view->statusBanner()->kind(), StatusBannerKind::warning);
    // Only the start is compared; what follows is the text of the install error.
    EXPECT_TRUE(view->statusBanner()->message().startsWith(
        "App data was removed, but com.example.Notes is not installed now. Couldn't install the app: "));

    // Holds the retry's install, so that the offer's buttons can be looked at while it runs. They
    // must be disabled, or the copy being installed could be dismissed or a second retry begun.
    living.deferred = {"install"};
    view->retryInstallButton()->click();
    WAIT_UNTIL(!living.pending.empty() && model->isBusy());
    processEvents();
    for (QPushButton* button :
         {view->retryInstallButton(), view->chooseRetryAppButton(), view->dismissRecoveryButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(view->confirmation(), nullptr); // no confirmation for a retry
    // The retry checks that the app is installed, so the fake has to list it before the install
    // completes.
    living.appsByUDID[phone] << notes;
    living.completeNext("install", exitWith(0));
    WAIT_UNTIL(!model->isBusy());
    processEvents();
    EXPECT_EQ(view->recoverySection(), nullptr);
    // The message does not mention a launch, because the reset that made the offer was not asked
    // to relaunch and the retry keeps that plan's options.
    EXPECT_EQ(view->statusBanner()->message(), "Installed com.example.Notes again.");
}

TEST_F(AppDataPanel, RetryFromAnotherAppAndDismiss)
{
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    view->resetButton()->click();
    ASSERT_NE(confirmationButton("Reset App Data"), nullptr);
    confirmationButton("Reset App Data")->click();
    WAIT_UNTIL(view->recoverySection() && !model->isBusy());

    // A cancelled chooser starts nothing.
    nextChoice.reset();
    view->chooseRetryAppButton()->click();
    EXPECT_EQ(choosersOpened, 1);
    EXPECT_FALSE(model->isBusy());

    const QUrl built = builtNotes();
    nextChoice = built;
    // The retry has to fail too; if it succeeded, the offer would be gone and there would be
    // nothing left to dismiss.
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    view->chooseRetryAppButton()->click();
    // The source is the part that shows the retry has ended: it changes from the staged copy to
    // the chosen .app only when the new offer is made. Not being busy was already true before the
    // click.
    WAIT_UNTIL(!model->isBusy() && model->recovery() && model->recovery()->source == built);
    EXPECT_EQ(model->chosenSource(), std::nullopt); // not kept as the reset's source

    view->dismissRecoveryButton()->click();
    processEvents();
    EXPECT_EQ(view->recoverySection(), nullptr);
    // Dismissing the offer deletes a staged copy, but never the .app the person picked.
    EXPECT_TRUE(QFileInfo::exists(built.toLocalFile()));
}

TEST_F(AppDataPanel, TheSourceMenuFollowsTheChosenApp)
{
    EXPECT_EQ(view->sourceMenuButton()->text(), "Reinstall from: installed build");
    ASSERT_EQ(view->sourceMenu()->actions().size(), 2);
    EXPECT_EQ(view->sourceMenu()->actions().at(1)->text(), QStringLiteral("Choose .app") + QChar(0x2026));

    // A cancelled chooser leaves the source as it was, and the button's text with it.
    nextChoice.reset();
    view->sourceMenu()->actions().at(1)->trigger();
    EXPECT_EQ(view->sourceMenuButton()->text(), "Reinstall from: installed build");

    nextChoice = builtNotes();
    view->sourceMenu()->actions().at(1)->trigger();
    processEvents();
    EXPECT_EQ(view->sourceMenuButton()->text(), "Reinstall from: Notes.app");
    EXPECT_EQ(view->sourceMenu()->actions().at(1)->text(), "Chosen .app: Notes.app");
    // The icon marks the entry in use, so exactly one of the two entries has one.
    EXPECT_FALSE(view->sourceMenu()->actions().at(1)->icon().isNull());
    EXPECT_TRUE(view->sourceMenu()->actions().at(0)->icon().isNull());

    // Going back to the installed build forgets the chosen .app; it is not kept aside for later.
    view->sourceMenu()->actions().at(0)->trigger();
    processEvents();
    EXPECT_EQ(view->sourceMenuButton()->text(), "Reinstall from: installed build");
    EXPECT_EQ(model->chosenSource(), std::nullopt);
}

// The target going while the menu is open disables its button; a menu disabled with it would stay
// on screen taking neither keys nor clicks.
TEST_F(AppDataPanel, TheSourceMenuClosesWhenResetStopsBeingPossible)
{
    // popup() returns at once, where exec() would block until the menu closes and the selection
    // could not be changed meanwhile.
    view->sourceMenu()->popup(view->sourceMenuButton()->mapToGlobal(QPoint(0, 0)));
    processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), view->sourceMenu());

    choose(phone, std::nullopt);
    processEvents();
    EXPECT_FALSE(view->sourceMenuButton()->isEnabled());
    // Two endings are accepted: the menu has closed by itself, or it is still open and closes on
    // Escape. A menu that had been disabled would ignore the key and still be the active popup
    // below.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(popup, &escape);
    }
    processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(view->sourceMenu()->isVisible());
}

TEST_F(AppDataPanel, InstallOverAsksWithoutTheResetsWarning)
{
    const QUrl built = builtNotes();
    nextChoice = built;
    view->installOverButton()->click();
    EXPECT_EQ(choosersOpened, 1);
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), "Install Over Existing com.example.Notes?");
    QPushButton* confirm = confirmationButton("Install Over Existing");
    ASSERT_NE(confirm, nullptr);
    // Installing over keeps the app's data, so the button is not marked as destructive.
    EXPECT_NE(confirmation()->buttonRole(confirm), QMessageBox::DestructiveRole);
    ASSERT_NE(confirmationButton("Cancel"), nullptr);
    confirmationButton("Cancel")->click();
    processEvents();
    EXPECT_EQ(model->chosenSource(), std::nullopt); // picked for once, not kept

    // With a chosen .app the confirmation comes at once.
    model->chooseApp(built);
    view->installOverButton()->click();
    // The count is still the one from the first click: with a source already chosen, the chooser
    // is skipped.
    EXPECT_EQ(choosersOpened, 1);
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(model->pendingPlan()->source, AppDataInstallSource::chosenApp(built));
}

TEST_F(AppDataPanel, ReturnPressesCancelUntilTabReachesTheDestructiveButton)
{
    // Install Over Existing opens its question only after the chooser has returned an app, so an
    // answer must be ready.
    nextChoice = builtNotes();
    // Builds the opener for one button: it clicks, and hands the box to whileShown if one
    // appeared. The button is captured by value because the inner function is called after this
    // one has returned.
    const auto asking = [&](QPushButton* button) {
        return [this, button](const auto& whileShown) {
            button->click();
            if (QMessageBox* box = confirmation())
                whileShown(*box);
        };
    };
    // Being busy counts as well as the calls, since a run has begun from the moment the model
    // takes it up, before a command reaches the fake simulator.
    const auto acted = [&] {
        return model->isBusy() || living.count("terminate") + living.count("uninstall") + living.count("install") != 0;
    };
    expectReturnPressesTheFocusedButton({
        {.name = "Reset App Data",
         .destructive = "Reset App Data",
         .open = asking(view->resetButton()),
         .acted = acted},
        {.name = "Reset App Data & Relaunch",
         .destructive = "Reset App Data && Relaunch",
         .open = asking(view->resetAndRelaunchButton()),
         .acted = acted},
        {.name = "Install Over Existing",
         .destructive = "Install Over Existing",
         .open = asking(view->installOverButton()),
         .acted = acted},
    });
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    // The reset Return pressed runs on: it ends before the fake simulator it talks to goes.
    WAIT_UNTIL(!model->isBusy());
}

TEST_F(AppDataPanel, HidingThePanelDropsTheConfirmation)
{
    view->resetButton()->click();
    ASSERT_NE(confirmation(), nullptr);
    // A hidden panel must not leave a question open or a plan waiting, since an answer given later
    // would act on something no longer on screen. Nothing had been confirmed, so no command was
    // sent.
    view->hide();
    processEvents();
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    EXPECT_EQ(view->confirmation(), nullptr);
    EXPECT_EQ(living.count("terminate"), 0);
}

TEST_F(AppDataPanel, SelectingAnotherAppDropsTheConfirmation)
{
    view->resetButton()->click();
    ASSERT_NE(confirmation(), nullptr);
    // The plan names the app it was made for. Left open, the question would still be about Notes
    // while the panel shows Shop.
    selection->selectApp(shop);
    processEvents();
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    EXPECT_EQ(view->confirmation(), nullptr);
}

TEST_F(AppDataPanel, LocatingTheContainerShowsNoCancel)
{
    living.deferred = {"get_app_container"};
    view->revealContainerButton()->click();
    WAIT_UNTIL(!living.pending.empty());
    processEvents();
    EXPECT_EQ(view->statusBanner()->message(), QStringLiteral("Locating com.example.Notes") + QChar(0x2026));
    EXPECT_EQ(view->statusBanner()->detail(), std::nullopt);
    // The model can cancel a lookup, but the panel offers no button for it; only the banner shows
    // that one is running.
    EXPECT_EQ(view->cancelButton(), nullptr);
    QDir().mkpath(living.containerRoot + "/" + phone + "/" + notes);
    living.completeNext("get_app_container");
    WAIT_UNTIL(!model->isBusy());
    EXPECT_EQ(revealed.size(), 1);
}

TEST_F(AppDataPanel, TheHelpUnfolds)
{
    EXPECT_FALSE(view->helpContent()->isVisible());
    view->helpDisclosure()->click();
    EXPECT_TRUE(view->helpContent()->isVisible());
    const QList<QLabel*> texts = view->helpContent()->findChildren<QLabel*>();
    // The count is checked before the second label is read, as at(1) needs at least two.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.at(1)->text(), "Reset, Reinstall and Install Over are disabled for system apps.");
}

// A build that a run cut short by a crash kept for its app: offered as after a failed reinstall
// while the app is gone from the simulator, and discarded where its app is still installed. Retry
// Install puts the app back from it.
TEST(AppDataKeptBuilds, AreOfferedWhileTheirAppIsGoneAndDiscardedOtherwise)
{
    // The fixture is a local object here because the staging folder and the list of installed apps
    // must be prepared before start() creates the model. The panel fixture would have started it
    // in SetUp.
    AppDataModelFixture f;
    // What the crashed run left: a staged copy of each app's build with its note, held by nobody.
    const auto leaveKept = [&](const QString& bundleIdentifier) {
        const auto staged = f.files.stageBundle(QUrl::fromLocalFile(f.living.bundleRoot + "/" + bundleIdentifier + ".app"));
        // A non-fatal check is used because ASSERT_TRUE returns without a value, which a function
        // that returns one cannot do.
        EXPECT_TRUE(staged);
        AppDataResetPlan reset = plan(Kind::resetAppData, AppDataInstallSource::installedBuild(), false, false,
                                      userApp(bundleIdentifier, std::nullopt));
        // The offer is matched with a simulator, so the note has to name the phone for the build
        // to be offered there.
        reset.simulatorUDID = phone;
        EXPECT_TRUE(f.files.keepStagedBundle(*staged, AppDataRecovery::note(reset)));
        // While its folder is held, a copy counts as in use. Releasing it gives the state left by
        // a process that has ended.
        WorkFolders::release(QFileInfo(staged->toLocalFile()).absolutePath());
        return *staged;
    };
    const QUrl notesBuild = leaveKept(notes);
    leaveKept(shop);
    // An abandoned staging folder is normally removed here. The note stored with each copy is what
    // makes the difference, so both must survive.
    WorkFolders::removeAbandoned(f.stagingRoot);
    ASSERT_EQ(stagingFolders(f.stagingRoot).size(), 2) << "the launch's clean-up keeps them";
    // The list is set before the model starts, so its first look at the phone finds Shop installed
    // and Notes missing.
    f.living.appsByUDID[phone] = {shop}; // the crash came after Notes was removed

    f.start();
    f.choose(phone, shop);
    // The kept builds are matched with the installed apps after the start, so the offer has to be
    // waited for. It is for Notes although Shop is selected, because an offer belongs to the
    // simulator and not to the selected app.
    WAIT_UNTIL(f.model->currentRecovery().has_value());
    EXPECT_EQ(f.model->currentRecovery()->plan.app.bundleIdentifier, notes);
    EXPECT_EQ(f.model->currentRecovery()->source, notesBuild);
    // Declared after the fixture, the view is destroyed before the model it refers to.
    AppDataResetView view(*f.model, AppDataResetView::Options{});
    view.show();
    processEvents();
    ASSERT_NE(view.recoveryBanner(), nullptr);
    EXPECT_EQ(view.recoveryBanner()->message(), "com.example.Notes was removed and is not installed.");

    await(f.model->retryInstall(f.model->currentRecovery()->plan, f.model->currentRecovery()->source));
    // The fake's own install adds the app to the list, which shows that the kept copy was a build
    // that could be installed.
    EXPECT_TRUE(f.living.appsByUDID[phone].contains(notes));
    EXPECT_EQ(f.model->currentRecovery(), std::nullopt);
    // Shop is installed: its copy goes too, and nothing is left.
    WAIT_UNTIL(stagingFolders(f.stagingRoot).isEmpty());
    EXPECT_TRUE(f.model->keptBuilds().isEmpty());
}

} // namespace
