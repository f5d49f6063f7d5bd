// The Location tool's views, offscreen: what a person sees and what the controls allow.
#include "ConfirmationTestSupport.h"
#include "LocationTestSupport.h"

#include "tools/location/LocationActiveOperationsView.h"
#include "tools/location/LocationFormats.h"
#include "tools/location/LocationOperationStatusView.h"
#include "tools/location/LocationPointModeView.h"
#include "tools/location/LocationPresetEditor.h"
#include "tools/location/LocationPresetRow.h"
#include "tools/location/LocationRecentRow.h"
#include "tools/location/LocationRouteView.h"
#include "tools/location/LocationScenariosView.h"
#include "tools/location/LocationSimulatorView.h"
#include "tools/location/LocationViewPieces.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;
using Code = LocationSimulationError::Code;

namespace {

// The visible texts under a widget, in layout order.
QStringList visibleTexts(const QWidget* root)
{
    // Visibility is asked relative to the window, so a label counts even when the window itself is
    // not shown, but not when a widget between them is hidden. Labels in the Material Icons font
    // are skipped because their text stands for a glyph and is not read as words.
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty()
            && label->font().family() != "Material Icons")
            texts << label->text();
    return texts;
}

// Compares with the whole text of a label, not with a part of it. A negative check therefore says
// only that no label reads exactly like this.
bool showsText(const QWidget* root, const QString& text)
{
    return visibleTexts(root).contains(text);
}

template <typename T = QPushButton>
T* buttonTitled(const QWidget* root, const QString& title)
{
    for (T* button : root->findChildren<T*>())
        if (button->accessibleName() == title && button->isVisibleTo(root->window()))
            return button;
    return nullptr;
}

// Puts the real view over the models of LocationFixture, with the confirmation and the file
// chooser replaced by callbacks, so no dialog blocks a test that uses makeView(). Tests act
// through the view's buttons and fields or directly on the models, then let events run before they
// look at the widgets.
class LocationViews : public ::testing::Test, public LocationFixture {
protected:
    QStringList confirmations; // titles asked, in order
    // Read at the moment a question is asked, so a test can refuse one and accept the next on the
    // same view.
    bool confirmAnswer = true;
    std::optional<QUrl> chosenFile;
    std::unique_ptr<LocationSimulatorView> view;

    void SetUp() override
    {
        // The models exist only once the selection has been built, and makeView() dereferences the
        // model, so start() has to come first.
        start();
        makeView();
    }
    // The view was built on a reference to the model, so it goes before the fixture's destructor
    // resets the model.
    void TearDown() override { view.reset(); }

    // Also replaces a view that is already there, which is how a test gets a second view on the
    // same models. The new view is complete before the old one is destroyed, so for a moment both
    // exist.
    void makeView()
    {
        view = std::make_unique<LocationSimulatorView>(
            *model,
            LocationSimulatorView::Options{.confirm =
                                               [this](QWidget*, const LocationSimulatorView::Confirmation& c) {
                                                   confirmations << c.title;
                                                   return confirmAnswer;
                                               },
                                           .chooseGPXFile =
                                               [this](QWidget*) {
                                                   return chosenFile;
                                               }});
        view->resize(360, 900);
        view->show();
        // Lets the layout and other queued work finish, so that the tests start from a settled
        // view.
        processEvents();
    }

    // Gives null while another mode is shown. The pointer belongs to the view, so it should be
    // fetched again after a change of mode or a new view.
    LocationPointModeView* point() const { return qobject_cast<LocationPointModeView*>(view->modeContent()); }
    QWidget* content() const { return view->modeContent(); }
    // Goes through the mode's button as a person would, and runs events so that the new content is
    // in place when this returns.
    void choose(LocationMode mode)
    {
        view->modeButton(mode)->click();
        processEvents();
    }
};

} // namespace

