// The editor: the step rows with their moves and removal, adding from the composer, the name and
// description fields, Save with a blank name, and Cancel.
#include "ScenariosTestSupport.h"

#include "tools/scenarios/ScenarioEditorView.h"
#include "tools/scenarios/ScenarioStepComposerView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using K = ScenarioStepKind;

namespace {

// Drives the scenario editor through its own buttons and text fields, on top of a view model whose
// library holds one scenario of three steps. A click or keystroke changes the model's draft, the
// model signals draftChanged, and the fixture hands the new draft back to the editor, so a test
// can compare draft and rows after each action. The stored copy is kept to show that the library
// stays as it was until Save.
class EditorTest : public ScenarioPanelFixture {
protected:
    std::unique_ptr<ScenarioEditorView> editor;
    ScenarioDefinition stored;

    // The order matters: the scenario is stored, the model made and the draft opened before the
    // editor, which is built from that draft. The assertion guards the dereference after it, and
    // GoogleTest skips the test body if it fails.
    void SetUp() override
    {
        ScenarioPanelFixture::SetUp();
        stored = definitionOf("Checkout", {K::LaunchApp{}, K::ClearLocation{}, K::TerminateApp{}});
        store({stored});
        makeModel();
        model->editScenario(stored.id);
        ASSERT_TRUE(model->draft());
        editor = std::make_unique<ScenarioEditorView>(*model, *model->draft());
        // The panel builds it again from each change; here one editor follows the model's draft.
        QObject::connect(model.get(), &ScenariosViewModel::draftChanged, editor.get(), [this] {
            // Save and Cancel leave the model without a draft, so there may be nothing to show
            // when the signal arrives.
            if (model->draft())
                editor->setDraft(*model->draft());
        });
        editor->show();
    }

    // The editor was built on the model, so it is destroyed before the base fixture is torn down.
    // That also ends the connection, for which it is the context object.
    void TearDown() override
    {
        editor.reset();
        ScenarioPanelFixture::TearDown();
    }

    // Needs an open draft, so it must not be called after Save or Cancel.
    QStringList draftTitles() const
    {
        QStringList titles;
        for (const ScenarioStep& step : model->draft()->steps)
            titles << step.kind.title();
        return titles;
    }

