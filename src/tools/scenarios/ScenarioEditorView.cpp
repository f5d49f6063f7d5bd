/*
 * Builds the form for editing one scenario and keeps it in step with the draft held by the model.
 * The fields, the composer and the move buttons go through edit(), which copies the model's draft,
 * changes the copy and hands it back whole; removal, Cancel and Save call the model directly. The
 * way back is setDraft(), which refreshes the fixed widgets and lets renderSteps() build the step
 * rows anew. The view's own m_draft is therefore only what is on screen, and a change has to go
 * into the model's draft to last.
 */
#include "tools/scenarios/ScenarioEditorView.h"

#include "tools/scenarios/ScenarioComposerFields.h"
#include "tools/scenarios/ScenarioStepComposerView.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelPieces.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The tooltip is the same in each row, so the accessible name carries the step number to tell the
// buttons apart. Icon and button both scale with the text size, from bases of 12 and 18.
QPushButton* iconButton(const QString& symbol, const QString& help, const QString& label, const QColor& color,
                        QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    const int shown = Theme::roomForText(12);
    button->setIcon(SymbolTable::icon(symbol, shown, color));
    button->setIconSize(QSize(shown, shown));
    button->setFixedSize(Theme::roomForText(18), Theme::roomForText(18));
    button->setToolTip(help);
    button->setAccessibleName(label);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; }"));
    return button;
}

} // namespace

// Creates the widgets that live as long as the view and wires their signals. Step rows are not
// made here but by the setDraft() call at the end.
ScenarioEditorView::ScenarioEditorView(ScenariosViewModel& model, const ScenarioDefinition& draft, QWidget* parent)
    : QWidget(parent), m_model(model), m_draft(draft)
{
    setObjectName(QStringLiteral("editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_name = new QLineEdit(draft.name, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Scenario name"));
    m_name->setAccessibleName(QStringLiteral("Scenario name"));
    // textEdited fires for typing but not for setText(), so the refresh in setDraft() does not
    // come back here as another edit.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](ScenarioDefinition& d) { d.name = text; }); });
    column->addWidget(m_name);

    m_description = new QLineEdit(draft.description.value_or(QString()), this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("Description (optional)"));
    m_description->setAccessibleName(QStringLiteral("Description (optional)"));
    // An emptied field is stored as no description rather than as an empty string. Text made only
    // of spaces is kept as typed.
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([&](ScenarioDefinition& d) {
            d.description = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        });
    });
    column->addWidget(m_description);
    column->addWidget(PanelPieces::divider(this));

    // Starts without text; setDraft() fills in the count.
    m_stepCount = PanelPieces::text({}, Theme::font(TextStyle::caption2),
                                    Theme::color(HierarchicalStyle::tertiary, palette()), false, this);
    m_stepCount->setObjectName(QStringLiteral("stepCount"));
    m_stepCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_stepsHeader = new SectionHeader(QStringLiteral("Steps"), std::nullopt, m_stepCount, this);
    column->addWidget(m_stepsHeader);
    m_stepsLayout = new QVBoxLayout;
    m_stepsLayout->setContentsMargins(0, 0, 0, 0);
    m_stepsLayout->setSpacing(3);
    column->addLayout(m_stepsLayout);
    column->addWidget(PanelPieces::divider(this));

    // The composer is told the number its step would get, so a draft with three steps starts it at
    // 4. The composer supplies just the kind; the step gets its new id here, and that id is what
    // removal goes by later.
    m_composer = new ScenarioStepComposerView(
        m_model.preflight().routeLibrary(), draft.steps.size() + 1,
        [this](ScenarioStepKind kind) {
            edit([&](ScenarioDefinition& d) { d.steps.append(ScenarioStep{QUuid::createUuid(), std::move(kind)}); });
        },
        this);
    column->addWidget(m_composer);
    column->addWidget(PanelPieces::divider(this));

    auto* buttons = new QHBoxLayout;
    // Cancel and Save as the workspace editor has them: bordered, Save prominent.
    m_cancel = new QuorvelActionButton(
        QStringLiteral("Cancel"), std::nullopt, QuorvelActionRole::secondary,
        [this] { m_model.setDraft(std::nullopt); }, this);
    m_cancel->setFont(Theme::font(TextStyle::caption));
    // Keeps Enter in a surrounding dialog from pressing Cancel as an automatic default button.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = new QuorvelActionButton(
        QStringLiteral("Save"), std::nullopt, QuorvelActionRole::primary, [this] { m_model.saveDraft(); }, this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setFont(Theme::font(TextStyle::caption));
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Escape is Cancel wherever the keyboard is in the editor; the panel stays open.
    EditorFocus::key(this, QKeySequence(Qt::Key_Escape), [this] { m_model.setDraft(std::nullopt); });

    // Has to stay last: it writes to the name, description, count, composer, Save button and steps
    // layout created above.
    setDraft(draft);
}

QString ScenarioEditorView::stepCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 step") : QString::number(count) + QStringLiteral(" steps");
}

