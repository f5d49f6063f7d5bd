/*
 * Builds a workspace form once, then keeps it in step with the model. A control's handler goes
 * through change(), which edits a copy of the model's draft and hands it back; the model's and the
 * environment's signals lead to render(), which writes the draft into the controls. The fixed
 * controls stay for the life of the form, while the dashboard rows and command candidates are
 * thrown away and built anew on each render. render() copies the draft into m_copy first, because
 * later steps read that copy directly.
 */
#include "tools/workspaces/WorkspaceEditorView.h"
#include "platform/ShownName.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SearchField.h"

#include "tools/workspaces/WorkspaceEnvironmentProviding.h"
#include "tools/workspaces/WorkspaceViewPieces.h"
#include "tools/workspaces/WorkspacesViewModel.h"

#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "palette/CommandSearch.h"
#include "selection/SharedTargetSelection.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/FocusReturn.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

namespace P = WorkspaceViewPieces;

QFont rowFont()
{
    return Theme::font(TextStyle::caption2);
}

QLabel* heading(const QString& text, QWidget* parent)
{
    QLabel* label = PanelPieces::text(text, Theme::font(TextStyle::caption2, FontWeight::semibold),
                                      PanelPieces::secondary(parent), false, parent, PanelPieces::OneLine::natural);
    label->setObjectName(QStringLiteral("heading"));
    return label;
}

QLabel* note(const QString& text, QWidget* parent)
{
    return PanelPieces::text(text, Theme::font(TextStyle::caption2), PanelPieces::tertiary(parent), true, parent);
}

// Starts a new block of the form. The column is nested in the form's layout, which takes
// ownership, so lines in a block stand 4 apart while blocks keep the form's own spacing of 12.
QVBoxLayout* section(QVBoxLayout* form)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    form->addLayout(column);
    return column;
}

QComboBox* picker(const QString& accessibleName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setAccessibleName(accessibleName);
    takeWheelOnlyWhenFocused(combo);
    combo->setFont(rowFont());
    // The width hint comes from the 8-character minimum and not from the longest entry, so a long
    // preset or scenario name does not widen the form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    return combo;
}

// A labelled picker row.
QHBoxLayout* pickerRow(const QString& label, QComboBox* combo, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(PanelPieces::text(label, rowFont(), parent->palette().color(QPalette::WindowText), false, parent,
                                     PanelPieces::OneLine::natural));
    // The stretch of 1 gives the picker all the width the label leaves over.
    row->addWidget(combo, 1);
    return row;
}

// The entry whose data equals the value, or the given fallback when none does.
int indexOfData(const QComboBox* combo, const QString& value, int fallback)
{
    // findData gives -1 when nothing matches. With a fallback of 0 the picker then shows its first
    // entry; with -1 it shows no choice at all, which is how render() treats location and scenario
    // ids.
    const int found = combo->findData(value);
    return found >= 0 ? found : fallback;
}

} // namespace

