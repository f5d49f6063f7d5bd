/*
 * Builds one row of the workspace list, entirely in its constructor, so a change to the workspace,
 * its plan or its opening state needs a new row. Lines for the target, the dashboard tools and the
 * warnings appear only when they have content. Each line added also puts its text into one list,
 * which at the end becomes the card's accessible name. The callbacks are moved into the buttons,
 * and the row itself keeps only the id and pointers to its controls.
 */
#include "tools/workspaces/WorkspaceRowView.h"

#include "ui-kit/PanelPieces.h"

#include "tools/workspaces/WorkspacePlanWarningsView.h"
#include "tools/workspaces/WorkspaceViewPieces.h"

#include "platform/ShownName.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// The active workspace's dot.
class ActiveDot : public QWidget {
public:
    // The dot has no text, so its accessible name is what tells a screen reader that it means the
    // active workspace.
    explicit ActiveDot(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(6, 6);
        setAccessibleName(QStringLiteral("Active"));
    }

protected:
    // Looks the accent up at each paint instead of storing it, so a repaint picks up a changed
    // colour. The widget is a fixed square, which makes the ellipse a circle.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelPieces::accent(this));
        painter.drawEllipse(rect());
    }
};

} // namespace

// The separator stands only between titles: one tool gives its bare title, and an empty list gives
// an empty string. The constructor leaves the line out in that case.
QString WorkspaceRowView::dashboardLine(const QList<EdgeTool>& tools)
{
    QStringList titles;
    for (EdgeTool tool : tools)
        titles << title(tool);
    return titles.join(QStringLiteral(" \u00B7 "));
}

WorkspaceRowView::WorkspaceRowView(const Workspace& workspace, bool isActive, bool isOpening,
                                   const std::optional<WorkspaceRestorePlan>& plan, Actions actions, QWidget* parent)
    : QWidget(parent), m_id(workspace.id)
{
    namespace P = WorkspaceViewPieces;
    // The object name carries the id without braces, while the focus mark below uses the form with
    // braces, so the two strings cannot be compared with each other.
    setObjectName(QStringLiteral("workspaceRow:") + workspace.id.toString(QUuid::WithoutBraces));
    // A row deleted hands the keyboard to its neighbour row, never to the same button of another.
    FocusReturn::markRow(this, workspace.id.toString());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QBoxLayout* column = nullptr;
    // card() hands back the layout for the card's content through its second argument; everything
    // below is added to that column.
    QWidget* card = P::card(this, &column);
    outer->addWidget(card);
    const QFont small = Theme::font(TextStyle::caption2);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    if (isActive)
        header->addWidget(new ActiveDot(card), 0, Qt::AlignVCenter);
    auto* name = new ElidedLabel(workspace.name, Qt::ElideRight, card);
    name->setObjectName(QStringLiteral("workspaceName"));
    name->setFont(Theme::systemFont(12, FontWeight::semibold));
    header->addWidget(name, 1);
    column->addLayout(header);

    // Gathers what the card says, in the order it is shown. An active workspace named Demo starts
    // as "Active, Demo", followed by its target, tools and warnings where present.
    QStringList spoken{workspace.name};
    if (isActive)
        spoken.prepend(QStringLiteral("Active"));
    if (const QString summary = workspace.targetSummary(); !summary.isEmpty()) {
        // The device's name gives way in the middle, keeping the app's after it.
        auto* line = new ElidedLabel(summary, Qt::ElideMiddle, card);
        line->setObjectName(QStringLiteral("targetSummary"));
        line->setFont(small);
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, PanelPieces::secondary(this));
        line->setPalette(palette);
        column->addWidget(line);
        spoken << summary;
    }
    if (const QList<EdgeTool> tools = workspace.dashboardTools(); !tools.isEmpty()) {
        QWidget* line = P::symbolLine(QStringLiteral("square.grid.2x2"), dashboardLine(tools), small,
                                      PanelPieces::secondary(this), false, card);
        line->setObjectName(QStringLiteral("dashboardTools"));
        column->addWidget(line);
        spoken << dashboardLine(tools);
    }
    // A blocking reason is enough to show this block, even with no warnings. A row without a plan
    // shows neither.
    if (plan && (!plan->resolution.warnings.isEmpty() || plan->resolution.blockingReason)) {
        auto* warnings = new WorkspacePlanWarningsView(*plan, card);
        column->addWidget(warnings);
        spoken << warnings->lines();
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The actions were taken by value, so each callback can be moved into its button; the members
    // are empty afterwards and must not be used again below.
    m_open = P::borderedButton(QStringLiteral("Open"), true, small, std::move(actions.onOpen), card);
    // Prevents a second open from this row while one is under way. The other buttons stay enabled.
    m_open->setEnabled(!isOpening);
    buttons->addWidget(m_open);
    m_edit = P::plainButton(QStringLiteral("Edit"), PanelPieces::accent(this), small, std::move(actions.onEdit), card);
    buttons->addWidget(m_edit);
    m_duplicate = P::plainButton(QStringLiteral("Duplicate"), PanelPieces::accent(this), small,
                                 std::move(actions.onDuplicate), card);
    buttons->addWidget(m_duplicate);
    // Plain, as the other actions beside it, in the red of every destructive control.
    m_delete = P::plainButton(QStringLiteral("Delete"), PanelStyle::destructiveInk(palette()), small,
                              std::move(actions.onDelete), card);
    PanelStyle::markDestructive(m_delete);
    buttons->addWidget(m_delete);
    if (isOpening) {
        m_progress = new QProgressBar(card);
        // Equal minimum and maximum make QProgressBar show a busy animation, as there is no
        // measured progress to display. Without an open under way the bar is not created, and
        // progress() returns null.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        m_progress->setFixedSize(40, 6);
        m_progress->setAccessibleName(QStringLiteral("Opening"));
        buttons->addWidget(m_progress);
    }
    // Takes up the remaining width, keeping the buttons together at the leading edge.
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Each button says which workspace it acts on; the rows' buttons read alike otherwise.
    const QString shown = shownName(workspace.name);
    // The name follows the button's own text, so Edit on a workspace shown as Demo reads "Edit
    // Demo".
    for (QPushButton* button : {m_open, m_edit, m_duplicate, m_delete})
        if (button)
            button->setAccessibleName(button->text() + u' ' + shown);

    // The card reads as one element.
    card->setAccessibleName(spoken.join(QStringLiteral(", ")));
}

} // namespace quorvel

#include "moc_WorkspaceRowView.cpp"
