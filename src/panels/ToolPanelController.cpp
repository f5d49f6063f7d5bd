#include "ToolPanelController.h"

#include "attachment/CocoaFrame.h"
#include "panels/EdgePanelEnvironment.h"
#include "panels/PanelsLog.h"
#include "platform/X11WindowHints.h"
#include "toolbar/ToolPanelContentView.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace quorvel {

Rect panelFrame(const QWidget* panel)
{
    return cocoaFrame(QRectF(panel->geometry()));
}

void setPanelFrame(QWidget* panel, const Rect& frame)
{
    const QRectF rect = qtGlobalRect(frame);
    panel->setGeometry(QRect(int(std::lround(rect.x())), int(std::lround(rect.y())), int(std::lround(rect.width())),
                             int(std::lround(rect.height()))));
}

void setPanelOrigin(QWidget* panel, Point origin)
{
    const QRectF rect = qtGlobalRect(Rect(origin, Size{double(panel->width()), double(panel->height())}));
    panel->move(int(std::lround(rect.x())), int(std::lround(rect.y())));
}

ToolPanelController::ToolPanelController(EdgePanelEnvironment& environment, PanelPresentation presentation,
                                         EdgePanelDependencies dependencies, QObject* parent)
    : QObject(parent), m_environment(environment), m_panel(makeToolPanel(presentation)), m_presentation(presentation),
      m_dependencies(std::move(dependencies))
{
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller decides the panel's size, never the content's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_panel->setWindowTitle(QStringLiteral("Quorvel Tool Panel"));
    m_panel->installEventFilter(this);
    // Escape that nothing in the panel took closes it, as the palette closes.
    m_panel->setOnCancel([this] { m_environment.toolbarEnvironment().closeTool(); });
    m_panel->setFrontmostApp(m_dependencies.frontmostApp);
}

ToolPanelController::~ToolPanelController()
{
    if (m_panel) {
        m_panel->removeEventFilter(this);
        if (QWindow* window = m_panel->windowHandle())
            window->removeEventFilter(this);
    }
}

Rect ToolPanelController::frame() const
{
    return panelFrame(m_panel.get());
}

bool ToolPanelController::isVisible() const
{
    return m_panel->isVisible();
}

bool ToolPanelController::isOnScreen() const
{
    if (!m_panel->isVisible() || m_panel->isMinimized())
        return false;
    const QWindow* window = m_panel->windowHandle();
    return m_mapRequested || (window && window->isExposed());
}