// Sets up widgets and connections first and fills them at the end through render(). The draft
// passed in only seeds m_copy; if the model already holds a draft, the first render replaces the
// copy with that one.
WorkspaceEditorView::WorkspaceEditorView(WorkspaceEnvironmentProviding& environment, WorkspacesViewModel& model,
                                         Workspace draft, QWidget* parent)
    : QWidget(parent), m_environment(environment), m_model(model), m_copy(std::move(draft))
{
    setObjectName(QStringLiteral("workspaceEditor"));
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    const QFont small = rowFont();

    // 1–2. Title and name.
    auto* top = section(form);
    m_title = PanelPieces::text(QString(), Theme::font(TextStyle::caption), PanelPieces::secondary(this), false, this,
                                PanelPieces::OneLine::natural);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    top->addWidget(m_title);
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    // textEdited fires for typing but not for setText, so render() can put text in this field
    // without writing it back to the draft.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { change([&](Workspace& workspace) { workspace.name = text; }); });
    top->addWidget(m_name);

    // 3. Target.
    auto* target = section(form);
    target->addWidget(heading(QStringLiteral("Target"), this));
    // Adds one row of a preference label and its button. The label is taken as a reference to the
    // pointer, so the call fills in m_simulator or m_app; the text stays empty until render(). The
    // lambda captures locals by reference and is used only inside this constructor.
    const auto useCurrentRow = [&](QLabel*& label, std::function<void()> action, const QString& spoken) {
        auto* row = new QHBoxLayout;
        label = new ElidedLabel(QString(), Qt::ElideRight, this);
        label->setFont(small);
        row->addWidget(label, 1);
        QPushButton* button =
            P::plainButton(QStringLiteral("Use Current"), PanelPieces::accent(this), small, std::move(action), this);
        // Both buttons read "Use Current", so the spoken name is what tells them apart for
        // assistive technology.
        button->setAccessibleName(spoken);
        row->addWidget(button);
        target->addLayout(row);
    };
    useCurrentRow(
        m_simulator, [this] { useCurrentSimulator(); }, QStringLiteral("Use Current Simulator"));
    m_simulator->setObjectName(QStringLiteral("simulatorPreference"));
    useCurrentRow(
        m_app, [this] { useCurrentApp(); }, QStringLiteral("Use Current App"));
    m_app->setObjectName(QStringLiteral("appReference"));
    m_initialTool = picker(QStringLiteral("Initial Tool"), this);
    m_initialTool->addItem(QStringLiteral("None"), QString());
    // Only tools available here are offered. The entry's data is the tool's raw value, which the
    // handler below turns back into a tool and render() uses to find the entry.
    for (EdgeTool tool : allEdgeTools) {
        if (isAvailable(tool))
            m_initialTool->addItem(title(tool), rawValue(tool));
    }
    // activated is sent for a choice by the user and not for setCurrentIndex, so render() can move
    // a picker without changing the draft. The other pickers rely on the same thing.
    connect(m_initialTool, &QComboBox::activated, this, [this](int index) {
        const std::optional<EdgeTool> tool = edgeToolFromRawValue(m_initialTool->itemData(index).toString());
        change([&](Workspace& workspace) { workspace.setInitialTool(tool); });
    });
    target->addLayout(pickerRow(QStringLiteral("Initial Tool"), m_initialTool, this));
    m_initialToolNote =
        note(QStringLiteral("Not used while the Workspace has dashboard tools \u2014 it opens its dashboard instead."),
             this);
    target->addWidget(m_initialToolNote);

    // 4. Dashboard tools.
    auto* dashboard = section(form);
    auto* dashboardHeading = new QHBoxLayout;
    dashboardHeading->addWidget(heading(QStringLiteral("Dashboard Tools"), this));
    dashboardHeading->addStretch(1);
    m_addTool = new QToolButton(this);
    m_addTool->setText(QStringLiteral("Add Tool"));
    m_addTool->setAccessibleName(QStringLiteral("Add Tool"));
    m_addTool->setFont(small);
    m_addTool->setAutoRaise(true);
    // The button has no action of its own: pressing it opens the menu at once. The menu starts
    // empty and is refilled by renderDashboard().
    m_addTool->setPopupMode(QToolButton::InstantPopup);
    m_addTool->setMenu(new QMenu(m_addTool));
    dashboardHeading->addWidget(m_addTool);
    dashboard->addLayout(dashboardHeading);
    m_emptyDashboardNote = note(
        QStringLiteral("None \u2014 opening the Workspace shows its Initial Tool. Add tools to open them together."),
        this);
    dashboard->addWidget(m_emptyDashboardNote);
    // A placeholder that keeps the rows' position in the form. renderDashboard() puts each new
    // rows widget here, so replacing it does not disturb the sections below.
    m_dashboardSlot = new QVBoxLayout;
    dashboard->addLayout(m_dashboardSlot);

    // 5. Environment.
    auto* environmentSection = section(form);
    environmentSection->addWidget(heading(QStringLiteral("Environment"), this));
    m_appearance = picker(QStringLiteral("Appearance"), this);
    m_appearance->addItem(QStringLiteral("No preference"), QString());
    m_appearance->addItem(QStringLiteral("Light"), rawValue(SimulatorAppearance::light));
    m_appearance->addItem(QStringLiteral("Dark"), rawValue(SimulatorAppearance::dark));
    connect(m_appearance, &QComboBox::activated, this, [this](int index) {
        const std::optional<SimulatorAppearance> appearance =
            simulatorAppearanceFromRawValue(m_appearance->itemData(index).toString());
        change([&](Workspace& workspace) { workspace.setAppearancePreference(appearance); });
    });
    environmentSection->addLayout(pickerRow(QStringLiteral("Appearance"), m_appearance, this));
    m_location = picker(QStringLiteral("Location"), this);
    connect(m_location, &QComboBox::activated, this, [this](int index) {
        // Text that is not a UUID gives a null QUuid. The first entry carries no id, so choosing
        // it stores no preset rather than a null id.
        const QUuid id(m_location->itemData(index).toString());
        change([&](Workspace& workspace) {
            workspace.locationPresetID = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
        });
    });
    environmentSection->addLayout(pickerRow(QStringLiteral("Location"), m_location, this));

    // 6. Related scenario.
    auto* scenario = section(form);
    scenario->addWidget(heading(QStringLiteral("Related Scenario"), this));
    m_scenario = picker(QStringLiteral("Scenario"), this);
    connect(m_scenario, &QComboBox::activated, this, [this](int index) {
        // Read as for the location: a null id clears the reference. Choosing an entry only stores
        // the id in the draft; nothing here starts the scenario.
        const QUuid id(m_scenario->itemData(index).toString());
        change([&](Workspace& workspace) {
            workspace.scenarioID = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
        });
    });
    scenario->addLayout(pickerRow(QStringLiteral("Scenario"), m_scenario, this));
    scenario->addWidget(note(QStringLiteral("Never runs automatically \u2014 shown as a reference; run it explicitly, "
                                            "with its usual confirmation, from Scenarios."),
                             this));

    // 7. Quick actions.
    auto* actions = section(form);
    auto* actionsHeading = new QHBoxLayout;
    actionsHeading->addWidget(heading(QStringLiteral("Quick Actions"), this));
    actionsHeading->addStretch(1);
    m_counter =
        PanelPieces::text(QString(), small, PanelPieces::tertiary(this), false, this, PanelPieces::OneLine::natural);
    m_counter->setObjectName(QStringLiteral("pinCounter"));
    actionsHeading->addWidget(m_counter);
    actions->addLayout(actionsHeading);
    actions->addWidget(note(
        QStringLiteral("Pinned for one-click use \u2014 never run automatically when the Workspace opens."), this));
    m_search = makeSearchField(QStringLiteral("Search commands\u2026"), QStringLiteral("Search commands"), this);
    // textChanged also reports text set by code, so the list follows the field however it is
    // altered. The search is not part of the draft; only the candidate list is rebuilt.
    connect(m_search, &QLineEdit::textChanged, this, [this] { renderCandidates(); });
    actions->addWidget(m_search);
    m_candidateSlot = new QVBoxLayout;
    actions->addLayout(m_candidateSlot);

    // 8. Notes.
    auto* notes = section(form);
    notes->addWidget(heading(QStringLiteral("Notes"), this));
    m_notes = new QLineEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("Optional notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_notes->setFont(small);
    connect(m_notes, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([&](Workspace& workspace) {
            // An emptied field is stored as no notes instead of as an empty string. render() turns
            // that back into empty text, so the round trip leaves the field alone.
            workspace.notes = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        });
    });
    notes->addWidget(m_notes);

    // 9. Buttons.
    auto* buttons = new QHBoxLayout;
    m_cancel = P::borderedButton(
        QStringLiteral("Cancel"), false, Theme::font(TextStyle::caption), [this] { cancelEditing(); }, this);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    // The button passes nothing along: saveDraft() works on the draft the model already holds.
    // render() enables the button only while the name has more than blanks.
    m_save = P::borderedButton(
        QStringLiteral("Save"), true, Theme::font(TextStyle::caption), [this] { m_model.saveDraft(); }, this);
    buttons->addWidget(m_save);
    form->addLayout(buttons);

    // Escape is Cancel wherever the keyboard is in the editor; the panel stays open.
    EditorFocus::key(this, QKeySequence(Qt::Key_Escape), [this] { cancelEditing(); });

    // The signals below share one full render, so none needs to know which part it affects. With
    // this view as the receiver, Qt drops the connections when the view is destroyed.
    const auto follow = [this] {
        render();
    };
    connect(&m_model, &WorkspacesViewModel::draftChanged, this, follow);
    connect(&m_model, &WorkspacesViewModel::storeChanged, this, follow);
    SharedTargetSelection& selection = m_environment.selection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, follow);
    // The app and its listing feed no label directly, but a render also rebuilds the command
    // candidates from the current environment.
    connect(&selection, &SharedTargetSelection::selectedAppChanged, this, follow);
    connect(&selection, &SharedTargetSelection::appListingRevisionChanged, this, follow);
    connect(&m_environment.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this, follow);
    connect(&m_environment.locationSimulator(), &LocationSimulatorViewModel::presetsChanged, this, follow);
    connect(&m_environment.scenarios(), &ScenariosViewModel::libraryChanged, this, follow);
    // Needed before first use: the location and scenario pickers have no entries, and the
    // dashboard and candidate rows do not exist, until this has run.
    render();
}

