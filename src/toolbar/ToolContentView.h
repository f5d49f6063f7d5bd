#pragma once

#include "toolbar/EdgeTool.h"

#include <QScrollArea>
#include <QWidget>

namespace quorvel {

class ToolbarEnvironment;
class UnsavedSettingsNotice;

// The Settings tool: a scrolling stack of its panes.
class SettingsToolView : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsToolView(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    // The panes, top to bottom.
    QList<QWidget*> panes() const { return m_panes; }

private:
    QList<QWidget*> m_panes;
};

// The one place where a tool becomes its view, filling the width it is given and hanging from the
// top. Tools whose view is not built yet show that they are not available.
class ToolContentView : public QWidget {
    Q_OBJECT
public:
    ToolContentView(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent = nullptr);

    EdgeTool tool() const { return m_tool; }
    // The tool's view.
    QWidget* view() const { return m_view; }
    UnsavedSettingsNotice* unsavedSettingsNotice() const { return m_unsavedSettings; }

    static QString unavailableTitle(EdgeTool tool);

private:
    EdgeTool m_tool;
    QWidget* m_view = nullptr;
    UnsavedSettingsNotice* m_unsavedSettings = nullptr;
};

} // namespace quorvel
