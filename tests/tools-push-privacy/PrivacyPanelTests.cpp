// The Privacy & Permissions panel, offscreen, over the real model and a scripted simctl.
#include "ConfirmationTestSupport.h"
#include "PushPrivacyTestSupport.h"
#include "RunEventsUntil.h"

#include "tools/push-privacy/PrivacyPermissionsView.h"

#include "ui-kit/EmptyStateView.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/StatusBanner.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>

namespace quorvel::test {
namespace {

using S = SimulatorPrivacyServiceType;
using A = SimulatorPrivacyAction;

// Adds a real panel on top of the model fixture. Tests first launch and arrange the selection
// through the base, then call show(), and afterwards drive the view's own widgets.
struct PrivacyPanelFixture : PrivacyModelFixture {
    std::unique_ptr<QWidget> window;
    // Not owned here: the window deletes it as its Qt parent. It is null until show() has run, and
    // the helpers below need it.
    PrivacyPermissionsView* view = nullptr;

    // Events are processed before returning, so tests start from a panel that has already reacted
    // to being shown. Tests about scrolling shrink the view afterwards.
    void show()
    {
        window = std::make_unique<QWidget>();
        view = new PrivacyPermissionsView(*model, {}, window.get());
        view->resize(380, 1400);
        window->resize(380, 1400);
        window->show();
        processEvents();
    }
    // The destructor body runs before the base fixture is torn down, so the view goes away while
    // the model it was built on still exists.
    ~PrivacyPanelFixture() override { window.reset(); }