TEST_F(LocationViews, PointModeValidatesAsThePersonTypes)
{
    LocationPointModeView* p = point();
    ASSERT_TRUE(p);
    // Nothing has been typed yet: the model starts with a coordinate that passes, so Set is
    // available at once.
    EXPECT_EQ(p->validationLine()->text(), "Valid coordinate");
    EXPECT_TRUE(p->setButton()->isEnabled());
    EXPECT_FALSE(view->targetNote()->isVisibleTo(view.get()));

    // With both fields empty the latitude is the one reported. The valid row has to stay last,
    // because the copy at the end of the test takes the coordinate it leaves in the fields.
    const struct {
        const char* latitude;
        const char* longitude;
        QString line;
        bool copy;
    } cases[] = {
        {"", "", LocationSimulationError(Code::emptyLatitude).message(), false},
        {"12.5", "-200", LocationSimulationError(Code::longitudeOutOfRange).message(), false},
        {"48.137154", "11.576124", "Valid coordinate", true},
    };
    for (const auto& c : cases) {
        p->latitudeField()->clear();
        p->latitudeField()->insert(c.latitude);
        p->longitudeField()->clear();
        p->longitudeField()->insert(c.longitude);
        EXPECT_EQ(p->validationLine()->text(), c.line) << c.latitude;
        EXPECT_EQ(p->validationLine()->symbol(),
                  c.copy ? QString("checkmark.circle") : QString("exclamationmark.triangle"));
        EXPECT_EQ(p->copyButton()->isEnabled(), c.copy);
        EXPECT_EQ(p->setButton()->isEnabled(), c.copy);
        EXPECT_TRUE(p->clearButton()->isEnabled()) << "the typed text does not matter to Clear";
    }

    // Set and Clear need a simulator, Copy needs only a valid coordinate. So with no target the
    // first two are off while a click on Copy still puts "latitude,longitude" on the pasteboard,
    // without a space.
    selection->selectSimulator(std::nullopt);
    EXPECT_TRUE(view->targetNote()->isVisibleTo(view.get()));
    EXPECT_EQ(view->targetNote()->text(), "Choose a booted simulator.");
    EXPECT_FALSE(p->setButton()->isEnabled());
    EXPECT_FALSE(p->clearButton()->isEnabled());
    p->copyButton()->click();
    EXPECT_EQ(copied, QStringList({"48.137154,11.576124"}));
}

TEST_F(LocationViews, PointModeShowsTheCommandAsItRuns)
{
    LocationPointModeView* p = point();
    // Holds back the answer to the location command until completeNext(), which gives the test
    // time to look at the view while the command is still running.
    simulator.deferred = {"location"};
    p->setButton()->click();
    processEvents();
    EXPECT_FALSE(p->latitudeField()->isEnabled());
    EXPECT_FALSE(p->setButton()->isEnabled());
    EXPECT_FALSE(p->clearButton()->isEnabled());
    EXPECT_TRUE(showsText(p, "Setting location\u2026"));
    simulator.completeNext("location");
    processEvents();
    EXPECT_TRUE(showsText(p, "Location set on iPhone 15"));
    EXPECT_TRUE(p->latitudeField()->isEnabled());

    // From here commands are answered at once. The one scripted failure is used up by the first
    // Clear, so the second Clear succeeds and its message replaces the error.
    simulator.deferred.clear();
    simulator.answers["location"].push_back(exitWith(2, {}, "nope"));
    p->clearButton()->click();
    processEvents();
    EXPECT_TRUE(showsText(p, "Location command failed (exit 2): nope"));
    p->clearButton()->click();
    processEvents();
    EXPECT_TRUE(showsText(p, "Location cleared on iPhone 15"));

    // The shortcut sets only while Set Location is enabled.
    const qsizetype before = locationCommands().size();
    p->latitudeField()->setText("x");
    // The model is given the same text directly, so the check does not depend on whether setText()
    // on the field reaches it.
    model->setLatitudeInput("x");
    p->setLocationIfEnabled();
    // The count of commands is compared, not a message, because the point is that nothing was sent
    // to the simulator.
    EXPECT_EQ(locationCommands().size(), before);
}

