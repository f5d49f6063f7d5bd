/*
 * Turns the model's open draft into a form and the form's edits back into drafts. The constructor
 * builds the fixed parts once; render() then fills them and runs again whenever the panel passes
 * on a change of the model. An edit takes the opposite way: it goes into a copy of the draft, the
 * copy goes to the model, and the render() that follows finds the fields already holding the new
 * text. Saving and cancelling are requests to the model too, and their result comes back through
 * its state rather than through a return value.
 */
#include "tools/quick-input/QuickInputProfileEditor.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/ProgressIndicator.h"

#include "tools/quick-input/QuickInputPieces.h"
#include "tools/quick-input/QuickInputRowEditor.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace P = QuickInputPieces;

QuickInputProfileEditor::QuickInputProfileEditor(QuickInputViewModel& model, QuickInputView& panel, QWidget* parent)
    : QWidget(parent), m_model(model), m_panel(panel)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Profile name"));
    m_name->setAccessibleName(QStringLiteral("Profile name"));
    // textEdited reports the user's typing but not setText(), so the setText() in render() does
    // not come back here as another edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Works on a copy that is handed back whole. Without an open draft the text goes nowhere,
        // and no draft is created for it.
        std::optional<QuickInputDraft> draft = m_model.draft();
        if (!draft)
            return;
        draft->name = text;
        m_model.setDraft(std::move(draft));
    });
    layout->addWidget(m_name);

    // Holds the place of the rows between the name and Add Field. render() puts rebuilt rows in
    // here; added to the outer layout they would land below the buttons.
    m_rowSlot = new QVBoxLayout;
    m_rowSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_rowSlot);

    m_addField = new QToolButton(this);
    m_addField->setAutoRaise(true); // borderless
    m_addField->setPopupMode(QToolButton::InstantPopup);
    m_addField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addField->setIcon(
        SymbolTable::icon(QStringLiteral("plus"), 12, Theme::color(HierarchicalStyle::primary, palette())));
    m_addField->setProperty("symbolName", QStringLiteral("plus"));
    m_addField->setText(QStringLiteral("Add Field"));
    m_addField->setAccessibleName(QStringLiteral("Add Field"));
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    m_addFieldMenu = new QMenu(m_addField);
    for (QuickInputFieldKind kind : allQuickInputFieldKinds) {
        QAction* item = m_addFieldMenu->addAction(title(kind));
        connect(item, &QAction::triggered, this, [this, kind] { m_model.addDraftField(kind); });
    }
    m_addField->setMenu(m_addFieldMenu);
    layout->addWidget(m_addField, 0, Qt::AlignLeft);

    layout->addWidget(
        PanelPieces::text(QStringLiteral("Passwords and fields marked Secret are stored in your keyring. OTP codes "
                                         "are kept for this session only unless you save them."),
                          Theme::font(TextStyle::caption2), Theme::color(HierarchicalStyle::tertiary, palette()), true,
                          this, PanelPieces::OneLine::natural));

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QuickInputProfileEditor::cancel);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    m_saveProgress = new ProgressIndicator(this);
    buttons->addWidget(m_saveProgress, 0, Qt::AlignVCenter);
    // The local variable save already hides the method inside its own initialiser, so the action
    // has to call this->save().
    auto* save = new QuorvelActionButton(
        QStringLiteral("Save"), std::nullopt, QuorvelActionRole::primary, [this] { this->save(); }, this);
    save->setAccessibleName(QStringLiteral("Save"));
    m_save = save;
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    layout->addLayout(buttons);

    // One widget around the mark and the message, so that a single setVisible() in render() shows
    // or hides both.
    m_failure = new QWidget(this);
    auto* failure = new QHBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(4);
    const QColor orange = Theme::color(NamedColor::orange, palette());
    QLabel* mark = SymbolTable::makeLabel(QStringLiteral("exclamationmark.triangle.fill"), 12, orange, m_failure);
    mark->setProperty("symbolName", QStringLiteral("exclamationmark.triangle.fill"));
    failure->addWidget(mark, 0, Qt::AlignTop);
    m_failureLabel = PanelPieces::text(QString(), Theme::font(TextStyle::caption), orange, true, m_failure,
                                       PanelPieces::OneLine::natural);
    failure->addWidget(m_failureLabel, 1, Qt::AlignTop);
    layout->addWidget(m_failure);

    // Escape cancels and Return saves, wherever the focus is in the editor.
    m_cancelShortcut = EditorFocus::key(this, QKeySequence(Qt::Key_Escape), [this] { cancel(); });
    // Qualified because the local button named save hides the method here as well.
    const auto saving = [this] { QuickInputProfileEditor::save(); };
    m_saveShortcut = EditorFocus::key(this, QKeySequence(Qt::Key_Return), saving);
    // Qt reports the main Return key and the keypad's Enter as two different keys, so the keypad
    // needs a shortcut of its own.
    m_saveEnterShortcut = EditorFocus::key(this, QKeySequence(Qt::Key_Enter), saving);

    // Comes last because render() touches the widgets made above.
    render();
}