    // What each row offers: its number, title and accessible names of its buttons.
    QStringList rowControls() const
    {
        QStringList rows;
        for (ScenarioEditorStepRow* row : editor->stepRows()) {
            QStringList parts{row->numberLabel()->text(), row->titleLabel()->text()};
            // A row may have a null button: the first has no move up, the last no move down, and a
            // single row has neither. Skipping nulls makes the missing button visible in the
            // joined text, as in "1. | Launch App | Remove step 1".
            for (QPushButton* button : {row->moveUpButton(), row->moveDownButton(), row->removeButton()})
                if (button)
                    parts << button->accessibleName();
            rows << parts.join(" | ");
        }
        return rows;
    }
};

TEST_F(EditorTest, RowsOfferMovesByPositionAndRenumberAfterARemoval)
{
    EXPECT_EQ(editor->stepCountLabel()->text(), "3 steps");
    EXPECT_EQ(rowControls(),
              QStringList({"1. | Launch App | Move step 1 down | Remove step 1",
                           "2. | Clear Location | Move step 2 up | Move step 2 down | Remove step 2",
                           "3. | Terminate App | Move step 3 up | Remove step 3"}));
    EXPECT_EQ(editor->stepRows()[1]->moveUpButton()->toolTip(), "Move Step Up");
    EXPECT_EQ(editor->stepRows()[1]->moveDownButton()->toolTip(), "Move Step Down");
    EXPECT_EQ(editor->stepRows()[1]->removeButton()->toolTip(), "Remove Step");

    // Rows are fetched again for every click, because each change passes through setDraft and an
    // earlier row pointer may no longer be valid. Moving the second row up gives Clear, Launch,
    // Terminate; moving the new second row down gives Clear, Terminate, Launch.
    editor->stepRows()[1]->moveUpButton()->click();
    EXPECT_EQ(draftTitles(), QStringList({"Clear Location", "Launch App", "Terminate App"}));
    editor->stepRows()[1]->moveDownButton()->click();
    EXPECT_EQ(draftTitles(), QStringList({"Clear Location", "Terminate App", "Launch App"}));

    editor->stepRows()[0]->removeButton()->click();
    EXPECT_EQ(draftTitles(), QStringList({"Terminate App", "Launch App"}));
    EXPECT_EQ(rowControls(),
              QStringList({"1. | Terminate App | Move step 1 down | Remove step 1",
                           "2. | Launch App | Move step 2 up | Remove step 2"}));
    editor->stepRows()[0]->removeButton()->click();
    EXPECT_EQ(editor->stepCountLabel()->text(), "1 step");
    EXPECT_EQ(rowControls(), QStringList({"1. | Launch App | Remove step 1"}));
    editor->stepRows()[0]->removeButton()->click();
    EXPECT_EQ(editor->stepCountLabel()->text(), "0 steps");
    ASSERT_NE(editor->emptyStepsLabel(), nullptr);
    EXPECT_EQ(editor->emptyStepsLabel()->text(), "No steps yet. Add one below.");
    // The composer announces the place the next step will take, the count plus one, so an empty
    // list gives step 1.
    EXPECT_EQ(editor->composer()->addButton()->accessibleName(), "Add step 1: Set Appearance: Light");
    // The library is untouched until Save.
    EXPECT_EQ(model->library().scenario(stored.id), stored);
}

TEST_F(EditorTest, TheComposerAppendsAStepWithANewID)
{
    EXPECT_EQ(editor->composer()->addButton()->accessibleName(), "Add step 4: Set Appearance: Light");
    editor->composer()->addButton()->click();
    ASSERT_EQ(model->draft()->steps.size(), 4);
    const ScenarioStep& added = model->draft()->steps.last();
    EXPECT_EQ(added.kind, K(K::SetAppearance{SimulatorAppearance::light}));
    for (const ScenarioStep& step : stored.steps)
        EXPECT_NE(step.id, added.id);
    // Adding keeps the composer's choice and moves its number from 4 to 5.
    EXPECT_EQ(editor->composer()->addButton()->accessibleName(), "Add step 5: Set Appearance: Light");
    EXPECT_EQ(editor->stepRows().size(), 4);
}

TEST_F(EditorTest, SaveNeedsANameAndStoresItTrimmed)
{
    editor->nameField()->clear();
    QTest::keyClicks(editor->nameField(), "   ");
    // The draft holds the text exactly as typed, so the field is not rewritten under the user; a
    // name of blanks just disables Save.
    EXPECT_EQ(model->draft()->name, "   ");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    QTest::keyClicks(editor->nameField(), "Pay ");
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    // Clearing the description stores none; a single space is kept.
    QTest::keyClicks(editor->descriptionField(), " ");
    EXPECT_EQ(model->draft()->description, " ");
    QTest::keyClick(editor->descriptionField(), Qt::Key_Backspace);
    EXPECT_EQ(model->draft()->description, std::nullopt);

    editor->saveButton()->click();
    EXPECT_FALSE(model->draft());
    // The field held "   Pay " at this point, so trimming happens on the way into the library.
    EXPECT_EQ(model->library().scenario(stored.id)->name, "Pay");
}

TEST_F(EditorTest, CancelDropsTheDraftAndLeavesTheLibrary)
{
    // Changes both the steps and the name, so the final comparison would catch either one reaching
    // the library.
    editor->composer()->addButton()->click();
    QTest::keyClicks(editor->nameField(), " changed");
    editor->cancelButton()->click();
    EXPECT_FALSE(model->draft());
    EXPECT_EQ(model->library().scenario(stored.id), stored);
}

} // namespace
