/*
 * Shows one recently set location with its age and turns its buttons into model calls. Two
 * independent updates keep it current: render() follows signals from the model, the selection and
 * simulator discovery to enable buttons, while renderAge() follows a one-second timer. The timer
 * runs only between showEvent and hideEvent, so hidden rows do no periodic work. The entry itself
 * is copied in and never changes.
 */
#include "tools/location/LocationRecentRow.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationFormats.h"
#include "tools/location/LocationPresetRow.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "platform/RelativeTimeText.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/FocusReturn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

LocationRecentRow::LocationRecentRow(LocationHistoryEntry entry, LocationSimulatorViewModel& model, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_model(model)
{
    // Read from m_entry because the parameter has already been moved from. The text serves as the
    // visible label and as part of the accessible names below.
    const QString coordinate = LocationPresetRow::coordinateText(m_entry.location);
    setAccessibleName(coordinate);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(4);
    QFont monospaced = Theme::font(TextStyle::caption);
    monospaced.setStyleHint(QFont::Monospace);
    monospaced.setFamily(QStringLiteral("monospace"));
    m_coordinate = PanelPieces::text(coordinate, monospaced, palette().color(QPalette::WindowText), false, this,
                                     PanelPieces::OneLine::shrinks);
    m_coordinate->setObjectName(QStringLiteral("coordinate"));
    m_coordinate->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_coordinate);
    // Starts empty; the renderAge() call at the end of the constructor writes the first text.
    m_age = PanelPieces::text(QString(), Theme::font(TextStyle::caption2), PanelPieces::secondary(this), false, this,
                              PanelPieces::OneLine::shrinks);
    m_age->setObjectName(QStringLiteral("age"));
    column->addWidget(m_age);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const double latitude = m_entry.location.latitude();
    const double longitude = m_entry.location.longitude();
    // Becomes null when the model is destroyed, which turns a click on Set into a no-op. The
    // handler captures the coordinate by value and does not use the row.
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
    for (QPushButton* button : {m_set, m_load, m_copy}) {
        // Each row has its own: the name says which location it acts on.
        button->setAccessibleName(button->text() + u' ' + coordinate);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // Recents are removed by entry id, not by coordinate, so the handler needs no location. The
    // same id names the row for FocusReturn.
    const QUuid id = m_entry.id;
    m_remove = new SecondaryIconButton(
        QStringLiteral("xmark"), QStringLiteral("Remove recent location ") + coordinate, QuorvelActionRole::secondary,
        [this, id] { m_model.removeRecent(id); }, this);
    FocusReturn::markDestructive(m_remove);
    buttons->addWidget(m_remove);
    column->addLayout(buttons);
    FocusReturn::markRow(this, id.toString());

    // The age is kept current while the row shows.
    m_ageTimer = new QTimer(this);
    // The timer is only configured here; showEvent starts it.
    m_ageTimer->setInterval(1000);
    connect(m_ageTimer, &QTimer::timeout, this, &LocationRecentRow::renderAge);

    // All three sources can change what render() reads, and the connections end with the row
    // because it is their receiver.
    connect(&m_model, &LocationSimulatorViewModel::stateChanged, this, &LocationRecentRow::render);
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &LocationRecentRow::render);
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &LocationRecentRow::render);
    // Neither the signals nor the stopped timer has fired yet, so both parts are drawn once by
    // hand.
    render();
    renderAge();
}

// The age may be stale after a hidden spell, and the first tick comes only a second after the
// start, so the text is refreshed at once. Starting a timer that already runs merely restarts its
// interval.
void LocationRecentRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    renderAge();
    m_ageTimer->start();
}

// The age text stays frozen from here until the next showEvent refreshes it.
void LocationRecentRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_ageTimer->stop();
}

// Load only needs the model to be idle, while Set also needs a target without an error. Copy and
// remove keep their state.
void LocationRecentRow::render()
{
    m_set->setEnabled(!m_model.isBusy() && !m_model.targetError());
    m_load->setEnabled(!m_model.isBusy());
}

// Works the age out anew from the stored time and the current UTC time on each call, so missed or
// late ticks add up to no error.
void LocationRecentRow::renderAge()
{
    m_age->setText(elapsedTimeText(m_entry.setAt, QDateTime::currentDateTimeUtc()));
}

} // namespace quorvel

#include "moc_LocationRecentRow.cpp"