TEST_F(LocationViews, RowsFollowTheCommandAndTheTarget)
{
    // No id means a new preset. Setting the location afterwards adds the model's starting
    // coordinate to the recents, so there is exactly one row of each kind and findChild() cannot
    // pick a wrong one.
    ASSERT_TRUE(model->savePreset(std::nullopt, "Home", "48.1", "11.5"));
    await(model->setLocation());
    processEvents();
    auto* preset = point()->findChild<LocationPresetRow*>();
    auto* recent = point()->findChild<LocationRecentRow*>();
    ASSERT_TRUE(preset && recent);
    EXPECT_EQ(preset->coordinateLabel()->text(), "48.1,11.5");
    EXPECT_EQ(recent->coordinateLabel()->text(), "48.137154,11.576124");
    EXPECT_TRUE(recent->coordinateLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(preset->coordinateLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(preset->removeButton()->accessibleName(), "Remove preset Home");
    EXPECT_EQ(recent->removeButton()->accessibleName(), "Remove recent location 48.137154,11.576124");

    // The command is kept running while the rows are checked. Set and Load are off, as Load would
    // change fields that are locked during a command; Copy, Edit and Remove do not touch the
    // command and stay on.
    simulator.deferred = {"location"};
    auto running = model->clearLocation();
    processEvents();
    for (QWidget* row : std::initializer_list<QWidget*>{preset, recent}) {
        const QPushButton* set = row->findChild<QPushButton*>();
        ASSERT_NE(set, nullptr);
        EXPECT_FALSE(set->isEnabled()) << "Set";
    }
    EXPECT_FALSE(preset->loadButton()->isEnabled());
    EXPECT_TRUE(preset->copyButton()->isEnabled());
    EXPECT_TRUE(preset->editButton()->isEnabled());
    EXPECT_TRUE(preset->removeButton()->isEnabled());
    simulator.completeNext("location");
    // The command must be over before the target goes, or the next checks would still see the
    // buttons locked by it.
    await(std::move(running));

    // Without a target only Set is off; Load just fills the fields. The same row pointers are used
    // throughout, so rows must be updated in place and not rebuilt when the command or the target
    // changes.
    selection->selectSimulator(std::nullopt);
    EXPECT_FALSE(preset->setButton()->isEnabled());
    EXPECT_TRUE(preset->loadButton()->isEnabled());
    EXPECT_FALSE(recent->setButton()->isEnabled());
    EXPECT_TRUE(recent->loadButton()->isEnabled());
}

TEST_F(LocationViews, ThePresetEditorsFieldsKeepTheirNamesWhenFilled)
{
    LocationPointModeView* p = point();
    // The editor takes its coordinate from these inputs. A filled field no longer shows its
    // placeholder, so a name that existed only as a placeholder would be gone.
    model->setLatitudeInput("48.8566");
    model->setLongitudeInput("2.3522");
    p->addPresetButton()->click();
    processEvents();
    LocationPresetEditor* editor = p->presetEditor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->latitudeField()->text(), "48.8566");
    // Looks for a visible label that has the field as its buddy and ends above the field's top
    // edge, and gives an empty string if there is none. geometry() is relative to the parent, so
    // label and field need the same parent for the comparison to mean anything.
    const auto nameOf = [&](QLineEdit* field) {
        for (QLabel* label : editor->findChildren<QLabel*>())
            if (label->buddy() == field && label->isVisibleTo(editor)
                && label->geometry().bottom() <= field->geometry().top())
                return label->text();
        return QString();
    };
    struct Field {
        QLineEdit* field;
        const char* name;
    };
    for (const Field& f : {Field{editor->nameField(), "Name"}, Field{editor->latitudeField(), "Latitude"},
                           Field{editor->longitudeField(), "Longitude"}})
        EXPECT_EQ(nameOf(f.field), f.name) << f.name << " has only its placeholder";
}

TEST_F(LocationViews, ThePresetEditorSavesOnlyWhatPasses)
{
    LocationPointModeView* p = point();
    // Emptied so that the editor opens blank, since it would otherwise take over the model's
    // starting coordinate.
    model->setLatitudeInput("");
    model->setLongitudeInput("");
    p->addPresetButton()->click();
    processEvents();
    LocationPresetEditor* editor = p->presetEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleLabel()->text(), "Add Preset");
    EXPECT_EQ(editor->latitudeField()->text(), "");
    EXPECT_FALSE(editor->errorLabel()->isVisibleTo(editor));

    // Both the latitude and the name are wrong now, which shows the order of the checks: the
    // coordinate is reported first, and the missing name only after the latitude has been
    // corrected.
    editor->latitudeField()->setText("abc");
    editor->longitudeField()->setText("2");
    editor->saveButton()->click();
    EXPECT_EQ(editor->errorLabel()->text(), LocationSimulationError(Code::invalidLatitude).message())
        << "the latitude comes before the empty name";
    editor->latitudeField()->setText("1");
    EXPECT_EQ(editor->errorLabel()->text(), LocationSimulationError(Code::invalidLatitude).message())
        << "editing leaves the message until the next save";
    editor->saveButton()->click();
    EXPECT_EQ(editor->errorLabel()->text(), "Enter a name for the preset.");
    EXPECT_TRUE(editor->isVisible());
    // The spaces around the name are trimmed on saving, so the preset is stored as "Park". A
    // successful save also closes the editor, while the failed ones above left it open.
    editor->nameField()->setText("  Park ");
    editor->saveButton()->click();
    processEvents();
    EXPECT_FALSE(p->presetEditor());
    ASSERT_EQ(model->presets().size(), 1);
    EXPECT_EQ(model->presets()[0].label, "Park");
    EXPECT_TRUE(showsText(p, "Park"));

    // Passing an existing id changes that preset instead of adding one. The new latitude, 48.1,
    // then has to show up in the editor opened from the row.
    model->savePreset(model->presets()[0].id, "Park", "48.1", "2");
    processEvents();
    auto* row = p->findChild<LocationPresetRow*>();
    ASSERT_NE(row, nullptr);
    row->editButton()->click();
    processEvents();
    editor = p->presetEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleLabel()->text(), "Edit Preset");
    EXPECT_EQ(editor->nameField()->text(), "Park");
    EXPECT_EQ(editor->latitudeField()->text(), "48.1");
    // Typed text stays in the editor until it is saved, so Cancel must leave the preset's name as
    // it was.
    editor->nameField()->setText("Changed");
    editor->cancelButton()->click();
    processEvents();
    EXPECT_EQ(model->presets()[0].label, "Park");
}

