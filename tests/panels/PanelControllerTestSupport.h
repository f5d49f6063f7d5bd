#pragma once

#include "TestSupport.h"
#include "app/AppEnvironment.h"
#include "attachment/AttachmentTracking.h"
#include "panels/EdgePanelController.h"
#include "panels/EdgePanelViews.h"
#include "platform/UserDefaults.h"
#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolbarLayoutStore.h"

#include <QLabel>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace quorvel::test {

// Delayed steps that run only when the test says, in the order they were scheduled.
class ManualSteps {
public:
    ToolbarScheduler scheduler()
    {
        auto steps = m_steps;
        return {[steps](double, std::function<void()> action) {
            steps->push_back(std::move(action));
        }};
    }
    // Runs everything due, including steps scheduled meanwhile.
    void runAll()
    {
        for (int guard = 0; guard < 1000 && !m_steps->empty(); ++guard) {
            auto action = std::move(m_steps->front());
            m_steps->erase(m_steps->begin());
            action();
        }
    }
    // Runs the first step only; false when there is none.
    bool runNext()
    {
        if (m_steps->empty())
            return false;
        auto action = std::move(m_steps->front());
        m_steps->erase(m_steps->begin());
        action();
        return true;
    }
    bool isEmpty() const { return m_steps->empty(); }

private:
    std::shared_ptr<std::vector<std::function<void()>>> m_steps =
        std::make_shared<std::vector<std::function<void()>>>();
};

// An attachment tracker whose state the test sets.
class ScriptedTracker : public AttachmentTracking {
public:
    AttachmentState currentState;
    std::optional<Rect> liveFrame;
    bool retainsForOpenTool = false;
    bool retainsAfterDrop = false;

    AttachmentState state() const override { return currentState; }
    bool isStarted() const override { return false; }
    std::optional<Rect> liveTargetFrame() const override { return liveFrame; }
    void start() override { }
    void stop() override { }
    void refresh() override { }
    bool retainsTargetForOpenTool() const override { return retainsForOpenTool; }
    void setRetainsTargetForOpenTool(bool value) override { retainsForOpenTool = value; }
    bool retainsTargetAfterExternalDrop() const override { return retainsAfterDrop; }
    void setRetainsTargetAfterExternalDrop(bool value) override { retainsAfterDrop = value; }
};

// A view of a fixed natural size, standing in for the toolbar's own views.
class SizedView : public QWidget {
public:
    explicit SizedView(QSize size) : m_size(size) { }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

inline AttachmentState attachedTo(const Rect& frame)
{
    return AttachmentState::attached(
        {AttachmentTargetKind::simulatorDisplay, 4242, 7, QStringLiteral("Simulator"), frame},
        AttachmentAttachReason::activeTarget);
}

// The real environment with a scripted tracker, no child processes, scripted screens and manual
// steps, and the edge panel controller over stand-in views (or the toolbar's own), following the
// environment by itself.
class PanelHarness {
public:
    struct Setup {
        EdgeToolbarPresentation style = EdgeToolbarPresentation::splitIsland;
        QList<EdgeTool> quickActions = {};
        double columnHeight = 300;
        PanelPresentation presentation = PanelPresentation::visible;
        // The toolbar's own views instead of stand-ins of known sizes.
        bool standardViews = false;
        // The stored tool layout; every tool when empty.
        QList<EdgeTool> visibleTools = {};
        // The tool panel's content; a label with the tool's title when absent.
        std::function<QWidget*(EdgeTool)> toolContent = {};
    };

    explicit PanelHarness(Setup setup) : m_setup(setup)
    {
        defaults = std::make_shared<UserDefaults>(temp.filePath(QStringLiteral("Quorvel.plist")));
        (void)defaults->setString(QStringLiteral("Quorvel.Toolbar.style"), rawValue(setup.style));
        saveQuickActionTools(setup.quickActions, *defaults);
        if (!setup.visibleTools.isEmpty())
            ToolbarLayoutStore(*defaults).save(setup.visibleTools);

        AppPersistence persistence;
        persistence.defaults = defaults;
        persistence.supportDirectory = temp.filePath(QStringLiteral("Support/Quorvel"));
        AppEnvironment::Options options;
        auto scripted = std::make_unique<ScriptedTracker>();
        tracker = scripted.get();
        options.attachmentTracker = std::move(scripted);
        options.run = [](ProcessRequest, std::stop_token) -> QCoro::Task<ProcessRunner::Result> {
            co_return ProcessRunner::Output{{}, {}, 1, false};
        };
        options.screens = [this] {
            return screens;
        };
        options.toolbarScheduler = toolbarSteps.scheduler();
        options.reduceMotion = [this] {
            return reduceMotion;
        };
        environment = std::make_unique<AppEnvironment>(persistence, std::move(options));

        EdgePanelDependencies dependencies;
        dependencies.views.makeToolbarColumn = [this](const EdgeToolbarStyle&, HorizontalEdge) {
            ++columnsMade;
            return new SizedView(QSize(48, int(m_setup.columnHeight)));
        };
        dependencies.views.makeToolbarView = [] {
            return new QWidget;
        };
        dependencies.views.makeToolPanelContent = [this](EdgeTool tool) -> QWidget* {
            if (m_setup.toolContent)
                return m_setup.toolContent(tool);
            return new QLabel(title(tool));
        };
        dependencies.views.makeTransitionShell = [](QuickActionPanelTransition&, const Rect&) {
            return new QWidget;
        };
        dependencies.screens = [this] {
            return screens;
        };
        dependencies.scheduler = panelSteps.scheduler();
        if (setup.standardViews)
            dependencies.views = EdgePanelViews::standard(*environment);
        controller = std::make_unique<EdgePanelController>(*environment, setup.presentation, std::move(dependencies));

        EdgePanelController* c = controller.get();
        environment->setAttachedWindowFrames([c] { return c->attachedWindowFrames(); });
    }

    ~PanelHarness()
    {
        environment->setAttachedWindowFrames({});
        controller.reset();
    }

    // The tracker reports a state; the environment publishes it and the controller runs the full pass.
    void report(AttachmentState state)
    {
        tracker->currentState = std::move(state);
        tracker->liveFrame.reset();
        emit tracker->stateChanged();
    }
    void attach(const Rect& frame) { report(attachedTo(frame)); }
    // The attached window moves; the controller follows it with the light pass.
    void moveTarget(const Rect& frame)
    {
        tracker->liveFrame = frame;
        emit tracker->liveTargetFrameChanged();
    }
    // The window manager's time to answer our own frame changes runs out.
    void settle() { panelSteps.runAll(); }

    EdgeToolbarState& state() { return environment->toolbarState(); }
    ToolPanelController& toolPanel() { return controller->toolPanelController(); }

    TempDir temp;
    std::shared_ptr<UserDefaults> defaults;
    std::vector<ScreenArea> screens{{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900)}};
    bool reduceMotion = false;
    ManualSteps toolbarSteps;
    ManualSteps panelSteps;
    ScriptedTracker* tracker = nullptr;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<EdgePanelController> controller;
    int columnsMade = 0;

private:
    Setup m_setup;
};

} // namespace quorvel::test
