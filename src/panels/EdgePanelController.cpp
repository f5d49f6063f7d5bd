#include "EdgePanelController.h"

#include "attachment/CocoaFrame.h"
#include "panels/EdgePanelEnvironment.h"
#include "panels/EdgePanelSizing.h"
#include "panels/TranslucentWindowMask.h"
#include "platform/X11WindowHints.h"
#include "toolbar/EdgePanelView.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/EdgeToolbarStyle.h"
#include "toolbar/ToolbarEnvironment.h"
#include "ui-kit/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <utility>

namespace quorvel {

namespace {

bool isOpen(const EdgePanelMode& mode)
{
    return mode.is<EdgePanelMode::ExpandedToolbar>() || mode.is<EdgePanelMode::Tool>();
}

} // namespace

EdgePanelController::EdgePanelController(EdgePanelEnvironment& environment, PanelPresentation presentation,
                                         EdgePanelDependencies dependencies, QObject* parent)
    : QObject(parent), m_environment(environment), m_toolbarState(environment.toolbarEnvironment().toolbarState()),
      m_followedState(environment.edgePanelState()),
      m_userToolOpenings(environment.edgePanelState().userToolOpenings), m_dependencies(std::move(dependencies)),
      m_presentation(presentation)
{
    m_toolPanelController = std::make_unique<ToolPanelController>(environment, presentation, m_dependencies);
    connect(m_toolPanelController.get(), &ToolPanelController::movedByUser, this, &EdgePanelController::layoutPanels);

    // Built for the preferred style at once, so that the first measuring keeps it: building it is the
    // costly step.
    if (m_dependencies.views.makeToolbarColumn)
        measureColumn(m_toolbarState.preferredStyle());

    m_panel = makeToolbarPanel(m_toolbarSizer.fittingSize().height(), presentation);
    m_panel->setWindowTitle(QStringLiteral("Quorvel Toolbar"));
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller decides the panel's size, never the content's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (m_dependencies.views.makeToolbarView) {
        QWidget* view = m_dependencies.views.makeToolbarView();
        layout->addWidget(view);
        // Cut to the island's outline as it is shown: the toolbar reaches the screen without waiting
        // for its first drawing.
        if (auto* islands = qobject_cast<EdgePanelView*>(view)) {
            if (TranslucentWindowMask* mask = TranslucentWindowMask::of(m_panel.get())) {
                const QPointer<EdgePanelView> shown(islands);
                mask->setOutlineWhenShown([shown]() -> std::optional<QPainterPath> {
                    const std::optional<QPainterPath> outline = shown ? shown->islandOutline() : std::nullopt;
                    if (!outline)
                        return std::nullopt;
                    return outline->translated(shown->mapTo(shown->window(), QPointF()));
                });
            }
        }
    }

    observeScreens();
    // The toolbar stays above every window: our windows keep out from under it.
    WindowPlacement::keepWindowsClearOf(m_panel.get());

    m_frameDeadline = new QTimer(this);
    m_frameDeadline->setSingleShot(true);
    m_frameDeadline->setInterval(250);
    connect(m_frameDeadline, &QTimer::timeout, this, &EdgePanelController::runAfterFrameSteps);

    connect(&m_toolbarState, &EdgeToolbarState::layoutChanged, this, &EdgePanelController::update);
    connect(&m_toolbarState.morph(), &EdgeToolbarMorph::planEnded, this, &EdgePanelController::update);
    m_environment.observeEdgePanelState(this, [this] { followPanelState(); });

    QuickActionPanelTransition& transition = m_toolbarState.quickActionTransition();
    m_quickActionPresenter = std::make_unique<QuickActionTransitionPresenter>(transition, presentation,
                                                                              m_dependencies.views.makeTransitionShell);
    connect(&transition, &QuickActionPanelTransition::contentRevealedChanged, this, [this, &transition](bool animated) {
        m_toolPanelController->setContentRevealed(transition.contentRevealed(), animated);
    });

    const QPointer<QWidget> toolbarPanel(m_panel.get());
    m_removalGhostPresenter =
        std::make_unique<QuickActionRemovalGhostPresenter>(m_toolbarState, presentation, [toolbarPanel](Point point) {
            if (!toolbarPanel)
                return point;
            const Rect frame = panelFrame(toolbarPanel);
            return Point{frame.minX() + point.x, frame.maxY() - point.y};
        });
}

void EdgePanelController::afterToolbarFrame(std::function<void()> then)
{
    if (!m_awaitingFrame && m_afterFrameSteps.empty())
        return then();
    m_afterFrameSteps.push_back(std::move(then));
}

bool EdgePanelController::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints as it handles its exposure; the steps follow once that is done.
    if (m_awaitingFrame && event->type() == QEvent::Expose && watched == m_panel->windowHandle()
        && m_panel->windowHandle()->isExposed()) {
        m_awaitingFrame = false;
        QTimer::singleShot(0, this, &EdgePanelController::runAfterFrameSteps);
    }
    return QObject::eventFilter(watched, event);
}

