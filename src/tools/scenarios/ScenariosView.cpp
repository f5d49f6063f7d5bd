#include "tools/scenarios/ScenariosView.h"

#include "tools/scenarios/ScenarioEditorView.h"
#include "tools/scenarios/ScenarioLibraryRowView.h"
#include "tools/scenarios/ScenarioResultSummaryView.h"
#include "tools/scenarios/ScenarioRunView.h"

#include "selection/AppPicker.h"
#include "ui-kit/PanelPieces.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ToolPanelColumn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel* captionText(const QString& text, TextStyle style, const QColor& color, QWidget* parent)
{
    return PanelPieces::text(text, Theme::font(style), color, true, parent);
}

// Out of view now, deleted later (a button inside may be the one being clicked), and forgotten.
template <typename T>
void drop(QPointer<T>& widget)
{
    PanelPieces::discard(widget);
    widget = nullptr;
}

} // namespace

ScenariosView::ScenariosView(ScenariosViewModel& model, SharedTargetSelection& selection, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_selection(selection)
{
    setObjectName(QStringLiteral("scenariosView"));
    const ToolPanelColumn page = ToolPanelColumn::make(*this);
    QWidget* content = page.content;
    m_column = page.column;
    m_simulatorPicker = new SimulatorPicker(selection, content);
    m_column->addWidget(m_simulatorPicker);
    m_appPicker = new AppPicker(selection, content);
    m_column->addWidget(m_appPicker);
    m_column->addWidget(PanelPieces::divider(content));
    // Saving is refused while the library file cannot be read: one line says so, naming the file,
    // above the library and the editor alike.
    if (const std::optional<QString> problem = m_model.library().loadProblemMessage()) {
        m_loadProblem =
            captionText(*problem, TextStyle::caption2, Theme::color(NamedColor::orange, palette()), content);
        m_loadProblem->setObjectName(QStringLiteral("loadProblem"));
        m_column->addWidget(m_loadProblem);
    }
    m_mainHost = new QWidget(content);
    m_mainLayout = new QVBoxLayout(m_mainHost);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_mainHost);
    // The issues box, the result summary and the refusal line go here, in that order.
    m_column->addStretch(1);
    setWidget(content);

    connect(&m_model, &ScenariosViewModel::draftChanged, this, [this] {
        renderMain();
        renderResult();
    });
    connect(&m_model, &ScenariosViewModel::activeRunChanged, this, [this] {
        renderMain();
        renderRows();
        renderResult();
    });
    connect(&m_model, &ScenariosViewModel::libraryChanged, this, &ScenariosView::buildLibrary);
    connect(&m_model, &ScenariosViewModel::preparingScenarioIDChanged, this, &ScenariosView::renderRows);
    connect(&m_model, &ScenariosViewModel::pendingPlanChanged, this, [this] {
        renderRows();
        syncRunConfirmation();
    });
    connect(&m_model, &ScenariosViewModel::pendingDeleteIDChanged, this, &ScenariosView::syncDeleteConfirmation);
    connect(&m_model, &ScenariosViewModel::preflightIssuesChanged, this, &ScenariosView::renderIssues);
    connect(&m_model, &ScenariosViewModel::lastResultChanged, this, &ScenariosView::renderResult);
    connect(&m_model, &ScenariosViewModel::runRefusedMessageChanged, this, &ScenariosView::renderRefusal);
    connect(&m_model, &ScenariosViewModel::saveFailedMessageChanged, this, &ScenariosView::renderSaveFailure);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &ScenariosView::bootedDevicesChanged);

    renderMain();
    renderIssues();
    renderResult();
    renderRefusal();
    syncRunConfirmation();
    syncDeleteConfirmation();
}

ScenariosView::RunConfirmationTexts
ScenariosView::runConfirmationTexts(const std::optional<ScenarioExecutionPlan>& plan)
{
    if (!plan)
        return {QStringLiteral("Run Scenario"), QString(), QStringLiteral("Run")};
    const ScenarioConfirmation confirmation = ScenarioConfirmation::make(*plan);
    return {confirmation.title, confirmation.destructiveSummary(), confirmation.confirmButtonTitle};
}

QList<QLabel*> ScenariosView::issueLines() const
{
    return m_issues ? m_issues->findChildren<QLabel*>(QStringLiteral("issue")) : QList<QLabel*>();
}

