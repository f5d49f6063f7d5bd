/*
 * Builds and runs a vertical column of tool tiles in a Qt layout. The rows are deleted and made
 * again when the visible tools change, while the scroll cues and the drop target stay for the
 * column's whole life. place() stores a frame and a shown height, and applyPlacement() turns them
 * and the scroll offset into geometry, mask and cue positions; scrolling passes through it again.
 * The painted pieces here call preparePainter(), which climbs to the column for the shared opacity
 * and clip. Selection and drop outline come from the environment and the drop target and are
 * pushed to the tiles.
 */
#include "toolbar/EdgeToolbarColumn.h"

#include "toolbar/EdgeCollapseHandleButton.h"
#include "toolbar/EdgeToolGroup.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/FilesTileDropTarget.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include "ui-kit/Theme.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// A thin line across the column, 6 pt short of both ends.
class ColumnDivider : public QWidget {
public:
    explicit ColumnDivider(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("columnDivider"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        EdgeToolbarColumn::preparePainter(painter, this);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(0.15f);
        // At a width of 48 the line runs from 6 to 42; below 12 the width is held at zero, so the
        // rectangle never turns inside out.
        painter.fillRect(QRectF(6, 0, std::max(0, width() - 12), 1), color);
    }
};

// One group of a grouped layout, on its backing when the layout has one.
class GroupSection : public QWidget {
public:
    GroupSection(EdgeToolGroup group, double cornerRadius, bool backing, QWidget* parent)
        : QWidget(parent), m_cornerRadius(cornerRadius), m_backing(backing)
    {
        // The number is the enum's value, so changing the values in EdgeToolGroup changes these
        // object names.
        setObjectName(QStringLiteral("group:") + QString::number(int(group)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without a backing the section still holds its group's tiles together in the layout, but
        // paints nothing.
        if (!m_backing)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        EdgeToolbarColumn::preparePainter(painter, this);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.fillPath(shape, fill);
    }

private:
    double m_cornerRadius;
    bool m_backing;
};

// The label size doubles as the mark of a labelled style, so check this before reading the
// optional.
bool isLabelled(const EdgeToolbarStyle& style)
{
    return style.labelPointSize.has_value();
}

} // namespace

// The wording is settled here for the toggle's whole life, so showing the other text takes a new
// toggle.
EdgeToolbarLabelsToggle::EdgeToolbarLabelsToggle(const EdgeToolbarStyle& style, bool showsLabels, QWidget* parent)
    : QAbstractButton(parent), m_style(style), m_showsLabels(showsLabels)
{
    setObjectName(QStringLiteral("labelsToggle"));
    setFocusPolicy(Qt::NoFocus);
    const QString text = showsLabels ? QStringLiteral("Hide tool names") : QStringLiteral("Show tool names");
    setToolTip(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString EdgeToolbarLabelsToggle::labelText() const
{
    if (!isLabelled(m_style))
        return {};
    return m_showsLabels ? QStringLiteral("Hide Names") : QStringLiteral("Show Names");
}

QSize EdgeToolbarLabelsToggle::sizeHint() const
{
    // With names shown, the toggle fills the sidebar between the column's two side margins, which
    // together take 48 less the tile width. A sidebar of 160 with tiles of 36 gives 160 - 12 =
    // 148. Otherwise it is as wide as one tile.
    const double width =
        m_showsLabels && isLabelled(m_style) ? m_style.sidebarWidth - (48 - m_style.tileWidth) : m_style.tileWidth;
    return QSize(int(std::ceil(width)), 24);
}

void EdgeToolbarLabelsToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    EdgeToolbarColumn::preparePainter(painter, this);
    const QColor foreground = palette().color(QPalette::WindowText);
    ToolbarSymbol::draw(painter, QRectF(0, 0, m_style.tileWidth, 24), QStringLiteral("sidebar.left"), 12, foreground);
    if (isLabelled(m_style) && m_showsLabels) {
        // The optional may be read because isLabelled() was checked just above. The text starts 8
        // past the tile-wide cell of the symbol, so it does not run into it.
        painter.setFont(Theme::fixedSystemFont(*m_style.labelPointSize - 1));
        painter.setPen(Theme::color(HierarchicalStyle::secondary, palette()));
        painter.drawText(QRectF(m_style.tileWidth + 8, 0, width() - m_style.tileWidth - 8, 24),
                         Qt::AlignLeft | Qt::AlignVCenter, labelText());
    }
}

EdgeToolbarScrollCue::EdgeToolbarScrollCue(Direction direction, QWidget* parent)
    : QAbstractButton(parent), m_direction(direction)
{
    const bool up = direction == Direction::up;
    setObjectName(up ? QStringLiteral("moreAbove") : QStringLiteral("moreBelow"));
    setFocusPolicy(Qt::NoFocus);
    const QString text = up ? QStringLiteral("More tools above") : QStringLiteral("More tools below");
    setToolTip(text);
    setAccessibleName(text);
    // Stays hidden until applyPlacement() finds part of the column scrolled out past this cue's
    // end.
    hide();
}

void EdgeToolbarScrollCue::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    EdgeToolbarColumn::preparePainter(painter, this);
    // The islands' black, solid at the cut edge under the chevron and clear towards the tiles shown.
    const bool up = m_direction == Direction::up;
    // The gradient runs from the cut edge inwards in both directions, so one set of stops serves
    // both cues. With a height of 20 the up cue is solid from 0 to 10 and clear at 20; the down
    // cue is the mirror image.
    QLinearGradient fade(0, up ? 0 : height(), 0, up ? height() : 0);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(0.5, Qt::black);
    fade.setColorAt(1, ToolbarColors::black(0));
    painter.fillRect(rect(), fade);
    // The chevron is kept to the solid half of the fade, so no tile shows through behind it.
    const QRectF symbol(0, up ? 0 : height() / 2.0, width(), height() / 2.0);
    // Pressed wins over hovered, so the chevron dims while the button is down even with the
    // pointer on it.
    const double opacity = isDown() ? 0.6 : m_isHovered ? 1 : 0.82;
    ToolbarSymbol::draw(painter, symbol, up ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 10,
                        ToolbarColors::white(opacity));
}

void EdgeToolbarScrollCue::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_isHovered = true;
    update();
}

void EdgeToolbarScrollCue::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_isHovered = false;
    update();
}