void EdgePanelController::runAfterFrameSteps()
{
    m_awaitingFrame = false;
    m_frameDeadline->stop();
    for (auto& step : std::exchange(m_afterFrameSteps, {}))
        step();
}

EdgePanelController::~EdgePanelController()
{
    for (const auto& connection : m_screenObservers)
        disconnect(connection);
    // Nothing reaches the passes while the members go.
    disconnect(&m_toolbarState, nullptr, this, nullptr);
    disconnect(&m_toolbarState.morph(), nullptr, this, nullptr);
    disconnect(&m_toolbarState.quickActionTransition(), nullptr, this, nullptr);
}

void EdgePanelController::observeScreens()
{
    if (!qGuiApp)
        return;
    // A display added, removed or rearranged: lay everything out again.
    const auto watch = [this](QScreen* screen) {
        m_screenObservers << connect(screen, &QScreen::geometryChanged, this, &EdgePanelController::update);
        m_screenObservers << connect(screen, &QScreen::availableGeometryChanged, this, &EdgePanelController::update);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    m_screenObservers << connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        update();
    });
    m_screenObservers << connect(qGuiApp, &QGuiApplication::screenRemoved, this, &EdgePanelController::update);
}

Rect EdgePanelController::frame() const
{
    return panelFrame(m_panel.get());
}

std::optional<Rect> EdgePanelController::targetFrame() const
{
    return m_environment.edgePanelState().targetFrame;
}

Rect EdgePanelController::visibleFrameContainingMostOf(const Rect& rect) const
{
    const std::vector<ScreenArea> screens = m_dependencies.screens();
    std::vector<Rect> frames;
    for (const ScreenArea& screen : screens)
        frames.push_back(screen.frame);
    if (const auto index = ScreenArea::bestMatch(rect, frames))
        return screens[*index].visibleFrame;
    // Without a matching screen the main one, without any screen nothing.
    return screens.empty() ? Rect::zero() : screens.front().visibleFrame;
}

void EdgePanelController::setFrame(const Rect& frame)
{
    setPanelFrame(m_panel.get(), frame);
}

// MARK: passes

void EdgePanelController::followPanelState()
{
    const EdgePanelState& current = m_environment.edgePanelState();
    const EdgePanelState previous = std::exchange(m_followedState, current);
    if (current.equalsApartFromTargetFrame(previous)) {
        followTargetGeometry();
        return;
    }
    // The user dragged the tool panel away: it stands where it should already.
    EdgePanelState placed = previous;
    placed.toolPanelPlacement = current.toolPanelPlacement;
    if (current.toolPanelPlacement.isDetached() && placed == current)
        return;
    update();
}

void EdgePanelController::update()
{
    // The pass after the user opened a tool hands the shown panel the keyboard; an opening while the
    // panel cannot show is used up all the same, so that the panel showing later takes nothing.
    const std::uint64_t openings = m_environment.edgePanelState().userToolOpenings;
    const bool openedByUser = std::exchange(m_userToolOpenings, openings) != openings;
    layoutPanels();
    if (openedByUser && m_toolPanelController->isVisible()) {
        m_toolPanelController->bringToFront();
        m_toolPanelController->takeKeyboard();
    }
}