void ToolPanelController::layout(EdgeTool tool, EdgeToolbarPlacement placement, std::optional<Rect> targetFrame,
                                 const Rect& anchor, const Rect& visibleFrame, std::optional<Rect> toolbar)
{
    const EdgePanelState& state = m_environment.edgePanelState();
    if (!m_hostedTool || *m_hostedTool != tool) {
        // The old content may be running the click that got us here: it goes once that returns.
        if (m_content) {
            m_content->hide();
            m_panel->layout()->removeWidget(m_content);
            m_content->deleteLater();
        }
        m_content =
            m_dependencies.views.makeToolPanelContent ? m_dependencies.views.makeToolPanelContent(tool) : new QWidget;
        m_content->setParent(m_panel.get());
        if (auto* view = qobject_cast<ToolPanelContentView*>(m_content.data()))
            connect(view, &ToolPanelContentView::contentReplacedWithKeyboard, m_panel.get(),
                    &InteractivePanel::keepKeyboardIn);
        m_panel->layout()->addWidget(m_content);
        m_content->show();
        m_hostedTool = tool;
    }

    const auto& dashboard = state.workspaceDashboard;
    const double width =
        ToolPanelPlacementGeometry::preferredWidth(tool, dashboard ? dashboard->tools : QList<EdgeTool>{});
    Rect newFrame;
    if (const auto* detached = state.toolPanelPlacement.as<ToolPanelPlacement::Detached>()) {
        std::vector<Rect> visibleFrames;
        for (const ScreenArea& screen : m_dependencies.screens())
            visibleFrames.push_back(screen.visibleFrame);
        // Clear of the toolbar while it shows, wherever it docks.
        newFrame = ToolPanelPlacementGeometry::detachedFrame(detached->topLeft, detached->height, width, visibleFrames,
                                                             toolbar);
    } else {
        // A dashboard of several tools keeps its columns, over the device window where it must, as a
        // tool panel stands there when no side has room.
        const bool keepsColumns = tool == EdgeTool::workspaces && dashboard && dashboard->tools.size() > 1;
        const auto attached = ToolPanelPlacementGeometry::attachedLayout(
            width, placement, targetFrame.value_or(anchor), anchor, visibleFrame, keepsColumns);
        newFrame = attached.frame;
        m_lastOutwardFit = attached.fit;
    }

    // Until the window manager has answered our latest frame change, Qt's frame may be its answer to
    // an older one: the panel comes to stand where we asked last.
    m_frameAfterAnswer.reset();
    const bool answerAwaited = m_awaitingWindowManager && m_requestedFrame && m_panel->isVisible();
    const Rect settling = answerAwaited ? *m_requestedFrame : frame();
    // Shown when it is hidden to Qt; one the window manager took off the screen comes back only
    // when the user opens a tool (bringToFront), else it would return before its tool is closed.
    if (settling == newFrame || frame() == newFrame) {
        // Qt asks for no frame it believes the panel has, and the answer may yet put the panel
        // elsewhere: looked at again once answered.
        if (settling != frame())
            m_frameAfterAnswer = newFrame;
        if (!m_panel->isVisible())
            orderFront();
        return;
    }
    m_lastAppliedFrame = newFrame;
    setFrame(newFrame);
    m_lastAppliedFrame = frame();
    if (!m_panel->isVisible())
        orderFront();
}

void ToolPanelController::setFrame(const Rect& frame)
{
    expectWindowManagerAnswer();
    setPanelFrame(m_panel.get(), frame);
    m_requestedFrame = this->frame();
}

void ToolPanelController::placeAfterAnswer()
{
    const auto wanted = std::exchange(m_frameAfterAnswer, std::nullopt);
    if (!wanted || !m_panel->isVisible() || frame() == *wanted)
        return;
    setFrame(*wanted);
    m_lastAppliedFrame = frame();
}

void ToolPanelController::orderFront()
{
    // Mapping is a request too: the window manager may place the window elsewhere.
    expectWindowManagerAnswer();
    // Shown while Qt still counts it minimized, the panel would be mapped iconic; unmapped by the
    // window manager behind Qt's back, it would stay so through show().
    if (m_panel->isVisible() && !isOnScreen()) {
        qCInfo(panelsLog) << "The tool panel is off the screen; showing it again:" << describeWindowState();
        m_panel->hide();
    }
    if (m_panel->isMinimized())
        m_panel->setWindowState(m_panel->windowState() & ~Qt::WindowMinimized);
    if (!m_panel->isVisible()) {
        // Until its map is seen, whatever Qt still believes: the unmap of a panel hidden a moment
        // ago may yet be on its way, and must not read as the window manager taking this one away.
        m_mapRequested = true;
        m_requestedFrame = frame();
        m_panel->show();
        const std::uint64_t generation = ++m_mapGeneration;
        QTimer::singleShot(int(mapDeadline * 1000), this, [this, generation] {
            if (m_mapGeneration != generation || !m_mapRequested)
                return;
            // The next opening shows it anew rather than waiting for this map.
            m_mapRequested = false;
            qCWarning(panelsLog) << "The tool panel did not reach the screen:" << describeWindowState();
            // Its map may have been seen only once another client had unmapped it again, which the
            // wait could not tell from its own earlier unmap: a panel off the screen now was taken
            // away, and its tool is closed as for any panel taken away.
            closeToolIfTakenAway(int(mapDeadline / windowManagerAnswerTime));
        });
    }
    m_panel->raise();
}

void ToolPanelController::bringToFront()
{
    if (m_hostedTool)
        orderFront();
}