EdgeToolbarColumn::EdgeToolbarColumn(ToolbarEnvironment& environment, const EdgeToolbarStyle& style, bool showsLabels,
                                     HorizontalEdge hubEdge, std::function<void()> onToggleLabels,
                                     std::optional<EdgeToolDrag> toolDrag, QWidget* parent)
    : QWidget(parent), m_environment(environment), m_style(style),
      // An unlabelled style never shows names, whatever the caller says.
      m_showsLabels(showsLabels && isLabelled(style)), m_hubEdge(hubEdge), m_onToggleLabels(std::move(onToggleLabels)),
      m_toolDrag(std::move(toolDrag))
{
    setObjectName(QStringLiteral("toolColumn"));
    setAccessibleName(QStringLiteral("Quorvel tools"));

    FilesTileDropTarget::Actions actions;
    // Both actions hold the environment by reference, as the column itself does, so it must
    // outlive the column and its drop target.
    actions.showsFilesPanel = [&environment] {
        return environment.panelMode().openTool() == EdgeTool::files;
    };
    actions.addDroppedFiles = [&environment](const QList<QUrl>& urls) {
        environment.addDroppedFiles(urls);
    };
    m_dropTarget = new FilesTileDropTarget(environment, std::move(actions), ToolbarScheduler::live(), this);
    connect(m_dropTarget, &FilesTileDropTarget::isDropTargetedChanged, this, [this] {
        // The tile is looked up on each change, because rebuild() replaces the tiles and Files may
        // not be among the visible tools.
        if (EdgeToolTile* files = tile(EdgeTool::files))
            files->setShowsDropOutline(m_dropTarget->isDropTargeted());
    });

    m_layout = new QVBoxLayout(this);
    // The layout keeps the column's minimum and maximum size in step with its rows;
    // applyPlacement() reads those limits to find the content's height.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // In a labelled style this centres a tile in a strip 48 wide: a tile of 36 gets 6 on each
    // side.
    const double inset = isLabelled(style) ? (48 - style.tileWidth) / 2 : 0;
    m_layout->setContentsMargins(int(std::lround(inset)), int(std::lround(style.verticalPadding)),
                                 int(std::lround(inset)), int(std::lround(style.verticalPadding)));
    m_layout->setSpacing(int(std::lround(style.spacing)));

    // The cues are children of the column but not rows of its layout: applyPlacement() positions
    // them by hand, and rebuild() leaves them alone.
    m_moreAbove = new EdgeToolbarScrollCue(EdgeToolbarScrollCue::Direction::up, this);
    m_moreBelow = new EdgeToolbarScrollCue(EdgeToolbarScrollCue::Direction::down, this);
    connect(m_moreAbove, &QAbstractButton::clicked, this, [this] { scrollBy(-tilePitch()); });
    connect(m_moreBelow, &QAbstractButton::clicked, this, [this] { scrollBy(tilePitch()); });

    connect(&environment.toolbarState(), &EdgeToolbarState::visibleToolsChanged, this, [this] { rebuild(); });
    // A change of panel only needs the tiles marked anew, so the rows are kept.
    environment.observePanelState(this, [this] { renderSelection(); });
    // Comes last because it fills the layout, and makeTile() asks the drop target for its state;
    // both must exist by now.
    rebuild();
}