TEST_F(LocationViews, ReturnPressesCancelUntilTabReachesClearRecents)
{
    // The view's own message box this time.
    view = std::make_unique<LocationSimulatorView>(*model, LocationSimulatorView::Options{});
    view->resize(360, 900);
    view->show();
    processEvents();
    // The button that clears the recents is shown only when there is something to clear, so one
    // location is set first.
    await(model->setLocation());
    processEvents();
    expectReturnPressesTheFocusedButton({{.name = "Clear all recent locations?",
                          .destructive = "Clear Recent Locations",
                          .open =
                              [&](const std::function<void(QMessageBox&)>& whileShown) {
                                  // The click below does not return until the message box closes,
                                  // so the check is queued before it and runs inside the box's own
                                  // event loop. There the box is the active modal widget.
                                  QTimer::singleShot(0, view.get(), [&] {
                                      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                      ASSERT_NE(box, nullptr);
                                      whileShown(*box);
                                      // If the key presses left the box open it is rejected here;
                                      // otherwise the click would never return and the test would
                                      // hang.
                                      if (box->isVisible())
                                          box->reject();
                                  });
                                  point()->clearRecentsButton()->click();
                              },
                          .acted = [&] { return model->recents().isEmpty(); }}});
}

TEST_F(LocationViews, ClearingRecentLocationsAsksFirst)
{
    LocationPointModeView* p = point();
    EXPECT_TRUE(showsText(p, "No recent locations"));
    // The button is hidden, not just disabled, while the list is empty, and appears with the first
    // entry.
    EXPECT_FALSE(p->clearRecentsButton()->isVisibleTo(view.get()));
    await(model->setLocation());
    processEvents();
    ASSERT_TRUE(p->clearRecentsButton()->isVisibleTo(view.get()));
    // Refusing must leave the entry alone. Both clicks are expected to ask, so an earlier answer
    // is not remembered.
    confirmAnswer = false;
    p->clearRecentsButton()->click();
    EXPECT_EQ(model->recents().size(), 1);
    confirmAnswer = true;
    p->clearRecentsButton()->click();
    EXPECT_EQ(confirmations, QStringList({"Clear all recent locations?", "Clear all recent locations?"}));
    EXPECT_TRUE(model->recents().isEmpty());
    processEvents();
    EXPECT_TRUE(showsText(p, "No recent locations"));
}

TEST_F(LocationViews, AViewLetGoOfWhileItAsksToClearRecentsClearsNothing)
{
    // The view's own message box waits in a loop of its own, and only the panel is blocked: a tool
    // chosen on the toolbar meanwhile makes the panel let go of this view.
    await(model->setLocation());
    // The route is recorded in the library itself, past the model, so the model is handed the new
    // list on the next line. Both lists then hold one entry, and each case checks that both still
    // do.
    ASSERT_TRUE(routes->library().record(routeOf("Saved", {{{1, 1}, {2, 2}}}), 4));
    routes->setRecents(routes->library().recents());
    // Pairs a mode with a way to find its clear button. The function gets the content after the
    // mode was chosen, because the widget does not exist before that.
    struct Case {
        LocationMode mode;
        std::function<QPushButton*(QWidget*)> clearButton;
    };
    const std::vector<Case> cases = {
        {LocationMode::point,
         [](QWidget* content) { return qobject_cast<LocationPointModeView*>(content)->clearRecentsButton(); }},
        {LocationMode::route,
         [](QWidget* content) { return qobject_cast<LocationRouteView*>(content)->clearRecentsButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        view = std::make_unique<LocationSimulatorView>(*model, LocationSimulatorView::Options{});
        view->show();
        choose(c.mode);
        // Turns null when the view is destroyed, which lets the test see the end of a view it no
        // longer owns.
        const QPointer<LocationSimulatorView> shown = view.get();
        bool asked = false;
        // Queued before the click, so that it runs while the question is open. Its context is the
        // application and not the view, because the view is what goes away here.
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            asked = box != nullptr;
            // release() gives up ownership first, or the unique_ptr would delete the view a second
            // time. deleteLater() leaves the deletion to the event loop, so it can happen while
            // the click is still waiting for the answer.
            view.release()->deleteLater(); // as the tool panel does with the content it replaces
            if (box) // should the box outlive the view, the question still ends
                QTimer::singleShot(100, box, [box] { box->reject(); });
        });
        c.clearButton(view->modeContent())->click();
        EXPECT_TRUE(asked);
        // Carries out a deletion that is still queued, so that the null check below does not
        // depend on which event loop got to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        EXPECT_EQ(model->recents().size(), 1);
        EXPECT_EQ(routes->recents().size(), 1);
    }
}

TEST_F(LocationViews, SideErrorsShowAsAnAlertUntilDismissed)
{
    // Makes the fixture's pasteboard refuse the text, which the model reports as an operation
    // error and the view as an alert.
    copyAnswer = false;
    model->copyCoordinate(1, 2);
    processEvents();
    QMessageBox* alert = view->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), "Location Error");
    EXPECT_EQ(alert->informativeText(), "Could not copy coordinates.");
    // The alert does not block the test, so it can be pressed like any other widget. Dismissing it
    // has to clear the error in the model too, not just close the box.
    alert->button(QMessageBox::Ok)->click();
    processEvents();
    EXPECT_EQ(model->operationError(), std::nullopt);
}