// Once the draft is dropped the form goes on showing the values it last rendered, instead of going
// blank.
const Workspace& WorkspaceEditorView::shown() const
{
    return m_model.draft() ? *m_model.draft() : m_copy;
}

// The edit is made on a local copy, and the model gets the whole result in one setDraft call, so
// it is not handed a half-made change. The edit runs before this returns, which is why callers can
// pass lambdas that capture their locals by reference.
void WorkspaceEditorView::change(const std::function<void(Workspace&)>& edit)
{
    std::optional<Workspace> draft = m_model.draft();
    if (!draft)
        return;
    edit(*draft);
    m_model.setDraft(std::move(draft));
}

// MARK: actions

void WorkspaceEditorView::useCurrentSimulator()
{
    // Nothing changes when no simulator is selected, or when the selected one is not in the
    // current device list; the stored preference then stays as it was.
    const std::optional<QString> udid = m_environment.selectedSimulatorUDID();
    if (!udid)
        return;
    const QList<SimulatorDevice> devices = m_environment.simulatorDevices();
    const auto device = std::ranges::find(devices, *udid, &SimulatorDevice::udid);
    if (device == devices.end())
        return;
    change([&](Workspace& workspace) {
        // The device type, runtime and name are stored beside the exact UDID. The name is what
        // render() shows, so the label needs no lookup in the device list.
        workspace.simulatorPreference = {
            .exactUDID = device->udid,
            .deviceTypeIdentifier = device->deviceTypeIdentifier,
            .runtimeIdentifier = device->runtimeIdentifier,
            .deviceName = device->name,
        };
    });
}

