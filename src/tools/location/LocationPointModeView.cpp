/*
 * Builds the point mode's form once and then keeps it in step with the model. Typing and clicks go
 * to the model, and its signals come back to four render methods: render() updates the permanent
 * widgets in place, while renderStatus(), renderPresets() and renderRecents() discard their part
 * and build it anew. The rebuilt parts sit in slot layouts that fix their place in the column. The
 * view stores no coordinate of its own; the field texts mirror the model's inputs, and validity is
 * asked of the model each time.
 */
#include "tools/location/LocationPointModeView.h"
#include "platform/ShownName.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationPresetRow.h"
#include "tools/location/LocationRecentRow.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"

#include "ui-kit/FocusReturn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Adds an empty nested layout that holds a place in the column. A rebuilt widget is added to its
// slot and so returns to the same position, where adding it to the column itself would put it at
// the bottom.
QVBoxLayout* slot(QVBoxLayout* column)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addLayout(layout);
    return layout;
}

} // namespace

// The widgets and slots are created before the model's signals are connected, and the first
// renders come last, because the render methods use those pointers without checking them.
LocationPointModeView::LocationPointModeView(LocationSimulatorViewModel& model, ConfirmClearRecents confirmClearRecents,
                                             QWidget* parent)
    : QWidget(parent), m_model(model), m_confirmClearRecents(std::move(confirmClearRecents))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QColor secondary = PanelPieces::secondary(this);

    auto* grid = new QGridLayout;
    // Adds one titled row to the grid and returns its edit; the title doubles as the accessible
    // name, since the label is a separate widget.
    const auto field = [this, grid](int row, const QString& title, const QString& placeholder) {
        grid->addWidget(PanelPieces::text(title, Theme::font(TextStyle::body), palette().color(QPalette::WindowText),
                                          false, this, PanelPieces::OneLine::shrinks),
                        row, 0);
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(title);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_latitude = field(0, QStringLiteral("Latitude"), QStringLiteral("48.137154"));
    m_longitude = field(1, QStringLiteral("Longitude"), QStringLiteral("11.576124"));
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    m_latitude->setText(m_model.latitudeInput());
    m_longitude->setText(m_model.longitudeInput());
    // textEdited fires for the user's typing but not for setText(), so a text that comes from the
    // model is not sent back to it.
    connect(m_latitude, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setLatitudeInput(text); });
    connect(m_longitude, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setLongitudeInput(text); });

    m_validation =
        new SymbolTextLine(QStringLiteral("checkmark.circle"), QString(), secondary, TextStyle::caption, false, this);
    m_validation->setObjectName(QStringLiteral("validation"));
    column->addWidget(m_validation);

    auto* buttons = new QHBoxLayout;
    // The pointer turns null when the model is destroyed, and a click after that does nothing.
    const QPointer<LocationSimulatorViewModel> weakModel(&m_model);
    m_setButton = new QuorvelActionButton(
        QStringLiteral("Set Location"), std::nullopt, QuorvelActionRole::primary,
        [weakModel] {
            if (weakModel)
                weakModel->setLocation();
        },
        this);
    // In a dialog, an auto-default button can be pressed by Return from another widget; turning
    // this off leaves plain Return in a field without that effect.
    m_setButton->setAutoDefault(false);
    m_clearButton = new QuorvelActionButton(
        QStringLiteral("Clear"), std::nullopt, QuorvelActionRole::secondary,
        [weakModel] {
            if (weakModel)
                weakModel->clearLocation();
        },
        this);
    m_clearButton->setAutoDefault(false);
    m_clearButton->setToolTip(
        QStringLiteral("Stop any scenario and clear simulated location on the selected simulator"));
    m_copyButton = new SecondaryIconButton(
        QStringLiteral("doc.on.doc"), QStringLiteral("Copy coordinates"), QuorvelActionRole::secondary,
        [this] {
            // Parses again at the click and copies the parsed numbers, not the typed text; an
            // invalid input copies nothing.
            if (const auto location = m_model.parsedLocation())
                m_model.copyCoordinate(location->latitude(), location->longitude());
        },
        this);
    buttons->addWidget(m_setButton);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    buttons->addWidget(m_copyButton);
    column->addLayout(buttons);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Limits the shortcut to times when the focus is in this view or one of its children, so it
    // does not act from elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &LocationPointModeView::setLocationIfEnabled);
    // Qt reports the keypad's Enter as a key of its own, so it needs a second shortcut for the
    // same action.
    auto* enterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    enterShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(enterShortcut, &QShortcut::activated, this, &LocationPointModeView::setLocationIfEnabled);

    // Stays empty while idle; renderStatus() puts its line here, between the buttons and the note
    // below.
    m_statusSlot = slot(column);
    column->addWidget(PanelPieces::text(
        QStringLiteral("Results show commands sent in this session, not current Simulator location state."),
        Theme::font(TextStyle::caption2), secondary, true, this, PanelPieces::OneLine::shrinks));
    column->addWidget(PanelPieces::divider(this));

    auto* presetsHeader = new QHBoxLayout;
    presetsHeader->addWidget(LocationViewPieces::heading(QStringLiteral("Presets"), this));
    presetsHeader->addStretch(1);
    m_addPreset = LocationViewPieces::button(
        QStringLiteral("Add Preset"), ControlSize::small,
        [this] {
            // No preset is passed, and the field texts go along just as typed, even when they do
            // not form a valid coordinate.
            openPresetEditor(LocationPresetEditorTarget{QUuid::createUuid(), std::nullopt, m_model.latitudeInput(),
                                                        m_model.longitudeInput()});
        },
        this);
    presetsHeader->addWidget(m_addPreset);
    column->addLayout(presetsHeader);
    m_presetSlot = slot(column);
    column->addWidget(PanelPieces::divider(this));

    auto* recentHeader = new QHBoxLayout;
    recentHeader->addWidget(LocationViewPieces::heading(QStringLiteral("Recent"), this));
    recentHeader->addStretch(1);
    m_clearRecents = LocationViewPieces::button(
        QStringLiteral("Clear Recents"), ControlSize::small,
        [this] {
            // Without a confirmation function the button clears nothing, the same as when the
            // answer is no.
            if (m_confirmClearRecents && m_confirmClearRecents(this))
                m_model.clearRecents();
        },
        this);
    FocusReturn::markDestructive(m_clearRecents);
    recentHeader->addWidget(m_clearRecents);
    column->addLayout(recentHeader);
    m_recentSlot = slot(column);

    connect(&m_model, &LocationSimulatorViewModel::latitudeInputChanged, this, [this] {
        // After typing, the model's signal returns with the text the field already has. Setting it
        // again would move the cursor to the end and drop the undo history, so only a different
        // text is written, such as one the model changed by itself.
        if (m_latitude->text() != m_model.latitudeInput())
            m_latitude->setText(m_model.latitudeInput());
        render();
    });
    connect(&m_model, &LocationSimulatorViewModel::longitudeInputChanged, this, [this] {
        if (m_longitude->text() != m_model.longitudeInput())
            m_longitude->setText(m_model.longitudeInput());
        render();
    });
    // A state change affects the status line and also which fields and buttons are enabled, so
    // both are rendered.
    connect(&m_model, &LocationSimulatorViewModel::stateChanged, this, [this] {
        render();
        renderStatus();
    });
    connect(&m_model, &LocationSimulatorViewModel::presetsChanged, this, &LocationPointModeView::renderPresets);
    connect(&m_model, &LocationSimulatorViewModel::recentsChanged, this, &LocationPointModeView::renderRecents);
    // The selected simulator and the device list can change without any input changing, so both
    // refresh the buttons, whose state depends on the target.
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &LocationPointModeView::render);
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &LocationPointModeView::render);
    render();
    renderStatus();
    renderPresets();
    renderRecents();
}

