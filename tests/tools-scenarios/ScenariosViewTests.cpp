// The Scenarios panel offscreen: the library rows and read-only lines, the file that cannot be
// read, the issues box, the refusal line, the result summary, and the run and delete
// confirmations with their texts.
#include "ConfirmationTestSupport.h"
#include "ScenariosTestSupport.h"

#include "tools/scenarios/ScenarioEditorView.h"
#include "tools/scenarios/ScenarioLibraryRowView.h"
#include "tools/scenarios/ScenarioResultSummaryView.h"
#include "tools/scenarios/ScenariosView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <functional>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;

namespace {

// Shows the real panel on the fixture's model. Tests click its buttons and then read both the
// widgets and the model, waiting on the event loop where the panel updates later.
class PanelTest : public ScenarioPanelFixture {
protected:
    std::unique_ptr<ScenariosView> view;

    ScenariosView& makeView()
    {
        // A test that has built its own model keeps it; otherwise the model is built here, which
        // is why definitions are stored before makeView.
        if (!model)
            makeModel();
        view = std::make_unique<ScenariosView>(*model, *selection);
        view->resize(320, 700);
        view->show();
        return *view;
    }

    // The view refers to the model and the selection, so it has to go before the base fixture
    // drops the model.
    void TearDown() override
    {
        view.reset();
        ScenarioPanelFixture::TearDown();
    }

    // Gives the first row with exactly this name and passes over rows without a name label. Tests
    // look the row up again for each use, because the rows are deleted when the run view takes the
    // library's place.
    ScenarioLibraryRowView* row(const QString& name) const
    {
        for (ScenarioLibraryRowView* candidate : view->rows())
            if (candidate->nameLabel() && candidate->nameLabel()->text() == name)
                return candidate;
        return nullptr;
    }

    // Matches the whole text, so it must be the caption exactly as shown. Null means that the box
    // has no such button.
    static QAbstractButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    // Runs the row's scenario and waits for its preparation.
    void run(const QString& name)
    {
        ScenarioLibraryRowView* target = row(name);
        // A failure here leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->runButton()->isEnabled());
        target->runButton()->click();
        // Waits for the preparation and no further. Afterwards there may be issues, a refusal, a
        // pending plan or a run already started, depending on the scenario.
        ASSERT_TRUE(runEventsUntil([&] { return !model->isPreparing(); }));
    }

    QStringList issueTexts() const
    {
        QStringList texts;
        for (QLabel* line : view->issueLines())
            texts << line->text();
        return texts;
    }
};

TEST_F(PanelTest, AnEmptyLibraryOffersANewScenario)
{
    makeView();
    ASSERT_NE(view->librarySection(), nullptr);
    EXPECT_EQ(view->newScenarioButton()->text(), "New Scenario");
    ASSERT_NE(view->emptyLibraryLabel(), nullptr);
    EXPECT_EQ(view->emptyLibraryLabel()->text(),
              "No scenarios yet. Compose a sequence of Quorvel actions and save it to run again.");
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(view->loadProblemLabel(), nullptr);
    EXPECT_EQ(view->issuesBox(), nullptr);
    EXPECT_EQ(view->refusalLabel(), nullptr);

    view->newScenarioButton()->click();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->nameField()->text(), "New Scenario");
    view->editor()->cancelButton()->click();
    // The editor is not expected to be gone directly after the click, so the test lets the event
    // loop run until it is.
    ASSERT_TRUE(runEventsUntil([&] { return view->editor() == nullptr; }));
    EXPECT_NE(view->librarySection(), nullptr);
}