void WorkspaceEditorView::useCurrentApp()
{
    const std::optional<SimulatorApp> app = m_environment.selection().selectedApp();
    if (!app)
        return;
    // A missing name and an empty one are treated alike: the bundle identifier is stored as the
    // display name, so the label has something to show.
    const bool named = app->displayName && !app->displayName->isEmpty();
    change([&](Workspace& workspace) {
        workspace.appReference =
            WorkspaceAppReference{app->bundleIdentifier, named ? *app->displayName : app->bundleIdentifier};
    });
}

// Puts the tool at the end of the list as shown and passes the result through the workspace's own
// normalization before storing it. As with the other list edits, the new list is worked out first
// and is dropped by change() if there is no draft.
void WorkspaceEditorView::addDashboardTool(EdgeTool tool)
{
    QList<EdgeTool> tools = shown().dashboardTools();
    tools.append(tool);
    change([&](Workspace& workspace) { workspace.setDashboardTools(Workspace::normalizedDashboardTools(tools)); });
}

void WorkspaceEditorView::moveDashboardToolUp(EdgeTool tool)
{
    QList<EdgeTool> tools = shown().dashboardTools();
    const qsizetype at = tools.indexOf(tool);
    // One test covers two cases: -1 for a tool that is not in the list and 0 for the one already
    // first. With [A, B, C], moving B finds 1, swaps places 1 and 0 and gives [B, A, C].
    if (at <= 0)
        return;
    tools.swapItemsAt(at, at - 1);
    change([&](Workspace& workspace) { workspace.setDashboardTools(tools); });
}

