/*
 * Shows the Workspaces panel and turns its clicks into calls on the model. Signals from the model,
 * palette, target selection and simulator discovery lead to render(), which shows either the
 * editor, kept for as long as a draft exists, or a list built from nothing each time. Because the
 * list is thrown away so often, the keyboard's place is noted before and restored after. Pending
 * deletions and store errors take a path of their own and drive two message boxes, whose answers
 * go back to the model. Opening a workspace and running a pin are coroutines that can outlast the
 * widgets that started them.
 */
#include "tools/workspaces/WorkspacesView.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/PanelPieces.h"

#include "tools/workspaces/WorkspaceEditorView.h"
#include "tools/workspaces/WorkspaceEnvironmentProviding.h"
#include "tools/workspaces/WorkspacePinnedActionsView.h"
#include "tools/workspaces/WorkspaceRowView.h"
#include "tools/workspaces/WorkspaceViewPieces.h"
#include "tools/workspaces/WorkspacesViewModel.h"

#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "palette/CommandPaletteViewModel.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorTargetStatus.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/TargetStatusText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

namespace P = WorkspaceViewPieces;

// Where the keyboard is in the list, as the row (its object name) and the control's text: the list
// is made anew at every change, and the keyboard would go on to the panel's close button.
struct KeyboardSpot {
    QString row;
    QString control;
};

// Walks up from the focused widget to the nearest row. The keyboard on a row's Edit gives that
// row's object name and "Edit"; on the header's New, which stands in no row, the row stays empty
// and the control is "New". Without focus inside the list there is no spot, and the new list then
// leaves the keyboard alone.
std::optional<KeyboardSpot> keyboardSpotIn(const QWidget* list)
{
    QWidget* focused = QApplication::focusWidget();
    if (!list || !focused || !list->isAncestorOf(focused))
        return std::nullopt;
    KeyboardSpot spot;
    for (QWidget* widget = focused->parentWidget(); widget && widget != list; widget = widget->parentWidget())
        if (qobject_cast<WorkspaceRowView*>(widget)) {
            spot.row = widget->objectName();
            break;
        }
    const auto* button = qobject_cast<QAbstractButton*>(focused);
    // A control that is no button is known by its accessible name, yet restoring looks among
    // buttons only, so such a spot ends at the first usable button.
    spot.control = button ? button->text() : focused->accessibleName();
    return spot;
}

// The same control in the new list; while it is disabled (the row opening), the first of its row
// that is not; else the first of the list. Answers the control that took the keyboard instead.
QWidget* restoreKeyboardSpot(QWidget* list, const KeyboardSpot& spot)
{
    // A row that is gone, as after a deletion, widens the search to the whole list, where the
    // first enabled button with the same text is taken.
    QWidget* row = spot.row.isEmpty() ? nullptr : list->findChild<QWidget*>(spot.row);
    QWidget* scope = row ? row : list;
    const QList<QAbstractButton*> buttons = scope->findChildren<QAbstractButton*>();
    const auto same = std::ranges::find_if(buttons, [&](const QAbstractButton* button) {
        return button->isEnabled() && button->text() == spot.control;
    });
    // Only a button that Tab can reach may stand in, so the keyboard does not land where the user
    // could not have brought it.
    const auto first = std::ranges::find_if(buttons, [](const QAbstractButton* button) {
        return button->isEnabled() && (button->focusPolicy() & Qt::TabFocus);
    });
    if (same != buttons.end()) {
        EditorFocus::enter(*same);
        // Null tells the caller that nothing is left to go back to: the wanted control has the
        // keyboard, or, below, no button could take it.
        return nullptr;
    }
    if (first == buttons.end())
        return nullptr;
    EditorFocus::enter(*first);
    return *first;
}

// Nobody holds the task: it ends by itself on the main thread.
QCoro::Task<void> openFromList(QPointer<WorkspacesView> view, WorkspacesViewModel* model,
                               WorkspaceEnvironmentProviding* environment, QUuid id, std::function<void()> done)
{
    // The model and environment are plain pointers used across the wait, so they must outlive the
    // opening; only the view may go before it ends, and then done, which captures the view, is not
    // called.
    auto opening = model->openWorkspace(id, *environment);
    co_await opening;
    if (view)
        done();
}

// The pin comes by value so that the coroutine has its own: the list it was clicked in may be
// replaced before the command ends.
QCoro::Task<void> runPin(WorkspacePinnedAction pin, CommandPaletteViewModel* palette,
                         WorkspaceEnvironmentProviding* environment, WorkspacesViewModel* model)
{
    auto running = model->runPinnedAction(std::move(pin), *palette, *environment);
    co_await running;
}