void EdgePanelController::layoutPanels()
{
    const EdgePanelMode mode = m_environment.edgePanelState().mode;
    const std::optional<Size> size = measureToolbar(mode);
    if (!size) {
        hide();
        return;
    }
    const Rect current = frame();
    if (current.size != *size)
        setFrame(Rect(current.origin, *size));
    if (const auto target = targetFrame()) {
        layout(*target, false);
        updateQuickActionTransition();
    } else {
        hide();
    }
}

void EdgePanelController::followTargetGeometry()
{
    if (!m_panel->isVisible())
        return;
    const auto target = targetFrame();
    if (!target)
        return;
    // A window that came to rest somewhere with more or less room beside it (back from the screen's
    // edge, say) gets its Quick Actions cells measured anew.
    if (quickActionFit(*target)
        != QuickActionFit{m_toolbarState.dynamicIslandPlacement(), m_toolbarState.quickActionCapacity()}) {
        update();
        return;
    }
    // A moving target window ends the morph at once.
    QuickActionPanelTransition& transition = m_toolbarState.quickActionTransition();
    if (transition.kind())
        transition.cancel();
    layout(*target, true);
}

void EdgePanelController::layout(const Rect& targetFrame, bool tracking)
{
    const Rect visibleFrame = visibleFrameContainingMostOf(targetFrame);
    const Rect current = frame();
    const auto position = EdgePanelPositioner::position(targetFrame, current.size, visibleFrame,
                                                        EdgePanelPositioner::Placement::left, m_attachmentGap);
    m_toolbarState.updatePlacement(position.placement);
    const Rect newFrame(roundedPoint(position.frame.origin), position.frame.size);

    // The island moves under a cell being dragged out of it: the drag is given up.
    if (current != newFrame && m_toolbarState.removalDrag())
        m_toolbarState.abandonRemovalDrag();
    if (current.size == newFrame.size && current.origin != newFrame.origin)
        setPanelOrigin(m_panel.get(), newFrame.origin);
    else if (current != newFrame)
        setFrame(newFrame);
    if (!m_panel->isVisible()) {
        m_panel->show();
        m_panel->raise();
        // The launch goes on (the status item, the crash-report marker) while the window manager
        // maps the toolbar.
        sendQueuedX11Requests();
        // Work that would compete with the window manager while it maps the toolbar waits for the
        // first frame (see afterToolbarFrame).
        m_awaitingFrame = true;
        m_panel->windowHandle()->installEventFilter(this);
        m_frameDeadline->start();
    }

    const EdgePanelState& state = m_environment.edgePanelState();
    const std::optional<EdgeTool> tool = state.expandedTool;
    if (state.mode.is<EdgePanelMode::Hidden>() || !tool) {
        m_toolPanelController->hide();
        return;
    }
    // A detached tool panel stays where the user put it, unless the toolbar docks there: it stands
    // beside the toolbar then, and goes back once the toolbar has left.
    const std::optional<Rect> toolbar = m_panel->isVisible() ? std::optional<Rect>(frame()) : std::nullopt;
    if (tracking && state.toolPanelPlacement.isDetached()) {
        m_toolPanelController->layout(*tool, position.placement, targetFrame, frame(), visibleFrame, toolbar);
        return;
    }

    // While a tool is open over the collapsed toolbar, the tool panel stands as high as the
    // expanded toolbar would.
    Rect base = frame();
    if (m_collapsedToolPanelReferenceSize) {
        const auto reference =
            EdgePanelPositioner::position(targetFrame, *m_collapsedToolPanelReferenceSize, visibleFrame,
                                          EdgePanelPositioner::Placement::left, m_attachmentGap);
        base = Rect(base.minX(), std::round(reference.frame.minY()), base.width(), reference.frame.height());
    }
    const bool expanded = m_collapsedToolPanelReferenceSize.has_value() || m_toolbarState.morph().hostExpanded();
    const double dy = EdgePanelSizing::anchorInset(
        m_toolbarState.preferredStyle(), m_toolbarState.dynamicIslandPlacement(),
        m_toolbarState.displayedQuickActionCount(), m_toolbarState.toolColumnHeight(), expanded);
    const Rect anchor(base.minX(), base.minY() + dy, base.width(), base.height() - 2 * dy);
    m_toolPanelController->layout(*tool, position.placement, targetFrame, anchor, visibleFrame, toolbar);
}

