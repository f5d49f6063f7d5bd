// The Open URL panel, its lists and the favourite sheet, offscreen, over the real model and shared
// selection and a scripted simctl: what a person sees and what each control does.
#include "ConfirmationTestSupport.h"
#include "DeepLinkTestSupport.h"

#include "tools/deep-links/DeepLinkFavoriteRow.h"
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "tools/deep-links/DeepLinkRecentRow.h"
#include "tools/deep-links/FavoriteEditSheet.h"

#include "ui-kit/ElidedLabel.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Everything the panel waits for here is in-process: the scripted simctl answers at once or
// through posted events, and Info.plist files are read on the main thread. A few turns of the
// event loop deliver it all; nothing needs a deadline.
void settle()
{
    // An event handled in one pass can post another, so a chain of posted events needs several
    // passes to finish. Commands a test has put in simctl.deferred are not released here; those
    // wait for completeNext.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Matches the whole title exactly. ADD_FAILURE marks the test as failed but lets it run on, so a
// missing title reaches the caller as a null pointer.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Flattens a menu into strings so that one comparison covers order, wording, separators and the
// tick. A scheme menu with shop chosen reads "shop [checked]", "https  (web scheme)".
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        QString text = action->isSeparator() ? QStringLiteral("--") : action->text();
        // The tick is read from the symbolName property that the menu sets on its action, not from
        // QAction::isChecked.
        if (action->property("symbolName").toString() == QLatin1String("checkmark"))
            text += QStringLiteral(" [checked]");
        texts << text;
    }
    return texts;
}

// For the scheme menu, whose entries are plain QActions. The list rows are searched through their
// own menuItem method instead.
QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

// Member order matters: the view is given references to both the model and the pasteboard. Members
// are destroyed in reverse order and before base classes, so the view goes first, then the
// pasteboard, then whatever ModelFixture holds.
struct Panel : ModelFixture, ::testing::Test {
    FakePasteboard pasteboard;
    std::unique_ptr<DeepLinkLauncherView> view;

    // Puts three apps on the phone: one with a single scheme, one with a custom and a web scheme,
    // one with none. No simulator or app is chosen and no view exists yet, so a test can decide
    // what happens before the panel is built.
    void SetUp() override
    {
        install(phoneUDID, notes, {{"notes"}}, QStringLiteral("Notes"));
        install(phoneUDID, shop, {{"shop"}, {"https"}}, QStringLiteral("Shop"));
        install(phoneUDID, plain, {}, QStringLiteral("Plain"));
        start();
    }

    // Kept out of SetUp so that a test can first choose a simulator, seed favourites or rewrite an
    // Info.plist and then see how the panel starts from that state.
    void show()
    {
        view = std::make_unique<DeepLinkLauncherView>(*model, pasteboard);
        view->resize(340, 700);
        view->show();
        settle();
    }

    // Replaces the field's text through key events rather than setText, so the line edit treats it
    // as editing by the user. Selecting everything first makes the first character overwrite the
    // old text.
    void type(const QString& text)
    {
        QLineEdit* field = view->urlField();
        field->selectAll();
        for (const QChar c : text) {
            // The key code is 0 because the line edit inserts the event's text, whatever the key.
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
        }
        // With an empty string the loop sends nothing and the old text is still selected, so one
        // Backspace is needed to delete it.
        if (text.isEmpty()) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &erase);
        }
        settle();
    }

    // Delivers the key straight to the field. Such an event does not pass through Qt's shortcut
    // handling, so Ctrl+Return sent here tests what the field does with it and never fires the
    // QShortcut.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view->urlField(), &event);
        settle();
    }

    QString result() const
    {
        QLabel* label = view->resultLabel();
        return label ? label->text() : QStringLiteral("(none)");
    }

    QStringList recentRows() const
    {
        QStringList rows;
        for (DeepLinkRecentRow* row : view->recentRows())
            rows << row->urlLabel()->text();
        return rows;
    }

    QStringList favoriteRows() const
    {
        QStringList rows;
        for (DeepLinkFavoriteRow* row : view->favoriteRows())
            rows << row->firstLine()->text() + (row->secondLine() ? " / " + row->secondLine()->text() : QString());
        return rows;
    }

    // Runs a whole open, so openurl must not be deferred when this is called. The URL stays in the
    // field afterwards. The assertion returns from this helper alone, so on failure the calling
    // test still continues.
    void openFromField(const QString& url)
    {
        type(url);
        view->openButton()->click();
        settle();
        ASSERT_FALSE(model->state().is<DeepLinkOpenState::Opening>());
    }
};