    // Returns null for a service without a row, such as S::all, which has its own section instead.
    // Callers use the result directly, so they must ask for an individual service.
    PrivacyServiceRow* row(S service) const
    {
        for (PrivacyServiceRow* row : view->rows())
            if (row->service() == service)
                return row;
        return nullptr;
    }
    // With no banner this is an empty string, so a test expecting a message fails on the
    // comparison instead of dereferencing null.
    QString status() const { return view->statusBanner() ? view->statusBanner()->message() : QString(); }
    // Needs an open confirmation. The match is on the exact button text, and null means that no
    // button carries it.
    QAbstractButton* confirmationButton(const QString& text) const
    {
        for (QAbstractButton* button : view->resetConfirmation()->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // A false result proves that all row buttons are disabled. A true result proves only that at
    // least one is enabled.
    bool anyRowButtonEnabled() const
    {
        for (PrivacyServiceRow* row : view->rows())
            for (A action : allSimulatorPrivacyActions)
                if (row->button(action)->isEnabled())
                    return true;
        return false;
    }
};

TEST(PrivacyPanelTest, oneRowPerIndividualServiceWithItsButtonsAndNotes)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    QStringList titles;
    for (PrivacyServiceRow* row : f.view->rows()) {
        titles << row->accessibleName();
        EXPECT_EQ(row->explanationLabel()->text(), explanation(row->service()));
        // Only these two services carry a note. The other rows must have no note label at all, not
        // merely an empty one.
        const bool hasNote = row->service() == S::siri || row->service() == S::contactsLimited;
        EXPECT_EQ(row->noteLabel() != nullptr, hasNote) << title(row->service()).toStdString();
        // Visible text and accessible name are joined to check both at once, as in "Grant/Grant
        // Location". The visible label repeats from row to row, so the accessible name has to
        // carry the service.
        QStringList buttons;
        for (A action : allSimulatorPrivacyActions)
            buttons << row->button(action)->text() + "/" + row->button(action)->accessibleName();
        EXPECT_EQ(buttons,
                  QStringList({"Grant/Grant " + title(row->service()), "Revoke/Revoke " + title(row->service()),
                               "Reset/Reset " + title(row->service())}));
    }
    // The list fixes the order as well as the names. "All Permissions" is absent because it can
    // only be reset, through a separate section.
    EXPECT_EQ(titles,
              QStringList({"Location", "Location (Always)", "Photos", "Photos (Add Only)", "Contacts",
                           "Contacts (Basic Info)", "Calendar", "Reminders", "Media Library", "Microphone",
                           "Motion & Fitness", "Siri"}));
    // Twelve rows are listed above, so eleven dividers separate them.
    EXPECT_EQ(f.view->rowDividers().size(), 11) << "none after the last row";
    EXPECT_EQ(
        f.row(S::siri)->noteLabel()->text(),
        QStringLiteral("Needs the Siri capability in the app. Quorvel couldn't verify the effect inside an app."));
    // The standing note, and the folded About group.
    EXPECT_EQ(f.view->permissionsHeader()->detail(),
              std::optional<QString>("Current authorization state isn't exposed by supported Simulator tooling."));
    EXPECT_EQ(f.view->aboutDisclosure()->text(), QStringLiteral("About Permissions"));
    EXPECT_FALSE(f.view->aboutContent()->isVisible());
    f.view->aboutDisclosure()->click();
    EXPECT_TRUE(f.view->aboutContent()->isVisible());
    QStringList notes;
    for (QLabel* label : f.view->aboutContent()->findChildren<QLabel*>())
        notes << label->text();
    // Fatal on purpose, since the lines below index both notes.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith("Changes usually terminate the app if it is running."));
    EXPECT_TRUE(notes[1].startsWith("Notifications aren't a Simulator privacy service."));
}

TEST(PrivacyPanelTest, theTargetIssueReplacesTheRowsAndEnabledStatesFollowIt)
{
    struct Row {
        const char* name;
        std::function<void(PrivacyPanelFixture&)> arrange;
        std::optional<QString> unavailable;
    };
    const std::vector<Row> rows{
        {"nothingChosen", [](PrivacyPanelFixture&) {}, "Choose a booted simulator."},
        {"notBooted",
         [](PrivacyPanelFixture& f) {
             f.choose(phoneUDID, notesApp);
             f.shutDown(phoneUDID);
             f.refreshDevices();
         },
         "The selected simulator is not booted."},
        {"noApp", [](PrivacyPanelFixture& f) { f.choose(phoneUDID, std::nullopt); }, "Choose an installed app."},
        {"notInstalled", [](PrivacyPanelFixture& f) { f.choose(phoneUDID, QStringLiteral("com.example.Gone")); },
         "com.example.Gone is not installed on this simulator."},
        {"target", [](PrivacyPanelFixture& f) { f.choose(phoneUDID, notesApp); }, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivacyPanelFixture f;
        f.launch();
        // Two booted devices: the panel's restore on appearing chooses none.
        f.refreshDevices();
        // The panel is already visible when the row is arranged, so each case checks that it
        // follows a selection change live and not only when it is built.
        f.show();
        row.arrange(f);
        processEvents();
        // The placeholder exists only while there is an issue, and its title is the issue text
        // itself. Null stands for a usable target.
        EXPECT_EQ(f.view->unavailableState() ? std::optional(f.view->unavailableState()->title()) : std::nullopt,
                  row.unavailable);
        if (f.view->unavailableState()) {
            EXPECT_EQ(f.view->unavailableState()->kind(), EmptyStateKind::unavailable);
            EXPECT_EQ(f.view->unavailableState()->shownSymbol(), QStringLiteral("hand.raised"));
        }
        // From here on, both sections and their buttons are checked against the one expected
        // value, so a row without an issue must show and enable what the others hide and disable.
        EXPECT_EQ(f.view->permissionsSection()->isVisible(), !row.unavailable);
        EXPECT_EQ(f.view->resetAllSection()->isVisible(), !row.unavailable);
        EXPECT_EQ(f.anyRowButtonEnabled(), !row.unavailable);
        EXPECT_EQ(f.view->resetAllButton()->isEnabled(), !row.unavailable);
        // The About group does not depend on the target and stays visible in all the cases.
        EXPECT_TRUE(f.view->aboutDisclosure()->isVisible());
    }
}

TEST(PrivacyPanelTest, aRunningChangeShowsProgressWithCancelAndDisablesEveryAction)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    EXPECT_EQ(
        f.view->resetAllHeader()->detail(),
        std::optional<QString>(QStringLiteral("Only com.example.Notes on iPhone 15 \u2014 other apps and simulators "
                                              "aren't affected. Asks first.")));
    // Holding the command open before the click keeps the change in its running state, so the
    // progress banner can be examined.
    f.simulator.deferred = {QStringLiteral("privacy")};
    f.row(S::location)->button(A::grant)->click();
    processEvents();
    ASSERT_NE(f.view->statusBanner(), nullptr);
    EXPECT_EQ(f.view->statusBanner()->kind(), StatusBannerKind::progress);
    EXPECT_EQ(f.status(), QStringLiteral("Grant Location for com.example.Notes…"));
    ASSERT_NE(f.view->cancelButton(), nullptr);
    EXPECT_FALSE(f.anyRowButtonEnabled());
    EXPECT_FALSE(f.view->resetAllButton()->isEnabled());
    // The model holds the task for as long as the change runs. It is checked again after the
    // cancel, when it must be gone.
    ASSERT_NE(f.model->task(), nullptr);

    // Calls the view directly because the buttons are disabled, and clicking a disabled button
    // does nothing. The count of one is the grant that is still pending.
    f.view->perform(A::revoke, S::photos); // a second row action does nothing
    EXPECT_EQ(f.simulator.count("privacy"), 1);

    // The held command is not completed, so the cancel alone must end the change, replace the
    // progress banner and enable the rows again.
    f.view->cancelButton()->click();
    processEvents();
    EXPECT_EQ(f.view->statusBanner()->kind(), StatusBannerKind::info);
    EXPECT_EQ(f.status(), QStringLiteral("Cancelled. The change may or may not have been applied."));
    EXPECT_TRUE(f.anyRowButtonEnabled());
    EXPECT_EQ(f.model->task(), nullptr);

    // Later privacy commands now finish at once, so a single round of events after a click is
    // enough to reach the result.
    f.simulator.deferred.clear();
    f.row(S::siri)->button(A::revoke)->click();
    processEvents();
    EXPECT_EQ(f.view->statusBanner()->kind(), StatusBannerKind::success);
    EXPECT_EQ(f.status(), QStringLiteral("Revoked Siri for com.example.Notes. Requests are denied without a prompt."));
    // Queued for the next privacy command only. The exit code and the error output both end up in
    // the message, the latter without its trailing newline.
    f.simulator.answers["privacy"].push_back(exitWith(2, {}, "Operation not permitted\n"));
    f.row(S::siri)->button(A::reset)->click();
    processEvents();
    EXPECT_EQ(f.view->statusBanner()->kind(), StatusBannerKind::failure);
    EXPECT_EQ(f.status(), QStringLiteral("simctl privacy failed (exit 2): Operation not permitted"));
}

TEST(PrivacyPanelTest, aPressedRowButtonLeavesThePanelScrolledWhereItWas)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    // Short enough that the rows no longer fit, which the next assertions confirm. If nothing
    // could scroll, the later checks would pass without testing anything.
    f.view->resize(380, 360);
    processEvents();
    QScrollBar* bar = f.view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel scrolls";
    ASSERT_EQ(bar->value(), 0);
    // Pressed with the mouse: the button takes the focus, then waits disabled with every other.
    QApplication::setActiveWindow(f.window.get());
    QAbstractButton* grant = f.row(S::location)->button(A::grant);
    // click() does not move the focus as a real press may, so it is set by hand. Disabling a
    // focused widget makes Qt pass the focus on, and a scroll area scrolls to the widget that
    // receives it. That is the jump this test guards against.
    grant->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(grant->hasFocus());
    f.simulator.deferred = {QStringLiteral("privacy")};
    grant->click();
    processEvents();
    ASSERT_NE(f.view->statusBanner(), nullptr);
    EXPECT_FALSE(grant->isEnabled());
    EXPECT_EQ(bar->value(), 0) << "while it runs";
    ASSERT_TRUE(f.simulator.completeNext(QStringLiteral("privacy")));
    // The banner is replaced as the change ends, so the condition allows for a moment without one
    // and waits for the success kind.
    ASSERT_TRUE(runEventsUntil([&] {
        return f.view->statusBanner() && f.view->statusBanner()->kind() == StatusBannerKind::success;
    }));
    // One more round lets pending layout and focus work finish before the scroll position is read
    // for the last time.
    processEvents();
    EXPECT_EQ(bar->value(), 0) << "when it is done";
}

// In a panel shorter than its rows, the progress of a change, its Cancel and its result show
// wherever the panel is scrolled, and the rows stay where the pointer found them.
TEST(PrivacyPanelTest, theProgressAndResultOfAChangeShowWhereverThePanelIsScrolled)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    f.view->resize(380, 640);
    processEvents();
    QScrollBar* bar = f.view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel scrolls";
    // Wholly inside the panel, and not behind its scrolled rows.
    const auto inSight = [&](const QWidget* widget) {
        // A missing or hidden widget counts as out of sight, so the checks below can pass a null
        // banner or Cancel button without crashing.
        if (!widget || !widget->isVisibleTo(f.view))
            return false;
        // Mapped into the view's coordinates, the same ones its viewport geometry uses, so the two
        // rectangles can be compared.
        const QRect shown(widget->mapTo(f.view, QPoint(0, 0)), widget->size());
        const QRect viewport = f.view->viewport()->geometry();
        const bool scrolledInView = f.view->widget()->isAncestorOf(widget) && viewport.contains(shown);
        // Two placements pass: scrolled content lying wholly inside the viewport, or a widget
        // beside the viewport that does not overlap it. A banner scrolled halfway out fails,
        // because the viewport does not contain it but still intersects it.
        return f.view->rect().contains(shown) && (scrolledInView || !viewport.intersects(shown));
    };
    const struct {
        const char* name;
        // A negative value stands for the end of the range, which is known only once the panel is
        // laid out.
        int scroll;
        S service;
    } cases[] = {
        {"scrolled to the top", 0, S::location},
        {"scrolled to the end", -1, S::siri},
    };
    // Both cases share one panel, so the second begins with the first one's success banner still
    // up. Checking for the progress kind in between keeps that old banner from satisfying the wait
    // for success.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.scroll < 0 ? bar->maximum() : c.scroll);
        // Read back from the bar, so the later comparison uses the position actually reached.
        const int scrolled = bar->value();
        f.simulator.deferred = {QStringLiteral("privacy")};
        f.row(c.service)->button(A::grant)->click();
        processEvents();
        ASSERT_NE(f.view->statusBanner(), nullptr);
        EXPECT_EQ(f.view->statusBanner()->kind(), StatusBannerKind::progress);
        EXPECT_TRUE(inSight(f.view->statusBanner())) << "the progress line";
        EXPECT_TRUE(inSight(f.view->cancelButton())) << "its Cancel";
        EXPECT_EQ(bar->value(), scrolled) << "the rows moved under the pointer";
        ASSERT_TRUE(f.simulator.completeNext(QStringLiteral("privacy")));
        ASSERT_TRUE(runEventsUntil(
            [&] { return f.view->statusBanner() && f.view->statusBanner()->kind() == StatusBannerKind::success; }));
        processEvents();
        // Checked again because the result may differ in size from the progress line, and must be
        // in sight without scrolling too.
        EXPECT_TRUE(inSight(f.view->statusBanner())) << "the result";
    }
}

