/*
 * Turns the state held by LocationRoutesViewModel into widgets and sends clicks, typing and drops
 * back to it. A gesture calls a setter or command on the model, the model emits a change signal,
 * and a render method reads the model again, so the model stays the one source of what is shown.
 * The loaded route's card and the recent list are discarded and built anew when their data
 * changes, while the speed line, button states and problem texts are updated in place. Pointers
 * into a rebuilt part are good only until its next render and are reset along with it.
 */
#include "tools/location/LocationRouteView.h"
#include "ui-kit/LineLimitedLabel.h"
#include "ui-kit/ElidedLabel.h"
#include "platform/ShownName.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/FileChooser.h"
#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationActiveOperationsView.h"
#include "tools/location/LocationFormats.h"
#include "tools/location/LocationOperationStatusView.h"
#include "tools/location/LocationRoutePreview.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/location/LocationViewPieces.h"

#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/DroppedFileURLTransfer.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/EditorFocus.h"
#include "ui-kit/FocusReturn.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The default for Options::chooseGPXFile. An empty selection, as after a cancelled dialog, becomes
// nullopt, which chooseFile takes as nothing to import.
std::optional<QUrl> chooseWithFileDialog(QWidget* parent)
{
    // Both spellings of the extension are in the filter, so that a file named in capitals can be
    // picked even where name matching minds the case.
    const auto chooser = FileChooser::make(parent, QStringLiteral("Choose GPX"), FileChooser::Purpose::openOne,
                                           QStringLiteral("GPX files (*.gpx *.GPX)"));
    const QStringList chosen = FileChooser::run(*chooser);
    if (chosen.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(chosen.front());
}

// The loaded route's card: a rounded box filled with the quaternary style.
class RouteCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The base class paints first, so the translucent fill lies over it and under the child
    // widgets, which Qt paints after their parent.
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, Theme::withOpacity(Theme::color(HierarchicalStyle::quaternary, palette()), 0.25));
    }
};

