/*
 * Builds the Location tool's panel and keeps it in step with its view model. The constructor lays
 * out a fixed column of picker, note and mode buttons, and setMode() swaps the one widget below
 * them that belongs to the chosen mode. Signals of the selection, the device discovery and the
 * model lead to the render methods, which read the current state afresh instead of taking it from
 * the signal. Work that depends on the booted simulators is done only while the panel is visible
 * and is caught up with in showEvent().
 */
#include "tools/location/LocationSimulatorView.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationPointModeView.h"
#include "tools/location/LocationScenariosView.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"

#include "ui-kit/SegmentedControl.h"
#include "ui-kit/ToolPanelColumn.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel {

LocationSimulatorView::LocationSimulatorView(LocationSimulatorViewModel& model, Options options, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_options(std::move(options))
{
    const ToolPanelColumn page = ToolPanelColumn::make(*this);
    QWidget* content = page.content;
    m_column = page.column;

    m_picker = new SimulatorPicker(m_model.selection(), content);
    m_column->addWidget(m_picker);
    // Starts out empty; renderTargetNote() fills it and hides it again when the target has no
    // problem.
    m_targetNote = PanelPieces::text(QString(), Theme::font(TextStyle::caption), PanelPieces::secondary(this), true,
                                     content, PanelPieces::OneLine::shrinks);
    m_targetNote->setObjectName(QStringLiteral("targetNote"));
    m_column->addWidget(m_targetNote);

    // The segmented mode picker: one checkable segment per mode.
    m_modePicker = new QWidget(content);
    m_modePicker->setAccessibleName(QStringLiteral("Location mode"));
    auto* segments = new QHBoxLayout(m_modePicker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    for (const LocationMode mode : allLocationModes()) {
        auto* segment = new QPushButton(rawValue(mode), m_modePicker);
        segment->setCheckable(true);
        paintAsSegment(segment);
        segment->setAutoDefault(false);
        segment->setAccessibleName(rawValue(mode));
        segment->setFont(Theme::font(TextStyle::caption));
        segments->addWidget(segment, 1);
        m_modeGroup->addButton(segment);
        m_modeButtons.insert(mode, segment);
        // clicked comes from a press and not from setChecked(), so setMode() can check a button
        // without being called back by it.
        connect(segment, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
    }
    m_column->addWidget(m_modePicker);
    m_column->addWidget(PanelPieces::divider(content));
    // The stretch has to stay the last item of the column, because setMode() inserts the content
    // one place before the end.
    m_column->addStretch(1);
    setWidget(content);

    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &LocationSimulatorView::renderTargetNote);
    // A new device list can change the note even when the set of booted simulators is the same, so
    // the note is redrawn each time and the rest is left to bootedDevicesChanged() to decide.
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this, [this] {
        renderTargetNote();
        bootedDevicesChanged();
    });
    connect(&m_model.selection(), &SharedTargetSelection::targetStatusChanged, this,
            &LocationSimulatorView::renderTargetNote);
    connect(&m_model, &LocationSimulatorViewModel::operationErrorChanged, this, &LocationSimulatorView::renderAlert);

    m_modeButtons.value(LocationMode::point)->setChecked(true);
    m_mode = LocationMode::scenarios; // so that the first setMode builds the content
    setMode(LocationMode::point);
    // The signals above report only later changes, so the state the model already has is drawn
    // once here. An error that is already set prepares the alert but doesn't open it before the
    // panel is visible.
    renderTargetNote();
    renderAlert();
}

bool LocationSimulatorView::confirm(QWidget* parent, const Confirmation& confirmation) const
{
    // A closure given in the options answers the question in place of the box.
    if (m_options.confirm)
        return m_options.confirm(parent, confirmation);
    // While it waits only the panel is blocked: a tool chosen on the toolbar lets go of the panel's
    // content, and the box goes with its parent. So it is held weakly, and a box gone answers no.
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, confirmation.title, confirmation.title, QMessageBox::NoButton, parent);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(confirmation.message);
    QPushButton* destructive = box->addButton(confirmation.destructiveTitle, QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Return by habit deletes nothing.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // exec() runs an event loop of its own, in which the parent and the box with it can be
    // destroyed. Nothing may touch the box afterwards until the pointer has been tested.
    box->exec();
    if (!box)
        return false;
    // Has to be read before the box is deleted. Closing the box without the destructive button
    // counts as no.
    const bool confirmed = box->clickedButton() == destructive;
    delete box.data();
    return confirmed;
}

void LocationSimulatorView::setMode(LocationMode mode)
{
    // Choosing the current mode again keeps its widget, with whatever state that holds. While
    // there is no content the mode is built even if it matches.
    if (m_mode == mode && m_content)
        return;
    m_mode = mode;
    // Needed when code, not a click, changes the mode. The exclusive group then unchecks the
    // former button.
    if (QAbstractButton* button = m_modeButtons.value(mode); button && !button->isChecked())
        button->setChecked(true);
    // Taking the parent away also takes the old widget out of the layout at once, so the count
    // used below is right. The widget itself is destroyed later from the event loop, which lets
    // handlers of its own that are still running finish.
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    QWidget* container = widget() ? widget() : this;
    switch (mode) {
    case LocationMode::point:
        m_content = new LocationPointModeView(
            m_model,
            [this](QWidget* parent) {
                return confirm(parent,
                               {QStringLiteral("Clear all recent locations?"),
                                QStringLiteral("Presets and the Simulator's location are unaffected."),
                                QStringLiteral("Clear Recent Locations")});
            },
            container);
        break;
    case LocationMode::route:
        m_content = new LocationRouteView(
            m_model.routes(),
            {.chooseGPXFile = m_options.chooseGPXFile,
             .confirmClearRecentRoutes =
                 [this](QWidget* parent) {
                     return confirm(parent,
                                    {QStringLiteral("Clear all recent routes?"),
                                     QStringLiteral("Saved route data is deleted. GPX files and the Simulator are "
                                                    "unaffected."),
                                     QStringLiteral("Clear Recent Routes")});
                 }},
            container);
        break;
    case LocationMode::scenarios:
        m_content = new LocationScenariosView(m_model.routes(), container);
        break;
    }
    m_content->setObjectName(QStringLiteral("modeContent"));
    // After the divider, before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_content);
    // A child added to a parent that is already on screen stays hidden until it is shown.
    m_content->show();
}

void LocationSimulatorView::renderTargetNote()
{
    const auto error = m_model.targetError();
    m_targetNote->setVisible(error.has_value());
    m_targetNote->setText(error ? error->message() : QString());
}

void LocationSimulatorView::renderAlert()
{
    const auto& error = m_model.operationError();
    if (!error) {
        // Closing makes the alert emit finished, which clears the model's error once more; it is
        // already empty at this point.
        if (m_alert && m_alert->isVisible())
            m_alert->close();
        return;
    }
    // An alert that still exists is given the new text, so a second error doesn't stack another
    // box on the first.
    if (!m_alert) {
        m_alert =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("Location Error"), QString(), QMessageBox::Ok, this);
        // Once closed, the alert deletes itself and m_alert turns null, so the next error makes a
        // new one.
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setWindowModality(Qt::WindowModal);
        // However the alert goes, the error goes with it.
        connect(m_alert, &QMessageBox::finished, this, [this] { m_model.clearOperationError(); });
    }
    m_alert->setText(QStringLiteral("Location Error"));
    m_alert->setInformativeText(error->message());
    // While the panel is hidden the error waits in the model, and showEvent() calls this method
    // again to open the alert.
    if (!m_alert->isVisible() && isVisible())
        m_alert->open();
}

void LocationSimulatorView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and not from the panel being opened.
    if (event->spontaneous())
        return;
    // Taken as the new point of comparison, so that bootedDevicesChanged() reacts only to what
    // differs from the state handled here.
    m_lastBooted = m_model.selection().simulatorDiscovery().bootedDevices();
    keepSelectionAndOperationsCurrent();
    renderAlert();
}

void LocationSimulatorView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    // devicesChanged can also fire when only simulators that aren't booted have changed, which is
    // of no concern here.
    if (booted == m_lastBooted)
        return;
    // Remembered even while hidden; the work skipped then is done by showEvent().
    m_lastBooted = booted;
    if (isVisible())
        keepSelectionAndOperationsCurrent();
}

void LocationSimulatorView::keepSelectionAndOperationsCurrent()
{
    m_model.selection().restoreSimulatorSelectionIfNeeded();
    m_model.routes().pruneActiveOperations();
}

} // namespace quorvel

#include "moc_LocationSimulatorView.cpp"
