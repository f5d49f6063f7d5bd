#pragma once

#include <QWidget>

namespace quorvel {

class EdgeToolbarState;
class ToolbarAnimator;

// The ghost of a Quick Actions cell dragged out of the island: the tool's symbol on a dark disc that
// lifts as it appears, dims and shows a red minus badge while the drag would remove the tool, and
// shrinks away when the drag ends. Drawn for the toolbar state's ghost; hidden from accessibility.
class QuickActionRemovalGhostView : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionRemovalGhostView(EdgeToolbarState& review, QWidget* parent = nullptr);

    // The values the drawing currently uses, for tests.
    double scale() const;
    double opacity() const;
    double badgeProgress() const;
    bool isLifted() const { return m_lifted; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ghostChanged();

    EdgeToolbarState& m_review;
    bool m_lifted = false;
    ToolbarAnimator* m_lift = nullptr;
    ToolbarAnimator* m_removing = nullptr;
    ToolbarAnimator* m_dismissing = nullptr;
};

} // namespace quorvel