TEST_F(LocationViews, EachNewViewStartsInPointModeAndKeepsTheModelsState)
{
    choose(LocationMode::route);
    EXPECT_TRUE(qobject_cast<LocationRouteView*>(content()));
    // Set on the model while no route is loaded. The speed field belongs to the route card, so
    // there is no line edit in this mode yet, but the value must outlive the changes of mode.
    routes->setSpeedInput("7");
    choose(LocationMode::point);
    EXPECT_TRUE(point());
    choose(LocationMode::route);
    EXPECT_EQ(qobject_cast<LocationRouteView*>(content())->findChild<QLineEdit*>(), nullptr) << "no route, no card";
    EXPECT_EQ(routes->speedInput(), "7");
    choose(LocationMode::scenarios);
    EXPECT_TRUE(qobject_cast<LocationScenariosView*>(content()));
    EXPECT_EQ(view->modePicker()->accessibleName(), "Location mode");
    // The mode belongs to the view and not to the model: the old view was on scenarios, the new
    // one is back on point.
    makeView();
    EXPECT_EQ(view->mode(), LocationMode::point);
    EXPECT_TRUE(point());
}

TEST_F(LocationViews, BootsAndShutdownsKeepSelectionAndOperationsCurrent)
{
    // Recorded directly, without running a command, as if the scenario were playing on the tablet.
    routes->recordActiveOperation(
        LocationActiveOperation{LocationActiveOperation::Scenario{"City Run"}, tabletUDID, "iPad Air", {}});
    selection->selectSimulator(std::nullopt);
    choose(LocationMode::scenarios);
    // One shutdown has two effects once the devices are listed again: the tablet's operation is
    // dropped although the Route mode is not on screen, and the phone, now the only booted
    // simulator, becomes the selection.
    shutDown(tabletUDID);
    refreshDevices();
    processEvents();
    EXPECT_TRUE(routes->activeOperations().isEmpty()) << "in every mode";
    EXPECT_EQ(selection->selectedSimulatorUDID(), phoneUDID) << "the only booted one is chosen again";
}

TEST_F(LocationViews, RouteModeInspectsAndStartsADroppedFile)
{
    // Stands in for the parser and ignores the URL. The route has three segments along the
    // equator, 0.01 degrees between neighbouring points, and the notes report two ignored routes.
    loadFile = [](const QUrl&, std::stop_token) -> std::expected<GPXParseResult, LocationSimulationError> {
        LocationRoute route = routeOf("Lake Loop", {{{0, 0}, {0, 0.01}}, {{0, 0.02}, {0, 0.03}}, {{0, 0.04}}});
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
        // Counts on across the segments, so the five points are 900 s apart from the first to the
        // last: 4 * 900 s is the "1 hr" expected on the card.
        int i = 0;
        for (auto& segment : route.segments)
            for (auto& p : segment.points)
                p.timestamp = start.addSecs(900 * i++);
        return GPXParseResult{route, GPXParseNotes{0, 2, 0, 0}};
    };
    choose(LocationMode::route);
    auto* routeView = qobject_cast<LocationRouteView*>(content());
    ASSERT_TRUE(routeView);
    EXPECT_FALSE(routeView->dropZone()->acceptDrop({})) << "a drop without items is refused";
    EXPECT_TRUE(routeView->dropZone()->acceptDrop(
        {QUrl::fromLocalFile("/a.gpx"), QUrl::fromLocalFile("/b.gpx"), QUrl::fromLocalFile("/c.gpx")}));
    // The file is read in the background, so the card appears some time after the drop has been
    // accepted.
    ASSERT_TRUE(runEventsUntil([&] { return routeView->routeCard() != nullptr; }));
    QWidget* card = routeView->routeCard();
    const QStringList texts = visibleTexts(card);
    EXPECT_TRUE(texts.contains("Lake Loop"));
    EXPECT_TRUE(texts.contains("Lake Loop.gpx"));
    // Three segments leave two gaps between them. The end shown below is the single point of the
    // last segment, so a segment without any length still counts.
    EXPECT_TRUE(texts.contains("3 \u2014 joined in order; the simulator travels straight across 2 gaps"));
    EXPECT_TRUE(texts.contains("0.00000, 0.00000"));
    EXPECT_TRUE(texts.contains("0.00000, 0.04000"));
    EXPECT_TRUE(texts.contains("1 hr"));
    EXPECT_TRUE(texts.contains("Ignored 2 routes \u2014 the file also has tracks, which are used."));
    EXPECT_FALSE(texts.contains("No complete timestamps; the simulator uses the speed below, not GPX timing."));
    EXPECT_TRUE(routeView->gpxAverageButton()->isVisibleTo(view.get()));
    // The average leaves out the gaps but keeps the whole time. Inside the segments the route
    // covers 0.02 degrees, about 2224 m, and 2224 m / 3600 s is 0.618. With the gaps counted it
    // would be about twice that.
    EXPECT_EQ(routeView->gpxAverageButton()->text(), "Use GPX average (0.618)");

    routeView->speedField()->clear();
    // A speed that cannot be read turns Start off and shows the reason on the card. The average
    // button then overwrites the text, which makes the speed valid again.
    routeView->speedField()->insert("fast");
    EXPECT_TRUE(showsText(card, LocationSimulationError(Code::invalidSpeed).message()));
    EXPECT_FALSE(routeView->startButton()->isEnabled());
    routeView->gpxAverageButton()->click();
    EXPECT_EQ(routeView->speedField()->text(), "0.618");
    EXPECT_TRUE(routeView->startButton()->isEnabled());

    // The speed is valid at this point, so the missing target alone is what disables Start.
    selection->selectSimulator(std::nullopt);
    EXPECT_FALSE(routeView->startButton()->isEnabled());
    EXPECT_TRUE(showsText(card, "Choose a booted simulator."));
    selection->selectSimulator(phoneUDID);
    routeView->startButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return routes->operationState().is<LocationRouteOperationState::Success>(); }));
    processEvents();
    EXPECT_TRUE(showsText(routeView, "Route started on iPhone 15"));
    EXPECT_TRUE(showsText(routeView, "STARTED BY QUORVEL"));
    // The expected time is formatted from the operation's own start, so a minute that changes
    // during the test cannot make it fail.
    EXPECT_TRUE(showsText(routeView,
                          "on iPhone 15 \u00B7 started "
                              + LocationFormats::shortTimeText(routes->activeOperations()[0].startedAt)));
    // This text stands for an empty list of recent routes, so its absence shows that starting the
    // route also recorded it.
    EXPECT_FALSE(showsText(routeView, "Routes you start appear here."));
}