// MARK: the URL field and its buttons

TEST_F(Panel, AnEmptyFieldDisablesEveryButtonButReturnStillReports)
{
    choose(phoneUDID);
    show();
    EXPECT_EQ(view->urlField()->placeholderText(), "myapp://score/123");
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_FALSE(view->openShortcut()->isEnabled());
    EXPECT_FALSE(view->favoriteButton()->isEnabled());
    EXPECT_FALSE(view->copyButton()->isEnabled());
    EXPECT_EQ(result(), "(none)");

    // Return does not depend on the Open button being enabled. It still asks for an open, and the
    // refusal comes back as a message that says what is missing.
    press(Qt::Key_Return);
    EXPECT_EQ(result(), "Enter a URL first.");
    EXPECT_EQ(view->resultSymbol(), "exclamationmark.triangle.fill");

    type("   ");
    EXPECT_FALSE(view->copyButton()->isEnabled()) << "blank is empty";
}

TEST_F(Panel, AValidURLWithoutASimulatorCanBeKeptButNotOpened)
{
    // The buttons have different conditions. Copy needs text that is not blank, Favorite needs a
    // valid URL, and Open needs a simulator as well. That is why "not a url" below turns Favorite
    // off and leaves Copy on.
    show();
    type("myapp://x");
    EXPECT_EQ(model->urlInput(), "myapp://x");
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_FALSE(view->openShortcut()->isEnabled());
    EXPECT_TRUE(view->favoriteButton()->isEnabled());
    EXPECT_TRUE(view->copyButton()->isEnabled());

    // Ctrl+Return is the shortcut's, which is off: the field does not take it as Return.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(result(), "(none)");
    // The same key without the modifier does report, which shows that the silence just before came
    // from Ctrl and not from a field that ignores Return.
    press(Qt::Key_Return);
    EXPECT_EQ(result(), "Select a simulator first.");

    type("not a url");
    EXPECT_FALSE(view->favoriteButton()->isEnabled());
    EXPECT_TRUE(view->copyButton()->isEnabled());
}

TEST_F(Panel, CopyTakesTheTrimmedURLWhileFavoriteKeepsItAsTyped)
{
    show();
    type("  myapp://x  ");
    view->copyButton()->click();
    EXPECT_EQ(pasteboard.text, "myapp://x");

    view->favoriteButton()->click();
    settle();
    ASSERT_TRUE(view->favoriteSheetTarget());
    // The sheet's identity is "add-" followed by the URL exactly as typed, blanks included.
    // Trimming is left to the sheet's Save.
    EXPECT_EQ(view->favoriteSheetTarget()->id(), "add-  myapp://x  ");
    ASSERT_NE(view->favoriteSheet(), nullptr);
    EXPECT_EQ(view->favoriteSheet()->titleLabel()->text(), "Add Favorite");
    EXPECT_EQ(view->favoriteSheet()->urlField()->text(), "  myapp://x  ");
    EXPECT_EQ(view->favoriteSheet()->labelField()->text(), "");
}

