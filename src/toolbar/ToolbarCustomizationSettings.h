#pragma once

#include "toolbar/EdgeTool.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class SecondaryIconButton;
class ToolbarEnvironment;

// The "Edge Toolbar" pane of the Settings tool: which tools the toolbar shows and in which order,
// Restore Defaults, and the Quick Actions list. It keeps no copy of either list: it reads the
// toolbar state on every change and changes it through the state's operations.
class ToolbarCustomizationSettings : public QWidget {
    Q_OBJECT
public:

    explicit ToolbarCustomizationSettings(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    bool showsTools() const { return m_showsTools; }
    void setShowsTools(bool shows);

    // The tool list.
    QToolButton* disclosure() const { return m_disclosure; }
    QWidget* toolList() const { return m_toolList; }
    QCheckBox* checkbox(EdgeTool tool) const;
    QAbstractButton* moveUpButton(EdgeTool tool) const;
    QAbstractButton* moveDownButton(EdgeTool tool) const;
    // The tools of the list's rows, top to bottom.
    QList<EdgeTool> listedTools() const;
    QLabel* hiddenCaption() const { return m_hiddenCaption; }
    QPushButton* restoreDefaultsButton() const { return m_restore; }

    // The Quick Actions section.
    QLabel* quickActionsCount() const { return m_count; }
    QLabel* noneYetLabel() const { return m_noneYet; }
    QList<QWidget*> quickActionRows() const;
    SecondaryIconButton* quickActionButton(EdgeTool tool, const QString& symbol) const;
    QToolButton* addQuickActionButton() const { return m_addButton; }
    QLabel* maximumLabel() const { return m_maximum; }

    void restoreDefaults();

    static QString toolsLabel(int visibleCount);
    static QString countText(int pinned);
    static QString maximumSentence();

private:
    void renderTools();
    void renderQuickActions();
    QWidget* makeToolRow(EdgeTool tool, bool visible, bool first, bool last);
    // Gives the keyboard to the named control of the tool's row, or the nearest one that can take it.
    void focusToolRow(const QString& tool, const QString& control);
    QWidget* makeQuickActionRow(EdgeTool tool, int position, bool first, bool last);

    ToolbarEnvironment& m_environment;
    bool m_showsTools = false;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_toolList = nullptr;
    QVBoxLayout* m_toolRows = nullptr;
    QList<QPointer<QWidget>> m_toolRowWidgets;
    QPointer<QLabel> m_hiddenCaption;
    QPushButton* m_restore = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_noneYet = nullptr;
    QVBoxLayout* m_quickActionRows = nullptr;
    QList<QPointer<QWidget>> m_quickActionRowWidgets;
    QToolButton* m_addButton = nullptr;
    QLabel* m_maximum = nullptr;
};

} // namespace quorvel