// The drop zone at the foot of a short panel: the reading line and then the failure it grows by
// scroll into view whole.
TEST_F(LocationViews, RouteModeBringsTheDropZonesFailureIntoView)
{
    loadFile = [](const QUrl&, std::stop_token) -> std::expected<GPXParseResult, LocationSimulationError> {
        return std::unexpected(LocationSimulationError(Code::gpxMalformedXML));
    };
    choose(LocationMode::route);
    auto* routeView = qobject_cast<LocationRouteView*>(content());
    ASSERT_TRUE(routeView);
    LocationRouteDropZone* zone = routeView->dropZone();
    // Just tall enough for the zone as it stands.
    view->resize(360, zone->mapTo(view->viewport(), QPoint(0, zone->height())).y() + 2);
    // Settles the layout at the new height, so that the zone just fits before the failure makes it
    // taller.
    processEvents();
    ASSERT_TRUE(routeView->dropZone()->acceptDrop({QUrl::fromLocalFile("/broken.gpx")}));
    // True once the import has failed and the whole zone lies inside the viewport. The position is
    // mapped anew on each call, because scrolling moves the zone and the failure text changes its
    // height.
    const auto failureInView = [&] {
        if (!routes->importState().is<LocationRouteImportState::Failed>())
            return false;
        const QRect zoneShown(zone->mapTo(view->viewport(), QPoint(0, 0)), zone->size());
        return view->viewport()->rect().contains(zoneShown);
    };
    // Waits instead of checking once, since the failure arrives later and the scrolling can only
    // follow when the zone has its new size.
    EXPECT_TRUE(runEventsUntil(failureInView)) << "the failure is cut at the panel's foot";
}

TEST_F(LocationViews, RouteModeRecentRoutesLoadOnlyWithTheirData)
{
    const auto saved = routes->library().record(routeOf("Saved", {{{1, 1}, {2, 2}}}), 4);
    const auto lost = routes->library().record(routeOf("Lost", {{{3, 3}, {4, 4}}}), 4);
    // Deletes the saved points but leaves the entry in the library, so the route is still listed
    // although it can no longer be loaded.
    QFile::remove(routes->library().routeFilePath(lost->id));
    routes->setRecents(routes->library().recents());
    choose(LocationMode::route);
    auto* routeView = qobject_cast<LocationRouteView*>(content());
    // Collected in the order of the rows. The route recorded last comes first, so index 0 is
    // "Lost" and index 1 is "Saved".
    QList<QPushButton*> loads;
    for (QPushButton* button : routeView->recentList()->findChildren<QPushButton*>())
        if (button->text() == "Load")
            loads << button;
    ASSERT_EQ(loads.size(), 2);
    EXPECT_FALSE(loads[0]->isEnabled()) << "Lost, newest first";
    EXPECT_TRUE(loads[1]->isEnabled());
    // Each row's buttons say which route they act on.
    EXPECT_EQ(loads[0]->accessibleName(), "Load Lost");
    EXPECT_EQ(loads[1]->accessibleName(), "Load Saved");
    QStringList removes;
    // Searched for as QAbstractButton, which also finds buttons that are not a QPushButton, and
    // recognised by the accessible name.
    for (QAbstractButton* button : routeView->recentList()->findChildren<QAbstractButton*>())
        if (button->accessibleName().startsWith("Remove recent route"))
            removes << button->accessibleName();
    EXPECT_EQ(removes, (QStringList{"Remove recent route Lost", "Remove recent route Saved"}));
    EXPECT_TRUE(showsText(routeView, "Saved data unavailable \u2014 remove and re-import"));

    // A refusal keeps both entries, the one without data included; an agreement removes both, and
    // the clear button goes with them.
    confirmAnswer = false;
    routeView->clearRecentsButton()->click();
    EXPECT_EQ(routes->recents().size(), 2);
    confirmAnswer = true;
    routeView->clearRecentsButton()->click();
    EXPECT_EQ(confirmations.last(), "Clear all recent routes?");
    EXPECT_TRUE(routes->recents().isEmpty());
    processEvents();
    EXPECT_TRUE(showsText(routeView, "Routes you start appear here."));
    EXPECT_FALSE(routeView->clearRecentsButton()->isVisibleTo(view.get()));
}