void EdgePanelController::hide()
{
    m_panel->hide();
    // Hidden before its first frame: nothing waits for a frame that will not come.
    if (m_awaitingFrame) {
        m_awaitingFrame = false;
        QTimer::singleShot(0, this, &EdgePanelController::runAfterFrameSteps);
    }
    m_toolbarState.abandonRemovalDrag();
    m_toolbarState.quickActionTransition().cancel();

    const EdgePanelState& state = m_environment.edgePanelState();
    if (state.attachment.isAttached()) {
        m_toolPanelController->hide();
        return;
    }
    // A detached tool panel stays on screen while the user works in another application.
    const auto* hidden = state.attachment.as<AttachmentState::Hidden>();
    const std::optional<EdgeTool> tool = state.expandedTool;
    if (hidden && hidden->reason == AttachmentHideReason::unrelatedAppFrontmost && !state.isManuallyHidden
        && state.toolPanelPlacement.isDetached() && tool) {
        m_toolPanelController->layout(*tool, EdgePanelPositioner::Placement::left, std::nullopt, Rect::zero(),
                                      Rect::zero());
        return;
    }
    m_toolPanelController->hide();
}

QList<QRectF> EdgePanelController::attachedWindowFrames() const
{
    QList<QRectF> frames;
    const auto add = [&frames](const Rect& rect) {
        frames << QRectF(rect.minX(), rect.minY(), rect.width(), rect.height());
    };
    if (m_panel->isVisible())
        add(frame());
    if (!m_environment.edgePanelState().toolPanelPlacement.isDetached() && m_toolPanelController->isVisible())
        add(m_toolPanelController->frame());
    return frames;
}

// MARK: measuring

void EdgePanelController::measureColumn(EdgeToolbarPresentation presentation)
{
    if (m_dependencies.views.makeToolbarColumn)
        m_toolbarSizer.setRootView(m_dependencies.views.makeToolbarColumn(
            EdgeToolbarStyle::forPresentation(presentation), hubEdge(m_toolbarState.placement())));
    m_measuredPresentation = presentation;
    m_measuredToolLayoutRevision = std::int64_t(m_toolbarState.toolLayoutRevision());
}

