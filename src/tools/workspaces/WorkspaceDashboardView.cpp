/*
 * Shows several tools side by side as cards under a line naming the current simulator target. The
 * view builds one card for each tool up front and afterwards only moves and resizes them.
 * WorkspaceDashboardGrid does the arithmetic of columns, rows and card height, and layoutGrid()
 * applies it to the widgets. Resizes and layout requests come in through eventFilter() and lead
 * back to layoutGrid(), while signals from the selection and the discovery service lead to
 * renderTarget(). The environment is held by reference and has to outlive the view.
 */
#include "tools/workspaces/WorkspaceDashboardView.h"

#include "ui-kit/PanelPieces.h"

#include "tools/workspaces/Workspace.h"
#include "tools/workspaces/WorkspaceViewPieces.h"

#include "platform/ShownName.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorTargetStatus.h"
#include "toolbar/ToolContentView.h"
#include "toolbar/ToolbarEnvironment.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TabPlace.h"
#include "ui-kit/TargetStatusText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

namespace P = WorkspaceViewPieces;

// The target line: wrapped onto a second line where it needs one; a name too long even for two
// lines ends in "…" there, the whole of it in the tool tip. The end named `kept` (the runtime) is
// never shortened: what gives way is the text before it.
class TwoLineLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setWholeText(const QString& text, const QString& kept = QString())
    {
        m_whole = text;
        // A `kept` that is not the end of the text is dropped, since fit() cuts that many
        // characters off the end and would otherwise cut the wrong ones. The empty default matches
        // any text and keeps nothing.
        m_kept = text.endsWith(kept) ? kept : QString();
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // Another font changes how much text fits even when the label's size stays the same, so no
        // resize would bring this about.
        if (event->type() == QEvent::FontChange)
            fit();
    }

private:
    // Works from m_whole each time, not from the text on show, so a label that grows wider gets
    // back what it had lost.
    void fit()
    {
        const int width = contentsRect().width() - 2 * margin();
        const QFontMetrics metrics = fontMetrics();
        // Measured as the label measures its wrapped plain text.
        const auto height = [&](const QString& text) {
            return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
        };
        QString shown = m_whole;
        // Two lines are measured with the same function as the text, so both heights come from the
        // same font and wrapping rules. Without a width yet the whole text stays, and the resize
        // that brings one fits it.
        if (width > 0 && height(m_whole) > height(QStringLiteral("x\nx"))) {
            const int twoLines = height(QStringLiteral("x\nx"));
            const QString head = m_whole.chopped(m_kept.size());
            const auto shortened = [&](qsizetype length) {
                // Trimming keeps a cut that falls after a space from leaving a gap before the
                // ellipsis.
                return head.left(length).trimmed() + u'\u2026' + m_kept;
            };
            qsizetype fits = 0;
            qsizetype tooLong = head.size();
            // Binary search for the longest head that still fits. `tooLong` is known not to fit,
            // as the whole text was too high; `fits` starts at 0, which is taken without
            // measuring. With a head of 40 characters it tries 20, then 30 if that fitted or 10 if
            // not, until the two are neighbours. If nothing fits, the ellipsis and the kept end
            // remain.
            while (tooLong - fits > 1) {
                const qsizetype middle = (fits + tooLong) / 2;
                if (height(shortened(middle)) <= twoLines)
                    fits = middle;
                else
                    tooLong = middle;
            }
            shown = shortened(fits);
        }
        setToolTip(shown == m_whole ? QString() : m_whole);
        // A new text makes the label ask for a new layout, which can resize it and lead back here,
        // so an unchanged text is left alone.
        if (text() != shown)
            setText(shown);
    }

    QString m_whole;
    QString m_kept;
};

} // namespace

// MARK: the grid