TEST_F(LocationViews, StatusViewsShowTheCommandAndTheRunningOperations)
{
    QWidget container;
    // The two views are built on their own, outside the Location view, and react to the model
    // directly. The container owns them.
    auto* status = new LocationOperationStatusView(*routes, &container);
    auto* active = new LocationActiveOperationsView(*routes, &container);
    container.show();
    // isVisible() would be true for an ordinary child once the container is shown, so these views
    // must have hidden themselves.
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(active->isVisible()) << "no space without anything to show";

    // The device name is deliberately not that of the booted phone, "iPhone 15": the rows show the
    // name recorded with the operation, not the current one of the simulator.
    routes->recordActiveOperation(
        LocationActiveOperation{LocationActiveOperation::Route{"Walk", 2, 3}, phoneUDID, "iPhone 16", {}});
    routes->recordActiveOperation(
        LocationActiveOperation{LocationActiveOperation::Scenario{"City Run"}, tabletUDID, "iPad Air", {}});
    ASSERT_EQ(active->stopButtons().size(), 2);
    EXPECT_EQ(active->stopButtons()[0]->toolTip(), "Stops it on iPhone 16 and clears the simulated location");
    // Shown as "Stop"; heard as what it stops, and where.
    EXPECT_EQ(active->stopButtons()[0]->text(), "Stop");
    EXPECT_EQ(active->stopButtons()[0]->accessibleName(), "Stop Route Walk on iPhone 16");
    EXPECT_EQ(active->stopButtons()[1]->accessibleName(), "Stop Scenario City Run on iPad Air");
    QStringList symbols;
    // The icon's name is read from a property and not from its text, because the text depends on
    // how the icon is drawn.
    for (QLabel* icon : active->findChildren<QLabel*>("kindSymbol"))
        symbols << icon->property("symbol").toString();
    EXPECT_EQ(symbols, QStringList({"point.topleft.down.to.point.bottomright.curvepath", "figure.walk.motion"}));

    // While a command is being sent the Stop buttons are locked; a failure gives them back.
    routes->setOperationState({LocationRouteOperationState::Starting{}});
    EXPECT_TRUE(showsText(status, "Sending to simulator\u2026"));
    EXPECT_FALSE(active->stopButtons()[0]->isEnabled());
    routes->setOperationState({LocationRouteOperationState::Failure{Code::simulatorNotBooted}});
    // The outcome of the command and this side error are separate values and show at the same
    // time. Dismissing removes only the row of the side error, and the failure stays.
    routes->setOperationError(LocationSimulationError(Code::persistenceFailed));
    EXPECT_TRUE(showsText(status, LocationSimulationError(Code::simulatorNotBooted).message()));
    EXPECT_TRUE(showsText(status, "Could not save location data."));
    EXPECT_TRUE(active->stopButtons()[0]->isEnabled());
    status->dismissButton()->click();
    processEvents();
    EXPECT_FALSE(status->errorRow());
    EXPECT_TRUE(showsText(status, LocationSimulationError(Code::simulatorNotBooted).message()));
}