// Adds an "s" for every count but 1: plural(1, "gap") gives "1 gap", plural(0, "gap") gives "0
// gaps" and plural(2, "gap") gives "2 gaps". It only suits nouns with a regular English plural.
QString plural(std::int64_t count, const QString& singular)
{
    return QString::number(count) + QLatin1Char(' ') + singular + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// MARK: drop zone

LocationRouteDropZone::LocationRouteDropZone(LocationRoutesViewModel& model, std::function<void()> choose,
                                             QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // Without this Qt delivers no drag or drop events to the widget, and the four handlers below
    // would not run.
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Drop a .gpx file here"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    const QColor secondary = PanelPieces::secondary(this);
    top->addWidget(SymbolTable::makeLabel(QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"), 14,
                                          secondary, this));
    top->addWidget(PanelPieces::text(QStringLiteral("Drop a .gpx file here"), Theme::font(TextStyle::caption),
                                     palette().color(QPalette::WindowText), false, this, PanelPieces::OneLine::shrinks),
                   1);
    m_choose =
        LocationViewPieces::button(QStringLiteral("Choose GPX\u2026"), ControlSize::small, std::move(choose), this);
    top->addWidget(m_choose);
    column->addLayout(top);
    m_reading = new ProgressLine(QStringLiteral("Reading GPX\u2026"), this);
    column->addWidget(m_reading);
    m_failureRow = new QWidget(this);
    auto* failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    m_failure = new SymbolTextLine(QStringLiteral("exclamationmark.triangle.fill"), QString(),
                                   LocationViewPieces::orange(this), TextStyle::caption, true, m_failureRow);
    failure->addWidget(m_failure, 1, Qt::AlignTop);
    m_dismiss = LocationViewPieces::button(
        QStringLiteral("Dismiss"), ControlSize::mini,
        [this] {
            // Only a failure is dismissed. Setting Idle over a Reading state would lift the guard
            // in importRoute and let a second file be read beside the first.
            if (m_model.importState().is<LocationRouteImportState::Failed>())
                m_model.setImportState({LocationRouteImportState::Idle{}});
        },
        m_failureRow);
    failure->addWidget(m_dismiss, 0, Qt::AlignTop);
    column->addWidget(m_failureRow);
    // Connected and called last, because render() uses the button, the reading line and the
    // failure row without null checks. The direct call shows the state the model already has, for
    // which no signal will come.
    connect(&m_model, &LocationRoutesViewModel::importStateChanged, this, &LocationRouteDropZone::render);
    render();
}

// Shows one of three faces from the import state: Reading disables the choose button and shows the
// progress line, Failed shows the failure row with its message, and any other state hides both
// lines. It sets every visibility on each call, so it can follow any earlier state.
void LocationRouteDropZone::render()
{
    const LocationRouteImportState& state = m_model.importState();
    const bool reading = state.is<LocationRouteImportState::Reading>();
    m_choose->setEnabled(!reading);
    m_reading->setVisible(reading);
    // Null unless the state is Failed. The pointer leads into the model's own state, so it is used
    // only within this call, before anything can replace that state.
    const auto* failed = state.as<LocationRouteImportState::Failed>();
    m_failureRow->setVisible(failed != nullptr);
    if (failed)
        m_failure->setContent(QStringLiteral("exclamationmark.triangle.fill"), failed->error.message(),
                              LocationViewPieces::orange(this));
    // The zone grows by the line: the panel scrolls it into view, whole. While it reads, only the
    // line that says so, which goes once the route is read.
    if (failed)
        bringIntoView(this);
    else if (reading)
        bringIntoView(m_reading);
}

// The result tells whether a URL was handed to the model, not whether the import worked: reading
// goes on after this returns, and its outcome arrives through importStateChanged. dropEvent uses
// the result to accept or refuse the drop.
bool LocationRouteDropZone::acceptDrop(const QList<QUrl>& fileURLs)
{
    if (fileURLs.isEmpty())
        return false;
    // Only the first file is imported; the model ignores it while another is being read.
    m_model.importRoute(fileURLs.first());
    return true;
}

// Draws the dashed outline, in the accent colour while a drag hovers and in a faint secondary
// colour otherwise. Only the outline is drawn here; the box has no fill of its own.
void LocationRouteDropZone::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the shape.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    QPen border(m_isDropTargeted ? PanelPieces::accent(this) : Theme::withOpacity(PanelPieces::secondary(this), 0.35),
                1.5);
    // QPen counts dashes in pen widths, not pixels. Dividing by the width of 1.5 gives dashes of 5
    // pixels and gaps of 3, so a change of the pen width has to be made in these divisors too.
    border.setDashPattern({5 / 1.5, 3 / 1.5});
    painter.setPen(border);
    painter.drawPath(shape);
}

// Decides for the whole drag whether the zone takes part. An ignored enter event means Qt sends
// this widget no move or drop for that drag, so the highlight is switched on only for data that
// can be imported.
void LocationRouteDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData() || !DroppedFileURLTransfer::canImport(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void LocationRouteDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    // No second check of the data: move events come only after dragEnterEvent has accepted the
    // same drag.
    event->acceptProposedAction();
}

void LocationRouteDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void LocationRouteDropZone::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event when a drag ends in a drop, so the highlight has to be taken off
    // here as well, whether or not the drop is accepted.
    setDropTargeted(false);
    QList<QUrl> urls;
    // Without mime data, or when nothing in it can be imported, the list stays empty, acceptDrop
    // returns false and the drop is ignored.
    if (event->mimeData())
        for (const auto& transfer : DroppedFileURLTransfer::importing(*event->mimeData()))
            urls.append(transfer.url);
    if (acceptDrop(urls))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repaints only on a real change. The flag is what paintEvent reads to choose the border colour,
// so the two are kept together here.
void LocationRouteDropZone::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    update();
}

// MARK: route view

