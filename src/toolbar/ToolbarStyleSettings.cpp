/*
 * Builds the two-segment style picker and keeps it in step with the toolbar state. A click goes to
 * choose, which stores the style and then sets it on the state; render checks the segment of the
 * state's preferred style. The same render runs when the state signals a change, so a style set
 * elsewhere shows here too. The pane keeps no copy of the choice.
 */
#include "toolbar/ToolbarStyleSettings.h"

#include "toolbar/EdgeToolbarState.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarStyleStore.h"

#include "platform/UserDefaults.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

ToolbarStyleSettings::ToolbarStyleSettings(ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment)
{
    setObjectName(QStringLiteral("toolbarStyleSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* heading = new QLabel(QStringLiteral("Toolbar Style"), this);
    heading->setFont(Theme::font(TextStyle::subheadline, FontWeight::semibold));
    column->addWidget(heading);

    // A segmented control: its own label is hidden and serves as its accessible name.
    m_picker = new QWidget(this);
    m_picker->setObjectName(QStringLiteral("toolbarStylePicker"));
    m_picker->setAccessibleName(QStringLiteral("Toolbar Style"));
    m_picker->setToolTip(QStringLiteral("How the Quorvel toolbar appears beside Device Hub"));
    auto* segments = new QHBoxLayout(m_picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto* group = new QButtonGroup(m_picker);
    // Checking one segment unchecks the other, and clicking the checked segment cannot leave the
    // picker without a choice.
    group->setExclusive(true);
    for (EdgeToolbarPresentation presentation : allEdgeToolbarPresentations) {
        auto* button = new QPushButton(segmentTitle(presentation), m_picker);
        button->setCheckable(true);
        // The chosen segment filled with the highlight.
        paintAsSegment(button);
        button->setAccessibleName(segmentTitle(presentation));
        button->setToolTip(m_picker->toolTip());
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        segments->addWidget(button);
        // The enum value is the array index, so the presentations must have the values 0 and 1.
        m_segments[int(presentation)] = button;
        connect(button, &QPushButton::clicked, this, [this, presentation] { choose(presentation); });
    }
    column->addWidget(m_picker);

    // With the pane as context, the connection ends when the pane is destroyed.
    connect(&environment.toolbarState(), &EdgeToolbarState::preferredStyleChanged, this, [this] { render(); });
    // The signal reports only later changes, so the starting style needs its own render.
    render();
}

QString ToolbarStyleSettings::segmentTitle(EdgeToolbarPresentation presentation)
{
    return presentation == EdgeToolbarPresentation::dynamicIsland ? QStringLiteral("Dynamic Island")
                                                                  : QStringLiteral("Split Island");
}

QPushButton* ToolbarStyleSettings::segment(EdgeToolbarPresentation presentation) const
{
    return m_segments[int(presentation)];
}

void ToolbarStyleSettings::choose(EdgeToolbarPresentation presentation)
{
    if (!isAvailable(presentation))
        return;
    // Written on every choice, also of the style already shown.
    m_environment.toolbarStyleStore().save(presentation);
    m_environment.toolbarState().setPreferredStyle(presentation);
    render();
}

void ToolbarStyleSettings::render()
{
    const EdgeToolbarPresentation preferred = m_environment.toolbarState().preferredStyle();
    // The exclusive group ignores unchecking its checked button; that segment is cleared when the
    // preferred one is checked, so the order of the loop does not matter.
    for (EdgeToolbarPresentation presentation : allEdgeToolbarPresentations)
        m_segments[int(presentation)]->setChecked(presentation == preferred);
}

} // namespace quorvel

#include "moc_ToolbarStyleSettings.cpp"