std::optional<Size> EdgePanelController::measureToolbar(const EdgePanelMode& mode)
{
    const EdgePanelState& panelState = m_environment.edgePanelState();
    EdgeToolbarState& state = m_toolbarState;
    const EdgeToolbarPresentation preferred = state.preferredStyle();
    const bool split = preferred == EdgeToolbarPresentation::splitIsland;

    // The column is rebuilt only for a new style or tool layout: building it is the costly step.
    if (m_measuredPresentation != preferred
        || m_measuredToolLayoutRevision != std::int64_t(state.toolLayoutRevision()))
        measureColumn(preferred);

    m_attachmentGap = split ? 0 : 8;

    // The islands draw their own outline; a window shadow would outline the whole panel.
    if (m_presentation == PanelPresentation::visible && !m_panel->windowFlags().testFlag(Qt::NoDropShadowWindowHint)) {
        const bool wasVisible = m_panel->isVisible();
        m_panel->setWindowFlag(Qt::NoDropShadowWindowHint, true);
        if (wasVisible)
            m_panel->show();
    }

    const bool hidden = mode.is<EdgePanelMode::Hidden>();
    state.morph().transition(split ? EdgeToolbarMorph::Kind::splitIsland : EdgeToolbarMorph::Kind::dynamicIsland,
                             isOpen(mode), !hidden && m_panel->isVisible(), state.reduceMotion());

    const double fittingHeight = m_toolbarSizer.fittingSize().height();
    const bool toolOverCollapsed = mode.is<EdgePanelMode::CollapsedToolbar>() && panelState.expandedTool.has_value();
    const bool showsColumn = isOpen(mode)
        || (mode.is<EdgePanelMode::CollapsedToolbar>() && (state.morph().hostExpanded() || toolOverCollapsed));

    state.setToolColumnHeight(fittingHeight);

    if (panelState.attachment.isAttached() && panelState.targetFrame) {
        const QuickActionFit fit = quickActionFit(*panelState.targetFrame);
        state.setDynamicIslandPlacement(fit.placement);
        if (fit.capacity != state.quickActionCapacity())
            state.setQuickActionCapacity(fit.capacity);
    }

    const int cells = state.displayedQuickActionCount();
    // A toolbar taller than its screen scrolls its column instead of reaching past the screen's edge,
    // where its first tiles could not be reached.
    double columnHeight = fittingHeight;
    if (panelState.attachment.isAttached() && panelState.targetFrame) {
        columnHeight = EdgePanelSizing::columnHeightWithin(
            {preferred, state.dynamicIslandPlacement(), true, false, cells, fittingHeight},
            visibleFrameContainingMostOf(*panelState.targetFrame).height());
        state.setToolColumnHeight(columnHeight);
    }
    const double expandedColumnHeight = showsColumn ? columnHeight : 0;
    if (toolOverCollapsed) {
        m_collapsedToolPanelReferenceSize = split
            ? islandPanelSize(cells, expandedColumnHeight)
            : EdgePanelSizing::dynamicIslandPanelSize(cells, expandedColumnHeight, state.dynamicIslandPlacement());
    } else {
        m_collapsedToolPanelReferenceSize.reset();
    }

    // The tool panel is dark whatever the desktop's appearance.
    m_toolPanelController->setForcedAppearance(PanelAppearance::darkAqua);

    if (hidden)
        return std::nullopt;
    return EdgePanelSizing::toolbarPanelSize({preferred, state.dynamicIslandPlacement(), state.morph().hostExpanded(),
                                              state.morph().isTransitioning(), cells, expandedColumnHeight});
}

EdgePanelController::QuickActionFit EdgePanelController::quickActionFit(const Rect& targetFrame) const
{
    const EdgeToolbarState& state = m_toolbarState;
    const EdgeToolbarPresentation preferred = state.preferredStyle();
    const Rect visibleFrame = visibleFrameContainingMostOf(targetFrame);
    const double room = EdgePanelSizing::quickActionRoom(targetFrame, visibleFrame);
    const auto placement = preferred == EdgeToolbarPresentation::splitIsland
        ? EdgePanelSizing::IslandPlacement::stacked
        : EdgePanelSizing::dynamicIslandPlacement(room, int(state.quickActions().size()), state.toolColumnHeight(),
                                                  visibleFrame.height());
    return {placement, EdgePanelSizing::quickActionCapacity(room, preferred, placement)};
}

// MARK: the Quick Actions panel morph

EdgePanelController::IslandLayout EdgePanelController::islandLayout() const
{
    const EdgeToolbarState& state = m_toolbarState;
    const int count = state.shownQuickActionSlotCount();
    const Rect current = frame();
    if (state.preferredStyle() == EdgeToolbarPresentation::splitIsland) {
        const Rect bounds(0, 0, current.width(), current.height());
        const HorizontalEdge edge = hubEdge(state.placement());
        return {splitIslandQuickAccessFrame(count, bounds, edge),
                splitIslandQuickAccessCellFrames(count, bounds, edge)};
    }
    const DynamicIslandGeometry geometry = state.dynamicIslandGeometry(current.size);
    const bool expanded = state.morph().visual() == EdgeToolbarMorph::Phase::expanded;
    return {geometry.quickAccessFrame(count, expanded), geometry.quickAccessCellFrames(count, expanded)};
}

