#pragma once

#include "toolbar/EdgeToolbarPresentation.h"

#include <QPushButton>
#include <QWidget>

namespace quorvel {

class ToolbarEnvironment;

// The "Toolbar Style" pane of the Settings tool: a two-segment control that chooses the island
// presentation. A choice is stored and then applied to the toolbar state, which the islands follow.
class ToolbarStyleSettings : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarStyleSettings(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    QPushButton* segment(EdgeToolbarPresentation presentation) const;
    QWidget* picker() const { return m_picker; }
    static QString segmentTitle(EdgeToolbarPresentation presentation);

    // The picker's setter: stores the choice, then applies it.
    void choose(EdgeToolbarPresentation presentation);

private:
    void render();

    ToolbarEnvironment& m_environment;
    QWidget* m_picker = nullptr;
    QPushButton* m_segments[2] = {nullptr, nullptr};
};

} // namespace quorvel