void ScenariosView::renderMain()
{
    // A draft wins over a run, a run over the library.
    if (const std::optional<ScenarioDefinition>& draft = m_model.draft()) {
        if (m_editor) {
            m_editor->setDraft(*draft);
            return;
        }
        drop(m_runView);
        dropLibrary();
        m_draftScenario = draft->id;
        m_editor = new ScenarioEditorView(m_model, *draft, m_mainHost);
        m_mainLayout->addWidget(m_editor);
        EditorFocus::enter(m_editor->nameField());
        return;
    }
    // Saved or cancelled with the keyboard in it: the keyboard goes back to what opened the editor,
    // the scenario's Edit or "New Scenario".
    const bool editorHadKeyboard = EditorFocus::holds(m_editor);
    drop(m_editor);
    if (const std::optional<ScenarioRunActivity>& run = m_model.activeRun()) {
        if (m_runView) {
            m_runView->setActivity(*run);
            return;
        }
        // The run's Cancel has the keyboard while it runs, whether Run or the palette started it,
        // and the scenario's Run once it ends.
        // (The palette may have the keyboard meanwhile: the panel's own is what counts. Left on
        // the panel's own controls, such as the simulator picker the run disables, it would wait
        // there with nothing to press.)
        const QWidget* focus = window()->focusWidget();
        const bool libraryHadKeyboard = EditorFocus::holds(m_librarySection) || !focus || focus == window()
            || !m_mainHost->isAncestorOf(focus) || (m_librarySection && m_librarySection->isAncestorOf(focus));
        m_runScenario = run->plan.scenarioID;
        m_runView = new ScenarioRunView(m_model, *run, m_mainHost);
        m_mainLayout->addWidget(m_runView);
        // The library goes once the run's Cancel has the keyboard: hidden with the keyboard in it,
        // it would leave the keyboard in the panel for a moment, which a screen reader hears as the
        // panel.
        if (libraryHadKeyboard) {
            m_runView->show();
            FocusReturn::forget(window());
            m_runView->cancelButton()->setFocus(Qt::OtherFocusReason);
        }
        dropLibrary();
        return;
    }
    // The same the other way: the run's view goes once the scenario's Run has the keyboard.
    const bool runHadKeyboard = EditorFocus::holds(m_runView);
    if (!m_librarySection)
        buildLibrary();
    if (runHadKeyboard) {
        for (const QPointer<ScenarioLibraryRowView>& row : std::as_const(m_rows))
            if (row && row->entry().id() == m_runScenario && row->runButton()) {
                m_librarySection->show();
                FocusReturn::handTo(row->runButton());
                drop(m_runView);
                return;
            }
    }
    drop(m_runView);
    if (!editorHadKeyboard)
        return;
    // The scenario's row has the keyboard back on its Edit: the Edit that opened the editor, or the
    // first control of the row a new scenario saved added. A new one cancelled leaves it on New
    // Scenario.
    for (const QPointer<ScenarioLibraryRowView>& row : std::as_const(m_rows))
        if (row && row->entry().id() == m_draftScenario && row->editButton()) {
            EditorFocus::enter(row->editButton());
            return;
        }
    EditorFocus::enter(m_newScenario);
}

void ScenariosView::buildLibrary()
{
    if (m_model.draft() || m_model.activeRun())
        return;
    dropLibrary();
    m_librarySection = new QWidget(m_mainHost);
    m_librarySection->setObjectName(QStringLiteral("library"));
    auto* section = new QVBoxLayout(m_librarySection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(captionText(QStringLiteral("Scenarios"), TextStyle::caption,
                                  PanelPieces::secondary(m_librarySection), m_librarySection),
                      1);
    m_newScenario = new QPushButton(QStringLiteral("New Scenario"), m_librarySection);
    m_newScenario->setObjectName(QStringLiteral("newScenario"));
    m_newScenario->setFont(Theme::font(TextStyle::caption));
    m_newScenario->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_newScenario, &QPushButton::clicked, this, [this] { m_model.newDraft(); });
    header->addWidget(m_newScenario);
    section->addLayout(header);

    const ScenarioLibrary& library = m_model.library();
    if (library.entries().isEmpty()) {
        m_emptyLibrary = captionText(
            QStringLiteral("No scenarios yet. Compose a sequence of Quorvel actions and save it to run again."),
            TextStyle::caption2, PanelPieces::secondary(m_librarySection), m_librarySection);
        m_emptyLibrary->setObjectName(QStringLiteral("emptyLibrary"));
        section->addWidget(m_emptyLibrary);
    }
    for (const ScenarioLibrary::Entry& entry : library.entries()) {
        auto* row = new ScenarioLibraryRowView(entry, m_model, m_librarySection);
        m_rows << row;
        section->addWidget(row);
    }
    m_mainLayout->addWidget(m_librarySection);
}