Rect EdgePanelController::toScreen(const Rect& rect) const
{
    const Rect panel = frame();
    return Rect(panel.minX() + rect.minX(), panel.maxY() - rect.maxY(), rect.width(), rect.height());
}

std::optional<Rect> EdgePanelController::quickActionCellScreenFrame(EdgeTool tool) const
{
    const auto index = m_toolbarState.quickActionCellIndex(tool);
    if (!index)
        return std::nullopt;
    const IslandLayout layout = islandLayout();
    if (*index < 0 || *index >= layout.cells.size())
        return std::nullopt;
    return toScreen(layout.cells.at(*index));
}

std::optional<Rect> EdgePanelController::quickActionIslandScreenFrame() const
{
    if (m_toolbarState.quickActions().isEmpty())
        return std::nullopt;
    const IslandLayout layout = islandLayout();
    if (layout.cells.isEmpty())
        return std::nullopt;
    return toScreen(layout.island);
}

void EdgePanelController::updateQuickActionTransition()
{
    const EdgePanelState& panelState = m_environment.edgePanelState();
    QuickActionPanelTransition& transition = m_toolbarState.quickActionTransition();
    const EdgePanelMode& mode = panelState.mode;
    const std::optional<EdgeTool> expandedTool = panelState.expandedTool;
    const bool hasExpanded = expandedTool.has_value() && !mode.is<EdgePanelMode::Hidden>();
    // The panel of a tool opened from a Quick Actions cell over the collapsed toolbar.
    const bool hasQuickActionTool = hasExpanded && panelState.toolPanelKeepsToolbarCollapsed;
    const EdgeTool quickActionTool = expandedTool.value_or(EdgeTool::files);

    const ToolPanelController& toolPanel = *m_toolPanelController;
    const bool toolPanelVisible = toolPanel.isVisible();
    const Rect toolPanelFrame = toolPanelVisible ? toolPanel.frame() : Rect::zero();

    const std::optional<QuickActionPanel> previous = m_lastQuickActionPanel;
    if (hasQuickActionTool && toolPanelVisible)
        m_lastQuickActionPanel = QuickActionPanel{quickActionTool, toolPanelFrame};
    else
        m_lastQuickActionPanel.reset();

    using Fit = ToolPanelPlacementGeometry::OutwardFit;
    const auto fit = toolPanel.lastOutwardFit();
    const bool fitAcceptable =
        !hasExpanded || (fit && (*fit == Fit::outward || *fit == Fit::reducedGap || *fit == Fit::constrainedWidth));
    if (m_toolbarState.preferredStyle() != EdgeToolbarPresentation::splitIsland || !m_panel->isVisible()
        || !fitAcceptable || panelState.toolPanelPlacement.isDetached() || m_toolbarState.reduceMotion()) {
        transition.cancel();
        return;
    }

    if (!previous) {
        if (!hasQuickActionTool)
            return;
        const auto cell = quickActionCellScreenFrame(quickActionTool);
        if (!cell || !toolPanelVisible) {
            transition.cancel();
            return;
        }
        transition.beginOpening(quickActionTool, *cell, quickActionIslandScreenFrame(), toolPanelFrame);
        return;
    }
    if (hasQuickActionTool) {
        if (previous->tool == quickActionTool)
            return;
        const auto cell = quickActionCellScreenFrame(quickActionTool);
        if (!cell || !toolPanelVisible) {
            transition.cancel();
            return;
        }
        transition.beginHandoff(quickActionTool, *cell, quickActionIslandScreenFrame(), toolPanelFrame);
        return;
    }
    // The panel stays open but no longer belongs to a cell, or the toolbar is not collapsed.
    if (hasExpanded || !mode.is<EdgePanelMode::CollapsedToolbar>()) {
        transition.cancel();
        return;
    }
    const auto cell = quickActionCellScreenFrame(previous->tool);
    if (!cell) {
        transition.cancel();
        return;
    }
    transition.beginClosing(previous->tool, *cell, quickActionIslandScreenFrame(), previous->frame);
}

} // namespace quorvel

#include "moc_EdgePanelController.cpp"
