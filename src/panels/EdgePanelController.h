#pragma once

#include "panels/EdgePanelControlling.h"
#include "panels/EdgePanelPositioner.h"
#include "panels/EdgePanelSizing.h"
#include "panels/EdgePanelState.h"
#include "panels/EdgeToolbarSizer.h"
#include "panels/InteractivePanel.h"
#include "panels/QuickActionRemovalGhostPresenter.h"
#include "panels/QuickActionTransitionPresenter.h"
#include "panels/ToolPanelController.h"
#include "toolbar/EdgePanelMode.h"
#include "toolbar/EdgeToolbarPresentation.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace quorvel {

class EdgePanelEnvironment;
class EdgeToolbarState;

// Owns the toolbar panel and keeps it docked beside the attached Simulator or Device Hub window; owns
// the tool panel's controller and the two presenters of the Quick Actions animations. Follows the
// environment's panel state (which carries the attachment) and the toolbar state, and turns them
// into window frames. Main thread only; lives as long as the process.
class EdgePanelController : public QObject, public EdgePanelControlling {
    Q_OBJECT
public:
    EdgePanelController(EdgePanelEnvironment& environment, PanelPresentation presentation,
                        EdgePanelDependencies dependencies, QObject* parent = nullptr);
    ~EdgePanelController() override;

    // The full pass: measure, resize, place, and decide the Quick Actions panel morph.
    void update() override;
    // The light pass while the attached window moves: the panels follow, nothing is measured.
    void followTargetGeometry();
    QList<QRectF> attachedWindowFrames() const override;
    // Once the toolbar shown since it was hidden has drawn its first frame, or a quarter second after
    // it was shown when no frame comes; at once when it is drawn already or hidden.
    void afterToolbarFrame(std::function<void()> then) override;

    // Places the toolbar panel beside the target frame and lays out or hides the tool panel.
    void layout(const Rect& targetFrame, bool tracking);
    // The size the toolbar panel must have for the mode; nothing when the mode is hidden.
    // Builds the column the sizer measures, for this style, and notes what it was built for.
    void measureColumn(EdgeToolbarPresentation presentation);
    std::optional<Size> measureToolbar(const EdgePanelMode& mode);

    // Screen frames of one Quick Actions cell and of the Quick Actions island.
    std::optional<Rect> quickActionCellScreenFrame(EdgeTool tool) const;
    std::optional<Rect> quickActionIslandScreenFrame() const;

    InteractivePanel* panel() const { return m_panel.get(); }
    Rect frame() const;
    ToolPanelController& toolPanelController() const { return *m_toolPanelController; }
    const EdgeToolbarSizer& toolbarSizer() const { return m_toolbarSizer; }
    double attachmentGap() const { return m_attachmentGap; }
    std::optional<EdgeToolbarPresentation> measuredPresentation() const { return m_measuredPresentation; }
    std::int64_t measuredToolLayoutRevision() const { return m_measuredToolLayoutRevision; }
    std::optional<Size> collapsedToolPanelReferenceSize() const { return m_collapsedToolPanelReferenceSize; }
    QuickActionTransitionPresenter& quickActionPresenter() const { return *m_quickActionPresenter; }
    QuickActionRemovalGhostPresenter& removalGhostPresenter() const { return *m_removalGhostPresenter; }

private:
    struct QuickActionPanel {
        EdgeTool tool;
        Rect frame;
    };
    struct IslandLayout {
        Rect island;
        QList<Rect> cells;
    };
    // How the Quick Actions island fits beside a docking window: where it stands and how many
    // cells it has room for.
    struct QuickActionFit {
        EdgePanelSizing::IslandPlacement placement;
        int capacity;
        bool operator==(const QuickActionFit&) const = default;
    };
    QuickActionFit quickActionFit(const Rect& targetFrame) const;

    // A move of the docking window alone is the light pass, anything else the full pass.
    void followPanelState();
    void layoutPanels();
    void hide();
    void updateQuickActionTransition();
    std::optional<Rect> targetFrame() const;
    Rect visibleFrameContainingMostOf(const Rect& rect) const;
    IslandLayout islandLayout() const;
    Rect toScreen(const Rect& rect) const;
    void setFrame(const Rect& frame);
    void observeScreens();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void runAfterFrameSteps();

    EdgePanelEnvironment& m_environment;
    EdgeToolbarState& m_toolbarState;
    // The panel state as of the last change followed.
    EdgePanelState m_followedState;
    // The user's tool openings as of the last full pass.
    std::uint64_t m_userToolOpenings = 0;
    EdgePanelDependencies m_dependencies;
    std::unique_ptr<ToolPanelController> m_toolPanelController;
    EdgeToolbarSizer m_toolbarSizer;
    std::unique_ptr<InteractivePanel> m_panel;
    double m_attachmentGap = 8;
    PanelPresentation m_presentation;
    std::optional<EdgeToolbarPresentation> m_measuredPresentation;
    std::int64_t m_measuredToolLayoutRevision = -1;
    std::optional<Size> m_collapsedToolPanelReferenceSize;
    std::unique_ptr<QuickActionTransitionPresenter> m_quickActionPresenter;
    std::unique_ptr<QuickActionRemovalGhostPresenter> m_removalGhostPresenter;
    std::optional<QuickActionPanel> m_lastQuickActionPanel;
    // Steps waiting for the toolbar's first frame since it was shown, and the deadline they keep.
    std::vector<std::function<void()>> m_afterFrameSteps;
    bool m_awaitingFrame = false;
    QTimer* m_frameDeadline = nullptr;
    QList<QMetaObject::Connection> m_screenObservers;
};

} // namespace quorvel