QString LocationRouteView::segmentsText(std::int64_t segmentCount, std::int64_t gapCount)
{
    // With 3 segments and 2 gaps the text reads "3 — joined in order; the simulator travels
    // straight across 2 gaps".
    return QString::number(segmentCount)
        + QStringLiteral(" \u2014 joined in order; the simulator travels straight across ")
        + plural(gapCount, QStringLiteral("gap"));
}

// For example 51.5 and -0.125 give "51.50000, -0.12500": short values are padded with zeros and
// longer ones rounded to the fifth decimal.
QString LocationRouteView::coordinatePairText(double latitude, double longitude)
{
    // Five decimals with a point, whatever the user's locale.
    return QString::number(latitude, 'f', 5) + QStringLiteral(", ") + QString::number(longitude, 'f', 5);
}

LocationRouteView::LocationRouteView(LocationRoutesViewModel& model, Options options, QWidget* parent)
    : QWidget(parent), m_model(model), m_options(std::move(options))
{
    // Filled in once, so chooseFile can call the function without testing it. Calling an empty
    // std::function would throw std::bad_function_call.
    if (!m_options.chooseGPXFile)
        m_options.chooseGPXFile = &chooseWithFileDialog;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_dropZone = new LocationRouteDropZone(
        m_model, [this] { chooseFile(); }, this);
    column->addWidget(m_dropZone);
    // The card comes and goes, so it gets a layout of its own here. An empty slot keeps its place
    // between the drop zone and the status line, and renderCard need not know any index in the
    // column.
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardSlot);
    column->addWidget(new LocationOperationStatusView(m_model, this));
    auto* operations = new LocationActiveOperationsView(m_model, this);
    // Stop leaves the keyboard with Start Route, which starts the route again once the stop has
    // ended, rather than on whatever stood nearest the Stop.
    connect(operations, &LocationActiveOperationsView::stopLeftKeyboard, this, [this] {
        // m_start is null while no route is loaded, since the button belongs to the card. Then
        // there is no Start Route to take the keyboard, and nothing is handed over.
        if (m_start)
            FocusReturn::handTo(m_start);
    });
    column->addWidget(operations);

    column->addWidget(PanelPieces::divider(this));
    auto* header = new QHBoxLayout;
    header->addWidget(LocationViewPieces::heading(QStringLiteral("Recent Routes"), this));
    header->addStretch(1);
    m_clearRecents = LocationViewPieces::button(
        QStringLiteral("Clear Recents"), ControlSize::small,
        [this] {
            // Clearing needs a yes from the caller's function. When the option was left empty the
            // click does nothing, so the recent routes are not removed without a question.
            if (m_options.confirmClearRecentRoutes && m_options.confirmClearRecentRoutes(this)) {
                m_model.library().removeAll();
                m_model.setRecents({});
            }
        },
        this);
    FocusReturn::markDestructive(m_clearRecents);
    header->addWidget(m_clearRecents);
    column->addLayout(header);
    m_recentSlot = new QVBoxLayout;
    m_recentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_recentSlot);

    // Each signal here stands for something the render methods read. Whether Start Route is
    // enabled depends on the route, the speed, the import, the running command and the target
    // simulator, so renderSpeed listens to all of them; a new condition in canStartRoute needs its
    // signal connected here too, or the button would show an old answer.
    connect(&m_model, &LocationRoutesViewModel::loadedRouteChanged, this, &LocationRouteView::renderCard);
    connect(&m_model, &LocationRoutesViewModel::speedInputChanged, this, &LocationRouteView::renderSpeed);
    connect(&m_model, &LocationRoutesViewModel::importStateChanged, this, &LocationRouteView::renderSpeed);
    // A running command matters in two places: Start Route is refused while one runs, and so are
    // the Load buttons of the recent routes.
    connect(&m_model, &LocationRoutesViewModel::operationStateChanged, this, [this] {
        renderSpeed();
        renderLoadButtons();
    });
    connect(&m_model, &LocationRoutesViewModel::recentsChanged, this, &LocationRouteView::renderRecents);
    connect(&m_model.selection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &LocationRouteView::renderSpeed);
    connect(&m_model.selection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &LocationRouteView::renderSpeed);
    connect(&m_model.selection(), &SharedTargetSelection::targetStatusChanged, this, &LocationRouteView::renderSpeed);
    // The first rendering is done by hand, because the model may already hold a route and recents
    // from before these connections. renderRecents also sets the visibility of m_clearRecents, so
    // that button has to exist by now.
    renderCard();
    renderRecents();
}

