// The Quick Input profile editor offscreen, inside the panel, over the real model: its rows and
// their options, masked secrets, Save and Cancel with their keys, and edits that arrive late.

#include "QuickInputPanelSupport.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Kind = QuickInputFieldKind;

class QuickInputProfileEditorTest : public testing::Test, public PanelFixture {
protected:
    void SetUp() override
    {
        start();
        secrets->put("acct-1", "s3cret!");
        addProfile("Work", {plainField(Kind::email, "Email", "dev@example.com"), secretField("Password", "acct-1"),
                            plainField(Kind::custom, "Promo code", "SPRING")});
        show();
        open();
    }

    // Opens the editor on the selected profile and waits for its secret.
    void open()
    {
        view->editButton()->click();
        settle();
        ASSERT_NE(editor(), nullptr);
        // The secret is read on a worker thread and fills the draft when it is back.
        WAIT_UNTIL(model->draft() && !draftRow(1).value.isEmpty());
        settle();
    }
    QuickInputProfileEditor* editor() const { return view->editor(); }
    QuickInputRowEditor* rowEditor(int index) const { return editor()->rowEditors().value(index); }
    const QuickInputDraft::Row& draftRow(int index) const { return model->draft()->rows[index]; }
    QStringList draftLabels() const
    {
        QStringList labels;
        for (const QuickInputDraft::Row& row : model->draft()->rows)
            labels << row.field.label();
        return labels;
    }
    // Types at the end, as a person does: the field has the focus and gets key presses.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &end);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
        }
        settle();
    }
};

TEST_F(QuickInputProfileEditorTest, EveryEditGoesIntoTheLiveDraftWithoutRedrawingTheFieldTypedIn)
{
    EXPECT_EQ(editor()->nameField()->text(), "Work");
    EXPECT_EQ(editor()->nameField()->placeholderText(), "Profile name");
    ASSERT_EQ(editor()->rowEditors().size(), 3);
    EXPECT_EQ(rowEditor(0)->labelField()->text(), "Email");
    EXPECT_EQ(rowEditor(0)->labelField()->placeholderText(), "Label");
    EXPECT_EQ(rowEditor(0)->valueField()->text(), "dev@example.com");
    EXPECT_EQ(rowEditor(0)->valueField()->placeholderText(), "Email");
    EXPECT_EQ(rowEditor(0)->valueField()->accessibleName(), "Email value");
    EXPECT_EQ(rowEditor(0)->optionsButton()->accessibleName(), "Email options");
    EXPECT_EQ(rowEditor(1)->valueField()->text(), "s3cret!") << "the secret arrived while the editor was open";
    EXPECT_EQ(rowEditor(0)->valueField()->cursorPosition(), 0) << "a long value shows its start";

    QLineEdit* name = editor()->nameField();
    QLineEdit* value = rowEditor(0)->valueField();
    type(name, " Team");
    type(rowEditor(2)->labelField(), "!");
    type(value, ".uk");
    EXPECT_EQ(model->draft()->name, "Work Team");
    EXPECT_EQ(draftRow(2).field.label(), "Promo code!");
    EXPECT_EQ(draftRow(0).value, "dev@example.com.uk");
    EXPECT_EQ(editor()->nameField(), name);
    EXPECT_EQ(rowEditor(0)->valueField(), value) << "typing does not rebuild the rows";
    EXPECT_TRUE(value->hasFocus());

    // The model's own change of a text shows in the field.
    QuickInputDraft changed = *model->draft();
    changed.rows[0].value = "other@example.com";
    model->setDraft(changed);
    settle();
    EXPECT_EQ(rowEditor(0)->valueField()->text(), "other@example.com");
}