EdgeToolbarColumn::~EdgeToolbarColumn() = default;

void EdgeToolbarColumn::setDrawnOpacity(double opacity)
{
    if (m_drawnOpacity == opacity)
        return;
    m_drawnOpacity = opacity;
    // The column has no painting of its own, so its descendants are the ones to repaint; they
    // fetch the new value when they paint.
    for (QWidget* piece : findChildren<QWidget*>())
        piece->update();
}

int shownColumnHeight(const EdgeToolbarState& state, int fullHeight)
{
    const double column = state.toolColumnHeight();
    // A height of zero or less means no limit. Fractions round up, so 300.2 out of 420 shows 301,
    // and the result never exceeds the full height.
    return column > 0 ? std::min(fullHeight, int(std::ceil(column))) : fullHeight;
}

void EdgeToolbarColumn::place(const QRect& frame, int shownHeight)
{
    m_frame = frame;
    // The band can't be taller than its frame: 450 asked of a frame of 400 is held at 400.
    m_shownHeight = std::clamp(shownHeight, 0, frame.height());
    applyPlacement();
}

QRect EdgeToolbarColumn::shownRect() const
{
    // Before the first place(), or when the band is as tall as the column, nothing is cut and the
    // whole rectangle counts.
    if (!m_frame || m_shownHeight >= height())
        return rect();
    return QRect(0, m_scrollOffset, width(), m_shownHeight);
}

// Turns the stored frame, shown height and scroll offset into what is on screen. It may be called
// again at any time; until place() has given a frame it changes nothing.
void EdgeToolbarColumn::applyPlacement()
{
    if (!m_frame)
        return;
    const QRect before = geometry();
    // The height the column takes within its own limits (a frame rounded outward may be a point taller).
    const int contentHeight = std::clamp(m_frame->height(), minimumHeight(), maximumHeight());
    const int hidden = contentHeight - m_shownHeight;
    if (hidden <= 0) {
        // A column that fits has nothing to scroll, so an offset left from a shorter band is
        // dropped.
        m_scrollOffset = 0;
        setGeometry(*m_frame);
        if (!mask().isEmpty())
            clearMask();
        m_moreAbove->hide();
        m_moreBelow->hide();
    } else {
        // This is the limit that scrollBy() relies on. It also pulls the offset back when the band
        // has grown or the content has shrunk.
        m_scrollOffset = std::clamp(m_scrollOffset, 0, hidden);
        // The band stays still while the column slides behind it. A frame at 100 with content 400
        // and a band of 300 hides 100, so the band starts at 150. Offset 0 puts the column's top
        // at 150, offset 100 puts it at 50, and the parent sees the span from 150 to 450 either
        // way.
        const int bandTop = m_frame->top() + hidden / 2;
        // Must come before the mask, since shownRect() compares the shown height with the column's
        // current height.
        setGeometry(QRect(m_frame->x(), bandTop - m_scrollOffset, m_frame->width(), contentHeight));
        // What lies outside the band takes no clicks either.
        setMask(shownRect());
        // The cues stand at the band's ends, over the tiles that scroll beneath them.
        const int cue = std::min(EdgeToolbarScrollCue::fadeHeight, m_shownHeight / 2);
        // The cues use the column's own coordinates, so the offset is added to keep them still in
        // the band. Each takes at most half of it: a band of 30 gets two cues of 15, which meet
        // without overlapping.
        m_moreAbove->setGeometry(0, m_scrollOffset, width(), cue);
        m_moreBelow->setGeometry(0, m_scrollOffset + m_shownHeight - cue, width(), cue);
        m_moreAbove->setVisible(m_scrollOffset > 0);
        m_moreBelow->setVisible(m_scrollOffset < hidden);
        // Rows added by a rebuild() stack above older children and would cover the cues, so the
        // cues are lifted again at each placement.
        m_moreAbove->raise();
        m_moreBelow->raise();
    }
    if (geometry() != before) {
        followPointerLater();
        tellAssistiveTechnologyTilesMoved();
    }
}