QString targetLine(const WorkspaceEnvironmentProviding& environment)
{
    const SimulatorDiscoveryService& discovery = environment.simulatorDiscovery();
    const QList<SimulatorDevice> booted = discovery.bootedDevices();
    // The device is added to the booted ones so that its name is told apart from theirs even when
    // it is not booted itself.
    return targetStatusText(environment.selection().targetStatus(), [&booted](const SimulatorDevice& device) {
        QList<SimulatorDevice> among = booted;
        among.append(device);
        return device.shownDisambiguatedName(among);
    });
}

} // namespace

std::optional<QString> WorkspacesView::loadProblemMessage(const WorkspacesViewModel& model)
{
    const QString file = QDir::toNativeSeparators(model.store().fileURL());
    // There is no default, so a compiler can warn when a new kind of problem is not handled;
    // backupFailed breaks out to the last message.
    switch (model.store().loadProblem()) {
    case WorkspaceStore::LoadProblem::none:
        return std::nullopt;
    case WorkspaceStore::LoadProblem::fileUnreadable:
        return QStringLiteral("Couldn't read %1, so Workspaces can't be saved until it can be read.").arg(file);
    case WorkspaceStore::LoadProblem::backupFailed:
        break;
    }
    return QStringLiteral("%1 couldn't be read or backed up, so Workspaces can't be saved until it is moved away.")
        .arg(file);
}