QString ToolPanelController::describeWindowState() const
{
    QWindow* window = m_panel->windowHandle();
    return QStringLiteral("Qt %1, state %2, %3; %4")
        .arg(m_panel->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(int(m_panel->windowState()))
        .arg(window && window->isExposed() ? QStringLiteral("exposed") : QStringLiteral("not exposed"))
        .arg(describeX11WindowState(window));
}

void ToolPanelController::panelLeftTheScreen()
{
    // The window manager took the open panel away (iconified it, unmapped it): its tool is closed,
    // so that its tile shows it closed and the next press of a tile shows a panel again.
    if (!m_hostedTool || !m_panel->isVisible() || m_mapRequested)
        return;
    // Once the window's own event is handled; a panel back on the screen by then stays open.
    QTimer::singleShot(0, this, [this] { closeToolIfTakenAway(int(mapDeadline / windowManagerAnswerTime)); });
}

void ToolPanelController::closeToolIfTakenAway(int looksLeft)
{
    if (!m_hostedTool || !m_panel->isVisible() || isOnScreen())
        return;
    // The window manager's word: iconified, or let go. A panel it unmaps on the way into a new
    // frame keeps its normal state; so does one another client unmapped, until the window manager
    // has seen the unmap and let the window go, which may come after us: looked at again then.
    if (const auto state = x11WindowState(m_panel->windowHandle());
        state && (state->viewable || state->wmState == std::uint32_t(1))) {
        if (!state->viewable && looksLeft > 0) {
            const QPointer<ToolPanelController> self(this);
            m_dependencies.scheduler.schedule(windowManagerAnswerTime, [self, looksLeft] {
                if (self)
                    self->closeToolIfTakenAway(looksLeft - 1);
            });
        }
        return;
    }
    qCInfo(panelsLog) << "The window manager took the tool panel off the screen:" << describeWindowState();
    m_environment.toolbarEnvironment().closeTool();
}

void ToolPanelController::expectWindowManagerAnswer()
{
    m_awaitingWindowManager = true;
    const std::uint64_t generation = ++m_answerGeneration;
    const QPointer<ToolPanelController> self(this);
    m_dependencies.scheduler.schedule(windowManagerAnswerTime, [self, generation] {
        if (self && self->m_answerGeneration == generation) {
            self->m_awaitingWindowManager = false;
            // The window manager put the panel elsewhere, or its answer is later still.
            self->placeAfterAnswer();
        }
    });
}

void ToolPanelController::hide()
{
    m_hostedTool.reset();
    m_mapRequested = false;
    m_frameAfterAnswer.reset();
    m_panel->hide();
    if (!m_isContentRevealed) {
        m_isContentRevealed = true;
        if (m_presentation == PanelPresentation::visible) {
            if (m_revealAnimation)
                m_revealAnimation->stop();
            m_panel->setWindowOpacity(1.0);
        }
    }
}

void ToolPanelController::takeKeyboard()
{
    // The tool's own view, not the header above it.
    const auto* contentView = qobject_cast<const ToolPanelContentView*>(m_content.data());
    m_panel->takeKeyboard(contentView && contentView->content() ? contentView->content() : m_content.data());
}

void ToolPanelController::setContentRevealed(bool revealed, bool animated)
{
    m_isContentRevealed = revealed;
    if (m_presentation == PanelPresentation::invisible)
        return;
    if (m_revealAnimation)
        m_revealAnimation->stop();
    const double opacity = revealed ? 1.0 : 0.0;
    if (!animated) {
        m_panel->setWindowOpacity(opacity);
        return;
    }
    auto* animation = new QPropertyAnimation(m_panel.get(), "windowOpacity", this);
    animation->setDuration(100);
    animation->setEndValue(opacity);
    m_revealAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToolPanelController::setForcedAppearance(std::optional<PanelAppearance> appearance)
{
    const auto previous = std::exchange(m_forcedAppearance, appearance);
    applyForcedAppearance(previous);
}

void ToolPanelController::applyForcedAppearance(std::optional<PanelAppearance> previous)
{
    if (previous == m_forcedAppearance)
        return;
    if (m_forcedAppearance == PanelAppearance::darkAqua)
        ToolbarColors::forceDark(m_panel.get());
    else
        m_panel->setPalette(QPalette());
}

bool ToolPanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel.get()) {
        if (event->type() == QEvent::Move)
            panelDidMove();
        else if (event->type() == QEvent::Show && m_panel->windowHandle())
            // Every press in the panel passes its native window, whichever child it is for.
            m_panel->windowHandle()->installEventFilter(this);
        else if (event->type() == QEvent::WindowStateChange && m_panel->isMinimized())
            panelLeftTheScreen();
    } else if (m_panel && watched == m_panel->windowHandle() && event->type() == QEvent::Expose) {
        if (m_panel->windowHandle()->isExposed()) {
            // The expose of an earlier showing may come after the panel was hidden and shown again:
            // only the server's word that the window is viewable ends the wait for our map.
            const auto state = x11WindowState(m_panel->windowHandle());
            if (!state || state->viewable)
                m_mapRequested = false;
        } else {
            panelLeftTheScreen();
        }
    } else if (m_panel && watched == m_panel->windowHandle()
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            m_headerPressedAt.reset();
            m_draggedByHeader = false;
            for (QWidget* widget = m_panel->childAt(mouse->position().toPoint()); widget;
                 widget = widget->parentWidget()) {
                if (qobject_cast<ToolPanelHeader*>(widget)) {
                    if (mouse->button() == Qt::LeftButton)
                        m_headerPressedAt = mouse->globalPosition();
                    break;
                }
            }
        } else if (m_headerPressedAt && mouse->buttons().testFlag(Qt::LeftButton)
                   && (mouse->globalPosition() - *m_headerPressedAt).manhattanLength()
                       >= QApplication::startDragDistance()) {
            // The user drags the panel by its header (a tap moves nothing): what moves it now is
            // their drag, even before the window manager has answered our last placement.
            m_headerPressedAt.reset();
            m_draggedByHeader = true;
            m_awaitingWindowManager = false;
            m_frameAfterAnswer.reset();
            ++m_answerGeneration;
        }
    } else if (m_panel && watched == m_panel->windowHandle() && event->type() == QEvent::MouseButtonRelease) {
        // The window manager gives the button back once it has moved the window.
        m_headerPressedAt.reset();
        if (std::exchange(m_draggedByHeader, false))
            userLetGo();
    }
    return QObject::eventFilter(watched, event);
}