TEST(PrivacyPanelTest, resetAllAsksFirstAndNamesItsTarget)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    f.view->resetAllButton()->click();
    processEvents();
    ASSERT_NE(f.view->resetConfirmation(), nullptr);
    EXPECT_EQ(f.view->resetConfirmation()->text(), QStringLiteral("Reset all permissions for com.example.Notes?"));
    // The name appears twice, once as the app's name and once as the identifier in parentheses,
    // because this app has no display name and falls back to its bundle identifier.
    EXPECT_EQ(f.view->resetConfirmation()->informativeText(),
              QStringLiteral("Resets every privacy permission for com.example.Notes (com.example.Notes) on iPhone 15. "
                             "Other apps and simulators are not affected. com.example.Notes will ask again the next "
                             "time it needs access."));
    EXPECT_EQ(f.view->resetConfirmation()->buttonRole(f.confirmationButton("Reset All Permissions")),
              QMessageBox::DestructiveRole);
    // Cancelling must leave nothing behind: no pending reset, no simctl command and no banner.
    f.confirmationButton("Cancel")->click();
    processEvents();
    EXPECT_EQ(f.model->pendingReset(), std::nullopt);
    EXPECT_EQ(f.simulator.count("privacy"), 0);
    EXPECT_EQ(f.view->statusBanner(), nullptr);

    // Asking again after a cancel opens a new confirmation, and this time the destructive button
    // runs the reset for the app and simulator it named.
    f.view->resetAllButton()->click();
    processEvents();
    f.confirmationButton("Reset All Permissions")->click();
    processEvents();
    EXPECT_EQ(f.model->pendingReset(), std::nullopt);
    EXPECT_EQ(f.simulator.lastArguments(), QStringList({"simctl", "privacy", phoneUDID, "reset", "all", notesApp}));
    EXPECT_EQ(f.status(),
              QStringLiteral("Reset all permissions for com.example.Notes. It will ask again on next use."));
}

