#pragma once

#include "attachment/ScreenArea.h"
#include "panels/EdgePanelViews.h"
#include "panels/InteractivePanel.h"
#include "panels/PanelSettings.h"
#include "panels/ToolPanelPlacementGeometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolbarPlacement.h"
#include "toolbar/ToolbarScheduler.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace quorvel {

class EdgePanelEnvironment;

// The appearance forced on a panel whatever the desktop's.
enum class PanelAppearance { darkAqua };

// What the panel controllers take besides the environment: the views they host, the screens, a
// scheduler for their delayed steps and the application in front. Tests replace each.
struct EdgePanelDependencies {
    EdgePanelViews views;
    std::function<std::vector<ScreenArea>()> screens = &ScreenArea::current;
    ToolbarScheduler scheduler = ToolbarScheduler::live();
    // The application in front (InteractivePanel::setFrontmostApp); without it a tool panel shown
    // late takes the keyboard whatever came to the front meanwhile.
    std::function<std::optional<FrontmostApp>()> frontmostApp = {};
};

// Owns the tool panel: sizes it for the open tool, stands it beside the toolbar (attached) or where
// the user dragged it (detached), notices a drag by the user, and fades its content for the Quick
// Actions morph. Driven by the edge panel controller. Main thread only.
class ToolPanelController : public QObject {
    Q_OBJECT
public:
    // How long after one of our own frame changes a move is still the window manager's answer to
    // it rather than the user's drag.
    static constexpr double windowManagerAnswerTime = 1.0;
    // How long a panel we showed may take to reach the screen before its window state is logged.
    static constexpr double mapDeadline = 5.0;

    ToolPanelController(EdgePanelEnvironment& environment, PanelPresentation presentation,
                        EdgePanelDependencies dependencies, QObject* parent = nullptr);
    ~ToolPanelController() override;

    // Shows, fills and places the panel. targetFrame is absent only when a detached panel stays
    // while the toolbar is hidden; anchor is the toolbar panel's frame inset to its tool column;
    // toolbar is the toolbar panel's whole frame while it shows, which a detached panel keeps clear of.
    void layout(EdgeTool tool, EdgeToolbarPlacement placement, std::optional<Rect> targetFrame, const Rect& anchor,
                const Rect& visibleFrame, std::optional<Rect> toolbar = std::nullopt);
    void hide();
    // The user opened a tool: the panel comes to the screen and to the front whatever Qt believes
    // of it: de-iconified, mapped again where the window manager unmapped it, raised.
    void bringToFront();
    // The user opened the panel: it takes the keyboard, on its content's first field or list.
    void takeKeyboard();
    void setContentRevealed(bool revealed, bool animated);

    std::optional<PanelAppearance> forcedAppearance() const { return m_forcedAppearance; }
    void setForcedAppearance(std::optional<PanelAppearance> appearance);

    InteractivePanel* panel() const { return m_panel.get(); }
    // The panel's frame in the Mac's screen space.
    Rect frame() const;
    bool isVisible() const;
    // Shown by Qt, and neither minimized nor unmapped by the window manager since (a map still on
    // its way counts as shown).
    bool isOnScreen() const;
    std::optional<ToolPanelPlacementGeometry::OutwardFit> lastOutwardFit() const { return m_lastOutwardFit; }
    std::optional<EdgeTool> hostedTool() const { return m_hostedTool; }
    QWidget* hostedContent() const { return m_content; }
    bool isContentRevealed() const { return m_isContentRevealed; }
    std::optional<Rect> lastAppliedFrame() const { return m_lastAppliedFrame; }

signals:
    // The user has moved the detached panel and let go of it: it is laid out again where they put
    // it, whole on its screen and clear of the toolbar.
    void movedByUser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void panelDidMove();
    void userLetGo();
    void applyForcedAppearance(std::optional<PanelAppearance> previous);
    void setFrame(const Rect& frame);
    // Asks for the frame Qt did not ask for while our latest frame change was unanswered.
    void placeAfterAnswer();
    void orderFront();
    void expectWindowManagerAnswer();
    void panelLeftTheScreen();
    // Closes the tool of a panel the window manager took off the screen; `looksLeft` more looks
    // while the window manager has not answered yet.
    void closeToolIfTakenAway(int looksLeft);
    QString describeWindowState() const;

    EdgePanelEnvironment& m_environment;
    std::unique_ptr<InteractivePanel> m_panel;
    std::optional<Rect> m_lastAppliedFrame;
    std::optional<EdgeTool> m_hostedTool;
    QPointer<QWidget> m_content;
    PanelPresentation m_presentation;
    bool m_isContentRevealed = true;
    std::optional<PanelAppearance> m_forcedAppearance;
    std::optional<ToolPanelPlacementGeometry::OutwardFit> m_lastOutwardFit;
    EdgePanelDependencies m_dependencies;
    QPointer<QPropertyAnimation> m_revealAnimation;
    // Moves until then answer our own frame change; the generation drops older deadlines.
    bool m_awaitingWindowManager = false;
    std::uint64_t m_answerGeneration = 0;
    // Our latest frame change, which Qt's frame no longer shows once an answer to an older one
    // comes after it.
    std::optional<Rect> m_requestedFrame;
    // Wanted while Qt believed the panel stood there already and our latest change was unanswered.
    std::optional<Rect> m_frameAfterAnswer;
    // Shown by us and not mapped yet; the generation drops older checks of the map.
    bool m_mapRequested = false;
    std::uint64_t m_mapGeneration = 0;
    // Where the left button went down on the header, until the pointer has moved far enough.
    std::optional<QPointF> m_headerPressedAt;
    // The user drags the panel by its header, until the button goes up.
    bool m_draggedByHeader = false;
};

// The Mac-space frame of a top-level widget, and setting it.
Rect panelFrame(const QWidget* panel);
void setPanelFrame(QWidget* panel, const Rect& frame);
void setPanelOrigin(QWidget* panel, Point origin);

} // namespace quorvel