// The shortcuts do not go through the button, so its enabling condition is asked again here;
// render() uses the same canSetLocation() for Set Location.
void LocationPointModeView::setLocationIfEnabled()
{
    if (m_model.canSetLocation())
        m_model.setLocation();
}

// Keeps track of one editor at a time: an open one is closed before the pointer moves to its
// successor. Closing also deletes the dialog, and the guarded pointer then becomes null by itself,
// so presetEditor() does not return a dangling pointer.
void LocationPointModeView::openPresetEditor(LocationPresetEditorTarget target)
{
    if (m_editor)
        m_editor->close();
    m_editor = new LocationPresetEditor(std::move(target), m_model, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

// Updates the permanent widgets from the model without replacing them, so it can run on every
// keystroke while a field keeps its focus.
void LocationPointModeView::render()
{
    const bool busy = m_model.isBusy();
    m_latitude->setEnabled(!busy);
    m_longitude->setEnabled(!busy);
    const auto location = m_model.parsedLocation();
    if (location)
        m_validation->setContent(QStringLiteral("checkmark.circle"), QStringLiteral("Valid coordinate"),
                                 PanelPieces::secondary(this));
    else
        m_validation->setContent(QStringLiteral("exclamationmark.triangle"), location.error().message(),
                                 LocationViewPieces::orange(this));
    m_setButton->setEnabled(m_model.canSetLocation());
    // Clear needs a usable target but no valid coordinate, so it works with empty or wrong fields.
    // Copy is the reverse: it needs a coordinate but no target, and stays enabled while a command
    // runs.
    m_clearButton->setEnabled(!busy && !m_model.targetError());
    m_copyButton->setEnabled(location.has_value());
}

// Replaces the status line with one for the model's current state. The pointer is nulled first
// because an idle state matches no branch and leaves the slot empty.
void LocationPointModeView::renderStatus()
{
    PanelPieces::discard(m_status);
    m_status = nullptr;
    const LocationOperationState& state = m_model.state();
    if (state.is<LocationOperationState::Setting>()) {
        m_status = new ProgressLine(QStringLiteral("Setting location\u2026"), this);
    } else if (state.is<LocationOperationState::Clearing>()) {
        m_status = new ProgressLine(QStringLiteral("Clearing location\u2026"), this);
    } else if (const auto* success = state.as<LocationOperationState::Success>()) {
        // The simulator's name comes from the result, not from the current selection, so the text
        // stays right when another simulator is selected afterwards.
        const QString text = (success->result.action.isClear() ? QStringLiteral("Location cleared on ")
                                                               : QStringLiteral("Location set on "))
            + shownName(success->result.simulatorName);
        m_status = new SymbolTextLine(QStringLiteral("checkmark.circle.fill"), text, LocationViewPieces::green(this),
                                      TextStyle::caption, false, this);
    } else if (const auto* failure = state.as<LocationOperationState::Failure>()) {
        m_status = new SymbolTextLine(QStringLiteral("exclamationmark.triangle.fill"), failure->error.message(),
                                      LocationViewPieces::orange(this), TextStyle::caption, true, this);
    }
    if (m_status) {
        m_status->setObjectName(QStringLiteral("status"));
        m_statusSlot->addWidget(m_status);
        m_status->show();
    }
}

// Rebuilds the whole list from the model, including its notice and empty text. The new container
// is filled before it enters the slot and is shown explicitly, because the view may already be
// visible.
void LocationPointModeView::renderPresets()
{
    PanelPieces::discard(m_presetList);
    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The notice and the empty text are independent, so both appear when there is a notice and no
    // preset could be listed.
    if (!m_model.presetsNotice().isEmpty())
        rows->addWidget(LocationViewPieces::setAsideNotice(m_model.presetsNotice(), list));
    if (m_model.presets().isEmpty()) {
        rows->addWidget(PanelPieces::text(QStringLiteral("Save a named location to reuse it."),
                                          Theme::font(TextStyle::caption), PanelPieces::tertiary(this), true, list,
                                          PanelPieces::OneLine::shrinks));
    }
    for (const LocationPreset& preset : m_model.presets()) {
        // The callback captures the preset by value, since it runs long after the loop's reference
        // has ended.
        rows->addWidget(new LocationPresetRow(
            preset, m_model,
            [this, preset] {
                // Unlike Add Preset, this passes the preset itself and takes the texts from its
                // saved location, so whatever is typed in the fields does not matter.
                openPresetEditor(LocationPresetEditorTarget{QUuid::createUuid(), preset,
                                                            plainDecimalString(preset.location.latitude()),
                                                            plainDecimalString(preset.location.longitude())});
            },
            list));
    }
    m_presetList = list;
    m_presetSlot->addWidget(list);
    list->show();
}

// Works like renderPresets(), and also decides whether Clear Recents is shown.
void LocationPointModeView::renderRecents()
{
    PanelPieces::discard(m_recentList);
    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (!m_model.recentsNotice().isEmpty())
        rows->addWidget(LocationViewPieces::setAsideNotice(m_model.recentsNotice(), list));
    if (m_model.recents().isEmpty()) {
        rows->addWidget(PanelPieces::text(QStringLiteral("No recent locations"), Theme::font(TextStyle::caption),
                                          PanelPieces::tertiary(this), true, list, PanelPieces::OneLine::shrinks));
    }
    for (const LocationHistoryEntry& entry : m_model.recents())
        rows->addWidget(new LocationRecentRow(entry, m_model, list));
    m_recentList = list;
    m_recentSlot->addWidget(list);
    list->show();
    // Depends on the entries alone: with a notice but no entries, the button is still hidden.
    m_clearRecents->setVisible(!m_model.recents().isEmpty());
}

} // namespace quorvel

#include "moc_LocationPointModeView.cpp"
