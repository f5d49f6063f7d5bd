/*
 * Shows the target simulator's scenarios with a Run button per row, and ties the listing to the
 * time the view is shown. Showing it starts a listing in the model, and hiding or destroying it
 * requests a stop. The model's signals lead back to render, which rebuilds the list area from the
 * current state, or to renderRunButtons, which only switches the buttons. The stop source and the
 * target key are set and cleared together, and mark that a listing was started for this showing,
 * not that it is still running.
 */
#include "tools/location/LocationScenariosView.h"
#include "ui-kit/ElidedLabel.h"
#include "platform/ShownName.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationOperationStatusView.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "simulator/SimulatorDiscoveryService.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Identifies the target by UDID alone, so other changes to the same simulator leave the key as it
// was.
std::optional<QString> targetKey(const LocationRoutesViewModel& model)
{
    const auto device = model.targetDevice();
    return device ? std::optional<QString>(device->udid) : std::nullopt;
}

} // namespace

LocationScenariosView::LocationScenariosView(LocationRoutesViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(LocationViewPieces::heading(QStringLiteral("Built-in Scenarios"), this));
    header->addStretch(1);
    // Guarded because a click handler could otherwise reach a model that is already gone. Refresh
    // passes no stop token, so cancelLoading does not reach the listing it starts.
    const QPointer<LocationRoutesViewModel> weakModel(&m_model);
    m_refresh = LocationViewPieces::button(
        QStringLiteral("Refresh"), ControlSize::small,
        [weakModel] {
            if (weakModel)
                weakModel->loadScenarios();
        },
        this);
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_listSlot = new QVBoxLayout;
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listSlot);
    // A scenario's outcome shows under the Run pressed, not only in the route mode.
    column->addWidget(new LocationOperationStatusView(m_model, this));
    column->addWidget(PanelPieces::text(
        QStringLiteral("Scenarios come from the installed Xcode's simctl and can differ per simulator. They are not "
                       "guaranteed to loop; a finished scenario holds its last location."),
        Theme::font(TextStyle::caption2), PanelPieces::secondary(this), true, this, PanelPieces::OneLine::shrinks));

    connect(&m_model, &LocationRoutesViewModel::scenarioStateChanged, this, &LocationScenariosView::render);
    connect(&m_model, &LocationRoutesViewModel::operationStateChanged, this, &LocationScenariosView::renderRunButtons);
    // The selection, the device list and the target status can each change the target or its
    // problem, so all three lead to one slot that compares keys.
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &LocationScenariosView::targetMayHaveChanged);
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &LocationScenariosView::targetMayHaveChanged);
    connect(&m_model.selection(), &SharedTargetSelection::targetStatusChanged, this,
            &LocationScenariosView::targetMayHaveChanged);
    render();
}

LocationScenariosView::~LocationScenariosView()
{
    cancelLoading();
}

void LocationScenariosView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A stop source kept from before means the window system had merely hidden the window, for
    // example by minimizing it, so the list is not read again.
    if (!m_loading)
        startLoading();
}

void LocationScenariosView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system; only a hide made by the application itself,
    // such as switching to another mode, ends the listing.
    if (!event->spontaneous())
        cancelLoading();
}

void LocationScenariosView::targetMayHaveChanged()
{
    // Drawn even when the key is unchanged, because the same simulator may have gained or lost a
    // problem.
    render();
    if (!isVisible() || !m_loadingKey || *m_loadingKey == targetKey(m_model))
        return;
    // Another target: the old listing is cancelled and a new one starts.
    cancelLoading();
    startLoading();
}

// Expects no listing to be held: replacing the stop source would not stop the old one, so callers
// check or cancel first. Key and source are stored before the call because the model may send
// signals before it returns.
void LocationScenariosView::startLoading()
{
    m_loadingKey = targetKey(m_model);
    m_loading = std::make_unique<std::stop_source>();
    m_model.loadScenarios(m_loading->get_token());
}

void LocationScenariosView::cancelLoading()
{
    // Destroying a stop source does not request a stop, so this must come before the reset.
    if (m_loading)
        m_loading->request_stop();
    m_loading.reset();
    m_loadingKey.reset();
}