WorkspacesView::WorkspacesView(WorkspacesViewModel& model, WorkspaceEnvironmentProviding& environment,
                               CommandPaletteViewModel& palette, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_environment(environment), m_palette(palette)
{
    setObjectName(QStringLiteral("workspacesView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(*this);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);
    // The editor and list are inserted at index 0, above this stretch, which takes the spare
    // height and keeps them at the top.
    m_column->addStretch(1);
    setWidget(content);

    // Every signal that changes what is shown leads to a full render; no part of the list is
    // updated by itself.
    const auto follow = [this] {
        render();
    };
    connect(&m_model, &WorkspacesViewModel::draftChanged, this, follow);
    connect(&m_model, &WorkspacesViewModel::storeChanged, this, follow);
    connect(&m_model, &WorkspacesViewModel::currentPlanChanged, this, follow);
    connect(&m_model, &WorkspacesViewModel::lastPinnedActionRunChanged, this, follow);
    connect(&m_palette, &CommandPaletteViewModel::isExecutingChanged, this, follow);
    SharedTargetSelection& selection = m_environment.selection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, follow);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, follow);
    connect(&selection, &SharedTargetSelection::selectedAppChanged, this, follow);
    connect(&selection, &SharedTargetSelection::appListingRevisionChanged, this, follow);
    connect(&m_environment.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this, follow);
    connect(&m_model, &WorkspacesViewModel::pendingDeleteIDChanged, this, [this] { followDeleteRequest(); });
    connect(&m_model, &WorkspacesViewModel::operationErrorChanged, this, [this] { followOperationError(); });
    // The model can exist before its view and may already hold a draft, a deletion to confirm or
    // an error, whose signals have passed by then.
    render();
    followDeleteRequest();
    followOperationError();
}

WorkspacesView::~WorkspacesView()
{
    // Both are children of the view, but go here while its members still exist. A box already
    // closed and deleted has cleared its QPointer, and deleting null does nothing.
    delete m_deleteDialog;
    delete m_saveAlert;
}

void WorkspacesView::open(const QUuid& id)
{
    // Set before the render so that the row shows as opening from the start, and reset by the
    // callback once the model has answered, whether or not the workspace opened.
    m_openingID = id;
    render();
    const QPointer<WorkspacesView> self(this);
    // The coroutine runs at once up to its first real wait. When the model answers without
    // waiting, as for an unknown id, the callback has already run when this call returns.
    [[maybe_unused]] auto opening = openFromList(self, &m_model, &m_environment, id, [this] {
        m_openingID.reset();
        render();
    });
}

// Has two outcomes. With a draft, the editor is made if there is none, the list is hidden and
// nothing else is touched. Without one, the editor is taken away, the list is made anew and, if
// the editor had the keyboard, it is handed back to the control the editing began from.
void WorkspacesView::render()
{
    if (m_model.draft()) {
        // The editor stays while the draft does, so typing keeps its place; it follows the draft.
        if (!m_editor) {
            const QUuid id = m_model.draft()->id;
            const QList<Workspace> saved = m_model.store().workspaces();
            // A draft whose id is in the store is an edit, and its row is remembered by object
            // name, since the row widget itself will not survive until the editing ends. A draft
            // with an unknown id is a new workspace and leaves the name empty.
            m_editedRow = std::ranges::any_of(saved, [&](const Workspace& each) { return each.id == id; })
                              ? QStringLiteral("workspaceRow:") + id.toString(QUuid::WithoutBraces)
                              : QString();
            m_editor = new WorkspaceEditorView(m_environment, m_model, *m_model.draft(), widget());
            m_column->insertWidget(0, m_editor);
            EditorFocus::enter(m_editor->nameField());
        }
        // The hidden list grows stale while a draft is edited. That does no harm, as the render
        // that ends the draft replaces it. There is no list yet when the view is built with a
        // draft already in the model.
        if (m_list)
            m_list->hide();
        return;
    }
    // Saved or cancelled with the keyboard in it: the keyboard goes back to what opened the editor,
    // the workspace's Edit, "New" or "From Current".
    const bool editorHadKeyboard = EditorFocus::holds(m_editor);
    // Read and cleared in one step, so the choice counts for one editing only. Each render without
    // a draft clears it, which is why the buttons set it just before they ask for a draft.
    const bool fromCurrent = std::exchange(m_editorFromCurrent, false);
    if (m_editor) {
        // Gone once the click that ended the editing has returned.
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    renderList();
    if (!editorHadKeyboard)
        return;
    // All three targets are in the list just made. After "From Current" and Save the remembered
    // row is empty, so the keyboard returns to "From Current"; after editing a row that has since
    // gone it goes to "New".
    if (!m_editedRow.isEmpty() && m_list->findChild<QWidget*>(m_editedRow))
        restoreKeyboardSpot(m_list, KeyboardSpot{.row = m_editedRow, .control = QStringLiteral("Edit")});
    else
        EditorFocus::enter(fromCurrent ? m_fromCurrentButton : m_newButton);
}

void WorkspacesView::renderList()
{
    // Must come before the old list is hidden, which would move the focus out of it.
    std::optional<KeyboardSpot> keyboard = keyboardSpotIn(m_list);
    // Still where it went while its control was disabled: back to that control once it is not.
    if (keyboard && m_keyboardWanted && m_keyboardStandIn && QApplication::focusWidget() == m_keyboardStandIn)
        keyboard = KeyboardSpot{m_keyboardWanted->first, m_keyboardWanted->second};
    m_keyboardWanted.reset();
    if (m_list) {
        // The click that led here may come from a button in this very list, so the list is hidden
        // now and deleted only when control is back in the event loop.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget(widget());
    m_list->setObjectName(QStringLiteral("workspacesList"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(PanelPieces::text(QStringLiteral("Workspaces"), Theme::font(TextStyle::caption),
                                        PanelPieces::secondary(this), false, m_list, PanelPieces::OneLine::natural));
    header->addStretch(1);
    const QFont small = Theme::font(TextStyle::caption2);
    // Both button pointers are set again with each list, as render() may hand the keyboard to one
    // of them right after.
    m_newButton = P::borderedButton(
        QStringLiteral("New"), false, small,
        [this] {
            // Set before the model is asked, since the new draft can bring a render before that
            // call returns.
            m_editorFromCurrent = false;
            m_model.startNewDraft();
        },
        m_list);
    header->addWidget(m_newButton);
    m_fromCurrentButton = P::borderedButton(
        QStringLiteral("From Current"), false, small,
        [this] {
            m_editorFromCurrent = true;
            m_model.startDraftFromCurrent(m_environment, m_environment.expandedTool());
        },
        m_list);
    header->addWidget(m_fromCurrentButton);
    column->addLayout(header);

    // The problem is shown above the rows and does not replace them: what the store holds is still
    // listed.
    if (const std::optional<QString> problem = loadProblemMessage(m_model)) {
        QWidget* line = P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), *problem, small,
                                      P::named(NamedColor::orange, this), true, m_list);
        line->setObjectName(QStringLiteral("loadProblem"));
        column->addWidget(line);
    }

    const WorkspaceStore& store = m_model.store();
    const QList<Workspace> workspaces = store.workspaces();
    for (const Workspace& workspace : workspaces) {
        const QUuid id = workspace.id;
        const bool isActive = store.activeWorkspaceID() == id;
        std::optional<WorkspaceRestorePlan> plan;
        // The model has one current plan at most, so only the row of the workspace it was made for
        // gets it; the others get none.
        if (m_model.currentPlan() && m_model.currentPlan()->workspaceID == id)
            plan = m_model.currentPlan();
        // The callbacks capture the id by value, as the loop's workspace is gone when they are
        // called. Each only asks the model or open(); the list changes through the signals that
        // follow.
        column->addWidget(new WorkspaceRowView(workspace, isActive, m_openingID == id, plan,
                                               {
                                                   .onOpen = [this, id] { open(id); },
                                                   .onEdit = [this, id] { m_model.startEditing(id); },
                                                   .onDuplicate = [this, id] { m_model.duplicate(id); },
                                                   .onDelete = [this, id] { m_model.setPendingDeleteID(id); },
                                               },
                                               m_list));
        // Pins belong to the active workspace alone, and without quick actions there is no strip
        // under its row.
        if (!isActive || workspace.quickActionRawValues.isEmpty())
            continue;
        // Context, entries and pins are taken afresh at every render.
        const CommandContext context = CommandContext::make(m_environment, m_environment.expandedTool());
        const QList<WorkspacePinnedAction> pins =
            WorkspacePinnedAction::catalog(workspace.quickActionIDs(), CommandCatalog::entries(context), context);
        column->addWidget(new WorkspacePinnedActionsView(
            pins, targetLine(m_environment), m_model.lastPinnedActionRun(), m_palette.isExecuting(),
            [this](const WorkspacePinnedAction& pin) {
                // The task is let go of here; the coroutine carries on without it, and the result
                // appears through the model's last run.
                [[maybe_unused]] auto running = runPin(pin, &m_palette, &m_environment, &m_model);
            },
            m_list));
    }

    if (workspaces.isEmpty()) {
        QBoxLayout* cardColumn = nullptr;
        QWidget* empty = P::card(m_list, &cardColumn);
        empty->setObjectName(QStringLiteral("workspacesEmptyState"));
        cardColumn->setSpacing(6);
        cardColumn->addWidget(
            PanelPieces::text(QStringLiteral("No Workspaces Yet"), Theme::systemFont(13, FontWeight::semibold),
                              palette().color(QPalette::WindowText), false, empty, PanelPieces::OneLine::natural));
        QLabel* detail =
            PanelPieces::text(QStringLiteral("Save a Simulator, app, and tool setup so you can return to it quickly."),
                              small, PanelPieces::secondary(this), true, empty);
        cardColumn->addWidget(detail);
        column->addWidget(empty);
    }
    // The old list may still be in the layout until it is deleted, but a hidden widget takes no
    // room there.
    m_column->insertWidget(0, m_list);
    if (keyboard) {
        // Shown now rather than by the layout later: the list may be made anew again before that.
        m_list->show();
        m_keyboardStandIn = restoreKeyboardSpot(m_list, *keyboard);
        // Remembered only when another control stood in, so that a later render can try the wanted
        // one again.
        if (m_keyboardStandIn)
            m_keyboardWanted = std::pair{keyboard->row, keyboard->control};
    }
}

// Keeps one dialog in step with the model's pending id: a new id opens it, a cleared id removes
// it, and a further id while it is open changes nothing on screen.
void WorkspacesView::followDeleteRequest()
{
    const std::optional<QUuid> pending = m_model.pendingDeleteID();
    if (!pending) {
        if (m_deleteDialog)
            m_deleteDialog->deleteLater();
        return;
    }
    if (m_deleteDialog)
        return;
    // The dialog acts on the workspace it was opened for, whatever was asked since.
    const QUuid id = *pending;
    auto* dialog = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this Workspace?"),
                                   QStringLiteral("Delete this Workspace?"), QMessageBox::NoButton, this);
    dialog->setInformativeText(QStringLiteral("This only removes the saved Workspace configuration \u2014 the "
                                              "Simulator, app, and any referenced Scenario or preset are untouched."));
    QPushButton* remove = dialog->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return cancels, so a deletion takes a deliberate choice of Delete.
    dialog->setDefaultButton(cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_deleteDialog = dialog;
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove, id] {
        // Any other end, Escape included, counts as Cancel and clears the request.
        if (dialog->clickedButton() == remove) {
            // confirmDelete() removes whatever id is pending. If the dialog was opened for A and B
            // was asked for since, setting A again makes sure that A is removed.
            m_model.setPendingDeleteID(id);
            m_model.confirmDelete();
        } else {
            m_model.setPendingDeleteID(std::nullopt);
        }
    });
    // open() returns at once, so the answer arrives through the finished signal and the panel
    // keeps following the model meanwhile.
    dialog->open();
}

void WorkspacesView::followOperationError()
{
    const std::optional<WorkspaceStoreError> error = m_model.operationError();
    if (!error) {
        // Answered by a later change that was kept, or by OK: the alert goes at once.
        if (m_saveAlert)
            m_saveAlert->close();
        return;
    }
    if (m_saveAlert) {
        // A second failure while the alert is up changes its text instead of stacking another
        // alert.
        m_saveAlert->setInformativeText(message(*error));
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Save Workspace"),
                                  QStringLiteral("Couldn't Save Workspace"), QMessageBox::Ok, this);
    alert->setInformativeText(message(*error));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_saveAlert = alert;
    // However the alert is closed, the model's error goes with it, so the two do not disagree.
    connect(alert, &QMessageBox::finished, this, [this] { m_model.setOperationError(std::nullopt); });
    alert->open();
}

} // namespace quorvel

#include "moc_WorkspacesView.cpp"
