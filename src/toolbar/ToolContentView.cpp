#include "toolbar/ToolContentView.h"

#include "toolbar/DeviceStatusView.h"
#include "toolbar/SupportQuorvelSettings.h"
#include "toolbar/ToolbarCustomizationSettings.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarStyleSettings.h"
#include "toolbar/ToolbarStyleStore.h"

#include "ui-kit/EmptyStateView.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/UnsavedSettingsNotice.h"

#include <QVBoxLayout>

namespace quorvel {
namespace {

// Padding on the named edges only.
QWidget* padded(QWidget* pane, bool top, bool bottom, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, top ? 12 : 0, 12, bottom ? 12 : 0);
    layout->addWidget(pane);
    return box;
}

} // namespace

SettingsToolView::SettingsToolView(ToolbarEnvironment& environment, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsToolView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // No Tab stop of its own, which would show no ring: Tab goes to the panes' controls.
    passTabToContent(*this);

    // Made inside the scroll area, so the panes take the panel's colours as they are made.
    auto* stack = new QWidget(this);
    stack->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_panes << new ToolbarStyleSettings(environment, stack);
    column->addWidget(padded(m_panes.last(), true, false, stack));
    m_panes << new ToolbarCustomizationSettings(environment, stack);
    column->addWidget(padded(m_panes.last(), true, false, stack));
    m_panes << new DeviceStatusView(environment, stack);
    column->addWidget(m_panes.last());
    // The telemetry panes come from their own library, once it is built.
    for (auto pane : {ToolbarEnvironment::SettingsPane::analytics, ToolbarEnvironment::SettingsPane::crashReports}) {
        if (QWidget* view = environment.makeSettingsPane(pane, stack)) {
            m_panes << view;
            column->addWidget(padded(view, false, true, stack));
        }
    }
    m_panes << new SupportQuorvelSettings(environment, stack);
    column->addWidget(padded(m_panes.last(), false, true, stack));
    if (QWidget* view = environment.makeSettingsPane(ToolbarEnvironment::SettingsPane::application, stack)) {
        m_panes << view;
        column->addWidget(padded(view, false, true, stack));
    }
    column->addStretch();
    setWidget(stack);
}

QString ToolContentView::unavailableTitle(EdgeTool tool)
{
    return title(tool) + QStringLiteral(" is not available yet");
}

ToolContentView::ToolContentView(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_tool(tool)
{
    setObjectName(QStringLiteral("toolContent:") + rawValue(tool));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (tool == EdgeTool::settings) {
        m_view = new SettingsToolView(environment, this);
    } else {
        m_view = environment.makeToolView(tool, this);
    }
    if (!m_view) {
        m_view = new EmptyStateView(EmptyStateKind::unavailable, unavailableTitle(tool),
                                    QStringLiteral("This tool comes in a later version of Quorvel."), symbolName(tool),
                                    std::nullopt, this);
    }
    // A view that does not grow hangs from the top.
    const bool grows = m_view->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    layout->addWidget(m_view, grows ? 1 : 0);
    if (!grows)
        layout->addStretch(1);
    // A change the settings could not save is told in whichever panel it was made.
    m_unsavedSettings = new UnsavedSettingsNotice(environment.toolbarStyleStore().defaults(), this);
    layout->addWidget(m_unsavedSettings);
}

} // namespace quorvel

#include "moc_ToolContentView.cpp"