void ToolPanelController::panelDidMove()
{
    if (!isVisible() || !m_lastAppliedFrame)
        return;
    // The answer to our latest frame change has come.
    if (m_frameAfterAnswer && m_awaitingWindowManager && frame() == m_requestedFrame) {
        placeAfterAnswer();
        return;
    }
    const Rect current = frame();
    const bool moved = std::abs(m_lastAppliedFrame->minX() - current.minX()) >= 1
        || std::abs(m_lastAppliedFrame->maxY() - current.maxY()) >= 1;
    if (!moved)
        return;
    m_lastAppliedFrame = current;
    // The window manager placing the panel in answer to our own request is not the user's drag.
    if (m_awaitingWindowManager)
        return;
    m_environment.detachToolPanel(current);
    // While the header is dragged the window manager moves the panel; it is placed once let go.
    if (!m_draggedByHeader)
        userLetGo();
}

void ToolPanelController::userLetGo()
{
    if (!isVisible() || !m_environment.edgePanelState().toolPanelPlacement.isDetached())
        return;
    // Past the screen's edge, its header's controls would be out of reach; over the toolbar, the
    // toolbar would be: laid out again, it stands whole on the screen and beside the toolbar.
    emit movedByUser();
    // Where it stands now is where the user put it.
    m_environment.detachToolPanel(frame());
}

} // namespace quorvel

#include "moc_ToolPanelController.cpp"