void EdgeToolbarColumn::tellAssistiveTechnologyTilesMoved()
{
    // A screen reader that keeps where each tile is hears of every tile the scroll moved, and of the
    // ones that went out of the band or came into it.
    if (!QAccessible::isActive())
        return;
    for (EdgeToolTile* tile : std::as_const(m_tiles)) {
        QAccessibleEvent moved(tile, QAccessible::LocationChanged);
        QAccessible::updateAccessibility(&moved);
        QAccessible::State changed;
        // The event's state names the flags that may have changed, not their new values. It goes
        // to each tile, without working out which ones crossed the band's edge.
        changed.offscreen = true;
        QAccessibleStateChangeEvent shown(tile, changed);
        QAccessible::updateAccessibility(&shown);
    }
}

// The distance from one tile to the next, for example 32 + 4 = 36. An empty column counts a tile
// as 32, and a negative spacing counts as none.
int EdgeToolbarColumn::tilePitch() const
{
    return (m_tiles.isEmpty() ? 32 : m_tiles.first()->height()) + std::max(0, m_layout->spacing());
}

void EdgeToolbarColumn::scrollBy(int pixels)
{
    const int before = m_scrollOffset;
    // The sum may overshoot, as applyPlacement() clamps it: with 100 hidden, a step of 36 from 90
    // ends at 100.
    m_scrollOffset += pixels;
    applyPlacement();
    if (m_scrollOffset != before)
        update();
}

// Folds several requests into one call once control is back in the event loop, when the moves made
// in the meantime have been done. Queued on this object, the call is dropped if the column is
// destroyed first.
void EdgeToolbarColumn::followPointerLater()
{
    if (m_followingPointer)
        return;
    m_followingPointer = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the call, so that tiles moved as a result of it can ask for another
            // round.
            m_followingPointer = false;
            followPointer();
        },
        Qt::QueuedConnection);
}

