// The Push Notifications panel, offscreen, over the real model and a scripted simctl.
#include "ConfirmationTestSupport.h"
#include "PushPrivacyTestSupport.h"

#include "tools/push-privacy/PushPreset.h"
#include "tools/push-privacy/PushSenderView.h"
#include "tools/push-privacy/RelativeTimeText.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

namespace quorvel::test {
namespace {

// Shows the real Push view over the fixture's model and checks what a user would see and press. A
// test first launches, so that the model exists, then calls show(), and from there acts through
// the widgets or through the model. Model changes reach the widgets by signals, and
// processEvents() lets queued work finish before labels and buttons are read. The helpers reduce
// the validity line, the status line and the confirmation box to plain text or a button, so that
// the tests can compare them directly.
struct PanelFixture : PushModelFixture {
    std::unique_ptr<PushSenderView> view;

    // Needs launch() first, because the model is dereferenced here. Recents and state that the
    // model already has must appear in the new view without a further signal.
    void show()
    {
        view = std::make_unique<PushSenderView>(*model);
        view->resize(360, 900);
        view->show();
        processEvents();
    }
    // The view holds on to the model, which the base destructor resets, so the view has to go
    // first.
    ~PanelFixture() override { view.reset(); }

    // Replaces the whole text in one step, so the model sees one edit, not one for each character.
    void type(const QString& text)
    {
        view->editor()->setPlainText(text);
        processEvents();
    }
    QString validity() const { return view->validityLabel()->text(); }
    // A hidden line reads as an empty string, whatever text its label still holds, so comparing
    // with QString() means that no status is shown.
    QString status() const { return view->statusLine()->isVisible() ? view->statusLabel()->text() : QString(); }
    // Finds a button by its visible text and gives nullptr when none matches. The confirmation
    // must be open, since clearConfirmation() is dereferenced unchecked.
    QAbstractButton* confirmationButton(const QString& text) const
    {
        for (QAbstractButton* button : view->clearConfirmation()->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
};

TEST(PushSenderPanelTest, theValidityLineFollowsTheTextAsItIsTyped)
{
    PanelFixture f;
    f.launch();
    f.show();
    EXPECT_EQ(f.view->editor()->toPlainText(), payloadTemplate(PushPreset::basicAlert));
    EXPECT_EQ(f.view->editor()->accessibleName(), QStringLiteral("Notification JSON payload"));
    EXPECT_EQ(f.validity(), QStringLiteral("Valid JSON"));
    EXPECT_EQ(f.view->validitySymbol()->property("symbol").toString(), QStringLiteral("checkmark.circle"));
    // Valid, but no booted simulator chosen: Format yes, Send no.
    EXPECT_TRUE(f.view->formatButton()->isEnabled());
    EXPECT_FALSE(f.view->sendButton()->isEnabled());

    f.type(QString());
    EXPECT_EQ(f.model->payloadInput(), QString()) << "every keystroke reaches the model";
    EXPECT_EQ(f.validity(), QStringLiteral("Enter a JSON payload."));
    EXPECT_EQ(f.view->validitySymbol()->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));
    // The warning colour is worked out from the view's own palette, so the check holds in a light
    // or a dark theme.
    EXPECT_EQ(f.view->validityLabel()->palette().color(QPalette::WindowText),
              Theme::color(NamedColor::orange, f.view->palette()));
    EXPECT_FALSE(f.view->formatButton()->isEnabled());
    EXPECT_FALSE(f.view->sendButton()->isEnabled());

    // This parses as JSON, but aps is a number and not an object, so it gets the message about
    // structure. The next text is cut off and gets the parser's message.
    f.type("{\"aps\":1}");
    EXPECT_EQ(f.validity(), QStringLiteral("Payload must be a JSON object containing an aps object."));
    f.type("{\"aps\":{");
    EXPECT_TRUE(f.validity().startsWith("Invalid JSON: "));
    EXPECT_EQ(f.status(), QString()) << "typing does not make a status";
}

TEST(PushSenderPanelTest, formatTidiesTheEditorText)
{
    PanelFixture f;
    f.launch();
    f.show();
    f.type("{\"aps\":{\"sound\":\"default\",\"alert\":\"Hi\"}}");
    f.view->formatButton()->click();
    EXPECT_EQ(f.view->editor()->toPlainText(),
              QStringLiteral("{\n  \"aps\": {\n    \"alert\": \"Hi\",\n    \"sound\": \"default\"\n  }\n}"));
    EXPECT_EQ(f.status(), QString());
}

TEST(PushSenderPanelTest, whileSendingOnlyRemovingAndClearingStayEnabled)
{
    PanelFixture f;
    f.launchWithTarget();
    f.show();
    EXPECT_TRUE(f.view->sendButton()->isEnabled());
    EXPECT_FALSE(f.view->progressIndicator()->isVisible());
    // This first send gives the list a row, whose buttons can then be checked during the second
    // send.
    await(f.model->send());
    ASSERT_EQ(f.view->recentRows().size(), 1);
    EXPECT_EQ(f.status(), QStringLiteral("Notification sent to com.example.Notes on iPhone 15"));

    f.simulator.deferred = {QStringLiteral("push")};
    // The preset has to be pressed before Send, because the preset buttons are disabled once
    // sending starts.
    f.view->presetButtons()[1]->click(); // Badge
    f.view->sendButton()->click();
    // Read without processEvents() in between: the click itself has already moved the model to
    // sending and updated the widgets.
    EXPECT_EQ(f.status(), QStringLiteral("Sending…"));
    EXPECT_TRUE(f.view->progressIndicator()->isVisible());
    EXPECT_FALSE(f.view->editor()->isEnabled());
    EXPECT_FALSE(f.view->formatButton()->isEnabled());
    EXPECT_FALSE(f.view->sendButton()->isEnabled());
    for (QPushButton* preset : f.view->presetButtons())
        EXPECT_FALSE(preset->isEnabled()) << preset->text().toStdString();
    QWidget* row = f.view->recentRows()[0];
    EXPECT_FALSE(PushSenderView::loadButton(row)->isEnabled());
    EXPECT_TRUE(PushSenderView::removeButton(row)->isEnabled());
    EXPECT_TRUE(f.view->clearButton()->isEnabled());

    // Removing the last row in the middle of a send must bring up the empty text and hide Clear at
    // once, without waiting for the push.
    PushSenderView::removeButton(row)->click();
    processEvents();
    EXPECT_TRUE(f.view->recentRows().isEmpty());
    EXPECT_EQ(f.view->emptyRecentsLabel()->text(), QStringLiteral("No recent notifications"));
    EXPECT_TRUE(f.view->emptyRecentsLabel()->isVisible());
    EXPECT_FALSE(f.view->clearButton()->isVisible());

    f.simulator.completeNext("push");
    processEvents();
    EXPECT_EQ(f.status(), QStringLiteral("Notification sent to com.example.Notes on iPhone 15"));
    EXPECT_TRUE(f.view->editor()->isEnabled());
    // The finished send adds its entry to the list emptied meanwhile, so there is one row again,
    // now with the badge payload.
    ASSERT_EQ(f.view->recentRows().size(), 1);
    EXPECT_EQ(f.model->recents()[0].payload, payloadTemplate(PushPreset::badge));
}

TEST(PushSenderPanelTest, aFailureShowsItsMessageForCopying)
{
    PanelFixture f;
    f.launchWithTarget();
    f.show();
    // Status 2 with nothing on standard error, so the message falls back to naming the status.
    f.simulator.answers["push"].push_back(exitWith(2));
    f.view->sendButton()->click();
    processEvents();
    EXPECT_EQ(f.status(), QStringLiteral("Could not send notification: simctl exited with status 2."));
    EXPECT_EQ(f.view->statusSymbol()->property("symbol").toString(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_TRUE(f.view->statusLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    f.type("{}"); // editing keeps the status line
    EXPECT_EQ(f.status(), QStringLiteral("Could not send notification: simctl exited with status 2."));
}

TEST(PushSenderPanelTest, aRecentRowLoadsItsPayloadAndClearsTheStatus)
{
    PanelFixture f;
    f.launchWithTarget();
    // Sent before the view exists, so the row below comes from recents the model already had.
    f.model->loadPayload(payloadTemplate(PushPreset::silent));
    await(f.model->send());
    f.show();
    ASSERT_EQ(f.view->recentRows().size(), 1);
    QPushButton* load = PushSenderView::loadButton(f.view->recentRows()[0]);
    EXPECT_EQ(load->toolTip(), QStringLiteral("Load payload; Send uses the current simulator and app"));
    // Named by the row's place: two sends to one app read alike otherwise.
    EXPECT_EQ(load->accessibleName(), QStringLiteral("Recent notification 1: ") + notesApp + ", iPhone 15");
    EXPECT_EQ(PushSenderView::removeButton(f.view->recentRows()[0])->accessibleName(),
              QStringLiteral("Remove recent notification 1"));
    // The checks below go by position: app, simulator, then time. Adding or reordering labels in
    // the row changes these indexes.
    const QList<QLabel*> texts = load->findChildren<QLabel*>();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0]->text(), notesApp);
    EXPECT_EQ(texts[1]->text(), QStringLiteral("iPhone 15"));

    auto* time = qobject_cast<RelativeTimeLabel*>(texts[2]);
    ASSERT_NE(time, nullptr);
    // The reference time is passed in, so the text does not depend on the clock: 125 seconds after
    // the entry's date is 2 minutes and 5 seconds.
    f.view->refreshTimes(time->date().addSecs(125));
    EXPECT_EQ(time->text(), QStringLiteral("2 min, 5 sec"));

    // Other text goes in first, so that finding the silent payload again proves the click loaded
    // it. The status from the earlier send is still shown until then.
    f.type("{}");
    load->click();
    EXPECT_EQ(f.view->editor()->toPlainText(), payloadTemplate(PushPreset::silent));
    EXPECT_EQ(f.status(), QString());
}

TEST(PushSenderPanelTest, clearingAsksFirst)
{
    PanelFixture f;
    f.launchWithTarget();
    f.show();
    EXPECT_FALSE(f.view->clearButton()->isVisible());
    await(f.model->send());
    ASSERT_TRUE(f.view->clearButton()->isVisible());

    f.view->clearButton()->click();
    processEvents();
    ASSERT_NE(f.view->clearConfirmation(), nullptr);
    // confirmClear() is true while the question is open and turns false on either answer, so it
    // cannot tell Cancel from Clear; the row count does that.
    EXPECT_TRUE(f.view->confirmClear());
    EXPECT_EQ(f.view->clearConfirmation()->text(), QStringLiteral("Clear recent notifications?"));
    EXPECT_TRUE(f.view->clearConfirmation()->informativeText().isEmpty());
    ASSERT_NE(f.confirmationButton("Cancel"), nullptr);
    EXPECT_EQ(f.view->clearConfirmation()->buttonRole(f.confirmationButton("Clear Recent Notifications")),
              QMessageBox::DestructiveRole);
    f.confirmationButton("Cancel")->click();
    processEvents();
    EXPECT_FALSE(f.view->confirmClear());
    EXPECT_EQ(f.view->recentRows().size(), 1);

    f.view->clearButton()->click();
    processEvents();
    f.confirmationButton("Clear Recent Notifications")->click();
    processEvents();
    EXPECT_FALSE(f.view->confirmClear());
    EXPECT_TRUE(f.view->recentRows().isEmpty());
    // Clearing removes the key from the defaults altogether instead of storing an empty list.
    EXPECT_FALSE(f.defaults->contains(PushHistoryStore::key));
}

TEST(PushSenderPanelTest, returnPressesCancelUntilTabReachesTheDestructiveButton)
{
    PanelFixture f;
    f.launchWithTarget();
    f.show();
    await(f.model->send());
    expectReturnPressesTheFocusedButton({
        {.name = "Clear recent notifications?",
         .destructive = "Clear Recent Notifications",
         .open =
             [&](const auto& whileShown) {
                 // The box appears only after the click's events have run. It is passed on while
                 // still open, and a missing box means that the callback is not called.
                 f.view->clearButton()->click();
                 processEvents();
                 if (QMessageBox* box = f.view->clearConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 // One notification was sent above, so a count other than 1 means that the
                 // destructive button was pressed.
                 return f.view->recentRows().size() != 1;
             }},
    });
    // Return on the focused Clear Recent Notifications cleared them.
    EXPECT_FALSE(f.defaults->contains(PushHistoryStore::key));
}

TEST(PushSenderPanelTest, ctrlReturnSendsOnlyWhenSendIsEnabled)
{
    PanelFixture f;
    f.launch();
    f.refreshDevices();
    f.show();
    // The key press goes through the focused editor, and Qt matches shortcuts against the active
    // window, so both are set up before the first press.
    QApplication::setActiveWindow(f.view.get());
    f.view->editor()->setFocus();
    // Devices are listed but none is chosen, so Send is disabled and the shortcut must neither
    // push nor show a failure.
    QTest::keyClick(f.view->editor(), Qt::Key_Return, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(f.simulator.count("push"), 0);
    EXPECT_EQ(f.status(), QString());

    f.choose(phoneUDID, notesApp);
    processEvents();
    ASSERT_TRUE(f.view->sendButton()->isEnabled());
    const QString before = f.view->editor()->toPlainText();
    QTest::keyClick(f.view->editor(), Qt::Key_Return, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(f.simulator.count("push"), 1);
    EXPECT_EQ(f.view->editor()->toPlainText(), before) << "the shortcut types no line break";
    EXPECT_EQ(f.status(), QStringLiteral("Notification sent to com.example.Notes on iPhone 15"));
}

TEST(PushSenderPanelTest, sendFollowsTheBootedDevices)
{
    PanelFixture f;
    f.launchWithTarget();
    f.show();
    EXPECT_TRUE(f.view->sendButton()->isEnabled());
    f.shutDown(phoneUDID);
    // Shutting down changes the scripted device alone; the refresh is what tells the selection,
    // and through it the button.
    f.refreshDevices();
    processEvents();
    EXPECT_FALSE(f.view->sendButton()->isEnabled());
}

} // namespace
} // namespace quorvel::test