void ScenariosView::dropLibrary()
{
    drop(m_librarySection);
    m_rows.clear();
    m_newScenario = nullptr;
    m_emptyLibrary = nullptr;
}

void ScenariosView::renderRows()
{
    for (ScenarioLibraryRowView* row : std::as_const(m_rows))
        if (row)
            row->render();
}

void ScenariosView::renderIssues()
{
    drop(m_issues);
    const QList<ScenarioPreflightIssue>& issues = m_model.preflightIssues();
    if (issues.isEmpty())
        return;
    auto* box = new QFrame(widget());
    box->setObjectName(QStringLiteral("issues"));
    const QColor tint = Theme::withOpacity(Theme::color(NamedColor::red, palette()), 0.08);
    box->setStyleSheet(
        QStringLiteral("QFrame#issues { background-color: %1; border-radius: 6px; }").arg(tint.name(QColor::HexArgb)));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(8, 6, 8, 6);
    lines->setSpacing(2);
    auto* heading = captionText(QStringLiteral("Can't run this scenario"), TextStyle::caption,
                                Theme::color(NamedColor::red, palette()), box);
    heading->setFont(Theme::font(TextStyle::caption, FontWeight::semibold));
    heading->setObjectName(QStringLiteral("heading"));
    lines->addWidget(heading);
    for (const ScenarioPreflightIssue& issue : issues) {
        auto* line = captionText(QStringLiteral("\u2022 ") + issue.message(), TextStyle::caption2,
                                 PanelPieces::secondary(box), box);
        line->setObjectName(QStringLiteral("issue"));
        lines->addWidget(line);
    }
    m_issues = box;
    // Below the library, so that the rows stay under the pointer; brought into sight when a long
    // library hides it, or Run would seem to do nothing.
    m_column->insertWidget(m_column->indexOf(m_mainHost) + 1, box);
    bringIntoView(box);
}

void ScenariosView::renderResult()
{
    const std::optional<ScenarioResult>& result = m_model.lastResult();
    const bool shown = result && !m_model.draft() && !m_model.activeRun();
    if (shown && m_result && m_result->result().plan.id == result->plan.id
        && m_result->result().stepResults == result->stepResults)
        return;
    drop(m_result);
    if (!shown)
        return;
    m_result = new ScenarioResultSummaryView(
        *result, [this] { m_model.setLastResult(std::nullopt); }, widget());
    const QWidget* above = m_issues ? static_cast<QWidget*>(m_issues) : m_mainHost;
    m_column->insertWidget(m_column->indexOf(above) + 1, m_result);
    // Below a long library, the end of a run would otherwise go unseen.
    bringIntoView(m_result);
}