TEST_F(LocationViews, ScenariosModeListsWhenShownAndForEachTarget)
{
    // Has to be scripted before the mode is chosen, because showing the mode is what reads the
    // list. The rows cover a name with a leading dash, an ordinary one, and one without a
    // description.
    script(simulator, "location",
           {exitWith(0, "Name        Description\n-x          hidden\nCity Run    A run\nSolo\n")});
    choose(LocationMode::scenarios);
    auto* scenarios = qobject_cast<LocationScenariosView*>(content());
    ASSERT_TRUE(scenarios);
    ASSERT_TRUE(runEventsUntil([&] { return routes->scenarioState().is<LocationScenarioListState::Loaded>(); }));
    processEvents();
    QList<QPushButton*> runs;
    for (QPushButton* button : scenarios->listArea()->findChildren<QPushButton*>())
        runs << button;
    ASSERT_EQ(runs.size(), 3);
    // All three rows are listed, but the first cannot be run: on a command line a leading dash
    // reads as an option.
    EXPECT_FALSE(runs[0]->isEnabled()) << "a name beginning with - cannot run";
    EXPECT_TRUE(runs[1]->isEnabled());
    EXPECT_TRUE(showsText(scenarios, "A run"));
    EXPECT_EQ(visibleTexts(scenarios).count("Solo"), 1) << "a summary equal to its name shows once";

    // Choosing another simulator reads the list again. The answer is held back so that the reading
    // line and the locked refresh button can be seen.
    simulator.deferred = {"location"};
    selection->selectSimulator(tabletUDID);
    processEvents();
    EXPECT_TRUE(showsText(scenarios, "Reading scenarios\u2026"));
    EXPECT_FALSE(scenarios->refreshButton()->isEnabled());
    // A table with a header and no rows is a valid answer, so it gives the empty text and not an
    // error.
    simulator.completeNext("location", exitWith(0, "Name  Description\n"));
    processEvents();
    EXPECT_TRUE(showsText(scenarios, "This simulator reports no scenarios."));

    // The note on where scenarios come from stays even when there is no target and so no list.
    selection->selectSimulator(std::nullopt);
    processEvents();
    EXPECT_TRUE(showsText(scenarios, "Choose a booted simulator."));
    EXPECT_FALSE(scenarios->refreshButton()->isEnabled());
    EXPECT_TRUE(showsText(scenarios,
                          "Scenarios come from the installed Xcode's simctl and can differ per simulator. "
                          "They are not guaranteed to loop; a finished scenario holds its last location."));
}

TEST_F(LocationViews, ScenariosModeShowsTheOutcomeOfRunWhereItWasPressed)
{
    script(simulator, "location", {exitWith(0, scenarioTable())});
    choose(LocationMode::scenarios);
    auto* scenarios = qobject_cast<LocationScenariosView*>(content());
    ASSERT_TRUE(scenarios);
    ASSERT_TRUE(runEventsUntil([&] { return routes->scenarioState().is<LocationScenarioListState::Loaded>(); }));
    processEvents();
    // Finds the button anew on each call, because the rows can be rebuilt when the list is read
    // again. No row with that name gives null, which the wait at the end of the test uses to see
    // that the scenario has gone.
    const auto run = [&](const QString& name) {
        for (QWidget* row : scenarios->listArea()->findChildren<QWidget*>())
            if (row->accessibleName() == name)
                return row->findChild<QPushButton*>();
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_NE(run("City Run"), nullptr);

    // Run uses two location answers: the list is read once more to check the name, and then the
    // scenario is started.
    script(simulator, "location", {exitWith(0, scenarioTable()), exitWith(0)});
    // Run also asks for the device list. Holding that answer keeps the operation in its sending
    // state long enough to be seen.
    simulator.deferred = {"list"};
    run("City Run")->click();
    processEvents();
    EXPECT_TRUE(showsText(scenarios, "Sending to simulator\u2026"));
    simulator.deferred.clear();
    ASSERT_TRUE(simulator.completeNext("list"));
    ASSERT_TRUE(runEventsUntil([&] { return routes->operationState().is<LocationRouteOperationState::Success>(); }));
    processEvents();
    EXPECT_EQ(view->mode(), LocationMode::scenarios);
    EXPECT_TRUE(showsText(scenarios, "Scenario \u201CCity Run\u201D started on iPhone 15"));

    // A failure shows there too, and stays once the list is read again.
    script(simulator, "location",
           {exitWith(0, scenarioTable()), exitWith(1, {}, "Could not find scenario City Run"),
            exitWith(0, "Name  Description\nFreeway Drive  x\n")});
    // The three scripted answers are used in turn: the list still has the name, the start is
    // refused, and the list read after that no longer has it.
    run("City Run")->click();
    // All three conditions are needed. The list is already loaded when the button is pressed, and
    // the failure may be set before the new list has arrived; only the missing row shows that it
    // has.
    ASSERT_TRUE(runEventsUntil([&] {
        return routes->scenarioState().is<LocationScenarioListState::Loaded>()
            && routes->operationState().is<LocationRouteOperationState::Failure>() && run("City Run") == nullptr;
    }));
    processEvents();
    // The raw output of the command is replaced by the message for a scenario that has gone, and
    // the earlier success line must not stay beside it.
    EXPECT_TRUE(showsText(scenarios,
                          LocationSimulationError(LocationSimulationError::ScenarioUnavailable{"City Run"}).message()));
    EXPECT_FALSE(showsText(scenarios, "Scenario \u201CCity Run\u201D started on iPhone 15"));
}