WorkspaceDashboardGrid WorkspaceDashboardGrid::layout(const QList<EdgeTool>& tools, double width, double height,
                                                      double contentMinimum)
{
    WorkspaceDashboardGrid grid;
    const double usable = std::max(width - 2 * inset, 0.0);
    // Two columns need both the room and a second tool: a usable width of 568 gives two, 567 gives
    // one, and a single tool has the full width however wide the area is.
    grid.columns = usable >= 568 && tools.size() > 1 ? 2 : 1;
    grid.rows = chunked(tools, grid.columns);
    const auto rowCount = double(grid.rows.size());
    if (rowCount > 0) {
        // Shares out the height left after the insets and the gaps between rows; three rows have
        // two gaps. The largest of the three values below wins, so cards fill a tall area but
        // don't shrink below their minimum in a low one, where the content grows past the area and
        // scrolls. Without rows this is skipped, which avoids dividing by zero.
        const double fitted = (std::max(height - 2 * inset, 0.0) - spacing * (rowCount - 1)) / rowCount;
        grid.cardHeight = std::max({fitted, minimumCardHeight, contentMinimum});
    }
    return grid;
}

// The reverse of the sum in layout(): when the fitted height won there, this comes back to the
// height given, so the content just fills the area.
double WorkspaceDashboardGrid::contentHeight() const
{
    const auto rowCount = double(rows.size());
    if (rowCount == 0)
        return 2 * inset;
    return 2 * inset + rowCount * cardHeight + spacing * (rowCount - 1);
}

// MARK: the card

WorkspaceDashboardCard::WorkspaceDashboardCard(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_tool(tool)
{
    setObjectName(QStringLiteral("dashboardCard:") + rawValue(tool));
    setAccessibleName(title(tool));
    // Tab goes through the whole card before the one beside it.
    TabPlace::markGroup(this);
    auto* column = new QVBoxLayout(this);
    // Leaves a pixel free on each side for the border that paintEvent() draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(6);
    header->addWidget(SymbolTable::makeLabel(symbolName(tool), 13, PanelPieces::secondary(this), this));
    QLabel* name = PanelPieces::text(title(tool), Theme::font(TextStyle::subheadline, FontWeight::semibold),
                                     palette().color(QPalette::WindowText), false, this, PanelPieces::OneLine::natural);
    name->setObjectName(QStringLiteral("cardTitle"));
    header->addWidget(name);
    header->addStretch(1);
    const QString label = QStringLiteral("Open ") + title(tool) + QStringLiteral(" on its own");
    m_openAlone = new SecondaryIconButton(
        QStringLiteral("arrow.up.left.and.arrow.down.right"), label, QuorvelActionRole::secondary,
        [&environment, tool] { environment.toggleTool(tool); }, this);
    header->addWidget(m_openAlone);
    column->addLayout(header);
    column->addWidget(PanelPieces::hairline(this));

    auto* view = new ToolContentView(tool, environment, this);
    // Content placed directly passes its own minimum height on to the card, and so to
    // neededCardHeight(). Inside a scroll area it doesn't, and the content scrolls where the card
    // is too low for it.
    if (dashboardCardScrolls(tool)) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("cardScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        passTabToContent(*scroll);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(view);
        m_content = scroll;
    } else {
        m_content = view;
    }
    column->addWidget(m_content, 1);
}

void WorkspaceDashboardCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line one unit wide lies half on each side of its path. Moved in by 0.5, the path of a 300
    // wide card runs from 0.5 to 299.5 and the line covers 0 to 300; on the edge itself its outer
    // half would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::withOpacity(PanelPieces::secondary(this), 0.35), 1));
    painter.setBrush(Theme::withOpacity(palette().color(QPalette::Window), 0.35));
    painter.drawRoundedRect(box, 8, 8);
}

// MARK: the dashboard

