#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/ToolbarAnimation.h"
#include "toolbar/ToolbarScheduler.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <optional>

namespace quorvel {

// The short morph that carries the tool panel out of a Quick Actions cell (opening), from one
// pinned tool to another (handoff) or back into its cell (closing). It draws nothing: the shell
// draws the stage, the presenter shows the shell on surfaceChanged, and the edge panel controller
// shows the real panel's content on contentRevealedChanged. Frames are in the Mac's screen space.
// Main thread only.
class QuickActionPanelTransition : public QObject {
    Q_OBJECT
public:
    enum class Kind { opening, handoff, closing };
    // The raw value is the progress at which the shell draws the morph.
    enum class Stage { source = 0, stretched = 1, formed = 2, settled = 3 };

    explicit QuickActionPanelTransition(ToolbarScheduler scheduler = ToolbarScheduler::live(),
                                        QObject* parent = nullptr);

    std::optional<Kind> kind() const { return m_kind; }
    Stage stage() const { return m_stage; }
    bool shellVisible() const { return m_shellVisible; }
    bool contentRevealed() const { return m_contentRevealed; }
    std::optional<EdgeTool> sourceTool() const { return m_sourceTool; }
    Rect sourceFrame() const { return m_sourceFrame; }
    Rect sourceIsland() const { return m_sourceIsland; }
    Rect panelFrame() const { return m_panelFrame; }
    std::uint64_t generation() const { return m_generation; }

    // sourceIsland: the frame of the island holding the cell; absent means the cell's own frame.
    void beginOpening(EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland, Rect panelFrame);
    void beginHandoff(EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland, Rect panelFrame);
    void beginClosing(EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland, Rect panelFrame);
    void cancel();

    // The animation into the current stage, or none.
    std::optional<ToolbarAnimation> animation(bool reduceMotion) const;

    // How long a stage holds, which is also the length of the animation into it.
    static double holdTime(Kind kind, Stage stage);
    static constexpr double firstStepDelay = 1.0 / 60.0;
    static constexpr double handoffFinishDelay = 0.08;

signals:
    // shown: a transition starts from idle; not shown: it finished or was cancelled.
    void surfaceChanged(bool shown);
    void stageChanged();
    void shellVisibleChanged();
    // animated: the content fades rather than appearing or going at once.
    void contentRevealedChanged(bool animated);
    void sourceFrameChanged();
    void sourceIslandChanged();
    void panelFrameChanged();

private:
    enum class Completion { finish, finishHandoff };

    void begin(Kind kind, EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland, Rect panelFrame);
    void scheduleAdvance(double delay, std::uint64_t generation, QList<Stage> plan, Completion completion);
    void advance(std::uint64_t generation, QList<Stage> plan, Completion completion);
    void finish();
    void finishHandoff();
    void setContentRevealed(bool revealed, bool animated);

    void setStage(Stage value);
    void setShellVisible(bool value);
    void setSourceFrame(Rect value);
    void setSourceIsland(Rect value);
    void setPanelFrame(Rect value);

    std::optional<Kind> m_kind;
    Stage m_stage = Stage::source;
    bool m_shellVisible = false;
    bool m_contentRevealed = true;
    std::optional<EdgeTool> m_sourceTool;
    Rect m_sourceFrame;
    Rect m_sourceIsland;
    Rect m_panelFrame;
    ToolbarScheduler m_scheduler;
    std::uint64_t m_generation = 0;
};

} // namespace quorvel