TEST_F(PanelTest, ReadableAndPreservedItemsHaveTheirRows)
{
    const QString longName = QStringLiteral("A scenario whose name is far too long for one narrow row of the panel");
    store({definitionOf("Empty", {}), definitionOf("One", {K::LaunchApp{}}),
           definitionOf(longName, {K::ClearLocation{}, K::OpenDeepLink{"myapp://x"}})});
    // Two items this version keeps without reading: a newer schema, and a version 1 that does not decode.
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(readFile(libraryPath()).toStdString());
    file["items"].push_back({{"id", "6F1D3A56-1111-4C2B-9E61-0000000000C2"}, {"schemaVersion", 2}});
    // The schema version is one this library reads, but the name is a number where text is
    // expected, so decoding fails and the item is kept as it is.
    file["items"].push_back({{"id", "6F1D3A56-1111-4C2B-9E61-0000000000C1"}, {"schemaVersion", 1}, {"name", 5}});
    writeFile(libraryPath(), QByteArray::fromStdString(file.dump()));
    makeView();

    EXPECT_EQ(view->emptyLibraryLabel(), nullptr);
    // Three readable scenarios and two preserved items, in the order of the file.
    ASSERT_EQ(view->rows().size(), 5);
    // Name, step count and whether the row carries the warning. One step gives "1 step" while none
    // and two take the plural, and the long name checks that the tooltip holds the full text.
    const std::vector<std::tuple<QString, QString, bool>> readable{
        {"Empty", "0 steps", false}, {"One", "1 step", false}, {longName, "2 steps", true}};
    for (const auto& [name, count, warns] : readable) {
        ScenarioLibraryRowView* scenario = row(name);
        ASSERT_NE(scenario, nullptr) << name.toStdString();
        EXPECT_EQ(scenario->stepCountLabel()->text(), count);
        EXPECT_EQ(scenario->nameLabel()->toolTip(), name);
        EXPECT_EQ(scenario->warningLabel() != nullptr, warns);
        EXPECT_EQ(scenario->editButton()->accessibleName(), "Edit " + name);
        EXPECT_EQ(scenario->duplicateButton()->accessibleName(), "Duplicate " + name);
        EXPECT_EQ(scenario->deleteButton()->accessibleName(), "Delete " + name);
        EXPECT_EQ(scenario->runButton()->accessibleName(), "Run " + name);
        EXPECT_EQ(scenario->runButton()->toolTip(), "Run " + name);
    }
    EXPECT_EQ(row(longName)->warningLabel()->accessibleName(), "Contains an irreversible step");
    EXPECT_EQ(row(longName)->warningLabel()->toolTip(), "Contains a step that is irreversible or cannot be verified.");
    // Taken by position, since the preserved items follow the three readable ones.
    EXPECT_EQ(view->rows()[3]->unsupportedLabel()->text(),
              QStringLiteral("Saved by a newer Quorvel (schema 2) \u2014 kept, not editable here."));
    // The text shows the version found in the item, so the one that does not decode says schema 1.
    EXPECT_EQ(view->rows()[4]->unsupportedLabel()->text(),
              QStringLiteral("Saved by a newer Quorvel (schema 1) \u2014 kept, not editable here."));
    // A preserved item has no controls to run or edit it, not merely disabled ones.
    EXPECT_EQ(view->rows()[3]->runButton(), nullptr);
    EXPECT_EQ(view->rows()[3]->editButton(), nullptr);

    // Duplicate lists a copy; Edit opens the stored one.
    row("One")->duplicateButton()->click();
    // Five rows and the copy make six, directly after the click.
    EXPECT_EQ(view->rows().size(), 6);
    // The copy has another name, so the exact match still finds the original.
    row("One")->editButton()->click();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->nameField()->text(), "One");
}

// A folder at the library's path makes reading fail even though something exists there, which is
// not the same as a library that is still empty.
TEST_F(PanelTest, AFileThatCannotBeReadIsNamedAndSavingStaysRefused)
{
    ASSERT_TRUE(QDir().mkpath(libraryPath())); // a folder where the file should be
    makeView();
    ASSERT_NE(view->loadProblemLabel(), nullptr);
    EXPECT_EQ(view->loadProblemLabel()->text(),
              QStringLiteral("Couldn't read %1, so scenarios can't be saved until "
                             "it can be read.")
                  .arg(libraryPath()));
    view->newScenarioButton()->click();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_TRUE(view->loadProblemLabel()->isVisibleTo(view.get())) << "shown above the editor too";
    view->editor()->saveButton()->click();
    // Saving is refused while the file cannot be read, as writing would replace contents the user
    // has not seen. The draft stays so that nothing typed is lost.
    EXPECT_TRUE(model->draft()) << "the editor stays open";
    EXPECT_NE(view->editor(), nullptr);
}