WorkspaceDashboardView::WorkspaceDashboardView(WorkspaceDashboardPresentation presentation,
                                               ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_presentation(std::move(presentation)), m_environment(environment)
{
    setObjectName(QStringLiteral("workspaceDashboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* targetRow = new QWidget(this);
    targetRow->setObjectName(QStringLiteral("dashboardTarget"));
    auto* row = new QHBoxLayout(targetRow);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    m_targetIcon = new QLabel(targetRow);
    row->addWidget(m_targetIcon, 0, Qt::AlignTop);
    // Held as a plain QLabel pointer, but renderTarget() casts it back to TwoLineLabel, so it has
    // to stay one.
    m_target = new TwoLineLabel(targetRow);
    // Device names are shown as they are and not read as markup, which also matches the plain text
    // measuring in fit().
    m_target->setTextFormat(Qt::PlainText);
    m_target->setFont(Theme::font(TextStyle::caption));
    PanelPieces::setTextColor(m_target, PanelPieces::secondary(this));
    m_target->setObjectName(QStringLiteral("dashboardTargetLine"));
    m_target->setWordWrap(true);
    // Never wider than the row for a long name: it wraps, then shortens.
    m_target->setMinimumWidth(1);
    // Taken from the label's own font, so it has to come after setFont(). A line spacing of 15
    // gives 32.
    m_target->setMaximumHeight(QFontMetrics(m_target->font()).lineSpacing() * 2 + 2);
    row->addWidget(m_target, 1);
    column->addWidget(targetRow);
    column->addWidget(PanelPieces::hairline(this));

    m_grid = new QScrollArea(this);
    m_grid->setObjectName(QStringLiteral("dashboardGrid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    // layoutGrid() sets the content's size itself; a resizable content would be stretched by the
    // scroll area instead.
    m_grid->setWidgetResizable(false);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes through to the cards' controls.
    passTabToContent(*m_grid);
    m_grid->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it
    // together with the cards.
    m_gridContent = new QWidget;
    m_gridContent->setAutoFillBackground(false);
    for (EdgeTool tool : m_presentation.tools) {
        auto* card = new WorkspaceDashboardCard(tool, environment, m_gridContent);
        // Its content's needs change with what it shows (an app chosen in Apps).
        card->installEventFilter(this);
        m_cards.insert(tool, card);
    }
    m_grid->setWidget(m_gridContent);
    m_grid->viewport()->installEventFilter(this);
    m_gridContent->installEventFilter(this);
    column->addWidget(m_grid, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    SharedTargetSelection& selection = environment.selection();
    const auto follow = [this] {
        renderTarget();
    };
    // With the view as context object, these connections end when it is destroyed, so `follow`
    // can't run on a dead view.
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, follow);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, follow);
    connect(&environment.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this, follow);
    // Signals only report later changes, so the first state is drawn by hand. The grid comes last
    // because it measures and places the cards made above.
    renderTarget();
    layoutGrid();
}

bool WorkspaceDashboardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    else if (event->type() == QEvent::LayoutRequest
             && neededCardHeight(cardWidth(m_layout.columns)) != m_needed)
        layoutGrid();
    // The event is only watched here, not used up, so the cards and the viewport still handle it
    // themselves.
    return QWidget::eventFilter(watched, event);
}

void WorkspaceDashboardView::renderTarget()
{
    const SimulatorDiscoveryService& discovery = m_environment.simulatorDiscovery();
    const QList<SimulatorDevice> booted = discovery.bootedDevices();
    const SimulatorTargetStatus status = m_environment.selection().targetStatus();
    const bool warns = status.is<SimulatorTargetStatus::NeedsChoice>() || status.is<SimulatorTargetStatus::Lost>()
        || status.is<SimulatorTargetStatus::Unknown>();
    m_targetSymbol = warns ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("iphone");
    const QColor color = warns ? P::named(NamedColor::orange, this) : PanelPieces::secondary(this);
    m_targetIcon->setPixmap(SymbolTable::pixmap(m_targetSymbol, 12, color, devicePixelRatioF()));
    const QString text = targetStatusText(status, [&booted](const SimulatorDevice& device) {
        QList<SimulatorDevice> among = booted;
        among.append(device);
        return device.shownDisambiguatedName(among);
    });
    // A long name gives way to the runtime after it.
    const auto* selected = status.as<SimulatorTargetStatus::Selected>();
    const QString runtime = selected ? shownName(selected->device.runtimeDisplayName) : QString();
    // The runtime goes along with its separator as the end to keep, so shortening eats into the
    // device name and never into the runtime. In states other than Selected nothing is kept.
    static_cast<TwoLineLabel*>(m_target)->setWholeText(
        text, runtime.isEmpty() ? QString() : QStringLiteral(" \u00B7 ") + runtime);
    // Set on the row, and with the full text even where the label shows a shortened one.
    m_target->parentWidget()->setAccessibleName(text);
}

// The rows share one card height, so the neediest card decides: needs of 180, 240 and 210 give
// 240. Without cards it is 0, which leaves the choice to the other minimums in layout().
int WorkspaceDashboardView::neededCardHeight(int cardWidth) const
{
    // Cut shorter than its content needs, a card would draw its rows over each other; a two-line
    // name or a wrapped row needs more at a narrower width.
    int needed = 0;
    for (const WorkspaceDashboardCard* card : std::as_const(m_cards)) {
        const QLayout* layout = card->layout();
        const int height = layout && layout->hasHeightForWidth() && cardWidth > 0
            ? std::max(layout->minimumHeightForWidth(cardWidth), layout->totalMinimumSize().height())
            : card->minimumSizeHint().height();
        needed = std::max(needed, height);
    }
    return needed;
}

// The width of a card in a full row, the narrowest case; `columns` has to be at least 1. It starts
// from the viewport, which is narrower than the scroll area while a vertical scroll bar takes up
// room.
int WorkspaceDashboardView::cardWidth(int columns) const
{
    const double rowWidth = std::max(m_grid->viewport()->width() - 2 * WorkspaceDashboardGrid::inset, 0.0);
    return int((rowWidth - WorkspaceDashboardGrid::spacing * (columns - 1)) / columns);
}

void WorkspaceDashboardView::layoutGrid()
{
    // The columns follow the width, and the height the cards need follows their width.
    m_layout = WorkspaceDashboardGrid::layout(m_presentation.tools, m_grid->width(), m_grid->height());
    m_needed = neededCardHeight(cardWidth(m_layout.columns));
    m_layout = WorkspaceDashboardGrid::layout(m_presentation.tools, m_grid->width(), m_grid->height(), m_needed);
    const int width = m_grid->viewport()->width();
    const double inset = WorkspaceDashboardGrid::inset;
    const double spacing = WorkspaceDashboardGrid::spacing;
    // Rounded up so that a fraction of a pixel isn't cut off the bottom inset.
    const int height = int(std::ceil(m_layout.contentHeight()));
    m_gridContent->resize(width, height);
    double y = inset;
    for (const QList<EdgeTool>& line : m_layout.rows) {
        const double rowWidth = std::max(width - 2 * inset, 0.0);
        const auto count = double(line.size());
        // Divided by the tools in this row, not by the columns: with five tools in two columns the
        // fifth card takes the whole last row.
        const double cardWidth = (rowWidth - spacing * (count - 1)) / count;
        double x = inset;
        for (EdgeTool tool : line) {
            if (WorkspaceDashboardCard* card = m_cards.value(tool)) {
                // x and y stay fractional and only the card's rectangle is rounded, so rounding
                // errors don't add up along a row or down the grid.
                card->setGeometry(QRectF(x, y, cardWidth, m_layout.cardHeight).toRect());
                card->show();
            }
            x += cardWidth + spacing;
        }
        y += m_layout.cardHeight + spacing;
    }
}

} // namespace quorvel

#include "moc_WorkspaceDashboardView.cpp"