TEST_F(Panel, WhileAnOpenRunsTheOpenButtonShowsProgressOnEverySimulator)
{
    choose(phoneUDID);
    show();
    // Holds the openurl command back until completeNext, which keeps the model in its opening
    // state long enough to look at the panel.
    simctl.deferred.insert("openurl");
    type("myapp://x");
    ASSERT_TRUE(view->openShortcut()->isEnabled());
    EXPECT_EQ(view->openShortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The signal is emitted directly because the tests send keys to the field, which would not set
    // off a shortcut.
    emit view->openShortcut()->activated();
    settle();
    EXPECT_NE(view->openProgress(), nullptr);
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_FALSE(view->openShortcut()->isEnabled());
    EXPECT_EQ(result(), QStringLiteral("Opening") + QChar(0x2026));

    // The result line belongs to the simulator the open was started on, so the tablet shows none.
    // The button and its progress follow the one running open, whichever simulator is selected.
    choose(tabletUDID);
    settle();
    EXPECT_EQ(result(), "(none)");
    EXPECT_NE(view->openProgress(), nullptr) << "the button follows the raw state";
    EXPECT_FALSE(view->openButton()->isEnabled());

    // The open finishes while the tablet is selected, so its outcome stays hidden there and
    // appears once the phone is chosen again.
    ASSERT_TRUE(simctl.completeNext("openurl"));
    settle();
    EXPECT_EQ(view->openProgress(), nullptr);
    EXPECT_TRUE(view->openButton()->isEnabled());
    EXPECT_EQ(result(), "(none)");
    choose(phoneUDID);
    settle();
    EXPECT_EQ(result(), "URL sent to iPhone 15 Pro");
    EXPECT_EQ(view->resultSymbol(), "checkmark.circle.fill");
}

TEST_F(Panel, CtrlLFocusesTheField)
{
    show();
    // Focus is moved off the field first, so that finding it there later proves the shortcut's
    // handler moved it.
    view->openButton()->setFocus();
    EXPECT_EQ(view->focusShortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_TRUE(view->focusShortcut()->isEnabled());
    emit view->focusShortcut()->activated();
    // focusWidget tells which child of the view was last given focus, even when the window itself
    // is not active, as can happen offscreen. hasFocus would depend on the active window.
    EXPECT_EQ(view->focusWidget(), view->urlField());
}

// MARK: the URL Scheme section

TEST_F(Panel, TheSchemeSectionFollowsTheSelectedApp)
{
    show();
    ASSERT_NE(view->schemeMessage(), nullptr);
    EXPECT_EQ(view->schemeMessage()->text(), "Select an app to discover its URL schemes, or enter a full URL below.");

    // Must be set before the app is chosen, because choosing it starts the read. Otherwise settle
    // would deliver the answer and the loading label would already be gone.
    simctl.deferred.insert("get_app_container");
    choose(phoneUDID);
    chooseApp(shop);
    settle();
    ASSERT_NE(view->schemeLoadingLabel(), nullptr);
    EXPECT_EQ(view->schemeLoadingLabel()->text(), QStringLiteral("Reading URL schemes") + QChar(0x2026));
    // Clearing the set lets later lookups answer at once, such as the one for Plain below. The
    // lookup already held back still has to be released by completeNext.
    simctl.deferred.clear();
    ASSERT_TRUE(simctl.completeNext("get_app_container"));
    settle();

    ASSERT_NE(view->schemeMenuButton(), nullptr);
    EXPECT_EQ(view->schemeTitleLabel()->text(), "shop");
    // With neither a URL name nor a web scheme to show, the detail line holds a single space, not
    // an empty string.
    EXPECT_EQ(view->schemeDetailLabel()->text(), " ");
    EXPECT_EQ(menuTexts(view->schemeMenu()), (QStringList{"shop [checked]", "https  (web scheme)"}));
    EXPECT_EQ(view->urlField()->text(), "shop://");

    menuItem(view->schemeMenu(), "https  (web scheme)")->trigger();
    settle();
    EXPECT_EQ(view->schemeTitleLabel()->text(), "https");
    EXPECT_EQ(view->schemeDetailLabel()->text(), "Web scheme");
    EXPECT_EQ(menuTexts(view->schemeMenu()), (QStringList{"shop", "https  (web scheme) [checked]"}));
    EXPECT_EQ(view->urlField()->text(), "https://");

    chooseApp(plain);
    settle();
    ASSERT_NE(view->schemeMessage(), nullptr);
    EXPECT_EQ(view->schemeMessage()->text(), "Plain declares no custom URL schemes. Enter a full URL below.");
}

TEST_F(Panel, TheDetailLineShowsTheURLNameAndWhetherItIsAWebScheme)
{
    // One URL type with two schemes, so both share the name com.example.links. The plist has to be
    // written before the app is chosen, since that is when it is read.
    PlistDictionary named;
    named.insert("CFBundleURLName", PlistValue(QStringLiteral("com.example.links")));
    named.insert("CFBundleURLSchemes",
                 PlistValue(PlistArray{PlistValue(QStringLiteral("links")), PlistValue(QStringLiteral("http"))}));
    PlistDictionary root;
    root.insert("CFBundleURLTypes", PlistValue(PlistArray{PlistValue(std::move(named))}));
    simctl.writeInfoPlist(phoneUDID, shop, *writeXmlPropertyList(PlistValue(std::move(root))));
    choose(phoneUDID);
    show();
    chooseApp(shop);
    settle();
    ASSERT_NE(view->schemeMenu(), nullptr);
    EXPECT_EQ(view->schemeDetailLabel()->text(), "com.example.links");
    menuItem(view->schemeMenu(), "http  (web scheme)")->trigger();
    settle();
    // For a web scheme that also has a name, the two parts are joined by a middle dot. For "links"
    // the name stands alone.
    EXPECT_EQ(view->schemeDetailLabel()->text(), QStringLiteral("com.example.links \u00B7 Web scheme"));
}

TEST_F(Panel, AFailedSchemeReadOffersARetryAndTheFieldStaysUsable)
{
    choose(phoneUDID);
    show();
    // Queues a single failing answer. The lookup started by choosing the app uses it up, so the
    // retry further down gets the normal reply and succeeds.
    simctl.answers["get_app_container"].push_back(exitWith(1, {}, "something broke"));
    chooseApp(notes);
    settle();
    ASSERT_NE(view->schemeMessage(), nullptr);
    EXPECT_EQ(view->schemeMessage()->text(), "Couldn't locate the app on the simulator.") << "never the reason";
    ASSERT_NE(view->schemeRetryButton(), nullptr);
    EXPECT_EQ(view->schemeRetryButton()->accessibleName(), "Retry reading URL schemes");
    type("myapp://still/works");
    EXPECT_TRUE(view->openButton()->isEnabled());

    view->schemeRetryButton()->click();
    settle();
    ASSERT_NE(view->schemeMenuButton(), nullptr);
    EXPECT_EQ(view->schemeTitleLabel()->text(), "notes");
    EXPECT_EQ(view->urlField()->text(), "myapp://still/works");
}

// MARK: the lists

TEST_F(Panel, RecentsAppearAfterAnOpenAndGoWithTheirLastRow)
{
    choose(phoneUDID);
    show();
    ASSERT_NE(view->noRecentsLabel(), nullptr);
    EXPECT_EQ(view->noRecentsLabel()->text(), "No recent URLs");
    EXPECT_EQ(view->clearRecentsButton(), nullptr);
    ASSERT_NE(view->noFavoritesLabel(), nullptr);
    EXPECT_EQ(view->noFavoritesLabel()->text(), "No favorites yet");

    openFromField("myapp://one");
    openFromField("myapp://two");
    ASSERT_EQ(recentRows(), (QStringList{"myapp://two", "myapp://one"}));
    EXPECT_EQ(view->noRecentsLabel(), nullptr);
    ASSERT_NE(view->clearRecentsButton(), nullptr);
    DeepLinkRecentRow* row = view->recentRows().first();
    // Written at the open, a moment ago: a second or so on a busy machine.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ sec\\. ago$")).match(row->timeLabel()->text()).hasMatch())
        << row->timeLabel()->text().toStdString();
    EXPECT_EQ(row->openButton()->toolTip(), "Open");
    EXPECT_EQ(row->moreButton()->toolTip(), "More");
    QStringList items;
    for (QAction* action : row->moreMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(items, (QStringList{"Edit", "Copy URL", "Add to Favorites", "--", "Remove"}));

    // Opening an older entry moves it to the top; a failed open changes nothing.
    view->recentRows().last()->openButton()->click();
    settle();
    EXPECT_EQ(recentRows(), (QStringList{"myapp://one", "myapp://two"}));
    simctl.answers["openurl"].push_back(exitWith(115));
    view->recentRows().last()->openButton()->click();
    settle();
    EXPECT_EQ(recentRows(), (QStringList{"myapp://one", "myapp://two"}));
    EXPECT_EQ(view->urlField()->text(), "myapp://two");

    // There is no settle between the two removals, so the list must be up to date as soon as the
    // first trigger returns. The second call then finds the remaining row at the top.
    view->recentRows().first()->menuItem("Remove")->trigger();
    view->recentRows().first()->menuItem("Remove")->trigger();
    settle();
    EXPECT_TRUE(recentRows().isEmpty());
    EXPECT_NE(view->noRecentsLabel(), nullptr);
    EXPECT_EQ(view->clearRecentsButton(), nullptr);
}

TEST_F(Panel, RowActionsEditCopyAndFavoriteTheirOwnURL)
{
    choose(phoneUDID);
    show();
    openFromField("myapp://row");
    // The field now differs from the row and focus is elsewhere. Copy and Edit can pass only by
    // using the row's own URL, and Edit has to bring focus back to the field.
    type("something else");
    view->openButton()->setFocus();

    ASSERT_EQ(view->recentRows().size(), 1);
    DeepLinkRecentRow* row = view->recentRows().first();
    row->menuItem("Copy URL")->trigger();
    EXPECT_EQ(pasteboard.text, "myapp://row");
    row->menuItem("Edit")->trigger();
    settle();
    EXPECT_EQ(view->urlField()->text(), "myapp://row");
    EXPECT_EQ(view->focusWidget(), view->urlField());
    EXPECT_EQ(simctl.count("openurl"), 1) << "Edit opens nothing";

    // The row is looked up again rather than reused, so the test does not rely on the old widget
    // surviving the edit.
    view->recentRows().first()->menuItem("Add to Favorites")->trigger();
    settle();
    ASSERT_NE(view->favoriteSheet(), nullptr);
    EXPECT_EQ(view->favoriteSheet()->urlField()->text(), "myapp://row");
}

TEST_F(Panel, ARowsOpenDuringARunningOpenOnlyFillsTheField)
{
    choose(phoneUDID);
    show();
    openFromField("myapp://older");
    simctl.deferred.insert("openurl");
    type("myapp://running");
    view->openButton()->click();
    settle();
    // The first open made one openurl call and the running one made the second. Clicking the older
    // row now puts its URL in the field, and the count stays at 2.
    view->recentRows().first()->openButton()->click();
    settle();
    EXPECT_EQ(view->urlField()->text(), "myapp://older");
    EXPECT_EQ(simctl.count("openurl"), 2);
    ASSERT_TRUE(simctl.completeNext("openurl"));
    settle();
    EXPECT_EQ(recentRows(), (QStringList{"myapp://running", "myapp://older"}));
}

TEST_F(Panel, FavoritesShowTheirLabelAboveTheURLAndOpenWithoutMoving)
{
    ASSERT_TRUE(model->favoriteStore().add("myapp://plain", std::nullopt));
    ASSERT_TRUE(model->favoriteStore().add("myapp://named", QStringLiteral("Named")));
    // The favourites are added straight to the store, so the reloaded list is handed to the model
    // for the panel to show it.
    model->setFavorites(model->favoriteStore().load());
    choose(phoneUDID);
    show();
    EXPECT_EQ(favoriteRows(), (QStringList{"myapp://plain", "Named / myapp://named"}));
    EXPECT_EQ(view->favoriteRows().first()->openButton()->property("symbolName"), "star.fill");
    QStringList items;
    for (QAction* action : view->favoriteRows().first()->moreMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(items, (QStringList{"Edit", "Copy URL", "--", "Remove"}));

    view->favoriteRows().last()->openButton()->click();
    settle();
    // Opening a favourite records it in the recents but leaves the favourites in their stored
    // order. Removing a favourite, below, leaves the recents alone in turn.
    EXPECT_EQ(recentRows(), QStringList{"myapp://named"});
    EXPECT_EQ(favoriteRows(), (QStringList{"myapp://plain", "Named / myapp://named"}));

    view->favoriteRows().first()->menuItem("Remove")->trigger();
    settle();
    EXPECT_EQ(favoriteRows(), QStringList{"Named / myapp://named"});
    EXPECT_EQ(recentRows(), QStringList{"myapp://named"});
}

// MARK: the dialogs

TEST_F(Panel, ClearingRecentsAsksFirstAndRemovesTheKey)
{
    choose(phoneUDID);
    show();
    openFromField("myapp://one");
    ASSERT_TRUE(model->favoriteStore().add("myapp://fav", std::nullopt));
    // A favourite is present during the clearing so that the test can check the promise made in
    // the dialog's informative text.
    model->setFavorites(model->favoriteStore().load());

    view->clearRecentsButton()->click();
    settle();
    QMessageBox* box = view->clearRecentsConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Clear all recent URLs?");
    EXPECT_EQ(box->informativeText(), "Favorites aren't affected.");
    EXPECT_EQ(box->buttonRole(buttonTitled(box, "Clear Recent URLs")), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->buttonRole(buttonTitled(box, "Cancel")), QMessageBox::RejectRole);
    buttonTitled(box, "Cancel")->click();
    settle();
    EXPECT_EQ(view->clearRecentsConfirmation(), nullptr);
    EXPECT_FALSE(view->showsClearRecentsConfirmation());
    EXPECT_EQ(recentRows(), QStringList{"myapp://one"});
    EXPECT_TRUE(defaults->contains(DeepLinkHistoryStore::key()));

    view->clearRecentsButton()->click();
    settle();
    ASSERT_NE(view->clearRecentsConfirmation(), nullptr);
    buttonTitled(view->clearRecentsConfirmation(), "Clear Recent URLs")->click();
    settle();
    EXPECT_EQ(view->clearRecentsConfirmation(), nullptr);
    EXPECT_TRUE(recentRows().isEmpty());
    // Clearing removes the key itself. Storing an empty list would also leave no rows, but
    // contains would still be true.
    EXPECT_FALSE(defaults->contains(DeepLinkHistoryStore::key()));
    EXPECT_EQ(favoriteRows(), QStringList{"myapp://fav"});
}

TEST_F(Panel, ReturnPressesCancelUntilTabReachesTheDestructiveButton)
{
    choose(phoneUDID);
    show();
    openFromField("myapp://one");
    // The case describes one dialog to the shared check: open brings it up and passes the box to
    // the callback, and acted reports whether the destructive action has happened, judged by the
    // recents no longer being the single URL.
    expectReturnPressesTheFocusedButton({
        {.name = "Clear all recent URLs?",
         .destructive = "Clear Recent URLs",
         .open =
             [&](const auto& whileShown) {
                 view->clearRecentsButton()->click();
                 settle();
                 if (QMessageBox* box = view->clearRecentsConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 return recentRows() != QStringList{"myapp://one"};
             }},
    });
    // Return on the focused Clear Recent URLs cleared them.
    EXPECT_FALSE(defaults->contains(DeepLinkHistoryStore::key()));
}

TEST_F(Panel, ARefusedCopyShowsTheErrorAlertEachTime)
{
    show();
    pasteboard.refuses = true;
    type("myapp://x");
    // Two rounds, because the second raises an error equal to the first. Pressing OK sets the
    // model's error back to nullopt, so the next refusal starts from a clean state and gets its
    // own alert.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        view->copyButton()->click();
        settle();
        QMessageBox* alert = view->errorAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle(), "Error");
        EXPECT_EQ(alert->informativeText(), "Couldn't copy the URL to the clipboard.");
        EXPECT_EQ(model->operationError(), DeepLinkError(DeepLinkError::ClipboardFailed{}));
        buttonTitled(alert, "OK")->click();
        settle();
        EXPECT_EQ(view->errorAlert(), nullptr);
        EXPECT_EQ(model->operationError(), std::nullopt);
    }
    EXPECT_EQ(result(), "(none)") << "the alert, not the result line";
}

// MARK: the favourite sheet

TEST_F(Panel, AddingChecksTheURLThenRefusesADuplicate)
{
    ASSERT_TRUE(model->favoriteStore().add("myapp://x", std::nullopt));
    model->setFavorites(model->favoriteStore().load());
    show();
    view->setFavoriteSheetTarget(FavoriteSheetTarget::Add{""});
    settle();
    FavoriteEditSheet* sheet = view->favoriteSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->labelField()->placeholderText(), "Label (optional)");
    EXPECT_EQ(sheet->urlField()->placeholderText(), "URL");
    EXPECT_EQ(sheet->width(), 300);
    // isVisibleTo asks whether the label would show if the sheet did, so the answer does not
    // depend on the sheet itself being on screen.
    EXPECT_FALSE(sheet->errorLabel()->isVisibleTo(sheet));

    // Each row is stopped for a different reason: nothing entered, no scheme, a blank inside the
    // URL, and a duplicate. The last has blanks around it, which shows that the comparison with
    // stored favourites uses the trimmed URL.
    const std::vector<std::pair<QString, QString>> rows{
        {"", "Enter a URL first."},
        {"score/123", "The URL needs a scheme, like myapp:// or https://."},
        {"myapp://a b", "That doesn't look like a valid URL."},
        {"  myapp://x ", "That URL is already a favorite."},
    };
    for (const auto& [url, message] : rows) {
        SCOPED_TRACE(url.toStdString());
        sheet->urlField()->setText(url);
        sheet->saveButton()->click();
        settle();
        ASSERT_EQ(view->favoriteSheet(), sheet) << "the sheet stays open";
        EXPECT_EQ(sheet->errorLabel()->text(), message);
        EXPECT_TRUE(sheet->errorLabel()->isVisibleTo(sheet));
    }
    sheet->urlField()->setText("myapp://other");
    EXPECT_EQ(sheet->errorLabel()->text(), "That URL is already a favorite.") << "typing keeps the message";

    sheet->urlField()->setText("  myapp://X  ");
    sheet->labelField()->setText("  Big X ");
    sheet->saveButton()->click();
    settle();
    EXPECT_EQ(view->favoriteSheet(), nullptr);
    EXPECT_FALSE(view->favoriteSheetTarget());
    EXPECT_EQ(favoriteRows(), (QStringList{"myapp://x", "Big X / myapp://X"}));
}

TEST_F(Panel, EditingStoresTheLabelEvenWhenTheNewURLIsRefused)
{
    ASSERT_TRUE(model->favoriteStore().add("myapp://a", QStringLiteral("A")));
    ASSERT_TRUE(model->favoriteStore().add("myapp://b", std::nullopt));
    model->setFavorites(model->favoriteStore().load());
    show();
    ASSERT_EQ(view->favoriteRows().size(), 2);
    view->favoriteRows().first()->menuItem("Edit")->trigger();
    settle();
    FavoriteEditSheet* sheet = view->favoriteSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Edit Favorite");
    // An edit is identified by the favourite's UUID, in upper case and without braces, so the
    // identity does not change when its label or URL does.
    EXPECT_EQ(view->favoriteSheetTarget()->id(),
              "edit-" + model->favorites().first().id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(sheet->labelField()->text(), "A");
    EXPECT_EQ(sheet->urlField()->text(), "myapp://a");

    // Save stores the label before the URL is judged. The URL clashes with the second favourite
    // and is refused, so the sheet stays open while the list already shows "Renamed" with the old
    // URL.
    sheet->labelField()->setText("Renamed");
    sheet->urlField()->setText("myapp://b");
    sheet->saveButton()->click();
    settle();
    EXPECT_EQ(view->favoriteSheet(), sheet);
    EXPECT_EQ(sheet->errorLabel()->text(), "That URL is already a favorite.");
    EXPECT_EQ(favoriteRows(), (QStringList{"Renamed / myapp://a", "myapp://b"})) << "the list behind the sheet";

    // Only surrounding blanks changed: the label is stored and the sheet closes.
    sheet->labelField()->setText("   ");
    // Trimmed, this is the favourite's own URL, which does not count as a duplicate of itself. The
    // blank label counts as none, so the row goes back to a single line.
    sheet->urlField()->setText(" myapp://a ");
    sheet->saveButton()->click();
    settle();
    EXPECT_EQ(view->favoriteSheet(), nullptr);
    EXPECT_EQ(favoriteRows(), (QStringList{"myapp://a", "myapp://b"}));
}

TEST_F(Panel, TheSheetIsKeyedByItsTargetAndCancelStoresNothing)
{
    show();
    view->setFavoriteSheetTarget(FavoriteSheetTarget::Add{"myapp://one"});
    settle();
    FavoriteEditSheet* first = view->favoriteSheet();
    ASSERT_NE(first, nullptr);
    first->labelField()->setText("typed");
    view->setFavoriteSheetTarget(FavoriteSheetTarget::Add{"myapp://one"});
    settle();
    EXPECT_EQ(view->favoriteSheet(), first) << "the same identity keeps the sheet";
    EXPECT_EQ(first->labelField()->text(), "typed");

    view->setFavoriteSheetTarget(FavoriteSheetTarget::Add{"myapp://two"});
    settle();
    ASSERT_NE(view->favoriteSheet(), nullptr);
    // The old pointer is used here for comparison alone; it must not be dereferenced once the
    // sheet has been replaced.
    EXPECT_NE(view->favoriteSheet(), first);
    EXPECT_EQ(view->favoriteSheet()->urlField()->text(), "myapp://two");
    EXPECT_TRUE(view->favoriteSheetTarget());

    view->favoriteSheet()->cancelButton()->click();
    settle();
    EXPECT_EQ(view->favoriteSheet(), nullptr);
    EXPECT_FALSE(view->favoriteSheetTarget());
    EXPECT_TRUE(model->favorites().isEmpty());
    // The key is absent, so cancelling did not write even an empty list.
    EXPECT_FALSE(defaults->contains(DeepLinkFavoriteStore::key()));
}

} // namespace