void WorkspaceEditorView::moveDashboardToolDown(EdgeTool tool)
{
    QList<EdgeTool> tools = shown().dashboardTools();
    const qsizetype at = tools.indexOf(tool);
    // The absent tool needs its own test here. Its index is -1, and -1 + 1 = 0 would pass as less
    // than the size, leading to a swap at index -1. In a list of three, index 2 stops at 3 >= 3.
    if (at < 0 || at + 1 >= tools.size())
        return;
    tools.swapItemsAt(at, at + 1);
    change([&](Workspace& workspace) { workspace.setDashboardTools(tools); });
}

void WorkspaceEditorView::removeDashboardTool(EdgeTool tool)
{
    const QList<EdgeTool> tools = removingDashboardTool(tool, shown().dashboardTools());
    change([&](Workspace& workspace) { workspace.setDashboardTools(tools); });
}

// isPinned is the state the clicked row was drawn with, not the state wanted: true unpins, false
// pins. Unpinning works at any count, while pinning at the limit leaves the list unchanged, even
// if the call does not come from a button that is disabled then.
void WorkspaceEditorView::togglePinnedAction(const CommandActionID& id, bool isPinned)
{
    change([&](Workspace& workspace) {
        QList<CommandActionID> ids = workspace.quickActionIDs();
        if (isPinned)
            ids.removeAll(id);
        else if (ids.size() < Workspace::quickActionLimit)
            ids.append(id);
        workspace.setQuickActionIDs(ids);
    });
}

// Dropping the draft is all that Cancel does here. The stored workspaces are not touched, and the
// form falls back to its copy for reads.
void WorkspaceEditorView::cancelEditing()
{
    m_model.setDraft(std::nullopt);
}

QList<CommandEntry> WorkspaceEditorView::actionCandidates(const QList<CommandEntry>& catalog, const QString& search)
{
    // Blanks at either end are ignored, so a search of spaces alone counts as no search and gives
    // the short list. A catalogue of fewer than 40 entries is returned whole.
    const QString query = search.trimmed();
    if (query.isEmpty())
        return catalog.mid(0, candidateLimit);
    // The search takes plain actions, so the entries are unwrapped here and each hit is matched
    // back to its entry by id below.
    QList<CommandAction> actions;
    actions.reserve(catalog.size());
    for (const CommandEntry& entry : catalog)
        actions.append(entry.action);
    QList<CommandEntry> ranked;
    // The order of the results is the order of the search. A hit whose id has no entry in the
    // catalogue is left out, and the limit of 40 does not apply here.
    for (const CommandAction& action : CommandSearch::search(actions, query)) {
        const auto entry = std::ranges::find_if(catalog, [&](const CommandEntry& e) { return e.id() == action.id; });
        if (entry != catalog.end())
            ranked.append(*entry);
    }
    return ranked;
}

// MARK: rendering