void EdgeToolbarColumn::followPointer()
{
    // The toolkit tells a tile the pointer entered or left only when the pointer moves: tiles that
    // moved under a still pointer would keep the highlight of the one that went, the one under the
    // pointer would show none. The window is told the pointer moved where it is, so that every
    // widget learns whether it lies under it now. Not while a button is held: that is a drag.
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    if (!handle || !top->isVisible() || !top->underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const QPoint global = QCursor::pos();
    const QPointF local = top->mapFromGlobal(global);
    if (!QRectF(top->rect()).contains(local))
        return;
    QMouseEvent moved(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                      QGuiApplication::keyboardModifiers());
    // Sent to the window handle rather than to a widget, so that Qt's own dispatch works out which
    // widgets are entered and left. The event lives on the stack, so it has to be sent, not
    // posted.
    QCoreApplication::sendEvent(handle, &moved);
}

void EdgeToolbarColumn::wheelEvent(QWheelEvent* event)
{
    if (!m_frame || m_shownHeight >= height()) {
        // With nothing to scroll, the event is left for the parent.
        event->ignore();
        return;
    }
    int pixels = event->pixelDelta().y();
    if (pixels == 0) {
        // A notch of the wheel moves one tile.
        m_wheelRemainder += event->angleDelta().y() * tilePitch();
        // Small turns add up instead of being lost to rounding. At a pitch of 36, a delta of 15
        // gives 540: 4 pixels, with 60 kept. The next 15 makes 600: 5 pixels, with nothing left.
        // Division and remainder both round towards zero, so turns the other way work alike.
        pixels = m_wheelRemainder / 120;
        m_wheelRemainder %= 120;
    }
    // A positive delta asks for what lies above, which means a smaller offset.
    scrollBy(-pixels);
    // Accepted even at either end of the scroll, so the wheel does not start moving a parent
    // there.
    event->accept();
}

void EdgeToolbarColumn::setDrawnClip(std::optional<QPainterPath> shape)
{
    // A shape that holds the whole column cuts nothing.
    if (shape && shape->contains(QRectF(geometry())))
        shape.reset();
    // As shapes that hold the whole column have become empty by now, a run of them causes no
    // repaint.
    if (m_drawnClip == shape)
        return;
    m_drawnClip = std::move(shape);
    for (QWidget* piece : findChildren<QWidget*>())
        piece->update();
}

// Call this before drawing: it sets the painter's opacity outright. A piece outside any column
// keeps its painter as it was.
void EdgeToolbarColumn::preparePainter(QPainter& painter, const QWidget* piece)
{
    for (const QWidget* widget = piece; widget; widget = widget->parentWidget()) {
        const auto* column = qobject_cast<const EdgeToolbarColumn*>(widget);
        if (!column)
            continue;
        painter.setOpacity(column->m_drawnOpacity);
        if (column->m_drawnClip) {
            // The clip is in the coordinates of the column's parent, the painter in the piece's. A
            // piece at (6, 40) in a column at (10, 100) has its origin at (16, 140), so the shape
            // is shifted back by that much.
            const QPointF origin = QPointF(piece->mapTo(column, QPoint(0, 0)) + column->pos());
            painter.setClipPath(column->m_drawnClip->translated(-origin), Qt::IntersectClip);
        }
        return;
    }
}

double EdgeToolbarColumn::drawnOpacity(const QWidget* piece)
{
    for (const QWidget* widget = piece; widget; widget = widget->parentWidget()) {
        if (const auto* column = qobject_cast<const EdgeToolbarColumn*>(widget))
            return column->m_drawnOpacity;
    }
    return 1;
}

bool EdgeToolbarColumn::isDropTargeted() const
{
    return m_dropTarget->isDropTargeted();
}

// Gives null for a tool that is not visible. The pointer holds only until the next rebuild(),
// which deletes the tiles.
EdgeToolTile* EdgeToolbarColumn::tile(EdgeTool tool) const
{
    for (EdgeToolTile* tile : m_tiles) {
        if (tile->tool() == tool)
            return tile;
    }
    return nullptr;
}

void EdgeToolbarColumn::setToolDrag(std::optional<EdgeToolDrag> toolDrag)
{
    // Kept as well as passed on, so that tiles made by a later rebuild() get the same drag.
    m_toolDrag = std::move(toolDrag);
    for (EdgeToolTile* tile : m_tiles)
        tile->setToolDrag(m_toolDrag);
}

EdgeToolTile* EdgeToolbarColumn::makeTile(EdgeTool tool, QWidget* parent)
{
    auto* tile = new EdgeToolTile(tool, m_style, m_showsLabels, m_hubEdge, parent);
    tile->setToolDrag(m_toolDrag);
    // The click does not mark the tile itself; the selection follows from the panel state through
    // renderSelection().
    connect(tile, &QAbstractButton::clicked, this, [this, tool] { m_environment.toggleTool(tool); });
    EdgeToolTile::DropHandlers handlers;
    handlers.targeted = [this](EdgeTool tool, bool targeted) {
        m_dropTarget->setTargeted(tool, targeted);
    };
    handlers.dropped = [this](EdgeTool tool, const QList<QUrl>& urls) {
        return m_dropTarget->drop(tool, urls);
    };
    tile->setDropHandlers(std::move(handlers));
    // Keeps the outline when the tiles are replaced while a drag is over Files.
    if (tool == EdgeTool::files)
        tile->setShowsDropOutline(m_dropTarget->isDropTargeted());
    m_tiles << tile;
    return tile;
}

void EdgeToolbarColumn::rebuild()
{
    // Deleting a row takes the tiles, sections or handle inside it along, so the lists and
    // pointers below must be emptied before anything reads them.
    for (QWidget* row : std::as_const(m_rows)) {
        m_layout->removeWidget(row);
        delete row;
    }
    m_rows.clear();
    m_tiles.clear();
    m_groupSections.clear();
    m_handle = nullptr;
    m_divider = nullptr;
    m_labelsToggle = nullptr;

    const bool labelled = isLabelled(m_style);
    const Qt::Alignment alignment = labelled ? Qt::AlignLeft : Qt::AlignHCenter;
    // Adding to the layout makes the column the row's parent, which is why rows are created
    // without one. The list records what the next rebuild() has to delete.
    auto addRow = [&](QWidget* row, Qt::Alignment rowAlignment) {
        m_layout->addWidget(row, 0, rowAlignment);
        m_rows << row;
    };

    if (m_style.showsHandle) {
        m_handle = new EdgeCollapseHandleButton(m_environment, QStringLiteral("chevron.right"));
        if (labelled) {
            // Centred in a frame as wide as a tile.
            auto* frame = new QWidget;
            frame->setFixedWidth(int(std::ceil(m_style.tileWidth)));
            auto* frameLayout = new QVBoxLayout(frame);
            frameLayout->setContentsMargins(0, 0, 0, 0);
            frameLayout->addWidget(m_handle, 0, Qt::AlignHCenter);
            addRow(frame, alignment);
        } else {
            addRow(m_handle, alignment);
        }
    }
    if (m_style.showsDivider) {
        m_divider = new ColumnDivider(nullptr);
        // With no alignment the divider fills the row's width; the other rows keep to their own.
        addRow(m_divider, {});
    }

    const QList<EdgeTool>& visible = m_environment.toolbarState().visibleTools();
    if (const auto* grouped = std::get_if<EdgeToolbarStyle::Grouped>(&m_style.toolLayout)) {
        auto* groups = new QWidget;
        auto* groupsLayout = new QVBoxLayout(groups);
        groupsLayout->setContentsMargins(0, 0, 0, 0);
        groupsLayout->setSpacing(int(std::lround(grouped->groupSpacing)));
        for (EdgeToolGroup group : allEdgeToolGroups) {
            QList<EdgeTool> shown;
            // The group's own order, not the order of the visible tools.
            for (EdgeTool tool : tools(group)) {
                if (visible.contains(tool))
                    shown << tool;
            }
            // An empty group gets no section, so it leaves no double gap between its neighbours.
            if (shown.isEmpty())
                continue;
            // The radius grows by the same 2 as the inset, so a backing's corner runs parallel to
            // the tile's: 8 becomes 10.
            auto* section = new GroupSection(group, m_style.tileCornerRadius + 2, grouped->backing, groups);
            auto* sectionLayout = new QVBoxLayout(section);
            const int inset = grouped->backing ? 2 : 0;
            sectionLayout->setContentsMargins(inset, inset, inset, inset);
            sectionLayout->setSpacing(int(std::lround(m_style.spacing)));
            for (EdgeTool tool : shown)
                sectionLayout->addWidget(makeTile(tool, section), 0, alignment);
            groupsLayout->addWidget(section, 0, alignment);
            m_groupSections << section;
        }
        addRow(groups, alignment);
    } else {
        for (EdgeTool tool : visible)
            addRow(makeTile(tool, nullptr), alignment);
    }

    // Without a callback there is nothing for the toggle to do, so the row is left out.
    if (m_onToggleLabels) {
        m_labelsToggle = new EdgeToolbarLabelsToggle(m_style, m_showsLabels);
        connect(m_labelsToggle, &QAbstractButton::clicked, this, [this] {
            if (m_onToggleLabels)
                m_onToggleLabels();
        });
        addRow(m_labelsToggle, alignment);
    }
    // The tiles are new, so the open tool has to be marked again even though the panel state is
    // the same.
    renderSelection();
    // New tiles under a still pointer.
    followPointerLater();
}

void EdgeToolbarColumn::renderSelection()
{
    const std::optional<EdgeTool> open = m_environment.panelMode().openTool();
    // With no panel open the optional is empty and equals no tool, so each tile is deselected.
    for (EdgeToolTile* tile : std::as_const(m_tiles))
        tile->setSelected(open == tile->tool());
}

} // namespace quorvel

#include "moc_EdgeToolbarColumn.cpp"