void LocationScenariosView::render()
{
    // Deletion waits for the event loop, since a button in the old area may still be handling a
    // click. Hiding and unparenting take the area off screen at once.
    if (m_listArea) {
        m_listArea->hide();
        m_listArea->setParent(nullptr);
        m_listArea->deleteLater();
    }
    m_listArea = nullptr;
    // These point into the area just discarded and would dangle after its deletion.
    m_runButtons.clear();
    const LocationScenarioListState& state = m_model.scenarioState();
    const auto problem = m_model.targetProblem();
    m_refresh->setEnabled(!problem && !state.is<LocationScenarioListState::Loading>());

    QWidget* area = nullptr;
    const QColor secondary = PanelPieces::secondary(this);
    // A target problem outranks the listing, so rows already loaded are not offered for an
    // unusable target. When idle without a problem, no area is made and the slot stays empty.
    if (problem) {
        area = PanelPieces::text(problem->message(), Theme::font(TextStyle::caption), secondary, true, this,
                                 PanelPieces::OneLine::shrinks);
    } else if (state.is<LocationScenarioListState::Loading>()) {
        area = new ProgressLine(QStringLiteral("Reading scenarios\u2026"), this);
    } else if (const auto* failed = state.as<LocationScenarioListState::Failed>()) {
        area = new SymbolTextLine(QStringLiteral("exclamationmark.triangle.fill"), failed->error.message(),
                                  LocationViewPieces::orange(this), TextStyle::caption, true, this);
    } else if (const auto* loaded = state.as<LocationScenarioListState::Loaded>()) {
        if (loaded->scenarios.isEmpty()) {
            area = PanelPieces::text(QStringLiteral("This simulator reports no scenarios."),
                                     Theme::font(TextStyle::caption), secondary, true, this,
                                     PanelPieces::OneLine::shrinks);
        } else {
            area = new QWidget(this);
            auto* rows = new QVBoxLayout(area);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(6);
            const QPointer<LocationRoutesViewModel> weakModel(&m_model);
            for (const LocationScenario& scenario : loaded->scenarios) {
                auto* row = new QWidget(area);
                row->setAccessibleName(scenario.name);
                auto* layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(6);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(1);
                texts->addWidget(new ElidedLabel(shownName(scenario.name), Qt::ElideRight,
                                                 Theme::systemFont(12, FontWeight::medium),
                                                 palette().color(QPalette::WindowText), row));
                // parseList repeats the name when there is no description, so equal texts are
                // shown once.
                if (scenario.summary != scenario.name) {
                    auto* summary = PanelPieces::text(scenario.summary, Theme::font(TextStyle::caption2), secondary,
                                                      true, row, PanelPieces::OneLine::shrinks);
                    summary->setObjectName(QStringLiteral("summary"));
                    // Room for two lines: a line spacing of 13 gives 28 pixels.
                    summary->setMaximumHeight(QFontMetrics(summary->font()).lineSpacing() * 2 + 2);
                    texts->addWidget(summary);
                }
                layout->addLayout(texts, 1);
                // The scenario is captured by value, as the model's list may be replaced while the
                // button exists.
                auto* run = LocationViewPieces::button(
                    QStringLiteral("Run"), ControlSize::small,
                    [weakModel, scenario] {
                        if (weakModel)
                            weakModel->runScenario(scenario);
                    },
                    row);
                run->setAccessibleName(QStringLiteral("Run ") + shownName(scenario.name));
                // Kept on the button so that renderRunButtons can combine it with the busy state
                // later. A name starting with "-" could be taken for an option on a command line,
                // so its row is shown but cannot be run.
                run->setProperty("runnable", !scenario.name.isEmpty() && !scenario.name.startsWith(QLatin1Char('-')));
                m_runButtons.append(run);
                layout->addWidget(run);
                rows->addWidget(row);
            }
        }
    }
    if (area) {
        area->setObjectName(QStringLiteral("listArea"));
        m_listArea = area;
        m_listSlot->addWidget(area);
        area->show();
    }
    renderRunButtons();
}

// Separate from render so that a starting or ending operation leaves the rows in place. Buttons of
// unrunnable names stay disabled even when nothing is busy.
void LocationScenariosView::renderRunButtons()
{
    for (QPushButton* run : m_runButtons)
        run->setEnabled(run->property("runnable").toBool() && !m_model.operationState().isBusy());
}

} // namespace quorvel

#include "moc_LocationScenariosView.cpp"