// The note takes room only while it shows. The first dashboard tool, added from "Add Tool", shows
// it above that menu: the panel scrolls by its height, where it can, so that "Add Tool", just used,
// stays under the pointer. (The last tool goes from its own row's Remove, which goes with it.)
void WorkspaceEditorView::showInitialToolNote(bool shown)
{
    // isVisibleTo asks whether the note would show if the form did, so the comparison also holds
    // before the form is on screen. An unchanged state returns early, without forcing a layout.
    if (m_initialToolNote->isVisibleTo(this) == shown)
        return;
    QScrollArea* area = nullptr;
    // Climbs the parents to the nearest scroll area. If there is none, the note is simply shown or
    // hidden.
    for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    // Scrolling is corrected only when the note appears, the form lies inside the area's scrolled
    // content and the form is on screen. Otherwise the positions measured below would have no use.
    const bool keep = shown && area && area->widget() && area->widget()->isAncestorOf(this) && isVisible();
    // Measured in the area's own coordinates, which do not move with the content. It has to be
    // read before the note changes visibility.
    const int before = keep ? m_addTool->mapTo(area, QPoint()).y() : 0;
    m_initialToolNote->setVisible(shown);
    if (!keep)
        return;
    // Laid out now, up to the area, which sizes its content anew: the move is known before anything
    // is drawn. Each layout asks the one above it by a posted request, so only those requests, handled
    // until none is left, settle it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = area->verticalScrollBar();
    // The scroll value grows by as much as the button moved down. If it was at 200 and is now at
    // 230, the bar goes up by 30 and the button is back at 200. The bar keeps the value within its
    // range.
    bar->setValue(bar->value() + m_addTool->mapTo(area, QPoint()).y() - before);
}

void WorkspaceEditorView::render()
{
    // Must come first: the title, the pin counter, the candidates and the Save button below read
    // m_copy rather than shown().
    if (m_model.draft())
        m_copy = *m_model.draft();
    const Workspace& workspace = shown();

    // The store decides the title: a draft whose id is already stored is an edit, otherwise it is
    // a new workspace.
    m_title->setText(m_model.store().workspace(m_copy.id) ? QStringLiteral("Edit Workspace")
                                                          : QStringLiteral("New Workspace"));
    // setText moves the cursor to the end. Typing in the middle of a name comes back here as a
    // render with the same text, so equal text is left alone. The notes field below does the same.
    if (m_name->text() != workspace.name)
        m_name->setText(workspace.name);
    m_simulator->setText(workspace.simulatorPreference.deviceName ? shownName(*workspace.simulatorPreference.deviceName)
                                                                  : QStringLiteral("No Simulator preference"));
    m_app->setText(workspace.appReference ? shownName(
                       workspace.appReference->displayName.value_or(workspace.appReference->bundleIdentifier))
                                          : QStringLiteral("No app reference"));
    const std::optional<EdgeTool> initialTool = workspace.initialTool();
    // No initial tool, or one that is not among the entries, selects the first entry.
    m_initialTool->setCurrentIndex(initialTool ? indexOfData(m_initialTool, rawValue(*initialTool), 0) : 0);
    // Asks the model's draft and not shown(), so the note is hidden once there is no draft, even
    // if the copy has dashboard tools.
    showInitialToolNote(m_model.draft() && !m_model.draft()->dashboardTools().isEmpty());
    renderDashboard();

    const std::optional<SimulatorAppearance> appearance = workspace.appearancePreference();
    m_appearance->setCurrentIndex(appearance ? indexOfData(m_appearance, rawValue(*appearance), 0) : 0);
    const auto idText = [](const std::optional<QUuid>& id) {
        return id ? id->toString(QUuid::WithoutBraces) : QString();
    };
    // The presets can change while the form is open, so the entries are rebuilt each time and the
    // choice is found again by id. Neither step sends activated, so the stored id is not altered.
    m_location->clear();
    m_location->addItem(QStringLiteral("No preference"), QString());
    for (const LocationPreset& preset : m_environment.locationSimulator().presets())
        m_location->addItem(preset.label, preset.id.toString(QUuid::WithoutBraces));
    // A stored id that matches no choice shows none chosen, and stays stored.
    m_location->setCurrentIndex(indexOfData(m_location, idText(workspace.locationPresetID), -1));
    m_scenario->clear();
    m_scenario->addItem(QStringLiteral("None"), QString());
    for (const ScenarioDefinition& scenario : m_environment.scenarios().library().scenarios())
        m_scenario->addItem(scenario.name, scenario.id.toString(QUuid::WithoutBraces));
    m_scenario->setCurrentIndex(indexOfData(m_scenario, idText(workspace.scenarioID), -1));

    // Counts the stored raw values, so a pinned command that the current catalogue or search does
    // not list still counts.
    m_counter->setText(QString::number(m_copy.quickActionRawValues.size()) + u'/'
                       + QString::number(Workspace::quickActionLimit));
    renderCandidates();

    const QString notes = workspace.notes.value_or(QString());
    if (m_notes->text() != notes)
        m_notes->setText(notes);
    // A name of blanks alone cannot be saved. The trimming is for this test only; the draft keeps
    // the name as typed.
    m_save->setEnabled(!m_copy.name.trimmed().isEmpty());
}