void ScenariosView::renderRefusal()
{
    drop(m_refusalLine);
    m_refusal = nullptr;
    m_refusalDismiss = nullptr;
    const std::optional<QString>& message = m_model.runRefusedMessage();
    if (!message)
        return;
    auto* line = new QWidget(widget());
    line->setObjectName(QStringLiteral("refusal"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    m_refusal = captionText(*message, TextStyle::caption, PanelPieces::secondary(line), line);
    row->addWidget(m_refusal, 1);
    m_refusalDismiss = new PlainTextButton(
        QStringLiteral("Dismiss"), TextStyle::caption2, PanelPieces::accent(line),
        [this] { m_model.setRunRefusedMessage(std::nullopt); }, line);
    m_refusalDismiss->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_refusalDismiss, 0, Qt::AlignTop);
    m_refusalLine = line;
    // Last of the column, before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, line);
}

void ScenariosView::renderSaveFailure()
{
    drop(m_saveFailureLine);
    m_saveFailure = nullptr;
    const std::optional<QString>& message = m_model.saveFailedMessage();
    if (!message)
        return;
    auto* line = new QWidget(widget());
    line->setObjectName(QStringLiteral("saveFailed"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    m_saveFailure = captionText(*message, TextStyle::caption, Theme::color(NamedColor::orange, palette()), line);
    row->addWidget(m_saveFailure, 1);
    auto* dismiss = new PlainTextButton(
        QStringLiteral("Dismiss"), TextStyle::caption2, PanelPieces::accent(line),
        [this] { m_model.setSaveFailedMessage(std::nullopt); }, line);
    dismiss->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(dismiss, 0, Qt::AlignTop);
    m_saveFailureLine = line;
    m_column->insertWidget(m_column->count() - 1, line);
}

void ScenariosView::syncRunConfirmation()
{
    if (m_actingOnDialog)
        return;
    const std::optional<ScenarioExecutionPlan>& plan = m_model.pendingPlan();
    if (m_runBox && (!plan || plan->id != m_runBoxPlanID)) {
        // Closed by the model, or replaced by another plan: this box no longer answers for anything.
        QMessageBox* box = m_runBox;
        m_runBox = nullptr;
        box->disconnect(this);
        box->close();
    }
    if (!plan || m_runBox)
        return;
    const RunConfirmationTexts texts = runConfirmationTexts(plan);
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("runConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(texts.title);
    box->setText(texts.title);
    box->setInformativeText(texts.message);
    QPushButton* confirm = box->addButton(texts.confirmButton, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The plan the box was opened for is the one its confirm button runs, whatever the model
    // holds by the time the box has closed.
    const ScenarioExecutionPlan captured = *plan;
    connect(box, &QDialog::finished, this, [this, box, confirm, captured] {
        if (m_runBox == box)
            m_runBox = nullptr;
        const bool confirmed = box->clickedButton() == confirm;
        m_actingOnDialog = true;
        m_model.setPendingPlan(std::nullopt);
        if (confirmed)
            m_model.run(captured);
        m_actingOnDialog = false;
    });
    m_runBox = box;
    m_runBoxPlanID = plan->id;
    box->open();
}

void ScenariosView::syncDeleteConfirmation()
{
    if (m_actingOnDialog)
        return;
    const std::optional<QUuid>& id = m_model.pendingDeleteID();
    if (m_deleteBox && (!id || *id != m_deleteBoxID)) {
        QMessageBox* box = m_deleteBox;
        m_deleteBox = nullptr;
        box->disconnect(this);
        box->close();
    }
    if (!id || m_deleteBox)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Delete this scenario?"));
    box->setText(QStringLiteral("Delete this scenario?"));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    remove->setAutoDefault(false);
    box->setEscapeButton(cancel);
    const QUuid captured = *id;
    connect(box, &QDialog::finished, this, [this, box, remove, captured] {
        if (m_deleteBox == box)
            m_deleteBox = nullptr;
        const bool confirmed = box->clickedButton() == remove;
        m_actingOnDialog = true;
        if (confirmed) {
            // The keyboard the box hands back to the library's Delete, gone with its row: the
            // neighbour row takes it, or New Scenario once no row is left.
            const QWidget* focus = window()->focusWidget();
            const bool libraryHadKeyboard = m_librarySection && focus && m_librarySection->isAncestorOf(focus);
            // The id the box was opened for is the one deleted.
            m_model.setPendingDeleteID(captured);
            m_model.confirmDelete();
            if (libraryHadKeyboard && m_rows.isEmpty() && m_newScenario)
                FocusReturn::handTo(m_newScenario);
        } else {
            m_model.setPendingDeleteID(std::nullopt);
        }
        m_actingOnDialog = false;
    });
    m_deleteBox = box;
    m_deleteBoxID = captured;
    box->open();
}

void ScenariosView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_lastBooted = m_selection.simulatorDiscovery().bootedDevices();
    m_selection.restoreSimulatorSelectionIfNeeded();
}

void ScenariosView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_selection.simulatorDiscovery().bootedDevices();
    if (!isVisible() || !m_lastBooted)
        return;
    if (booted == *m_lastBooted)
        return;
    m_lastBooted = booted;
    m_selection.restoreSimulatorSelectionIfNeeded();
}

} // namespace quorvel

#include "moc_ScenariosView.cpp"