TEST_F(PanelTest, IssuesShowAboveRefusalsBelowAndANewRunClearsThem)
{
    store({definitionOf("Nothing", {}), definitionOf("Dark", {K::SetAppearance{SimulatorAppearance::dark}})});
    makeView();
    // A scenario without steps can be started, and preparing it is what brings up the issue.
    run("Nothing");
    ASSERT_NE(view->issuesBox(), nullptr);
    const QLabel* heading = view->issuesBox()->findChild<QLabel*>("heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Can't run this scenario");
    EXPECT_EQ(issueTexts(), QStringList{QStringLiteral("\u2022 This scenario has no steps.")});

    // Another run holds the phone: the refusal line, and the issues are gone.
    runGate.acquire(standinPhone, QStringLiteral("another"));
    // An appearance change needs no confirmation, so the run is tried as soon as preparation ends
    // and meets the held gate at once.
    run("Dark");
    EXPECT_EQ(view->issuesBox(), nullptr);
    ASSERT_NE(view->refusalLabel(), nullptr);
    EXPECT_EQ(view->refusalLabel()->text(), "Another scenario is already running on this simulator.");
    view->refusalDismissButton()->click();
    // The model drops the message at once, while the line itself goes when the event loop has run.
    EXPECT_FALSE(model->runRefusedMessage());
    ASSERT_TRUE(runEventsUntil([&] { return view->refusalLabel() == nullptr; }));

    // Preparing: the spinner on that row only, every Run disabled, the other controls not.
    simulator.deferred.insert("list");
    // Clicked directly instead of through run, which would wait for a preparation that cannot end
    // while the device list is held back.
    row("Dark")->runButton()->click();
    EXPECT_TRUE(row("Dark")->preparingIndicator()->isVisibleTo(row("Dark")));
    EXPECT_EQ(row("Dark")->runButton()->accessibleDescription(), "Preparing");
    EXPECT_FALSE(row("Nothing")->preparingIndicator()->isVisibleTo(row("Nothing")));
    EXPECT_FALSE(row("Nothing")->runButton()->isEnabled());
    EXPECT_TRUE(row("Nothing")->editButton()->isEnabled());
    EXPECT_TRUE(view->newScenarioButton()->isEnabled());
    ASSERT_TRUE(simulator.completeNext("list"));
    ASSERT_TRUE(runEventsUntil([&] { return !model->isPreparing(); }));
    // Every Run button comes back once preparation is over, even though the gate is still held and
    // this attempt was refused as well.
    EXPECT_TRUE(row("Nothing")->runButton()->isEnabled());
}

// Takes the position of each control in both rows, then leads the panel through preparing, a
// refusal and issues, and expects the same positions after each. A control that moved could be hit
// by a click meant for another.
TEST_F(PanelTest, PreparingAndItsIssuesMoveNothingInTheLibrary)
{
    store({definitionOf("Nothing", {}), definitionOf("Dark", {K::SetAppearance{SimulatorAppearance::dark}})});
    makeView();
    // Lets the layout settle, so that the first measurement is not of widgets still without their
    // places.
    QCoreApplication::processEvents();
    const auto places = [&] {
        QList<QRect> found;
        for (const QString& name : {QStringLiteral("Nothing"), QStringLiteral("Dark")}) {
            ScenarioLibraryRowView* shown = row(name);
            if (!shown) {
                // A missing row adds one empty rectangle instead of four real ones, so the
                // comparison fails instead of the test crashing.
                found << QRect();
                continue;
            }
            for (QWidget* control : std::initializer_list<QWidget*>{shown->editButton(), shown->duplicateButton(),
                                                                     shown->deleteButton(), shown->runButton()})
                found << QRect(control->mapTo(view->widget(), QPoint(0, 0)), control->size());
        }
        return found;
    };
    const QList<QRect> before = places();

    struct Stage {
        const char* name;
        std::function<void()> reach;
    };
    // The stages build on each other and must run in this order: the first leaves the device list
    // held back, the second answers it, and the third needs the gate that the second has released.
    const std::vector<Stage> stages{
        {"preparing",
         [&] {
             // Another run holds the phone, so that this one ends refused rather than running.
             runGate.acquire(standinPhone, QStringLiteral("another"));
             simulator.deferred.insert("list");
             row("Dark")->runButton()->click();
             ASSERT_TRUE(row("Dark")->preparingIndicator()->isVisibleTo(row("Dark")));
             const QRect run = row("Dark")->runButton()->rect();
             // Both rectangles are in the button's own coordinates, as the spinner is placed
             // inside it.
             EXPECT_TRUE(run.contains(row("Dark")->preparingIndicator()->geometry())) << "the spinner sits inside Run";
         }},
        {"refused",
         [&] {
             ASSERT_TRUE(simulator.completeNext("list"));
             ASSERT_TRUE(runEventsUntil([&] { return !model->isPreparing(); }));
             QCoreApplication::processEvents();
             ASSERT_NE(view->refusalLabel(), nullptr);
             // Frees the phone again, so that the next stage starts without the made-up run.
             runGate.release(standinPhone, QStringLiteral("another"));
         }},
        {"issues",
         [&] {
             run("Nothing");
             QCoreApplication::processEvents();
             ASSERT_NE(view->issuesBox(), nullptr);
             const QWidget* last = row("Dark");
             // Compares the top edge of the box with the bottom edge of the last row, both in the
             // content's coordinates.
             EXPECT_GE(view->issuesBox()->mapTo(view->widget(), QPoint(0, 0)).y(),
                       last->mapTo(view->widget(), QPoint(0, last->height())).y())
                 << "the issues box is below the library";
         }},
    };
    for (const Stage& stage : stages) {
        stage.reach();
        EXPECT_EQ(places(), before) << stage.name;
    }
}