// Rebuilds the "Add Tool" menu and the tool rows from one reading of the list, so both describe
// the same state.
void WorkspaceEditorView::renderDashboard()
{
    const QList<EdgeTool> tools = shown().dashboardTools();
    QMenu* menu = m_addTool->menu();
    menu->clear();
    for (EdgeTool tool : addableDashboardTools(tools)) {
        // A title's "&" is no mnemonic.
        QAction* item = menu->addAction(SymbolTable::icon(symbolName(tool), 14, PanelPieces::secondary(this)),
                                        QString(title(tool)).replace(u'&', QStringLiteral("&&")));
        connect(item, &QAction::triggered, this, [this, tool] { addDashboardTool(tool); });
    }
    // With no tool left to add, the button is disabled instead of opening an empty menu.
    m_addTool->setEnabled(!menu->isEmpty());
    m_emptyDashboardNote->setVisible(tools.isEmpty());

    // The old rows go once their buttons' clicks have returned.
    if (m_dashboardRows) {
        // Hidden at once, since deleteLater leaves the old rows alive until control is back in the
        // event loop and they would otherwise show beside the new ones.
        m_dashboardRows->hide();
        m_dashboardRows->deleteLater();
    }
    m_dashboardRows = new QWidget(this);
    m_dashboardRows->setObjectName(QStringLiteral("dashboardRows"));
    auto* column = new QVBoxLayout(m_dashboardRows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (qsizetype i = 0; i < tools.size(); ++i) {
        // The buttons capture the tool and not its place; the move functions look the place up
        // again when clicked.
        const EdgeTool tool = tools[i];
        auto* row = new QWidget(m_dashboardRows);
        row->setObjectName(QStringLiteral("dashboardTool:") + rawValue(tool));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* symbol = SymbolTable::makeLabel(symbolName(tool), 13, PanelPieces::secondary(this), row);
        // One width for the symbols makes the titles line up whatever the shape of each symbol.
        symbol->setFixedWidth(Theme::roomForText(18));
        symbol->setAlignment(Qt::AlignCenter);
        line->addWidget(symbol);
        line->addWidget(PanelPieces::text(title(tool), rowFont(), palette().color(QPalette::WindowText), false, row,
                                          PanelPieces::OneLine::natural),
                        1);
        auto* up = new SecondaryIconButton(
            QStringLiteral("chevron.up"), QStringLiteral("Move ") + title(tool) + QStringLiteral(" up"),
            QuorvelActionRole::secondary, [this, tool] { moveDashboardToolUp(tool); }, row);
        // The ends of the list have no move beyond them. With a single tool both buttons are off:
        // 0 > 0 and 1 < 1 are false.
        up->setEnabled(i > 0);
        line->addWidget(up);
        auto* down = new SecondaryIconButton(
            QStringLiteral("chevron.down"), QStringLiteral("Move ") + title(tool) + QStringLiteral(" down"),
            QuorvelActionRole::secondary, [this, tool] { moveDashboardToolDown(tool); }, row);
        down->setEnabled(i + 1 < tools.size());
        line->addWidget(down);
        auto* remove = new SecondaryIconButton(
            QStringLiteral("minus.circle"), QStringLiteral("Remove ") + title(tool), QuorvelActionRole::secondary,
            [this, tool] { removeDashboardTool(tool); }, row);
        FocusReturn::markDestructive(remove);
        line->addWidget(remove);
        // Made anew on every change: the keyboard follows its tool's row.
        FocusReturn::markRow(row, rawValue(tool));
        column->addWidget(row);
    }
    m_dashboardSlot->addWidget(m_dashboardRows);
}

// Runs from render() and from the search field. The command context is made anew each time, so the
// candidates reflect the environment at this moment, and the search text is read from the field,
// so it survives a render.
void WorkspaceEditorView::renderCandidates()
{
    const CommandContext context = CommandContext::make(m_environment, m_environment.expandedTool());
    const QList<CommandEntry> candidates = actionCandidates(CommandCatalog::entries(context), m_search->text());
    const QStringList pinned = m_copy.quickActionRawValues;
    // Worked out once for all rows from the full pinned list, not from the pins that happen to
    // match the search.
    const bool full = pinned.size() >= Workspace::quickActionLimit;

    if (m_candidateRows) {
        m_candidateRows->hide();
        m_candidateRows->deleteLater();
    }
    // Emptied together with the old rows, so candidateButtons() does not hand out buttons that are
    // about to be deleted.
    m_candidateButtons.clear();
    m_candidateRows = new QWidget(this);
    m_candidateRows->setObjectName(QStringLiteral("actionCandidates"));
    auto* column = new QVBoxLayout(m_candidateRows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const CommandEntry& entry : candidates) {
        const CommandActionID id = entry.id();
        const bool isPinned = pinned.contains(id.raw);
        const QColor color = palette().color(QPalette::WindowText);
        // The row's pinned state is captured as drawn, which is what togglePinnedAction() expects.
        // The button has no text of its own; the labels added below supply it.
        QPushButton* button = P::plainButton(
            QString(), color, rowFont(), [this, id, isPinned] { togglePinnedAction(id, isPinned); }, m_candidateRows);
        button->setObjectName(QStringLiteral("candidate:") + id.raw);
        // Titles name apps and devices: the row shortens them rather than widening the form.
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(2, 0, 2, 0);
        line->setSpacing(4);
        const QString box = isPinned ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
        QLabel* check = SymbolTable::makeLabel(
            box, 14, isPinned ? PanelPieces::accent(this) : PanelPieces::secondary(this), button);
        check->setObjectName(QStringLiteral("symbol:") + box);
        line->addWidget(check);
        auto* name = new ElidedLabel(entry.action.title, Qt::ElideMiddle, button);
        name->setFont(rowFont());
        PanelPieces::setTextColor(name, color);
        line->addWidget(name, 1);
        // The labels lie on top of the button and would take the mouse; made transparent to it,
        // they let a click anywhere on the row reach the button. The cast gives both list items
        // one type.
        for (QLabel* label : {check, static_cast<QLabel*>(name)})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button sizes itself from its own text, which is empty, and not from a layout
        // placed inside it, so the height the labels need is set by hand.
        button->setMinimumHeight(line->sizeHint().height());
        button->setAccessibleName(entry.action.title);
        button->setProperty("pinned", isPinned);
        // A check box to assistive technology, checked while pinned.
        button->setCheckable(true);
        button->setChecked(isPinned);
        // At the limit the unpinned rows are disabled, while pinned ones stay clickable so that a
        // pin can be removed to make room.
        button->setEnabled(isPinned || !full);
        column->addWidget(button);
        m_candidateButtons << button;
    }
    m_candidateSlot->addWidget(m_candidateRows);
}

} // namespace quorvel

#include "moc_WorkspaceEditorView.cpp"