// A cancelled choice leaves the model untouched. Otherwise importRoute runs up to its first wait
// and returns, and the rest reaches this view through the model's signals.
void LocationRouteView::chooseFile()
{
    if (const std::optional<QUrl> url = m_options.chooseGPXFile(this))
        m_model.importRoute(*url);
}

// Builds the card anew for each loaded route and ends with renderSpeed, which fills in what
// changes while the card stands: the speed problem, the GPX average, the state of Start Route and
// the target problem. Without a route it only removes the old card.
void LocationRouteView::renderCard()
{
    PanelPieces::discard(m_card);
    // The pointers below lead to children of the discarded card. They are reset before the early
    // return, so that without a route the accessors give null and the Stop handler finds no
    // m_start.
    m_card = nullptr;
    m_speedField = nullptr;
    m_gpxAverage = nullptr;
    m_speedProblem = nullptr;
    m_start = nullptr;
    m_targetProblem = nullptr;
    const std::optional<LoadedLocationRoute>& loaded = m_model.loadedRoute();
    if (!loaded)
        return;
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = PanelPieces::secondary(this);
    const QFont caption = Theme::font(TextStyle::caption);

    auto* card = new RouteCard(this);
    card->setObjectName(QStringLiteral("routeCard"));
    card->setAccessibleName(loaded->route.name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    // At most two lines, the second ending in "…" when the name is longer.
    auto* name = new LineLimitedLabel(2, card);
    name->setText(shownName(loaded->route.name));
    name->setFont(Theme::systemFont(13, FontWeight::semibold));
    PanelPieces::setTextColor(name, primary);
    name->setObjectName(QStringLiteral("routeName"));
    titles->addWidget(name);
    auto* file = PanelPieces::text(loaded->route.source.gpxFilename, Theme::font(TextStyle::caption2), secondary, false,
                                   card, PanelPieces::OneLine::shrinks);
    file->setObjectName(QStringLiteral("sourceFilename"));
    titles->addWidget(file);
    header->addLayout(titles, 1);
    auto* unload = new SecondaryIconButton(
        QStringLiteral("xmark.circle"), QStringLiteral("Unload route"), QuorvelActionRole::secondary,
        [this] {
            // Has to be asked first: setting the route to nullopt emits loadedRouteChanged, which
            // runs renderCard and discards the card, and afterwards the answer would be lost.
            const bool hadKeyboard = EditorFocus::holds(m_card);
            m_model.setLoadedRoute(std::nullopt);
            // Also clears a failure left by a later import, so the drop zone returns to its
            // resting look together with the card.
            m_model.setImportState({LocationRouteImportState::Idle{}});
            // The card goes with the route: the keyboard goes to what loads another.
            if (hadKeyboard)
                FocusReturn::handTo(m_dropZone->chooseButton());
        },
        card);
    unload->setToolTip(QStringLiteral("Unload this route"));
    header->addWidget(unload, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(new LocationRoutePreview(loaded->route, card));

    const LocationRouteMetrics& metrics = loaded->metrics;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    int row = 0;
    // Adds one label and value row and moves the counter on. Because the row number advances only
    // here, figures that are left out below leave no empty rows.
    const auto figure = [&](const QString& label, const QString& value) {
        auto* title = PanelPieces::text(label, caption, secondary, false, card, PanelPieces::OneLine::shrinks);
        grid->addWidget(title, row, 0, Qt::AlignTop);
        auto* text = PanelPieces::text(value, caption, primary, true, card, PanelPieces::OneLine::shrinks);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setObjectName(QStringLiteral("figure"));
        // Ties the value to its label for assistive technology, since the two are separate widgets
        // in the grid.
        readAsCaptionOf(title, text);
        grid->addWidget(text, row, 1);
        ++row;
    };
    figure(QStringLiteral("Points"), QString::number(metrics.pointCount));
    // A single segment has nothing to join, so the row appears from two segments on.
    if (metrics.segmentCount >= 2)
        figure(QStringLiteral("Segments"), segmentsText(metrics.segmentCount, metrics.segmentGapCount));
    figure(QStringLiteral("Distance"),
           QStringLiteral("\u2248 ") + LocationFormats::distanceText(metrics.distanceMeters));
    // The first and last points are optional, as is the duration below. Each is tested before it
    // is read, and its row is missing when there is no value.
    if (metrics.first)
        figure(QStringLiteral("Start"), coordinatePairText(metrics.first->latitude, metrics.first->longitude));
    if (metrics.last)
        figure(QStringLiteral("End"), coordinatePairText(metrics.last->latitude, metrics.last->longitude));
    if (metrics.duration)
        figure(QStringLiteral("GPX duration"), LocationFormats::durationText(*metrics.duration));
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    const GPXParseNotes& notes = loaded->notes;
    QStringList noteTexts;
    if (notes.ignoredRouteCount >= 1)
        noteTexts << QStringLiteral("Ignored ") + plural(notes.ignoredRouteCount, QStringLiteral("route"))
                + QStringLiteral(" \u2014 the file also has tracks, which are used.");
    if (notes.unreadableTimestampCount >= 1)
        noteTexts << plural(notes.unreadableTimestampCount, QStringLiteral("point"))
                + QStringLiteral(" had an unreadable timestamp; timing is not shown.");
    // The general timing note is held back when unreadable timestamps were already counted above,
    // as that note says timing is not shown. With 3 such points the card has "3 points had an
    // unreadable timestamp; timing is not shown." and not both.
    if (metrics.pointCount >= 1 && !metrics.hasCompleteTimestamps && notes.unreadableTimestampCount == 0)
        noteTexts << QStringLiteral("No complete timestamps; the simulator uses the speed below, not GPX timing.");
    for (const QString& note : noteTexts) {
        auto* label = PanelPieces::text(note, Theme::font(TextStyle::caption2), secondary, true, card,
                                        PanelPieces::OneLine::shrinks);
        label->setObjectName(QStringLiteral("note"));
        column->addWidget(label);
    }
    // The route is still shown with its outline and figures when it cannot be started; this line
    // gives the reason, and canStartRoute keeps the button disabled for the same one.
    if (const auto problem = m_model.routeProblem()) {
        auto* line = new SymbolTextLine(QStringLiteral("exclamationmark.triangle"), problem->message(),
                                        LocationViewPieces::orange(this), TextStyle::caption, false, card);
        line->setObjectName(QStringLiteral("routeProblem"));
        column->addWidget(line);
    }
    column->addWidget(PanelPieces::divider(card));

    auto* speed = new QHBoxLayout;
    speed->addWidget(
        PanelPieces::text(QStringLiteral("Speed"), caption, primary, false, card, PanelPieces::OneLine::shrinks));
    m_speedField = new QLineEdit(m_model.speedInput(), card);
    m_speedField->setPlaceholderText(QStringLiteral("20"));
    m_speedField->setFixedWidth(Theme::roomForText(64));
    m_speedField->setAccessibleName(QStringLiteral("Speed in meters per second"));
    // textEdited fires for the user's typing but not for setText. The writes renderSpeed makes to
    // the field therefore do not come back as new input.
    connect(m_speedField, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setSpeedInput(text); });
    speed->addWidget(m_speedField);
    speed->addWidget(
        PanelPieces::text(QStringLiteral("m/s"), caption, secondary, false, card, PanelPieces::OneLine::shrinks));
    // Made without a text: renderSpeed writes the average into it, or hides it when the route
    // gives no usable average.
    m_gpxAverage = LocationViewPieces::button(
        QString(), ControlSize::small,
        [this] {
            // Asked again at the click rather than captured, so the value comes from the route
            // that is loaded now. It goes through setSpeedInput as text, and the field follows by
            // way of renderSpeed.
            if (const auto average = m_model.timestampSpeed())
                m_model.setSpeedInput(formatSpeed(*average));
        },
        card);
    m_gpxAverage->setToolTip(
        QStringLiteral("Average over the whole route. The simulator cannot replay per-point timestamps."));
    speed->addWidget(m_gpxAverage);
    speed->addStretch(1);
    column->addLayout(speed);
    m_speedProblem = new SymbolTextLine(QStringLiteral("exclamationmark.triangle"), QString(),
                                        LocationViewPieces::orange(this), TextStyle::caption, false, card);
    m_speedProblem->setObjectName(QStringLiteral("speedProblem"));
    column->addWidget(m_speedProblem);

    auto* start = new QHBoxLayout;
    // The callback holds the model through a QPointer, so a click does nothing once the model has
    // been destroyed.
    const QPointer<LocationRoutesViewModel> weakModel(&m_model);
    m_start = new QuorvelActionButton(
        QStringLiteral("Start Route"), std::nullopt, QuorvelActionRole::primary,
        [weakModel] {
            if (weakModel)
                weakModel->startRoute();
        },
        card);
    // In a dialog, Return presses an auto-default button. With this off, Return in the speed field
    // does not start the route by accident.
    m_start->setAutoDefault(false);
    m_start->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    start->addWidget(m_start);
    m_targetProblem = PanelPieces::text(QString(), Theme::font(TextStyle::caption2), secondary, true, card,
                                        PanelPieces::OneLine::shrinks);
    m_targetProblem->setObjectName(QStringLiteral("targetProblem"));
    start->addWidget(m_targetProblem, 1);
    start->addStretch(0);
    column->addLayout(start);

    // Set only when the whole card is built, because renderSpeed takes a non-null m_card to mean
    // that all of the card's widgets exist. It must also come before the renderSpeed call below,
    // which would otherwise return at once.
    m_card = card;
    m_cardSlot->addWidget(card);
    card->show();
    renderSpeed();
}

// Brings the changeable part of the card in line with the model. It runs on many signals, some of
// them while no route is loaded, and each run sets all parts, so the order in which the signals
// arrive does not matter.
void LocationRouteView::renderSpeed()
{
    if (!m_card)
        return;
    // setText moves the cursor to the end and drops the undo history. While the user types, the
    // model already holds the same text, so the comparison leaves the field alone and the cursor
    // stays in the middle of a number being edited.
    if (m_speedField->text() != m_model.speedInput())
        m_speedField->setText(m_model.speedInput());
    // An unusable text stays in the field as typed; only the line below it appears, with the
    // message from parseSpeed.
    const auto speed = parseSpeed(m_model.speedInput());
    m_speedProblem->setVisible(!speed);
    if (!speed)
        m_speedProblem->setContent(QStringLiteral("exclamationmark.triangle"), speed.error().message(),
                                   LocationViewPieces::orange(this));
    const std::optional<double> average = m_model.timestampSpeed();
    m_gpxAverage->setVisible(average.has_value());
    if (average) {
        m_gpxAverage->setText(QStringLiteral("Use GPX average (") + formatSpeed(*average) + QLatin1Char(')'));
        m_gpxAverage->setAccessibleName(m_gpxAverage->text());
    }
    m_start->setEnabled(m_model.canStartRoute());
    const auto problem = m_model.targetProblem();
    m_targetProblem->setVisible(problem.has_value());
    // The text is emptied along with hiding the label, so no earlier problem stays behind in it.
    m_targetProblem->setText(problem ? problem->message() : QString());
}

// Builds the list anew from the model's recents. An empty list gets a hint line instead of rows
// and hides Clear Recents; the notice about set-aside entries is shown in either case.
void LocationRouteView::renderRecents()
{
    PanelPieces::discard(m_recentList);
    // These are plain pointers to buttons inside the discarded list. Kept any longer,
    // renderLoadButtons would reach for buttons that are gone.
    m_loadButtons.clear();
    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const QList<LocationRouteRecent>& recents = m_model.recents();
    m_clearRecents->setVisible(!recents.isEmpty());
    if (!m_model.recentsNotice().isEmpty())
        rows->addWidget(LocationViewPieces::setAsideNotice(m_model.recentsNotice(), list));
    if (recents.isEmpty())
        rows->addWidget(PanelPieces::text(QStringLiteral("Routes you start appear here."),
                                          Theme::font(TextStyle::caption), PanelPieces::tertiary(this), true, list,
                                          PanelPieces::OneLine::shrinks));
    for (const LocationRouteRecent& recent : recents) {
        // Looked up once per rebuild. The answer picks the detail line and is stored on the Load
        // button, so a change of the operation state need not ask the library again.
        const bool hasData = m_model.library().hasRouteFile(recent);
        auto* row = new QWidget(list);
        row->setAccessibleName(recent.name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new ElidedLabel(shownName(recent.name), Qt::ElideRight,
                                         Theme::systemFont(12, FontWeight::medium),
                                         palette().color(QPalette::WindowText), row));
        // A row whose file is missing stays in the list with an orange hint. Its Load button is
        // disabled, while Remove still works, as that is the way to get rid of the entry.
        auto* detail = hasData
            ? PanelPieces::text(QString::number(recent.pointCount) + QStringLiteral(" pts \u00B7 \u2248 ")
                                    + LocationFormats::distanceText(recent.distanceMeters),
                                Theme::font(TextStyle::caption2), PanelPieces::secondary(this), false, row,
                                PanelPieces::OneLine::shrinks)
            : PanelPieces::text(QStringLiteral("Saved data unavailable \u2014 remove and re-import"),
                                Theme::font(TextStyle::caption2), LocationViewPieces::orange(this), false, row,
                                PanelPieces::OneLine::shrinks);
        detail->setObjectName(QStringLiteral("detail"));
        texts->addWidget(detail);
        layout->addLayout(texts, 1);
        // The callbacks copy the recent, because the model's list, and the loop variable with it,
        // may be replaced while the row is still on screen.
        auto* load = LocationViewPieces::button(
            QStringLiteral("Load"), ControlSize::small, [this, recent] { m_model.loadRecent(recent); }, row);
        // Each row has its own: the name says which route it acts on.
        load->setAccessibleName(QStringLiteral("Load ") + shownName(recent.name));
        load->setProperty("hasRouteFile", hasData);
        m_loadButtons.append(load);
        layout->addWidget(load);
        auto* remove = new SecondaryIconButton(
            QStringLiteral("trash"), QStringLiteral("Remove recent route"), QuorvelActionRole::secondary,
            [this, recent] { m_model.removeRecent(recent); }, row);
        remove->setAccessibleName(QStringLiteral("Remove recent route ") + shownName(recent.name));
        remove->setToolTip(QStringLiteral("Remove"));
        FocusReturn::markDestructive(remove);
        layout->addWidget(remove);
        // The row is tagged with the recent's id and not its position, since positions shift when
        // an entry is removed and the list is rebuilt.
        FocusReturn::markRow(row, recent.id.toString());
        rows->addWidget(row);
    }
    m_recentList = list;
    m_recentSlot->addWidget(list);
    list->show();
    // Has to follow the loop: new buttons start out enabled, and this applies both the stored file
    // check and the present operation state to them.
    renderLoadButtons();
}

void LocationRouteView::renderLoadButtons()
{
    // Load needs a route file and no running command. A row without a file stays disabled after
    // the command ends, because the stored property is tested again each time.
    for (QPushButton* load : m_loadButtons)
        load->setEnabled(load->property("hasRouteFile").toBool() && !m_model.operationState().isBusy());
}

} // namespace quorvel

#include "moc_LocationRouteView.cpp"