TEST_F(QuickInputProfileEditorTest, RowOptionsFollowTheKindTheFlagsAndThePlace)
{
    // Secret, Save Value, --, Move Up, Move Down, --, Remove Field.
    const struct {
        int row;
        QStringList items;
    } rows[] = {
        {0, {"Secret (Keyring)", "Save Value", "--", "Move Up (off)", "Move Down", "--", "Remove Field"}},
        {1, {"Secret (Keyring) (off)", "Save Value", "--", "Move Up", "Move Down", "--", "Remove Field"}},
        {2, {"Secret (Keyring)", "Save Value", "--", "Move Up", "Move Down (off)", "--", "Remove Field"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(menuTexts(rowEditor(row.row)->optionsMenu()), row.items);
        EXPECT_EQ(rowEditor(row.row)->secretToggle()->isChecked(), row.row == 1);
        EXPECT_TRUE(rowEditor(row.row)->saveValueToggle()->isChecked());
        EXPECT_EQ(rowEditor(row.row)->sessionNote(), nullptr);
    }

    // Save Value off adds the note; on again removes it.
    rowEditor(2)->saveValueToggle()->trigger();
    settle();
    EXPECT_FALSE(draftRow(2).field.savesValue());
    ASSERT_NE(rowEditor(2)->sessionNote(), nullptr);
    EXPECT_EQ(rowEditor(2)->sessionNote()->text(), "Kept for this session only");
    rowEditor(2)->saveValueToggle()->trigger();
    settle();
    EXPECT_TRUE(draftRow(2).field.savesValue());
    EXPECT_EQ(rowEditor(2)->sessionNote(), nullptr);

    rowEditor(0)->moveDownAction()->trigger();
    settle();
    EXPECT_EQ(draftLabels(), QStringList({"Password", "Email", "Promo code"}));
    EXPECT_FALSE(rowEditor(0)->moveUpAction()->isEnabled());
    EXPECT_TRUE(rowEditor(1)->moveUpAction()->isEnabled());
    rowEditor(2)->moveUpAction()->trigger();
    settle();
    EXPECT_EQ(draftLabels(), QStringList({"Password", "Promo code", "Email"}));

    // Removing asks nothing; with one row left it moves neither way.
    rowEditor(0)->removeAction()->trigger();
    settle();
    rowEditor(0)->removeAction()->trigger();
    settle();
    EXPECT_EQ(draftLabels(), QStringList({"Email"}));
    EXPECT_FALSE(rowEditor(0)->moveUpAction()->isEnabled());
    EXPECT_FALSE(rowEditor(0)->moveDownAction()->isEnabled());

    // Add Field offers every kind and appends.
    EXPECT_EQ(menuTexts(editor()->addFieldMenu()),
              QStringList({"Email", "Username", "Password", "Phone", "OTP", "Custom"}));
    EXPECT_EQ(editor()->addFieldButton()->text(), "Add Field");
    menuItem(editor()->addFieldMenu(), "Custom")->trigger();
    settle();
    ASSERT_EQ(editor()->rowEditors().size(), 2);
    EXPECT_EQ(draftRow(1).field.kind(), Kind::custom);
    EXPECT_TRUE(rowEditor(1)->moveUpAction()->isEnabled());
    EXPECT_FALSE(rowEditor(1)->moveDownAction()->isEnabled());
}

TEST_F(QuickInputProfileEditorTest, SecretsAreMaskedUntilRevealedAndMaskedAgainWhenTheEditorReopens)
{
    const auto expectMasked = [&](int index, bool masked, const QString& label) {
        QuickInputRowEditor* row = rowEditor(index);
        ASSERT_NE(row->revealButton(), nullptr);
        EXPECT_EQ(row->valueField()->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(row->revealButton()->property("symbolName"), masked ? "eye" : "eye.slash");
        EXPECT_EQ(row->revealButton()->toolTip(), masked ? "Show" : "Hide");
        EXPECT_EQ(row->revealButton()->accessibleName(), (masked ? "Show " : "Hide ") + label);
    };
    EXPECT_EQ(rowEditor(0)->revealButton(), nullptr);
    EXPECT_EQ(rowEditor(0)->valueField()->echoMode(), QLineEdit::Normal);
    expectMasked(1, true, "Password");
    rowEditor(1)->revealButton()->click();
    settle();
    expectMasked(1, false, "Password");
    EXPECT_EQ(rowEditor(1)->valueField()->text(), "s3cret!");
    rowEditor(1)->revealButton()->click();
    settle();
    expectMasked(1, true, "Password");

    // Any kind but a password can be made secret, and plain again.
    rowEditor(2)->secretToggle()->trigger();
    settle();
    EXPECT_TRUE(draftRow(2).field.isSecret());
    expectMasked(2, true, "Promo code");
    EXPECT_EQ(rowEditor(2)->valueField()->text(), "SPRING") << "the typed value stays";
    rowEditor(2)->secretToggle()->trigger();
    settle();
    EXPECT_FALSE(draftRow(2).field.isSecret());
    EXPECT_EQ(rowEditor(2)->revealButton(), nullptr);
    EXPECT_EQ(rowEditor(2)->valueField()->echoMode(), QLineEdit::Normal);

    // Revealed, then closed: the next editor starts masked.
    rowEditor(1)->revealButton()->click();
    settle();
    EXPECT_FALSE(view->revealed().isEmpty());
    editor()->cancelButton()->click();
    settle();
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_TRUE(view->revealed().isEmpty());
    ASSERT_NO_FATAL_FAILURE(open());
    expectMasked(1, true, "Password");
}

TEST_F(QuickInputProfileEditorTest, AnEditForARowOrDraftThatIsGoneIsDropped)
{
    const QUuid removed = draftRow(0).field.id();
    QLineEdit* label = rowEditor(0)->labelField();
    model->removeDraftRow(removed);
    // The old row's field still takes keys until it is deleted.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(label, &press);
    EXPECT_EQ(draftLabels(), QStringList({"Password", "Promo code"})) << "no other row took the edit";
    EXPECT_EQ(view->rowText(removed, QuickInputView::RowText::label), "");
    view->setRowText(removed, QuickInputView::RowText::value, "late");
    EXPECT_EQ(draftRow(0).value, "s3cret!");
    EXPECT_EQ(draftRow(1).value, "SPRING");

    const QUuid kept = draftRow(1).field.id();
    EXPECT_EQ(view->rowText(kept, QuickInputView::RowText::value), "SPRING");
    model->setDraft(std::nullopt);
    view->setRowText(kept, QuickInputView::RowText::value, "late");
    EXPECT_EQ(model->draft(), std::nullopt);
    EXPECT_EQ(view->rowText(kept, QuickInputView::RowText::value), "");
}

TEST_F(QuickInputProfileEditorTest, ReturnSavesAndEscapeCancelsEvenWhileASaveRuns)
{
    EXPECT_EQ(editor()->saveProgress(), nullptr);
    EXPECT_EQ(editor()->failureLabel(), nullptr);

    // A refused secret keeps the draft and every edit, and says why below the buttons.
    type(rowEditor(1)->valueField(), "2");
    secrets->refuse("save", -25308);
    QTest::keyClick(rowEditor(0)->valueField(), Qt::Key_Return);
    WAIT_UNTIL(model->outcome().has_value());
    settle();
    ASSERT_NE(editor(), nullptr);
    ASSERT_NE(editor()->failureLabel(), nullptr);
    EXPECT_EQ(editor()->failureLabel()->text(), model->outcome()->message());
    EXPECT_EQ(draftRow(1).value, "s3cret!2");
    EXPECT_EQ(secrets->items().value("acct-1"), "s3cret!");

    // A save that waits: Save is held, and Escape still leaves.
    secrets->hold("save");
    QTest::keyClick(editor()->nameField(), Qt::Key_Enter);
    WAIT_UNTIL(model->isSavingDraft());
    settle();
    EXPECT_NE(editor()->saveProgress(), nullptr);
    EXPECT_FALSE(editor()->saveButton()->isEnabled());
    EXPECT_TRUE(editor()->cancelButton()->isEnabled());
    EXPECT_TRUE(rowEditor(0)->valueField()->isEnabled()) << "the fields stay editable";
    QTest::keyClick(rowEditor(0)->labelField(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(model->draft(), std::nullopt);
    EXPECT_EQ(view->editor(), nullptr);
    secrets->releaseAll();
    WAIT_UNTIL(!model->isSavingDraft());

    // A save that goes through leaves the editor.
    ASSERT_NO_FATAL_FAILURE(open());
    type(rowEditor(2)->valueField(), "25");
    editor()->saveButton()->click();
    WAIT_UNTIL(!model->draft());
    // What the save removes from the store afterwards runs on too; let it end with the test.
    WAIT_UNTIL(!model->isSavingDraft());
    settle();
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(model->selectedProfile()->fields[2].plainValue(), "SPRING25");
    ASSERT_EQ(view->fieldRows().size(), 3);
    EXPECT_EQ(view->fieldRows()[2]->valueLine()->text(), "SPRING25");
}

} // namespace
} // namespace quorvel
