/*
 * Hosts an island's content and follows a tool dragged out of it. The callbacks from toolDrag
 * bring in points in the host's own coordinates; the handlers pass the drag on to the shared
 * toolbar state and keep the last location here. The verdict and the floating preview are both
 * derived from the state's dragged tool plus that location, so they are worked out again when
 * either changes. Collapsing the host, or a hover event with the button up, also ends a drag.
 */
#include "toolbar/QuickActionDragHost.h"

#include "platform/Observed.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarSymbol.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QPainter>

namespace quorvel {
namespace {

// The dragged tool's symbol on a dark disc, centred on the pointer.
class DragPreview : public QWidget {
public:
    explicit DragPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dragPreview"));
        setFixedSize(30, 30);
        // The preview sits right under the pointer, so without this it would take mouse events
        // meant for the content beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTool(EdgeTool tool)
    {
        m_tool = tool;
        update();
    }
    EdgeTool tool() const { return m_tool; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToolbarColors::black(0.85));
        painter.drawEllipse(disc);
        painter.setPen(QPen(ToolbarColors::white(0.3), 0.5));
        painter.setBrush(Qt::NoBrush);
        // The pen is 0.5 wide and straddles its path, so an inset of 0.25 keeps the ring inside
        // the widget: the path runs from 0.25 to 29.75.
        painter.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
        ToolbarSymbol::draw(painter, disc, symbolName(m_tool), 14, Qt::white);
    }

private:
    EdgeTool m_tool = EdgeTool::files;
};

} // namespace

QuickActionDragHost::QuickActionDragHost(EdgeToolbarState& review, bool isOpen, DropArea dropArea, QWidget* parent)
    : QWidget(parent), m_review(review), m_isOpen(isOpen), m_dropArea(std::move(dropArea)),
      m_primaryButtonDown([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); })
{
    setObjectName(QStringLiteral("quickActionDragHost"));
    NamedCoordinateSpace::assign(this, coordinateSpace);
    // Qt sends HoverMove and HoverLeave just to widgets with this attribute, and event() relies on
    // them to notice a lost release.
    setAttribute(Qt::WA_Hover);
    m_preview = new DragPreview(this);
    m_preview->hide();
    connect(&review, &EdgeToolbarState::draggedToolChanged, this, [this] {
        renderVerdict();
        renderPreview();
    });
    connect(&review, &EdgeToolbarState::quickActionsChanged, this, [this] { renderVerdict(); });
}

QuickActionDragHost::~QuickActionDragHost()
{
    // The content goes first, while the drag callbacks it holds can still reach the host.
    delete m_content;
}

// The host owns the content: a replaced widget is deleted at once, and null leaves the host empty.
// The QPointer also reads as null when the content is destroyed elsewhere.
void QuickActionDragHost::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    // A newly parented child is stacked on top, so the preview has to be lifted above it again.
    m_preview->raise();
}

QWidget* QuickActionDragHost::dragPreview() const
{
    return m_preview->isHidden() ? nullptr : m_preview;
}

EdgeToolDrag QuickActionDragHost::toolDrag()
{
    const QPointer<QuickActionDragHost> self(this);
    EdgeToolDrag drag;
    drag.coordinateSpace = coordinateSpace;
    drag.changed = [self](EdgeTool tool, Point point) {
        if (self)
            self->changed(tool, point);
    };
    drag.ended = [self](EdgeTool tool, Point point) {
        if (self)
            self->ended(tool, point);
    };
    drag.finished = [self](EdgeTool tool) {
        if (self)
            self->finished(tool);
    };
    return drag;
}

void QuickActionDragHost::changed(EdgeTool tool, Point point)
{
    // The whole panel counts as the toolbar.
    const bool over = Rect(0, 0, width(), height()).contains(point);
    // The state is told first, so that the verdict and preview drawn by setDragLocation see its
    // current dragged tool.
    m_review.updateToolDrag(tool, over);
    setDragLocation(point);
}

void QuickActionDragHost::ended(EdgeTool tool, Point point)
{
    // Tests the release point itself, not the last stored location, which may be older.
    const bool dropped = dropArea().contains(point);
    m_review.endToolDrag(tool, dropped);
    setDragLocation(std::nullopt);
}

void QuickActionDragHost::finished(EdgeTool)
{
    m_review.cancelToolDrag();
    setDragLocation(std::nullopt);
}

void QuickActionDragHost::setDragLocation(std::optional<Point> location)
{
    if (m_dragLocation == location)
        return;
    m_dragLocation = location;
    renderVerdict();
    renderPreview();
}

void QuickActionDragHost::renderVerdict()
{
    std::optional<Verdict> verdict;
    const std::optional<EdgeTool> tool = m_review.draggedTool();
    if (tool && m_dragLocation && dropArea().contains(*m_dragLocation))
        verdict = m_review.dropVerdict(*tool);
    setObserved(this, m_verdict, verdict, &QuickActionDragHost::dropVerdictChanged);
}

void QuickActionDragHost::renderPreview()
{
    auto* preview = static_cast<DragPreview*>(m_preview);
    const std::optional<EdgeTool> tool = m_review.draggedTool();
    if (!tool || !m_dragLocation) {
        preview->hide();
        return;
    }
    preview->setTool(*tool);
    // Subtracting half of the 30 point size centres the disc on the pointer: x = 100.4 gives 85.4,
    // which rounds to 85.
    preview->move(int(std::lround(m_dragLocation->x - 15)), int(std::lround(m_dragLocation->y - 15)));
    preview->show();
    preview->raise();
}

void QuickActionDragHost::setOpen(bool isOpen)
{
    if (m_isOpen == isOpen)
        return;
    m_isOpen = isOpen;
    // Collapsing abandons a tool drag; any change abandons a Quick Actions cell's drag-out.
    if (!isOpen) {
        m_review.cancelToolDrag();
        setDragLocation(std::nullopt);
    }
    m_review.abandonRemovalDrag();
}

void QuickActionDragHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    // The drop area is computed from the panel size, so a resize can move it under or away from a
    // pointer that stays still.
    renderVerdict();
}

void QuickActionDragHost::hoverMoved()
{
    // Recovers a drag whose release the gesture never saw.
    const bool buttonDown = m_primaryButtonDown && m_primaryButtonDown();
    // An empty reader counts as the button being up, so it would cancel a running drag at the next
    // hover event.
    if (m_review.draggedTool() && !buttonDown) {
        m_review.cancelToolDrag();
        setDragLocation(std::nullopt);
    }
    if (!buttonDown)
        m_review.resetRemovalInteraction();
}

bool QuickActionDragHost::event(QEvent* event)
{
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave)
        hoverMoved();
    return QWidget::event(event);
}

} // namespace quorvel

#include "moc_QuickActionDragHost.cpp"