// Can be called repeatedly. m_draft is replaced first because renderSteps() reads the steps from
// it and not from the argument.
void ScenarioEditorView::setDraft(const ScenarioDefinition& draft)
{
    m_draft = draft;
    // A field being typed in keeps its text and cursor; only a change from elsewhere is shown.
    if (m_name->text() != draft.name)
        m_name->setText(draft.name);
    // A missing description compares as empty text, so an already empty field is left untouched.
    if (m_description->text() != draft.description.value_or(QString()))
        m_description->setText(draft.description.value_or(QString()));
    m_stepCount->setText(stepCountText(draft.steps.size()));
    m_composer->setNextStepNumber(draft.steps.size() + 1);
    // A name of only spaces or line breaks counts as empty and disables Save, while the draft
    // keeps the name as typed.
    m_save->setEnabled(!trimmed(draft.name, TrimSet::whiteSpaceAndLineBreaks).isEmpty());
    renderSteps();
}

// Throws away the rows shown so far and builds new ones from m_draft, which keeps the numbers,
// buttons and captured indexes in line with the current order.
void ScenarioEditorView::renderSteps()
{
    PanelPieces::discard(m_emptySteps);
    // Cleared so that emptyStepsLabel() returns null, not a discarded label, once there are steps.
    m_emptySteps = nullptr;
    for (ScenarioEditorStepRow* row : std::as_const(m_rows))
        PanelPieces::discard(row);
    m_rows.clear();
    if (m_draft.steps.isEmpty()) {
        m_emptySteps = PanelPieces::text(QStringLiteral("No steps yet. Add one below."),
                                         Theme::font(TextStyle::caption2), PanelPieces::secondary(this), true, this);
        m_emptySteps->setObjectName(QStringLiteral("noSteps"));
        m_stepsLayout->addWidget(m_emptySteps);
        return;
    }
    const qsizetype count = m_draft.steps.size();
    // i counts from 0 and the shown number from 1. With three steps, the first row gets only the
    // down button, the second both and the third only the up button.
    for (qsizetype i = 0; i < count; ++i) {
        const ScenarioStep& step = m_draft.steps[i];
        const QString number = QString::number(i + 1);
        auto* row = new ScenarioEditorStepRow(this);
        row->setObjectName(QStringLiteral("step"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        row->m_number = PanelPieces::text(number + QLatin1Char('.'), Theme::font(TextStyle::caption2),
                                          PanelPieces::secondary(this), false, row);
        row->m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->m_number->setFixedWidth(16);
        row->m_number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        line->addWidget(row->m_number);
        row->m_title = new ElidedLabel(step.kind.title(), Qt::ElideRight, row);
        row->m_title->setFont(Theme::font(TextStyle::caption));
        line->addWidget(row->m_title, 1);
        const QColor plain = palette().color(QPalette::WindowText);
        if (i > 0) {
            row->m_up = iconButton(QStringLiteral("chevron.up"), QStringLiteral("Move Step Up"),
                                   QStringLiteral("Move step ") + number + QStringLiteral(" up"), plain, row);
            // The index is captured by value and holds for the order this row was built from;
            // move() checks it again against the model's draft.
            connect(row->m_up, &QPushButton::clicked, this, [this, i] { move(i, -1); });
            line->addWidget(row->m_up);
        }
        if (i + 1 < count) {
            row->m_down = iconButton(QStringLiteral("chevron.down"), QStringLiteral("Move Step Down"),
                                     QStringLiteral("Move step ") + number + QStringLiteral(" down"), plain, row);
            connect(row->m_down, &QPushButton::clicked, this, [this, i] { move(i, 1); });
            line->addWidget(row->m_down);
        }
        row->m_remove = iconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove Step"),
                                   QStringLiteral("Remove step ") + number, PanelPieces::secondary(this), row);
        // Removal captures the id instead of the index, so it names the same step even if the
        // order has changed.
        const QUuid id = step.id;
        connect(row->m_remove, &QPushButton::clicked, this, [this, id] { m_model.removeStep(id); });
        FocusReturn::markDestructive(row->m_remove);
        // The row is marked with the step's id, which stays the same when a move gives the step
        // another number.
        FocusReturn::markRow(row, id.toString());
        line->addWidget(row->m_remove);
        row->setAccessibleName(number + QStringLiteral(". ") + step.kind.title());
        m_rows << row;
        m_stepsLayout->addWidget(row);
    }
}

// Starts from the model's current draft, not from m_draft, so a change made elsewhere is not
// overwritten by an older copy. The model sees one complete new draft, not a half-made change.
void ScenarioEditorView::edit(const std::function<void(ScenarioDefinition&)>& change)
{
    std::optional<ScenarioDefinition> draft = m_model.draft();
    if (!draft)
        return;
    change(*draft);
    m_model.setDraft(std::move(draft));
}

// Swaps a step with the one offset places away: index 2 with offset -1 exchanges the third and
// second steps. If either position is outside the list the steps stay as they are, though edit()
// still hands the draft back.
void ScenarioEditorView::move(qsizetype index, qsizetype offset)
{
    edit([&](ScenarioDefinition& d) {
        const qsizetype other = index + offset;
        if (index < 0 || other < 0 || index >= d.steps.size() || other >= d.steps.size())
            return;
        d.steps.swapItemsAt(index, other);
    });
}

} // namespace quorvel

#include "moc_ScenarioEditorView.cpp"