TEST_F(PanelTest, TheIssuesAndTheSummaryOfARunComeIntoViewBelowALongLibrary)
{
    QList<ScenarioDefinition> definitions;
    // The number is padded to two digits, giving "Empty 01" to "Empty 12". With "Dark" that makes
    // thirteen rows, more than fit a panel 400 high, so whatever comes below them starts out of
    // sight.
    for (int i = 1; i <= 12; ++i)
        definitions << definitionOf(QStringLiteral("Empty %1").arg(i, 2, 10, QLatin1Char('0')), {});
    definitions << definitionOf("Dark", {K::SetAppearance{SimulatorAppearance::dark}});
    store(definitions);
    makeView();
    view->resize(320, 400);
    QCoreApplication::processEvents();
    const struct {
        const char* name;
        std::function<QWidget*()> runToIt;
    } cases[] = {
        {"the issues box",
         [&]() -> QWidget* {
             run("Empty 01");
             return view->issuesBox();
         }},
        {"the result summary",
         [&]() -> QWidget* {
             run("Dark");
             // Presses the confirm button only if the plan asks for it; without a pending plan the
             // run has already started by itself.
             if (model->pendingPlan())
                 button(view->runConfirmation(), ScenarioConfirmation::make(*model->pendingPlan()).confirmButtonTitle)
                     ->click();
             EXPECT_TRUE(runEventsUntil([&] { return view->resultSummary() != nullptr; }));
             return view->resultSummary();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the top before each case. The first case may have scrolled down, and the second
        // would then pass without the panel doing anything.
        view->verticalScrollBar()->setValue(0);
        QWidget* shown = c.runToIt();
        ASSERT_NE(shown, nullptr);
        // Laid out below the library first.
        ASSERT_TRUE(
            runEventsUntil([&] { return shown->isVisible() && shown->mapTo(view->widget(), QPoint(0, 0)).y() > 0; }));
        // The whole widget has to lie inside the viewport, not just its upper edge. Scrolling may
        // take a few turns of the event loop, hence the wait.
        EXPECT_TRUE(runEventsUntil([&] {
            return view->viewport()->rect().contains(
                QRect(shown->mapTo(view->viewport(), QPoint(0, 0)), shown->size()));
        })) << "out of sight below the library";
    }
}

TEST_F(PanelTest, WithoutASimulatorRunStillPreparesAndEndsInTheIssues)
{
    // Two booted phones, so that coming on screen does not choose one.
    boot(standinShutDownPhone, "iPhone SE");
    refreshDevices();
    selection->selectSimulator(std::nullopt);
    store({definitionOf("Dark", {K::SetAppearance{SimulatorAppearance::dark}})});
    makeView();
    // Makes sure the setup worked: if showing the panel had selected a phone, the run below would
    // go ahead and the issue would not appear.
    ASSERT_FALSE(selection->selectedSimulatorUDID());
    // The helper also requires the Run button to be enabled, so this covers that a missing
    // simulator does not disable it.
    run("Dark");
    EXPECT_EQ(issueTexts(), QStringList{QStringLiteral("\u2022 Choose a simulator.")});
}

TEST_F(PanelTest, TheRunConfirmationRunsThePlanItWasOpenedFor)
{
    store({definitionOf("Links", {K::OpenDeepLink{"myapp://cart"}})});
    makeView();
    run("Links");
    ASSERT_TRUE(model->pendingPlan());
    QMessageBox* box = view->runConfirmation();
    ASSERT_NE(box, nullptr);
    // Compares the texts from three sides: the panel's function, the confirmation made from the
    // plan, and what the box shows.
    const ScenariosView::RunConfirmationTexts texts = ScenariosView::runConfirmationTexts(model->pendingPlan());
    const ScenarioConfirmation confirmation = ScenarioConfirmation::make(*model->pendingPlan());
    EXPECT_EQ(texts.title, confirmation.title);
    EXPECT_EQ(texts.message, confirmation.destructiveSummary());
    EXPECT_EQ(box->text(), confirmation.title);
    EXPECT_EQ(box->informativeText(), confirmation.destructiveSummary());
    ASSERT_NE(button(box, confirmation.confirmButtonTitle), nullptr);
    ASSERT_NE(button(box, "Cancel"), nullptr);
    EXPECT_EQ(box->buttonRole(button(box, confirmation.confirmButtonTitle)), QMessageBox::DestructiveRole);
    EXPECT_FALSE(row("Links")->runButton()->isEnabled()) << "Run waits while a plan is pending";
    // Without a plan the function falls back to general texts with an empty message.
    EXPECT_EQ(ScenariosView::runConfirmationTexts(std::nullopt),
              (ScenariosView::RunConfirmationTexts{"Run Scenario", "", "Run"}));

    // Cancel runs nothing.
    button(box, "Cancel")->click();
    EXPECT_FALSE(model->pendingPlan());
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(row("Links")->runButton()->isEnabled());

    // Confirm runs it, through the run view to the result summary.
    run("Links");
    ASSERT_NE(view->runConfirmation(), nullptr);
    // Kept before the click, because confirming clears the pending plan. The result must then
    // carry the same id, which shows that this plan was run and not a newly prepared one.
    const QUuid planID = model->pendingPlan()->id;
    button(view->runConfirmation(), confirmation.confirmButtonTitle)->click();
    EXPECT_FALSE(model->pendingPlan());
    ASSERT_TRUE(runEventsUntil([&] { return model->lastResult().has_value(); }));
    EXPECT_EQ(model->lastResult()->plan.id, planID);
    ASSERT_NE(view->resultSummary(), nullptr);
    EXPECT_EQ(view->resultSummary()->headerLabel()->text(), QStringLiteral("\u201CLinks\u201D: 1 succeeded."));
    // One call in total, so the cancelled attempt above opened nothing.
    EXPECT_EQ(simulator.count("openurl"), 1);

    // The editor hides the summary and the library returns with it.
    row("Links")->editButton()->click();
    // The result itself stays in the model while the editor is open, so the summary can return
    // when the editor is cancelled.
    EXPECT_EQ(view->resultSummary(), nullptr);
    view->editor()->cancelButton()->click();
    ASSERT_NE(view->resultSummary(), nullptr);
    view->resultSummary()->dismissButton()->click();
    EXPECT_FALSE(model->lastResult());
    ASSERT_TRUE(runEventsUntil([&] { return view->resultSummary() == nullptr; }));
}

TEST_F(PanelTest, ProgressAfterTheRunViewReplacedTheLibraryTouchesNoRowOfIt)
{
    // Several rows, and a run whose two steps wait, so progress comes after the library is gone.
    store({definitionOf("Links", {K::OpenDeepLink{"myapp://cart"}, K::OpenDeepLink{"myapp://home"}}),
           definitionOf("Dark", {K::SetAppearance{SimulatorAppearance::dark}}),
           definitionOf("Light", {K::SetAppearance{SimulatorAppearance::light}})});
    makeView();
    ASSERT_EQ(view->rows().size(), 3);
    // Every openurl call now waits for the test, so the run stays on its first link until it is
    // answered.
    simulator.deferred.insert("openurl");
    run("Links");
    ASSERT_NE(view->runConfirmation(), nullptr);
    button(view->runConfirmation(), ScenarioConfirmation::make(*model->pendingPlan()).confirmButtonTitle)->click();
    // Waits for both the run view and the first call, so the run is known to be under way before
    // the rows are deleted.
    ASSERT_TRUE(runEventsUntil([&] { return view->runView() != nullptr && simulator.count("openurl") == 1; }));
    // The library section and its rows are deleted once the loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the deletion carried out by now, a progress update that still reached for an old row
    // would touch a deleted widget.
    EXPECT_TRUE(view->rows().isEmpty());

    // Answering the first link brings the second call, which means progress is reported while no
    // row exists. Answering the second ends the run.
    ASSERT_TRUE(simulator.completeNext("openurl"));
    ASSERT_TRUE(runEventsUntil([&] { return simulator.count("openurl") == 2; }));
    ASSERT_TRUE(simulator.completeNext("openurl"));
    ASSERT_TRUE(runEventsUntil([&] { return model->lastResult().has_value(); }));
    EXPECT_EQ(view->rows().size(), 3) << "the library comes back with the result";
}

TEST_F(PanelTest, ReturnPressesCancelUntilTabReachesRunOrDelete)
{
    store({definitionOf("Links", {K::OpenDeepLink{"myapp://cart"}})});
    makeView();
    // Each case names its box and its destructive button, opens the box and hands it to the
    // helper. The acted function tells whether the dangerous action took place, judged by its
    // effect and not by the button pressed.
    expectReturnPressesTheFocusedButton({
        {.name = "Run Scenario",
         .destructive = "Run Scenario",
         .open =
             [&](const std::function<void(QMessageBox&)>& whileShown) {
                 run("Links");
                 ASSERT_NE(view->runConfirmation(), nullptr);
                 whileShown(*view->runConfirmation());
             },
         .acted = [&] { return simulator.count("openurl") > 0 || model->lastResult().has_value(); }},
        {.name = "Delete this scenario?",
         .destructive = "Delete",
         .open =
             [&](const std::function<void(QMessageBox&)>& whileShown) {
                 // The box opens directly on the click, while the run box needs a preparation
                 // first.
                 row("Links")->deleteButton()->click();
                 ASSERT_NE(view->deleteConfirmation(), nullptr);
                 whileShown(*view->deleteConfirmation());
             },
         .acted = [&] { return model->library().entries().isEmpty(); }},
    });
}

TEST_F(PanelTest, DeleteAsksFirstAndCancelKeepsTheScenario)
{
    store({definitionOf("Keep", {}), definitionOf("Drop", {})});
    makeView();
    row("Keep")->deleteButton()->click();
    QMessageBox* box = view->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete this scenario?");
    EXPECT_TRUE(box->informativeText().isEmpty());
    ASSERT_NE(button(box, "Delete"), nullptr);
    EXPECT_EQ(box->buttonRole(button(box, "Delete")), QMessageBox::DestructiveRole);
    button(box, "Cancel")->click();
    EXPECT_FALSE(model->pendingDeleteID());
    // Both scenarios are still listed, and clearing the marked id means a later confirmation
    // cannot act on this one.
    EXPECT_EQ(view->rows().size(), 2);

    row("Drop")->deleteButton()->click();
    ASSERT_NE(view->deleteConfirmation(), nullptr);
    // The box is fetched anew, because this is a second question about another scenario.
    button(view->deleteConfirmation(), "Delete")->click();
    EXPECT_FALSE(model->pendingDeleteID());
    ASSERT_EQ(view->rows().size(), 1);
    // Checks which one is left and not only how many, as deleting the wrong row would also leave
    // one.
    EXPECT_EQ(view->rows()[0]->nameLabel()->text(), "Keep");
    EXPECT_EQ(model->library().scenarios().size(), 1);
}

} // namespace