TEST(PrivacyPanelTest, returnPressesCancelUntilTabReachesTheDestructiveButton)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    // The shared helper gets the button text to look for, a way to open the dialog and a way to
    // tell whether the reset ran. The number of privacy commands answers the last question.
    expectReturnPressesTheFocusedButton({
        {.name = "Reset all permissions?",
         .destructive = "Reset All Permissions",
         .open =
             [&](const auto& whileShown) {
                 f.view->resetAllButton()->click();
                 processEvents();
                 // The helper's callback runs only if a confirmation is really open, so the box it
                 // receives is never null.
                 if (QMessageBox* box = f.view->resetConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 return f.simulator.count("privacy") != 0;
             }},
    });
    EXPECT_EQ(f.model->pendingReset(), std::nullopt);
}

TEST(PrivacyPanelTest, theConfirmationActsOnTheTargetItNamed)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    f.view->resetAllButton()->click();
    processEvents();
    // The new selection is itself a valid target, so the dialog stays open. Losing the target
    // altogether closes it, as the next test shows.
    f.selection->selectApp(shopApp); // while the dialog is open
    processEvents();
    ASSERT_NE(f.view->resetConfirmation(), nullptr);
    f.confirmationButton("Reset All Permissions")->click();
    processEvents();
    // The reset is refused because the confirmed target is no longer the current one. Neither
    // Notes nor the newly selected app is touched.
    EXPECT_EQ(f.simulator.count("privacy"), 0);
    EXPECT_EQ(f.view->statusBanner(), nullptr) << "no outcome for the newly selected app";
    // The refusal was recorded for Notes, so its message appears only when Notes is selected
    // again.
    f.selection->selectApp(notesApp);
    processEvents();
    EXPECT_EQ(f.status(), QStringLiteral("The selection changed. Nothing was reset."));
}

