/*
 * Shows one saved preset and turns its buttons into model calls that carry the preset's coordinate
 * or id. The row works on its own copy of the preset and never changes it; Edit is the one action
 * that goes to a callback from the creator instead of the model. Signals from the model, the
 * target selection and simulator discovery all lead to render(), which decides whether Set and
 * Load can be pressed.
 */
#include "tools/location/LocationPresetRow.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/FocusReturn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvel {

// Joins the two numbers with a bare comma, latitude first. It is static because the recent rows
// use it too, so a change here alters both kinds of row.
QString LocationPresetRow::coordinateText(const SimulatedLocation& location)
{
    return plainDecimalString(location.latitude()) + QLatin1Char(',') + plainDecimalString(location.longitude());
}

LocationPresetRow::LocationPresetRow(LocationPreset preset, LocationSimulatorViewModel& model,
                                     std::function<void()> onEdit, QWidget* parent)
    : QWidget(parent), m_preset(std::move(preset)), m_model(model)
{
    // The parameter has been moved from by now, so everything below has to read m_preset.
    setAccessibleName(m_preset.label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(4);
    column->addWidget(new SymbolTextLine(QStringLiteral("star.fill"), m_preset.label,
                                         palette().color(QPalette::WindowText), TextStyle::caption, false, this));
    QFont monospaced = Theme::font(TextStyle::caption2);
    monospaced.setStyleHint(QFont::Monospace);
    monospaced.setFamily(QStringLiteral("monospace"));
    m_coordinate = PanelPieces::text(coordinateText(m_preset.location), monospaced, PanelPieces::secondary(this), false,
                                     this, PanelPieces::OneLine::shrinks);
    m_coordinate->setObjectName(QStringLiteral("coordinate"));
    column->addWidget(m_coordinate);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const double latitude = m_preset.location.latitude();
    const double longitude = m_preset.location.longitude();
    // Set captures this guarded pointer and two numbers but not the row. Once the model is
    // destroyed the pointer is null and a click does nothing.
    const QPointer<LocationSimulatorViewModel> weakModel(&m_model);
    m_set = LocationViewPieces::borderlessButton(
        QStringLiteral("Set"),
        [weakModel, latitude, longitude] {
            if (weakModel)
                weakModel->apply(latitude, longitude);
        },
        this);
    m_load = LocationViewPieces::borderlessButton(
        QStringLiteral("Load"), [this, latitude, longitude] { m_model.fillCoordinate(latitude, longitude); }, this);
    m_copy = LocationViewPieces::borderlessButton(
        QStringLiteral("Copy"), [this, latitude, longitude] { m_model.copyCoordinate(latitude, longitude); }, this);
    m_edit = LocationViewPieces::borderlessButton(QStringLiteral("Edit"), std::move(onEdit), this);
    // The remove button stays out of this loop: it gets its full name in its constructor and sits
    // beyond the stretch, at the far end.
    for (QPushButton* button : {m_set, m_load, m_copy, m_edit}) {
        // Each row has its own: the name says which preset it acts on.
        button->setAccessibleName(button->text() + u' ' + m_preset.label);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // This id both tells the model what to delete and names the row for FocusReturn.
    const QUuid id = m_preset.id;
    m_remove = new SecondaryIconButton(
        QStringLiteral("xmark"), QStringLiteral("Remove preset ") + m_preset.label, QuorvelActionRole::secondary,
        [this, id] { m_model.deletePreset(id); }, this);
    FocusReturn::markDestructive(m_remove);
    buttons->addWidget(m_remove);
    column->addLayout(buttons);
    FocusReturn::markRow(this, id.toString());

    // The row is the receiver of all three connections, so Qt drops them when the row is
    // destroyed.
    connect(&m_model, &LocationSimulatorViewModel::stateChanged, this, &LocationPresetRow::render);
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &LocationPresetRow::render);
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &LocationPresetRow::render);
    // The signals report only later changes, so the first state has to be set by hand.
    render();
}

// Set needs an idle model and a target without an error; Load needs only the idle model. With no
// usable target and nothing running, Set is disabled and Load still works. Copy, Edit and remove
// are not touched here.
void LocationPresetRow::render()
{
    m_set->setEnabled(!m_model.isBusy() && !m_model.targetError());
    m_load->setEnabled(!m_model.isBusy());
}

} // namespace quorvel

#include "moc_LocationPresetRow.cpp"