QProgressBar* QuickInputProfileEditor::saveProgress() const
{
    // isHidden() asks about this widget's own flag. isVisible() would also be false while the
    // panel around it is not on screen.
    return m_saveProgress->isHidden() ? nullptr : m_saveProgress;
}

QLabel* QuickInputProfileEditor::failureLabel() const
{
    // render() hides the container and not the label, so the container is the one to ask.
    return m_failure->isHidden() ? nullptr : m_failureLabel;
}

// The shortcuts call this directly and do not pass through the Save button, so disabling the
// button during a save is not enough and the check is needed here too.
void QuickInputProfileEditor::save()
{
    if (m_model.isSavingDraft())
        return;
    [[maybe_unused]] auto saving = m_model.saveDraft();
}

void QuickInputProfileEditor::cancel()
{
    // The panel's render() finds no draft, picks other content and discards this editor, so
    // nothing is done after this call.
    m_model.setDraft(std::nullopt);
}

// The parts of the draft that decide how the rows are built: id, kind, secret, saved and revealed.
// Label and value are left out on purpose. Typing "a" in a label leaves the list equal, while
// swapping two rows changes the order of the tuples and so forces new rows with fresh numbers and
// Move Up and Down states.
std::vector<QuickInputProfileEditor::RowShape> QuickInputProfileEditor::rowShapes() const
{
    std::vector<RowShape> shapes;
    if (const std::optional<QuickInputDraft>& draft = m_model.draft())
        for (const QuickInputDraft::Row& row : draft->rows)
            shapes.emplace_back(row.field.id(), row.field.kind(), row.field.isSecret(), row.field.savesValue(),
                                m_panel.revealed().contains(row.field.id()));
    return shapes;
}

void QuickInputProfileEditor::render()
{
    const std::optional<QuickInputDraft>& draft = m_model.draft();
    if (!draft)
        return;
    // setText() moves the cursor to the end, so the field is written only when the draft holds
    // something else.
    if (m_name->text() != draft->name)
        m_name->setText(draft->name);

    std::vector<RowShape> shapes = rowShapes();
    // For a draft without rows both lists are empty and equal on the first pass; the check of
    // m_rowContent makes sure that the content is still built once.
    if (shapes != m_shownShapes || !m_rowContent) {
        PanelPieces::discard(m_rowContent);
        // These pointers lead into the content just discarded and must not outlive it.
        m_rows.clear();
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        for (qsizetype i = 0; i < draft->rows.size(); ++i) {
            const QuickInputDraft::Row& row = draft->rows[i];
            // Numbers count from 1: with three rows, i = 2 gives number 3 and isLast.
            auto* editor = new QuickInputRowEditor(row.field,
                                                   {.number = int(i) + 1,
                                                    .isFirst = i == 0,
                                                    .isLast = i == draft->rows.size() - 1,
                                                    .isRevealed = m_panel.revealed().contains(row.field.id())},
                                                   m_model, m_panel, content);
            m_rows << editor;
            column->addWidget(editor);
        }
        m_rowContent = content;
        m_rowSlot->addWidget(content);
        m_shownShapes = std::move(shapes);
    }
    // Runs after a rebuild too, and has to: a new row editor sets its label but leaves its value
    // field empty. Rows are found by id, not by position.
    for (QuickInputRowEditor* editor : m_rows)
        if (const QuickInputDraft::Row* row = draft->row(editor->fieldID()))
            editor->showTexts(row->field.label(), row->value);

    const bool saving = m_model.isSavingDraft();
    m_saveProgress->setVisible(saving);
    m_save->setEnabled(!saving);

    // Only failures show here.
    const std::optional<QuickInputOutcome>& outcome = m_model.outcome();
    const bool failed = outcome && outcome->error();
    // The new message is compared with the one on show before the lines below overwrite it, so a
    // repeated render() with the same failure does not scroll the panel again.
    const QString failure = failed ? outcome->message() : QString();
    // Below the buttons, often past the foot of the panel: a failed save comes into view.
    const bool appears = failed && (m_failure->isHidden() || m_failureLabel->text() != failure);
    m_failure->setVisible(failed);
    m_failureLabel->setText(failure);
    m_failureLabel->setAccessibleName(failure);
    if (appears)
        bringIntoView(m_failure);
}

} // namespace quorvel

#include "moc_QuickInputProfileEditor.cpp"