TEST(PrivacyPanelTest, leavingThePanelOrLosingTheTargetClosesTheConfirmation)
{
    PrivacyPanelFixture f;
    f.launchWithTarget();
    f.show();
    f.view->resetAllButton()->click();
    processEvents();
    ASSERT_TRUE(f.model->pendingReset());
    // Hiding the panel counts as leaving it: the pending reset is dropped and the dialog closes
    // without a button being pressed.
    f.view->hide();
    processEvents();
    EXPECT_EQ(f.model->pendingReset(), std::nullopt);
    EXPECT_EQ(f.view->resetConfirmation(), nullptr);

    f.view->show();
    processEvents();
    f.view->resetAllButton()->click();
    processEvents();
    ASSERT_NE(f.view->resetConfirmation(), nullptr);
    // The second way out: the device goes down while the question is open. The refresh makes the
    // model notice, and no target remains for the pending reset to match.
    f.shutDown(phoneUDID);
    f.refreshDevices();
    processEvents();
    EXPECT_EQ(f.model->pendingReset(), std::nullopt);
    EXPECT_EQ(f.view->resetConfirmation(), nullptr);
    // Covers both halves of the test, since closing the dialog either way must never run the
    // reset.
    EXPECT_EQ(f.simulator.count("privacy"), 0);
}

} // namespace
} // namespace quorvel::test
